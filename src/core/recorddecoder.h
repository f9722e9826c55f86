#pragma once

#include "fieldtable.h"
#include "host.h"
#include "marcrecord.h"
#include "record.h"
#include "spans.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace Corvella {

// Decodes records for the record view and the catalogue: DecodeRecord reads the record (see
// RecordReader) and gives its fields in the field table, with the field spans and the directory
// entries the reading found on the way. The rejection message goes to the message sink.
class RecordDecoder
{
public:
    explicit RecordDecoder(MessageSink &messages);

    // The state of the option that sorts the record view's fields by tag.
    void setSortByTag(bool on) { m_sortByTag = on; }
    bool sortByTag() const { return m_sortByTag; }

    // Tolerant reading: a record whose directory and data disagree is read through its
    // directory instead of being rejected, and no message comes.
    void setTolerant(bool on) { m_options.tolerant = on; }
    bool tolerant() const { return m_options.tolerant; }
    // The records' texts were decoded from UTF-8, so a directory's starting positions and
    // lengths count bytes, not the text's units: reading through the directory converts them.
    void setUtf8Offsets(bool on) { m_options.utf8Offsets = on; }
    bool utf8Offsets() const { return m_options.utf8Offsets; }
    const ReadOptions &readOptions() const { return m_options; }
    // How many directory entries the last DecodeRecord skipped because they point outside the
    // record, and which (indexes into the directory list).
    qsizetype skippedEntries() const { return qsizetype(m_skipped.size()); }
    const std::vector<qsizetype> &skippedEntryIndexes() const { return m_skipped; }

    void ResetFieldTable();
    // Lets go of the record decoded last: the tables point into its text.
    void forgetRecord();
    // Number of rows written into the field table; 0 when the record cannot be decoded.
    qsizetype DecodeRecord(QStringView record, bool noSort);
    // The table and the directory list hold views into the record text: a temporary would
    // leave them dangling.
    qsizetype DecodeRecord(QString &&, bool) = delete;

    // What the last DecodeRecord read: the record, its fields with the view's columns, the spans
    // of its fields between terminators, its directory entries. They hold views into the
    // record's text, and last until the next decode or reset.
    const Record &record() const { return m_record; }
    const FieldTable &fieldTable() const { return m_fieldTable; }
    const DirectoryList &directoryList() const { return m_reader.directoryList(); }
    const SpanList &spanList() const { return m_reader.spanList(); }

private:
    RecordReader m_reader;
    Record m_record;
    FieldTable m_fieldTable;
    MessageSink &m_messages;
    ReadOptions m_options;
    bool m_sortByTag = true;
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
