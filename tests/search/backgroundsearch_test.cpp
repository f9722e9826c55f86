/*
 * Runs BackgroundSearch over files built in memory and checks what it delivers through Qt's event
 * loop: record numbers in blocks, then a finished signal. The tests make sure an application
 * object exists, build the text with its spans, connect their spies and only then call start(),
 * since results reach them while events are processed. They cover a search that runs to its end,
 * one replaced by another, one stopped or interrupted, and one that leaves records unchecked.
 */
#include "searchtestdata.h"

#include "search/backgroundsearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Corvella;
using namespace Corvella::SearchTest;

namespace {

// Records 1 .. count; every seventh holds "Ёлка" in 200 $a, every fifth "Берёза".
struct Forest
{
    FileText text;
    SpanList spans;
    std::vector<qsizetype> firs;
    std::vector<qsizetype> birches;

    // Both lists fill in rising order, so a test can compare them with records() directly. Record
    // 35 is in both, as a multiple of 7 and of 5: its title reads "Запись 35 Ёлка Берёза".
    explicit Forest(int count)
    {
        QString all;
        for (int n = 1; n <= count; ++n) {
            QString title = QStringLiteral("Запись %1").arg(n);
            if (n % 7 == 0) {
                title += QStringLiteral(" Ёлка");
                firs.push_back(n);
            }
            if (n % 5 == 0) {
                title += QStringLiteral(" Берёза");
                birches.push_back(n);
            }
            // "Запись" stands in each title, so a query for it matches the whole file; the stop
            // and interrupt test relies on that.
            all += MakeRecord({{QStringLiteral("001"), QString::number(n)}, {QStringLiteral("200"), QStringLiteral("1 ") + Sf + "a" + title}});
        }
        text = FileText(all);
        SplitRecords(text, spans);
    }
};

// QCoreApplication takes argc by reference and goes on using it and argv, so they must outlive it.
// Locals of application() would be gone as soon as that function returned.
int argc = 1;
char name[] = "test_search";
char *argv[] = {name, nullptr};

// The results come through the event loop; the application lives to the end of the tests.
void application()
{
    // Qt allows one application object at a time, so later tests use the one made first.
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Takes events until the search says it has finished, at most 30 s.
bool waitForEnd(QSignalSpy &finished)
{
    // The count is looked at first because wait() waits for a new emission: a signal that came
    // before the call would cost the full 30 s and give false.
    return finished.count() > 0 || finished.wait(30000);
}

} // namespace

TEST(BackgroundSearch, FindsTheRecordsOnItsThreadAndSaysWhenItHasFinished)
{
    application();
    const Forest forest(20000);
    BackgroundSearch search;
    QSignalSpy found(&search, &BackgroundSearch::recordsFound);
    QSignalSpy finished(&search, &BackgroundSearch::finished);
    search.start(SearchQuery::parse(QStringLiteral("елка"), u"200$a", false), forest.text, forest.spans);
    // No event has been processed since start(), so the search must still count as running,
    // however fast its thread is.
    EXPECT_TRUE(search.isRunning());
    ASSERT_TRUE(waitForEnd(finished));
    EXPECT_FALSE(search.isRunning());
    EXPECT_GE(found.count(), 1);
    EXPECT_EQ(search.records(), forest.firs);
    EXPECT_EQ(finished.count(), 1);
}

TEST(BackgroundSearch, ANewSearchDropsWhatTheOneBeforeWouldStillFind)
{
    application();
    const Forest forest(20000);
    BackgroundSearch search;
    QSignalSpy finished(&search, &BackgroundSearch::finished);
    search.start(SearchQuery::parse(QStringLiteral("ёлка"), u"", false), forest.text, forest.spans);
    // Let the first search deliver some of its blocks before the second starts.
    QCoreApplication::processEvents();
    // There is no stop() in between: start() itself has to drop the first search. A leftover hit
    // would show at once, for instance record 7, which is a fir and no birch.
    search.start(SearchQuery::parse(QStringLiteral("берёза"), u"", false), forest.text, forest.spans);
    ASSERT_TRUE(waitForEnd(finished));
    EXPECT_EQ(search.records(), forest.birches);
    // Nothing of the first search comes later either.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 200)
        QCoreApplication::processEvents();
    EXPECT_EQ(search.records(), forest.birches);
    // One signal for two starts: the replaced search must not announce an end of its own.
    EXPECT_EQ(finished.count(), 1);
}

TEST(BackgroundSearch, AStoppedSearchFindsNothingMoreAndAnInvalidQueryNeverStarts)
{
    application();
    const Forest forest(20000);
    BackgroundSearch search;
    QSignalSpy found(&search, &BackgroundSearch::recordsFound);
    QSignalSpy finished(&search, &BackgroundSearch::finished);
    search.start(SearchQuery::parse(QStringLiteral("Запись"), u"", false), forest.text, forest.spans);
    // No event is processed between start() and stop(), so even blocks already found must not be
    // delivered afterwards.
    search.stop();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents();
    EXPECT_TRUE(search.records().empty());
    EXPECT_EQ(found.count(), 0);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(search.isRunning());

    search.start(SearchQuery::parse(QStringLiteral("(unclosed"), u"", true), forest.text, forest.spans);
    EXPECT_FALSE(search.isRunning());

    // Interrupted once some records came: those stay, and no more come. The file is big enough
    // for the search to be under way still.
    const Forest big(300000);
    search.start(SearchQuery::parse(QStringLiteral("Запись"), u"", false), big.text, big.spans);
    // qWaitFor processes events while it waits, which is what lets the first block arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search.records().empty(); }, 30000));
    ASSERT_TRUE(search.isRunning());
    search.interrupt();
    // A copy, so that the comparison after the wait would notice numbers added later.
    const std::vector<qsizetype> kept = search.records();
    EXPECT_LT(kept.size(), 300000u);
    EXPECT_FALSE(search.isRunning());
    clock.restart();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents();
    EXPECT_EQ(search.records(), kept);
    EXPECT_EQ(finished.count(), 0);
}

TEST(BackgroundSearch, CountsTheRecordsARegularExpressionCouldNotCheckUntilTheNextSearch)
{
    application();
    // (a+)+b|X tries every way of cutting the letters "a" of records 2 and 3 and gives up.
    QString all;
    for (const QString &title : {QStringLiteral("ab"), QString(30, u'a') + u'X', QString(40, u'a')})
        all += MakeRecord({{QStringLiteral("200"), QStringLiteral("1 ") + Sf + "a" + title}});
    const FileText text(all);
    SpanList spans;
    SplitRecords(text, spans);
    BackgroundSearch search;
    QSignalSpy finished(&search, &BackgroundSearch::finished);
    search.start(SearchQuery::parse(QStringLiteral("(a+)+b|X"), u"", true), text, spans);
    ASSERT_TRUE(waitForEnd(finished));
    EXPECT_EQ(search.records(), std::vector<qsizetype>{1});
    EXPECT_EQ(search.uncheckedCount(), 2);
    // Without this the count left by the first search would make waitForEnd return at once, before
    // the second search has ended.
    finished.clear();
    search.start(SearchQuery::parse(QStringLiteral("ab"), u"", true), text, spans);
    ASSERT_TRUE(waitForEnd(finished));
    EXPECT_EQ(search.records(), std::vector<qsizetype>{1});
    EXPECT_EQ(search.uncheckedCount(), 0);
}
