// Opens an invented file whose record identifiers (field 001) are aimed at one corner of the
// identifier index, the way a file crafted against a known hash seed would be, and the same file
// with ordinary identifiers, each in a child process of its own; prints the time of the build
// (catalogue and tree) and the peak memory of each, against the goal that the crafted file
// takes at most twice the time of the ordinary one.
//
// corvella-bench-keys [--records N] [--seed S] [--share K]
//   --records  records in each file (default 1000000)
//   --seed     the seed the indexes are given and the keys are aimed at (default: the seed this
//              run would use anyway, drawn at random)
//   --share    the crafted keys start their search in 1/K of the slots (default 64)

#include "benchrecords.h"
#include "catalogue/catalogue.h"
#include "catalogue/keyindex.h"
#include "catalogue/recordtree.h"
#include "catalogue/recordtreebuild.h"
#include "core/host.h"
#include "core/record.h"
#include "core/recorddecoder.h"
#include "core/spans.h"

#include <QElapsedTimer>
#include <QString>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Corvella;
using namespace Corvella::Bench;

namespace {

struct Result
{
    double craftSeconds = 0;
    double buildSeconds = 0;
    qint64 nodes = 0;
    qint64 found = 0;
};

// The slots of an index made for records keys, as KeyIndex::reset sizes it.
size_t slotsFor(qint64 records)
{
    size_t count = 8;
    while (count < size_t(records) * 2)
        count *= 2;
    return count;
}

QString identifier(qint64 n)
{
    return QStringLiteral("RU\\KEY\\") + QString::number(n);
}

// The file text; crafted: identifiers whose hash under seed falls into the first
// slots / share slots of the index. Ordinary ones are numbered share apart, so that both
// kinds have the same lengths.
QString makeFile(qint64 records, bool crafted, size_t seed, size_t share, double &craftSeconds)
{
    QElapsedTimer clock;
    clock.start();
    const size_t mask = slotsFor(records) - 1;
    const size_t window = (mask + 1) / share;
    QString text;
    text.reserve(records * 90);
    qint64 n = 0;
    for (qint64 r = 0; r < records; ++r) {
        QString id;
        if (crafted) {
            do
                id = identifier(n++);
            while ((qHash(QStringView(id), seed) & mask) >= window);
        } else {
            id = identifier(qint64(share) * r + 17);
        }
        appendRecord(text, id, QString(), QStringLiteral("Title ") + QString::number(r));
    }
    craftSeconds = double(clock.nsecsElapsed()) / 1e9;
    return text;
}

Result run(qint64 records, bool crafted, size_t seed, size_t share)
{
    Result result;
    setKeyIndexSeedForTesting(seed);
    const QString text = makeFile(records, crafted, seed, share, result.craftSeconds);
    NullMessageSink messages;
    NeverStop stop;
    NullTreeBuildHost host;
    NullProgressSink progress;
    RecordDecoder decoder(messages);
    SpanList spanList;
    RecordCatalogue catalogue;
    RecordTree tree;
    RecordTreeBuilder builder(catalogue, tree, decoder, messages, progress, stop, host);

    QElapsedTimer clock;
    clock.start();
    SplitRecords(text, spanList);
    builder.BuildRecordTree(text, spanList);
    // A look-up of every identifier, as a click on each node of the tree would make.
    for (qint32 node = 0; node < qint32(tree.count()); node += 97)
        result.found += catalogue.firstRowWithId(tree.recordKey(node)) > 0;
    result.buildSeconds = double(clock.nsecsElapsed()) / 1e9;
    result.nodes = tree.count();
    return result;
}

// Runs one file in a child process, so that each peak memory is its own.
bool runInChild(qint64 records, bool crafted, size_t seed, size_t share, Result &result, long &peakMegabytes)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        close(pipeEnds[0]);
        const Result r = run(records, crafted, seed, share);
        const bool written = write(pipeEnds[1], &r, sizeof r) == ssize_t(sizeof r);
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    const bool read = ::read(pipeEnds[0], &result, sizeof result) == ssize_t(sizeof result);
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    peakMegabytes = usage.ru_maxrss / 1024;
    return read && result.found > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    qint64 records = 1000000;
    size_t seed = KeyIndexSeed();
    size_t share = 64;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--records") == 0)
            records = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = size_t(std::strtoull(argv[i + 1], nullptr, 0));
        else if (std::strcmp(argv[i], "--share") == 0)
            share = size_t(std::atoll(argv[i + 1]));
    }
    if (records <= 0 || share < 1 || share > slotsFor(records) || argc % 2 == 0) {
        std::fprintf(stderr, "usage: corvella-bench-keys [--records N] [--seed S] [--share K]\n");
        return 2;
    }
    std::printf("%lld records, seed 0x%llx, crafted identifiers start in the first 1/%zu of %zu slots\n",
                (long long)records, (unsigned long long)seed, share, slotsFor(records));

    Result ordinary;
    Result crafted;
    long ordinaryPeak = 0;
    long craftedPeak = 0;
    if (!runInChild(records, false, seed, share, ordinary, ordinaryPeak)
        || !runInChild(records, true, seed, share, crafted, craftedPeak)) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    std::printf("%-22s %10s %12s %10s %12s\n", "identifiers", "build s", "peak RSS MB", "nodes", "file made s");
    std::printf("%-22s %10.3f %12ld %10lld %12.1f\n", "ordinary", ordinary.buildSeconds, ordinaryPeak,
                (long long)ordinary.nodes, ordinary.craftSeconds);
    std::printf("%-22s %10.3f %12ld %10lld %12.1f\n", "aimed at the seed", crafted.buildSeconds, craftedPeak,
                (long long)crafted.nodes, crafted.craftSeconds);
    const double ratio = crafted.buildSeconds / ordinary.buildSeconds;
    std::printf("crafted / ordinary: %.2f; goal at most 2: %s\n", ratio, ratio <= 2 ? "met" : "NOT met");
    return 0;
}
