/*
 * Opens small files made in a temporary folder and checks both what the session tells its window
 * and what it holds afterwards. One log object plays the window, the progress and the busy state,
 * so the order of calls across all three can be compared as a list of strings, and its hook lets a
 * test act in the middle of an open. Other tests give record texts straight to the view to check
 * field names, map records to byte offsets and tree nodes and back, and export the shown record.
 */
#include "app/session/session.h"
#include "../../loading/loadingtestdata.h"
#include "../../catalogue/recordbuilder.h"

#include <QDir>
#include <QFile>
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
    // Run after the call of that name ("text loaded", "split"), or "long part ended" after the
    // long part of an open returned, before the session took what it made.
    std::function<void(const QString &)> after;

    // The call is logged before the hook runs, so a hook that starts another open finds its
    // trigger already in the list, and the calls of that open come after it. Only the calls made
    // through here can trigger the hook; the others are just logged.
    void note(const QString &call)
    {
        calls << call;
        if (after)
            after(call);
    }
    void setStage(const QString &label) override { calls << QStringLiteral("stage ") + label; }
    void setGauge(int value) override { calls << QStringLiteral("gauge %1").arg(value); }
    void setBusy(bool busy) override { calls << (busy ? QStringLiteral("busy") : QStringLiteral("not busy")); }

    void setRecordCounter(const QString &text) override { calls << QStringLiteral("counter ") + text; }
    void paintOpening(bool silver) override { calls << (silver ? QStringLiteral("silver") : QStringLiteral("white")); }
    void suspendTreeRedraw() override { calls << QStringLiteral("suspend"); }
    void resumeTreeRedraw() override { calls << QStringLiteral("resume"); }
    void selectedNodeToTop() override { calls << QStringLiteral("to top"); }
    void focusTree() override { calls << QStringLiteral("focus"); }
    // The flag is logged as a number, so true reads "auto-expand 1" in the expected lists.
    void setTreeAutoExpand(bool on) override { calls << QStringLiteral("auto-expand %1").arg(on); }
    void expandAllNodes() override { calls << QStringLiteral("expand all"); }
    void showFileTextTab() override { calls << QStringLiteral("text tab"); }
    void fileReplaced() override { calls << QStringLiteral("file"); }
    void textLoaded(const FileText &, const LoadFindings &) override { note(QStringLiteral("text loaded")); }
    void recordsSplit(const SpanList &) override { note(QStringLiteral("split")); }
    void runOffWindow(const std::function<void()> &work) override
    {
        // The work runs at once on the calling thread, so it is finished when this returns and no
        // test has to wait for it. The note comes after the work but before control goes back to
        // the session, which is the one moment when a result exists and has not been taken yet.
        work();
        note(QStringLiteral("long part ended"));
    }
    void treePassesDone() override { calls << QStringLiteral("tree done"); }
    void recordShown() override { calls << QStringLiteral("shown"); }
    void openCancelled() override { calls << QStringLiteral("cancelled"); }

    // The calls up to and including the first one equal to last; all of them when none is.
    QStringList until(const QString &last) const
    {
        const qsizetype end = calls.indexOf(last);
        return end < 0 ? calls : calls.first(end + 1);
    }
};

struct OpenSession
{
    // Members are built in the order they are declared and destroyed in reverse. The session comes
    // last because its initialiser uses the four above it, and the log is passed three times, once
    // for each interface it implements.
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
    // The file lies inside the caller's temporary folder and goes when that folder does, so the
    // caller keeps the folder alive until its last open of this path.
    return WriteFile(dir.path(), QStringLiteral("two.iso"), text.toUtf8());
}

// The log puts "counter " before the text it is given, so this is the entry left when the record
// counter is set to zero.
const QString EmptyCounter = QStringLiteral("counter Кол-во записей = 0");

} // namespace

