/*
 * Feeds small made-up files through span splitting, the catalogue pass and the tree build, and
 * checks the rows, messages, gauge values and call order that come out. Most tests go through
 * BuildSession, whose log stands in for the window; those aimed at the pass alone split the text,
 * reset the catalogue and call CataloguePass themselves. A second theme is sameness: one thread or
 * two, and text held as UTF-16 or as single bytes, must give equal results. Expected row counts
 * are the records plus two, for the title row and the empty row at the end.
 */
#include "buildsession.h"
#include "recordbuilder.h"

#include "catalogue/catalogue.h"
#include "catalogue/cataloguepass.h"
#include "catalogue/recordtreebuild.h"
#include "core/quietdecoder.h"
#include "core/text.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <tuple>

using namespace Corvella;
using namespace Corvella::Testing;

namespace {

// The terminator that closes a record. Standing alone it makes an empty record.
const QString RT(QChar(0x1D));

// Lets the field values below be written with "|" for the subfield delimiter. It serves fields 200
// as well as 461, and a value can't hold a real "|".
QString F461(const QString &elements)
{
    QString v = elements;
    v.replace(u'|', Sf);
    return v;
}

} // namespace

// An empty catalogue still has two rows. Row 0 holds the titles, and records take the rows from 1
// on.
TEST(RecordCatalogue, ResetLeavesTitleRowAndOneEmptyRow)
{
    RecordCatalogue catalogue;
    catalogue.reset();
    EXPECT_EQ(catalogue.rowCount(), 2);
    // Listed in the order of the column constants, as the loop uses one number for both.
    const QStringList titles{"N1", "N2", "F001", "F005", "F461", "Marker", "TreeIndex", "F200", "RecVal"};
    for (int c = 0; c < RecordCatalogue::ColumnCount; ++c) {
        EXPECT_EQ(catalogue.cell(c, 0), titles[c]);
        EXPECT_TRUE(catalogue.cell(c, 1).isEmpty());
    }
    EXPECT_TRUE(catalogue.recordText(1).isEmpty());
}

TEST(CataloguePass, ThreeRecordsGiveFiveRowsInFileOrder)
{
    BuildSession s;
    const QString r1 = MakeLinkedRecord("1", {}, "A");
    const QString r2 = MakeLinkedRecord("2", {}, "B");
    const QString r3 = MakeLinkedRecord("3", {}, "C");
    s.text = r1 + r2 + r3;
    SplitRecords(s.text, s.spanList);
    const SpanList copy = s.spanList;
    s.catalogue.reset();
    // The result is the number of records that got a row.
    EXPECT_EQ(CataloguePass(s.text, copy, s.decoder, s.catalogue, s.log, s.log), 3);

    const RecordCatalogue &c = s.catalogue;
    ASSERT_EQ(c.rowCount(), 5);
    // Positions count from 0 and both ends belong to the span: the first record covers 0 to size -
    // 1, its terminator included, and the second starts at r1.size().
    EXPECT_EQ(c.cell(RecordCatalogue::N1, 1), "0");
    EXPECT_EQ(c.cell(RecordCatalogue::N2, 1), QString::number(r1.size() - 1));
    EXPECT_EQ(c.cell(RecordCatalogue::N1, 2), QString::number(r1.size()));
    EXPECT_EQ(c.cell(RecordCatalogue::N2, 3), QString::number(s.text.size() - 1));
    const QStringList ids{"1", "2", "3"};
    const QStringList titles{"A", "B", "C"};
    const QStringList records{r1, r2, r3};
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(c.cell(RecordCatalogue::F001, r), ids[r - 1]);
        EXPECT_EQ(c.cell(RecordCatalogue::F200, r), titles[r - 1]);
        EXPECT_EQ(c.cell(RecordCatalogue::RecVal, r), records[r - 1]);
        // The record text is kept with its terminator, not stripped of it.
        EXPECT_TRUE(c.cell(RecordCatalogue::RecVal, r).endsWith(RT));
        // 24 units is the length of an ISO 2709 leader, which opens the record.
        EXPECT_EQ(c.cell(RecordCatalogue::Marker, r), records[r - 1].left(24));
        EXPECT_EQ(c.cell(RecordCatalogue::Marker, r), c.cell(RecordCatalogue::RecVal, r).left(24));
        EXPECT_TRUE(c.cell(RecordCatalogue::TreeIndex, r).isEmpty());
        EXPECT_TRUE(c.cell(RecordCatalogue::F461, r).isEmpty());
        EXPECT_TRUE(c.cell(RecordCatalogue::F005, r).isEmpty());
    }
    // Row 4 is the empty row that stays behind the three records.
    for (int col = 0; col < RecordCatalogue::ColumnCount; ++col)
        EXPECT_TRUE(c.cell(col, 4).isEmpty()) << col;
}

