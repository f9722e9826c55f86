#include "recordsearch.h"

#include "core/fieldtable.h"
#include "core/record.h"
#include "core/recorddecoder.h"
#include "core/text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>
#include <utility>

namespace Corvella {

namespace {

// A plain query as bytes of a text held as bytes: every byte stands for the letter
// SearchFold(map[byte]), and bytes of the same letter for the first of them (their class).
// A value matches where its bytes' classes are the query's.
class ByteQuery
{
public:
    ByteQuery(const std::u16string &folded, const FileText::ByteMap &map)
    {
        std::array<char16_t, 256> letter{};
        for (int b = 0; b < 256; ++b) {
            letter[size_t(b)] = SearchFold(map[size_t(b)]);
            // The first byte of the same letter.
            m_class[size_t(b)] = uchar(b);
            for (int c = 0; c < b; ++c) {
                if (letter[size_t(c)] == letter[size_t(b)]) {
                    m_class[size_t(b)] = uchar(c);
                    break;
                }
            }
        }
        for (const char16_t c : folded) {
            int byte = -1;
            for (int b = 0; b < 256 && byte < 0; ++b) {
                if (letter[size_t(b)] == c)
                    byte = m_class[size_t(b)];
            }
            if (byte < 0) {
                // No byte of the text reads as this letter: nothing can match.
                m_impossible = true;
                return;
            }
            m_bytes.push_back(uchar(byte));
        }
        for (int b = 0; b < 256; ++b) {
            if (m_class[size_t(b)] == m_bytes.front())
                m_firstBytes.push_back(uchar(b));
            if (m_class[size_t(b)] == m_bytes.back())
                m_lastBytes.push_back(uchar(b));
        }
    }

    bool impossible() const { return m_impossible; }

    // The first position in [from, to) where the query's bytes stand, or -1.
    qsizetype find(const uchar *s, qsizetype from, qsizetype to) const
    {
        const qsizetype m = qsizetype(m_bytes.size());
        qsizetype i = from;
#if defined(__SSE2__)
        // Sixteen positions at a time: those whose first and last bytes are of the query's
        // first and last letters, then the bytes between.
        if (m_firstBytes.size() <= 4 && m_lastBytes.size() <= 4) {
            __m128i first[4];
            __m128i last[4];
            for (size_t k = 0; k < 4; ++k) {
                first[k] = _mm_set1_epi8(char(m_firstBytes[std::min(k, m_firstBytes.size() - 1)]));
                last[k] = _mm_set1_epi8(char(m_lastBytes[std::min(k, m_lastBytes.size() - 1)]));
            }
            for (; i + m - 1 + 16 <= to; i += 16) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + m - 1));
                const __m128i ma = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, first[0]), _mm_cmpeq_epi8(a, first[1])),
                                                _mm_or_si128(_mm_cmpeq_epi8(a, first[2]), _mm_cmpeq_epi8(a, first[3])));
                const __m128i mb = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, last[0]), _mm_cmpeq_epi8(b, last[1])),
                                                _mm_or_si128(_mm_cmpeq_epi8(b, last[2]), _mm_cmpeq_epi8(b, last[3])));
                unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(ma, mb)));
                while (mask != 0) {
                    const qsizetype at = i + __builtin_ctz(mask);
                    if (matchesAt(s + at, m))
                        return at;
                    mask &= mask - 1;
                }
            }
        }
#endif
        for (; i + m <= to; ++i) {
            if (m_class[s[i]] == m_bytes[0] && matchesAt(s + i, m))
                return i;
        }
        return -1;
    }

private:
    bool matchesAt(const uchar *s, qsizetype m) const
    {
        for (qsizetype j = 0; j < m; ++j) {
            if (m_class[s[j]] != m_bytes[size_t(j)])
                return false;
        }
        return true;
    }

    std::array<uchar, 256> m_class{};
    std::vector<uchar> m_bytes;
    std::vector<uchar> m_firstBytes;
    std::vector<uchar> m_lastBytes;
    bool m_impossible = false;
};

// How a thread asks whether to stop: the caller's signal on the calling thread, a flag the
// calling thread sets on the helper. Both throw Cancelled.
struct StopCheck
{
    const StopSignal *signal = nullptr;
    const std::atomic<bool> *flag = nullptr;

    void operator()() const
    {
        if (signal)
            signal->checkpoint();
        if (flag && flag->load(std::memory_order_relaxed))
            throw Cancelled();
    }
};

// What a search found in a stretch of records.
struct Hits
{
    std::vector<qsizetype> found;
    std::vector<UncheckedRecord> unchecked;
};

