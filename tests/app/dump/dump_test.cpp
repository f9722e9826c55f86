/*
 * Runs the dump command inside the test process and checks what it prints. Each test gives RunDump
 * a list of arguments and temporary files as its two streams; the helper parses each line of
 * standard output as one JSON object, and the test picks lines by their "type". Input comes from
 * the corpus folder, where tests skip themselves when it is absent, or from records built here and
 * written into a temporary folder. The exit statuses checked are 0 for success, 1 for a file that
 * cannot be read or written, 2 for bad arguments and 3 for a search that could not check some
 * records.
 */
#include "app/dump/dumpsession.h"
#include "../../corpusfolder.h"
#include "../../codes/namedsubfieldfields.h"
#include "../../loading/loadingtestdata.h"
#include "codes/codetables.h"
#include "view/recordgrid.h"
#include "../../writetargets.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <map>

#include <sys/stat.h>

using namespace Corvella;

namespace {

// What one run left behind: its exit status, its JSON lines in the order printed, and the raw
// bytes of its error stream. Tests of order use lines directly; the others go through ofType.
struct DumpResult
{
    int status = -1;
    QList<QJsonObject> lines;
    QByteArray errors;

    // Keeps the printed order, so value(0) of the result is the first line of that type.
    // QList::value gives an empty object when there is none, so a missing line fails the
    // comparison that follows instead of reading out of range.
    QList<QJsonObject> ofType(const char *type) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &o : lines) {
            if (o.value("type").toString() == QLatin1String(type))
                found.append(o);
        }
        return found;
    }
};

QByteArray readAll(FILE *file)
{
    // The run has just written to this stream and left its position at the end. Going back to the
    // start is needed to read it at all, and C requires a repositioning between writing and
    // reading one stream.
    std::rewind(file);
    QByteArray bytes;
    char buffer[65536];
    size_t n;
    // Reads until fread gives nothing: an output of 150,000 bytes arrives as 65,536, 65,536 and
    // 18,928. Appending with the count keeps NUL bytes.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, qsizetype(n));
    return bytes;
}

DumpResult runDump(QStringList arguments)
{
    // RunDump takes the arguments as a program gets them, with the program's name first; the tests
    // give only what follows it.
    arguments.prepend(QStringLiteral("corvella-dump"));
    FILE *out = std::tmpfile();
    FILE *err = std::tmpfile();
    DumpResult result;
    result.status = RunDump(arguments, out, err);
    // Splitting after the last line break leaves an empty piece, which is skipped. A line that is
    // not JSON fails the test here but still adds an empty object, because a function returning a
    // value can use EXPECT and not ASSERT. The streams are read before fclose, which deletes a
    // temporary file.
    for (const QByteArray &line : readAll(out).split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
        result.lines.append(doc.object());
    }
    result.errors = readAll(err);
    std::fclose(out);
    std::fclose(err);
    return result;
}

QString corpus(const char *name)
{
    return QStringLiteral(CORVELLA_CORPUS_DIR "/") + QLatin1String(name);
}

const QString DataDir = QStringLiteral(CORVELLA_DATA_DIR "/Setting");

// The lines of an open with --progress: each kind in the order the open comes to it.
void expectLinesInTheOrderOfTheOpen(const DumpResult &r)
{
    // Runs of one type collapse into a single entry: 81 row lines count as one "row". "progress"
    // stands three times in the expected list because other lines come between its runs.
    QStringList kinds;
    for (const QJsonObject &o : r.lines) {
        const QString type = o.value("type").toString();
        if (kinds.isEmpty() || kinds.last() != type)
            kinds.append(type);
    }
    EXPECT_EQ(kinds, (QStringList{"progress", "charset", "text", "spans", "progress", "row", "grid", "progress",
                                  "node", "counter"}))
        << kinds.join(',').toStdString();
    const QList<QJsonObject> progress = r.ofType("progress");
    // Guards first() and last(), which need a list that is not empty. ASSERT leaves this helper
    // only; the calling test goes on.
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first().value("label").toString(), "File Open  ");
    EXPECT_EQ(progress.last().value("label").toString(), "Finish  ");
    EXPECT_EQ(progress.last().value("gauge").toInt(), 100);
}

// One column of a grid line's rows, the title included.
QStringList gridColumn(const QJsonObject &grid, int column)
{
    // The result has one entry per grid row, so its index is the row: 0 the title, 1 the leader, 2
    // the first field. Columns used by the tests are 1 for Name, 2 for Code and 4 for Value.
    QStringList cells;
    for (const QJsonValue &row : grid.value("rows").toArray())
        cells << row.toArray()[column].toString();
    return cells;
}

// A record as catalogues export them: 001, 100 $a with the character-set codes, a link to the
// set (461 $1 001...) when given, and the title.
QString exportedRecord(const QString &codes, const QString &id, const QString &set, const QString &title)
{
    // The link field is two blank indicators, a delimiter, the subfield code "1", the tag "001"
    // and the identifier, so the set "RU\set" gives "1001RU\set" after the delimiter. The link
    // goes in before the title on purpose: 461 before 200 is what lets a test tell record order
    // from tag order.
    std::vector<Test::TestField> fields = {{QStringLiteral("001"), id},
                                           {QStringLiteral("100"), Test::SubfieldA(Test::Data100(codes))}};
    if (!set.isEmpty())
        fields.emplace_back(QStringLiteral("461"),
                            QStringLiteral("  ") + QChar(SubfieldDelimiter) + QStringLiteral("1001") + set);
    fields.emplace_back(QStringLiteral("200"), Test::SubfieldA(title));
    return Test::RecordText(fields);
}

// A multi-volume set as catalogues export it: a volume, the set, the second volume, and a book
// of its own.
QString setWithVolumes(const QString &codes)
{
    // The first volume stands before the set it names, so the tree can come out right only if a
    // link to a later record is followed. The book has no link and must stay a root of its own.
    return exportedRecord(codes, QStringLiteral("RU\\v1"), QStringLiteral("RU\\set"), QStringLiteral("Вып. 1"))
        + exportedRecord(codes, QStringLiteral("RU\\set"), {}, QStringLiteral("Собрание"))
        + exportedRecord(codes, QStringLiteral("RU\\v2"), QStringLiteral("RU\\set"), QStringLiteral("Вып. 2"))
        + exportedRecord(codes, QStringLiteral("RU\\book"), {}, QStringLiteral("Книга"));
}

// Writes text into dir in the character set that converter names; gives the file's path.
QString writeText(const QTemporaryDir &dir, const QString &text, const char *converter)
{
    // The file name is fixed, so two calls with one folder give the same path, and the second text
    // takes the place of the first.
    return Test::WriteFile(dir.path(), QStringLiteral("written.iso"), Test::Encode(text, converter));
}

} // namespace

// Follows one real file from character set to tree to grid. The text length, row count and node
// count are fixed numbers of that file and change only with it.
TEST(Dump, MultiVolumeSetInWindows1251)
{
    CORVELLA_SKIP_WITHOUT_CORPUS();
    const DumpResult r = runDump({"--data", DataDir, corpus("rusmarc-cp1251-nlr-test1-81rec.iso")});
    ASSERT_EQ(r.status, 0) << r.errors.constData();
    EXPECT_TRUE(r.ofType("message").isEmpty());
    const QJsonObject charset = r.ofType("charset").value(0);
    EXPECT_EQ(charset.value("index").toInt(), 0);
    EXPECT_EQ(charset.value("entry").toString(), "ASCII: windows-1251");
    EXPECT_EQ(r.ofType("text").value(0).value("length").toInt(), 78096);

    // 81 records, 39 of them volumes whose 461 names a set record of the file.
    const QList<QJsonObject> rows = r.ofType("row");
    // An assertion, because the lines below index the list; with no rows they would read out of
    // range.
    ASSERT_EQ(rows.size(), 81);
    const QJsonArray first = rows[0].value("cells").toArray();
    // Cell 0 is the row number from 0, cell 2 the record's identifier, cell 4 the identifier of
    // the set it names and cell 8 the record text, which ends with the ISO 2709 record terminator
    // 0x1D.
    EXPECT_EQ(first[0].toString(), "0");
    EXPECT_EQ(first[2].toString(), "RU\\NLR\\bibl\\3415");
    EXPECT_EQ(first[4].toString(), "RU\\NLR\\bibl\\5996");
    EXPECT_EQ(first[7].toString(), QString::fromUtf8("Вып. 13."));
    EXPECT_TRUE(first[8].toString().endsWith(QChar(0x1D)));

    const QList<QJsonObject> nodes = r.ofType("node");
    ASSERT_EQ(nodes.size(), 81);
    // The first row of the file is a volume, yet the first node is its set: the tree puts the set
    // at depth 0 and the volume below it at depth 1.
    EXPECT_EQ(nodes[0].value("caption").toString(), QString::fromUtf8("RU\\NLR\\bibl\\5996=Задачи и этюды"));
    EXPECT_EQ(nodes[1].value("caption").toString(), QString::fromUtf8("RU\\NLR\\bibl\\3415=Вып. 13."));
    EXPECT_EQ(nodes[1].value("depth").toInt(), 1);
    int volumes = 0;
    for (const QJsonObject &n : nodes)
        volumes += n.value("depth").toInt() == 1;
    EXPECT_EQ(volumes, 39);
    EXPECT_EQ(r.ofType("counter").value(0).value("text").toString(), QString::fromUtf8("Кол-во записей = 81"));

    // The build shows the first node's record, sorted by tag, with field names.
    const QJsonObject grid = r.ofType("grid").value(0);
    // The key is null because this grid comes from the open itself; a grid asked for with --record
    // carries the identifier asked for.
    EXPECT_TRUE(grid.value("key").isNull());
    const QJsonArray gridRows = grid.value("rows").toArray();
    EXPECT_EQ(gridRows[0].toArray(), (QJsonArray{"N", "Name", "Code", "II", "Value"}));
    EXPECT_EQ(gridRows[1].toArray()[1].toString(), "Marker");
    EXPECT_EQ(gridRows[2].toArray()[2].toString(), "001");
    EXPECT_EQ(gridRows[2].toArray()[4].toString(), "RU\\NLR\\bibl\\5996");
    EXPECT_FALSE(gridRows[2].toArray()[1].toString().isEmpty());
    // The counter leaves out the title row but counts the leader row, hence the size less 1. The
    // detail equals the value of row 1, so the leader row is the current one after the open.
    EXPECT_EQ(grid.value("counter").toString(), QStringLiteral("Кол-во строк = %1").arg(gridRows.size() - 1));
    EXPECT_EQ(grid.value("detail").toString(), gridRows[1].toArray()[4].toString());
}