TEST(SessionOpen, EmptiesTheTablesOnceAndBeforeAnythingElse)
{
    // Every open passes through the empty state first, once: the counter at 0 and the emptied
    // text, before the tables turn silver and the stage "File Open  " shows.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = writeTwoRecords(dir);
    // An empty path means that no file was selected, which is a case of its own below. Without
    // this check a failed write would turn the file cases into that one and give misleading
    // differences.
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
    // The cases part after the two calls of the empty state. No path stops there; text only reads
    // the file but never turns the tables silver; a missing file turns them silver and back to
    // white without getting busy or loading text, yet still applies the tree option. The full open
    // is compared only up to the loaded text.
    const Case cases[] = {
        {"no file selected", QString(), {}, {}, {EmptyCounter, "file"}},
        {"text only", file, {.showRecords = false}, {},
         {EmptyCounter, "file", "busy", "not busy", "text loaded", "long part ended", "file", "text tab"}},
        {"full open", file, {}, "text loaded",
         {EmptyCounter, "file", "silver", "gauge 0", "stage File Open  ", "suspend", "busy", "not busy", "text loaded"}},
        {"no file at the path", missing, {.treeAutoExpand = true}, {},
         {EmptyCounter, "file", "silver", "gauge 0", "stage File Open  ", "auto-expand 1", "expand all", "white"}},
    };
    for (const Case &c : cases) {
        OpenSession s;
        s.session.open(c.path, c.options);
        EXPECT_EQ(c.last.isEmpty() ? s.log.calls : s.log.until(c.last), c.calls) << c.what;
        // No case reports anything through the message sink, the missing file included.
        EXPECT_TRUE(s.messages.messages.isEmpty()) << c.what;
    }
}

TEST(SessionOpen, AStopDuringTheTreePassesEmptiesTheTablesWithoutShowingWhatWasBuilt)
{
    // The steps that show a failed build's tree (lay it out, select its first node) would only
    // make the window lay out a tree about to be emptied.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = writeTwoRecords(dir);
    ASSERT_FALSE(file.isEmpty());
    OpenSession s;
    // The stop is tied to a stage in the log and not to a fixed number of checks, so it still
    // lands in the tree passes when earlier steps check more or less often. The limit is taken
    // from the checks counted so far, and the test for a negative value keeps it from being moved
    // again once it is set.
    s.stop.onCheck = [&] {
        if (s.stop.stopAfter < 0 && s.log.calls.contains(QStringLiteral("stage Tree create (childs)  ")))
            s.stop.stopAfter = s.stop.calls - 1;
    };
    s.session.open(file);
    ASSERT_TRUE(s.log.calls.contains(QStringLiteral("cancelled")));
    // Only the calls from this stage on are looked at, so that nothing logged earlier in the open
    // can decide the checks below.
    const QStringList afterStop = s.log.calls.mid(s.log.calls.indexOf(QStringLiteral("stage Tree create (parents)  ")));
    EXPECT_FALSE(afterStop.contains(QStringLiteral("to top")));
    EXPECT_FALSE(afterStop.contains(QStringLiteral("shown")));
    EXPECT_TRUE(afterStop.contains(QStringLiteral("resume"))) << "the tree's view follows the tree again";
    // A cancelled open must leave both sides empty: the window gets its white tables back, and the
    // session keeps no nodes, records or text from the part that was already built.
    EXPECT_EQ(s.log.calls.last(), QStringLiteral("white"));
    EXPECT_EQ(s.session.tree().count(), 0);
    EXPECT_EQ(s.session.catalogue().recordCount(), 0);
    EXPECT_TRUE(s.session.fileText().isEmpty());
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
    // The counts matter as much as the presence: a second "shown" or "silver" would mean that the
    // window is filled or repainted twice for one open.
    EXPECT_EQ(s.log.calls.count(QStringLiteral("shown")), 1);
    EXPECT_EQ(s.log.calls.count(QStringLiteral("silver")), 1);
    EXPECT_EQ(s.log.calls.last(), QStringLiteral("white"));
    EXPECT_TRUE(s.log.calls.contains(QStringLiteral("counter Кол-во записей = 2")));
    // Opening it again empties what the first open filled before the new text comes.
    s.log.calls.clear();
    s.session.open(file);
    // The log was cleared, so this list belongs to the second open alone. Its zero counter and
    // emptied text have to come before the tables turn silver, just as in a first open.
    EXPECT_EQ(s.log.until(QStringLiteral("silver")), QStringList({EmptyCounter, "file", "silver"}));
    // Still 2 and not 4: the nodes of the second open replace those of the first instead of being
    // added to them.
    EXPECT_EQ(s.session.tree().count(), 2);
}