// One thread's search: its own decoder and working tables.
class Searcher
{
public:
    Searcher(const SearchQuery &query, const FileText &text, const SpanList &spans, const ByteQuery *bytes,
             std::chrono::nanoseconds recordTime, const ReadOptions &reading)
        : m_query(query), m_text(text), m_spans(spans), m_bytes(bytes), m_recordTime(recordTime), m_reader(reading)
    {
        if (query.isRegularExpression() && query.isValid()) {
            m_expression = query.compileExpression();
            if (query.joinedValuesTell())
                m_joinedExpression = query.compileExpression(true);
            // A text held as bytes is read through its table with ё and Ё read as е and Е, so
            // that no value needs it done again.
            if (const FileText::ByteMap *map = text.byteMap()) {
                m_yoFreeMap = *map;
                for (int b = 0; b < 256; ++b) {
                    char16_t &c = m_yoFreeMap[size_t(b)];
                    if (c == u'ё' || c == u'Ё') {
                        c = c == u'ё' ? u'е' : u'Е';
                        m_yoBytes.push_back(uchar(b));
                    }
                }
                m_yoFree = true;
            }
        }
    }

    // Appends the numbers of the matching records of [begin, end) to hits, and those a
    // regular expression could not tell about.
    void search(qsizetype begin, qsizetype end, Hits &hits, const StopCheck &stop)
    {
        if (begin >= end)
            return;
        if (m_query.isRegularExpression() || !m_query.isValid()) {
            SpanList::Reader reader(m_spans, begin);
            for (qsizetype i = begin; i < end; ++i) {
                const Span span = reader.next();
                if (span.p < span.q)
                    add(hits, i + 1, recordMatches(span, stop));
                stop();
            }
            return;
        }
        // A plain query: the text of the records is scanned for it, and only the records where
        // it stands in the data area are decoded.
        SpanList::Reader reader(m_spans, begin);
        qsizetype index = begin;
        Span span = reader.next();
        const qsizetype blockEnd = m_spans.span(end - 1).q + 1;
        qsizetype pos = span.p;
        while (pos < blockEnd) {
            const qsizetype at = find(pos, blockEnd);
            if (at < 0)
                break;
            // The record holding position at: its characters with its terminator are [p, q].
            while (span.q < at) {
                span = reader.next();
                ++index;
            }
            const qsizetype dataStart = m_text.indexOf(FieldTerminator, span.p, span.q) + 1;
            if (dataStart <= 0) {
                pos = qsizetype(span.q) + 1;
                continue;
            }
            if (at < dataStart) {
                pos = dataStart;
                continue;
            }
            add(hits, index + 1, recordMatches(span, stop));
            stop();
            pos = qsizetype(span.q) + 1;
        }
    }

    // How matching a record ended: a match, none, or a limit of the regular expression.
    struct RecordMatch
    {
        ValueMatch match = ValueMatch::No;
        SearchLimit limit = SearchLimit::Match; // for GaveUp
    };

    RecordMatch recordMatches(Span span, const StopCheck &stop)
    {
        // What stands between records is no part of one where the open read everything.
        while (m_reader.options().tolerant && span.p < span.q && IsBetweenRecords(m_text.at(span.p)))
            ++span.p;
        const QStringView record = recordText(span);
        if (!m_reader.read(record, m_record))
            return {};
        const SearchScope &scope = m_query.scope();
        const QChar code = scope.valueCode();
        const bool regex = m_query.isRegularExpression();
        const auto started = std::chrono::steady_clock::now();
        if (regex && m_query.joinedValuesTell()) {
            // One match over all the values of the record, most of which find nothing. One that
            // PCRE2 gave up on tells nothing: the values are tried one by one.
            m_joined.resize(0);
            for (const RecordField &field : m_record.fields()) {
                if (!scope.takesTag(field.tag))
                    continue;
                AnyFieldValue(m_record, field, code, [&](QStringView value) {
                    m_joined.append(value);
                    m_joined.append(u'\n');
                    return false;
                });
            }
            if (matchValue(m_joinedExpression, m_joined) == ValueMatch::No)
                return {};
        }
        bool tried = false;
        bool outOfTime = false;
        bool gaveUp = false;
        for (const RecordField &field : m_record.fields()) {
            if (!scope.takesTag(field.tag))
                continue;
            const bool ended = AnyFieldValue(m_record, field, code, [&](QStringView value) {
                if (!regex)
                    return m_query.matchesValue(value);
                // A regular expression may take long over one value.
                stop();
                if (std::exchange(tried, true) && std::chrono::steady_clock::now() - started >= m_recordTime) {
                    outOfTime = true;
                    return true;
                }
                const ValueMatch match = matchValue(m_expression, value);
                gaveUp = gaveUp || match == ValueMatch::GaveUp;
                return match == ValueMatch::Yes;
            });
            if (ended)
                return outOfTime ? RecordMatch{ValueMatch::GaveUp, SearchLimit::Time} : RecordMatch{ValueMatch::Yes};
        }
        return gaveUp ? RecordMatch{ValueMatch::GaveUp, SearchLimit::Match} : RecordMatch{};
    }

private:
    static void add(Hits &hits, qsizetype number, RecordMatch match)
    {
        if (match.match == ValueMatch::Yes)
            hits.found.push_back(number);
        else if (match.match == ValueMatch::GaveUp)
            hits.unchecked.push_back({number, match.limit});
    }

