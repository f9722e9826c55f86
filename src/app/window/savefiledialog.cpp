/*
 * Builds save dialogs that complete a typed name with an extension, and completes the path again
 * after the dialog has closed. MakeSaveFileDialog keeps the dialog's default suffix in step with
 * the selected filter. ConfirmedSavePath then covers a path that still came back bare, asking
 * through MessageBox before an existing file is replaced.
 */
#include "savefiledialog.h"

#include "core/usertext.h"
#include "errorreport.h"
#include "messagebox.h"

#include <QFileDialog>
#include <QFileInfo>

namespace Corvella {

QString SaveFilter::text() const
{
    QStringList masks;
    for (const QString &extension : extensions)
        masks += QStringLiteral("*.") + extension;
    // Both values go in one arg call, so a "%2" inside name is not taken for a placeholder.
    return QStringLiteral("%1 (%2)").arg(name, masks.isEmpty() ? QStringLiteral("*") : masks.join(u' '));
}

std::unique_ptr<QFileDialog> MakeSaveFileDialog(QWidget *parent, const QString &caption, const QString &folder,
                                                const QString &name, const QList<SaveFilter> &filters)
{
    auto dialog = std::make_unique<QFileDialog>(parent, caption, folder);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    QStringList texts;
    for (const SaveFilter &filter : filters)
        texts += filter.text();
    dialog->setNameFilters(texts);
    // The dialog adds the default extension to a typed name before it looks for a file of that
    // name to ask about; it follows the filter chosen.
    const auto suffixOf = [filters](const QString &text) {
        for (const SaveFilter &filter : filters) {
            if (filter.text() == text && !filter.extensions.isEmpty())
                return filter.extensions.constFirst();
        }
        // value(0) gives an empty text when the first filter has no extensions either, and then no
        // suffix is added.
        return filters.isEmpty() ? QString() : filters.constFirst().extensions.value(0);
    };
    // The lambda captures the raw pointer because ownership moves to the caller; the dialog is
    // also the connection's context, so the connection ends with it.
    QFileDialog *shown = dialog.get();
    QObject::connect(shown, &QFileDialog::filterSelected, shown,
                     [shown, suffixOf](const QString &text) { shown->setDefaultSuffix(suffixOf(text)); });
    if (!texts.isEmpty())
        dialog->selectNameFilter(texts.constFirst());
    // filterSelected reports later choices by the user, so the suffix for the initial filter is
    // set here.
    dialog->setDefaultSuffix(suffixOf(dialog->selectedNameFilter()));
    dialog->selectFile(name);
    return dialog;
}

QString PathWithExtension(const QString &path, const QString &extension)
{
    // With "csv", "list" becomes "list.csv", while "list.txt" keeps its own extension.
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + u'.' + extension;
}

std::optional<QString> ConfirmedSavePath(QWidget *parent, const QString &path, const QString &extension)
{
    const QString extended = PathWithExtension(path, extension);
    // An unchanged path skips the question, as the dialog has already dealt with that name. The
    // existence check comes before ask, so a new file raises no box.
    if (extended != path && QFileInfo::exists(extended)
        && !MessageBox::ask(parent, ShownText(parent, UserTexts::ReplaceExistingFile.with({extended}))))
        return std::nullopt;
    return extended;
}

} // namespace Corvella