TEST(Dump, OrderOfLinesFollowsTheOpen)
{
    CORVELLA_SKIP_WITHOUT_CORPUS();
    const DumpResult r = runDump({"--progress", corpus("rusmarc-cp1251-nlr-test2.iso")});
    ASSERT_EQ(r.status, 0);
    expectLinesInTheOrderOfTheOpen(r);
}

TEST(Dump, DetectsUtf8AndShowsChosenRecords)
{
    CORVELLA_SKIP_WITHOUT_CORPUS();
    const DumpResult r = runDump({"--summary", "--unsorted", "--no-names", "--record", "RU/SPbGUKI/0314463",
                                  "--record", "no such id", corpus("rusmarc-utf8-marc4s-galsworthy-36rec.iso")});
    // --summary holds back the row and node lines. The grids are one from the open and one for
    // each --record, in the order given, so the chosen records stand at indexes 1 and 2.
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.ofType("charset").value(0).value("entry").toString(), "UTF-8");
    EXPECT_TRUE(r.ofType("row").isEmpty());
    EXPECT_TRUE(r.ofType("node").isEmpty());
    const QList<QJsonObject> grids = r.ofType("grid");
    ASSERT_EQ(grids.size(), 3);
    EXPECT_EQ(grids[1].value("key").toString(), "RU/SPbGUKI/0314463");
    const QJsonArray shown = grids[1].value("rows").toArray();
    EXPECT_EQ(shown[2].toArray()[4].toString(), "RU/SPbGUKI/0314463");
    // The title row keeps its "Name" heading, so it is let through by comparing it with row 0; the
    // other rows must have an empty name, the leader row included.
    for (const QJsonValue &row : shown)
        EXPECT_TRUE(row.toArray()[1].toString().isEmpty() || row == shown[0]);
    // A key that no node has leaves the view empty.
    EXPECT_EQ(grids[2].value("counter").toString(), QString::fromUtf8("Кол-во строк = 0"));
    // The two rows left are the title row and the one empty row of a reset grid.
    EXPECT_EQ(grids[2].value("rows").toArray().size(), 2);
}

TEST(Dump, RecordsAfterLineBreaksAreReportedOnceEach)
{
    CORVELLA_SKIP_WITHOUT_CORPUS();
    // Every record but the first begins with the line break after the previous one.
    const DumpResult r = runDump({"--summary", corpus("unimarc-utf8-bncf-5rec-lf-between.mrc")});
    ASSERT_EQ(r.status, 0);
    const QList<QJsonObject> messages = r.ofType("message");
    // Five records give four messages, since the first one begins where it should. The counter of
    // 1 below shows that the four reported records are left out of the catalogue.
    ASSERT_EQ(messages.size(), 4);
    for (const QJsonObject &m : messages)
        EXPECT_EQ(m.value("text").toString(), QString::fromUtf8("Списки не равны"));
    EXPECT_EQ(r.ofType("counter").value(0).value("text").toString(), QString::fromUtf8("Кол-во записей = 1"));
}

TEST(Dump, ExplicitCharacterSetsAndCodePages)
{
    CORVELLA_SKIP_WITHOUT_CORPUS();
    const QString file = corpus("rusmarc-cp866-viniti-zero-indlen.marc");
    const DumpResult dos = runDump({"--summary", "--charset", "2", file});
    ASSERT_EQ(dos.status, 0);
    EXPECT_TRUE(dos.ofType("message").isEmpty());
    EXPECT_EQ(dos.ofType("charset").value(0).value("index").toInt(), 2);
    const DumpResult codePage = runDump({"--summary", "--codepage", "866", file});
    ASSERT_EQ(codePage.status, 0);
    // Compares the whole grid lines, rows, counter and detail together. Entry 2 of the list and
    // code page 866 must therefore decode the file alike, not just both succeed.
    EXPECT_EQ(codePage.ofType("grid").value(0), dos.ofType("grid").value(0));
}

// The same behaviours on files written here, so that a clone without the corpus tests them too.

TEST(Dump, SetWithItsVolumesInTheCharacterSetOfField100)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The character-set codes in field 100 agree with the encoding the file is written in, and no
    // --charset is given, so the open has to find the set by itself. The expected index and entry
    // are those of the character-set list.
    const struct
    {
        const char *codes;
        const char *written;
        int index;
        const char *entry;
    } cases[] = {
        {"0189", "windows-1251", 0, "ASCII: windows-1251"},
        {"50  ", "UTF-8", 1, "UTF-8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.written);
        const QString text = setWithVolumes(QString::fromLatin1(c.codes));
        const QString file = writeText(dir, text, c.written);
        const DumpResult r = runDump({"--data", DataDir, file});
        ASSERT_EQ(r.status, 0) << r.errors.constData();
        EXPECT_TRUE(r.ofType("message").isEmpty());
        const QJsonObject charset = r.ofType("charset").value(0);
        EXPECT_EQ(charset.value("index").toInt(), c.index);
        EXPECT_EQ(charset.value("entry").toString(), c.entry);
        // Counts characters, not bytes: the Cyrillic letters take two bytes each in UTF-8 and one
        // in windows-1251, and the expected number is the size of the decoded text in both cases.
        EXPECT_EQ(r.ofType("text").value(0).value("length").toInt(), text.size());

        // One row per record in file order: the volume before its set.
        const QList<QJsonObject> rows = r.ofType("row");
        ASSERT_EQ(rows.size(), 4);
        const QJsonArray first = rows[0].value("cells").toArray();
        EXPECT_EQ(first[0].toString(), "0");
        EXPECT_EQ(first[2].toString(), "RU\\v1");
        EXPECT_EQ(first[4].toString(), "RU\\set");
        EXPECT_EQ(first[7].toString(), QStringLiteral("Вып. 1"));
        EXPECT_TRUE(first[8].toString().endsWith(QChar(RecordTerminator)));

        // Depth and caption are joined into one string, such as "1 RU\v1=Вып. 1", so that a single
        // comparison covers order, nesting and text. The volumes follow their set in file order,
        // and the book comes after them.
        QStringList nodes;
        for (const QJsonObject &n : r.ofType("node"))
            nodes << QString::number(n.value("depth").toInt()) + u' ' + n.value("caption").toString();
        EXPECT_EQ(nodes, QStringList({QStringLiteral("0 RU\\set=Собрание"), QStringLiteral("1 RU\\v1=Вып. 1"),
                                      QStringLiteral("1 RU\\v2=Вып. 2"), QStringLiteral("0 RU\\book=Книга")}));
        EXPECT_EQ(r.ofType("counter").value(0).value("text").toString(), QStringLiteral("Кол-во записей = 4"));

        // The build shows the first node's record, the set's, sorted by tag, with field names.
        const QJsonObject grid = r.ofType("grid").value(0);
        EXPECT_TRUE(grid.value("key").isNull());
        // The set's own record has no 461, so three fields remain. With the title and leader rows
        // that makes five entries, and a counter of 4.
        EXPECT_EQ(gridColumn(grid, 2), QStringList({"Code", "000", "001", "100", "200"}));
        const QStringList values = gridColumn(grid, 4);
        ASSERT_EQ(values.size(), 5);
        EXPECT_EQ(values[2], "RU\\set");
        EXPECT_EQ(values[4], QStringLiteral("$aСобрание"));
        const QStringList names = gridColumn(grid, 1);
        EXPECT_EQ(names[1], "Marker");
        // The wording of the name belongs to the list in the data folder, so only its presence is
        // checked. The leader's "Marker" is fixed text and is compared in full.
        EXPECT_FALSE(names[2].isEmpty());
        EXPECT_EQ(grid.value("counter").toString(), QStringLiteral("Кол-во строк = 4"));
        EXPECT_EQ(grid.value("detail").toString(), values[1]);
    }
}

