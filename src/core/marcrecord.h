#pragma once

#include "record.h"
#include "spans.h"

#include <QStringView>

#include <span>
#include <vector>

// One record read once: its leader, its fields with their indicators and subfields, where each
// part stands in the record's text, and what the reading had to mend. The grid, the detail pane,
// find, copy, the codes, the problems and the exports all take this reading.
namespace Corvella {

// A subfield: its code and its data, as views into the record's text.
struct Subfield
{
    // The characters after the delimiter that name the subfield: one for the usual code length
    // of 2 (the delimiter and one character). Empty for a delimiter that another one or the
    // field's end follows: no subfield, which the reading keeps in its place for those who say so.
    QStringView code;
    QStringView data;
    // Of the delimiter, in the record's text (0-based).
    qsizetype position = 0;

    // The code's first character, null when the code is empty.
    QChar codeChar() const { return code.isEmpty() ? QChar() : code.front(); }
    // A delimiter without a code after it.
    bool isEmpty() const { return code.isEmpty(); }
};

// A field as its record holds it.
struct RecordField
{
    // The tag as the directory gives it, trimmed.
    QStringView tag;
    // Everything between the field's start and its terminator.
    QStringView data;
    // Of the data's first character in the record's text (0-based).
    qsizetype position = 0;
    // A field without subfield delimiters whose tag starts with "00" holds data only.
    bool control = false;
    // The indicators: the first characters of a data field, as many as the record's indicator
    // count, when that many stand before its first subfield delimiter (or in all its data, when
    // it holds none); otherwise none, and indicatorsComplete is false.
    QStringView indicators;
    bool indicatorsComplete = true;
    // Text between the indicators and the first subfield (none in a well-formed field).
    QStringView beforeSubfields;
    // The field's subfields in Record::subfields: [firstSubfield, firstSubfield + subfieldCount).
    qsizetype firstSubfield = 0;
    qsizetype subfieldCount = 0;
    // Of the directory entry the field was read by (in directory order).
    qsizetype directoryEntry = 0;

    // Whether the data holds a subfield delimiter at all (a field of empty subfields has none to
    // list but still holds one).
    bool holdsDelimiter = false;

    bool hasSubfields() const { return subfieldCount > 0; }
    // The data after the indicators: what a data field holds besides its indicators.
    QStringView afterIndicators() const { return data.sliced(indicators.size()); }
};

// A field embedded in a linking field: a subfield $1 starts it with the tag (and a data field's
// indicators, or a control field's data), and the subfields up to the next $1 are its own.
struct EmbeddedField
{
    QStringView tag;
    QStringView indicators;
    // A control field's data; empty for a data field.
    QStringView data;
    // Of the $1 that starts it, in the record's text.
    qsizetype position = 0;
    bool control = false;
    // The subfields in Record::subfields, after the $1.
    qsizetype firstSubfield = 0;
    qsizetype subfieldCount = 0;
};

// How a record came to be read.
enum class RecordReading {
    // Not read: empty, shorter than its leader, or (strictly read) its directory and its field
    // terminators disagree.
    None,
    // Its directory and its field terminators agree: each field from terminator to terminator.
    ByTerminators,
    // Read through its directory, where it and the terminators disagree (tolerant reading).
    ThroughDirectory,
};

// What reading a record had to mend, with its place: the problems list words them.
struct ReadMark
{
    enum Kind {
        // The directory and the field terminators disagree: the record was read through the
        // directory.
        DirectoryAndTerminatorsDisagree,
        // A directory entry points outside the record and gives no field.
        EntryOutsideRecord,
    };
    Kind kind = DirectoryAndTerminatorsDisagree;
    // The directory entry concerned, or -1.
    qsizetype directoryEntry = -1;
};

struct ReadOptions
{
    // Read a record whose directory and field terminators disagree through its directory,
    // instead of leaving it unread.
    bool tolerant = false;
    // The record's text was decoded from UTF-8, so its directory's positions and lengths count
    // bytes, not the text's units.
    bool utf8Offsets = false;