TEST(SessionOpen, AnOpenAskedForWhileAnotherRunsDropsTheFirstOnesResult)
{
    // Wherever the first open stands when the second is asked for (still reading, building, or
    // done but not yet taken), the session ends with the second file and shows only its record.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = writeTwoRecords(dir);
    const QString second = WriteFile(dir.path(), QStringLiteral("one.iso"),
                                     RecordText({{QStringLiteral("001"), QStringLiteral("RU\\NLR\\9")},
                                                 {QStringLiteral("200"), SubfieldA(QStringLiteral("Второй"))}})
                                         .toUtf8());
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());

    // Each moment gets a fresh session, and the second open is asked for from inside a host call
    // made by the first, so the first still has steps to go when it gets control back.
    for (const QString &moment : {QStringLiteral("text loaded"), QStringLiteral("split"), QStringLiteral("long part ended")}) {
        OpenSession s;
        bool asked = false;
        s.log.after = [&](const QString &call) {
            if (call == moment && !asked) {
                // Set before the nested open, because that open logs the same call names. Set
                // afterwards, the hook would answer its own open with another one, without end.
                asked = true;
                s.session.open(second);
            }
        };
        s.session.open(first);
        ASSERT_TRUE(asked) << moment.toStdString();
        EXPECT_EQ(s.session.openPath(), second) << moment.toStdString();
        // The second file has one record and the first has two, so a count of 2 here, or another
        // identifier below, would show that the first result was taken after all.
        ASSERT_EQ(s.session.tree().count(), 1) << moment.toStdString();
        EXPECT_EQ(s.session.tree().identifier(0).toString(), QStringLiteral("RU\\NLR\\9")) << moment.toStdString();
        EXPECT_EQ(s.session.recordSpans().count(), 1) << moment.toStdString();
        EXPECT_EQ(s.session.shownRecordNumber(), 1) << moment.toStdString();
        // Nothing of the first open's tables reached the host, and it was not reported cancelled.
        EXPECT_EQ(s.log.calls.count(QStringLiteral("tree done")), 1) << moment.toStdString();
        EXPECT_EQ(s.log.calls.count(QStringLiteral("shown")), 1) << moment.toStdString();
        EXPECT_FALSE(s.log.calls.contains(QStringLiteral("counter Кол-во записей = 2"))) << moment.toStdString();
        EXPECT_FALSE(s.log.calls.contains(QStringLiteral("cancelled"))) << moment.toStdString();
        EXPECT_EQ(s.log.calls.last(), QStringLiteral("white")) << moment.toStdString();
    }
}