// Repeats the check of the order on a written file. With four records each type of line still
// appears, which the expected list needs.
TEST(Dump, OrderOfLinesFollowsTheOpenOfAFileWrittenHere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = writeText(dir, setWithVolumes(QStringLiteral("0189")), "windows-1251");
    const DumpResult r = runDump({"--progress", file});
    ASSERT_EQ(r.status, 0);
    expectLinesInTheOrderOfTheOpen(r);
}

TEST(Dump, ShowsChosenRecordsUnsortedWithoutNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = writeText(dir, setWithVolumes(QStringLiteral("50  ")), "UTF-8");
    // No node has the second key, so this run covers both a record that is found and one that is
    // not.
    const DumpResult r = runDump({"--summary", "--unsorted", "--no-names", "--data", DataDir, "--record", "RU\\v2",
                                  "--record", "no such id", file});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.ofType("charset").value(0).value("entry").toString(), "UTF-8");
    EXPECT_TRUE(r.ofType("row").isEmpty());
    EXPECT_TRUE(r.ofType("node").isEmpty());
    const QList<QJsonObject> grids = r.ofType("grid");
    ASSERT_EQ(grids.size(), 3);
    EXPECT_EQ(grids[1].value("key").toString(), "RU\\v2");
    // The volume's fields in record order: its link before its title.
    EXPECT_EQ(gridColumn(grids[1], 2), QStringList({"Code", "000", "001", "100", "461", "200"}));
    EXPECT_EQ(gridColumn(grids[1], 4)[2], "RU\\v2");
    // Without names the leader row loses its "Marker" too; the heading stays. The list has six
    // entries: the title, the leader and four fields.
    EXPECT_EQ(gridColumn(grids[1], 1), QStringList({"Name", "", "", "", "", ""}));
    // A key that no node has leaves the view empty.
    EXPECT_EQ(grids[2].value("counter").toString(), QStringLiteral("Кол-во строк = 0"));
    EXPECT_EQ(grids[2].value("rows").toArray().size(), 2);
}

TEST(Dump, RecordsAfterLineBreaksOfAFileWrittenHereAreReportedOnceEach)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString text;
    // Each record is followed by a line break, so the second and third begin with one and are
    // reported. The break after the last record has no record behind it and gives no message:
    // three records, two messages.
    for (const char *id : {"RU\\1", "RU\\2", "RU\\3"})
        text += exportedRecord(QStringLiteral("50  "), QString::fromLatin1(id), {}, QStringLiteral("Книга")) + u'\n';
    const QString file = writeText(dir, text, "UTF-8");
    const DumpResult r = runDump({"--summary", file});
    ASSERT_EQ(r.status, 0);
    const QList<QJsonObject> messages = r.ofType("message");
    ASSERT_EQ(messages.size(), 2);
    for (const QJsonObject &m : messages)
        EXPECT_EQ(m.value("text").toString(), QStringLiteral("Списки не равны"));
    EXPECT_EQ(r.ofType("counter").value(0).value("text").toString(), QStringLiteral("Кол-во записей = 1"));
}

TEST(Dump, ListEntryAndCodePageOfTheSameCharacterSetShowTheSameRecord)
{
    // A DOS file whose field 100 says windows-1251: either choice reads it as it is written.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The text is stored in code page 866 while its field 100 claims windows-1251. Reading the
    // title correctly therefore proves that an explicit choice outweighs the record's own codes.
    const QString file = writeText(dir, setWithVolumes(QStringLiteral("0189")), "IBM866");
    const DumpResult entry = runDump({"--summary", "--charset", "2", file});
    ASSERT_EQ(entry.status, 0);
    EXPECT_TRUE(entry.ofType("message").isEmpty());
    EXPECT_EQ(entry.ofType("charset").value(0).value("index").toInt(), 2);
    // Row 4 is field 200 of the set: title row, 000, 001, 100, 200. value() gives an empty string
    // when the row is missing, so the comparison fails instead of reading past the end.
    EXPECT_EQ(gridColumn(entry.ofType("grid").value(0), 4).value(4), QStringLiteral("$aСобрание"));
    const DumpResult codePage = runDump({"--summary", "--codepage", "866", file});
    ASSERT_EQ(codePage.status, 0);
    EXPECT_TRUE(codePage.ofType("message").isEmpty());
    EXPECT_EQ(codePage.ofType("grid").value(0), entry.ofType("grid").value(0));
}

// Help and version are plain text, so these cases call RunDump directly; the runDump helper would
// try to parse them as JSON. There is no skip for an absent corpus: the expected results do not
// depend on the file named in the arguments being there.
TEST(Dump, HelpAndVersionGoToStandardOutputAndAnUnknownOptionToTheErrorStreamWithStatusTwo)
{
    struct Case
    {
        QStringList arguments;
        int status;
        // What standard output and the error stream start with.
        QByteArray out;
        QByteArray err;
    };
    const QString file = corpus("rusmarc-cp1251-nlr-test2.iso");
    // The order of arguments does not matter for help, which also wins over a valid --charset and
    // a file. An unknown option wins over help, even when it comes after it.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: corvella-dump", ""},
        {{"-h"}, 0, "Usage: corvella-dump", ""},
        {{"--charset", "1", "--help", file}, 0, "Usage: corvella-dump", ""},
        {{"--version"}, 0, "corvella-dump " CORVELLA_TEST_VERSION "\n", ""},
        {{"--bogus", file}, 2, "", "corvella-dump: unknown option --bogus\nUsage: corvella-dump"},
        {{"--help", "--bogus"}, 2, "", "corvella-dump: unknown option --bogus\nUsage: corvella-dump"},
    };
    for (const Case &c : cases) {
        QStringList arguments = c.arguments;
        arguments.prepend(QStringLiteral("corvella-dump"));
        FILE *out = std::tmpfile();
        FILE *err = std::tmpfile();
        const int status = RunDump(arguments, out, err);
        const QByteArray printed = readAll(out);
        const QByteArray errors = readAll(err);
        std::fclose(out);
        std::fclose(err);
        const std::string what = c.arguments.join(u' ').toStdString();
        EXPECT_EQ(status, c.status) << what;
        // Every text starts with an empty string, so startsWith alone would accept output where
        // none is expected. Comparing the two isEmpty() results closes that gap: an expected empty
        // stream must really be empty.
        EXPECT_TRUE(printed.startsWith(c.out) && (c.out.isEmpty() == printed.isEmpty())) << what << ": " << printed.constData();
        EXPECT_TRUE(errors.startsWith(c.err) && (c.err.isEmpty() == errors.isEmpty())) << what << ": " << errors.constData();
    }
}

// A MARC 21 record in MARC-8 (leader/09 blank, a mark written before its letter, Cyrillic by
// escapes) becomes a UTF-8 record in one step: leader/09 "a", the letters composed, and an open
// of the export finds UTF-8 and the same text.
TEST(Dump, TheExportOfAMarc8FileIsUtf8)
{
    // The literals are split after "\x1F" because a hexadecimal escape takes in all hex digits
    // that follow: unsplit, the "aD" and the "b" would become part of the escape instead of a
    // subfield code and its text.
    const QList<QByteArray> fields{"1", "240101s2024    gw            000 0 ger d",
                                   "10\x1F" "aD\xE8usseldorf :\x1F" "b\x1B(NwOJNA\x1B(B"};
    const char *const tags[] = {"001", "008", "245"};
    QByteArray directory;
    QByteArray data;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // Each directory entry is the tag, a length of four digits that includes the field
        // terminator, and a start of five digits. The field "1" gives "001", "0002", "00000", and
        // the next field starts at 2.
        directory += tags[i] + QByteArray::number(fields[i].size() + 1).rightJustified(4, '0')
                     + QByteArray::number(data.size()).rightJustified(5, '0');
        data += fields[i] + '\x1E';
    }
    directory += '\x1E';
    // The data begins after the 24 characters of the leader and the directory with its terminator:
    // three entries of 12 plus 1 make 37, so the base address is 61, written "00061". The record
    // length adds the data and 1 for the record terminator.
    const QByteArray base = QByteArray::number(24 + directory.size()).rightJustified(5, '0');
    const QByteArray length = QByteArray::number(24 + directory.size() + data.size() + 1).rightJustified(5, '0');
    // The pieces make exactly 24 characters: 5 for the length, 7, 5 for the base address, 7. The
    // second blank after "nam" falls on position 9, the one the export has to change to "a".
    const QByteArray record = length + "nam  22" + base + " i 4500" + directory + data + '\x1D';
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("marc8.mrc"));
    const QString output = dir.filePath(QStringLiteral("utf8.mrc"));
    QFile file(input);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(record);
    file.close();

    const DumpResult exported = runDump({"--summary", "--export", "iso2709", "--output", output, "--data", DataDir, input});
    // No character set is chosen in the arguments, so this also checks that MARC-8 is found from
    // the record itself.
    EXPECT_EQ(exported.ofType("charset").value(0).value("entry").toString(), QStringLiteral("MARC-8"));
    EXPECT_EQ(exported.ofType("export").value(0).value("written").toInt(), 1);
    QFile written(output);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_EQ(bytes.at(9), 'a');
    // The input has the mark before the "u"; the output must have the single letter "ü". The
    // delimiter between the two subfields has to come through unchanged.
    EXPECT_TRUE(bytes.contains(QStringLiteral("Düsseldorf :\x1F" "bВойна").toUtf8())) << bytes.constData();

    // --text adds the decoded text itself to the text line, which otherwise tells only about its
    // length. Opening the export again checks that the new leader byte and the new encoding agree.
    const DumpResult reopened = runDump({"--summary", "--text", "--data", DataDir, output});
    EXPECT_EQ(reopened.ofType("charset").value(0).value("entry").toString(), QStringLiteral("UTF-8"));
    EXPECT_TRUE(reopened.ofType("text").value(0).value("value").toString().contains(QStringLiteral("Düsseldorf")));
}

