#include "core/recorddecoder.h"
#include "recordtext.h"

#include <gtest/gtest.h>

using namespace Corvella;
using namespace Corvella::Test;

namespace {

const QString ListsDiffer = QStringLiteral("Списки не равны");

// Tag and value of every field row.
std::vector<TestField> fields(const FieldTable &table)
{
    std::vector<TestField> result;
    for (qsizetype r = 1; r <= table.fieldCount(); ++r)
        result.emplace_back(table.row(r).tag.toString(), table.row(r).value.toString());
    return result;
}

} // namespace

TEST(DecodeRecord, PairsTagsByStartingPosition)
{
    // Directory order 001, 200, 010; starting positions 0, 60 and 20.
    const QString v001 = QString(19, u'1');
    const QString v010 = QString(39, u'2');
    const QString v200 = QStringLiteral("1 ") + T("[1F]aTitle");
    const QString record = RawRecord({Entry("001", 20, 0), Entry("200", 10, 60), Entry("010", 40, 20)}, {v001, v010, v200});
    Decoder d;
    EXPECT_EQ(d.decoder.DecodeRecord(record, true), 3);
    EXPECT_EQ(ListLines(d.directory), QStringList({"0000000000;0000000020;001", "0000000020;0000000040;010",
                                                        "0000000060;0000000010;200"}));
    EXPECT_EQ(fields(d.table), (std::vector<TestField>{{"001", v001}, {"010", v010}, {"200", v200}}));
    EXPECT_TRUE(d.messages.messages.isEmpty());
}

TEST(DecodeRecord, ValuesAreCutAtFieldTerminatorsNotByTheDirectory)
{
    // Lengths and starts counted in bytes of a multi-byte encoding: only the order counts.
    const QString record = RawRecord({Entry("001", 9, 0), Entry("200", 31, 9), Entry("700", 21, 40)},
                                     {QStringLiteral("ID1"), QStringLiteral("1 ") + T("[1F]aВойна и мир"), QStringLiteral(" 1") + T("[1F]aТолстой")});
    Decoder d;
    EXPECT_EQ(d.decoder.DecodeRecord(record, true), 3);
    EXPECT_EQ(fields(d.table), (std::vector<TestField>{{"001", "ID1"},
                                                       {"200", QStringLiteral("1 ") + T("[1F]aВойна и мир")},
                                                       {"700", QStringLiteral(" 1") + T("[1F]aТолстой")}}));
}

TEST(DecodeRecord, CellsHoldTagSpanAndValue)
{
    const QString record = WellFormedRecord({{"001", "ab"}, {"200", "cde"}});
    ASSERT_EQ(record.indexOf(QChar(FieldTerminator)), 48); // directory terminator at position 49
    Decoder d;
    EXPECT_EQ(d.decoder.DecodeRecord(record, true), 2);
    EXPECT_EQ(d.table.rowCount(), 3);
    EXPECT_EQ(TableCells(d.table), QStringList({TableTitles, "001|49|51|ab|", "200|52|55|cde|"}));
    EXPECT_EQ(d.spans.line(0), QStringLiteral("49 ; 51"));
    EXPECT_EQ(d.spans.line(1), QStringLiteral("52 ; 55"));
}

