// Builds the record catalogue and tree of an invented file of many records, some of them
// volumes linked to sets through field 461, and prints the time of each stage.
//
// corvella-bench-tree [records] [linked]   (default 1000000 records, 300000 linked)

#include "benchrecords.h"
#include "catalogue/catalogue.h"
#include "catalogue/recordtree.h"
#include "catalogue/recordtreebuild.h"
#include "core/host.h"
#include "core/record.h"
#include "core/recorddecoder.h"
#include "core/spans.h"

#include <QElapsedTimer>
#include <QString>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace Corvella;
using namespace Corvella::Bench;

namespace {

// A stage is timed from its own label to the next, so setStage() prints the stage that has just
// ended and the last one needs a closing call.
class StageTimes final : public ProgressSink
{
public:
    explicit StageTimes(QElapsedTimer &clock) : m_clock(clock) {}
    void setStage(const QString &label) override
    {
        const qint64 now = m_clock.nsecsElapsed();
        if (!m_label.isEmpty())
            std::printf("  %-26s %8.3f s\n", qPrintable(QLatin1Char('"') + m_label + QLatin1Char('"')),
                        double(now - m_start) / 1e9);
        m_label = label;
        m_start = now;
    }
    void setGauge(int) override {}

private:
    QElapsedTimer &m_clock;
    QString m_label;
    qint64 m_start = 0;
};

// On Linux ru_maxrss is in KiB and is a high-water mark, so the figure after the build includes
// the peak of generating the text.
long peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char **argv)
{
    const qint64 records = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const qint64 linked = argc > 2 ? std::atoll(argv[2]) : 300000;
    // atoll() gives 0 for text that is not a number, which is refused here as a record count. A
    // count below 300000 needs the second argument too, or the default number of linked records
    // exceeds it.
    if (records <= 0 || linked < 0 || linked > records) {
        std::fprintf(stderr, "usage: corvella-bench-tree [records] [linked <= records]\n");
        return 2;
    }

    // Sets first in each stretch of the file, volumes after them. Most volumes name a set;
    // some name an earlier volume (deeper trees), some a later one or nothing (no node), and a
    // few sets share an identifier (the first in tree order wins).
    std::mt19937_64 random(42);
    QString text;
    text.reserve(records * 110);
    const qint64 sets = records - linked;
    // Only the sign is read below; a volume's number comes from volumesSoFar, so volumes are
    // numbered in file order despite the shuffle.
    std::vector<qint64> kind(size_t(records), -1); // -1 set, else volume
    for (qint64 i = 0; i < linked; ++i)
        kind[size_t(sets + i)] = i;
    // The first half of the sets stays in front. With the defaults, records 0 to 349999 are sets
    // and the other 650000 mix 350000 sets with 300000 volumes.
    std::shuffle(kind.begin() + qsizetype(sets / 2), kind.end(), random);
    qint64 setsSoFar = 0;
    qint64 volumesSoFar = 0;
    for (qint64 r = 0; r < records; ++r) {
        const QString title = QStringLiteral("Title ") + QString::number(r);
        if (kind[size_t(r)] < 0) {
            // About one set in fifty takes an earlier number. setsSoFar still advances: if the
            // fourth set draws 1, number 3 is passed over, and a link to it may find no record.
            const qint64 n = random() % 50 == 0 && setsSoFar > 0 ? qint64(random() % setsSoFar) : setsSoFar;
            appendRecord(text, QStringLiteral("RU\\SET\\") + QString::number(n), QString(), title);
            ++setsSoFar;
            continue;
        }
        const qint64 pick = qint64(random() % 100);
        QString link;
        // The first volume has to name a set, since the next branch takes a remainder by
        // volumesSoFar. That remainder is below the volume's own number, so the link points back.
        // Volume 10 with a pick of 97 names one of 11 to 1010, which may lie past the last volume.
        if (pick < 75 || volumesSoFar == 0)
            link = QStringLiteral("RU\\SET\\") + QString::number(setsSoFar > 0 ? qint64(random() % setsSoFar) : 0);
        else if (pick < 95)
            link = QStringLiteral("RU\\VOL\\") + QString::number(qint64(random() % volumesSoFar));
        else if (pick < 98)
            link = QStringLiteral("RU\\VOL\\") + QString::number(volumesSoFar + 1 + qint64(random() % 1000));
        else
            link = QStringLiteral("RU\\NONE\\") + QString::number(r);
        appendRecord(text, QStringLiteral("RU\\VOL\\") + QString::number(volumesSoFar), link, title);
        ++volumesSoFar;
    }
    text.squeeze();
    std::printf("file text: %lld records, %lld linked, %lld characters (%.0f MB as UTF-16)\n",
                (long long)records, (long long)linked, (long long)text.size(), double(text.size()) * 2 / 1e6);
    std::printf("peak memory after generating: %ld MB\n", peakMegabytes());

    QElapsedTimer clock;
    clock.start();
    NullMessageSink messages;
    NeverStop stop;
    NullTreeBuildHost host;
    StageTimes stages(clock);
    RecordDecoder decoder(messages);
    SpanList spanList;
    RecordCatalogue catalogue;
    RecordTree tree;
    RecordTreeBuilder builder(catalogue, tree, decoder, messages, stages, stop, host);

    SplitRecords(text, spanList);
    const qint64 split = clock.nsecsElapsed();
    std::printf("SplitRecords               %8.3f s (%lld spans)\n", double(split) / 1e9, (long long)spanList.count());
    builder.BuildRecordTree(text, spanList);
    // The empty label prints the last stage and starts no new one.
    stages.setStage(QString());
    const qint64 built = clock.nsecsElapsed() - split;
    std::printf("BuildRecordTree            %8.3f s: %lld rows, %lld nodes, %d top-level\n", double(built) / 1e9,
                (long long)catalogue.recordCount(), (long long)tree.count(), tree.topLevelCount());

    QElapsedTimer syncClock;
    syncClock.start();
    qint64 found = 0;
    // Looks up positions 0, 7, 14 and so on in tree order; the count printed below rounds up, so
    // 15 nodes give 3 lookups. The exit status is 1 when no lookup gives a row above 0.
    for (qint32 p = 0; p < qint32(tree.count()); p += 7)
        found += CatalogueRowOfNode(tree, catalogue, tree.nodeAt(p)) > 0;
    std::printf("CatalogueRowOfNode x %lld   %8.3f s\n", (long long)(tree.count() + 6) / 7,
                double(syncClock.nsecsElapsed()) / 1e9);
    std::printf("peak memory: %ld MB\n", peakMegabytes());
    return found > 0 ? 0 : 1;
}
