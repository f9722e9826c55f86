#include "recorddecoder.h"

#include "text.h"

#include <algorithm>
#include <vector>

namespace Corvella {

RecordDecoder::RecordDecoder(MessageSink &messages) : m_messages(messages) {}

void RecordDecoder::ResetFieldTable()
{
    m_fieldTable.clear();
}

void RecordDecoder::forgetRecord()
{
    m_fieldTable.clear();
    m_reader.forget();
    m_record = Record();
}

EntryData DirectoryEntryData(QStringView record, int base, int start, int length)
{
    // The record's last character is its terminator: data stands before it.
    const qsizetype limit = record.size() > 0 && record.back() == RecordTerminator ? record.size() - 1 : record.size();
    const qsizetype begin = qsizetype(base) + start;
    if (start < 0 || length < 0 || base <= 0 || begin >= limit)
        return {};
    // Its own terminator stands where its length says; a field whose length is wrong ends at
    // the first terminator after its start, or else after its length, within the record.
    const qsizetype own = begin + length - 1;
    qsizetype end = -1;
    if (length > 0 && own < limit && record[own] == FieldTerminator) {
        end = own;
    } else {
        const qsizetype at = record.first(limit).indexOf(QChar(FieldTerminator), begin);
        end = at >= 0 ? at : std::min(begin + qsizetype(length), limit);
    }
    return {begin, end, true};
}

qsizetype RecordDecoder::DecodeRecord(QStringView record, bool noSort)
{
    ResetFieldTable();
    m_skipped.clear();
    m_reader.setOptions(m_options);
    m_reader.read(record, m_record);
    for (const ReadMark &mark : m_record.marks()) {
        if (mark.kind == ReadMark::EntryOutsideRecord)
            m_skipped.push_back(mark.directoryEntry);
        else if (mark.kind == ReadMark::DirectoryAndTerminatorsDisagree && !m_options.tolerant)
            m_messages.showMessage(QString::fromUtf16(MessageListsDiffer));
    }
    for (const RecordField &field : m_record.fields())
        m_fieldTable.append({field.tag, qint32(field.position), qint32(field.position + field.data.size()), field.data});
    if (m_fieldTable.fieldCount() > 0 && !noSort && m_sortByTag)
        SortGridRows(m_fieldTable, true, FieldTable::CodeF, true);
    return m_fieldTable.fieldCount();
}

} // namespace Corvella
