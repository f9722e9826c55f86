#include "view/recordview.h"
#include "../corpusfolder.h"
#include "view/gridautosize.h"
#include "view/recordgrid.h"

#include "core/marcrecord.h"
#include "core/record.h"
#include "core/recorddecoder.h"
#include "core/spans.h"

#include "viewtestsupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Corvella;
using namespace Corvella::Test;

namespace {

// A field's data split for its row, as the field of a record of count indicators.
FieldDataSplit splitField(const QString &data, int count = 2)
{
    Record record;
    // The tag is 200 in every case, the one labelled as a control field too. The outcome of a
    // split therefore rests on the data and the indicator count, not on the tag.
    RecordReader::readField(u"200", data, count, 2, record);
    return RecordView::SplitFieldData(record.fields()[0]);
}

// Each entry is "tag=name". The name of 205 is 18 characters long, which the cutting test relies
// on, and 999 is left out so that a tag without a name can be tried.
const QStringList Dictionary = {
    QStringLiteral("001=Идентификатор записи"),
    QStringLiteral("101=Язык ресурса"),
    QStringLiteral("200=Заглавие и сведения об ответственности"),
    QStringLiteral("205=Издание и сведения"),
};

// GoogleTest builds a new fixture for each test, so options, dictionaries and widths set in one
// test do not reach the next.
class RecordViewTest : public ::testing::Test
{
protected:
    void SetUp() override { view.setDictionary(&dictionary); }

    // Reads one grid row from left to right, with as many cells as the grid has columns at that
    // moment. A wrong column count therefore shows up as a list of another length.
    QStringList row(qsizetype r) const
    {
        QStringList cells;
        for (int column = 0; column < grid.columnCount(); ++column)
            cells << grid.cell(column, r);
        return cells;
    }
    // Reads one column from top to bottom, title row included, so expected lists begin with the
    // title unless the caller drops it.
    QStringList column(int c) const
    {
        QStringList cells;
        for (qsizetype r = 0; r < grid.rowCount(); ++r)
            cells << grid.cell(c, r);
        return cells;
    }
    // Fills the first four view options by position, so their order here must follow their
    // declaration in the options type. By default names are not cut (maxSize 0) and maxWidth is
    // 100.
    void setOptions(bool names, bool autoSize, int maxSize = 0, int maxWidth = 100)
    {
        view.setOptions({names, autoSize, maxSize, maxWidth});
    }
    // The empty state is two rows, not one: the titles and one blank row below them. The counter
    // still says 0, and the decoder's field table must be empty as well, not just the grid.
    void expectEmptyView()
    {
        EXPECT_EQ(grid.rowCount(), 2);
        EXPECT_EQ(grid.columnCount(), 5);
        EXPECT_EQ(row(0), QStringList({"N", "Name", "Code", "II", "Value"}));
        EXPECT_EQ(row(1), QStringList(5, QString()));
        EXPECT_EQ(grid.counterText(), QStringLiteral("Кол-во строк = 0"));
        EXPECT_TRUE(grid.detailText().isEmpty());
        EXPECT_EQ(decoder.fieldTable().fieldCount(), 0);
    }

    // The order of these members matters: C++ initializes them as declared and destroys them in
    // reverse. The decoder needs messages, spans refers into the decoder, and the view needs grid,
    // decoder and measure, so it comes last and goes first.
    FieldNameDictionary dictionary{Dictionary};
    RecordingMessageSink messages;
    RecordDecoder decoder{messages};
    const SpanList &spans = decoder.spanList();
    RecordGrid grid;
    FixedTextMeasure measure;
    RecordView view{grid, decoder, measure};
};

// Fields 200, 001, 101, 200 in this order in the data area.
QString unorderedRecord()
{
    // The two 200 fields differ in their data, so a test can tell whether equal tags keep their
    // order. With four fields the base address is 24 + 12 * 4 + 1 = 73.
    return BuildRecord({{QStringLiteral("200"), Data(u"1 |aПервое")},
                        {QStringLiteral("001"), QStringLiteral("RU/IS/001")},
                        {QStringLiteral("101"), Data(u"0 |arus")},
                        {QStringLiteral("200"), Data(u"1 |aВторое")}});
}

} // namespace

