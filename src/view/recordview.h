#pragma once

#include "viewoptions.h"

#include "codes/codetables.h"
#include "core/fieldnamedictionary.h"
#include "core/recordformat.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <vector>

namespace Corvella {

class Record;
class RecordDecoder;
struct RecordField;
class RecordGrid;
class SpanList;
class TextMeasure;

// A field's data split for the record view: the indicators ("#" for each blank) and the value
// (each subfield delimiter shown as "$").
struct FieldDataSplit
{
    QString indicators;
    QString value;
};

// The record view: fills the record view grid from a record text through the decoder, names the
// fields from the field-name dictionary, keeps the counter and the detail pane, and sets the
// column widths. It never shows a message of its own; the decoder's rejection message goes to
// the decoder's message sink.
class RecordView
{
public:
    // The longest value a field row shows after its indicators.
    static constexpr qsizetype MaxValueLength = 99999;

    // Every show starts by letting go of the record the decoder decoded last.
    RecordView(RecordGrid &grid, RecordDecoder &decoder, TextMeasure &measure);

    RecordGrid &grid() { return m_grid; }
    const RecordGrid &grid() const { return m_grid; }

    const ViewOptions &options() const { return m_options; }
    // Takes effect at the next reset, show or fitting.
    void setOptions(const ViewOptions &options) { m_options = options; }
    // The column titles and the leader row's name in the interface language, from the next
    // reset or show on; empty, the grid's own ("N", "Name", ... and "Marker").
    void setShownNames(const QStringList &columnTitles, const QString &leaderRowName)
    {
        m_columnTitles = columnTitles;
        m_leaderRowName = leaderRowName;
    }

    // The field-name dictionary RM_List_F_Buf (lines "tag=name"); it is the caller's and must
    // outlive its use here. Null: no names.
    void setDictionary(const FieldNameDictionary *dictionary) { m_dictionary = dictionary; }
    // The field-name dictionary of the records of one format, consulted with names by format on
    // (the caller's, as above). A format without one, or whose dictionary holds no line (its list
    // file is missing), is named from the main dictionary, as UNIMARC bibliographic and unknown
    // records always are.
    void setFormatDictionary(RecordFormat format, const FieldNameDictionary *dictionary);
    // The English field names of the records of one format (the caller's, as above); with names
    // by format off, the UNIMARC bibliographic format's name every record.
    void setEnglishDictionary(RecordFormat format, const FieldNameDictionary *dictionary);
    // The dictionary that names the fields of recordText under the current options; null when
    // there is none.
    const FieldNameDictionary *dictionaryFor(QStringView recordText) const;
    // The English dictionary consulted first with English names on; null when they are off or
    // there is none.
    const FieldNameDictionary *englishDictionaryFor(QStringView recordText) const;
    // The code tables that read the selected row's codes into the grid's reading text; the
    // caller's, outliving their use here. Null or empty: no reading.
    void setCodeTables(const CodeTables *tables) { m_codeTables = tables; }
    // The format of the shown record, decided at the show when there are code tables; Unknown
    // otherwise.
    RecordFormat recordFormat() const { return m_format; }

    // ResetRecordGrid: empties the view (title row and one empty row, counter at 0, detail pane
    // empty), sets the column widths and resets the decoder's field table.
    void ResetRecordGrid();
    // ShowRecord: resets the view, empties the span list, then shows recordText, the record of
    // the catalogue's current row. An empty view (no current row, or an empty record text) leaves
    // the view empty. A record that cannot be decoded shows its leader row only. The grid keeps
    // copies of the texts; the decoder's field table keeps views into recordText.
    void ShowRecord(QStringView recordText);
    // The same for a record handed over: the longest field's value takes over the record's own
    // storage, so that a record of 40 MiB is held once, not twice. The decoder's field table
    // then no longer holds the record's fields and must be emptied before it is read.
    void ShowRecord(QString &&recordText);

