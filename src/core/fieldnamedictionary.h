#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace Corvella {

// The field-name dictionary: lines "tag=name" with an index of their codes (the text before
// the first "="), made once when the lines are given, so that naming a field reads a few lines
// however long the dictionary is.
class FieldNameDictionary
{
public:
    FieldNameDictionary() = default;
    explicit FieldNameDictionary(QStringList lines);

    const QStringList &lines() const { return m_lines; }

    // The first line (0-based) whose code equals code without regard to letter case, as
    // QStringView::compare with Qt::CaseInsensitive tells; -1 when no line matches. Codes are
    // compared as written, blanks included; a line without "=" has no code. When compared is
    // given, the number of codes compared is added to it.
    qsizetype firstLineWithCode(QStringView code, qsizetype *compared = nullptr) const;

private:
    struct Entry
    {
        qint32 line;
        qint32 codeLength;
    };
    QStringView codeOf(Entry entry) const
    {
        return QStringView(m_lines.at(entry.line)).first(entry.codeLength);
    }

    QStringList m_lines;
    // The lines with a code, ordered by code without regard to case and, within one code, by line.
    std::vector<Entry> m_byCode;
};

} // namespace Corvella
