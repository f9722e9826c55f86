/*
 * Checks the pieces between the program's work and its Qt widgets: message boxes, error reports,
 * steps passed between threads, progress, busy state, blank rows for a tree view and clock text.
 * The message tests mostly queue answers in MessageBox and read back its list of shown boxes,
 * while two of them open a real modal box and click it from a timer. The thread and progress tests
 * treat the test's own thread as the window's thread, so what another thread sends there arrives
 * only while events are being run. Message tests begin with a HookReset, because answers and shown
 * boxes are state shared through static functions of MessageBox.
 */
#include "app/window/application.h"
#include "app/window/clocktext.h"
#include "app/window/errorreport.h"
#include "app/window/messagebox.h"
#include "app/window/windowbusyindicator.h"
#include "app/window/windowmessagesink.h"
#include "app/window/windowprogresssink.h"
#include "app/window/windowthread.h"
#include "app/window/treeviewroom.h"
#include "catalogue/recordtree.h"
#include "catalogue/recordtreemodel.h"
#include "core/error.h"
#include "windowtestsupport.h"

#include <QTest>
#include <QApplication>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <thread>

using namespace Corvella;
using Corvella::Testing::HookReset;
using Answer = MessageBox::Answer;

namespace {

// Keeps order and repeats, so one comparison with a QStringList checks both which messages came up
// and in what sequence.
QStringList texts(const QList<MessageBox::Shown> &shown)
{
    QStringList result;
    for (const MessageBox::Shown &box : shown)
        result.append(box.text);
    return result;
}

// Answers the next real modal box by clicking the button with the given caption, and notes
// what the box showed.
struct RealBoxAnswer
{
    QString title;
    QString text;
    QStringList buttons;
};

// Call it before the MessageBox::show it is to answer: show blocks until the box closes, and the
// zero timer fires from the event loop that the modal box runs. The lambda keeps the bare pointer,
// so seen must live until then.
void answerRealBox(RealBoxAnswer *seen, const QString &buttonText)
{
    QTimer::singleShot(0, [seen, buttonText] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A failed ASSERT returns from the lambda alone, not from the test; here it keeps a null
        // box from being dereferenced.
        ASSERT_NE(box, nullptr);
        seen->title = box->windowTitle();
        seen->text = box->text();
        QPushButton *target = nullptr;
        // The loop doesn't stop at the match, so seen->buttons lists the whole box before the
        // click closes it.
        for (QAbstractButton *button : box->buttons()) {
            seen->buttons.append(button->text());
            // Qt marks a shortcut letter with "&", so "&OK" has to match "OK". The mark is removed
            // from a temporary copy; seen->buttons keeps the caption as it stands.
            if (button->text().remove(QLatin1Char('&')) == buttonText)
                target = qobject_cast<QPushButton *>(button);
        }
        ASSERT_NE(target, nullptr);
        target->click();
    });
}

} // namespace

TEST(WindowMessageSink, ShowsEachMessageOutsideABatchWithOkOnly)
{
    HookReset hooks;
    // SkipRest is the default on purpose: outside a batch it must have no effect, so the second
    // message still comes up, although its text repeats the first.
    MessageBox::setDefaultAnswer(Answer::SkipRest);
    WindowMessageSink sink;
    sink.showMessage(QStringLiteral("Ошибка: Неизвестный формат !"));
    sink.showMessage(QStringLiteral("Ошибка: Неизвестный формат !"));
    const QList<MessageBox::Shown> shown = MessageBox::shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_FALSE(shown[0].offeredSkip);
    EXPECT_FALSE(shown[1].offeredSkip);
    EXPECT_EQ(shown[0].text, QStringLiteral("Ошибка: Неизвестный формат !"));
}

