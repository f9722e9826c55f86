#include "exportfiledialog.h"

#include "savefiledialog.h"

#include <QFileDialog>
#include <QQueue>
#include <QStringList>

namespace Corvella {

namespace {

struct Filter
{
    ExportFormat format;
    const char16_t *text;
    const char16_t *extensions; // the first is the one added
};
constexpr Filter Filters[] = {
    {ExportFormat::MarcXml, u"MARCXML", u"xml"},
    {ExportFormat::Mnemonic, u"Мнемонический текст", u"mrk txt"},
    {ExportFormat::MarcJson, u"MARC-in-JSON", u"json"},
    {ExportFormat::Iso2709Utf8, u"ISO 2709 в UTF-8", u"mrc iso"},
};

SaveFilter saveFilter(const Filter &filter)
{
    return {QString::fromUtf16(filter.text), QString::fromUtf16(filter.extensions).split(u' ')};
}

QList<SaveFilter> saveFilters()
{
    QList<SaveFilter> filters;
    for (const Filter &filter : Filters)
        filters += saveFilter(filter);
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

} // namespace

QString ExportFileDialog::nameFilters()
{
    QStringList texts;
    for (const SaveFilter &filter : saveFilters())
        texts += filter.text();
    return texts.join(QStringLiteral(";;"));
}

QString ExportFileDialog::withExtension(const QString &path, ExportFormat format)
{
    return PathWithExtension(path, extensionOf(format));
}

std::unique_ptr<QFileDialog> ExportFileDialog::makeDialog(QWidget *parent, const QString &folder, const QString &name)
{
    // The name proposed carries its extension, so that the dialog asks before it replaces a
    // file of that name.
    return MakeSaveFileDialog(parent, QStringLiteral("Экспорт записей"), folder,
                              name + u'.' + extensionOf(Filters[0].format), saveFilters());
}

ExportFormat ExportFileDialog::formatOfFilter(const QString &filter)
{
    for (const Filter &known : Filters) {
        if (saveFilter(known).text() == filter)
            return known.format;
    }
    return Filters[0].format;
}

std::optional<ExportFileDialog::Choice> ExportFileDialog::choose(QWidget *parent, const QString &folder, const QString &name)
{
    std::optional<Choice> choice;
    if (!answers().isEmpty()) {
        choice = answers().dequeue();
    } else {
        const std::unique_ptr<QFileDialog> dialog = makeDialog(parent, folder, name);
        if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            choice = Choice{dialog->selectedFiles().constFirst(), formatOfFilter(dialog->selectedNameFilter())};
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

void ExportFileDialog::resetTestHooks()
{
    answers().clear();
}

} // namespace Corvella
