#include "spans.h"

#include "text.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// runs over the whole file text and over every record, so it compares eight characters at a
// time and steps over 32 at a time where none matches.
template<typename Found>
void scanTerminators(QStringView text, char16_t terminator, Found found)
{
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i t = _mm_set1_epi16(short(terminator));
    const auto matches = [&](qsizetype at) {
        return _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + at)), t);
    };
    const auto report = [&](qsizetype at, unsigned mask) {
        // Two bits of the mask per character.
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
            found(at + bit / 2 + 1);
            mask &= ~(3u << bit);
        }
    };
    for (; i + 32 <= n; i += 32) {
        const __m128i a = matches(i), b = matches(i + 8), c = matches(i + 16), d = matches(i + 24);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0)
            continue;
        report(i, unsigned(_mm_movemask_epi8(a)));
        report(i + 8, unsigned(_mm_movemask_epi8(b)));
        report(i + 16, unsigned(_mm_movemask_epi8(c)));
        report(i + 24, unsigned(_mm_movemask_epi8(d)));
    }
    for (; i + 8 <= n; i += 8)
        report(i, unsigned(_mm_movemask_epi8(matches(i))));
#endif
    for (; i < n; ++i) {
        if (s[i] == terminator)
            found(i + 1);
    }
}

} // namespace

namespace {

// One span per record terminator: those given, ascending, or else those that scan(found)
// reports, ascending.
template<typename Scan>
qsizetype splitRecords(bool emptyText, SpanList &list, const std::vector<qint32> *terminators, Scan scan)
{
    list.clear();
    if (emptyText)
        return 0;
    list.setFirstIsUnderscore(true);
    qint32 prev = 0;
    const auto found = [&](qsizetype t) {
        list.append({prev, qint32(t - 1)});
        prev = qint32(t);
    };
    if (terminators) {
        list.reserve(qsizetype(terminators->size()));
        for (const qint32 t : *terminators)
            found(t);
    } else {
        scan(found);
    }
    if (list.isEmpty())
        list.setFirstIsUnderscore(false);
    return list.count();
}

} // namespace

qsizetype SplitRecords(QStringView text, SpanList &list, const std::vector<qint32> *terminators)
{
    Q_ASSERT(!terminators ||
             std::all_of(terminators->begin(), terminators->end(),
                         [&](qint32 t) { return t >= 1 && t <= text.size() && text[t - 1] == RecordTerminator; }));
    return splitRecords(text.isEmpty(), list, terminators,
                        [&](const auto &found) { scanTerminators(text, RecordTerminator, found); });
}

qsizetype SplitRecords(const FileText &text, SpanList &list, const std::vector<qint32> *terminators)
{
    if (const QString *string = text.string())
        return SplitRecords(QStringView(*string), list, terminators);
    return splitRecords(text.isEmpty(), list, terminators, [&](const auto &found) {
        const qsizetype n = text.size();
        for (qsizetype at = text.indexOf(RecordTerminator, 0, n); at >= 0; at = text.indexOf(RecordTerminator, at + 1, n))
            found(at + 1);
    });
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
