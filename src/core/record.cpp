#include "record.h"

#include "stablesort.h"
#include "text.h"

#include <algorithm>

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
        // Both numbers are filled to 10 digits, which no non-negative int exceeds, so the text
        // order of the lines is the order of start, then length, then the tag's text.
        const auto less = [](const Entry &a, const Entry &b) {
            if (a.start != b.start)
                return a.start < b.start;
            if (a.length != b.length)
                return a.length < b.length;
            return CompareText(a.tag, b.tag, true) < 0;
        };
        // Directories almost always list their fields in the order they are stored.
        if (!std::is_sorted(m_entries.begin(), m_entries.end(), less))
            StableSort(m_entries.begin(), m_entries.end(), less);
        return;
    }
    // A minus sign stands after the leading zeros ("00000000-5"), where the text order of the
    // lines differs from the numbers' order: compare the lines themselves.
    std::vector<std::pair<QString, Entry>> keyed;
    keyed.reserve(m_entries.size());
    for (qsizetype i = 0; i < count(); ++i)
        keyed.emplace_back(line(i), m_entries[size_t(i)]);
    StableSort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        return CompareText(a.first, b.first, true) < 0;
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

} // namespace Corvella