    // SG_BRClick: the detail pane shows column Value of the grid's current row, or nothing when
    // that row is the title row or outside the grid; with code tables, the reading text is the
    // reading of that row alone (codedReading). Run it after every click or key move.
    void SG_BRClick();
    // What the codes of grid row row (from 1, the leader row) say for the format of the shown
    // record (ReadCodedLeader, ReadCodedField); empty without code tables or outside the rows.
    // With links given, the lines of the reading that name a record (see ReadingLink).
    QString codedReading(qsizetype row, std::vector<ReadingLink> *links = nullptr) const;
    // The lines of the current row's reading (the grid's reading text) that name a record.
    const std::vector<ReadingLink> &readingLinks() const { return m_readingLinks; }
    // The field grid row row (from 2) shows, read again from what the view kept of it (as much
    // of its data as the row shows), into record, whose one field it is; data keeps the text
    // the record points into. False outside the field rows.
    bool readRowField(qsizetype row, Record &record, QString &data) const;
    // SpeedButton_BiblAutoResizeClick: fits the columns without the name-column rule (also the
    // fitting of start-up).
    void SpeedButton_BiblAutoResizeClick();
    // CB_SGBR_AutoSizeClick: with auto-sizing on, fits the columns and applies the name-column
    // rule; otherwise nothing. Also the fitting after a font change of the grid.
    void CB_SGBR_AutoSizeClick();

    // True while a reset, show or fitting runs: the grid's changes meanwhile (its current row
    // among them) are the program's, not the user's.
    bool isBusy() const { return m_busy > 0; }

    // The name-column rule: width 0 with names hidden; with names shown, the maximum width when
    // it is above 0, else the fitted width stays.
    void ApplyNameColumnRule();
    // The widths after a reset without auto-sizing: Name 0 with names hidden, else at least 100;
    // Value at least 200.
    void ApplyResetWidths();
    // The widths after a show without auto-sizing: Name 0 with names hidden, else 100 when it is
    // narrower than 20.
    void ApplyShowWidths();

    // LookupFieldName: the name of tag in the dictionary lines "tag=name": the first line whose
    // text before its first "=" equals the trimmed tag without regard to case gives the trimmed
    // text after that "=". With maxSize above 0, a longer name keeps its first maxSize characters,
    // trimmed again. Empty when the tag is blank or no line matches.
    static QString LookupFieldName(QStringView tag, const FieldNameDictionary &dictionary, int maxSize);
    // Splits a field for its row: its indicators when it has all of them (as many as its record's
    // leader says) and subfields, and the rest of its data (at most 99,999 characters after the
    // indicators); otherwise no indicators, and the value is the whole data.
    static FieldDataSplit SplitFieldData(const RecordField &field);

private:
    void show(QStringView recordText, QString *ownRecord);
    void fitColumns();

    RecordGrid &m_grid;
    RecordDecoder &m_decoder;
    TextMeasure &m_measure;
    const FieldNameDictionary *m_dictionary = nullptr;
    std::array<const FieldNameDictionary *, int(RecordFormat::Unknown) + 1> m_englishDictionaries{};
    std::array<const FieldNameDictionary *, int(RecordFormat::Unknown) + 1> m_formatDictionaries{};
    const CodeTables *m_codeTables = nullptr;
    RecordFormat m_format = RecordFormat::Unknown; // of the shown record
    // What the view keeps of each field row (grid row 2 on) to read the field again once the
    // record's text is gone: the data it shows, or for the row whose value took over the
    // record's storage, its indicators and where the delimiters stand in the grid's value.
    struct ShownField
    {
        QString tag;
        QString data;
        bool takenOver = false;
        std::vector<qsizetype> delimiters;
    };
    std::vector<ShownField> m_shownFields;
    std::vector<ReadingLink> m_readingLinks;
    QString m_leader;
    int m_indicatorCount = 2;
    int m_subfieldCodeLength = 2;
    ViewOptions m_options;
    QStringList m_columnTitles;
    QString m_leaderRowName;
    int m_busy = 0;
};

// Texts that stay the same in every interface language.
inline constexpr char16_t LeaderRowName[] = u"Marker";
inline constexpr char16_t LeaderRowCode[] = u"000";

} // namespace Corvella