TEST(Dump, ExitStatusForBadArgumentsAndUnreadableFiles)
{
    const DumpResult noFile = runDump({});
    EXPECT_EQ(noFile.status, 2);
    EXPECT_TRUE(noFile.errors.contains("Usage"));
    // Charset 18 is refused as an argument, so the status is 2 and not the 1 of a file that cannot
    // be read.
    EXPECT_EQ(runDump({"--charset", "18", corpus("rusmarc-cp1251-nlr-test2.iso")}).status, 2);
    EXPECT_EQ(runDump({"--bogus", corpus("rusmarc-cp1251-nlr-test2.iso")}).status, 2);

    const DumpResult missing = runDump({corpus("no-such-file.iso")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.errors.contains("no-such-file.iso"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder with the name of a record file exists, so a check for existence alone would let it
    // pass; reading it must still end with status 1 and its name in the message.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.iso"));
    const DumpResult folder = runDump({dir.filePath("folder.iso")});
    EXPECT_EQ(folder.status, 1);
    EXPECT_TRUE(folder.errors.contains("folder.iso"));
}

namespace {

// Three small records in windows-1251, written into dir.
QString writeRecords(const QTemporaryDir &dir, const QByteArray &bytes)
{
    // The name is the same on each call: a second call with one folder gives the same path and
    // replaces the records a test wrote there before.
    return Test::WriteFile(dir.path(), QStringLiteral("records.iso"), bytes);
}

// The text is pure ASCII, so byte offsets and text positions coincide, and tests can compute
// either from the bytes. The records have no field 100 and no 008, hence nothing that states their
// character set; the export test relies on that.
QByteArray threeRecords()
{
    QByteArray bytes;
    for (const char *key : {"RU\\1", "RU\\2", "RU\\3"}) {
        const QString record = Test::RecordText({{QStringLiteral("001"), QString::fromLatin1(key)},
                                                 {QStringLiteral("200"), Test::SubfieldA(QStringLiteral("Title"))}});
        bytes += record.toLatin1();
    }
    return bytes;
}

} // namespace

TEST(Dump, UnreadableGroupListIsReportedAndTheRecordsAreStillPrinted)
{
    // rm_groups.txt is a folder: the window reports it and goes on with the default groups;
    // the dump says so on the error stream and prints the records.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // mkpath creates the last part of the path as a folder too, which is how the list comes to
    // exist without being readable as a file.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Setting/rm_groups.txt")));
    const DumpResult r = runDump({"--data", dir.filePath("Setting"), writeRecords(dir, threeRecords())});
    EXPECT_EQ(r.status, 0) << r.errors.constData();
    EXPECT_TRUE(r.errors.contains("rm_groups.txt")) << r.errors.constData();
    // Three nodes without --summary show that the failed list changes the error stream only,
    // neither the tree nor the exit status.
    EXPECT_EQ(r.ofType("node").size(), 3);
    EXPECT_EQ(r.ofType("counter").value(0).value("text").toString(), QString::fromUtf8("Кол-во записей = 3"));
}

TEST(Dump, CodeTablesThatAreDevicesOrFifosAreReportedAtOnceAndTheRecordsStillPrinted)
{
    // A table linked to /dev/zero would be read without end, a FIFO waited on: each is named on
    // the error stream, and the dump goes on.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Ends with a slash, because the links below and the expected message join it directly with a
    // file name.
    const QString codes = dir.filePath(QStringLiteral("Setting/codes/"));
    ASSERT_TRUE(QDir().mkpath(codes));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), codes + QStringLiteral("zero.txt")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(codes + QStringLiteral("fifo.txt")).constData(), 0600), 0);
    const DumpResult r = runDump({"--summary", "--codes", "--data", dir.filePath("Setting"), writeRecords(dir, threeRecords())});
    EXPECT_EQ(r.status, 0) << r.errors.constData();
    for (const char *name : {"fifo.txt", "zero.txt"}) {
        // Both values go into one arg() call, which fills the places in a single pass; a percent
        // sign in the folder's path is then not taken for a place of its own.
        const QString line = QStringLiteral("corvella-dump: Не удаётся открыть файл \"%1%2\": это не обычный файл, а канал, устройство или сокет\n")
                                 .arg(codes, QLatin1String(name));
        EXPECT_TRUE(r.errors.contains(line.toUtf8())) << r.errors.constData();
    }
    EXPECT_EQ(r.ofType("counter").value(0).value("text").toString(), QString::fromUtf8("Кол-во записей = 3"));
}

TEST(Dump, PathTheSystemCannotLookUpGivesItsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // With the extension the name has 304 characters, beyond the 255 bytes that common file
    // systems allow for one name. The lookup then fails with ENAMETOOLONG, and that reason has to
    // be shown rather than that of a missing file.
    const QString path = dir.filePath(QString(300, u'a') + QStringLiteral(".iso"));
    const DumpResult r = runDump({path});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.errors.contains(qt_error_string(ENAMETOOLONG).toLocal8Bit())) << r.errors.constData();
    EXPECT_FALSE(r.errors.contains("No such file")) << r.errors.constData();
}

TEST(Dump, ProblemsOptionTellsWhereTheTextWasCutAtNul)
{
    // A NUL in the second of three records: one record is shown. Only --problems says why.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray bytes = threeRecords();
    // indexOf finds the last byte of the first record, so adding 30 reaches byte 29 of the second,
    // counted from 0. That is past its 24-byte leader and inside its directory; the first record
    // stays whole, which gives the expected count of 1.
    const qsizetype nul = bytes.indexOf('\x1D') + 30;
    bytes[nul] = '\0';
    const QString path = writeRecords(dir, bytes);

    const DumpResult plain = runDump({"--summary", path});
    ASSERT_EQ(plain.status, 0);
    EXPECT_TRUE(plain.ofType("problem").isEmpty());
    EXPECT_EQ(plain.ofType("counter").value(0).value("text").toString(), QString::fromUtf8("Кол-во записей = 1"));

    const DumpResult told = runDump({"--summary", "--problems", path});
    ASSERT_EQ(told.status, 0);
    const QList<QJsonObject> problems = told.ofType("problem");
    ASSERT_FALSE(problems.isEmpty());
    EXPECT_EQ(problems[0].value("kind").toString(), QStringLiteral("text-cut-at-nul"));
    // Text position and byte offset are equal here only because the records are ASCII. The bytes
    // not shown are counted from the NUL itself, so they include it and the rest of the file.
    EXPECT_EQ(problems[0].value("textPosition").toInteger(), nul);
    EXPECT_EQ(problems[0].value("nulByteOffset").toInteger(), nul);
    EXPECT_EQ(problems[0].value("bytesNotShown").toInteger(), bytes.size() - nul);
    // Right after the text it concerns; the problems list after the counter, the cut among
    // its findings; everything else as without the option.
    QList<QJsonObject> others = told.lines;
    const qsizetype at = others.indexOf(problems[0]);
    // Makes sure there is a line before the cut, since the next check reads the one at index at -
    // 1.
    ASSERT_GT(at, 0);
    EXPECT_EQ(others[at - 1].value("type").toString(), QStringLiteral("text"));
    const qsizetype counter = others.indexOf(told.ofType("counter").value(0));
    bool listsTheCut = false;
    // From the counter to the end there may be nothing but problem lines. Among them the cut must
    // turn up once more as bytes between records at the same offset, which the flag collects.
    for (qsizetype i = counter + 1; i < others.size(); ++i) {
        EXPECT_EQ(others[i].value("type").toString(), QStringLiteral("problem"));
        listsTheCut = listsTheCut || (others[i].value("kind").toString() == u"bytes-between-records" && others[i].value("offset").toInteger() == nul);
    }
    EXPECT_TRUE(listsTheCut);
    // With the problem lines taken out, the run must equal the one without the option, line by
    // line: --problems may add lines but not change or move others.
    others.removeIf([](const QJsonObject &line) { return line.value("type").toString() == u"problem"; });
    EXPECT_EQ(others, plain.lines);

    // A whole file has no line about a cut.
    for (const QJsonObject &line : runDump({"--problems", writeRecords(dir, threeRecords())}).ofType("problem"))
        EXPECT_NE(line.value("kind").toString(), QStringLiteral("text-cut-at-nul"));
}