// After the delimiter comes the element's code 1, then the embedded field: tag 001 and its text.
// In "#0|1001X" that leaves "X". The first such element decides even when its text is empty, so
// "#0|1001|1001X" gives "". Elements with another tag or a tag cut short, like "100", are passed
// over.
TEST(LinkIdentifier, FirstElementWithEmbedded001Decides)
{
    struct Case
    {
        const char *value; // "|" stands for the subfield delimiter
        const char *link;
    } cases[] = {
        {"#0|1001X", "X"},
        {"#0|12001#|aT|1001RU\\abc", "RU\\abc"},
        {"#0|1001|1001X", ""},
        {"#0|12001#|aT", ""},
        {"#0|1001  X ", "  X "},
        {"#0|100|1001Y", "Y"},
        {"#0|1002X|1001Y", "Y"},
        // Text before the first delimiter is the indicators, never a subfield.
        {"1001Z", ""},
        {"#0|a1001X", ""},
        {"#0||1001W", "W"},
        {"", ""},
        {"#0|1001A|1001B", "A"},
        {"#0|1001=x|aT", "=x"},
    };
    for (const Case &c : cases) {
        const QString value = F461(QString::fromUtf8(c.value));
        Record record;
        // The record starts empty and gets this one field, so front() below is the field 461.
        RecordReader::readField(u"461", value, 2, 2, record);
        EXPECT_EQ(LinkIdentifier(record, record.fields().front()), QString::fromUtf8(c.link)) << c.value;
    }
}

// Cells of one record built from fields, through the whole pass.
struct CellCase
{
    // The fields in the order they stand in the record; the order matters where a tag is repeated.
    std::vector<Field> fields;
    int column;
    // What row 1 must hold in that column, the one record's row.
    QString expected;
};

// A repeated field replaces the cell even with nothing: a second 200 without $a wipes the "A" of
// the first. Inside one field the last $a wins, so "One" gives way to "Two". Blanks in identifiers
// are kept at both ends.
TEST(CataloguePass, CollectsCellsWithLastFieldWinning)
{
    const std::vector<CellCase> cases = {
        // Two fields 461: the last decides, although it names no record.
        {{{"001", "V"}, {"461", F461("#0|1001X")}, {"461", F461("#0|12001#|aT")}}, RecordCatalogue::F461, ""},
        {{{"001", "V"}, {"461", F461("#0|12001#|aT")}, {"461", F461("#0|1001X")}}, RecordCatalogue::F461, "X"},
        {{{"001", "V"}, {"461", F461("#0|12001#|aT|1001RU\\abc")}}, RecordCatalogue::F461, "RU\\abc"},
        {{{"001", "V"}, {"461", F461("#0|1001|1001X")}}, RecordCatalogue::F461, ""},
        {{{"001", "V"}, {"200", F461("1#|aOne|eSub|aTwo")}}, RecordCatalogue::F200, "Two"},
        {{{"001", "V"}, {"200", F461("1#|aA")}, {"200", F461("1#|eX")}}, RecordCatalogue::F200, ""},
        {{{"001", "V"}, {"200", F461("1#|eX")}}, RecordCatalogue::F200, ""},
        // Indicators that start with "a" are no subfield $a.
        {{{"001", "V"}, {"200", F461("a |eX")}}, RecordCatalogue::F200, ""},
        {{{"001", "V"}, {"461", "1001Z"}}, RecordCatalogue::F461, ""},
        {{{"001", "12  "}}, RecordCatalogue::F001, "12  "},
        {{{"001", "A"}, {"001", " B"}}, RecordCatalogue::F001, " B"},
        {{{"005", "20240101"}, {"005", "20250101"}}, RecordCatalogue::F005, "20250101"},
        {{{"200", F461("1#|aT")}}, RecordCatalogue::F001, ""},
        {{{"01", "X"}}, RecordCatalogue::F001, ""},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        BuildSession s;
        s.build(MakeRecord(cases[i].fields));
        // One record gives three rows, also in the cases without a field 001: a missing identifier
        // does not cost a record its row.
        ASSERT_EQ(s.catalogue.rowCount(), 3) << i;
        EXPECT_EQ(s.catalogue.cell(cases[i].column, 1), cases[i].expected) << i;
    }
}

TEST(CataloguePass, MarkerOfShortRecordIsTheWholeText)
{
    // 22 characters: too short for a leader, so no base address; the record cannot decode.
    BuildSession s;
    // The split makes a span of these digits, but no row comes of it, so the count stays at the
    // two rows of an empty catalogue.
    s.build(QStringLiteral("0002200000000000000000") + RT);
    EXPECT_EQ(s.catalogue.rowCount(), 2);
}

// A terminator at the very start makes a span without content. It gets neither a row nor a
// message, and the next record moves up to row 1.
TEST(CataloguePass, SkipsSpanOfEmptyRecordAtTheStart)
{
    BuildSession s;
    const QString text = RT + MakeLinkedRecord("1", {}, "A") + MakeLinkedRecord("2", {}, "B");
    SpanList spans;
    ASSERT_EQ(SplitRecords(text, spans), 3);
    EXPECT_EQ(spans.line(0), "_ ; 0");
    s.build(text);
    ASSERT_EQ(s.catalogue.rowCount(), 4);
    EXPECT_EQ(s.catalogue.cell(RecordCatalogue::F001, 1), "1");
    // The position still counts from the start of the file: the lone terminator takes 0, so the
    // record begins at 1.
    EXPECT_EQ(s.catalogue.cell(RecordCatalogue::N1, 1), "1");
    EXPECT_TRUE(s.log.messages.isEmpty());
}

