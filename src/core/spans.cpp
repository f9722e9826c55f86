#include "spans.h"

#include "text.h"

namespace Corvella {

QString SpanList::line(qsizetype i) const
{
    const Span &s = span(i);
    const QString p = (i == 0 && m_firstUnderscore) ? QStringLiteral("_") : QString::number(s.p);
    return p + QStringLiteral(" ; ") + QString::number(s.q);
}

void SpanList::clear()
{
    m_spans.clear();
    m_firstUnderscore = false;
}

void SpanList::removeFirst()
{
    if (m_spans.empty())
        return;
    m_spans.erase(m_spans.begin());
    m_firstUnderscore = false;
}

namespace {

// Calls found(t) with the 1-based position of every occurrence of terminator in text. This scan
// runs over the whole file text, so it uses the library's vectorised character search.
template<typename Found>
void scanTerminators(QStringView text, char16_t terminator, Found found)
{
    const QChar c(terminator);
    for (qsizetype i = text.indexOf(c); i >= 0; i = text.indexOf(c, i + 1))
        found(i + 1);
}

} // namespace

qsizetype SplitRecords(QStringView text, SpanList &list)
{
    list.clear();
    if (text.isEmpty())
        return 0;
    list.setFirstIsUnderscore(true);
    qint32 prev = 0;
    scanTerminators(text, RecordTerminator, [&](qsizetype t) {
        list.append({prev, qint32(t - 1)});
        prev = qint32(t);
    });
    if (list.isEmpty())
        list.setFirstIsUnderscore(false);
    return list.count();
}

qsizetype SplitFields(QStringView record, SpanList &list)
{
    list.clear();
    qint32 prev = 0;
    bool first = true;
    scanTerminators(record, FieldTerminator, [&](qsizetype t) {
        // The first terminator ends the leader and directory, which belong to no span.
        if (!first)
            list.append({prev, qint32(t - 1)});
        first = false;
        prev = qint32(t);
    });
    return list.count();
}

QStringView FirstRecordText(QStringView text)
{
    const qsizetype t = text.indexOf(QChar(RecordTerminator));
    return t <= 0 ? QStringView() : text.first(t);
}

} // namespace Corvella
