#pragma once

#include "core/filetext.h"
#include "core/positionlist.h"

#include <QString>
#include <QStringView>

#include <vector>

// Record and field spans: where each record of a file text, or each field of a record text, lies.
namespace Corvella {

// A span covers the characters p + 1 to q; its terminator stands at q + 1.
struct Span
{
    qint32 p = 0;
    qint32 q = 0;

    friend bool operator==(const Span &, const Span &) = default;
};

// A list of span lines "P ; Q". The first line of a record span list reads "_ ; Q".
//
// A record span list holds only the positions of its records' terminators (each record
// starts right after the one before it ends), about two bytes a record; other lists hold
// their spans as they are.
class SpanList
{
public:
    qsizetype count() const { return m_compact ? m_ends.count() : qsizetype(m_spans.size()); }
    bool isEmpty() const { return count() == 0; }
    Span span(qsizetype i) const
    {
        if (!m_compact)
            return m_spans[size_t(i)];
        return {i == 0 ? 0 : m_ends.at(i - 1), m_ends.at(i) - 1};
    }
    // The text of line i (0-based), as the list shows it.
    QString line(qsizetype i) const;
    // Empties the list; a record span list gives its memory back.
    void clear();
    void reserve(qsizetype n) { m_spans.reserve(size_t(n)); }
    // Appends a span; the first span of a record span list is written with "_".
    void append(Span span);
    void removeFirst();
    bool firstIsUnderscore() const { return m_firstUnderscore; }
    void setFirstIsUnderscore(bool on) { m_firstUnderscore = on; }
    // Makes the list the record spans of the text whose record terminators stand at the
    // 1-based positions of terminators (ascending), taking them.
    void setRecordEnds(PositionList &terminators);
    // The memory the list holds, in bytes.
    std::size_t capacityBytes() const;

    // The spans from a start index on, one after another.
    class Reader
    {
    public:
        Reader(const SpanList &list, qsizetype from);
        Span next();

    private:
        const SpanList &m_list;
        qsizetype m_index;
        PositionList::Reader m_ends;
        qint32 m_p = 0;
    };

private:
    void expand();

    std::vector<Span> m_spans;
    // When m_compact: span i runs from terminator i - 1 (0 for the first) to terminator i - 1.
    PositionList m_ends;
    bool m_compact = false;
    bool m_firstUnderscore = false;
};

// One span per record terminator of text; returns the number of lines. terminators, when
// given, are the 1-based positions of every record terminator of text, ascending, and spare the
// scan for them; the list takes them, leaving terminators empty.
qsizetype SplitRecords(QStringView text, SpanList &list, PositionList *terminators = nullptr);
// The same for a file text, which may be held as bytes.
qsizetype SplitRecords(const FileText &text, SpanList &list, PositionList *terminators = nullptr);
inline qsizetype SplitRecords(const QString &text, SpanList &list, PositionList *terminators = nullptr)
{
    return SplitRecords(QStringView(text), list, terminators);
}
// One span per field terminator of a record text but the first; returns the number of lines.
qsizetype SplitFields(QStringView record, SpanList &list);
// The text before the first record terminator, or empty.
QStringView FirstRecordText(QStringView text);

} // namespace Corvella
