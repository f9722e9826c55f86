#include "record.h"

#include "text.h"

#include <algorithm>
#include <array>

namespace Corvella {

QStringView RecordLeader(QStringView record)
{
    return record.size() >= 24 ? record.first(24) : QStringView();
}

int BaseAddress(QStringView leader)
{
    if (leader.size() < 24)
        return 0;
    return ToIntDef(CopyRange(leader, 13, 17), 0);
}

QStringView EntryTag(QStringView entry)
{
    return Trim(CopyRange(entry, 1, 3));
}

int EntryLength(QStringView entry)
{
    return ToIntDef(CopyRange(entry, 4, 7), 0);
}

int EntryStart(QStringView entry)
{
    return ToIntDef(CopyRange(entry, 8, 12), 0);
}

namespace {

QString paddedNumber(int value)
{
    return PadLeft(QString::number(value), 10, u"0");
}

// The line "start;length;tag" rendered into a small buffer, for comparing lines that hold
// negative numbers (whose text order differs from their numeric order).
struct LineKey
{
    std::array<char16_t, 64> text{};
    qsizetype size = 0;

    explicit LineKey(const DirectoryList::Entry &e)
    {
        const QString line = paddedNumber(e.start) + u';' + paddedNumber(e.length) + u';';
        for (QChar c : line)
            text[size_t(size++)] = c.unicode();
        for (QChar c : e.tag) {
            if (size_t(size) == text.size())
                break;
            text[size_t(size++)] = c.toCaseFolded().unicode();
        }
    }
};

int compareFolded(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].toCaseFolded().unicode();
        const char16_t y = b[i].toCaseFolded().unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

QString DirectoryList::line(qsizetype i) const
{
    const Entry &e = entry(i);
    QString text = paddedNumber(e.start) + u';' + paddedNumber(e.length) + u';';
    text.append(e.tag);
    return text;
}

void DirectoryList::sortByText()
{
    const bool anyNegative = std::any_of(m_entries.begin(), m_entries.end(),
                                         [](const Entry &e) { return e.start < 0 || e.length < 0; });
    if (!anyNegative) {
        // Both numbers are filled to the same width, so text order is numeric order.
        std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
            if (a.start != b.start)
                return a.start < b.start;
            if (a.length != b.length)
                return a.length < b.length;
            return compareFolded(a.tag, b.tag) < 0;
        });
        return;
    }
    std::vector<std::pair<LineKey, Entry>> keyed;
    keyed.reserve(m_entries.size());
    for (const Entry &e : m_entries)
        keyed.emplace_back(LineKey(e), e);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        return QStringView(a.first.text.data(), a.first.size) < QStringView(b.first.text.data(), b.first.size);
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        m_entries[i] = keyed[i].second;
}

qsizetype ParseDirectory(QStringView record, DirectoryList &list)
{
    list.clear();
    if (record.isEmpty())
        return 0;
    const int base = BaseAddress(CopyCount(record, 1, 24));
    if (base <= 24 || base > record.size())
        return 0;
    for (qsizetype k = 0; 36 + 12 * k <= base; ++k) {
        const QStringView entry = CopyRange(record, 25 + 12 * k, 36 + 12 * k);
        const QStringView tag = EntryTag(entry);
        if (tag.isEmpty())
            continue;
        list.append({EntryStart(entry), EntryLength(entry), tag});
    }
    return list.count();
}

qsizetype SplitSubfields(QStringView value, SubfieldList &list)
{
    list.clear();
    qsizetype i = 0;
    const qsizetype size = value.size();
    while (i < size) {
        while (i < size && value[i] == SubfieldDelimiter)
            ++i;
        const qsizetype start = i;
        while (i < size && value[i] != SubfieldDelimiter)
            ++i;
        if (i > start)
            list.append(value.sliced(start, i - start));
    }
    return list.size();
}

QStringView GetSubfield(QStringView value, QStringView code, qsizetype element)
{
    if (value.isEmpty())
        return {};
    code = Trim(code);
    if (code.size() != 1)
        return {};
    QStringView result;
    // The same walk as splitting into elements, without building the list.
    qsizetype number = 0;
    qsizetype i = 0;
    const qsizetype size = value.size();
    while (i < size) {
        while (i < size && value[i] == SubfieldDelimiter)
            ++i;
        const qsizetype start = i;
        while (i < size && value[i] != SubfieldDelimiter)
            ++i;
        if (i == start)
            continue;
        ++number;
        if (value[start] == code[0] && (element <= 0 || element == number))
            result = value.sliced(start + 1, i - start - 1);
    }
    return result;
}

} // namespace Corvella
