#pragma once

#include "core/filetext.h"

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
class SpanList
{
public:
    qsizetype count() const { return qsizetype(m_spans.size()); }
    bool isEmpty() const { return m_spans.empty(); }
    const Span &span(qsizetype i) const { return m_spans[size_t(i)]; }
    const std::vector<Span> &spans() const { return m_spans; }
    // The text of line i (0-based), as the list shows it.
    QString line(qsizetype i) const;
    void clear();
    void reserve(qsizetype n) { m_spans.reserve(size_t(n)); }
    // Appends a span; the first span of a record span list is written with "_".
    void append(Span span) { m_spans.push_back(span); }
    void removeFirst();
    bool firstIsUnderscore() const { return m_firstUnderscore; }
    void setFirstIsUnderscore(bool on) { m_firstUnderscore = on; }

private:
    std::vector<Span> m_spans;
    bool m_firstUnderscore = false;
};

// One span per record terminator of text; returns the number of lines. terminators, when
// given, are the 1-based positions of every record terminator of text, ascending, and spare the
// scan for them.
qsizetype SplitRecords(QStringView text, SpanList &list, const std::vector<qint32> *terminators = nullptr);
// The same for a file text, which may be held as bytes.
qsizetype SplitRecords(const FileText &text, SpanList &list, const std::vector<qint32> *terminators = nullptr);
inline qsizetype SplitRecords(const QString &text, SpanList &list, const std::vector<qint32> *terminators = nullptr)
{
    return SplitRecords(QStringView(text), list, terminators);
}
// One span per field terminator of a record text but the first; returns the number of lines.
qsizetype SplitFields(QStringView record, SpanList &list);
// The text before the first record terminator, or empty.
QStringView FirstRecordText(QStringView text);

} // namespace Corvella