TEST(WindowMessageSink, SkipAnswerSilencesTheRestOfTheBatchOnly)
{
    HookReset hooks;
    // Answers are used in order: Ok goes to message 1 and SkipRest to message 2, so 3, 4 and 5
    // stay silent. "after" finds the queue empty and gets the default Ok.
    MessageBox::enqueueAnswer(Answer::Ok);
    MessageBox::enqueueAnswer(Answer::SkipRest);
    MessageBox::setDefaultAnswer(Answer::Ok);
    WindowMessageSink sink;
    {
        // The batch lasts as long as this scope, hence one check of isSkippingRest before the
        // closing brace and one after it.
        MessageBatch batch(sink);
        for (int i = 1; i <= 5; ++i)
            sink.showMessage(QStringLiteral("Списки не равны %1").arg(i));
        EXPECT_TRUE(sink.isSkippingRest());
    }
    EXPECT_FALSE(sink.isSkippingRest());
    sink.showMessage(QStringLiteral("after"));
    const QList<MessageBox::Shown> shown = MessageBox::shown();
    EXPECT_EQ(texts(shown), (QStringList{QStringLiteral("Списки не равны 1"),
                                         QStringLiteral("Списки не равны 2"),
                                         QStringLiteral("after")}));
    // An EXPECT lets the test go on, so the size is asserted before the list is indexed.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[0].offeredSkip);
    EXPECT_TRUE(shown[1].offeredSkip);
    EXPECT_FALSE(shown[2].offeredSkip);
}

TEST(WindowMessageSink, OkAnswersKeepEveryMessageOfTheBatch)
{
    HookReset hooks;
    MessageBox::setDefaultAnswer(Answer::Ok);
    WindowMessageSink sink;
    sink.beginBatch();
    for (int i = 0; i < 4; ++i)
        sink.showMessage(QStringLiteral("Списки не равны"));
    sink.endBatch();
    EXPECT_EQ(MessageBox::shown().size(), 4);
}

