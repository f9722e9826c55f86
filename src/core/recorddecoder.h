#pragma once

#include "fieldtable.h"
#include "host.h"
#include "record.h"
#include "spans.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace Corvella {

// Decodes records: DecodeRecord gives the record's fields in its field table, with the field
// spans and the directory entries it found on the way. The rejection message goes to the
// message sink.
class RecordDecoder
{
public:
    explicit RecordDecoder(MessageSink &messages);

    // The state of the option that sorts the record view's fields by tag.
    void setSortByTag(bool on) { m_sortByTag = on; }
    bool sortByTag() const { return m_sortByTag; }

    // Tolerant reading: a record whose directory and data disagree is read through its
    // directory (see DecodeThroughDirectory) instead of being rejected, and no message comes.
    void setTolerant(bool on) { m_tolerant = on; }
    bool tolerant() const { return m_tolerant; }
    // The records' texts were decoded from UTF-8, so a directory's starting positions and
    // lengths count bytes, not the text's units: reading through the directory converts them.
    void setUtf8Offsets(bool on) { m_utf8Offsets = on; }
    bool utf8Offsets() const { return m_utf8Offsets; }
    // Whether the last DecodeRecord read its record through the directory, and how many
    // directory entries it skipped because they point outside the record.
    bool readThroughDirectory() const { return m_throughDirectory; }
    qsizetype skippedEntries() const { return qsizetype(m_skipped.size()); }
    // Those entries, as indexes into the directory list.
    const std::vector<qsizetype> &skippedEntryIndexes() const { return m_skipped; }

    void ResetFieldTable();
    // Lets go of the record decoded last: the tables point into its text.
    void forgetRecord();
    // Number of fields when the directory agrees with the field terminators, else 0.
    qsizetype MatchDirectoryToSpans(QStringView record);
    // Number of rows written into the field table; 0 when the record cannot be decoded.
    qsizetype DecodeRecord(QStringView record, bool noSort);
    // The table and the directory list hold views into the record text: a temporary would
    // leave them dangling.
    qsizetype MatchDirectoryToSpans(QString &&) = delete;
    qsizetype DecodeRecord(QString &&, bool) = delete;

    // What the last DecodeRecord or MatchDirectoryToSpans found: the fields (with the view's
    // columns), the spans of the fields between terminators, the directory entries. They hold
    // views into the record's text, and last until the next decode or reset.
    const FieldTable &fieldTable() const { return m_fieldTable; }
    const DirectoryList &directoryList() const { return m_directory; }
    const SpanList &spanList() const { return m_spans; }

private:
    qsizetype DecodeThroughDirectory(QStringView record);

    SpanList m_spans;
    DirectoryList m_directory;
    FieldTable m_fieldTable;
    MessageSink &m_messages;
    bool m_sortByTag = true;
    bool m_tolerant = false;
    bool m_utf8Offsets = false;
    bool m_throughDirectory = false;
    std::vector<qsizetype> m_skipped;
};

// A directory entry of record whose data lies outside the record, as a tolerant reading finds
// it (start from the base address).
struct EntryOutside
{
    QStringView tag;
    int start = 0;
    int length = 0;
};

// Where a tolerant reading takes the data of a directory entry of record (0-based, the value
// without its terminator); empty when the entry points outside the record. base is the
// record's base address.
struct EntryData
{
    qsizetype begin = 0;
    qsizetype end = 0;
    bool inside = false;
};
EntryData DirectoryEntryData(QStringView record, int base, int start, int length);

inline constexpr char16_t MessageListsDiffer[] = u"Списки не равны";

} // namespace Corvella