namespace {

using Corvella::Testing::MakeRecord;
using Corvella::Testing::Sf;

// Records of each format, built with the fields a real one of that format has.
QString rusmarcBibliographic()
{
    // Each value starts with its two indicators, and the first letter of the last literal is the
    // subfield code: "aЗаглавие" is subfield a with the text Заглавие.
    return MakeRecord({{QStringLiteral("100"), QStringLiteral("  ") + Sf + QStringLiteral("a19970602d1954    u  y0rusy0189    ca")},
                       {QStringLiteral("200"), QStringLiteral("1 ") + Sf + QStringLiteral("aЗаглавие")},
                       {QStringLiteral("300"), QStringLiteral("  ") + Sf + QStringLiteral("aПримечание")},
                       {QStringLiteral("700"), QStringLiteral(" 1") + Sf + QStringLiteral("aАвтор")}},
                      QStringLiteral("nam2"));
}
QString unimarcAuthority()
{
    return MakeRecord({{QStringLiteral("100"), QStringLiteral("  ") + Sf + QStringLiteral("a20020101arusy0103    ba0")},
                       {QStringLiteral("200"), QStringLiteral(" 1") + Sf + QStringLiteral("aИванов")},
                       {QStringLiteral("400"), QStringLiteral(" 1") + Sf + QStringLiteral("aIvanov")},
                       {QStringLiteral("801"), QStringLiteral(" 0") + Sf + QStringLiteral("aRU")}},
                      QStringLiteral("cx  "));
}
// Shared by both MARC 21 records, so the 008 cannot tell them apart. They differ in their other
// fields and in the last argument, where the z of "nz  " is the MARC 21 record type for authority
// data.
const Corvella::Testing::Field Marc008{QStringLiteral("008"), QStringLiteral("970602s1954    xx            000 0 eng d")};
QString marc21Bibliographic()
{
    return MakeRecord({Marc008,
                       {QStringLiteral("040"), QStringLiteral("  ") + Sf + QStringLiteral("aDLC")},
                       {QStringLiteral("100"), QStringLiteral("1 ") + Sf + QStringLiteral("aSmith, John")},
                       {QStringLiteral("245"), QStringLiteral("10") + Sf + QStringLiteral("aTitle")},
                       {QStringLiteral("300"), QStringLiteral("  ") + Sf + QStringLiteral("a200 p.")},
                       {QStringLiteral("856"), QStringLiteral("40") + Sf + QStringLiteral("uhttp://example.org")}},
                      QStringLiteral("nam "));
}
QString marc21Authority()
{
    return MakeRecord({Marc008,
                       {QStringLiteral("100"), QStringLiteral("1 ") + Sf + QStringLiteral("aSmith, John")},
                       {QStringLiteral("400"), QStringLiteral("1 ") + Sf + QStringLiteral("aSmith, J.")},
                       {QStringLiteral("670"), QStringLiteral("  ") + Sf + QStringLiteral("aHis book, 1954")}},
                      QStringLiteral("nz  "));
}
// Neither 100 $a nor 008: no format is known.
QString unknownRecord()
{
    return MakeRecord({{QStringLiteral("200"), QStringLiteral("1 ") + Sf + QStringLiteral("aTitle")},
                       {QStringLiteral("300"), QStringLiteral("  ") + Sf + QStringLiteral("aNote")}},
                      QStringLiteral("nam "));
}

// A session with the reference lists that ship with the program.
struct NamingSession : OpenSession
{
    explicit NamingSession(const QString &dataFolder = QStringLiteral(CORVELLA_DATA_DIR "/Setting"))
    {
        // The folder has to be set before the lists are loaded from it. No file is opened here:
        // the tests hand record texts directly to the view.
        session.referenceLists().setDataFolder(dataFolder);
        session.referenceLists().LoadReferenceLists();
    }
    // The name the grid shows for the first row of tag after showing record.
    QString nameShown(const QString &record, const QString &tag)
    {
        session.view().ShowRecord(record);
        const RecordGrid &grid = session.grid();
        // The search starts at row 1, so row 0 is never taken for a field. With a repeated tag the
        // first row wins.
        for (qsizetype row = 1; row < grid.rowCount(); ++row) {
            if (grid.cell(RecordGrid::Code, row) == tag)
                return grid.cell(RecordGrid::Name, row);
        }
        // A marker and not an empty string, because an empty name is a valid expectation: tag 400
        // has none in the RUSMARC lists. A missing row would otherwise pass for an unnamed field.
        return QStringLiteral("<no row %1>").arg(tag);
    }
    void setNamesByFormat(bool on)
    {
        // The current options are copied and put back with one flag changed, so the other view
        // options keep their values.
        ViewOptions options = session.view().options();
        options.namesByFormat = on;
        session.view().setOptions(options);
    }
};

struct NamingCase
{
    const char *what;
    QString record;
    const char *tag;
    const char16_t *byFormat;   // the name with names by format on
    // Empty when these lists have no name for the tag. The row must still be in the grid.
    const char16_t *rusmarc;    // the name the RUSMARC lists give
};

std::vector<NamingCase> namingCases()
{
    // Most of the telling rows use a tag that means different things in two formats: 300 is a
    // physical description in MARC 21 and a general note in RUSMARC, so a name from the wrong list
    // shows at once. For RUSMARC and unknown records both columns are the same, since the option
    // must not change their names. Tag 856 has one name in both lists and cannot tell which was
    // used.
    return {
        {"RUSMARC bibliographic", rusmarcBibliographic(), "100", u"Данные общей обработки", u"Данные общей обработки"},
        {"RUSMARC bibliographic", rusmarcBibliographic(), "200", u"Заглавие и сведения об ответственности",
         u"Заглавие и сведения об ответственности"},
        {"RUSMARC bibliographic", rusmarcBibliographic(), "300", u"Общие примечания", u"Общие примечания"},
        {"RUSMARC bibliographic", rusmarcBibliographic(), "700", u"Имя лица — первичная интеллектуальная ответственность",
         u"Имя лица — первичная интеллектуальная ответственность"},
        {"UNIMARC authority", unimarcAuthority(), "100", u"Данные общей обработки", u"Данные общей обработки"},
        {"UNIMARC authority", unimarcAuthority(), "200", u"Заголовок — имя лица", u"Заглавие и сведения об ответственности"},
        {"UNIMARC authority", unimarcAuthority(), "400", u"Отсылка «см.» — имя лица", u""},
        {"UNIMARC authority", unimarcAuthority(), "801", u"Источник записи", u"Источник записи"},
        {"MARC 21 bibliographic", marc21Bibliographic(), "008", u"Элементы данных фиксированной длины", u""},
        {"MARC 21 bibliographic", marc21Bibliographic(), "040", u"Источник каталогизации", u"CODEN (для сериальных изданий)"},
        {"MARC 21 bibliographic", marc21Bibliographic(), "100", u"Основная точка доступа — имя лица", u"Данные общей обработки"},
        {"MARC 21 bibliographic", marc21Bibliographic(), "245", u"Сведения о заглавии", u""},
        {"MARC 21 bibliographic", marc21Bibliographic(), "300", u"Физическая характеристика", u"Общие примечания"},
        {"MARC 21 bibliographic", marc21Bibliographic(), "856", u"Местонахождение электронных ресурсов и доступ к ним",
         u"Местонахождение электронных ресурсов и доступ к ним"},
        {"MARC 21 authority", marc21Authority(), "100", u"Заголовок — имя лица", u"Данные общей обработки"},
        {"MARC 21 authority", marc21Authority(), "400", u"Отсылка «см.» — имя лица", u""},
        {"MARC 21 authority", marc21Authority(), "670", u"Источник, в котором обнаружены данные", u"PRECIS"},
        {"unknown", unknownRecord(), "200", u"Заглавие и сведения об ответственности", u"Заглавие и сведения об ответственности"},
        {"unknown", unknownRecord(), "300", u"Общие примечания", u"Общие примечания"},
    };
}

} // namespace