TEST(WindowMessageSink, NestedBatchesSkipUntilTheOutermostEnds)
{
    HookReset hooks;
    // The one SkipRest answers "a". The inner endBatch leaves the outer batch open, so "b" is
    // still silenced; the second endBatch closes it and "c" is shown again.
    MessageBox::enqueueAnswer(Answer::SkipRest);
    MessageBox::setDefaultAnswer(Answer::Ok);
    WindowMessageSink sink;
    sink.beginBatch();
    sink.beginBatch();
    sink.showMessage(QStringLiteral("a"));
    sink.endBatch();
    sink.showMessage(QStringLiteral("b"));
    sink.endBatch();
    sink.showMessage(QStringLiteral("c"));
    sink.endBatch(); // an unmatched end changes nothing
    sink.showMessage(QStringLiteral("d"));
    EXPECT_EQ(texts(MessageBox::shown()),
              (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")}));
}

TEST(MessageBox, RealBoxIsCaptionedCorvelWithOkAndTheExactText)
{
    HookReset hooks;
    RealBoxAnswer seen;
    answerRealBox(&seen, QStringLiteral("OK"));
    // No answer has been queued or set as default, so a real box opens. The third argument is left
    // out, which gives OK alone; the next test passes true and gets two buttons.
    const Answer answer = MessageBox::show(nullptr, QStringLiteral("Ошибка: Поле <100> Подполе $a - не найдены !"));
    EXPECT_EQ(answer, Answer::Ok);
    EXPECT_EQ(seen.title, QStringLiteral("Corvel"));
    EXPECT_EQ(seen.text, QStringLiteral("Ошибка: Поле <100> Подполе $a - не найдены !"));
    EXPECT_EQ(seen.buttons.size(), 1);
}

TEST(MessageBox, RealBoxInABatchOffersBothButtons)
{
    struct Case
    {
        QString click;
        Answer expected;
    };
    const Case cases[] = {
        {QStringLiteral("OK"), Answer::Ok},
        {QStringLiteral("Больше не показывать"), Answer::SkipRest},
    };
    for (const Case &c : cases) {
        // Both objects are made anew for each case. The buttons are appended, so a shared
        // RealBoxAnswer would hold four captions after the second case instead of two.
        HookReset hooks;
        RealBoxAnswer seen;
        answerRealBox(&seen, c.click);
        EXPECT_EQ(MessageBox::show(nullptr, QStringLiteral("Списки не равны"), true), c.expected)
            << c.click.toStdString();
        EXPECT_EQ(seen.title, QStringLiteral("Corvel"));
        EXPECT_EQ(seen.buttons.size(), 2);
        EXPECT_TRUE(seen.buttons.contains(QStringLiteral("Больше не показывать")));
    }
}

TEST(ErrorReport, ShowsTheFailureText)
{
    struct Case
    {
        // A function that throws, not a stored exception: a copy held as std::exception would lose
        // the derived type and its text. The last case has an empty what() and must give the
        // general text instead of an empty box.
        std::function<void()> raise;
        QString expected;
    };
    const Case cases[] = {
        {[] { throw Error(QStringLiteral("Файл /tmp/x.iso не читается: нет доступа")); },
         QStringLiteral("Файл /tmp/x.iso не читается: нет доступа")},
        {[] { throw std::runtime_error("disk gone"); }, QStringLiteral("disk gone")},
        {[] { throw std::runtime_error(""); }, QStringLiteral("Неизвестная ошибка")},
    };
    for (const Case &c : cases) {
        HookReset hooks;
        // With an answer set, the box is only recorded; a real one would wait for a click.
        MessageBox::setDefaultAnswer(Answer::Ok);
        try {
            c.raise();
        } catch (const std::exception &error) {
            ShowErrorReport(nullptr, error);
        }
        const QList<MessageBox::Shown> shown = MessageBox::shown();
        // Also fails when raise didn't throw, since no report is then shown.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].text, c.expected);
        EXPECT_FALSE(shown[0].offeredSkip);
    }
}

namespace {

// Counts the QEvent::User events delivered to it. Delivery happens on the thread the object lives
// in while the work reads the count from another, so the count is atomic.
class EventCounter : public QObject
{
public:
    std::atomic<int> count = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User) {
            ++count;
            return true;
        }
        return QObject::event(event);
    }
};

} // namespace

