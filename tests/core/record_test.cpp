#include "core/record.h"
#include "recordtext.h"

#include <gtest/gtest.h>

using namespace Corvella;
using namespace Corvella::Test;

namespace {

QStringList lines(const DirectoryList &list)
{
    QStringList result;
    for (qsizetype i = 0; i < list.count(); ++i)
        result << list.line(i);
    return result;
}

// A record text with the given leader positions 13 to 17 and raw text after the leader.
QString withBase(const QString &base, const QString &rest)
{
    return QStringLiteral("00000nam0 22") + base + QStringLiteral(" i 450 ") + rest;
}

} // namespace

TEST(RecordLeader, FirstTwentyFourCharactersOrEmpty)
{
    const QString record = Leader(100, 37) + T("001000100000[1E]x[1E][1D]");
    EXPECT_EQ(RecordLeader(record).toString(), Leader(100, 37));
    EXPECT_EQ(RecordLeader(Leader(100, 37)).toString(), Leader(100, 37));
    EXPECT_TRUE(RecordLeader(Leader(100, 37).left(23)).isEmpty());
    EXPECT_TRUE(RecordLeader(u"").isEmpty());
}

TEST(BaseAddress, LeaderPositionsThirteenToSeventeen)
{
    struct Case
    {
        QString leader;
        int expected;
    };
    const Case cases[] = {
        {Leader(1500, 349), 349},
        {Leader(1500, 0), 0},
        {QStringLiteral("01500nam0 2200abc i 450 "), 0},
        {QStringLiteral("01500nam0 22  349 i 450 "), 349},
        {QStringLiteral("01500nam0 22 -349 i 450 "), -349},
        {QStringLiteral("01500nam0 22$00FF i 450 "), 255},
        {QStringLiteral("01500nam0 22     i 450 "), 0},
        {Leader(1500, 349).left(23), 0},
        {QStringLiteral("01500nam0 2200349"), 0},
        {QString(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.leader.toStdString());
        EXPECT_EQ(BaseAddress(c.leader), c.expected);
    }
}

TEST(DirectoryEntry, TagLengthAndStart)
{
    struct Case
    {
        const char16_t *entry;
        const char16_t *tag;
        int length;
        int start;
    };
    const Case cases[] = {
        {u"001001100000", u"001", 11, 0},
        {u"200004500123", u"200", 45, 123},
        {u" 1 001100000", u"1", 11, 0},
        {u"   001100000", u"", 11, 0},
        {u"a\x1E" u"b00ab0000x", u"a\x1E" u"b", 0, 0},
        {u"9999999$FFFF", u"999", 9999, 65535},
        {u"700-001-0001", u"700", -1, -1},
        {u"70", u"70", 0, 0},
        {u"", u"", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.entry).toStdString());
        EXPECT_EQ(EntryTag(c.entry).toString(), QString::fromUtf16(c.tag));
        EXPECT_EQ(EntryLength(c.entry), c.length);
        EXPECT_EQ(EntryStart(c.entry), c.start);
    }
}

TEST(ParseDirectory, OneLinePerEntryInDirectoryOrder)
{
    const QString record = RawRecord({Entry("001", 11, 0), Entry("200", 45, 60), Entry("010", 49, 11)},
                                     {QStringLiteral("0123456789"), QString(48, u'x'), QString(44, u'y')});
    DirectoryList list;
    EXPECT_EQ(ParseDirectory(record, list), 3);
    EXPECT_EQ(lines(list), QStringList({"0000000000;0000000011;001", "0000000060;0000000045;200",
                                        "0000000011;0000000049;010"}));
    EXPECT_EQ(list.entry(1).tag.toString(), QStringLiteral("200"));
    EXPECT_EQ(list.entry(1).start, 60);
    EXPECT_EQ(list.entry(1).length, 45);
}

TEST(ParseDirectory, EntryOfTagZeroZeroOneGivesItsLine)
{
    const QString record = RawRecord({Entry("001", 11, 0)}, {QStringLiteral("0123456789")});
    DirectoryList list;
    EXPECT_EQ(ParseDirectory(record, list), 1);
    EXPECT_EQ(list.line(0), QStringLiteral("0000000000;0000000011;001"));
}