    ValueMatch matchValue(const QRegularExpression &expression, QStringView value) const
    {
        return m_yoFree ? SearchQuery::matchValueWithoutYo(expression, value) : SearchQuery::matchValue(expression, value);
    }

    // The record's text with its terminator, as an open cuts it.
    QStringView recordText(Span span)
    {
        if (!m_yoFree)
            return m_text.range(qsizetype(span.p) + 1, qsizetype(span.q) + 1, m_scratch);
        const qsizetype n = qsizetype(span.q) + 1 - span.p;
        if (m_scratch.size() < n)
            m_scratch.resize(n);
        char16_t *out = reinterpret_cast<char16_t *>(m_scratch.data());
        m_text.copy(span.p, n, out);
        // Then the bytes of ё and Ё, found sixteen bytes at a time, read through the table
        // that has none.
        const uchar *in = m_byteData + span.p;
        for (const uchar yo : m_yoBytes) {
            for (const void *at = std::memchr(in, yo, size_t(n)); at;
                 at = std::memchr(static_cast<const uchar *>(at) + 1, yo, size_t(in + n - static_cast<const uchar *>(at) - 1))) {
                const qsizetype k = static_cast<const uchar *>(at) - in;
                out[k] = m_yoFreeMap[yo];
            }
        }
        return QStringView(m_scratch).first(n);
    }

    qsizetype find(qsizetype from, qsizetype to)
    {
        if (m_bytes)
            return m_bytes->find(m_byteData, from, to);
        const std::u16string &q = m_query.foldedText();
        const qsizetype m = qsizetype(q.size());
        const char16_t *s = reinterpret_cast<const char16_t *>(m_text.string()->utf16());
        for (qsizetype i = from; i + m <= to; ++i) {
            if (SearchFold(s[i]) != q[0])
                continue;
            qsizetype j = 1;
            while (j < m && SearchFold(s[i + j]) == q[size_t(j)])
                ++j;
            if (j == m)
                return i;
        }
        return -1;
    }

public:
    void setByteData(const uchar *data) { m_byteData = data; }

private:
    const SearchQuery &m_query;
    const FileText &m_text;
    const SpanList &m_spans;
    const ByteQuery *m_bytes;
    const std::chrono::nanoseconds m_recordTime;
    const uchar *m_byteData = nullptr;
    QString m_scratch;
    QString m_joined;
    QRegularExpression m_expression;
    QRegularExpression m_joinedExpression;
    FileText::ByteMap m_yoFreeMap{};
    std::vector<uchar> m_yoBytes;
    bool m_yoFree = false;
    RecordReader m_reader;
    Record m_record;
};

// Records per block: a few megabytes of text, searched in about a millisecond.
constexpr qsizetype BlockRecords = 4096;

// Hands the hits of a block on, found records first, and empties them; gives how many were found.
qsizetype deliver(Hits &hits, const FoundRecords &found, const SearchLimits &limits)
{
    const qsizetype count = qsizetype(hits.found.size());
    if (!hits.found.empty())
        found(hits.found);
    if (!hits.unchecked.empty() && limits.unchecked)
        limits.unchecked(hits.unchecked);
    std::vector<qsizetype>().swap(hits.found);
    std::vector<UncheckedRecord>().swap(hits.unchecked);
    return count;
}

} // namespace