TEST(DecodeRecord, RejectsADirectoryThatDoesNotMatchTheFields)
{
    struct Case
    {
        QString record;
        const char *what;
    };
    const Case cases[] = {
        {RawRecord({Entry("001", 2, 0), Entry("200", 2, 2), Entry("300", 2, 4)}, {"a", "b", "c", "d"}),
         "3 entries, 4 fields"},
        {RawRecord({Entry("001", 2, 0), Entry("200", 2, 2), Entry("300", 2, 4)}, {"a", "b"}), "3 entries, 2 fields"},
        {RawRecord({Entry("001", 2, 0), Entry("   ", 2, 2), Entry("300", 2, 4)}, {"a", "b", "c"}), "a blank tag"},
        {QStringLiteral("\r\n") + WellFormedRecord({{"001", "a"}, {"200", "b"}}), "a record behind a line break"},
        {Leader(30, 25) + T("[1E]a[1E]b[1E][1D]"), "fields but no directory entry"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Decoder d;
        // A good record first, so that the rejected one must reset the table.
        const QString good = WellFormedRecord({{"001", "x"}});
        ASSERT_EQ(d.decoder.DecodeRecord(good, true), 1);
        EXPECT_EQ(d.decoder.DecodeRecord(c.record, true), 0);
        EXPECT_EQ(d.messages.messages, QStringList({ListsDiffer}));
        EXPECT_EQ(d.table.fieldCount(), 0);
        EXPECT_EQ(TableCells(d.table), QStringList({TableTitles, EmptyTableRow}));
        EXPECT_EQ(d.decoder.DecodeRecord(c.record, false), 0);
        EXPECT_EQ(d.messages.messages.size(), 2);
    }
}

TEST(DecodeRecord, NothingToDecodeIsNoError)
{
    struct Case
    {
        QString record;
        const char *what;
    };
    const Case cases[] = {
        {QString(), "empty text"},
        {QStringLiteral("short text"), "shorter than a leader, no terminator"},
        {Leader(25, 25) + T("[1E]"), "only the directory terminator"},
        {Leader(26, 25) + T("[1E][1D]"), "only the directory terminator and the record terminator"},
        {Leader(25, 99) + QStringLiteral("no terminators at all"), "no field terminator"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Decoder d;
        EXPECT_EQ(d.decoder.DecodeRecord(c.record, false), 0);
        EXPECT_TRUE(d.messages.messages.isEmpty());
        EXPECT_EQ(TableCells(d.table), QStringList({TableTitles, EmptyTableRow}));
    }
}

TEST(DecodeRecord, EmptyTextLeavesNothingOfTheRecordBefore)
{
    Decoder d;
    const QString record = WellFormedRecord({{"001", "a"}, {"005", "b"}});
    ASSERT_EQ(d.decoder.DecodeRecord(record, true), 2);
    EXPECT_EQ(d.decoder.DecodeRecord(QStringView(), true), 0);
    EXPECT_TRUE(d.spans.isEmpty());
    EXPECT_TRUE(d.directory.isEmpty());
    EXPECT_EQ(d.table.fieldCount(), 0);
}

TEST(DecodeRecord, AdjacentFieldTerminatorsGiveAnEmptyValue)
{
    const QString record = WellFormedRecord({{"001", "a"}, {"300", ""}, {"700", "b"}});
    Decoder d;
    EXPECT_EQ(d.decoder.DecodeRecord(record, true), 3);
    EXPECT_EQ(fields(d.table), (std::vector<TestField>{{"001", "a"}, {"300", ""}, {"700", "b"}}));
    EXPECT_EQ(d.table.row(2).p, d.table.row(2).q);
    EXPECT_EQ(d.table.cell(FieldTable::ValF, 2), QString());
}

TEST(DecodeRecord, SameRowsWithAndWithoutRecordTerminator)
{
    const std::vector<TestField> data = {{"001", "id"}, {"200", "1 " + T("[1F]aT")}, {"100", T("  [1F]a2024")}};
    for (bool noSort : {true, false}) {
        // The table holds views into the record texts, which stay alive while it is read.
        const QString withTerminator = WellFormedRecord(data, {2, 0, 1}, true);
        const QString withoutTerminator = WellFormedRecord(data, {2, 0, 1}, false);
        ASSERT_EQ(withoutTerminator.size() + 1, withTerminator.size());
        Decoder with;
        Decoder without;
        EXPECT_EQ(with.decoder.DecodeRecord(withTerminator, noSort), 3);
        EXPECT_EQ(without.decoder.DecodeRecord(withoutTerminator, noSort), 3);
        EXPECT_EQ(TableCells(with.table), TableCells(without.table));
    }
}

TEST(DecodeRecord, SortsByTagStablyAndWithoutRegardToCase)
{
    const std::vector<TestField> data = {{"700", "first"}, {"200", "title"}, {"a01", "lower"}, {"700", "second"},
                                         {"001", "id"},    {"A01", "upper"}, {"100", "coded"}};
    const QString record = WellFormedRecord(data);

    Decoder d;
    EXPECT_EQ(d.decoder.DecodeRecord(record, false), 7);
    EXPECT_EQ(fields(d.table), (std::vector<TestField>{{"001", "id"}, {"100", "coded"}, {"200", "title"},
                                                       {"700", "first"}, {"700", "second"}, {"a01", "lower"},
                                                       {"A01", "upper"}}));
    // The row moves with all its cells.
    EXPECT_EQ(d.table.cell(FieldTable::N1, 1).toInt() + 1, record.indexOf(QStringLiteral("id")) + 1);

    // The catalogue build's decode keeps data order, and so does the view with the option off.
    EXPECT_EQ(d.decoder.DecodeRecord(record, true), 7);
    EXPECT_EQ(fields(d.table), data);
    d.decoder.setSortByTag(false);
    EXPECT_EQ(d.decoder.DecodeRecord(record, false), 7);
    EXPECT_EQ(fields(d.table), data);
}

TEST(DecodeRecord, ResetsTheTableOnEveryDecode)
{
    Decoder d;
    const QString first = WellFormedRecord({{"001", "a"}, {"005", "b"}, {"200", "c"}});
    ASSERT_EQ(d.decoder.DecodeRecord(first, true), 3);
    const QString record = WellFormedRecord({{"001", "z"}});
    ASSERT_EQ(d.decoder.DecodeRecord(record, true), 1);
    EXPECT_EQ(TableCells(d.table), QStringList({TableTitles, "001|37|38|z|"}));
}

TEST(DecodeRecord, DirectoryByStartPairsWithFieldsAndDisagreementIsSaid)
{
    Decoder d;
    const QString record = WellFormedRecord({{"200", "b"}, {"001", "a"}}, {1, 0});
    EXPECT_EQ(d.decoder.DecodeRecord(record, true), 2);
    EXPECT_EQ(ListLines(d.directory), QStringList({"0000000000;0000000002;200", "0000000002;0000000002;001"}));
    const QString rejected = RawRecord({Entry("001", 2, 0)}, {"a", "b"});
    EXPECT_EQ(d.decoder.DecodeRecord(rejected, true), 0);
    EXPECT_EQ(d.table.fieldCount(), 0);
    EXPECT_EQ(d.messages.messages, QStringList({ListsDiffer}));
}