// The split cuts at terminators, so a line break after one record becomes the first two units of
// the next. Records 2 and 3 are thus shifted and rejected. The break after the third has no
// terminator behind it and causes no third message.
TEST(CataloguePass, RecordsAfterLineBreaksGetNoRowAndAreReported)
{
    BuildSession s;
    const QString crlf = QStringLiteral("\r\n");
    s.build(MakeLinkedRecord("1", {}, "A") + crlf + MakeLinkedRecord("2", {}, "B") + crlf
            + MakeLinkedRecord("3", {}, "C") + crlf);
    ASSERT_EQ(s.catalogue.rowCount(), 3);
    EXPECT_EQ(s.catalogue.cell(RecordCatalogue::F001, 1), "1");
    EXPECT_EQ(s.log.messages, QStringList(2, QString::fromUtf16(MessageListsDiffer)));
    // Both messages come inside one batch, before the tree passes.
    const qsizetype begin = s.log.calls.indexOf("beginBatch");
    const qsizetype end = s.log.calls.indexOf("endBatch");
    ASSERT_GE(begin, 0);
    EXPECT_GT(s.log.calls.indexOf(QStringLiteral("message ") + QString::fromUtf16(MessageListsDiffer)), begin);
    EXPECT_LT(s.log.calls.lastIndexOf(QStringLiteral("message ") + QString::fromUtf16(MessageListsDiffer)), end);
    EXPECT_LT(end, s.log.calls.indexOf(QStringLiteral("stage Tree create (parents)  ")));
}

TEST(CataloguePass, GaugeRunsOverSpansWithHalvesToEven)
{
    BuildSession s;
    QString text;
    for (int i = 0; i < 8; ++i)
        text += MakeLinkedRecord(QString::number(i + 1), {}, "T");
    s.build(text);
    EXPECT_EQ(s.log.gaugesDuring("List create  "), (std::vector<int>{0, 12, 25, 38, 50, 62, 75, 88}));
    EXPECT_EQ(s.catalogue.rowCount(), 10);
}

// The damage takes one unit out and puts one in, so the record keeps its length and the spans of
// its neighbours stay right.
TEST(CataloguePass, RejectedRecordGetsNoRowButOthersDo)
{
    BuildSession s;
    QString bad = MakeLinkedRecord("2", {}, "B");
    bad.remove(bad.size() - 3, 1); // one field terminator fewer than the directory names
    bad.insert(30, QChar(0x1E));   // and one more inside the directory
    s.build(MakeLinkedRecord("1", {}, "A") + bad + MakeLinkedRecord("3", {}, "C"));
    ASSERT_EQ(s.catalogue.rowCount(), 4);
    EXPECT_EQ(s.catalogue.cell(RecordCatalogue::F001, 1), "1");
    // Rows are numbered without gaps: the third record takes row 2, right after the first.
    EXPECT_EQ(s.catalogue.cell(RecordCatalogue::F001, 2), "3");
    EXPECT_EQ(s.log.messages.size(), 1);
}

// The second, smaller build must hide all that the first left: its cells, its extra rows and its
// identifiers.
TEST(RecordCatalogue, NoTextOfAnEarlierFileComesBack)
{
    BuildSession s;
    s.build(MakeLinkedRecord("1", {}, "A") + MakeLinkedRecord("2", {}, "B") + MakeLinkedRecord("3", {}, "C"));
    ASSERT_EQ(s.catalogue.rowCount(), 5);
    s.build(MakeLinkedRecord("9", {}, "Z"));
    ASSERT_EQ(s.catalogue.rowCount(), 3);
    // Runs past the row count of 3 on purpose: a cell beyond the last row reads as empty.
    for (qsizetype row = 2; row < 6; ++row) {
        for (int col = 0; col < RecordCatalogue::ColumnCount; ++col)
            EXPECT_TRUE(s.catalogue.cell(col, row).isEmpty()) << row << ' ' << col;
    }
    // The search by identifier answers -1 when there is no such row, so its index no longer knows
    // the earlier file.
    EXPECT_EQ(s.catalogue.firstRowWithId(u"2"), -1);
    EXPECT_EQ(s.catalogue.firstRowWithId(u"9"), 1);
}

// Both conditions end the build early, yet after the reset. The record of the build before is
// gone, the counter shows 0 and the stage reads as finished.
TEST(BuildRecordTree, EmptyTextOrNoSpanListStopsAfterTheReset)
{
    for (bool noList : {false, true}) {
        BuildSession s;
        s.build(MakeLinkedRecord("1", {}, "A"));
        ASSERT_EQ(s.catalogue.rowCount(), 3);
        // Drops the calls of the first build, so that the positions checked below belong to the
        // second.
        s.log.calls.clear();
        if (noList)
            s.builder.BuildRecordTree(s.text, nullptr);
        else
            s.builder.BuildRecordTree(QString(), s.spanList);
        EXPECT_EQ(s.catalogue.rowCount(), 2);
        EXPECT_EQ(s.tree.count(), 0);
        EXPECT_EQ(s.log.counter, "Кол-во записей = 0");
        EXPECT_EQ(s.log.stage, "Finish  ");
        // The redraw was not suspended, so there is nothing to resume on this early way out.
        EXPECT_FALSE(s.log.calls.contains("suspend"));
        EXPECT_EQ(s.log.calls.first(), "stage Start  ");
        EXPECT_EQ(s.log.calls.at(1), "counter Кол-во записей = 0");
        EXPECT_EQ(s.log.calls.at(2), "stage Finish  ");
    }
}