    friend bool operator==(const ReadOptions &, const ReadOptions &) = default;
};

class Record
{
public:
    QStringView text() const { return m_text; }
    // The first 24 characters, or empty.
    QStringView leader() const { return RecordLeader(m_text); }
    RecordReading reading() const { return m_reading; }
    bool isRead() const { return m_reading != RecordReading::None; }
    // Leader position 10 (indicator count) and 11 (subfield code length), where a digit stands
    // there; 2 otherwise, as MARC 21, UNIMARC and RUSMARC all use. A code length below 2 in a
    // record whose fields hold subfield delimiters gives 2 for both.
    int indicatorCount() const { return m_indicatorCount; }
    int subfieldCodeLength() const { return m_subfieldCodeLength; }

    // The fields in the order of the record's text (of its directory when read through it).
    std::span<const RecordField> fields() const { return m_fields; }
    std::span<const Subfield> subfields(const RecordField &field) const
    {
        return std::span<const Subfield>(m_subfields).subspan(size_t(field.firstSubfield), size_t(field.subfieldCount));
    }
    std::span<const Subfield> subfields(const EmbeddedField &field) const
    {
        return std::span<const Subfield>(m_subfields).subspan(size_t(field.firstSubfield), size_t(field.subfieldCount));
    }
    // The fields embedded in a linking field (one whose subfields hold a $1); none otherwise.
    std::vector<EmbeddedField> embeddedFields(const RecordField &field) const;
    // The first field of this tag, or null.
    const RecordField *firstField(QStringView tag) const;
    // Data of the first subfield of this code in field, or empty.
    QStringView firstSubfield(const RecordField &field, QChar code) const;
    // Data of the last subfield of this code in field, or empty: a field that repeats it (200 $a
    // of works without a collective title) is named by its last.
    QStringView lastSubfield(const RecordField &field, QChar code) const;

    const std::vector<ReadMark> &marks() const { return m_marks; }

private:
    friend class RecordReader;

    QStringView m_text;
    RecordReading m_reading = RecordReading::None;
    int m_indicatorCount = 2;
    int m_subfieldCodeLength = 2;
    std::vector<RecordField> m_fields;
    std::vector<Subfield> m_subfields;
    std::vector<ReadMark> m_marks;
};

// Reads record texts into records. One reader reads one record at a time and keeps its working
// lists from one record to the next, so reading many records allocates little.
class RecordReader
{
public:
    explicit RecordReader(const ReadOptions &options = {}) : m_options(options) {}
    const ReadOptions &options() const { return m_options; }
    void setOptions(const ReadOptions &options) { m_options = options; }

    // Reads text into record (which keeps views into text); returns whether it was read.
    bool read(QStringView text, Record &record);
    bool read(QString &&, Record &) = delete;
    // Reads one field's data (its tag as the directory gave it) into record, as the field of a
    // record with these counts (see Record::indicatorCount): for a part that keeps a field
    // without its record. Positions count from the data's start.
    static void readField(QStringView tag, QStringView data, int indicatorCount, int subfieldCodeLength, Record &record);

    // The working lists of the last read: the spans of its fields between terminators, and its
    // directory entries (by where their fields start, when they agreed with the spans).
    const SpanList &spanList() const { return m_spans; }
    const DirectoryList &directoryList() const { return m_directory; }
    // Lets go of them: they hold views into the last record's text.
    void forget()
    {
        m_spans.clear();
        m_directory.clear();
    }

private:
    bool readByTerminators(QStringView text, Record &record);
    void readThroughDirectory(QStringView text, Record &record);
    static void addField(Record &record, QStringView tag, qsizetype begin, qsizetype end, qsizetype entry);

    ReadOptions m_options;
    SpanList m_spans;
    DirectoryList m_directory;
    std::vector<qint64> m_bytes;
};

// The tag as a directory entry's text gives it: up to a ";" it may hold, trimmed.
QStringView DirectoryTag(QStringView entryTag);

} // namespace Corvella
