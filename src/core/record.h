#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// The ISO 2709 structure of one record text: leader, base address, directory and subfields.
namespace Corvella {

// Whether a character is one of those that may stand between records: CR, LF, NUL, 0x1A.
inline bool IsBetweenRecords(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == 0 || c == 0x1A;
}

// The first 24 characters, or empty when the text is shorter.
QStringView RecordLeader(QStringView record);
// Leader positions 13 to 17 as a number; 0 when the text is shorter than 24 or unreadable.
int BaseAddress(QStringView leader);
// Parts of one 12-character directory entry: tag (trimmed), field length, starting position.
QStringView EntryTag(QStringView entry);
int EntryLength(QStringView entry);
int EntryStart(QStringView entry);

// The directory list: one entry per directory entry with a tag, in directory order. Its lines
// read "start;length;tag" with both numbers filled to 10 digits with "0".
class DirectoryList
{
public:
    struct Entry
    {
        int start = 0;
        int length = 0;
        QStringView tag; // view into the record text that was parsed
    };

    qsizetype count() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    const Entry &entry(qsizetype i) const { return m_entries[size_t(i)]; }
    // The text of line i (0-based), as the list shows it.
    QString line(qsizetype i) const;
    void clear() { m_entries.clear(); }
    void append(const Entry &entry) { m_entries.push_back(entry); }
    // Orders the lines ascending by their text without regard to letter case (stable).
    void sortByText();

private:
    std::vector<Entry> m_entries;
};

// Fills list from the directory of record; returns the number of lines.
qsizetype ParseDirectory(QStringView record, DirectoryList &list);
// The list's tags are views into the record text, so it must outlive the list's use.
qsizetype ParseDirectory(QString &&, DirectoryList &) = delete;

} // namespace Corvella
