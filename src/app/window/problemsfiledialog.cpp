/*
 * Obtains a path for saving as CSV, either from a queued answer or from a dialog built by
 * makeDialog, and passes both through the same ConfirmedSavePath step. A queued path can therefore
 * still lead to the question about replacing a file, which MessageBox asks.
 */
#include "problemsfiledialog.h"

#include "errorreport.h"
#include "savefiledialog.h"

#include <QFileDialog>
#include <QQueue>

namespace Corvella {

namespace {

const QString Extension = QStringLiteral("csv");

QQueue<QString> &answers()
{
    static QQueue<QString> queue;
    return queue;
}

} // namespace

QString ProblemsFileDialog::withExtension(const QString &path)
{
    return PathWithExtension(path, Extension);
}

std::unique_ptr<QFileDialog> ProblemsFileDialog::makeDialog(QWidget *parent, const QString &folder, const QString &name)
{
    return MakeSaveFileDialog(parent, ShownText(parent, UserTexts::SaveProblemsTitle.with()), folder, name,
                              {{QStringLiteral("CSV"), {Extension}}, {ShownText(parent, UserTexts::AllFiles.with()), {}}});
}

QString ProblemsFileDialog::choose(QWidget *parent, const QString &folder, const QString &name)
{
    // Stays empty when the dialog is cancelled or reports no file; ConfirmedSavePath hands an
    // empty path back without asking.
    QString path;
    if (!answers().isEmpty()) {
        path = answers().dequeue();
    } else {
        const std::unique_ptr<QFileDialog> dialog = makeDialog(parent, folder, name);
        if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            path = dialog->selectedFiles().constFirst();
    }
    // A refused replacement comes back as nullopt and becomes an empty text, so callers see it
    // just like a cancel.
    return ConfirmedSavePath(parent, path, Extension).value_or(QString());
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