TEST(WindowThread, WorkRunsOffTheWindowThreadWhileItsEventsGoOn)
{
    EventCounter counter;
    QThread *const window = QThread::currentThread();
    QThread *ranOn = nullptr;
    QThread *stepRanOn = nullptr;
    // Returns only when the work has ended, so the lambda may capture locals by reference, and
    // ranOn and stepRanOn can be read afterwards without a lock.
    RunOffWindowThread([&] {
        ranOn = QThread::currentThread();
        // postEvent takes ownership of the event and returns at once; the event is delivered on
        // the window's thread, where counter was created.
        QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
        // The window's thread takes the event before the work goes on.
        QDeadlineTimer deadline(10'000);
        while (counter.count.load() == 0 && !deadline.hasExpired())
            QThread::msleep(1);
        RunOnWindowThread([&] { stepRanOn = QThread::currentThread(); });
    });
    EXPECT_NE(ranOn, window);
    EXPECT_EQ(stepRanOn, window);
    EXPECT_EQ(counter.count.load(), 1);
    // On the window's thread a step runs at once.
    RunOnWindowThread([&] { stepRanOn = nullptr; });
    // stepRanOn held the window's thread before, so null here means the step had run by the time
    // the call returned.
    EXPECT_EQ(stepRanOn, nullptr);
}

TEST(WindowThread, WhatTheWorkOrAStepThrowsReachesTheCaller)
{
    EXPECT_THROW(RunOffWindowThread([] { throw Error(QStringLiteral("work")); }), Error);
    // This exception crosses twice: from the step on the window's thread into the work, then,
    // uncaught there, from the work to the caller. The type must survive both, as Cancelled is
    // expected and not Error.
    EXPECT_THROW(RunOffWindowThread([] { RunOnWindowThread([] { throw Cancelled(); }); }), Cancelled);
    bool caughtOffWindow = false;
    RunOffWindowThread([&] {
        try {
            // The step's exception comes out of this call, inside the work, where it can be
            // caught; the outer call then returns normally.
            RunOnWindowThread([] { throw Error(QStringLiteral("step")); });
        } catch (const Error &) {
            caughtOffWindow = true;
        }
    });
    EXPECT_TRUE(caughtOffWindow);
}

TEST(WindowThreadDeathTest, AQuitOfTheApplicationDuringTheWorkStillServesItsStepsToItsEnd)
{
    // Closing the last window while a file opened quit every event loop, the one waiting for
    // the open among them, which then waited for a thread that waited for it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process, so neither the quit nor std::exit touches the other
    // tests. The "threadsafe" style starts the test program afresh for it instead of going on from
    // a bare fork.
    EXPECT_EXIT(
        {
            int steps = 0;
            RunOffWindowThread([&] {
                // The quit comes first, so all 20 steps after it depend on a window thread that
                // still serves them. Fewer than 20 give exit code 1.
                RunOnWindowThread([] { QCoreApplication::exit(0); });
                for (int i = 0; i < 20; ++i)
                    RunOnWindowThread([&] { ++steps; });
            });
            std::exit(steps == 20 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(WindowProgressSink, PositionsFromAnotherThreadReachTheGaugeInOrderUpToTheLast)
{
    QLabel stage;
    QProgressBar gauge;
    gauge.setRange(0, 100);
    WindowProgressSink sink(&stage, &gauge);
    QList<int> values;
    QObject::connect(&gauge, &QProgressBar::valueChanged, [&](int value) {
        // A connection without a context object calls the lambda on the emitting thread, so this
        // checks that the gauge itself is set on the window's thread.
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        values.append(value);
    });
    RunOffWindowThread([&] {
        sink.setStage(QStringLiteral("List create  "));
        // Integer division sends each position 100 times: records 4200 to 4299 all give 42. The
        // positions run from 0 to 99, hence at most 100 values below.
        for (int record = 0; record < 10'000; ++record)
            sink.setGauge(record / 100);
    });
    EXPECT_EQ(stage.text(), QStringLiteral("Создание списка  "));
    // Positions the window had no time for are passed over; none comes twice or late.
    ASSERT_FALSE(values.isEmpty());
    EXPECT_LE(values.size(), 100);
    // Sorted and without equal neighbours means strictly rising.
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()) && std::adjacent_find(values.begin(), values.end()) == values.end())
        << values.size() << " positions";
    EXPECT_EQ(values.last(), 99);
    EXPECT_EQ(gauge.value(), 99);
}

TEST(WindowProgressSink, AThreadThatSetsTheGaugeDoesNotWaitForTheWindow)
{
    QProgressBar gauge;
    gauge.setRange(0, 100);
    WindowProgressSink sink(nullptr, &gauge);
    // A promise rather than a plain join, so that the wait for the thread can have a time limit.
    std::promise<void> done;
    std::future<void> ended = done.get_future();
    // The window's thread takes no events until the other thread has ended.
    std::thread build([&] {
        for (int position = 0; position <= 60; ++position)
            sink.setGauge(position);
        done.set_value();
    });
    // No events run during this wait, so the thread can end in it only if setGauge returns without
    // the window's help.
    const bool endedAlone = ended.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // A thread that waits for the window after all is let go before the checks.
    while (ended.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents();
    // Joined ahead of the checks: a std::thread destroyed while still joinable terminates the
    // program.
    build.join();
    EXPECT_TRUE(endedAlone) << "setGauge waited for the window's event loop";
    // If the thread had to be let go, the loop above has already run events and the gauge may have
    // moved, so the check would mean nothing.
    if (endedAlone) {
        EXPECT_NE(gauge.value(), 60) << "nothing reaches the gauge before the window's event loop runs";
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(gauge.value(), 60);
    // The position set on the window's own thread shows at once.
    sink.setGauge(75);
    EXPECT_EQ(gauge.value(), 75);
}

TEST(TreeViewRoom, LaysOutBlankRowsOnlyWhileTheTreeIsBuiltAndShowsNoneBetween)
{
    RecordTree tree;
    RecordTreeModel model(tree);
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setModel(&model);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    TreeViewRoom room(&view, &model);
    QList<int> laidOut;
    // Notes the row count after each reset; a 0 marks the blank rows being taken away again.
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { laidOut.append(model.rowCount()); });
    // The view has laid the blank rows out by the time they go: its scroll bar reaches them.
    int unlaidBlankRows = 0;
    QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, [&] {
        // At this signal the old rows are still in the model. The scroll bar's maximum can fall
        // short of the row count by what fits on a page, so half the rows is the bound.
        if (model.blankRowCount() > 0 && view.verticalScrollBar()->maximum() < model.blankRowCount() / 2)
            ++unlaidBlankRows;
    });

    // While the model follows the tree, the view needs no room made.
    room.prepare(1000);
    EXPECT_FALSE(room.isPreparing());
    EXPECT_EQ(room.preparedRows(), 0);

    // While it is built: blocks of blank rows, one at a turn of the event loop, and no rows
    // shown between them.
    model.stopFollowing();
    // Drops any reset made so far, so that the list starts with the first block.
    laidOut.clear();
    // Two full blocks and a remainder of 7, to cover a last block that isn't full.
    const int rows = 2 * TreeViewRoom::BlockRows + 7;
    room.prepare(rows);
    EXPECT_TRUE(room.isPreparing());
    EXPECT_EQ(room.preparedRows(), 0) << "nothing before the event loop runs";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !room.isPreparing(); }, 20000));
    EXPECT_EQ(room.preparedRows(), rows);
    // Each block is laid out together with the ones before it: one block, two blocks, then all the
    // rows, with a reset to 0 after each.
    EXPECT_EQ(laidOut, (QList<int>{TreeViewRoom::BlockRows, 0, 2 * TreeViewRoom::BlockRows, 0, rows, 0}));
    EXPECT_EQ(unlaidBlankRows, 0);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.isFollowing());
    EXPECT_FALSE(view.currentIndex().isValid());

    // Room made once stays made.
    room.prepare(rows);
    EXPECT_FALSE(room.isPreparing());

    // The tree's own layout ends the making of room at once.
    room.prepare(rows + 10 * TreeViewRoom::BlockRows);
    // Waits until some of the ten further blocks are done but, as checked below, not all, so that
    // follow() interrupts the work midway.
    ASSERT_TRUE(QTest::qWaitFor([&] { return room.preparedRows() > rows; }, 20000));
    model.follow();
    const int prepared = room.preparedRows();
    // Gives the event loop time in which a further block would show up if the making of room had
    // not stopped.
    QTest::qWait(50);
    EXPECT_FALSE(room.isPreparing());
    EXPECT_EQ(room.preparedRows(), prepared);
    EXPECT_LT(prepared, rows + 10 * TreeViewRoom::BlockRows);
    EXPECT_EQ(model.blankRowCount(), 0);
}