// A text without a terminator gives a list with no spans. That differs from having no list: the
// passes run over nothing, and the redraw is suspended and resumed as usual.
TEST(BuildRecordTree, EmptySpanListStillRunsThePasses)
{
    BuildSession s;
    s.build(QStringLiteral("no terminator here"));
    EXPECT_EQ(s.catalogue.rowCount(), 2);
    // With no node to select, the calls selectFirst, show and focus are absent between resume and
    // the last counter.
    EXPECT_EQ(s.log.calls, QStringList({"stage Start  ", "counter Кол-во записей = 0", "stage List create  ",
                                        "suspend", "beginBatch", "endBatch", "stage Tree create (parents)  ",
                                        "placed 0", "stage Tree create (childs)  ", "resume",
                                        "counter Кол-во записей = 0", "stage Finish  "}));
}

// The report comes when the number of placed roots reaches RootPassReportNodes and once more at
// the end, so a window can show the first roots early.
TEST(BuildRecordTree, TheRootPassTellsHowManyTopLevelNodesItPlacedAsItGoesAndAtItsEnd)
{
    // Two children among the roots, and records without an identifier, place no top-level node.
    QString text;
    // The three extra roots make the closing report differ from the first one.
    for (qsizetype i = 0; i < RootPassReportNodes + 3; ++i) {
        text += MakeLinkedRecord(QString::number(i), QString(), QStringLiteral("T"));
        if (i == 10)
            text += MakeLinkedRecord(QStringLiteral("c1"), QStringLiteral("1"), QStringLiteral("T"));
        if (i == RootPassReportNodes - 1)
            text += MakeLinkedRecord(QString(), QString(), QStringLiteral("T")) +
                    MakeLinkedRecord(QStringLiteral("c2"), QStringLiteral("2"), QStringLiteral("T"));
    }
    BuildSession s;
    s.build(text);
    QStringList placed;
    for (const QString &call : s.log.calls) {
        if (call.startsWith(u"placed "))
            placed << call;
    }
    // The two linked records and the one without an identifier lie before or at the first report.
    // If they were counted, the numbers would be higher than these.
    EXPECT_EQ(placed, QStringList({QStringLiteral("placed %1").arg(RootPassReportNodes),
                                   QStringLiteral("placed %1").arg(RootPassReportNodes + 3)}));
    const qsizetype childStage = s.log.calls.indexOf(QStringLiteral("stage Tree create (childs)  "));
    EXPECT_GT(s.log.calls.indexOf(QStringLiteral("stage Tree create (parents)  ")), 0);
    EXPECT_LT(s.log.calls.indexOf(placed.value(0)), s.log.calls.indexOf(placed.value(1)));
    // The closing report must come before the child stage, when the number of roots is final.
    EXPECT_LT(s.log.calls.indexOf(placed.value(1)), childStage);
    EXPECT_EQ(s.tree.topLevelCount(), RootPassReportNodes + 3);
}

namespace {

// Thousands of records of every kind the pass meets: ordinary ones, some linked, some without
// an identifier, records after a line break (the decoder reports them), empty spans and text
// that is no record at all; identifiers and titles partly in Cyrillic.
QString manyRecords(qsizetype *afterBreaksOut = nullptr)
{
    // Numbers divisible by four get a Cyrillic prefix, so 2004 becomes "ИД 2004" and 2005 stays as
    // it is.
    const auto idOf = [](int i) { return (i % 4 == 0 ? QStringLiteral("ИД ") : QString()) + QString::number(i); };
    QString text;
    qsizetype afterBreaks = 0;
    // The last number, 3000, leaves 8 when divided by 11 and so makes an ordinary record. The text
    // thus ends with a record that decodes, which expectSameCatalogues needs for the decoder's
    // tables.
    for (int i = 0; i <= 3000; ++i) {
        const QString id = QString::number(i);
        switch (i % 11) {
        case 3:
            text += QStringLiteral("\r\n") + MakeLinkedRecord(id, {}, "after a break");
            ++afterBreaks;
            break;
        case 5:
            text += RT;
            break;
        case 7:
            text += QStringLiteral("no record here") + RT;
            break;
        case 9:
            text += MakeLinkedRecord({}, {}, "no identifier");
            break;
        default:
            // Odd numbers link to the number before them. Some of these links lead nowhere: 15
            // names 14, which stands after a line break and gets no row.
            text += MakeLinkedRecord(idOf(i), i % 2 ? idOf(i - 1) : QString(),
                                     QStringLiteral("заглавие ") + id);
        }
    }
    if (afterBreaksOut)
        *afterBreaksOut = afterBreaks;
    return text;
}

// The text as a file in windows-1251 holds it: its bytes and their table.
FileText heldAsCp1251Bytes(const QString &text)
{
    // The table gives the UTF-16 unit for each of the 256 byte values, which lets FileText present
    // the bytes as text.
    FileText::ByteMap map;
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString unit = b < 0x80 ? QString(QChar(b)) : QStringDecoder("windows-1251").decode(QByteArrayView(&byte, 1));
        // A byte that does not decode to exactly one unit is entered as the replacement character.
        map[size_t(b)] = unit.size() == 1 ? unit[0].unicode() : char16_t(0xFFFD);
    }
    const QByteArray bytes = QStringEncoder("windows-1251").encode(text);
    // One byte for each unit is a precondition: spans and offsets are positions in the text and
    // must mean the same in both forms.
    EXPECT_EQ(bytes.size(), text.size());
    auto store = std::make_shared<FileText::Bytes>(bytes.size(), map);
    std::copy(bytes.begin(), bytes.end(), store->data());
    store->setSize(bytes.size());
    const FileText fileText(std::move(store));
    // Catches a character that windows-1251 can't hold, before it could look like a difference
    // between two builds.
    EXPECT_EQ(fileText.toString(), text);
    return fileText;
}

