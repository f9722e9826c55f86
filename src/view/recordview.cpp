/*
 * Fills a grid from one record text and answers later questions about its rows. A show first
 * resets the grid, then decodes the text, writes the leader into row 1 and one row per field from
 * row 2 on, sets the widths, and refreshes the detail and reading panes for the current row.
 * Alongside each field row it keeps a ShownField at index row - 2, so that a row can be read again
 * when the record text is gone. The decoder, grid and dictionaries belong to the caller and are
 * used by reference or pointer.
 */
#include "recordview.h"

#include "gridautosize.h"
#include "recordgrid.h"

#include "codes/codetables.h"
#include "core/host.h"
#include "core/marcrecord.h"
#include "core/record.h"
#include "core/recorddecoder.h"
#include "core/spans.h"
#include "core/text.h"

#include <QScopedValueRollback>

namespace Corvella {

namespace {

// A field as the record view shows it, as views into its data: its indicators when it has all
// of them and subfields, and the rest of its data (at most MaxValueLength characters after the
// indicators); a field without them shows its data whole.
struct FieldDataParts
{
    // Both parts are views into the field's data and must not outlive it. The length cap applies
    // only to a field with indicators and subfields; other data is taken whole, however long.
    explicit FieldDataParts(const RecordField &field)
    {
        if (field.holdsDelimiter && field.indicatorsComplete) {
            indicators = field.indicators;
            const QStringView rest = field.afterIndicators();
            // first() needs a count within the view, hence the minimum: a rest of 5 characters
            // stays 5, one of 120,000 becomes 99,999.
            value = rest.first(std::min(rest.size(), RecordView::MaxValueLength));
        } else {
            value = field.data;
        }
    }
    QStringView indicators;
    QStringView value;

    // The part of the field's data the row shows: the indicators and the value.
    QStringView keptData(const RecordField &field) const { return field.data.first(indicators.size() + value.size()); }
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
    // The arrays hold one slot more than the value of Unknown, so Unknown is a valid index too.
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

void RecordView::setEnglishDictionary(RecordFormat format, const FieldNameDictionary *dictionary)
{
    m_englishDictionaries[std::size_t(format)] = dictionary;
}

const FieldNameDictionary *RecordView::englishDictionaryFor(QStringView recordText) const
{
    if (!m_options.englishNames)
        return nullptr;
    const RecordFormat format =
        m_options.namesByFormat ? DetectRecordFormat(recordText) : RecordFormat::UnimarcBibliographic;
    return m_englishDictionaries[std::size_t(format)];
}

void RecordView::ResetRecordGrid()
{
    // A counter rather than a flag, because show() calls this while it is busy itself: the count
    // goes 1, 2, 1, and isBusy() stays true until the outer call returns, by whichever return.
    const QScopedValueRollback busy(m_busy, m_busy + 1);
    m_grid.setDetailText(QString());
    m_grid.setReadingText(QString());
    m_format = RecordFormat::Unknown;
    m_grid.clearCells();
    m_grid.setColumnCount(RecordGrid::ColumnCount);
    m_grid.setRowCount(2);
    // The fallback is per column: with three titles set, columns 0 to 2 take them and the rest
    // take the grid's own.
    for (int column = 0; column < RecordGrid::ColumnCount; ++column)
        m_grid.setCell(column, 0, column < m_columnTitles.size() ? m_columnTitles[column] : RecordGrid::title(column));
    if (m_options.autoSize)
        fitColumns();
    else
        ApplyResetWidths();
    // Written out as 0, since the rule show() uses (rows less the title row) would give 1 for the
    // empty row.
    m_grid.setCounterText(QString::fromUtf16(CounterPrefix) + u'0');
    m_decoder.ResetFieldTable();
    m_leader.clear();
    m_shownFields.clear();
}

void RecordView::ShowRecord(QStringView recordText)
{
    show(recordText, nullptr);
}

void RecordView::ShowRecord(QString &&recordText)
{
    show(recordText, &recordText);
}

// With ownRecord set, recordText views that very string, so the string must stay unchanged until
// the last field row is written. With null the caller keeps its text and each value is copied into
// the grid.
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
    // Kept as a member because the reading of each field row needs the leader later, when the
    // record text may be gone.
    m_leader = RecordLeader(recordText).toString();
    m_grid.setCell(RecordGrid::Value, leaderRow, m_leader);

