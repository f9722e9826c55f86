#include "marcrecord.h"

#include "recorddecoder.h"
#include "text.h"

#include <algorithm>

namespace Corvella {

namespace {

// Leader position (0-based) read as a count: its digit, or 2 where no digit stands.
int leaderCount(QStringView leader, qsizetype at)
{
    if (leader.size() <= at)
        return 2;
    const char16_t c = leader[at].unicode();
    return c >= u'0' && c <= u'9' ? int(c - u'0') : 2;
}

bool isControlTag(QStringView tag)
{
    return tag.size() >= 2 && tag[0] == u'0' && tag[1] == u'0';
}

} // namespace

QStringView DirectoryTag(QStringView entryTag)
{
    if (std::find(entryTag.begin(), entryTag.end(), u';') != entryTag.end())
        return Trim(NthToken(entryTag, 1, u";", true));
    return Trim(entryTag);
}

bool RecordReader::read(QStringView text, Record &record)
{
    record.m_text = text;
    record.m_reading = RecordReading::None;
    record.m_fields.clear();
    record.m_subfields.clear();
    record.m_marks.clear();
    const QStringView leader = RecordLeader(text);
    record.m_indicatorCount = leaderCount(leader, 10);
    record.m_subfieldCodeLength = leaderCount(leader, 11);
    // A subfield code length of 0 or 1 (no code after the delimiter) says that fields hold no
    // subfields. Where they do, the leader was filled with zeros by a program that wrote the
    // usual two indicators and codes anyway (CDS/ISIS exports do): neither count holds.
    if (record.m_subfieldCodeLength < 2) {
        if (text.indexOf(QChar(SubfieldDelimiter), std::min<qsizetype>(24, text.size())) >= 0) {
            record.m_indicatorCount = 2;
            record.m_subfieldCodeLength = 2;
        }
    }
    if (text.isEmpty()) {
        forget();
        return false;
    }
    if (readByTerminators(text, record)) {
        record.m_reading = RecordReading::ByTerminators;
    } else {
        record.m_marks.push_back({ReadMark::DirectoryAndTerminatorsDisagree, -1});
        if (m_options.tolerant) {
            readThroughDirectory(text, record);
            record.m_reading = RecordReading::ThroughDirectory;
        }
    }
    if (record.m_fields.empty())
        record.m_reading = RecordReading::None;
    return record.isRead();
}

bool RecordReader::readByTerminators(QStringView text, Record &record)
{
    SplitFields(text, m_spans);
    ParseDirectory(text, m_directory);
    if (m_spans.count() != m_directory.count())
        return false;
    // The directory's entries, in the order of where their fields start, pair with the fields
    // between terminators one by one.
    m_directory.sortByText();
    for (qsizetype i = 0; i < m_spans.count(); ++i) {
        const QStringView tag = DirectoryTag(m_directory.entry(i).tag);
        const Span span = m_spans.span(i);
        // The span starts at the terminator before the field.
        if (tag.isEmpty() || CopyRange(text, span.p, span.q).isEmpty())
            continue;
        addField(record, tag, span.p, span.q, i);
    }
    return true;
}

void RecordReader::readThroughDirectory(QStringView text, Record &record)
{
    const int base = BaseAddress(CopyCount(text, 1, 24));
    if (base <= 24 || base > text.size())
        return;
    // Of a UTF-8 record, the byte offset of each unit from the base address on (the leader and
    // the directory before it are ASCII): a position in bytes is the first unit at or after it.
    m_bytes.clear();
    if (m_options.utf8Offsets) {
        m_bytes.reserve(size_t(text.size() - base + 1));
        qint64 at = base;
        for (qsizetype i = base; i < text.size(); ++i) {
            m_bytes.push_back(at);
            const char16_t u = text[i].unicode();
            at += u < 0x80 ? 1 : u < 0x800 || QChar::isSurrogate(u) ? 2 : 3;
        }
        m_bytes.push_back(at);
    }
    const auto unitOf = [&](qint64 byte) {
        return qint64(std::lower_bound(m_bytes.begin(), m_bytes.end(), byte) - m_bytes.begin()) + base;
    };
    for (qsizetype i = 0; i < m_directory.count(); ++i) {
        const DirectoryList::Entry &entry = m_directory.entry(i);
        int start = entry.start;
        int length = entry.length;
        if (m_options.utf8Offsets && start >= 0 && length >= 0) {
            const qint64 first = unitOf(qint64(base) + start);
            start = int(first - base);
            length = int(unitOf(qint64(base) + entry.start + length) - first);
        }
        const EntryData data = DirectoryEntryData(text, base, start, length);
        if (!data.inside) {
            record.m_marks.push_back({ReadMark::EntryOutsideRecord, i});
            continue;
        }
        const QStringView tag = DirectoryTag(entry.tag);
        if (!tag.isEmpty())
            addField(record, tag, data.begin, data.end, i);
    }
}

void RecordReader::addField(Record &record, QStringView tag, qsizetype begin, qsizetype end, qsizetype entry)
{
    RecordField field;
    field.tag = tag;
    field.position = begin;
    field.data = record.m_text.sliced(begin, end - begin);
    field.directoryEntry = entry;
    field.firstSubfield = qsizetype(record.m_subfields.size());
    const QStringView data = field.data;
    const qsizetype first = data.indexOf(QChar(SubfieldDelimiter));
    if (first < 0 && isControlTag(tag)) {
        field.control = true;
        record.m_fields.push_back(field);
        return;
    }
    field.holdsDelimiter = first >= 0;
    const qsizetype size = data.size();
    const qsizetype delimiter = first < 0 ? size : first;
    const qsizetype count = record.m_indicatorCount;
    if (delimiter >= count) {
        field.indicators = data.first(count);
        field.beforeSubfields = data.sliced(count, delimiter - count);
    } else {
        field.indicatorsComplete = false;
        field.beforeSubfields = data.first(delimiter);
    }
    // Elements between delimiters; a delimiter with nothing after it is a subfield without code.
    const qsizetype codeLength = std::max(0, record.m_subfieldCodeLength - 1);
    qsizetype i = delimiter;
    while (i < size) {
        const qsizetype start = i + 1;
        qsizetype next = data.indexOf(QChar(SubfieldDelimiter), start);
        if (next < 0)
            next = size;
        const qsizetype codeEnd = std::min(next, start + codeLength);
        record.m_subfields.push_back({data.sliced(start, codeEnd - start), data.sliced(codeEnd, next - codeEnd), begin + i});
        i = next;
    }
    field.subfieldCount = qsizetype(record.m_subfields.size()) - field.firstSubfield;
    record.m_fields.push_back(field);
}

void RecordReader::readField(QStringView tag, QStringView data, int indicatorCount, int subfieldCodeLength, Record &record)
{
    record = Record();
    record.m_text = data;
    record.m_indicatorCount = indicatorCount;
    record.m_subfieldCodeLength = subfieldCodeLength;
    record.m_reading = RecordReading::ByTerminators;
    addField(record, tag, 0, data.size(), 0);
}

std::vector<EmbeddedField> Record::embeddedFields(const RecordField &field) const
{
    std::vector<EmbeddedField> embedded;
    const std::span<const Subfield> list = subfields(field);
    for (size_t i = 0; i < list.size(); ++i) {
        const Subfield &s = list[i];
        if (s.codeChar() != u'1') {
            if (!embedded.empty())
                ++embedded.back().subfieldCount;
            continue;
        }
        EmbeddedField e;
        e.tag = s.data.first(std::min<qsizetype>(3, s.data.size()));
        e.position = s.position;
        e.control = isControlTag(e.tag);
        const QStringView rest = s.data.sliced(e.tag.size());
        if (e.control)
            e.data = rest;
        else
            e.indicators = rest.first(std::min<qsizetype>(m_indicatorCount, rest.size()));
        e.firstSubfield = field.firstSubfield + qsizetype(i) + 1;
        embedded.push_back(e);
    }
    return embedded;
}

const RecordField *Record::firstField(QStringView tag) const
{
    for (const RecordField &field : m_fields)
        if (field.tag == tag)
            return &field;
    return nullptr;
}

QStringView Record::firstSubfield(const RecordField &field, QChar code) const
{
    for (const Subfield &s : subfields(field))
        if (s.codeChar() == code)
            return s.data;
    return {};
}

QStringView Record::lastSubfield(const RecordField &field, QChar code) const
{
    const std::span<const Subfield> list = subfields(field);
    for (auto s = list.rbegin(); s != list.rend(); ++s) {
        if (s->codeChar() == code)
            return s->data;
    }
    return {};
}

} // namespace Corvella