TEST_F(RecordViewTest, SortedShowPutsTheLeaderFirstAndTheFieldsInTagOrder)
{
    const QString record = unorderedRecord();
    view.ShowRecord(record);
    const QString leader = record.first(24);
    // The N column numbers the rows as shown, starting with 0 for the leader. In field 101 the
    // data "0 |arus" splits into "0 ", shown as "0#", and "|arus", shown as "$arus".
    const QList<QStringList> expected = {
        {"N", "Name", "Code", "II", "Value"},
        {"0", "Marker", "000", "", leader},
        {"1", "Идентификатор записи", "001", "", "RU/IS/001"},
        {"2", "Язык ресурса", "101", "0#", "$arus"},
        {"3", "Заглавие и сведения об ответственности", "200", "1#", "$aПервое"},
        {"4", "Заглавие и сведения об ответственности", "200", "1#", "$aВторое"},
    };
    ASSERT_EQ(grid.rowCount(), expected.size());
    for (qsizetype r = 0; r < expected.size(); ++r)
        EXPECT_EQ(row(r), expected[r]) << r;
    // The counter includes the leader but not the titles: four fields and the leader make 5, while
    // the grid has 6 rows.
    EXPECT_EQ(grid.counterText(), QStringLiteral("Кол-во строк = 5"));
    EXPECT_EQ(grid.currentRow(), 1);
    EXPECT_EQ(grid.detailText(), leader);
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(RecordViewTest, UnsortedShowKeepsTheDataOrder)
{
    // With sorting off the fields come in the order of the data area, 200, 001, 101, 200, and the
    // leader still stands before them.
    decoder.setSortByTag(false);
    view.ShowRecord(unorderedRecord());
    EXPECT_EQ(column(RecordGrid::N), QStringList({"N", "0", "1", "2", "3", "4"}));
    EXPECT_EQ(column(RecordGrid::Code), QStringList({"Code", "000", "200", "001", "101", "200"}));
    EXPECT_EQ(column(RecordGrid::Value),
              QStringList({"Value", unorderedRecord().first(24), "$aПервое", "RU/IS/001", "$arus", "$aВторое"}));
    EXPECT_EQ(grid.counterText(), QStringLiteral("Кол-во строк = 5"));
}

TEST_F(RecordViewTest, HiddenNamesLeaveTheNameColumnEmptyAndZeroWide)
{
    for (const bool autoSize : {true, false}) {
        setOptions(false, autoSize);
        view.ShowRecord(unorderedRecord());
        // Hiding blanks the names below the title but leaves the title "Name" in its cell; the
        // zero width is what takes the column out of sight. Both sizing modes must reach the same
        // result.
        EXPECT_EQ(column(RecordGrid::Name), QStringList({"Name", "", "", "", "", ""})) << autoSize;
        EXPECT_EQ(grid.columnWidth(RecordGrid::Name), 0) << autoSize;

        // Shown again with names: they come back at once.
        setOptions(true, autoSize);
        view.ShowRecord(unorderedRecord());
        EXPECT_EQ(grid.cell(RecordGrid::Name, 1), QStringLiteral("Marker"));
        EXPECT_EQ(grid.cell(RecordGrid::Name, 2), QStringLiteral("Идентификатор записи"));
        EXPECT_GT(grid.columnWidth(RecordGrid::Name), 0) << autoSize;
    }
}

// A name longer than maxSize is cut to that many characters and then loses a trailing blank. Zero
// and negative sizes mean no limit.
TEST_F(RecordViewTest, NamesAreCutToTheMaximumSize)
{
    struct Case
    {
        int maxSize;
        const char16_t *name205;
    };
    const Case cases[] = {
        {8, u"Издание"}, // "Издание " trimmed: 7 characters
        {7, u"Издание"},
        {0, u"Издание и сведения"},
        {-1, u"Издание и сведения"},
        {18, u"Издание и сведения"}, // exactly as long: whole
        {3, u"Изд"},
    };
    for (const Case &c : cases) {
        setOptions(true, true, c.maxSize);
        view.ShowRecord(BuildRecord({{QStringLiteral("205"), Data(u"  |a2-е изд.")}}));
        EXPECT_EQ(grid.cell(RecordGrid::Name, 2), QString::fromUtf16(c.name205)) << c.maxSize;
        // "Marker" has six letters and stays whole even with a limit of 3, so the cut does not
        // apply to the leader's name.
        EXPECT_EQ(grid.cell(RecordGrid::Name, 1), QStringLiteral("Marker")) << c.maxSize;
    }
}

TEST_F(RecordViewTest, TagsTheDictionaryLacksGetNoName)
{
    view.ShowRecord(BuildRecord({{QStringLiteral("999"), QStringLiteral("x")}}));
    EXPECT_TRUE(grid.cell(RecordGrid::Name, 2).isEmpty());
    // A null dictionary is allowed and means that no field gets a name. "Marker" still appears,
    // since it does not come from the dictionary.
    view.setDictionary(nullptr);
    view.ShowRecord(BuildRecord({{QStringLiteral("001"), QStringLiteral("x")}}));
    EXPECT_TRUE(grid.cell(RecordGrid::Name, 2).isEmpty());
    EXPECT_EQ(grid.cell(RecordGrid::Name, 1), QStringLiteral("Marker"));
}

TEST_F(RecordViewTest, EnglishNamesComeFromTheEnglishListsAndATagTheyLackFromTheRussianOnes)
{
    const QString record = unorderedRecord();
    // The cases below depend on this: the built record is of no known format, so with names by
    // format on, the list registered for Unknown is the one consulted.
    ASSERT_EQ(DetectRecordFormat(record), RecordFormat::Unknown);
    const FieldNameDictionary ofUnknown({u"001=Record identifier"_qs, u"200=Title and statement of responsibility"_qs});
    const FieldNameDictionary ofUnimarc({u"200=Title proper (UNIMARC list)"_qs});
    view.setEnglishDictionary(RecordFormat::Unknown, &ofUnknown);
    view.setEnglishDictionary(RecordFormat::UnimarcBibliographic, &ofUnimarc);
    const struct
    {
        bool english;
        bool byFormat;
        QStringList names; // of 001, 101, 200, 200
    } cases[] = {
        {false, true, {u"Идентификатор записи"_qs, u"Язык ресурса"_qs, u"Заглавие и сведения об ответственности"_qs}},
        {true, true, {u"Record identifier"_qs, u"Язык ресурса"_qs, u"Title and statement of responsibility"_qs}},
        // Names by format off, the UNIMARC list names every record, as the RUSMARC lists do.
        {true, false, {u"Идентификатор записи"_qs, u"Язык ресурса"_qs, u"Title proper (UNIMARC list)"_qs}},
    };
    for (const auto &c : cases) {
        ViewOptions options;
        options.englishNames = c.english;
        options.namesByFormat = c.byFormat;
        view.setOptions(options);
        view.ShowRecord(record);
        // Dropping two entries skips the title and the leader. The names are given for three tags
        // while the record has four fields, so the last name is repeated for the second 200.
        EXPECT_EQ(column(RecordGrid::Name).sliced(2), c.names + QStringList{c.names.back()})
            << c.english << c.byFormat;
    }
}

TEST_F(RecordViewTest, ShowsAsManyIndicatorsAsTheLeaderSays)
{
    // Read with two, data characters would show as indicators: "Ав" of 021 $a, "10" of a
    // three-indicator field.
    struct Case
    {
        int count;
        const char16_t *data;
        const char16_t *indicators;
        const char16_t *value;
    };
    // The indicators are cut off only when at least count characters stand before the first
    // delimiter. "10|aTitle" with a count of 3 has just two, so the whole data becomes the value;
    // "10a|aTitle" with a count of 2 leaves the "a" in the value.
    const Case cases[] = {
        {0, u"|aАвтоматизация", u"", u"$aАвтоматизация"},
        {0, u"Ав|aтоматизация", u"", u"Ав$aтоматизация"},
        {3, u"10a|aTitle", u"10a", u"$aTitle"},
        {3, u"10|aTitle", u"", u"10$aTitle"},
        {2, u"10a|aTitle", u"10", u"a$aTitle"},
    };
    for (const Case &c : cases) {
        const FieldDataSplit split = splitField(Data(c.data), c.count);
        EXPECT_EQ(split.indicators, QString::fromUtf16(c.indicators)) << c.count << " " << QString::fromUtf16(c.data).toStdString();
        EXPECT_EQ(split.value, QString::fromUtf16(c.value)) << c.count;
    }
}

// With two indicators, the first delimiter must be at position 3 or later, counted from 1, for a
// split to happen. Otherwise the indicators stay empty and the whole data is the value.
TEST_F(RecordViewTest, SplitsIndicatorsFromValuesAsTheDataAllows)
{
    struct Case
    {
        const char *what;
        const char16_t *data;
        const char16_t *indicators;
        const char16_t *value;
    };
    // A blank becomes "#" in the indicators only, and a delimiter becomes "$" in the value. Other
    // characters pass unchanged, so a "#" or "$" already in the data looks the same as a
    // substituted one.
    const Case cases[] = {
        {"control field", u"RU\\NLR\\bibl\\1", u"", u"RU\\NLR\\bibl\\1"},
        {"data field", u"1 |aЗаглавие|eсведения", u"1#", u"$aЗаглавие$eсведения"},
        {"blank indicators", u"  |a x ", u"##", u"$a x "},
        {"no delimiter: indicators in the value", u"10Заглавие", u"", u"10Заглавие"},
        {"first delimiter at position 1", u"|aX|bY", u"", u"$aX$bY"},
        {"first delimiter at position 2", u"1|aX", u"", u"1$aX"},
        {"first delimiter at position 3", u"ab|", u"ab", u"$"},
        {"three characters before it", u"abc|d", u"ab", u"c$d"},
        {"marks already in the data stay", u"#$|a$# ", u"#$", u"$a$# "},
        {"blank in value kept, tab in indicators kept", u"\t |a  ", u"\t#", u"$a  "},
        {"empty", u"", u"", u""},
    };
    for (const Case &c : cases) {
        const FieldDataSplit split = splitField(Data(c.data));
        EXPECT_EQ(split.indicators, QString::fromUtf16(c.indicators)) << c.what;
        EXPECT_EQ(split.value, QString::fromUtf16(c.value)) << c.what;
    }
}

TEST_F(RecordViewTest, ValuesAfterIndicatorsStopAt99999Characters)
{
    // "$", 99,997 characters, then the 99,999th "y" and one more.
    const QString tail = QString(99997, u'x') + QStringLiteral("yz");
    // After the two indicators the value would be 1 + 99,997 + 2 = 100,000 characters. The cap
    // drops the final "z", so the value ends in "xy".
    FieldDataSplit split = splitField(Data(u"1 |") + tail);
    EXPECT_EQ(split.value.size(), 99999);
    EXPECT_TRUE(split.value.endsWith(u"xy"));
    EXPECT_TRUE(split.value.startsWith(u'$'));

    // Data shown whole has no cap.
    const QString control = QString(100005, u'c');
    EXPECT_EQ(splitField(control).value.size(), 100005);
    // With the delimiter at position 2 no indicators are split off, so the cap does not apply and
    // all 2 + 99,999 characters remain.
    split = splitField(Data(u"1|") + tail);
    EXPECT_EQ(split.value.size(), 2 + tail.size());
}

TEST_F(RecordViewTest, ARecordHandedOverShowsAsAViewOfItAndHoldsItsLongestValueOnce)
{
    // Showing a record of 40 MiB held it twice: once as the record, once as the grid's value.
    const QString words = QStringLiteral("Война и мир ").repeated(8000);
    // The repeated words make 12 * 8000 = 96,000 characters, above the 65,536 from which a value
    // shares the record's storage and below the cap of 99,999. Doubled, they go over the cap and
    // the cut value must still share.
    const struct
    {
        const char *what;
        QString record;
    } cases[] = {
        {"a long title after its indicators", BuildRecord({{QStringLiteral("001"), QStringLiteral("ID 1")},
                                                           {QStringLiteral("200"), Data(u"1 |a") + words + Data(u"|eсведения")}})},
        {"a long value shown whole", BuildRecord({{QStringLiteral("200"), Data(u"|a") + words},
                                                  {QStringLiteral("300"), QStringLiteral("short")}})},
        {"the longest of two long values", BuildRecord({{QStringLiteral("330"), Data(u"|a") + words.first(70000)},
                                                        {QStringLiteral("200"), Data(u"|a") + words}})},
        {"values after indicators stop at their cap", BuildRecord({{QStringLiteral("330"), Data(u"  |a") + words.repeated(2)}})},
        {"short values are copied", BuildRecord({{QStringLiteral("200"), Data(u"1 |aT")}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The show from a view gives the reference: the rows and the counter that handing the
        // string over must reproduce.
        view.ShowRecord(QStringView(c.record));
        std::vector<QStringList> viewed;
        for (qsizetype r = 0; r < grid.rowCount(); ++r)
            viewed.push_back(row(r));
        const QString counter = grid.counterText();

        QString handed = c.record;
        // A copied QString shares its buffer with the original. Detaching gives this one a buffer
        // of its own, so the address range taken next belongs to the very storage that is handed
        // over.
        handed.detach();
        const char16_t *begin = reinterpret_cast<const char16_t *>(handed.constData());
        const char16_t *end = begin + handed.size();
        view.ShowRecord(std::move(handed));
        // Emptying the decoder's table before the cells are read shows that the grid's texts stay
        // valid without it.
        decoder.ResetFieldTable();
        ASSERT_EQ(qsizetype(viewed.size()), grid.rowCount());
        for (qsizetype r = 0; r < grid.rowCount(); ++r)
            EXPECT_EQ(row(r), viewed[size_t(r)]) << r;
        EXPECT_EQ(grid.counterText(), counter);

        // The search starts from the title row, whose "Value" is five characters long, and a
        // longer cell takes its place. For the short record the longest is the 24-character
        // leader, which must have been copied.
        qsizetype longest = 0;
        for (qsizetype r = 1; r < grid.rowCount(); ++r) {
            if (grid.cell(RecordGrid::Value, r).size() > grid.cell(RecordGrid::Value, longest).size())
                longest = r;
        }
        const char16_t *value = reinterpret_cast<const char16_t *>(grid.cell(RecordGrid::Value, longest).constData());
        // The range was noted before the move, so a value that points into it still uses the
        // record's own buffer and was not duplicated.
        const bool inRecord = value >= begin && value < end;
        EXPECT_EQ(inRecord, grid.cell(RecordGrid::Value, longest).size() >= 1 << 16)
            << "a long value keeps the record's storage, a short one is copied";
    }
}

TEST_F(RecordViewTest, ShowsControlDataAndUndelimitedFieldsInTheirColumns)
{
    view.ShowRecord(BuildRecord({{QStringLiteral("001"), QStringLiteral("ID 1")},
                                 {QStringLiteral("200"), Data(u"1 |aT")},
                                 {QStringLiteral("300"), QStringLiteral("10 Примечание")},
                                 {QStringLiteral("606"), Data(u"|aX")},
                                 {QStringLiteral("607"), Data(u"0|aY")}}));
    // Only field 200 has two characters before its first delimiter. 300 has no delimiter, 606
    // starts with one and 607 has a single character before it, so their II cells stay empty.
    EXPECT_EQ(column(RecordGrid::II), QStringList({"II", "", "", "1#", "", "", ""}));
    EXPECT_EQ(column(RecordGrid::Value).mid(2),
              QStringList({"ID 1", "$aT", "10 Примечание", "$aX", "0$aY"}));
}

TEST_F(RecordViewTest, DetailPaneFollowsTheCurrentRowAndShowsTheLeaderAfterEachShow)
{
    const QString record = unorderedRecord();
    view.ShowRecord(record);
    struct Case
    {
        qsizetype current;
        QString detail;
    };
    // Rows follow the tag order: 1 is the leader, 2 is 001, 3 is 101, and 4 and 5 are the two 200
    // fields. With six rows in the grid, 6 is the first index outside it, and such rows clear the
    // pane.
    const Case cases[] = {
        {3, QStringLiteral("$arus")},
        {2, QStringLiteral("RU/IS/001")},
        {5, QStringLiteral("$aВторое")},
        {0, QString()},  // the title row
        {6, QString()},  // outside the grid
        {-1, QString()},
        {1, record.first(24)},
    };
    for (const Case &c : cases) {
        grid.setCurrentRow(c.current);
        view.SG_BRClick();
        EXPECT_EQ(grid.detailText(), c.detail) << c.current;
    }
    // Moving to a field first makes the last two checks meaningful: the new show itself has to
    // bring back the leader's row and text.
    grid.setCurrentRow(4);
    view.SG_BRClick();
    view.ShowRecord(record);
    EXPECT_EQ(grid.currentRow(), 1);
    EXPECT_EQ(grid.detailText(), record.first(24));
}

TEST_F(RecordViewTest, ARecordThatCannotBeDecodedShowsItsLeaderOnly)
{
    // Three directory entries, four fields in the data area.
    const QString record = BuildRecord({{QStringLiteral("001"), QStringLiteral("a")},
                                        {QStringLiteral("200"), Data(u"1 |ab")},
                                        {QStringLiteral("300"), QStringLiteral("c")}},
                                       QStringLiteral("extra") + QChar(FieldTerminator));
    // The directory and the data disagree on the number of fields, so no field is shown at all,
    // not even those that have an entry. The leader is still taken from the text, and one message
    // reports the mismatch.
    view.ShowRecord(record);
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(row(1), QStringList({"0", "Marker", "000", "", record.first(24)}));
    EXPECT_EQ(grid.counterText(), QStringLiteral("Кол-во строк = 1"));
    EXPECT_EQ(grid.detailText(), record.first(24));
    EXPECT_EQ(messages.messages, QStringList({QStringLiteral("Списки не равны")}));
}

TEST_F(RecordViewTest, AShortRecordShowsAnEmptyLeader)
{
    // All three texts are shorter than the 24 characters of a leader; 23 is the longest that still
    // is. Unlike no record at all, they give a leader row with an empty value and a count of 1,
    // and no message.
    for (const QString &text : {QStringLiteral("abc"), QString(23, u'0'), QString(u'\u001d')}) {
        view.ShowRecord(text);
        ASSERT_EQ(grid.rowCount(), 2) << text.size();
        EXPECT_EQ(row(1), QStringList({"0", "Marker", "000", "", ""}));
        EXPECT_EQ(grid.counterText(), QStringLiteral("Кол-во строк = 1"));
        EXPECT_TRUE(grid.detailText().isEmpty());
    }
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(RecordViewTest, NoRecordLeavesTheViewEmptyAndNothingOfTheLastRecordComesBack)
{
    view.ShowRecord(unorderedRecord());
    // Makes sure there are spans to drop; otherwise the zero count after the empty show would
    // prove nothing.
    ASSERT_GT(spans.count(), 0);
    grid.setCurrentRow(3);
    view.SG_BRClick();
    view.ShowRecord(QStringView());
    expectEmptyView();
    EXPECT_EQ(spans.count(), 0);

    view.ShowRecord(unorderedRecord());
    ASSERT_GT(spans.count(), 0);
    // The same is checked for a null string as for a null view, so both ways of passing a record
    // clear the rows, the detail text and the spans.
    view.ShowRecord(QString());
    EXPECT_EQ(spans.count(), 0);
    expectEmptyView();
}

TEST_F(RecordViewTest, ResetEmptiesTheViewFromTheWindowsStartingGrid)
{
    // The grid's own starting text is worded differently from the one a reset writes, so this has
    // to be read before the first reset.
    EXPECT_EQ(grid.counterText(), QStringLiteral("Количество строк=0"));
    view.ResetRecordGrid();
    expectEmptyView();
    view.ShowRecord(unorderedRecord());
    view.ResetRecordGrid();
    expectEmptyView();
}

// The grid tells the window of its changes while a reset, show or fitting runs; the window
// learns from isBusy() that a move of the current row then is the program's, not the user's.
TEST_F(RecordViewTest, IsBusyWhileAResetShowOrFittingChangesTheGrid)
{
    // Notes the busy state at the moment of each grid change, which cannot be seen from outside
    // once a call has returned.
    class Probe final : public RecordGridObserver
    {
    public:
        const RecordView *view = nullptr;
        QList<bool> seen;
        void cellsChanged(qsizetype, qsizetype) override { seen.append(view->isBusy()); }
        void columnWidthChanged(int, int) override { seen.append(view->isBusy()); }
    } probe;
    // The callbacks go through this pointer, so it is set before the probe is registered.
    probe.view = &view;
    grid.addObserver(&probe);
    setOptions(true, true);
    EXPECT_FALSE(view.isBusy());
    view.ShowRecord(unorderedRecord());
    view.SpeedButton_BiblAutoResizeClick();
    view.CB_SGBR_AutoSizeClick();
    // The probe is local to the test while the grid belongs to the fixture and outlives it, so it
    // must be unregistered here.
    grid.removeObserver(&probe);
    // Without a minimum number of notices, the next check would also pass on an empty list.
    ASSERT_GT(probe.seen.size(), 10);
    EXPECT_EQ(probe.seen.count(true), probe.seen.size());
    EXPECT_FALSE(view.isBusy());
}

TEST_F(RecordViewTest, AutoSizedNameColumnFollowsTheNameColumnRule)
{
    const qsizetype longestName = QStringLiteral("Заглавие и сведения об ответственности").size();
    // A fitted column is as wide as its longest text plus one character. The longest name has 38
    // characters, so the width is 39 times perCharacter.
    const int fitted = measure.perCharacter * int(longestName + 1);
    struct Case
    {
        bool names;
        int maxWidth;
        int expected;
    };
    // With names shown, a maxWidth above zero is the resulting width, and zero or less leaves the
    // fitted one. Hidden names give 0 whatever maxWidth says.
    const Case cases[] = {
        {true, 300, 300}, {true, 10, 10}, {true, 0, fitted}, {true, -4, fitted}, {false, 300, 0}, {false, 0, 0},
    };
    for (const Case &c : cases) {
        setOptions(c.names, true, 0, c.maxWidth);
        view.ShowRecord(unorderedRecord());
        EXPECT_EQ(grid.columnWidth(RecordGrid::Name), c.expected) << c.names << " " << c.maxWidth;
        // The other columns keep their fitted widths: the Value column fits the 24-character leader.
        EXPECT_EQ(grid.columnWidth(RecordGrid::Value), measure.perCharacter * 25);
        // The title "N" and the row numbers 0 to 4 are one character each, so the fitted width is
        // 1 + 1 characters.
        EXPECT_EQ(grid.columnWidth(RecordGrid::N), measure.perCharacter * 2);
    }
}

TEST_F(RecordViewTest, AutoSizedResetFitsTheTitles)
{
    setOptions(true, true, 0, 0);
    view.ResetRecordGrid();
    // Each number is the title's length plus one: N 1 + 1, Name and Code 4 + 1, II 2 + 1, Value 5
    // + 1. The maxWidth of 0 above keeps the Name column at its fitted width.
    const int samples[] = {2, 5, 5, 3, 6};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(grid.columnWidth(c), measure.perCharacter * samples[c]) << c;
}

TEST_F(RecordViewTest, WithoutAutoSizingTheUserWidthsStayAboveTheMinimums)
{
    struct Case
    {
        bool names;
        int nameBefore;
        int valueBefore;
        int nameAfter;
        int valueAfter;
    };
    // Name has a minimum of 100 and Value one of 200: 99 and 199 are raised, while 150 and 350
    // stay. Hidden names force Name to 0, but the minimum of Value still holds.
    const Case cases[] = {
        {true, 50, 100, 100, 200},  {true, 100, 200, 100, 200}, {true, 99, 199, 100, 200},
        {true, 150, 350, 150, 350}, {true, 0, 10, 100, 200},    {false, 150, 350, 0, 350},
        {false, 0, 10, 0, 200},
    };
    for (const bool show : {false, true}) {
        for (const Case &c : cases) {
            setOptions(c.names, false);
            // The first reset gives the grid its five columns, so the widths set next stand for a
            // user's changes that the second call must respect.
            view.ResetRecordGrid();
            grid.setColumnWidth(RecordGrid::N, 77);
            grid.setColumnWidth(RecordGrid::Code, 33);
            grid.setColumnWidth(RecordGrid::II, 44);
            grid.setColumnWidth(RecordGrid::Name, c.nameBefore);
            grid.setColumnWidth(RecordGrid::Value, c.valueBefore);
            if (show)
                view.ShowRecord(unorderedRecord());
            else
                view.ResetRecordGrid();
            EXPECT_EQ(grid.columnWidth(RecordGrid::Name), c.nameAfter) << show << " " << c.nameBefore;
            EXPECT_EQ(grid.columnWidth(RecordGrid::Value), c.valueAfter) << show << " " << c.valueBefore;
            // The other three columns have no minimum, so even narrow widths are left alone by
            // both a reset and a show.
            EXPECT_EQ(grid.columnWidth(RecordGrid::N), 77);
            EXPECT_EQ(grid.columnWidth(RecordGrid::Code), 33);
            EXPECT_EQ(grid.columnWidth(RecordGrid::II), 44);
        }
    }
    // With auto sizing off no text is measured in any of these runs.
    EXPECT_TRUE(measure.measuredWidths.isEmpty());
}

TEST_F(RecordViewTest, ShowWidthsWithoutAutoSizingWidenANarrowNameColumn)
{
    struct Case
    {
        bool names;
        int before;
        int after;
    };
    // Here the limit is 20, not 100: 19 is widened to 100, but 20 and 50 stay. In the test above a
    // full show raises 50 to 100, so it does more than this step alone.
    const Case cases[] = {{true, 10, 100}, {true, 19, 100}, {true, 20, 20}, {true, 50, 50}, {false, 50, 0}};
    for (const Case &c : cases) {
        setOptions(c.names, false);
        // The columns are made directly, because a reset would apply its own minimums to the
        // widths under test.
        grid.setColumnCount(5);
        grid.setColumnWidth(RecordGrid::Name, c.before);
        grid.setColumnWidth(RecordGrid::Value, 7);
        view.ApplyShowWidths();
        EXPECT_EQ(grid.columnWidth(RecordGrid::Name), c.after) << c.before;
        EXPECT_EQ(grid.columnWidth(RecordGrid::Value), 7);
    }
}

TEST_F(RecordViewTest, TheAutoResizeButtonAppliesNoNameColumnRule)
{
    setOptions(false, true);
    view.ShowRecord(unorderedRecord());
    ASSERT_EQ(grid.columnWidth(RecordGrid::Name), 0);
    // Forgets what the show measured, so that the count below covers the button's fitting alone.
    measure.measuredWidths.clear();
    view.SpeedButton_BiblAutoResizeClick();
    // Only the title "Name": four characters and one more.
    EXPECT_EQ(grid.columnWidth(RecordGrid::Name), measure.perCharacter * 5);
    ASSERT_EQ(measure.measuredWidths.size(), 5);
    // The text measured is not the cell's own but a run of the Cyrillic letter U+0430 of the
    // wanted length, so the width depends on the number of characters and not on which they are.
    EXPECT_EQ(measure.measuredWidths[1], QString(5, QChar(0x0430)));
}

TEST_F(RecordViewTest, TheAutoSizeOptionFitsAtOnceOnlyWhenOn)
{
    setOptions(true, false, 0, 300);
    view.ShowRecord(unorderedRecord());
    // A width of 1 serves as a marker: if the option fitted the columns while off, it would not
    // survive the click.
    grid.setColumnWidth(RecordGrid::Code, 1);
    view.CB_SGBR_AutoSizeClick();
    EXPECT_EQ(grid.columnWidth(RecordGrid::Code), 1);
    EXPECT_NE(grid.columnWidth(RecordGrid::Name), 300);

    setOptions(true, true, 0, 300);
    measure.height = 30;
    view.CB_SGBR_AutoSizeClick();
    // The title "Code" is the longest text in its column, the tags having three characters, so the
    // width is 4 + 1 characters.
    EXPECT_EQ(grid.columnWidth(RecordGrid::Code), measure.perCharacter * 5);
    EXPECT_EQ(grid.columnWidth(RecordGrid::Name), 300);
    // Fitting sets the row height too, as the measured text height plus 3: 30 gives 33.
    EXPECT_EQ(grid.defaultRowHeight(), 33);
}

// A real RUSMARC record whose fields stand out of tag order (700 before 210). The file is
// windows-1251; read byte for byte, the structure and the tags are the same.
TEST_F(RecordViewTest, ShowsARealRecordInTagOrder)
{
    CORVELLA_SKIP_WITHOUT_CORPUS();
    QFile file(QStringLiteral(CORVELLA_CORPUS_DIR "/rusmarc-cp1251-tounb-1.iso"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Latin-1 turns each byte into one character, so the lengths and positions in the directory,
    // which count bytes, still match the text. The Cyrillic text comes out wrong, but this test
    // does not look at it.
    const QString text = QString::fromLatin1(file.readAll());
    // The record is a view into text, so text has to live until the last check.
    const QStringView record = FirstRecordText(text);
    ASSERT_FALSE(record.isEmpty());

    decoder.setSortByTag(false);
    view.ShowRecord(record);
    const QStringList unsorted = column(RecordGrid::Code);
    decoder.setSortByTag(true);
    view.ShowRecord(record);
    const QStringList sorted = column(RecordGrid::Code);

    EXPECT_TRUE(messages.messages.isEmpty());
    ASSERT_GT(sorted.size(), 3);
    // Confirms that the file really is out of order; on a record already in tag order the
    // comparison with sorting on would show nothing.
    EXPECT_LT(unsorted.indexOf(QStringLiteral("700")), unsorted.indexOf(QStringLiteral("210")));
    // The range starts after the title. The leader needs no exception, since its code "000" sorts
    // before the field tags.
    EXPECT_TRUE(std::is_sorted(sorted.begin() + 1, sorted.end()));
    QStringList resorted = unsorted;
    std::stable_sort(resorted.begin() + 1, resorted.end());
    // Equality with the sorted copy shows that sorting only rearranges the rows: no tag is lost,
    // added or doubled.
    EXPECT_EQ(sorted, resorted);
    EXPECT_EQ(grid.counterText(), QStringLiteral("Кол-во строк = %1").arg(grid.rowCount() - 1));
    EXPECT_EQ(grid.cell(RecordGrid::Value, 1), record.first(24).toString());
}
