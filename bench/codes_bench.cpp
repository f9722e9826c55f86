// Shows every record of a file in the record view without and with the code tables, in turns,
// and prints the mean time of a show (which reads the selected leader row) and of a click on a
// row (which reads that row).
//
// corvella-bench-codes FILE [CODES_FOLDER] [ROUNDS]   (the records as Latin-1 text; the codes
// are ASCII, so the character set does not change the work)

#include "codes/codetables.h"
#include "core/host.h"
#include "core/record.h"
#include "core/recorddecoder.h"
#include "core/spans.h"
#include "view/recordgrid.h"
#include "view/recordview.h"
#include "view/textmeasure.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

using namespace Corvella;

namespace {

class FixedMeasure final : public TextMeasure
{
public:
    int textWidth(QStringView text) override { return int(text.size()) * 7; }
    int textHeight(QStringView) override { return 16; }
    int screenWidth() override { return 1920; }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: corvella-bench-codes FILE [CODES_FOLDER] [ROUNDS]\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    QStringList records;
    for (const QString &record : QString::fromLatin1(file.readAll()).split(QChar(RecordTerminator), Qt::SkipEmptyParts))
        records.append(record + QChar(RecordTerminator));
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("Setting/codes");
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 20;

    CodeTables tables;
    QElapsedTimer clock;
    clock.start();
    tables.loadFolder(folder);
    const double loadMs = double(clock.nsecsElapsed()) / 1e6;
    if (tables.isEmpty()) {
        std::fprintf(stderr, "no code tables in %s\n", qPrintable(folder));
        return 2;
    }
    NullMessageSink messages;
    FixedMeasure measure;
    RecordDecoder decoder(messages);
    RecordGrid grid;
    RecordView view(grid, decoder, measure);
    view.setOptions({true, true, 0, 100});

    // Shows without and with the tables in turns, so that both meet the same caches.
    qint64 showNs[2] = {0, 0};
    qint64 clickNs[2] = {0, 0};
    qint64 clicks[2] = {0, 0};
    qint64 readChars = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int withCodes = 0; withCodes < 2; ++withCodes) {
            view.setCodeTables(withCodes ? &tables : nullptr);
            for (const QString &record : records) {
                clock.restart();
                view.ShowRecord(QStringView(record));
                showNs[withCodes] += clock.nsecsElapsed();
                readChars += grid.readingText().size();
                for (qsizetype row = 1; row < grid.rowCount(); ++row) {
                    grid.setCurrentRow(row);
                    clock.restart();
                    view.SG_BRClick();
                    clickNs[withCodes] += clock.nsecsElapsed();
                    ++clicks[withCodes];
                    readChars += grid.readingText().size();
                }
            }
        }
    }
    // The two parts of the added work: the format of the record and the leader's reading.
    qint64 detectNs = 0;
    qint64 leaderNs = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const QString &record : records) {
            clock.restart();
            const RecordFormat format = DetectRecordFormat(record);
            detectNs += clock.nsecsElapsed();
            clock.restart();
            readChars += ReadCodedLeader(tables, format, RecordLeader(record)).size();
            leaderNs += clock.nsecsElapsed();
        }
    }
    const double shows = double(records.size()) * rounds;
    std::printf("%lld records, %d rounds; code tables read in %.2f ms (%lld readings)\n", (long long)records.size(),
                rounds, loadMs, (long long)tables.readingCount());
    std::printf("show:  without tables %8.2f us, with %8.2f us\n", showNs[0] / shows / 1e3, showNs[1] / shows / 1e3);
    std::printf("click: without tables %8.2f us, with %8.2f us\n", clickNs[0] / double(clicks[0]) / 1e3,
                clickNs[1] / double(clicks[1]) / 1e3);
    std::printf("of which: format %8.2f us, leader reading %8.2f us\n", detectNs / shows / 1e3, leaderNs / shows / 1e3);
    return readChars > 0 ? 0 : 1;
}