TEST(ParseDirectory, EmptyListForUnusableBaseAddresses)
{
    const QString directory = Entry("001", 2, 0) + Entry("200", 2, 2) + QChar(FieldTerminator) + T("a[1E]b[1E][1D]");
    struct Case
    {
        QString record;
        const char *what;
    };
    const Case cases[] = {
        {QString(), "empty text"},
        {Leader(100, 49).left(23), "23 characters"},
        {withBase(QStringLiteral("00abc"), directory), "letters in the base address"},
        {withBase(QStringLiteral("00024"), directory), "base address 24"},
        {withBase(QStringLiteral("00010"), directory), "base address below 24"},
        {withBase(QStringLiteral("00000"), directory), "base address 0"},
        {withBase(QStringLiteral("-0049"), directory), "negative base address"},
        {withBase(QStringLiteral("99999"), directory), "base address beyond the text"},
        {withBase(QStringLiteral("00055"), directory), "base address one beyond the text"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DirectoryList list;
        list.append({1, 1, u"xyz"});
        EXPECT_EQ(ParseDirectory(c.record, list), 0);
        EXPECT_TRUE(list.isEmpty());
    }
    // The same directory with its true base address reads both entries; a base address equal
    // to the text's length is still inside it.
    const QString good = withBase(QStringLiteral("00049"), directory);
    DirectoryList list;
    EXPECT_EQ(ParseDirectory(good, list), 2);
    const QString exact = withBase(QStringLiteral("00049"), Entry("001", 2, 0) + Entry("200", 2, 2) + QChar(FieldTerminator));
    ASSERT_EQ(exact.size(), 49);
    EXPECT_EQ(ParseDirectory(exact, list), 2);
}

TEST(ParseDirectory, BlankTagsMakeNoLineAndTheNextEntriesStillDo)
{
    const QString record = RawRecord({Entry("001", 2, 0), Entry("   ", 2, 2), Entry("200", 2, 4), Entry(" \x1E ", 2, 6)},
                                     {"a", "b", "c", "d"});
    DirectoryList list;
    EXPECT_EQ(ParseDirectory(record, list), 2);
    EXPECT_EQ(lines(list), QStringList({"0000000000;0000000002;001", "0000000004;0000000002;200"}));
}

TEST(ParseDirectory, ReadsOnlyEntriesThatEndAtOrBeforeTheBaseAddress)
{
    // The directory terminator is missing, so the last entry ends exactly at the base address,
    // its last character standing where the terminator should: it still makes a line.
    const QString entries = Entry("001", 2, 0) + Entry("200", 2, 2);
    const QString exact = withBase(QStringLiteral("00048"), entries + T("a[1E]b[1E][1D]"));
    DirectoryList list;
    EXPECT_EQ(ParseDirectory(exact, list), 2);
    EXPECT_EQ(list.line(1), QStringLiteral("0000000002;0000000002;200"));
    // One character less and the second entry no longer fits before the base address.
    const QString shorter = withBase(QStringLiteral("00047"), entries + T("a[1E]b[1E][1D]"));
    EXPECT_EQ(ParseDirectory(shorter, list), 1);
    EXPECT_EQ(list.line(0), QStringLiteral("0000000000;0000000002;001"));
    // A base address of 35 leaves no room for a whole entry; 36 has room for one.
    const QString noRoom = withBase(QStringLiteral("00035"), entries + T("a[1E]b[1E][1D]"));
    EXPECT_EQ(ParseDirectory(noRoom, list), 0);
    const QString roomForOne = withBase(QStringLiteral("00036"), entries + T("a[1E]b[1E][1D]"));
    EXPECT_EQ(ParseDirectory(roomForOne, list), 1);
}

TEST(ParseDirectory, BaseAddressInsideTheDataReadsDataAsEntries)
{
    // A base address too large by 12: the first 12 data characters are read as an entry.
    // That entry begins with the directory terminator, which trimming removes from the tag.
    const QString record = withBase(QStringLiteral("00049"), Entry("001", 13, 0) + T("[1E]AB000300007[1E]yy[1E][1D]"));
    DirectoryList list;
    EXPECT_EQ(ParseDirectory(record, list), 2);
    EXPECT_EQ(list.line(1), QStringLiteral("0000000007;0000000003;AB"));
}

TEST(ParseDirectory, NumbersKeepTheirSignAfterTheZeros)
{
    const QString record = RawRecord({Entry("001", 2, 0), QStringLiteral("200-001-0002")}, {"a", "b"});
    DirectoryList list;
    EXPECT_EQ(ParseDirectory(record, list), 2);
    EXPECT_EQ(list.line(1), QStringLiteral("00000000-2;00000000-1;200"));
}

TEST(DirectoryList, SortsByLineTextWithoutRegardToCase)
{
    DirectoryList list;
    list.append({60, 45, u"200"});
    list.append({20, 40, u"010"});
    list.append({0, 20, u"001"});
    list.append({20, 40, u"00A"});
    list.append({20, 40, u"00a"});
    list.append({20, 39, u"999"});
    list.sortByText();
    EXPECT_EQ(lines(list), QStringList({"0000000000;0000000020;001", "0000000020;0000000039;999",
                                        "0000000020;0000000040;00A", "0000000020;0000000040;00a",
                                        "0000000020;0000000040;010", "0000000060;0000000045;200"}));
}

TEST(DirectoryList, NegativeNumbersSortAsTheirTexts)
{
    // "00000000-1" sorts before "0000000000" (the minus sign is below the digits), and
    // "00000000-2" after "00000000-1".
    DirectoryList list;
    list.append({0, 2, u"001"});
    list.append({-2, 2, u"002"});
    list.append({-1, 2, u"003"});
    list.append({5, 2, u"004"});
    list.sortByText();
    EXPECT_EQ(lines(list), QStringList({"00000000-1;0000000002;003", "00000000-2;0000000002;002",
                                        "0000000000;0000000002;001", "0000000005;0000000002;004"}));
}