    // The value that will take over the record's storage: the longest, when it is long enough
    // for a second copy to matter.
    constexpr qsizetype LongValue = 1 << 16;
    qsizetype takeoverRow = -1;
    QStringView takeoverValue;

    if (m_decoder.DecodeRecord(recordText, false) > 0) {
        const FieldTable &fields = m_decoder.fieldTable();
        const Record &record = m_decoder.record();
        // Both counts are kept for readRowField, which has to split the kept data the way the
        // decoder split it.
        m_indicatorCount = record.indicatorCount();
        m_subfieldCodeLength = record.subfieldCodeLength();
        m_shownFields.reserve(size_t(fields.fieldCount()));
        const FieldNameDictionary noLines;
        const FieldNameDictionary *named = m_options.fieldNameShow ? dictionaryFor(recordText) : nullptr;
        const FieldNameDictionary &dictionary = named ? *named : noLines;
        const FieldNameDictionary *english = m_options.fieldNameShow ? englishDictionaryFor(recordText) : nullptr;
        qsizetype takeoverField = 0;
        // Only one value can inherit the storage, so a first pass finds it before any row is
        // written. The strict comparison keeps the first of equals: of values of 70,000, 90,000
        // and 90,000 characters the second is taken. Field numbers start at 1, so 0 means that no
        // field was chosen.
        if (ownRecord) {
            for (qsizetype i = 1; i <= fields.fieldCount(); ++i) {
                const QStringView value = FieldDataParts(record.fields()[size_t(fields.row(i).field)]).value;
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
            // Added for each field row in grid order, without gaps; readRowField finds the entry
            // by row number alone.
            ShownField &shown = m_shownFields.emplace_back();
            shown.tag = field.tag.toString();
            const RecordField &own = record.fields()[size_t(field.field)];
            if (i == takeoverField) {
                takeoverRow = p;
                const FieldDataParts parts(own);
                m_grid.setCell(RecordGrid::II, p, indicatorText(parts.indicators));
                // The value's storage goes to the grid: what stands where is kept instead.
                shown.takenOver = true;
                shown.data = parts.indicators.toString();
                // Delimiter places are counted from the start of the value, as the grid will hold
                // it. In a field at position 500 with two indicators the value starts at 502, so a
                // delimiter at 502 is kept as 0. Those beyond the length cap are dropped, since
                // the grid has no character there.
                const qsizetype valueStart = own.position + parts.indicators.size();
                for (const Subfield &subfield : record.subfields(own)) {
                    if (subfield.position - valueStart < parts.value.size())
                        shown.delimiters.push_back(subfield.position - valueStart);
                }
            } else {
                shown.data = FieldDataParts(own).keptData(own).toString();
                const FieldDataSplit split = SplitFieldData(own);
                m_grid.setCell(RecordGrid::II, p, split.indicators);
                m_grid.setCell(RecordGrid::Value, p, split.value);
            }
            if (m_options.fieldNameShow) {
                const QString &tag = m_grid.cell(RecordGrid::Code, p);
                QString name = english ? LookupFieldName(tag, *english, m_options.fieldNameMaxSize) : QString();
                if (name.isEmpty())
                    name = LookupFieldName(tag, dictionary, m_options.fieldNameMaxSize);
                m_grid.setCell(RecordGrid::Name, p, name);
            }
        }
    }
    if (takeoverRow >= 0) {
        // Nothing reads the record after this: its storage becomes the value, cut out in place.
        QString value = std::move(*ownRecord);
        // The move hands over the buffer, so takeoverValue still points into it and the distance
        // is the value's offset. It must be taken before the string is cut. With offset 300 and
        // 70,000 characters, truncating to 70,300 and then removing 300 leaves the value; cutting
        // the tail first spares moving it.
        const qsizetype offset = takeoverValue.utf16() - QStringView(value).utf16();
        value.truncate(offset + takeoverValue.size());
        value.remove(0, offset);
        // One character replaces one character, so the places kept in shown.delimiters stay right.
        value.replace(QChar(SubfieldDelimiter), u'$');
        // Gives memory back only when more than half is unused: 70,000 characters in a capacity of
        // 150,000 are squeezed, in 130,000 they are not.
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
    // Cleared together with the reading text, before the early return, so that no link of the
    // former row remains.
    m_readingLinks.clear();
    m_grid.setReadingText(QString());
    const qsizetype row = m_grid.currentRow();
    if (row <= 0 || row >= m_grid.rowCount())
        return;
    // Only the selected row is read, and only now; row 1 is the leader row. The reading comes
    // before the value, so that a pane showing both takes a long value once.
    if (m_codeTables && !m_codeTables->isEmpty())
        m_grid.setReadingText(codedReading(row, &m_readingLinks));
    m_grid.setDetailText(m_grid.cell(RecordGrid::Value, row));
}

QString RecordView::codedReading(qsizetype row, std::vector<ReadingLink> *links) const
{
    if (!m_codeTables || m_codeTables->isEmpty())
        return {};
    if (row == 1)
        return m_leader.isEmpty() ? QString() : ReadCodedLeader(*m_codeTables, m_format, m_leader);
    // The record points into data, so both live here until the reading has been made; the one
    // field read stands at index 0.
    Record record;
    QString data;
    if (!readRowField(row, record, data))
        return {};
    return ReadCodedField(*m_codeTables, m_format, m_leader, record, record.fields()[0], links);
}

bool RecordView::readRowField(qsizetype row, Record &record, QString &data) const
{
    const qsizetype index = row - 2;
    if (index < 0 || index >= qsizetype(m_shownFields.size()))
        return false;
    const ShownField &shown = m_shownFields[size_t(index)];
    data = shown.data;
    if (shown.takenOver) {
        // The grid holds the value, a "$" for each delimiter: the delimiters go back where the
        // record had them, and a "$" of the data stays.
        const qsizetype valueStart = data.size();
        // Indicators "1 " and the grid's "$aTitle" join to "1 $aTitle"; a kept place of 0 then
        // turns character 2 back into the delimiter.
        data += m_grid.cell(RecordGrid::Value, row);
        for (const qsizetype at : shown.delimiters)
            data[valueStart + at] = QChar(SubfieldDelimiter);
    }
    RecordReader::readField(shown.tag, data, m_indicatorCount, m_subfieldCodeLength, record);
    return true;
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
    // Runs after the fitting, which would otherwise overwrite the width the rule gives.
    ApplyNameColumnRule();
}

// A maximum above 0 is set as the width itself, not as a cap: a column fitted to 60 becomes 100
// when the maximum is 100.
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

// The threshold is lower than after a reset: a Name column of 50 stays as it is here, while one of
// 15 becomes 100, not 20.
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
    // Cutting after the first "=" keeps later ones: "200=A=B" gives "A=B". With maxSize 5, "Main
    // title" is cut to "Main " and trimmed to "Main".
    QStringView name = Trim(line.sliced(line.indexOf(u'=') + 1));
    if (maxSize > 0 && name.size() > maxSize)
        name = Trim(name.first(maxSize));
    return name.toString();
}

// Indicators "1 " come out as "1#". A "$" of the data and a replaced delimiter look alike in the
// result, so it cannot be split back into subfields by itself.
FieldDataSplit RecordView::SplitFieldData(const RecordField &field)
{
    const FieldDataParts parts(field);
    FieldDataSplit split{indicatorText(parts.indicators), parts.value.toString()};
    split.value.replace(QChar(SubfieldDelimiter), u'$');
    return split;
}

} // namespace Corvella
