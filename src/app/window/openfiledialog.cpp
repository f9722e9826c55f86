#include "openfiledialog.h"

#include <QFileDialog>
#include <QQueue>

namespace Corvella {

namespace {

QQueue<QString> &answers()
{
    static QQueue<QString> queue;
    return queue;
}

} // namespace

QString OpenFileDialog::nameFilters()
{
    return QStringLiteral("MARC (*.iso *.mrc *.marc *.dat *.001);;Все файлы (*)");
}

QString OpenFileDialog::choose(QWidget *parent, const QString &folder)
{
    if (!answers().isEmpty())
        return answers().dequeue();
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Открыть файл"), folder, nameFilters());
}

void OpenFileDialog::enqueueAnswer(const QString &path)
{
    answers().enqueue(path);
}

void OpenFileDialog::resetTestHooks()
{
    answers().clear();
}

} // namespace Corvella