TEST(SessionFieldNames, EachRecordIsNamedFromTheListOfItsFormat)
{
    NamingSession s;
    ASSERT_TRUE(s.session.view().options().namesByFormat) << "on unless chosen otherwise";
    // One session shows all the records in turn, so each grid is filled over the one before and
    // names left from another format would show up as a mismatch.
    for (const NamingCase &c : namingCases()) {
        EXPECT_EQ(s.nameShown(c.record, QString::fromLatin1(c.tag)), QString::fromUtf16(c.byFormat))
            << c.what << " " << c.tag;
    }
    // One grid after another: a MARC 21 record between two RUSMARC ones leaves no names behind.
    EXPECT_EQ(s.nameShown(marc21Bibliographic(), QStringLiteral("300")), QStringLiteral("Физическая характеристика"));
    EXPECT_EQ(s.nameShown(rusmarcBibliographic(), QStringLiteral("300")), QStringLiteral("Общие примечания"));
}

TEST(SessionFieldNames, WithNamesByFormatOffTheRusmarcListsNameEveryRecord)
{
    NamingSession s;
    s.setNamesByFormat(false);
    for (const NamingCase &c : namingCases()) {
        EXPECT_EQ(s.nameShown(c.record, QString::fromLatin1(c.tag)), QString::fromUtf16(c.rusmarc))
            << c.what << " " << c.tag;
    }
}

