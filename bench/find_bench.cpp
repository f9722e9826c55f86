// Searching the records of a file: the queries of the find box over a file loaded as the viewer
// loads it, against a scan of the file's text at memory speed.
// Usage: corvella-bench-find FILE [runs [QUERY]]: QUERY runs only the queries whose description
// holds it.
#include "search/recordsearch.h"
#include "search/searchquery.h"

#include "catalogue/cataloguepass.h"
#include "core/recorddecoder.h"
#include "core/spans.h"
#include "loading/filetextloader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using namespace Corvella;

namespace {

// Takes the values by copy, so the caller's order stays as it was. The list must not be empty;
// with an even number of values the upper of the middle two is returned, so two runs give the
// slower one.
double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Kilobytes of a line of /proc/self/status ("VmHWM:", "VmRSS:").
qint64 statusKilobytes(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // Drops the name, trims the blanks and takes the first word, so "VmRSS:   1234 kB" gives
        // 1234. A name that is not found gives 0, as does a file that cannot be opened.
        if (line.startsWith(name))
            return line.mid(qsizetype(std::strlen(name))).trimmed().split(' ').front().toLongLong();
    }
    return 0;
}

// Seconds of processor time of every thread so far.
double cpuSeconds()
{
    rusage usage{};
    // RUSAGE_SELF covers the whole process, helper threads included, so with two threads the
    // difference between two readings can exceed the wall time.
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The peak resident memory starts again from what is resident now.
void resetPeak()
{
    // Writing 5 to this file makes Linux set VmHWM back to the current resident size. If it cannot
    // be opened, the old peak simply stays.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Occurrences of one byte in [s, s + n): the least a search over the text reads.
qsizetype countByte(const uchar *s, qsizetype n, uchar byte)
{
    qsizetype count = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i b = _mm_set1_epi8(char(byte));
    // Each turn compares four blocks of 16 bytes. An equal byte sets one bit in its block's mask,
    // and the set bits are counted: matches at offsets 3 and 20 give m0 = 8 and m1 = 16, so 2 are
    // added. The loads are unaligned because s may start anywhere.
    for (; i + 64 <= n; i += 64) {
        const __m128i *p = reinterpret_cast<const __m128i *>(s + i);
        const unsigned m0 = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(p), b)));
        const unsigned m1 = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(p + 1), b)));
        const unsigned m2 = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(p + 2), b)));
        const unsigned m3 = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(p + 3), b)));
        count += __builtin_popcount(m0) + __builtin_popcount(m1) + __builtin_popcount(m2) + __builtin_popcount(m3);
    }
#endif
    // Counts the last bytes, at most 63 after the SSE2 loop, or the whole text where SSE2 is not
    // available.
    for (; i < n; ++i)
        count += s[i] == byte ? 1 : 0;
    return count;
}