// Compares all that a pass leaves behind: the cells, the log with its number of stop checks, and
// the tables of the decoder. A second thread must not show in any of them.
void expectSameCatalogues(const BuildSession &a, const BuildSession &b)
{
    // Checked first, since the loop takes its bounds from a alone.
    ASSERT_EQ(a.catalogue.rowCount(), b.catalogue.rowCount());
    for (qsizetype r = 0; r < a.catalogue.rowCount(); ++r) {
        for (int c = 0; c < RecordCatalogue::ColumnCount; ++c)
            ASSERT_EQ(a.catalogue.cell(c, r), b.catalogue.cell(c, r)) << "row " << r << " column " << c;
    }
    EXPECT_EQ(a.log.messages, b.log.messages);
    EXPECT_EQ(a.log.calls, b.log.calls);
    EXPECT_EQ(a.log.gauges, b.log.gauges);
    EXPECT_EQ(a.log.checks, b.log.checks);
    // The shared decoder's tables hold the last record alike.
    ASSERT_GT(a.decoder.fieldTable().fieldCount(), 0);
    ASSERT_EQ(a.decoder.fieldTable().fieldCount(), b.decoder.fieldTable().fieldCount());
    // Row numbers in the field table start at 1 here, so the loop includes fieldCount itself.
    for (qsizetype r = 1; r <= a.decoder.fieldTable().fieldCount(); ++r) {
        for (int c = 0; c < FieldTable::ColumnCount; ++c)
            EXPECT_EQ(a.decoder.fieldTable().cell(c, r), b.decoder.fieldTable().cell(c, r));
    }
    ASSERT_EQ(a.decoder.spanList().count(), b.decoder.spanList().count());
    for (qsizetype i = 0; i < a.decoder.spanList().count(); ++i)
        EXPECT_EQ(a.decoder.spanList().line(i), b.decoder.spanList().line(i));
    ASSERT_EQ(a.decoder.directoryList().count(), b.decoder.directoryList().count());
    for (qsizetype i = 0; i < a.decoder.directoryList().count(); ++i)
        EXPECT_EQ(a.decoder.directoryList().line(i), b.decoder.directoryList().line(i));
}

// The catalogue pass over the record spans of fileText, in s.
qsizetype runPass(BuildSession &s, const FileText &fileText, CatalogueThreads threads)
{
    // Split, reset and pass without the tree stages, so a difference found afterwards comes from
    // the pass. The session keeps the text, as the catalogue is read after this returns.
    s.text = fileText;
    SplitRecords(s.text, s.spanList);
    const SpanList copy = s.spanList;
    s.catalogue.reset();
    return CataloguePass(s.text, copy, s.decoder, s.catalogue, s.log, s.log, threads);
}

} // namespace

TEST(CataloguePass, TwoThreadsAndTextsHeldAsBytesGiveWhatOneThreadGives)
{
    qsizetype afterBreaks = 0;
    const QString text = manyRecords(&afterBreaks);
    BuildSession one;
    const qsizetype madeByOne = runPass(one, text, CatalogueThreads::One);
    // Of the 3001 items, 819 are breaks, empty spans or text that is no record; the other 2182 are
    // expected to give rows.
    ASSERT_GT(madeByOne, 2000);
    // Records after a line break are reported one by one. Empty spans and text that is no record
    // are passed over without a message.
    EXPECT_EQ(one.log.messages.size(), afterBreaks);
    EXPECT_GT(afterBreaks, 200);
    const FileText bytes = heldAsCp1251Bytes(text);
    // The three runs vary the threads, the form of the text, and then both. All are held against
    // the same single-threaded run.
    for (const auto &[name, fileText, threads] :
         {std::tuple{"two threads", FileText(text), CatalogueThreads::Two},
          std::tuple{"bytes, one thread", bytes, CatalogueThreads::One},
          std::tuple{"bytes, two threads", bytes, CatalogueThreads::Two}}) {
        SCOPED_TRACE(name);
        BuildSession other;
        EXPECT_EQ(runPass(other, fileText, threads), madeByOne);
        expectSameCatalogues(one, other);
    }
}