qsizetype FindRecords(const SearchQuery &query, const FileText &text, const SpanList &records,
                      const StopSignal &stop, const FoundRecords &found, SearchThreads threads,
                      const SearchLimits &limits, const ReadOptions &reading)
{
    const qsizetype n = records.count();
    if (!query.isValid() || n == 0)
        return 0;
    std::unique_ptr<ByteQuery> bytes;
    const uchar *byteData = text.byteData();
    if (!query.isRegularExpression() && byteData) {
        bytes = std::make_unique<ByteQuery>(query.foldedText(), *text.byteMap());
        if (bytes->impossible())
            return 0;
    }
    const auto makeSearcher = [&] {
        auto searcher = std::make_unique<Searcher>(query, text, records, bytes.get(), limits.recordTime, reading);
        searcher->setByteData(byteData);
        return searcher;
    };

    const qsizetype blocks = (n + BlockRecords - 1) / BlockRecords;
    qsizetype total = 0;
    const StopCheck callerStop{&stop, nullptr};
    std::unique_ptr<Searcher> own = makeSearcher();

    if (threads == SearchThreads::One || blocks < 2 || std::thread::hardware_concurrency() < 2) {
        Hits hits;
        for (qsizetype k = 0; k < blocks; ++k) {
            own->search(k * BlockRecords, std::min(n, (k + 1) * BlockRecords), hits, callerStop);
            total += deliver(hits, found, limits);
            stop.checkpoint();
        }
        return total;
    }

    // Two threads take the blocks in turn; this one hands their records on in file order.
    struct Block
    {
        std::atomic<bool> done = false;
        Hits hits;
    };
    std::unique_ptr<Block[]> results(new Block[size_t(blocks)]);
    std::atomic<qsizetype> next = 0;
    std::atomic<bool> helperStop = false;
    std::exception_ptr helperError;
    std::unique_ptr<Searcher> other = makeSearcher();
    const auto work = [&](Searcher &searcher, const StopCheck &check) {
        const qsizetype k = next.fetch_add(1, std::memory_order_relaxed);
        if (k >= blocks)
            return false;
        searcher.search(k * BlockRecords, std::min(n, (k + 1) * BlockRecords), results[k].hits, check);
        results[k].done.store(true, std::memory_order_release);
        return true;
    };
    std::thread helper([&] {
        try {
            const StopCheck check{nullptr, &helperStop};
            while (work(*other, check)) {
            }
        } catch (const Cancelled &) {
        } catch (...) {
            helperError = std::current_exception();
        }
    });
    struct Join
    {
        std::atomic<bool> &stop;
        std::thread &thread;
        ~Join()
        {
            stop = true;
            thread.join();
        }
    } join{helperStop, helper};

    qsizetype delivered = 0;
    bool more = true;
    while (delivered < blocks) {
        if (more)
            more = work(*own, callerStop);
        // A stop asked for while blocks are handed on ends the handing at once.
        while (delivered < blocks && results[delivered].done.load(std::memory_order_acquire)) {
            stop.checkpoint();
            total += deliver(results[delivered++].hits, found, limits);
        }
        stop.checkpoint();
        if (!more && delivered < blocks) {
            if (helperError)
                std::rethrow_exception(helperError);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    return total;
}

qsizetype FindRecordsByIdentifier(const SearchQuery &query, const RecordCatalogue &catalogue, const SpanList &records,
                                  const StopSignal &stop, const FoundRecords &found, const SearchLimits &limits,
                                  const ReadOptions &reading)
{
    if (query.scope().kind != SearchScope::Identifier)
        return FindRecords(query, catalogue.fileText(), records, stop, found, SearchThreads::Two, limits, reading);
    if (!query.isValid())
        return 0;
    qsizetype total = 0;
    Hits hits;
    // Rows follow the spans, one for each record that could be decoded.
    SpanList::Reader spans(records, 0);
    qsizetype number = 0;
    const qsizetype spanCount = records.count();
    for (qsizetype row = 1; row <= catalogue.recordCount(); ++row) {
        const qint32 p = catalogue.row(row).p;
        Span span;
        do {
            if (number >= spanCount)
                return total;
            span = spans.next();
            ++number;
        } while (span.p != p);
        // One value each: PCRE2's own limit bounds its time.
        const ValueMatch match = query.matchValue(catalogue.textCell(RecordCatalogue::F001, row));
        if (match == ValueMatch::Yes)
            hits.found.push_back(number);
        else if (match == ValueMatch::GaveUp)
            hits.unchecked.push_back({number, SearchLimit::Match});
        if (row % BlockRecords == 0) {
            total += deliver(hits, found, limits);
            stop.checkpoint();
        }
    }
    total += deliver(hits, found, limits);
    return total;
}

std::vector<qsizetype> FindAllRecords(const SearchQuery &query, const FileText &text, const SpanList &records,
                                      const StopSignal &stop, SearchThreads threads, const ReadOptions &reading)
{
    std::vector<qsizetype> all;
    FindRecords(query, text, records, stop, [&](const std::vector<qsizetype> &hits) {
        all.insert(all.end(), hits.begin(), hits.end());
    }, threads, {}, reading);
    return all;
}

QString RecordIdentifier(const FileText &text, const SpanList &records, qsizetype number, const ReadOptions &reading)
{
    if (number < 1 || number > records.count())
        return {};
    Span span = records.span(number - 1);
    while (reading.tolerant && span.p < span.q && IsBetweenRecords(text.at(span.p)))
        ++span.p;
    if (span.p >= span.q)
        return {};
    QString scratch;
    const QStringView recordText = text.range(qsizetype(span.p) + 1, qsizetype(span.q) + 1, scratch);
    RecordReader reader(reading);
    Record record;
    if (!reader.read(recordText, record))
        return {};
    const RecordField *identifier = record.firstField(u"001");
    return identifier ? Trim(identifier->data).toString() : QString();
}

} // namespace Corvella
