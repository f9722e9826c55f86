#pragma once

#include "fieldtable.h"
#include "host.h"
#include "record.h"
#include "spans.h"

#include <QString>
#include <QStringView>

namespace Corvella {

// Decodes records into the field table, using the shared span list and the directory list as
// its working lists. The rejection message goes to the message sink.
class RecordDecoder
{
public:
    RecordDecoder(SpanList &spanList, DirectoryList &directoryList, FieldTable &fieldTable,
                  MessageSink &messages);

    // The state of the option that sorts the record view's fields by tag.
    void setSortByTag(bool on) { m_sortByTag = on; }
    bool sortByTag() const { return m_sortByTag; }

    void ResetFieldTable();
    // Number of fields when the directory agrees with the field terminators, else 0.
    qsizetype MatchDirectoryToSpans(QStringView record);
    // Number of rows written into the field table; 0 when the record cannot be decoded.
    qsizetype DecodeRecord(QStringView record, bool noSort);
    // The table and the directory list hold views into the record text: a temporary would
    // leave them dangling.
    qsizetype MatchDirectoryToSpans(QString &&) = delete;
    qsizetype DecodeRecord(QString &&, bool) = delete;

    const FieldTable &fieldTable() const { return m_fieldTable; }
    const DirectoryList &directoryList() const { return m_directory; }
    const SpanList &spanList() const { return m_spans; }

private:
    SpanList &m_spans;
    DirectoryList &m_directory;
    FieldTable &m_fieldTable;
    MessageSink &m_messages;
    bool m_sortByTag = true;
};

inline constexpr char16_t MessageListsDiffer[] = u"Списки не равны";

} // namespace Corvella
