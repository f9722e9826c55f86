/*
 * Finds the terminators in a text and turns them into lists of spans, one for each record of a
 * file or each field of a record. A span holds p, the end of the terminator before it, and q, the
 * last 1-based position before its own, so its text is q - p characters from offset p. A list has
 * two forms, chosen by m_compact: plain spans, as field splitting appends them, or the record ends
 * alone, from which the reader derives spans. Changing a compact list first expands it.
 */
#include "spans.h"

#include "text.h"

#include "core/bigvector.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Corvella {

QString SpanList::line(qsizetype i) const
{
    const Span s = span(i);
    const QString p = (i == 0 && m_firstUnderscore) ? QStringLiteral("_") : QString::number(s.p);
    return p + QStringLiteral(" ; ") + QString::number(s.q);
}

void SpanList::clear()
{
    // Keeps the capacity of the plain spans for the next fill, while the record ends give their
    // memory back.
    m_spans.clear();
    m_ends.release();
    m_compact = false;
    m_firstUnderscore = false;
}

void SpanList::expand()
{
    if (!m_compact)
        return;
    // Filled aside, since the reader goes by m_compact and m_ends: both must stay as they are
    // until the last span is read.
    std::vector<Span> spans;
    spans.reserve(size_t(m_ends.count()));
    Reader reader(*this, 0);
    for (qsizetype i = m_ends.count(); i > 0; --i)
        spans.push_back(reader.next());
    m_spans = std::move(spans);
    m_ends.release();
    m_compact = false;
}

void SpanList::append(Span span)
{
    expand();
    m_spans.push_back(span);
}

void SpanList::removeFirst()
{
    expand();
    if (m_spans.empty())
        return;
    m_spans.erase(m_spans.begin());
    // The underscore belongs to the span just removed; the new first line shows its number.
    m_firstUnderscore = false;
}

// Takes the ends over and leaves the caller's list empty. The underscore flag is not touched, so
// it is set afterwards.
void SpanList::setRecordEnds(PositionList &terminators)
{
    ReleaseVector(m_spans);
    m_ends = std::move(terminators);
    terminators.release();
    m_compact = true;
}

std::size_t SpanList::capacityBytes() const
{
    return m_spans.capacity() * sizeof(Span) + m_ends.capacityBytes();
}

SpanList::Reader::Reader(const SpanList &list, qsizetype from)
    : m_list(list), m_index(from), m_ends(list.m_ends, list.m_compact ? from : 0)
{
    // A span starts where the one before ended: with ends 3, 6 and 10 and from = 2, m_p is 6 and
    // next() gives {6, 9}.
    if (list.m_compact && from > 0 && from <= list.count())
        m_p = list.m_ends.at(from - 1);
}

// Checks no bounds: call it at most count() - from times.
Span SpanList::Reader::next()
{
    if (!m_list.m_compact)
        return m_list.m_spans[size_t(m_index++)];
    ++m_index;
    const Span span{m_p, m_ends.next() - 1};
    m_p = span.q + 1;
    return span;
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
            // A match at character 3 of the group at offset 8 sets bits 6 and 7, so bit is 6 and
            // the position 8 + 3 + 1 = 12.
            const int bit = __builtin_ctz(mask);
            found(at + bit / 2 + 1);
            mask &= ~(3u << bit);
        }
    };
    for (; i + 32 <= n; i += 32) {
        const __m128i a = matches(i), b = matches(i + 8), c = matches(i + 16), d = matches(i + 24);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0)
            continue;
        // The groups are reported in text order, since callers need ascending positions.
        report(i, unsigned(_mm_movemask_epi8(a)));
        report(i + 8, unsigned(_mm_movemask_epi8(b)));
        report(i + 16, unsigned(_mm_movemask_epi8(c)));
        report(i + 24, unsigned(_mm_movemask_epi8(d)));
    }
    for (; i + 8 <= n; i += 8)
        report(i, unsigned(_mm_movemask_epi8(matches(i))));
#endif
    // Takes the last seven characters at most, or the whole text without SSE2.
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
qsizetype splitRecords(bool emptyText, SpanList &list, PositionList *terminators, Scan scan)
{
    list.clear();
    if (emptyText) {
        // Given terminators are used up on an empty text too.
        if (terminators)
            terminators->release();
        return 0;
    }
    PositionList ends;
    if (terminators)
        ends = std::move(*terminators);
    else
        scan([&](qsizetype t) { ends.append(qint32(t)); });
    ends.squeeze();
    list.setRecordEnds(ends);
    if (terminators)
        terminators->release();
    list.setFirstIsUnderscore(!list.isEmpty());
    return list.count();
}

} // namespace

qsizetype SplitRecords(QStringView text, SpanList &list, PositionList *terminators)
{
    // Checks, in debug builds, that each given position is on a terminator, but not that none is
    // left out.
    Q_ASSERT(!terminators || [&] {
        PositionList::Reader reader(*terminators, 0);
        for (qsizetype i = 0; i < terminators->count(); ++i) {
            const qint32 t = reader.next();
            if (t < 1 || t > text.size() || text[t - 1] != RecordTerminator)
                return false;
        }
        return true;
    }());
    return splitRecords(text.isEmpty(), list, terminators,
                        [&](const auto &found) { scanTerminators(text, RecordTerminator, found); });
}

qsizetype SplitRecords(const FileText &text, SpanList &list, PositionList *terminators)
{
    // A text held as one string takes the faster scan.
    if (const QString *string = text.string())
        return SplitRecords(QStringView(*string), list, terminators);
    return splitRecords(text.isEmpty(), list, terminators, [&](const auto &found) {
        const qsizetype n = text.size();
        for (qsizetype at = text.indexOf(RecordTerminator, 0, n); at >= 0; at = text.indexOf(RecordTerminator, at + 1, n))
            found(at + 1);
    });
}

// With terminators at 2, 4 and 6 the spans are {2, 3} and {4, 5}; text after the last terminator
// gets none.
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
    // Empty both without a terminator (-1) and when the text begins with one (0).
    return t <= 0 ? QStringView() : text.first(t);
}

} // namespace Corvella
