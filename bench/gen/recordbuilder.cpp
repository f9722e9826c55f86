#include "recordbuilder.h"

#include <cassert>
#include <stdexcept>

namespace Corvella {

namespace {

// Writes value as width decimal digits, filled with zeros on the left.
void putDigits(char *at, std::size_t value, int width)
{
    for (int k = width - 1; k >= 0; --k) {
        at[k] = char('0' + value % 10);
        value /= 10;
    }
}

} // namespace

void RecordBuilder::clear(char hierarchicalLevel)
{
    m_level = hierarchicalLevel;
    m_data.clear();
    m_entries.clear();
    m_open = false;
}

void RecordBuilder::openField(std::string_view tag)
{
    assert(!m_open && tag.size() == 3);
    Entry e{};
    tag.copy(e.tag, 3);
    e.start = std::uint32_t(m_data.size());
    m_entries.push_back(e);
    m_open = true;
}

void RecordBuilder::addControlField(std::string_view tag, std::string_view value)
{
    openField(tag);
    m_data.append(value);
    endField();
}

void RecordBuilder::beginDataField(std::string_view tag, char indicator1, char indicator2)
{
    openField(tag);
    m_data.push_back(indicator1);
    m_data.push_back(indicator2);
}

void RecordBuilder::addSubfield(char code, std::string_view data)
{
    assert(m_open);
    m_data.push_back(SubfieldDelimiter);
    m_data.push_back(code);
    m_data.append(data);
}

void RecordBuilder::append(std::string_view text)
{
    assert(m_open);
    m_data.append(text);
}

void RecordBuilder::endField()
{
    assert(m_open);
    m_data.push_back(FieldTerminator);
    Entry &e = m_entries.back();
    e.length = std::uint32_t(m_data.size()) - e.start;
    if (e.length > 9999)
        throw std::length_error("field longer than a directory entry can state");
    m_open = false;
}

void RecordBuilder::insertField(std::size_t index, std::string_view tag, std::string_view body)
{
    assert(!m_open && tag.size() == 3 && index <= m_entries.size());
    Entry e{};
    tag.copy(e.tag, 3);
    e.start = index < m_entries.size() ? m_entries[index].start : std::uint32_t(m_data.size());
    e.length = std::uint32_t(body.size() + 1);
    if (e.length > 9999)
        throw std::length_error("field longer than a directory entry can state");
    m_data.insert(e.start, body);
    m_data.insert(m_data.begin() + e.start + body.size(), FieldTerminator);
    for (std::size_t i = index; i < m_entries.size(); ++i)
        m_entries[i].start += e.length;
    m_entries.insert(m_entries.begin() + std::ptrdiff_t(index), e);
}

std::size_t RecordBuilder::recordSize() const
{
    return 24 + 12 * m_entries.size() + 1 + m_data.size() + 1;
}

void RecordBuilder::writeTo(std::string &out, RecordDefect defect) const
{
    assert(!m_open && !m_entries.empty());
    std::size_t entries = m_entries.size();
    if (defect == RecordDefect::MissingEntry && entries > 1)
        --entries;

    // The extra terminator goes before the last subfield delimiter of the last field, so that a
    // multi-byte character is never cut; the field's length counts the extra byte.
    const Entry &last = m_entries.back();
    std::size_t splitAt = std::string::npos;
    if (defect == RecordDefect::ExtraTerminator) {
        const std::size_t pos = m_data.rfind(SubfieldDelimiter);
        splitAt = (pos != std::string::npos && pos > last.start) ? pos : last.start + 1;
    }
    const std::size_t dataSize = m_data.size() + (splitAt != std::string::npos ? 1 : 0);
    const std::size_t base = 24 + 12 * entries + 1;
    const std::size_t total = base + dataSize + 1;
    if (total > 99999)
        throw std::length_error("record longer than a leader can state");

    const std::size_t at = out.size();
    out.resize(at + base);
    char *p = out.data() + at;
    putDigits(p, total, 5);
    p[5] = 'n'; // record status: new
    p[6] = 'a'; // type: printed text
    p[7] = 'm'; // bibliographic level: monograph
    p[8] = m_level;
    p[9] = ' ';
    p[10] = '2'; // indicator length
    p[11] = '2'; // subfield identifier length
    putDigits(p + 12, base, 5);
    p[17] = ' ';
    p[18] = 'i';
    p[19] = ' ';
    p[20] = '4';
    p[21] = '5';
    p[22] = '0';
    p[23] = ' ';
    char *d = p + 24;
    for (std::size_t i = 0; i < entries; ++i, d += 12) {
        const Entry &e = m_entries[i];
        std::size_t length = e.length;
        std::size_t start = e.start;
        if (splitAt != std::string::npos) {
            if (&e == &last)
                ++length;
            else if (start > splitAt)
                ++start;
        }
        d[0] = e.tag[0];
        d[1] = e.tag[1];
        d[2] = e.tag[2];
        putDigits(d + 3, length, 4);
        putDigits(d + 7, start, 5);
    }
    *d = FieldTerminator;

    if (splitAt == std::string::npos) {
        out.append(m_data);
    } else {
        out.append(m_data, 0, splitAt);
        out.push_back(FieldTerminator);
        out.append(m_data, splitAt, std::string::npos);
    }
    out.push_back(RecordTerminator);
}

} // namespace Corvella