qsizetype countByteThreads(const uchar *s, qsizetype n, uchar byte, int threads)
{
    // Any number other than 1 means two threads: the helper and the calling one.
    if (threads == 1)
        return countByte(s, n, byte);
    qsizetype other = 0;
    // The halves meet at n / 2 without overlapping, so 5 bytes are split into 2 and 3. The helper
    // writes to other, which may be read only after the join.
    std::thread helper([&] { other = countByte(s + n / 2, n - n / 2, byte); });
    const qsizetype own = countByte(s, n / 2, byte);
    helper.join();
    return own + other;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "Usage: corvella-bench-find FILE [runs]\n");
        return 2;
    }
    // At least one run is made even if the argument is no number, since medianOf needs a value.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const QByteArray only = argc > 3 ? QByteArray(argv[3]) : QByteArray();

    TextBuffer buffer;
    CharsetOptions options;
    NullMessageSink messages;
    RecordDecoder decoder(messages);
    NullBusyIndicator busy;
    NeverStop stop;
    FileTextLoader loader(buffer, options, decoder, messages, busy, stop);
    loader.LoadFileText(QString::fromLocal8Bit(argv[1]));
    const FileText &text = buffer.text();
    SpanList records;
    RecordEnds ends = buffer.takeRecordEnds();
    // Record ends taken from the buffer are passed on when there are some, otherwise a null
    // pointer. They stay in a local variable so that the pointer remains valid during the call.
    SplitRecords(text, records, ends ? &*ends : nullptr);
    std::printf("%lld records, %.2f GB of text held as %s\n", static_cast<long long>(records.count()),
                double(text.size()) / 1e9, text.heldAsBytes() ? "bytes" : "16-bit text");

    // The floor is measured only when no query was picked on the command line and the text offers
    // its bytes.
    if (const uchar *bytes = only.isEmpty() ? text.byteData() : nullptr) {
        for (int threads : {1, 2}) {
            std::vector<double> times;
            std::vector<double> cpu;
            qsizetype count = 0;
            for (int r = 0; r < runs; ++r) {
                const double cpuBefore = cpuSeconds();
                QElapsedTimer timer;
                timer.start();
                // 0x1D is the record terminator. The time for two threads includes starting and
                // joining the helper.
                count = countByteThreads(bytes, text.size(), 0x1D, threads);
                times.push_back(double(timer.nsecsElapsed()) / 1e9);
                cpu.push_back(cpuSeconds() - cpuBefore);
            }
            const double t = medianOf(times);
            std::printf("floor: one byte counted over the text, %d thread%s: %.3f s wall, %.3f s cpu (%.1f GB/s, %lld found)\n",
                        threads, threads == 1 ? "" : "s", t, medianOf(cpu), double(text.size()) / 1e9 / t,
                        static_cast<long long>(count));
        }
    }

    struct Query
    {
        const char *what;
        const char *text;
        const char *scope;
        bool regex;
    };
    const Query queries[] = {
        {"any field, a word", "григорьев", "", false},
        {"any field, a rare word", "Повести Белкина", "", false},
        {"any field, ё for е", "королев", "", false},
        {"identifier only", "bibl\\999999", "001", false},
        {"one tag", "психология", "606", false},
        {"one subfield", "григорьев", "700$a", false},
        {"tag range", "королёв", "7XX$a", false},
        {"regular expression", "^Григорьев", "", true},
        {"regular expression, one subfield", "ёв$", "7XX$a", true},
    };
    std::printf("%-34s %-18s %-7s %9s %9s %9s %9s %9s %12s\n", "query", "text", "scope", "found", "2 thr s", "cpu s", "1 thr s", "cpu s", "peak MB");
    for (const Query &q : queries) {
        // The match is a case-sensitive part of the description, so "one" picks "one tag", "one
        // subfield" and "regular expression, one subfield".
        if (!only.isEmpty() && !QByteArray(q.what).contains(only))
            continue;
        const SearchQuery query = SearchQuery::parse(QString::fromUtf8(q.text), QString::fromUtf8(q.scope), q.regex);
        if (!query.isValid()) {
            std::printf("%s: %s\n", q.what, qPrintable(query.errorText()));
            continue;
        }
        qsizetype found = 0;
        double seconds[2] = {};
        double cpu = 0;
        double cpuOne = 0;
        qint64 peak = 0;
        // Turn 0 searches with two threads and turn 1 with one, and seconds keeps that order.
        for (int t = 0; t < 2; ++t) {
            std::vector<double> times;
            // Regular expressions get half the runs, rounded down but at least one: 5 becomes 2.
            for (int r = 0; r < (q.regex ? std::max(1, runs / 2) : runs); ++r) {
                // The resident size is read before the peak is reset, so the later VmHWM minus
                // this value is the memory the search added at its highest point.
                const qint64 before = statusKilobytes("VmRSS:");
                resetPeak();
                const double cpuBefore = cpuSeconds();
                QElapsedTimer timer;
                timer.start();
                // The callback ignores the records it is handed; only the returned count is used.
                found = FindRecords(query, text, records, stop, [](const std::vector<qsizetype> &) {},
                                    t == 0 ? SearchThreads::Two : SearchThreads::One);
                times.push_back(double(timer.nsecsElapsed()) / 1e9);
                (t == 0 ? cpu : cpuOne) = cpuSeconds() - cpuBefore;
                peak = std::max(peak, statusKilobytes("VmHWM:") - before);
            }
            seconds[t] = medianOf(times);
        }
        // The wall times are medians, the cpu times come from the last run of each thread count,
        // and the peak is the largest over both, turned from kilobytes into megabytes.
        std::printf("%-34s %-18s %-7s %9lld %9.3f %9.3f %9.3f %9.3f %12.1f\n", q.what, q.text, q.scope, static_cast<long long>(found),
                    seconds[0], cpu, seconds[1], cpuOne, double(peak) / 1024);
    }
    if (only.isEmpty() || QByteArray("identifier only").contains(only)) {
        // The identifier scope through the catalogue an open builds.
        RecordCatalogue catalogue;
        NullProgressSink progress;
        // The catalogue is built once, outside the timed loop, so the figures below cover the
        // look-up alone. The query is the same as in the "identifier only" row, so the two can be
        // compared.
        CataloguePass(text, records, decoder, catalogue, progress, stop);
        const SearchQuery query = SearchQuery::parse(QStringLiteral("bibl\\999999"), u"001", false);
        std::vector<double> times;
        qsizetype found = 0;
        double cpu = 0;
        for (int r = 0; r < runs; ++r) {
            const double cpuBefore = cpuSeconds();
            QElapsedTimer timer;
            timer.start();
            found = FindRecordsByIdentifier(query, catalogue, records, stop, [](const std::vector<qsizetype> &) {});
            times.push_back(double(timer.nsecsElapsed()) / 1e9);
            cpu = cpuSeconds() - cpuBefore;
        }
        std::printf("%-34s %-18s %-7s %9lld %9.3f %9.3f\n", "identifier only, catalogue", "bibl\\999999", "001",
                    static_cast<long long>(found), medianOf(times), cpu);
    }
    // A tenth of the text size, to set against the peak column: 2,000,000,000 units print as 200.0
    // MB.
    std::printf("file size for the memory goal (0.1x): %.1f MB\n", double(text.size()) / 1e6 / 10);
    return 0;
}
