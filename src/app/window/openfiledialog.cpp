/*
 * Gives the caller one path, from the head of a process-wide queue when it holds any, and
 * otherwise from Qt's ready-made open dialog.
 */
#include "openfiledialog.h"

#include "errorreport.h"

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

QString OpenFileDialog::nameFilters(const QWidget *parent)
{
    return QStringLiteral("MARC (*.iso *.mrc *.marc *.dat *.001);;%1 (*)").arg(ShownText(parent, UserTexts::AllFiles.with()));
}

QString OpenFileDialog::choose(QWidget *parent, const QString &folder)
{
    // The queue must be checked first, since dequeue requires a non-empty queue; once it runs out,
    // the real dialog appears again.
    if (!answers().isEmpty())
        return answers().dequeue();
    return QFileDialog::getOpenFileName(parent, ShownText(parent, UserTexts::OpenFileTitle.with()), folder, nameFilters(parent));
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