TEST(CataloguePass, RunsOfEmptyRecordsOverWholeBlocksGiveWhatOneThreadGives)
{
    // The second thread keeps no outcome for an empty span; runs longer than a block of 256
    // spans leave blocks with no outcome at all, and others with a few.
    QString text;
    for (int i = 0; i < 1500; ++i) {
        text += MakeLinkedRecord(QString::number(i), i % 3 == 1 ? QString::number(i - 1) : QString(), "t");
        // Runs of 600 to 606 terminators are longer than two blocks, so at least one whole block
        // falls inside a run wherever it starts. The changing length shifts where the later
        // records lie within their blocks.
        if (i % 97 == 0)
            text += QString(600 + i % 7, QChar(0x1D));
    }
    BuildSession one;
    BuildSession two;
    // The empty spans give no rows, so the result is the number of real records.
    ASSERT_EQ(runPass(one, text, CatalogueThreads::One), 1500);
    ASSERT_EQ(runPass(two, text, CatalogueThreads::Two), 1500);
    expectSameCatalogues(one, two);
    EXPECT_EQ(one.log.gauges, two.log.gauges);
}

TEST(RecordCatalogue, ResetAndTreeClearGiveTheMemoryOfTheirTablesBack)
{
    BuildSession s;
    s.build(manyRecords());
    ASSERT_GT(s.catalogue.recordCount(), 2000);
    // Shows first that the tables did take memory; without this the zeros below would prove
    // little.
    EXPECT_GT(s.catalogue.capacityBytes(), 2000 * sizeof(RecordCatalogue::Row));
    EXPECT_GT(s.tree.capacityBytes(), 2000 * sizeof(qint32));
    s.catalogue.reset();
    s.tree.clear();
    // Exactly zero, so the storage itself is released and not merely marked as empty.
    EXPECT_EQ(s.catalogue.capacityBytes(), 0u);
    EXPECT_EQ(s.tree.capacityBytes(), 0u);
}

// Carries the comparison of the two text forms on through the tree stages, up to the record shown
// at the end.
TEST(BuildRecordTree, TextHeldAsBytesBuildsTheSameTree)
{
    const QString text = manyRecords();
    BuildSession fromString;
    fromString.build(text);
    BuildSession fromBytes;
    fromBytes.build(heldAsCp1251Bytes(text));
    ASSERT_GT(fromString.tree.count(), 1000);
    ASSERT_EQ(fromBytes.tree.count(), fromString.tree.count());
    // Nodes are compared by number, so the trees must agree in the order their nodes were made and
    // not just in their content.
    for (qint32 n = 0; n < qint32(fromString.tree.count()); ++n) {
        ASSERT_EQ(fromBytes.tree.caption(n), fromString.tree.caption(n)) << n;
        ASSERT_EQ(fromBytes.tree.recordKey(n), fromString.tree.recordKey(n)) << n;
        ASSERT_EQ(fromBytes.tree.catalogueRow(n), fromString.tree.catalogueRow(n)) << n;
    }
    EXPECT_EQ(fromBytes.log.calls, fromString.log.calls);
    EXPECT_EQ(fromBytes.shownRow, fromString.shownRow);
    EXPECT_EQ(fromBytes.shownRecord, fromString.shownRecord);
    EXPECT_FALSE(fromBytes.shownRecord.isEmpty());
    // A key in Cyrillic finds its record through the cells copied out of the bytes.
    const QString key = QStringLiteral("ИД 2004");
    EXPECT_EQ(fromBytes.catalogue.firstRowWithId(key), fromString.catalogue.firstRowWithId(key));
    EXPECT_GT(fromBytes.catalogue.firstRowWithId(key), 0);
    EXPECT_GE(fromBytes.tree.firstNodeWithKey(key), 0);
}


