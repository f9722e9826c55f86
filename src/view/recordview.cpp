#include "recordview.h"

#include "gridautosize.h"
#include "recordgrid.h"

#include "codes/codetables.h"
#include "core/host.h"
#include "core/record.h"
#include "core/recorddecoder.h"
#include "core/spans.h"
#include "core/text.h"

#include <QScopedValueRollback>

namespace Corvella {

namespace {

// A field's data as the record view splits it, as views into the data.
struct FieldDataParts
{
    explicit FieldDataParts(QStringView data)
    {
        const qsizetype delimiter = data.indexOf(QChar(SubfieldDelimiter)) + 1;
        // A delimiter at position 1 or 2 leaves no room for two indicators: the data shows whole.
        if (delimiter <= 2) {
            value = data;
        } else {
            indicators = data.first(2);
            value = data.sliced(2, std::min(data.size() - 2, RecordView::MaxValueLength));
        }
    }
    QStringView indicators;
    QStringView value;
};

// Indicators as the record view shows them: "#" for each blank.
QString indicatorText(QStringView indicators)
{
    QString text = indicators.toString();
    text.replace(u' ', u'#');
    return text;
}

} // namespace

RecordView::RecordView(RecordGrid &grid, RecordDecoder &decoder, TextMeasure &measure)
    : m_grid(grid), m_decoder(decoder), m_measure(measure)
{
}

void RecordView::setFormatDictionary(RecordFormat format, const FieldNameDictionary *dictionary)
{
    m_formatDictionaries[std::size_t(format)] = dictionary;
}

const FieldNameDictionary *RecordView::dictionaryFor(QStringView recordText) const
{
    if (m_options.namesByFormat) {
        const FieldNameDictionary *own = m_formatDictionaries[std::size_t(DetectRecordFormat(recordText))];
        if (own && !own->lines().isEmpty())
            return own;
    }
    return m_dictionary;
}

void RecordView::ResetRecordGrid()
{
    const QScopedValueRollback busy(m_busy, m_busy + 1);
    m_grid.setDetailText(QString());
    m_grid.setReadingText(QString());
    m_format = RecordFormat::Unknown;
    m_grid.clearCells();
    m_grid.setColumnCount(RecordGrid::ColumnCount);
    m_grid.setRowCount(2);
    for (int column = 0; column < RecordGrid::ColumnCount; ++column)
        m_grid.setCell(column, 0, column < m_columnTitles.size() ? m_columnTitles[column] : RecordGrid::title(column));
    if (m_options.autoSize)
        fitColumns();
    else
        ApplyResetWidths();
    m_grid.setCounterText(QString::fromUtf16(CounterPrefix) + u'0');
    m_decoder.ResetFieldTable();
}

void RecordView::ShowRecord(QStringView recordText)
{
    show(recordText, nullptr);
}

void RecordView::ShowRecord(QString &&recordText)
{
    show(recordText, &recordText);
}

void RecordView::show(QStringView recordText, QString *ownRecord)
{
    const QScopedValueRollback busy(m_busy, m_busy + 1);
    ResetRecordGrid();
    m_decoder.forgetRecord();
    if (recordText.isEmpty())
        return;
    // The format decides how the selected row's codes read; the record text may be gone by then.
    if (m_codeTables && !m_codeTables->isEmpty())
        m_format = DetectRecordFormat(recordText);

    const qsizetype leaderRow = m_grid.takeLastRow();
    m_grid.setCell(RecordGrid::N, leaderRow, QStringLiteral("0"));
    m_grid.setCell(RecordGrid::Name, leaderRow,
                   !m_options.fieldNameShow    ? QString()
                   : m_leaderRowName.isEmpty() ? QString::fromUtf16(LeaderRowName)
                                               : m_leaderRowName);
    m_grid.setCell(RecordGrid::Code, leaderRow, QString::fromUtf16(LeaderRowCode));
    m_grid.setCell(RecordGrid::II, leaderRow, QString());
    m_grid.setCell(RecordGrid::Value, leaderRow, RecordLeader(recordText).toString());

    // The value that will take over the record's storage: the longest, when it is long enough
    // for a second copy to matter.
    constexpr qsizetype LongValue = 1 << 16;
    qsizetype takeoverRow = -1;
    QStringView takeoverValue;

    if (m_decoder.DecodeRecord(recordText, false) > 0) {
        const FieldTable &fields = m_decoder.fieldTable();
        const FieldNameDictionary noLines;
        const FieldNameDictionary *named = m_options.fieldNameShow ? dictionaryFor(recordText) : nullptr;
        const FieldNameDictionary &dictionary = named ? *named : noLines;
        qsizetype takeoverField = 0;
        if (ownRecord) {
            for (qsizetype i = 1; i <= fields.fieldCount(); ++i) {
                const QStringView value = FieldDataParts(fields.row(i).value).value;
                if (value.size() >= LongValue && value.size() > takeoverValue.size()) {
                    takeoverField = i;
                    takeoverValue = value;
                }
            }
        }
        for (qsizetype i = 1; i <= fields.fieldCount(); ++i) {
            const FieldTable::Row &field = fields.row(i);
            const qsizetype p = m_grid.takeLastRow();
            m_grid.setCell(RecordGrid::N, p, QString::number(p - 1));
            m_grid.setCell(RecordGrid::Name, p, QString());
            m_grid.setCell(RecordGrid::Code, p, field.tag.toString());
            if (i == takeoverField) {
                takeoverRow = p;
                m_grid.setCell(RecordGrid::II, p, indicatorText(FieldDataParts(field.value).indicators));
            } else {
                const FieldDataSplit split = SplitFieldData(field.value);
                m_grid.setCell(RecordGrid::II, p, split.indicators);
                m_grid.setCell(RecordGrid::Value, p, split.value);
            }
            if (m_options.fieldNameShow) {
                m_grid.setCell(RecordGrid::Name, p,
                               LookupFieldName(m_grid.cell(RecordGrid::Code, p), dictionary,
                                               m_options.fieldNameMaxSize));
            }
        }
    }
    if (takeoverRow >= 0) {
        // Nothing reads the record after this: its storage becomes the value, cut out in place.
        QString value = std::move(*ownRecord);
        const qsizetype offset = takeoverValue.utf16() - QStringView(value).utf16();
        value.truncate(offset + takeoverValue.size());
        value.remove(0, offset);
        value.replace(QChar(SubfieldDelimiter), u'$');
        if (value.capacity() / 2 > value.size())
            value.squeeze();
        m_grid.setCell(RecordGrid::Value, takeoverRow, value);
    }

    // The leader row counts as a row.
    m_grid.setCounterText(QString::fromUtf16(CounterPrefix) + QString::number(m_grid.rowCount() - 1));
    if (m_options.autoSize)
        fitColumns();
    else
        ApplyShowWidths();
    SG_BRClick();
}

void RecordView::SG_BRClick()
{
    m_grid.setDetailText(QString());
    m_grid.setReadingText(QString());
    const qsizetype row = m_grid.currentRow();
    if (row <= 0 || row >= m_grid.rowCount())
        return;
    // Only the selected row is read, and only now; row 1 is the leader row. The reading comes
    // before the value, so that a pane showing both takes a long value once.
    if (m_codeTables && !m_codeTables->isEmpty() && !m_grid.cell(RecordGrid::Code, row).isEmpty()) {
        m_grid.setReadingText(ReadCodedRow(*m_codeTables, m_format, m_grid.cell(RecordGrid::Value, 1),
                                           m_grid.cell(RecordGrid::Code, row), m_grid.cell(RecordGrid::II, row),
                                           m_grid.cell(RecordGrid::Value, row)));
    }
    m_grid.setDetailText(m_grid.cell(RecordGrid::Value, row));
}

void RecordView::SpeedButton_BiblAutoResizeClick()
{
    const QScopedValueRollback busy(m_busy, m_busy + 1);
    AutoSizeGridColumns(m_grid, m_measure);
}

void RecordView::CB_SGBR_AutoSizeClick()
{
    const QScopedValueRollback busy(m_busy, m_busy + 1);
    if (m_options.autoSize)
        fitColumns();
}

void RecordView::fitColumns()
{
    AutoSizeGridColumns(m_grid, m_measure);
    ApplyNameColumnRule();
}

void RecordView::ApplyNameColumnRule()
{
    if (!m_options.fieldNameShow)
        m_grid.setColumnWidth(RecordGrid::Name, 0);
    else if (m_options.fieldNameMaxWidth > 0)
        m_grid.setColumnWidth(RecordGrid::Name, m_options.fieldNameMaxWidth);
}

void RecordView::ApplyResetWidths()
{
    if (!m_options.fieldNameShow)
        m_grid.setColumnWidth(RecordGrid::Name, 0);
    else if (m_grid.columnWidth(RecordGrid::Name) < 100)
        m_grid.setColumnWidth(RecordGrid::Name, 100);
    if (m_grid.columnWidth(RecordGrid::Value) < 200)
        m_grid.setColumnWidth(RecordGrid::Value, 200);
}

void RecordView::ApplyShowWidths()
{
    if (!m_options.fieldNameShow)
        m_grid.setColumnWidth(RecordGrid::Name, 0);
    else if (m_grid.columnWidth(RecordGrid::Name) < 20)
        m_grid.setColumnWidth(RecordGrid::Name, 100);
}

QString RecordView::LookupFieldName(QStringView tag, const FieldNameDictionary &dictionary, int maxSize)
{
    tag = Trim(tag);
    if (tag.isEmpty())
        return {};
    // The text before "=" is not trimmed: a line with blanks around its tag never matches.
    const qsizetype index = dictionary.firstLineWithCode(tag);
    if (index < 0)
        return {};
    const QStringView line = dictionary.lines().at(index);
    QStringView name = Trim(line.sliced(line.indexOf(u'=') + 1));
    if (maxSize > 0 && name.size() > maxSize)
        name = Trim(name.first(maxSize));
    return name.toString();
}

FieldDataSplit RecordView::SplitFieldData(QStringView data)
{
    const FieldDataParts parts(data);
    FieldDataSplit split{indicatorText(parts.indicators), parts.value.toString()};
    split.value.replace(QChar(SubfieldDelimiter), u'$');
    return split;
}

} // namespace Corvella
