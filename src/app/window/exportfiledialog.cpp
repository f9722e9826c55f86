#include "exportfiledialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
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

QString filterText(const Filter &filter)
{
    QStringList masks;
    for (const QString &extension : QString::fromUtf16(filter.extensions).split(u' '))
        masks += QStringLiteral("*.") + extension;
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf16(filter.text), masks.join(u' '));
}

const Filter &filterOf(ExportFormat format)
{
    for (const Filter &filter : Filters) {
        if (filter.format == format)
            return filter;
    }
    return Filters[0];
}

QQueue<std::optional<ExportFileDialog::Choice>> &answers()
{
    static QQueue<std::optional<ExportFileDialog::Choice>> queue;
    return queue;
}

} // namespace

QString ExportFileDialog::nameFilters()
{
    QStringList filters;
    for (const Filter &filter : Filters)
        filters += filterText(filter);
    return filters.join(QStringLiteral(";;"));
}

QString ExportFileDialog::withExtension(const QString &path, ExportFormat format)
{
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    return path + u'.' + QString::fromUtf16(filterOf(format).extensions).section(u' ', 0, 0);
}

std::optional<ExportFileDialog::Choice> ExportFileDialog::choose(QWidget *parent, const QString &folder, const QString &name)
{
    if (!answers().isEmpty())
        return answers().dequeue();
    QString selected = filterText(Filters[0]);
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Экспорт записей"),
                                                      QDir(folder).filePath(name), nameFilters(), &selected);
    if (path.isEmpty())
        return std::nullopt;
    Choice choice;
    for (const Filter &filter : Filters) {
        if (filterText(filter) == selected)
            choice.format = filter.format;
    }
    choice.path = withExtension(path, choice.format);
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