TEST(Dump, TolerantReadsRecordsAfterLineBreaksAndTheProblemLinesSayWhichAndWhere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray bytes = threeRecords();
    // Gives the first byte of the second record. After the insertion that place holds the line
    // feed, so the offset expected below is that of the stray byte, not of the record after it.
    const qsizetype second = bytes.indexOf('\x1D') + 1;
    bytes.insert(second, "\n");
    const QString path = writeRecords(dir, bytes);
    const DumpResult strict = runDump({"--summary", "--problems", path});
    const DumpResult tolerant = runDump({"--summary", "--problems", "--tolerant", path});
    // Just the second record has a stray byte before it, so the strict run loses that one and
    // still takes the third: two of three. The tolerant run keeps all three.
    EXPECT_EQ(strict.ofType("counter").value(0).value("text").toString(), QString::fromUtf8("Кол-во записей = 2"));
    EXPECT_EQ(tolerant.ofType("counter").value(0).value("text").toString(), QString::fromUtf8("Кол-во записей = 3"));
    // Stays empty when no such line is printed, and the record number then reads as 0 and fails
    // the check for 2.
    QJsonObject between;
    for (const QJsonObject &line : tolerant.ofType("problem")) {
        if (line.value("kind").toString() == u"bytes-between-records")
            between = line;
    }
    EXPECT_EQ(between.value("record").toInteger(), 2);
    EXPECT_EQ(between.value("offset").toInteger(), second);
    EXPECT_EQ(between.value("id").toString(), QStringLiteral("RU\\2"));
    EXPECT_EQ(between.value("tag").toString(), QString());
    EXPECT_TRUE(between.value("text").toString().endsWith(QString::fromUtf8("пропущены")));
}

TEST(Dump, ExportWritesEveryRecordAndSaysWhatItWrote)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString input = writeRecords(dir, threeRecords());
    const QString output = dir.filePath(QStringLiteral("out.json"));
    // Run without the export so that its lines can serve as the expected beginning of the second
    // run.
    const DumpResult plain = runDump({"--summary", input});
    const DumpResult r = runDump({"--summary", "--export", "json", "--output", output, input});
    ASSERT_EQ(r.status, 0) << r.errors.constData();
    // The open's own lines stay as they are; the export's come after them.
    ASSERT_EQ(r.lines.mid(0, plain.lines.size()), plain.lines);
    const QList<QJsonObject> exported = r.ofType("export");
    ASSERT_EQ(exported.size(), 1);
    EXPECT_EQ(exported[0].value("written").toInt(), 3);
    EXPECT_EQ(exported[0].value("skipped").toInt(), 0);
    // The records have neither 100 nor 008: each is noted as not saying its character set, the
    // three in one note.
    const QList<QJsonObject> notes = r.ofType("exportNote");
    // Notes of the same kind are merged: "record" gives the first record concerned and "records"
    // how many there are.
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].value("record").toInt(), 1);
    EXPECT_EQ(notes[0].value("records").toInt(), 3);
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray records = QJsonDocument::fromJson(file.readAll()).array();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[2].toObject().value("fields").toArray()[0].toObject().value("001").toString(), QStringLiteral("RU\\3"));

    EXPECT_EQ(runDump({"--export", "json", input}).status, 2) << "no --output";
    EXPECT_EQ(runDump({"--export", "pdf", "--output", output, input}).status, 2);
    // The arguments are in order here and the folder is missing, so the status is 1, while the two
    // runs above fail on their arguments with 2.
    const DumpResult unwritable = runDump({"--export", "marcxml", "--output", dir.filePath("no/such/out.xml"), input});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_TRUE(unwritable.errors.contains("out.xml"));
}

namespace {

// A record in UTF-8 whose directory counts the bytes of its fields, as a UTF-8 file has it.
QByteArray utf8Record(const std::vector<Test::TestField> &fields)
{
    // Lengths and starts are taken from the encoded bytes: a title such as "Ёлка" adds 8 to a
    // length, not 4. The terminator is appended before measuring, so nothing is added to the size.
    // Two fields give a directory of 25 bytes and a base address of 49.
    QByteArray directory;
    QByteArray data;
    for (const auto &[tag, value] : fields) {
        const QByteArray stored = value.toUtf8() + char(FieldTerminator);
        directory += tag.toLatin1() + QByteArray::number(stored.size()).rightJustified(4, '0') +
                     QByteArray::number(data.size()).rightJustified(5, '0');
        data += stored;
    }
    directory += char(FieldTerminator);
    const qsizetype base = 24 + directory.size();
    return QByteArray::number(base + data.size() + 1).rightJustified(5, '0') + "nam0 22" +
           QByteArray::number(base).rightJustified(5, '0') + " i 450 " + directory + data + char(RecordTerminator);
}

} // namespace

TEST(Dump, AnExportWritesTheRecordsTheOpenShowsReadingEverythingOrNot)
{
    // A line feed before the second record, and in the third a field terminator inside a
    // title, which only a reading through the directory (counting UTF-8 bytes) reads whole.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto record = [](const char *id, const QString &title) {
        return utf8Record({{QStringLiteral("001"), QString::fromLatin1(id)}, {QStringLiteral("200"), Corvella::Test::SubfieldA(title)}});
    };
    // The field terminator in the middle would end the field for a reader that splits at
    // terminators. Only the length in the directory says that the text after it still belongs to
    // the title.
    const QString stray = QStringLiteral("Заглавие") + QChar(FieldTerminator) + QStringLiteral("продолжение");
    const QString input = writeRecords(dir, record("RU\\1", QStringLiteral("Первая")) + '\n' + record("RU\\2", QStringLiteral("Вторая")) +
                                                record("RU\\3", stray));
    const QString output = dir.filePath(QStringLiteral("out.json"));
    struct Case
    {
        const char *what;
        QStringList options;
        int shown;
    };
    // The strict reading shows the first record alone: the second starts after a line feed and the
    // third has the stray terminator. The count is used twice, for the catalogue and for the
    // export, which must agree.
    const Case cases[] = {
        {"strictly", {}, 1},
        {"reading everything", {QStringLiteral("--tolerant")}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const DumpResult r = runDump(QStringList(c.options) << QStringLiteral("--summary") << QStringLiteral("--export") << QStringLiteral("json")
                                                            << QStringLiteral("--output") << output << input);
        ASSERT_EQ(r.status, 0) << r.errors.constData();
        EXPECT_EQ(r.ofType("counter").value(0).value("text").toString(), QStringLiteral("Кол-во записей = %1").arg(c.shown));
        EXPECT_EQ(r.ofType("export").value(0).value("written").toInt(), c.shown);
        QFile file(output);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonArray records = QJsonDocument::fromJson(file.readAll()).array();
        ASSERT_EQ(records.size(), c.shown);
        // The third record is in the output only when everything was read. Its title has to be
        // equal to the stray text, terminator included, not just begin with the same word.
        if (c.shown == 3) {
            const QJsonArray fields = records[2].toObject().value("fields").toArray();
            EXPECT_EQ(fields[0].toObject().value("001").toString(), QStringLiteral("RU\\3"));
            const QJsonArray subfields = fields[1].toObject().value("200").toObject().value("subfields").toArray();
            EXPECT_EQ(subfields[0].toObject().value("a").toString(), stray);
        }
    }
}