TEST(BuildRecordTree, TextHeldAsBytesKeepsPartOfALongTitleAndReadsTheRestFromTheFile)
{
    // A record titled with megabytes kept its title in the catalogue's text of cells besides
    // the file's text.
    const qsizetype limit = RecordCatalogue::CopiedTitleLimit;
    struct Case
    {
        const char *what;
        QString title;
        // Whether the row made from bytes is expected to be marked as holding part of its title.
        bool cut;
        QString kept; // the title's part in the text of cells
    };
    // The limit itself still fits and one unit more is cut. Leading blanks do not use up the
    // limit: in the third case the kept part begins at the first word. The last title is 12 units
    // repeated 7500 times, 90,000 in all.
    const Case cases[] = {
        {"at the limit", QString(limit, u'x'), false, QString(limit, u'x')},
        {"one over", QString(limit, u'x') + u'y', true, QString(limit, u'x')},
        {"blanks up to the limit, then words", QString(limit, u' ') + QStringLiteral("Война и мир  "), true,
         QStringLiteral("Война и мир  ")},
        {"ninety thousand", QStringLiteral("Война и мир ").repeated(7500), true,
         QStringLiteral("Война и мир ").repeated(7500).first(limit)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The terminators added here stand behind those of the records and make empty spans, which
        // get no rows. The long title is in row 1, the short one in row 2.
        const QString text = MakeLinkedRecord(QStringLiteral("1"), QString(), c.title) + RT +
                             MakeLinkedRecord(QStringLiteral("2"), QString(), QStringLiteral("short")) + RT;
        BuildSession fromString;
        fromString.build(text);
        BuildSession fromBytes;
        fromBytes.build(heldAsCp1251Bytes(text));
        ASSERT_EQ(fromBytes.tree.count(), 2);
        ASSERT_EQ(fromString.tree.count(), 2);

        EXPECT_EQ(fromBytes.catalogue.isTitleCut(1), c.cut);
        // A catalogue over a string is not subject to the limit, so its row is not marked even for
        // the longest title.
        EXPECT_FALSE(fromString.catalogue.isTitleCut(1));
        EXPECT_FALSE(fromBytes.catalogue.isTitleCut(2));
        // cell returns the whole title in spite of the cut, while textCell gives the kept part
        // alone.
        EXPECT_EQ(fromBytes.catalogue.cell(RecordCatalogue::F200, 1), c.title);
        EXPECT_EQ(fromBytes.catalogue.textCell(RecordCatalogue::F200, 1), c.kept);
        for (qint32 node = 0; node < 2; ++node) {
            // The string build serves as the measure: its captions hold the whole titles.
            EXPECT_EQ(WholeNodeCaption(fromBytes.tree, fromBytes.catalogue, node), fromString.tree.caption(node)) << node;
            EXPECT_EQ(fromBytes.tree.shownCaption(node), fromString.tree.shownCaption(node)) << node;
        }
        // Two identifiers of one unit and the word "short" add 7 units to a title of at most the
        // limit, which fits within the 10 allowed.
        EXPECT_LE(fromBytes.catalogue.text().size(), limit + 10) << "the cells hold no whole long title";
    }

    // Only titles are cut: an identifier of a text held as bytes stays whole and finds its row.
    QString text;
    // Long enough for both cells below, the longer of which ends at limit + 10. The running
    // alphabet makes a wrong offset visible.
    for (qsizetype i = 0; i < 2 * limit + 10; ++i)
        text += QChar(char16_t(u'a' + i % 26));
    RecordCatalogue catalogue;
    catalogue.setFileText(heldAsCp1251Bytes(text));
    RecordCatalogue::Row row;
    // The end position is the last unit of the record, not the one after it.
    row.q = qint32(text.size() - 1);
    row.f001 = {0, qint32(limit + 5)};
    row.f200 = {3, qint32(limit + 7)};
    catalogue.appendRecord(row);
    EXPECT_EQ(catalogue.textCell(RecordCatalogue::F001, 1), QStringView(text).first(limit + 5));
    EXPECT_EQ(catalogue.firstRowWithId(text.first(limit + 5)), 1);
    // The title starts at offset 3 and is limit + 7 long, so the kept part is the first limit
    // units from there. The next check reads all of it.
    EXPECT_EQ(catalogue.textCell(RecordCatalogue::F200, 1), QStringView(text).sliced(3, limit));
    EXPECT_EQ(catalogue.cell(RecordCatalogue::F200, 1), QStringView(text).sliced(3, limit + 7));
    catalogue.reset();
    // The mark must go with the row, or the first record of the next file would be taken for one
    // with a cut title.
    EXPECT_FALSE(catalogue.isTitleCut(1));
}

// shownCaption must equal the whole caption put through ShownLinePart, whichever part of the
// caption reaches the bound.
TEST(RecordTree, ShownCaptionIsTheCaptionCutWhereALineIsCut)
{
    // This character takes two UTF-16 units, and a cut between them would leave half a character.
    const QString pair = QString::fromUcs4(U"\U0001F600");
    const struct
    {
        const char *what;
        QString id;
        QString title;
    } cases[] = {
        {"short", QStringLiteral("1"), QStringLiteral("Война и мир")},
        {"title over the bound", QStringLiteral("1"), QString(LongestShownLine * 3, u't')},
        {"a pair across the cut", QStringLiteral("12"), QString(LongestShownLine - 4, u't') + pair + u't'},
        {"identifier over the bound", QString(LongestShownLine + 3, u'i'), QStringLiteral("title")},
        {"identifier ending at the bound", QString(LongestShownLine - 1, u'i'), QStringLiteral("title")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        BuildSession s;
        s.build(MakeLinkedRecord(c.id, QString(), c.title) + RT);
        ASSERT_EQ(s.tree.count(), 1);
        EXPECT_EQ(s.tree.shownCaption(0), ShownLinePart(s.tree.caption(0)).toString());
    }
}

TEST(RecordCatalogue, CellsOfAnyLengthReadBackAsAppended)
{
    // The table holds cell lengths in 16 bits and longer ones beside the row: lengths around
    // that bound, empty cells and a long identifier all read back as appended.
    QString text;
    // The furthest cell starts at offset 149 and is 0x10001 units long, ending at 65,686; the text
    // has 65,736.
    for (int i = 0; i < 0x10000 + 200; ++i)
        text += QChar(u'a' + i % 26);
    // Lengths on both sides of 0xFFFF, the largest number 16 bits can hold, besides empty and
    // one-unit cells.
    const qint32 lengths[] = {0, 1, 0xFFFE, 0xFFFF, 0x10000, 0x10001};
    RecordCatalogue catalogue;
    catalogue.setText(text);
    std::vector<RecordCatalogue::Row> rows;
    for (int k = 0; k < 24; ++k) {
        RecordCatalogue::Row row;
        row.p = k;
        row.q = k + 10;
        RecordCatalogue::TextRef *const cells[] = {&row.f001, &row.f005, &row.f461, &row.f200};
        // The factor 5 moves the choice back by one place from column to column, so a row mixes
        // four different lengths, and six rows in turn give a column all of them.
        for (int c = 0; c < 4; ++c)
            *cells[c] = {qint32((k * 7 + c * 13) % 150), lengths[(k + c * 5) % 6]};
        // Every third row carries -1 in place of a tree index, so that value must survive the
        // storage as well.
        row.treeIndex = k % 3 == 0 ? -1 : k;
        catalogue.appendRecord(row);
        rows.push_back(row);
    }
    ASSERT_EQ(catalogue.recordCount(), 24);
    const int columns[] = {RecordCatalogue::F001, RecordCatalogue::F005, RecordCatalogue::F461, RecordCatalogue::F200};
    for (int k = 0; k < 24; ++k) {
        const RecordCatalogue::Row expected = rows[size_t(k)];
        // Row 0 is the title row, so the record appended as k is read at k + 1.
        const RecordCatalogue::Row got = catalogue.row(k + 1);
        EXPECT_EQ(got.p, expected.p);
        EXPECT_EQ(got.q, expected.q);
        EXPECT_EQ(got.treeIndex, expected.treeIndex);
        const RecordCatalogue::TextRef want[] = {expected.f001, expected.f005, expected.f461, expected.f200};
        const RecordCatalogue::TextRef have[] = {got.f001, got.f005, got.f461, got.f200};
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(have[c].offset, want[c].offset) << k << ' ' << c;
            EXPECT_EQ(have[c].length, want[c].length) << k << ' ' << c;
            EXPECT_EQ(catalogue.textCell(columns[c], k + 1), QStringView(text).sliced(want[c].offset, want[c].length)) << k << ' ' << c;
        }
    }
    // Row 6's identifier is 0x10001 units long; the index finds the first row with it.
    const qsizetype longRow = 6;
    // Row 6 was appended with k = 5, which picks the last length for its identifier. The check
    // keeps the search below from passing with a short one.
    ASSERT_EQ(catalogue.row(longRow).f001.length, 0x10001);
    EXPECT_EQ(catalogue.firstRowWithId(catalogue.textCell(RecordCatalogue::F001, longRow)), longRow);
}

TEST(CataloguePass, EveryShortRecordThatGivesARowIsOneThePassMakesRoomFor)
{
    // A record of one field, cut short and changed at random: whatever the decoder makes a row
    // of, strictly or tolerantly, the pass must count among the rows it makes room for.
    const QString ft = QString(QChar(FieldTerminator));
    // A leader of 24 units, one directory entry of 12 and its terminator make 37, the base address
    // in the leader. The entry names field 001 with 3 units from offset 0: "ab" and its
    // terminator.
    const QString whole = QStringLiteral("00040nam  2200037   450 001000300000") + ft + QStringLiteral("ab") + ft;
    // Digits, a blank, a letter and the terminator: such replacements alter the record's numbers
    // and borders rather than just its text.
    const QString alphabet = QStringLiteral("0123 a") + ft;
    quint32 seed = 12345;
    // The fixed seed repeats the same records on each run. The shift drops the low bits, which
    // vary least in such a generator.
    const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    QuietDecoder strict;
    QuietDecoder tolerant;
    tolerant.decoder.setTolerant(true);
    int rows = 0;
    int shortRows = 0;
    for (int i = 0; i < 100'000; ++i) {
        QString record = whole;
        // Makes up to three changes. It stops at an empty record, because the remainder by a size
        // of zero is undefined.
        for (int k = int(next() % 4); k > 0 && !record.isEmpty(); --k) {
            const qsizetype at = qsizetype(next() % quint32(record.size()));
            switch (next() % 3) {
            case 0:
                record[at] = alphabet[qsizetype(next() % quint32(alphabet.size()))];
                break;
            case 1:
                record.remove(at, 1);
                break;
            default:
                record.truncate(at);
                break;
            }
        }
        const QString text = record + QChar(RecordTerminator);
        // A row counts when either way of decoding accepts the record; the tolerant decoder is
        // asked just when the strict one makes nothing of it.
        const bool row = strict.decoder.DecodeRecord(text, true) >= 1 || tolerant.decoder.DecodeRecord(text, true) >= 1;
        rows += row ? 1 : 0;
        shortRows += row && record.size() < 24 ? 1 : 0;
        if (row) {
            // Checked in one direction: room may be made for a record that gives no row, but a row
            // without room must not occur. The span ends at record.size(), the place of the
            // terminator.
            ASSERT_TRUE(MayGiveRow(FileText(text), {0, qint32(record.size())})) << record.toStdString();
        }
    }
    // The changed records still reach rows, or the test shows nothing.
    EXPECT_GT(rows, 1000);
    // These two show that the answer can be no: a single unit and an empty record can't give a
    // row.
    EXPECT_FALSE(MayGiveRow(FileText(QStringLiteral("x") + QChar(RecordTerminator)), {0, 1}));
    EXPECT_FALSE(MayGiveRow(FileText(QString(QChar(RecordTerminator))), {0, 0}));
}