TEST(WindowBusyIndicator, BusyCursorAndDisabledGroupUntilTheOutermostEnd)
{
    QGroupBox group;
    WindowBusyIndicator busy(&group);
    // The override cursor belongs to the whole application, so one left over from elsewhere would
    // spoil the checks below.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    busy.setBusy(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_FALSE(group.isEnabled());
    // Calls are counted: this one makes two, the next setBusy(false) leaves one, and the group
    // stays disabled until the second.
    busy.setBusy(true);
    busy.setBusy(false);
    EXPECT_FALSE(group.isEnabled());
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    busy.setBusy(false);
    EXPECT_TRUE(group.isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    busy.setBusy(false); // an unmatched end changes nothing
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(group.isEnabled());
}

namespace {

// Installed as an event filter, it sees a widget's paint events before the widget does. It passes
// on the base class's result, so the widget still paints.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TEST(WindowProgressSink, GaugeIsPaintedWhenPendingEventsRunNotAtEachValue)
{
    QProgressBar gauge;
    gauge.setRange(0, 100);
    gauge.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gauge));
    // Runs the paints left from showing the gauge before the counter is installed, so they aren't
    // counted.
    QCoreApplication::processEvents();
    PaintCounter counter;
    gauge.installEventFilter(&counter);
    WindowProgressSink progress(nullptr, &gauge);
    for (int value = 1; value <= 100; ++value)
        progress.setGauge(value);
    // The value is set at once but the repaint only requested: no events have run since the
    // counter was installed, so 100 values have caused no paint yet.
    EXPECT_EQ(counter.paints, 0) << "a build sets the gauge hundreds of times";
    EXPECT_EQ(gauge.value(), 100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 2000));
}

