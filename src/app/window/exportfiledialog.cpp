#include "exportfiledialog.h"

#include "errorreport.h"
#include "savefiledialog.h"

#include <QFileDialog>
#include <QQueue>
#include <QStringList>

namespace Corvella {

namespace {

struct Filter
{
    ExportFormat format;
    UserTextPattern name; // a name the same in every language has no key
    const char16_t *extensions; // the first is the one added
};
constexpr Filter Filters[] = {
    {ExportFormat::MarcXml, {"", u"MARCXML"}, u"xml"},
    {ExportFormat::Mnemonic, UserTexts::ExportMnemonicFormat, u"mrk txt"},
    {ExportFormat::MarcJson, {"", u"MARC-in-JSON"}, u"json"},
    {ExportFormat::Iso2709Utf8, UserTexts::ExportIsoUtf8Format, u"mrc iso"},
};

SaveFilter saveFilter(const Filter &filter, const QWidget *parent = nullptr)
{
    return {ShownText(parent, filter.name.with()), QString::fromUtf16(filter.extensions).split(u' ')};
}

QList<SaveFilter> saveFilters(const QWidget *parent)
{
    QList<SaveFilter> filters;
    for (const Filter &filter : Filters)
        filters += saveFilter(filter, parent);
    return filters;
}

QString extensionOf(ExportFormat format)
{
    for (const Filter &filter : Filters) {
        if (filter.format == format)
            return saveFilter(filter).extensions.constFirst();
    }
    return saveFilter(Filters[0]).extensions.constFirst();
}

QQueue<std::optional<ExportFileDialog::Choice>> &answers()
{
    static QQueue<std::optional<ExportFileDialog::Choice>> queue;
    return queue;
}

QList<ExportFileDialog::Asked> &askedList()
{
    static QList<ExportFileDialog::Asked> list;
    return list;
}

} // namespace

QString ExportFileDialog::nameFilters(const QWidget *parent)
{
    QStringList texts;
    for (const SaveFilter &filter : saveFilters(parent))
        texts += filter.text();
    return texts.join(QStringLiteral(";;"));
}

QString ExportFileDialog::withExtension(const QString &path, ExportFormat format)
{
    return PathWithExtension(path, extensionOf(format));
}

std::unique_ptr<QFileDialog> ExportFileDialog::makeDialog(QWidget *parent, ExportScope scope, const QString &folder,
                                                          const QString &name)
{
    const UserTextPattern &title = scope == ExportScope::ShownRecord ? UserTexts::ExportRecordTitle : UserTexts::ExportRecordsTitle;
    // The name proposed carries its extension, so that the dialog asks before it replaces a
    // file of that name.
    return MakeSaveFileDialog(parent, ShownText(parent, title.with()), folder, name + u'.' + extensionOf(Filters[0].format),
                              saveFilters(parent));
}

ExportFormat ExportFileDialog::formatOfFilter(const QString &filter, const QWidget *parent)
{
    for (const Filter &known : Filters) {
        if (saveFilter(known, parent).text() == filter)
            return known.format;
    }
    return Filters[0].format;
}

std::optional<ExportFileDialog::Choice> ExportFileDialog::choose(QWidget *parent, ExportScope scope, const QString &folder,
                                                                 const QString &name)
{
    std::optional<Choice> choice;
    if (!answers().isEmpty()) {
        askedList().append({scope, folder, name});
        choice = answers().dequeue();
    } else {
        const std::unique_ptr<QFileDialog> dialog = makeDialog(parent, scope, folder, name);
        if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            choice = Choice{dialog->selectedFiles().constFirst(), formatOfFilter(dialog->selectedNameFilter(), parent)};
    }
    if (!choice)
        return std::nullopt;
    const std::optional<QString> path = ConfirmedSavePath(parent, choice->path, extensionOf(choice->format));
    if (!path)
        return std::nullopt;
    choice->path = *path;
    return choice;
}

void ExportFileDialog::enqueueAnswer(const std::optional<Choice> &choice)
{
    answers().enqueue(choice);
}

const QList<ExportFileDialog::Asked> &ExportFileDialog::asked()
{
    return askedList();
}

void ExportFileDialog::resetTestHooks()
{
    answers().clear();
    askedList().clear();
}

} // namespace Corvella
