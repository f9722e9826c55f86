#include "app/session/session.h"
#include "../../loading/loadingtestdata.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Readable calls in the failure messages.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace Corvella;
using namespace Corvella::Test;

namespace {

// What the window is told while a file opens, in order: the session host's calls, the
// progress and the busy state in one list.
class OpenLog final : public SessionHost, public ProgressSink, public BusyIndicator
{
public:
    QStringList calls;

    void setStage(const QString &label) override { calls << QStringLiteral("stage ") + label; }
    void setGauge(int value) override { calls << QStringLiteral("gauge %1").arg(value); }
    void setBusy(bool busy) override { calls << (busy ? QStringLiteral("busy") : QStringLiteral("not busy")); }

    void setRecordCounter(const QString &text) override { calls << QStringLiteral("counter ") + text; }
    void paintOpening(bool silver) override { calls << (silver ? QStringLiteral("silver") : QStringLiteral("white")); }
    void suspendTreeRedraw() override { calls << QStringLiteral("suspend"); }
    void resumeTreeRedraw() override { calls << QStringLiteral("resume"); }
    void selectedNodeToTop() override { calls << QStringLiteral("to top"); }
    void focusTree() override { calls << QStringLiteral("focus"); }
    void setTreeAutoExpand(bool on) override { calls << QStringLiteral("auto-expand %1").arg(on); }
    void expandAllNodes() override { calls << QStringLiteral("expand all"); }
    void showFileTextTab() override { calls << QStringLiteral("text tab"); }
    void bufferChanged() override { calls << QStringLiteral("buffer"); }
    void textLoaded() override { calls << QStringLiteral("text loaded"); }
    void recordsSplit() override { calls << QStringLiteral("split"); }
    void treePassesDone() override { calls << QStringLiteral("tree done"); }
    void recordShown() override { calls << QStringLiteral("shown"); }

    // The calls up to and including the first one equal to last; all of them when none is.
    QStringList until(const QString &last) const
    {
        const qsizetype end = calls.indexOf(last);
        return end < 0 ? calls : calls.first(end + 1);
    }
};

struct OpenSession
{
    OpenLog log;
    RecordingMessageSink messages;
    CountingStopSignal stop;
    FixedTextMeasure measure;
    Session session{{messages, stop, log, log, measure, log}};
};

// Two records whose field 100 says UTF-8, written as UTF-8.
QString writeTwoRecords(const QTemporaryDir &dir)
{
    const QString utf8 = SubfieldA(Data100(QStringLiteral("50  ")));
    const QString text = RusmarcRecord(utf8)
        + RecordText({{QStringLiteral("001"), QStringLiteral("RU\\NLR\\2")}, {QStringLiteral("100"), utf8}});
    return WriteFile(dir.path(), QStringLiteral("two.iso"), text.toUtf8());
}

const QString EmptyCounter = QStringLiteral("counter Кол-во записей = 0");

} // namespace

TEST(SessionOpen, EmptiesTheTablesOnceAndBeforeAnythingElse)
{
    // Every open passes through the empty state first, once: the counter at 0 and the emptied
    // text, before the tables turn silver and the stage "File Open  " shows.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = writeTwoRecords(dir);
    ASSERT_FALSE(file.isEmpty());
    const QString missing = dir.filePath(QStringLiteral("missing.iso"));

    struct Case
    {
        const char *what;
        QString path;
        OpenOptions options;
        QString last; // the calls compared end with it (empty: all of them)
        QStringList calls;
    };
    const Case cases[] = {
        {"no file selected", QString(), {}, {}, {EmptyCounter, "buffer"}},
        {"text only", file, {.showRecords = false}, {},
         {EmptyCounter, "buffer", "busy", "not busy", "buffer", "text loaded", "text tab"}},
        {"full open", file, {}, "text loaded",
         {EmptyCounter, "buffer", "silver", "gauge 0", "stage File Open  ", "suspend", "busy", "not busy", "buffer",
          "text loaded"}},
        {"no file at the path", missing, {.treeAutoExpand = true}, {},
         {EmptyCounter, "buffer", "silver", "gauge 0", "stage File Open  ", "auto-expand 1", "expand all", "white"}},
    };
    for (const Case &c : cases) {
        OpenSession s;
        s.session.open(c.path, c.options);
        EXPECT_EQ(c.last.isEmpty() ? s.log.calls : s.log.until(c.last), c.calls) << c.what;
        EXPECT_TRUE(s.messages.messages.isEmpty()) << c.what;
    }
}

TEST(SessionOpen, FullOpenEndsWithTheFirstRecordShownAndTheTablesWhite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = writeTwoRecords(dir);
    ASSERT_FALSE(file.isEmpty());

    OpenSession s;
    s.session.open(file);
    EXPECT_EQ(s.session.tree().count(), 2);
    EXPECT_EQ(s.log.calls.count(QStringLiteral("shown")), 1);
    EXPECT_EQ(s.log.calls.count(QStringLiteral("silver")), 1);
    EXPECT_EQ(s.log.calls.last(), QStringLiteral("white"));
    EXPECT_TRUE(s.log.calls.contains(QStringLiteral("counter Кол-во записей = 2")));
    // Opening it again empties what the first open filled before the new text comes.
    s.log.calls.clear();
    s.session.open(file);
    EXPECT_EQ(s.log.until(QStringLiteral("silver")), QStringList({EmptyCounter, "buffer", "silver"}));
    EXPECT_EQ(s.session.tree().count(), 2);
}
