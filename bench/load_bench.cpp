// Decode speed of the text buffer's store against a plain table-driven byte-to-UTF-16 loop over
// the same windows-1251 bytes, measured in one run. Usage: corvella-bench-load [megabytes]
#include "benchloader.h"
#include "loading/filetextloader.h"
#include "loading/textdecoding.h"

#include "core/spans.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Corvella;

namespace {

// Records of about 1 KB: ASCII digits and tags, Cyrillic letters, field and record terminators.
QByteArray makeFile(qsizetype size, bool lineFeedAfterRecords)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(1251);
    for (qsizetype i = 0; i < size; ++i) {
        const quint32 r = random.generate();
        const quint32 kind = r % 16;
        bytes[i] = kind < 8 ? char(0xC0 + (r >> 8) % 64) : kind < 14 ? char(0x20 + (r >> 8) % 90) : char(0x1E + (kind == 15));
    }
    for (qsizetype i = 1000; i < size; i += 1000) {
        bytes[i] = '\x1D';
        if (lineFeedAfterRecords && i + 1 < size)
            bytes[i + 1] = '\n';
    }
    return bytes;
}

double bestSeconds(int runs, const std::function<void()> &work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

void report(const char *name, qsizetype bytes, double seconds, double baseline)
{
    std::printf("%-44s %8.3f s %9.1f MB/s  %5.2fx plain loop\n", name, seconds, double(bytes) / 1e6 / seconds,
                seconds / baseline);
}

} // namespace

int main(int argc, char **argv)
{
    const qsizetype megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const qsizetype size = megabytes * 1000 * 1000;
    const int runs = 3;

    char16_t table[256];
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString s = QStringDecoder("windows-1251").decode(QByteArrayView(&byte, 1));
        table[b] = s.size() == 1 ? s.front().unicode() : 0xFFFD;
    }

    for (bool lineFeeds : {false, true}) {
        const QByteArray bytes = makeFile(size, lineFeeds);
        std::printf("%lld MB of windows-1251 records%s\n", static_cast<long long>(megabytes),
                    lineFeeds ? ", LF after each record" : "");
        qsizetype sink = 0;
        const double plain = bestSeconds(runs, [&] {
            QString out(bytes.size(), Qt::Uninitialized);
            auto *d = reinterpret_cast<char16_t *>(out.data());
            const auto *s = reinterpret_cast<const uchar *>(bytes.constData());
            for (qsizetype i = 0; i < bytes.size(); ++i)
                d[i] = table[s[i]];
            sink += out.size();
        });
        report("plain table loop (allocation included)", size, plain, plain);
        const double store = bestSeconds(runs, [&] { sink += DecodeBytes(bytes, 0).size(); });
        report("DecodeBytes, entry 0 (NUL cut, line breaks)", size, store, plain);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.iso"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) {
            file.close();
            Bench::QuietLoader quiet;
            const double load = bestSeconds(runs, [&] {
                quiet.loader.LoadFileText(path);
                sink += quiet.buffer.text().size();
            });
            report("LoadFileText, detection on (file in cache)", size, load, plain);
        }
        std::printf("(checksum %lld)\n\n", static_cast<long long>(sink));
    }
    return 0;
}