TEST(Dump, ExportRefusesAFifoADeviceOrItsInputWithTheReasonAndAStatusOfOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString input = writeRecords(dir, threeRecords());
    const QString fifo = dir.filePath(QStringLiteral("out.fifo"));
    ASSERT_TRUE(Corvella::Test::MakeFifo(fifo));
    const QString link = dir.filePath(QStringLiteral("link.iso"));
    ASSERT_TRUE(QFile::link(input, link));
    // Read before the first run, so that the last check of the test can tell whether any of the
    // refused exports touched the input.
    const QByteArray before = [&] {
        QFile file(input);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    struct Case
    {
        QString output;
        Corvella::Test::FileKind kindAfter;
        QByteArray reason;
    };
    // Each row has an output that must be refused, what must still be at that path afterwards, and
    // the words that explain the refusal. The link leads to the input under another name, so
    // comparing the two paths as text would not be enough to notice it.
    const Case cases[] = {
        {fifo, Corvella::Test::FileKind::Fifo, "это не обычный файл, а канал, устройство или сокет"},
        {QStringLiteral("/dev/null"), Corvella::Test::FileKind::CharacterDevice, "это не обычный файл, а канал, устройство или сокет"},
        {dir.path(), Corvella::Test::FileKind::Folder, "это папка"},
        {link, Corvella::Test::FileKind::Regular, "Экспорт не пишет в файл, из которого читает"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        const DumpResult r = runDump({"--export", "json", "--output", c.output, input});
        EXPECT_EQ(r.status, 1);
        // A refused export prints no export line, so a script that looks for one does not take the
        // run for done.
        EXPECT_TRUE(r.ofType("export").isEmpty());
        EXPECT_TRUE(r.errors.startsWith("corvella-dump: ")) << r.errors.constData();
        EXPECT_TRUE(r.errors.contains(c.reason)) << r.errors.constData();
        EXPECT_TRUE(r.errors.contains(QFile::encodeName(c.output))) << r.errors.constData();
        // A special file replaced here stops the table before /dev/null's turn.
        ASSERT_EQ(Corvella::Test::KindAt(c.output), c.kindAfter);
    }
    QFile file(input);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

namespace {

// The lines of an exported file, read by yaz-marcdump in its line format; leaders keep only
// what ISO 2709 does not count anew (lengths, base address and entry map left out).
QString yazLines(const QString &yaz, const QString &input, const QString &path)
{
    // Starts the tool with the format it should read ("marc" or "marcxml") and asks for its line
    // format, which makes the results of both comparable as text. A failing exit code is reported,
    // but the output is compared all the same.
    QProcess process;
    process.start(yaz, {QStringLiteral("-i"), input, QStringLiteral("-o"), QStringLiteral("line"), path});
    process.waitForFinished(60000);
    EXPECT_EQ(process.exitCode(), 0) << path.toStdString() << process.readAllStandardError().toStdString();
    QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    for (QString &line : lines) {
        // A leader line is recognised by its 24 characters and a number in the first five.
        // Positions 5 to 11 and 17 to 19 are kept: "00123nam a2200061 i 4500" becomes "nam a22"
        // followed by " i ".
        if (line.size() == 24 && line.first(5).toInt() > 0)
            line = line.mid(5, 7) + line.mid(17, 3);
    }
    return lines.join(u'\n');
}

// Mnemonic text without what the leader counts (positions 0-4, 12-16 and 20-23).
QString withoutCounts(QString mnemonic)
{
    QStringList lines = mnemonic.split(u'\n');
    for (QString &line : lines) {
        // The prefix "=LDR  " takes six characters, so leader position 5 is character 11 of the
        // line and position 17 is character 23. A full leader line therefore has at least 30.
        if (line.startsWith(u"=LDR  ") && line.size() >= 30)
            line = line.mid(11, 7) + line.mid(23, 3);
    }
    return lines.join(u'\n');
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// Every real file: its UTF-8 ISO 2709 and its MARCXML export read back by yaz-marcdump give the
// same records, and the ISO 2709 export opened again gives the fields and values of the
// original as the open decoded them.
TEST(Dump, ExportsOfEveryCorpusFileReadBackTheSame)
{
    CORVELLA_SKIP_WITHOUT_CORPUS();
    const QString yaz = QStandardPaths::findExecutable(QStringLiteral("yaz-marcdump"));
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    // Both tools are needed before anything is compared, so the test is skipped as a whole when
    // one is absent.
    if (yaz.isEmpty() || xmllint.isEmpty())
        GTEST_SKIP() << "yaz-marcdump or xmllint is not installed (scripts/setup.sh installs them)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList files = QDir(QStringLiteral(CORVELLA_CORPUS_DIR)).entryList({"*.iso", "*.mrc", "*.marc", "*.dat"}, QDir::Files);
    // Guards against a wrong or nearly empty folder, with which the loop would pass without having
    // compared much.
    ASSERT_GT(files.size(), 20);
    qsizetype records = 0;
    int compared = 0;
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        const QString input = QStringLiteral(CORVELLA_CORPUS_DIR "/") + name;
        // Runs one export and returns its lines, so that counts and notes can be compared between
        // formats. The options are taken by value because the arguments are appended to them. The
        // output paths are the same for each corpus file and are overwritten in turn.
        const auto exportTo = [&](const char *format, const QString &output, const QString &from, QStringList options = {}) {
            options << QStringLiteral("--summary") << QStringLiteral("--export") << QLatin1String(format) << QStringLiteral("--output") << output << from;
            const DumpResult r = runDump(options);
            EXPECT_EQ(r.status, 0) << r.errors.constData();
            EXPECT_EQ(r.ofType("export").size(), 1);
            return r;
        };
        const auto written = [](const DumpResult &r) { return r.ofType("export").value(0).value("written").toInt(); };
        const auto skipped = [](const DumpResult &r) { return r.ofType("export").value(0).value("skipped").toInt(); };
        const QString iso = dir.filePath(QStringLiteral("out.mrc"));
        const QString xml = dir.filePath(QStringLiteral("out.xml"));
        const QString mnemonic = dir.filePath(QStringLiteral("out.mrk"));
        const QString again = dir.filePath(QStringLiteral("again.mrk"));
        const DumpResult isoRun = exportTo("iso2709", iso, input);
        const DumpResult xmlRun = exportTo("marcxml", xml, input);
        const DumpResult mnemonicRun = exportTo("mnemonic", mnemonic, input);
        // MARCXML leaves out a record whose leader gives no type of record the schema allows.
        EXPECT_EQ(written(xmlRun) + skipped(xmlRun), written(mnemonicRun) + skipped(mnemonicRun));
        records += written(mnemonicRun);
        // Without a schema xmllint checks only that the XML is well formed; another test validates
        // it.
        EXPECT_EQ(QProcess::execute(xmllint, {QStringLiteral("--noout"), xml}), 0);

        // Records the open cannot decode are left out of every export. A record too long for
        // ISO 2709 in UTF-8 is in the other exports only; what MARCXML cannot hold (control
        // characters, text outside subfields) is noted, and yaz reads the rest differently.
        if (skipped(isoRun) > skipped(xmlRun) || skipped(xmlRun) > skipped(mnemonicRun) ||
            xmlRun.ofType("exportNote").size() > mnemonicRun.ofType("exportNote").size())
            continue;
        ++compared;
        // First comparison: the two exports of one input, both read by the outside tool. Compared
        // as std::string so that a failure prints readable text.
        EXPECT_EQ(yazLines(yaz, QStringLiteral("marc"), iso).toStdString(), yazLines(yaz, QStringLiteral("marcxml"), xml).toStdString());
        // Second comparison: the ISO 2709 export goes through the open again and out as mnemonic
        // text. Entry 1 is UTF-8, given explicitly so that the result does not hang on detection
        // from records whose own codes may name another set.
        exportTo("mnemonic", again, iso, {QStringLiteral("--charset"), QStringLiteral("1")});
        EXPECT_EQ(withoutCounts(readText(again)).toStdString(), withoutCounts(readText(mnemonic)).toStdString());
    }
    // Files with records MARCXML writes in its standard form ("|" or "#" as an indicator, a
    // control field moved) are not compared: yaz reads their ISO 2709 as it stands.
    EXPECT_GE(compared, 12);
    EXPECT_GT(records, 4000);
}

TEST(Dump, Iso2709ExportsOfCorpusRecordsWithoutOrWithThreeIndicatorsKeepTheirCounts)
{
    CORVELLA_SKIP_WITHOUT_CORPUS();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString iso = dir.filePath(QStringLiteral("out.mrc"));
    // Each call writes to the same path, so the file holds the export made last. The comparison at
    // the end of the test reads it once more and needs the record with three indicators there:
    // keep that call after the other.
    const auto exported = [&](const char *name, QStringList options) {
        const QString input = corpus(name);
        const DumpResult r = runDump(options << QStringLiteral("--summary") << QStringLiteral("--export") << QStringLiteral("iso2709")
                                             << QStringLiteral("--output") << iso << input);
        EXPECT_EQ(r.status, 0) << r.errors.constData();
        QFile file(iso);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Fields of plain text, without indicators or subfields: yaz-marcdump takes a leader count
    // of 0 for 2, so only the leader tells.
    EXPECT_EQ(exported("rusmarc-cp866-viniti-zero-indlen.marc", {QStringLiteral("--charset"), QStringLiteral("2")}).mid(10, 2), "00");
    EXPECT_EQ(exported("danmarc2-yaz-marc1-indlen3.marc", {QStringLiteral("--codepage"), QStringLiteral("28591")}).mid(10, 2), "32");
    const QString yaz = QStandardPaths::findExecutable(QStringLiteral("yaz-marcdump"));
    // Comes after the two leader checks, so they run even where the tool is not installed.
    if (yaz.isEmpty())
        GTEST_SKIP() << "yaz-marcdump is not installed (scripts/setup.sh installs it)";
    const auto fields = [&](const QStringList &arguments) {
        QProcess process;
        process.start(yaz, arguments);
        process.waitForFinished(60000);
        // Keeps lines that begin with a three-character tag and a blank. A leader line has a digit
        // as its fourth character and drops out, which is wanted, since its lengths change with
        // the encoding.
        static const QRegularExpression field(QStringLiteral("^[0-9A-Za-z]{3} "));
        return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n').filter(field);
    };
    const QStringList original = fields({QStringLiteral("-f"), QStringLiteral("iso-8859-1"), QStringLiteral("-t"), QStringLiteral("utf-8"),
                                         corpus("danmarc2-yaz-marc1-indlen3.marc")});
    // Two empty lists would be equal, so the original must give a fair number of fields before the
    // comparison means anything.
    EXPECT_GT(original.size(), 20);
    EXPECT_EQ(fields({iso}), original);
}

TEST(Dump, MarcXmlExportsOfEveryCorpusFileValidateAgainstTheSchemaReadingEverythingOrNot)
{
    CORVELLA_SKIP_WITHOUT_CORPUS();
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not installed (scripts/setup.sh installs it)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString xml = dir.filePath(QStringLiteral("out.xml"));
    const QStringList files = QDir(QStringLiteral(CORVELLA_CORPUS_DIR)).entryList({"*.iso", "*.mrc", "*.marc", "*.dat"}, QDir::Files);
    int validated = 0;
    for (const QString &name : files) {
        // Each file is exported twice, strictly and tolerantly. The tolerant run can let in
        // records the strict one leaves out, and those must make valid MARCXML as well.
        for (const QStringList &options : {QStringList(), QStringList{QStringLiteral("--tolerant")}}) {
            SCOPED_TRACE((name + u' ' + options.join(u' ')).toStdString());
            const DumpResult r = runDump(QStringList(options) << QStringLiteral("--summary") << QStringLiteral("--export") << QStringLiteral("marcxml")
                                                              << QStringLiteral("--output") << xml << QStringLiteral(CORVELLA_CORPUS_DIR "/") + name);
            ASSERT_EQ(r.status, 0) << r.errors.constData();
            QProcess process;
            process.start(xmllint, {QStringLiteral("--noout"), QStringLiteral("--schema"), QStringLiteral(CORVELLA_MARCXML_SCHEMA), xml});
            process.waitForFinished(60000);
            // The messages are cut to 2,000 bytes, as one bad file can give an error for each of
            // its records.
            EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().left(2000).toStdString();
            ++validated;
        }
    }
    // Two runs per file: 30 files must give 60 validations.
    EXPECT_EQ(validated, 2 * files.size());
}

TEST(Dump, CommonFieldsOfEveryCorpusRecordShowTheirSubfieldsByName)
{
    CORVELLA_SKIP_WITHOUT_CORPUS();
    CodeTables tables;
    // The same folder the dump is given below, so the names expected here and the names printed
    // come from the same tables.
    tables.loadFolder(DataDir + QStringLiteral("/codes"));
    ASSERT_FALSE(tables.isEmpty());
    // The dump prints the format as text, so this goes back by trying each known format until its
    // text matches. Anything else counts as Unknown.
    const auto formatOf = [](const QString &text) {
        for (const RecordFormat format : {RecordFormat::UnimarcBibliographic, RecordFormat::UnimarcAuthority,
                                          RecordFormat::Marc21Bibliographic, RecordFormat::Marc21Authority}) {
            if (RecordFormatText(format) == text)
                return format;
        }
        return RecordFormat::Unknown;
    };
    // Tells whether the tag is in the list kept for this format. A format without a list, Unknown
    // among them, gives false, and its rows are passed over.
    const auto isNamedField = [](RecordFormat format, const QString &tag) {
        for (const Corvella::Test::NamedSubfieldFields &fields : Corvella::Test::NamedSubfieldFieldsOfEachFormat) {
            if (fields.format == format)
                return fields.tags.contains(tag);
        }
        return false;
    };
    const QStringList files = QDir(QStringLiteral(CORVELLA_CORPUS_DIR)).entryList({"*.iso", "*.mrc", "*.marc", "*.dat"}, QDir::Files);
    // Rows checked and subfield lines named, per format.
    std::map<RecordFormat, std::pair<int, int>> checked;
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        // --all-records prints a grid for the records of the file instead of the first one only,
        // and --codes adds the format and the readings to each.
        const DumpResult r = runDump({"--all-records", "--summary", "--codes", "--data", DataDir,
                                      QStringLiteral(CORVELLA_CORPUS_DIR "/") + name});
        EXPECT_EQ(r.status, 0);
        for (const QJsonObject &grid : r.ofType("grid")) {
            const RecordFormat format = formatOf(grid.value("format").toString());
            const QJsonArray rows = grid.value("rows").toArray();
            const QJsonArray readings = grid.value("readings").toArray();
            // There is no reading for the title row, so grid row i has its reading at i - 1. Wrong
            // sizes must stop the test before the loop indexes both lists.
            ASSERT_EQ(readings.size(), rows.size() - 1);
            if (rows.size() < 2)
                continue;
            const QString leader = rows[1].toArray()[RecordGrid::Value].toString();
            for (qsizetype i = 1; i < rows.size(); ++i) {
                const QString tag = rows[i].toArray()[RecordGrid::Code].toString();
                if (!isNamedField(format, tag))
                    continue;
                const FieldReading *reading = tables.reading(format, leader, tag);
                // Asserted before use, because the pointer is followed below. It also says that a
                // field in the list without a table entry is an error, not a row to skip.
                ASSERT_NE(reading, nullptr) << tag.toStdString();
                ++checked[format].first;
                const QString shown = readings[i - 1].toString();
                for (const QString &line : shown.split(u'\n')) {
                    // A subfield line has "$", the code and a blank as its first three characters.
                    // Other lines, such as a heading or the value of a fixed position, are passed
                    // over, and the length is tested first so that indexes 0 to 2 exist.
                    if (line.size() < 3 || line[0] != u'$' || line[2] != u' ')
                        continue;
                    for (const NamedPart &part : reading->subfields) {
                        if (part.code != line[1])
                            continue;
                        // Code "a" with the name "Title" must give a line that begins "$a Title:
                        // ". A code the table does not name matches no part and is not counted.
                        EXPECT_TRUE(line.startsWith(QStringLiteral("$%1 %2: ").arg(part.code, part.name)))
                            << tag.toStdString() << ": " << line.toStdString();
                        ++checked[format].second;
                    }
                }
            }
        }
    }
    // The corpus has RUSMARC/UNIMARC bibliographic and authority records and MARC 21
    // bibliographic records (no MARC 21 authority record).
    EXPECT_GT(checked[RecordFormat::UnimarcBibliographic].second, 50000);
    EXPECT_GT(checked[RecordFormat::UnimarcAuthority].second, 10);
    EXPECT_GT(checked[RecordFormat::Marc21Bibliographic].second, 200);
}

TEST(Dump, NamesByTheRecordsFormatOnlyWhenAsked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A MARC 21 bibliographic record: leader position 6 "a" and a field 008.
    const QString record = Corvella::Test::RecordText({{QStringLiteral("001"), QStringLiteral("ocm1")},
                                       {QStringLiteral("008"), QStringLiteral("970602s1954    xx            000 0 eng d")},
                                       {QStringLiteral("300"), Corvella::Test::SubfieldA(QStringLiteral("200 p."))}});
    const QString file = Corvella::Test::WriteFile(dir.path(), QStringLiteral("marc21.iso"), record.toUtf8());
    // Gives the Name column of the one record, title row first. The data folder and the file are
    // the same for each call, so the difference comes from the options alone.
    const auto names = [&](QStringList options) {
        options << QStringLiteral("--summary") << QStringLiteral("--data") << DataDir << file;
        const DumpResult r = runDump(options);
        EXPECT_EQ(r.status, 0);
        return gridColumn(r.ofType("grid").value(0), 1);
    };
    // Tag 300 exists in both lists with different names, and 008 only in the MARC 21 one. Without
    // the option the main list is used although the record is MARC 21, so 300 gets the other
    // meaning and 008 stays empty.
    EXPECT_EQ(names({}), QStringList({"Name", "Marker", "Идентификатор записи", "", "Общие примечания"}));
    EXPECT_EQ(names({QStringLiteral("--names-by-format")}),
              QStringList({"Name", "Marker", "Контрольный номер", "Элементы данных фиксированной длины",
                           "Физическая характеристика"}));
}

TEST(Dump, CodesPrintEachShownRowsReadingOnlyWhenAskedFor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = writeText(dir, setWithVolumes(QStringLiteral("50  ")), "UTF-8");
    const DumpResult plain = runDump({"--summary", "--data", DataDir, file});
    ASSERT_EQ(plain.status, 0);
    const QJsonObject plainGrid = plain.ofType("grid").value(0);
    EXPECT_FALSE(plainGrid.contains("readings"));
    EXPECT_FALSE(plainGrid.contains("format"));

    const DumpResult r = runDump({"--summary", "--codes", "--data", DataDir, file});
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.constData();
    const QJsonObject grid = r.ofType("grid").value(0);
    EXPECT_EQ(grid.value("format").toString(), QStringLiteral("RUSMARC/UNIMARC, библиографическая запись"));
    // The rest of the line is the line without --codes.
    QJsonObject rest = grid;
    // Removing the two added keys must leave the grid line of the plain run, which shows that
    // --codes adds to the line and changes nothing in it.
    rest.remove("format");
    rest.remove("readings");
    EXPECT_EQ(rest, plainGrid);
    // One reading per row after the title row, in the grid's order: 000, 001, 100, 200, 461.
    const QJsonArray readings = grid.value("readings").toArray();
    ASSERT_EQ(readings.size(), grid.value("rows").toArray().size() - 1);
    EXPECT_TRUE(readings[0].toString().startsWith(QStringLiteral("Маркер записи (RUSMARC/UNIMARC):\n")));
    // A row without codes still has its place in the list, as an empty string, so readings and
    // rows stay in step. Index 2 below is field 100.
    EXPECT_EQ(readings[1].toString(), QString());
    EXPECT_TRUE(readings[2].toString().contains(QStringLiteral("\n    26-27 Набор символов G0: 50 — ISO 10646, уровень 3 (Unicode, UTF-8)\n")))
        << readings[2].toString().toStdString();
    EXPECT_TRUE(readings[2].toString().contains(QStringLiteral("\n    0-7 Дата ввода записи в файл: 01.01.2024\n")));
}

// --find prints the matching records in file order, where their bytes start and their
// identifiers, then the count; a query that cannot run is a bad argument.
TEST(Dump, FindPrintsEachMatchingRecordThenTheCount)
{
    const QString titles[] = {QStringLiteral("Ёлка"), QStringLiteral("Сосна"), QStringLiteral("ЕЛКА и сосна"), QStringLiteral("Дуб")};
    QByteArray bytes;
    QList<qint64> starts;
    for (int i = 0; i < 4; ++i) {
        // Taken before the record is appended, so it is the offset of its first byte;
        // starts[number - 1] belongs to record number.
        starts.append(bytes.size());
        const QString record = Corvella::Test::RecordText({{QStringLiteral("001"), QStringLiteral("RU\\%1").arg(i + 1)},
                                                 {QStringLiteral("100"), Corvella::Test::SubfieldA(Corvella::Test::Data100(QStringLiteral("50  ")))},
                                                 {QStringLiteral("200"), Corvella::Test::SubfieldA(titles[i])}});
        // In UTF-8: text positions and byte offsets part.
        bytes += Corvella::Test::Encode(record, "UTF-8");
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = writeRecords(dir, bytes);

    struct Row
    {
        QStringList arguments;
        QList<int> records;
    };
    // Plain searches ignore case and take "ё" and "е" as one letter: "елка" finds "Ёлка" and "ЕЛКА
    // и сосна". The anchors in the last row keep record 3 out, since its title goes on after the
    // word. A search that finds nothing is still a success with a count of 0.
    const Row rows[] = {
        {{"--find", "елка"}, {1, 3}},
        {{"--find", "сосна", "--in", "200$a"}, {2, 3}},
        {{"--find", "сосна", "--in", "2XX"}, {2, 3}},
        {{"--find", "сосна", "--in", "001"}, {}},
        {{"--find", "ru\\4", "--in", "001"}, {4}},
        {{"--find", "^(ёлка|дуб)$", "--regex", "--in", "200$a"}, {1, 4}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.arguments.join(u' ').toStdString());
        const DumpResult r = runDump(QStringList{"--summary"} + row.arguments + QStringList{file});
        ASSERT_EQ(r.status, 0) << r.errors.constData();
        const QList<QJsonObject> found = r.ofType("found");
        ASSERT_EQ(found.size(), row.records.size());
        for (qsizetype i = 0; i < found.size(); ++i) {
            const int number = row.records[i];
            EXPECT_EQ(found[i].value("record").toInt(), number);
            EXPECT_EQ(found[i].value("offset").toInteger(), starts[number - 1]);
            EXPECT_EQ(found[i].value("id").toString(), QStringLiteral("RU\\%1").arg(number));
        }
        ASSERT_EQ(r.ofType("findCount").size(), 1);
        EXPECT_EQ(r.ofType("findCount").front().value("count").toInt(), row.records.size());
        // The count comes last.
        EXPECT_EQ(r.lines.back().value("type").toString(), QStringLiteral("findCount"));
    }

    // Refused in turn: an empty text, an expression with an open bracket, a tag of two characters,
    // --in and --regex without --find, and a text of 100,000 characters.
    for (const QStringList &bad : {QStringList{"--find", ""}, QStringList{"--find", "(", "--regex"},
                                   QStringList{"--find", "a", "--in", "20"}, QStringList{"--in", "200"},
                                   QStringList{"--regex"}, QStringList{"--find", QString(100000, u'a')}}) {
        const DumpResult r = runDump(bad + QStringList{file});
        EXPECT_EQ(r.status, 2);
        // The arguments are checked before the file is shown, so not even the lines of the open
        // are printed.
        EXPECT_TRUE(r.lines.isEmpty());
    }
    // Without --find nothing of it is printed.
    EXPECT_TRUE(runDump({"--summary", file}).ofType("found").isEmpty());
}

// A record that --regex could not tell about is not lost in silence: a findIncomplete line
// names it after the found lines, and the exit status says that records may be missing.
TEST(Dump, FindTellsTheRecordsARegularExpressionCouldNotCheckAndExitsWithThree)
{
    // (a+)+b tries every way of cutting the letters "a" of record 2 and gives up before its X;
    // (.*.*)*\d{50} gives up only over longer values.
    const QString backtracking = QString(30, u'a') + u'X';
    // The second record has the hard value as its identifier too, which lets a search limited to
    // 001 run into the limit. The number a test expects is the place in this list, counted from 1.
    const std::pair<QString, QString> records[] = {
        {QStringLiteral("RU\\1"), QStringLiteral("ab")},
        {backtracking, backtracking},
        {QStringLiteral("RU\\3"), QStringLiteral("X")},
        // Values on which (.*.*)*\d{50} backtracks without end.
        {QStringLiteral("RU\\4"), QString(100, u'ж')},
        {QStringLiteral("RU\\5"), QString(200, u'ж')},
    };
    QByteArray bytes;
    for (const auto &[id, title] : records) {
        bytes += Corvella::Test::Encode(Corvella::Test::RecordText({{QStringLiteral("001"), id},
                                                                     {QStringLiteral("200"), Corvella::Test::SubfieldA(title)}}),
                                        "UTF-8");
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = writeRecords(dir, bytes);

    struct Row
    {
        QStringList arguments;
        QList<int> found;
        QList<int> incomplete;
    };
    // In the first row records 1 and 3 match, while record 2 counts as not checked although it
    // contains an X: the search gives up on (a+)+b before it gets that far. The last row finds the
    // same record at once, since an X follows the letters, so nothing is incomplete and the status
    // is 0.
    const Row rows[] = {
        {{"--find", "(a+)+b|X", "--regex"}, {1, 3}, {2}},
        {{"--find", "(a+)+b|X", "--regex", "--in", "200$a"}, {1, 3}, {2}},
        // The identifiers the catalogue holds.
        {{"--find", "(a+)+b|X", "--regex", "--in", "001"}, {}, {2}},
        {{"--find", "(.*.*)*\\d{50}", "--regex", "--in", "200$a"}, {}, {4, 5}},
        {{"--find", "(a+)+X", "--regex"}, {2}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.arguments.join(u' ').toStdString());
        const DumpResult r = runDump(QStringList{"--summary"} + row.arguments + QStringList{file});
        // Status 3 depends on the unchecked records alone; matches found elsewhere do not change
        // it.
        EXPECT_EQ(r.status, row.incomplete.isEmpty() ? 0 : 3) << r.errors.constData();
        QList<int> found;
        for (const QJsonObject &line : r.ofType("found"))
            found.append(line.value("record").toInt());
        EXPECT_EQ(found, row.found);
        QList<int> incomplete;
        for (const QJsonObject &line : r.ofType("findIncomplete")) {
            const int number = line.value("record").toInt();
            incomplete.append(number);
            EXPECT_EQ(line.value("id").toString(), records[number - 1].first);
            EXPECT_GE(line.value("offset").toInteger(), 0);
            // A value PCRE2 gave up on, or the record's time run out over several of them.
            EXPECT_TRUE(line.value("limit").toString() == u"match" || line.value("limit").toString() == u"time")
                << line.value("limit").toString().toStdString();
        }
        EXPECT_EQ(incomplete, row.incomplete);
        // The found lines, then the records not checked, then the count of those found.
        QStringList order;
        // Reduces the search lines to the order of their types. "found" has to be named
        // separately, because it does not begin with "find".
        for (const QJsonObject &line : r.lines) {
            const QString type = line.value("type").toString();
            if (type.startsWith(u"find") || type == u"found") {
                if (order.isEmpty() || order.last() != type)
                    order.append(type);
            }
        }
        // Built from the row, since a type without lines leaves no entry. The count is expected
        // each time, even when nothing was found.
        QStringList expected;
        if (!row.found.isEmpty())
            expected << "found";
        if (!row.incomplete.isEmpty())
            expected << "findIncomplete";
        expected << "findCount";
        EXPECT_EQ(order, expected);
        // The count covers the records found and leaves out those not checked: the first row gives
        // 2, not 3.
        EXPECT_EQ(r.ofType("findCount").value(0).value("count").toInt(), row.found.size());
    }
}