TEST(SessionFieldNames, AFormatWhoseListIsMissingIsNamedFromTheRusmarcLists)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir shipped(QStringLiteral(CORVELLA_DATA_DIR "/Setting"));
    // The RUSMARC lists are copied in full because they are what a format without its own list
    // falls back on.
    for (const QString &name : shipped.entryList({QStringLiteral("rm_*.txt")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(shipped.filePath(name), dir.filePath(name)));
    // Only the MARC 21 authority list is there.
    ASSERT_TRUE(QFile::copy(shipped.filePath(QStringLiteral("marc21_authority_fields.txt")),
                            dir.filePath(QStringLiteral("marc21_authority_fields.txt"))));
    NamingSession s(dir.path());
    // A missing list is no error: it is simply empty, and the records of that format are still
    // shown.
    EXPECT_TRUE(s.session.referenceLists().fieldNames(RecordFormat::Marc21Bibliographic).lines().isEmpty());
    // Its own list would name this field Физическая характеристика, so the RUSMARC name proves the
    // fallback.
    EXPECT_EQ(s.nameShown(marc21Bibliographic(), QStringLiteral("300")), QStringLiteral("Общие примечания"));
    EXPECT_EQ(s.nameShown(unimarcAuthority(), QStringLiteral("200")), QStringLiteral("Заглавие и сведения об ответственности"));
    // The fallback is decided for each format separately. The RUSMARC lists have no name for 008,
    // so this one can only come from the authority list that was copied.
    EXPECT_EQ(s.nameShown(marc21Authority(), QStringLiteral("008")), QStringLiteral("Элементы данных фиксированной длины"));
}

namespace {

// A file of three records in one character set, with bytes between them or not.
struct OffsetCase
{
    const char *name;
    // The position of the character set in the session's options: the cases use 0 for
    // windows-1251, 1 for UTF-8 and 5 for UTF-16LE.
    int charSetIndex;
    QByteArray bom;
    // Kept as plain characters and passed through encode like the records, so that it takes the
    // right number of bytes in each character set. The mark above is already in bytes and is
    // written once, at the front.
    QByteArray between;
    QByteArray (*encode)(const QString &);
};

QByteArray asUtf8(const QString &text)
{
    return text.toUtf8();
}
QByteArray asCp1251(const QString &text)
{
    return Encode(text, "windows-1251");
}
QByteArray asUtf16LE(const QString &text)
{
    // The size counts 16-bit units, hence the doubling. The units are copied as they lie in
    // memory, which is little-endian order on a little-endian machine.
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

} // namespace

TEST(SessionRecordOffsets, EachRecordIsFoundAtTheOffsetOfItsFirstByteInTheFile)
{
    // Cyrillic values make UTF-8 bytes outnumber characters, and a lone LF between records
    // becomes CR LF in the text: neither moves the offsets. A record's span, and so its first
    // byte, begins right after the terminator of the one before, bytes between them included.
    const std::vector<OffsetCase> cases = {
        {"windows-1251", 0, {}, {}, asCp1251},
        {"windows-1251 with line feeds", 0, {}, "\n", asCp1251},
        {"UTF-8", 1, {}, {}, asUtf8},
        {"UTF-8 with its mark and line feeds", 1, "\xEF\xBB\xBF", "\n", asUtf8},
        {"UTF-16LE with its mark", 5, "\xFF\xFE", {}, asUtf16LE},
    };
    for (const OffsetCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QByteArray bytes = c.bom;
        std::vector<qint64> starts;
        for (int n = 1; n <= 3; ++n) {
            // Taken before the bytes in between are added, so from the second record on a line
            // feed counts as the first byte of the record after it. The first start is the length
            // of the mark: 3 for the UTF-8 case that has one, 2 for UTF-16LE, otherwise 0.
            starts.push_back(bytes.size());
            if (n > 1)
                bytes += c.encode(QString::fromLatin1(c.between));
            // The value is joined from two literals because a hex escape takes every hex digit
            // that follows: written in one piece, \x1F and the subfield code a would be read as a
            // single escape.
            bytes += c.encode(RecordText({{QStringLiteral("001"), QStringLiteral("id%1").arg(n)},
                                          {QStringLiteral("200"), QStringLiteral("1 \x1F") + QStringLiteral("aЗаглавие %1").arg(n)}}));
        }
        const QString file = WriteFile(dir.path(), QStringLiteral("three.iso"), bytes);
        OpenSession s;
        // With detection off, the index set next decides how the bytes are read, so each case
        // tests the character set it names. Both are set before the open that depends on them.
        s.session.charsetOptions().setAutodetect(false);
        s.session.charsetOptions().setCharSetIndex(c.charSetIndex);
        s.session.open(file);
        ASSERT_EQ(s.session.recordSpans().count(), 3);
        for (qsizetype n = 1; n <= 3; ++n) {
            // Record numbers start at 1, while the starts and the spans are counted from 0, hence
            // the n - 1 here and below. Both positions taken from a span must lead back to the
            // record it belongs to.
            EXPECT_EQ(s.session.recordByteOffset(n), starts[size_t(n - 1)]) << "record " << n;
            const Span span = s.session.recordSpans().span(n - 1);
            EXPECT_EQ(s.session.recordNumberAt(span.p), n);
            EXPECT_EQ(s.session.recordNumberAt(span.q), n);
        }
        // Numbers just outside 1 to 3 have no offset. The answer is -1 because 0 is a real offset,
        // that of the first record in a file without a mark.
        EXPECT_EQ(s.session.recordByteOffset(0), -1);
        EXPECT_EQ(s.session.recordByteOffset(4), -1);
        // One position past the last span lies in no record. Here 0 can say so, since record
        // numbers start at 1.
        EXPECT_EQ(s.session.recordNumberAt(s.session.recordSpans().span(2).q + 1), 0);
    }
}

TEST(SessionRecordOffsets, EachRecordKnowsItsNodeAndEachNodeItsRecord)
{
    // Record 2 names a parent that is not in the file, so it stays out of the tree; record 4
    // is not a record at all. Records 3 and 5 share an identifier and each has its own node.
    using Corvella::Testing::MakeLinkedRecord;
    // The arguments are the identifier, the identifier of the parent (empty for none) and the
    // title. The stray text ends with the record terminator 0x1D, so it gets a span and a number
    // of its own and the record after it is number 5.
    const QString text = MakeLinkedRecord(QStringLiteral("1"), QString(), QStringLiteral("A"))
        + MakeLinkedRecord(QStringLiteral("2"), QStringLiteral("99"), QStringLiteral("B"))
        + MakeLinkedRecord(QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("C"))
        + QStringLiteral("not a record\x1D")
        + MakeLinkedRecord(QStringLiteral("3"), QString(), QStringLiteral("E"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = WriteFile(dir.path(), QStringLiteral("five.iso"), text.toUtf8());
    OpenSession s;
    s.session.charsetOptions().setAutodetect(false);
    s.session.charsetOptions().setCharSetIndex(1);
    s.session.open(file);
    ASSERT_EQ(s.session.recordSpans().count(), 5);
    // An empty title stands for a record without a node, as for records 2 and 4.
    const QStringList titles = {"A", "", "C", "", "E"};
    for (qsizetype n = 1; n <= 5; ++n) {
        const qint32 node = s.session.nodeOfRecord(n);
        EXPECT_EQ(node >= 0 ? s.session.tree().title(node).toString() : QString(), titles[n - 1]) << n;
        if (node >= 0) {
            // The way back goes by record and not by identifier: records 3 and 5 both have
            // identifier 3, yet the node of record 5 must give 5.
            EXPECT_EQ(s.session.recordOfNode(node), n);
        }
    }
    EXPECT_EQ(s.session.nodeOfRecord(0), -1);
    EXPECT_EQ(s.session.nodeOfRecord(6), -1);
    // Nodes count from 0 and records from 1, so "none" is -1 for a node and 0 for a record.
    EXPECT_EQ(s.session.recordOfNode(-1), 0);
    // Opening with no path only empties the session, and the links between records and nodes must
    // go with the rest: record 1 had a node until now.
    s.session.open(QString());
    EXPECT_EQ(s.session.nodeOfRecord(1), -1);
}

TEST(SessionExport, TheShownRecordOfAnOpenThatReadEverythingIsExportedWithoutTheLineBreakBeforeIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray bytes;
    for (int n = 1; n <= 3; ++n) {
        if (n > 1)
            bytes += '\n';
        bytes += RecordText({{QStringLiteral("001"), QStringLiteral("id%1").arg(n)},
                             {QStringLiteral("200"), QStringLiteral("1 \x1F") + QStringLiteral("aTitle %1").arg(n)}})
                     .toLatin1();
    }
    const QString file = WriteFile(dir.path(), QStringLiteral("three.iso"), bytes);
    OpenSession s;
    OpenOptions options;
    options.tolerant = true;
    s.session.open(file, options);
    // An open ends with the first record shown, and that one has no line feed before it. Record 2
    // is the first that has, so it is selected and then shown before the export, which takes the
    // shown record.
    s.session.selectNode(s.session.nodeOfRecord(2));
    s.session.showSelectedRecord();
    const QString path = dir.filePath(QStringLiteral("one.mrk"));
    const ExportOutcome outcome = s.session.exportRecords(ExportFormat::Mnemonic, path, ExportScope::ShownRecord);
    EXPECT_EQ(outcome.written, 1);
    QFile exported(path);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray text = exported.readAll();
    // Positions inside a record count from its first character, so a line feed left in front would
    // shift every field by one. The full value id2 with the line end right after it shows that the
    // record was read from its true start.
    EXPECT_TRUE(text.contains("=001  id2\n")) << text.constData();
}