TEST(WindowProgressSink, SetsStageLabelAndGauge)
{
    QLabel stage;
    QProgressBar gauge;
    gauge.setRange(0, 100);
    WindowProgressSink progress(&stage, &gauge);
    progress.setStage(QStringLiteral("Tree create (parents)  "));
    EXPECT_EQ(stage.text(), QStringLiteral("Построение дерева (родители)  "));
    // Each pair is the position given and the one shown. QProgressBar ignores a value outside its
    // range, so -5 would leave the gauge at 100 if the sink didn't limit it to 0 first.
    const std::pair<int, int> values[] = {{0, 0}, {42, 42}, {100, 100}, {140, 100}, {-5, 0}};
    for (const auto &[given, shown] : values) {
        progress.setGauge(given);
        EXPECT_EQ(gauge.value(), shown) << given;
    }
}

TEST(ClockText, ShortDateBlankLongTimeAndDateAloneAtMidnight)
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    struct Case
    {
        QDateTime when;
        QString expected;
    };
    // Only exact midnight drops the time and zone: one millisecond later they are back, though the
    // time still reads 00:00:00.
    const Case cases[] = {
        {QDateTime(QDate(2010, 9, 1), QTime(14, 5, 9), Qt::UTC), QStringLiteral("01.09.2010 14:05:09 UTC")},
        {QDateTime(QDate(2010, 9, 1), QTime(0, 0), Qt::UTC), QStringLiteral("01.09.2010")},
        {QDateTime(QDate(2010, 9, 1), QTime(0, 0, 0, 1), Qt::UTC), QStringLiteral("01.09.2010 00:00:00 UTC")},
        {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59), Qt::UTC), QStringLiteral("31.12.2024 23:59:59 UTC")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClockText(c.when, russian), c.expected) << c.when.toString(Qt::ISODateWithMs).toStdString();
}

TEST(ClockText, FollowsTheLocaleFormats)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime when(QDate(2010, 9, 1), QTime(14, 5, 9), Qt::UTC);
    // The moment of the first Russian case: 14:05:09 becomes 2:05:09 PM and the date takes the
    // short American form, while the zone still comes last.
    EXPECT_EQ(ClockText(when, english), QStringLiteral("9/1/10 2:05:09 PM UTC"));
}

TEST(Application, TitleAndVersionLine)
{
    EXPECT_EQ(ApplicationTitle(), QStringLiteral("Corvel"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Corvel"));
    // Only this part is required, two blanks included; the rest of the line is left open.
    EXPECT_TRUE(VersionLine().contains(QStringLiteral("1.01  (01.09.2010)")));
}
