#include "problemsfiledialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QQueue>

namespace Corvella {

namespace {

QQueue<QString> &answers()
{
    static QQueue<QString> queue;
    return queue;
}

} // namespace

QString ProblemsFileDialog::withExtension(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QStringLiteral(".csv");
}

QString ProblemsFileDialog::choose(QWidget *parent, const QString &folder, const QString &name)
{
    if (!answers().isEmpty())
        return answers().dequeue();
    return withExtension(QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить список замечаний"),
                                                      QDir(folder).filePath(name),
                                                      QStringLiteral("CSV (*.csv);;Все файлы (*)")));
}

void ProblemsFileDialog::enqueueAnswer(const QString &path)
{
    answers().enqueue(path);
}

void ProblemsFileDialog::resetTestHooks()
{
    answers().clear();
}

} // namespace Corvella
