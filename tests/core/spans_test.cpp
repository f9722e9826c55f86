/*
 * Checks how a text is cut into records and a record into fields, and how PositionList stores the
 * places of terminators. Both splitters write spans of p and q into the caller's list and return
 * the number found; p counts the characters before the span and q is the index of the closing
 * terminator. CopyRange counts from 1, hence the 1 added to p. The long texts and lists aim at the
 * borders of block scans and of paged storage.
 */
#include "core/spans.h"
#include "core/text.h"
#include "recordtext.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Corvella;
using namespace Corvella::Test;

TEST(SplitRecords, SpanLinesPerRecordTerminator)
{
    struct Case
    {
        QString text;
        QStringList expected;
    };
    // Terminators at indexes 3 and 6 give "_ ; 3" and "4 ; 6": each later p is the index after the
    // previous terminator, and a p of 0 is written as "_". Text after the last terminator gets no
    // span, while a terminator with nothing before it still does.
    const Case cases[] = {
        {QString(), {}},
        {T("abc"), {}},
        {T("abc[1E]de[1F]"), {}},
        {T("abc[1D]de[1D]"), {"_ ; 3", "4 ; 6"}},
        {T("abc[1D]de"), {"_ ; 3"}},
        {T("[1D]abc[1D]"), {"_ ; 0", "1 ; 4"}},
        {T("abc[1D][1D]de[1D]"), {"_ ; 3", "4 ; 4", "5 ; 7"}},
        {T("[1D]"), {"_ ; 0"}},
        {T("[1D][1D]"), {"_ ; 0", "1 ; 1"}},
        {T("ab[1D]\r\ncd[1D]\r\n"), {"_ ; 2", "3 ; 7"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        SpanList list;
        // A leftover span put in first shows that the splitter clears the list, even when it finds
        // nothing.
        list.append({7, 9});
        EXPECT_EQ(SplitRecords(c.text, list), c.expected.size());
        EXPECT_EQ(ListLines(list), c.expected);
        // The same from the terminators' positions known beforehand.
        PositionList terminators;
        for (qsizetype i = 0; i < c.text.size(); ++i) {
            // Known positions count from 1: "abc[1D]de[1D]" gives 4 and 7, while its spans end at
            // 3 and 6.
            if (c.text[i] == QChar(0x1D))
                terminators.append(qint32(i + 1));
        }
        SpanList given;
        given.append({7, 9});
        EXPECT_EQ(SplitRecords(c.text, given, &terminators), c.expected.size());
        EXPECT_EQ(ListLines(given), c.expected);
    }
}

TEST(SplitRecords, SpansCutRecordsWithTheirTerminators)
{
    const QString text = T("abc[1D]de[1D]");
    SpanList list;
    ASSERT_EQ(SplitRecords(text, list), 2);
    EXPECT_EQ(list.span(0).p, 0);
    EXPECT_EQ(list.span(0).q, 3);
    EXPECT_EQ(CopyRange(text, list.span(0).p + 1, list.span(0).q + 1).toString(), T("abc[1D]"));
    EXPECT_EQ(CopyRange(text, list.span(1).p + 1, list.span(1).q + 1).toString(), T("de[1D]"));
    // Readers get P and Q back from the line texts.
    EXPECT_EQ(ToIntDef(NthToken(list.line(0), 1, u"; ", true), 0), 0);
    EXPECT_EQ(ToIntDef(NthToken(list.line(0), 2, u"; ", true), 0), 3);
    // The p of 0 in the first line reads back only through the default of ToIntDef, since "_" is
    // no number; this one is a plain 4.
    EXPECT_EQ(ToIntDef(NthToken(list.line(1), 1, u"; ", true), 0), 4);
}

TEST(SplitRecords, LineBreaksAfterATerminatorBelongToTheNextRecord)
{
    const QString first = WellFormedRecord({{"001", "one"}});
    const QString second = WellFormedRecord({{"001", "two"}});
    const QString text = first + QStringLiteral("\r\n") + second + QStringLiteral("\r\n");
    SpanList list;
    // Each record is 24 + 13 + 4 + 1 = 42 characters long, so the second span runs from p 42,
    // where the line break stands, to q 85. The line break after the last terminator makes no
    // third span.
    ASSERT_EQ(SplitRecords(text, list), 2);
    const QStringView secondText = CopyRange(text, list.span(1).p + 1, list.span(1).q + 1);
    EXPECT_TRUE(secondText.startsWith(u"\r\n"));
    EXPECT_EQ(secondText.sliced(2).toString(), second);
}

TEST(SplitFields, OneSpanPerFieldTerminatorAfterTheDirectory)
{
    struct Case
    {
        QString record;
        QStringList expected;
    };
    const QString head = QString(48, u'h'); // leader and directory
    // The first terminator, at index 48, only closes the directory; "ab" follows at p 49 and its
    // terminator at 51. The splitter goes by field terminators alone: a record terminator is an
    // ordinary character to it, and a text too short for a leader is cut all the same.
    const Case cases[] = {
        {head + T("[1E]ab[1E]cde[1E][1D]"), {"49 ; 51", "52 ; 55"}},
        {head + T("[1E]ab[1E]cde[1E]"), {"49 ; 51", "52 ; 55"}},
        {head + T("[1E]ab[1E][1E]cde[1E][1D]"), {"49 ; 51", "52 ; 52", "53 ; 56"}},
        {head + T("[1E]ab[1E]trailing"), {"49 ; 51"}},
        {head + T("[1E][1D]"), {}},
        {head + T("[1D]"), {}},
        {QString(), {}},
        {T("[1E]"), {}},
        {T("[1E][1E]"), {"1 ; 1"}},
        {T("[1E]a[1E]"), {"1 ; 2"}},
        {T("x[1D]y[1E]z[1E]"), {"4 ; 5"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.record.toStdString());
        SpanList list;
        list.append({7, 9});
        EXPECT_EQ(SplitFields(c.record, list), c.expected.size());
        EXPECT_EQ(ListLines(list), c.expected);
    }
}

TEST(SplitFields, FieldsArePositionsAfterPUpToQ)
{
    const QString record = QString(48, u'h') + T("[1E]ab[1E]cde[1E][1D]");
    SpanList list;
    ASSERT_EQ(SplitFields(record, list), 2);
    // The range ends at q here, not at q + 1 as for records, which leaves the terminator out: 50
    // to 51 is "ab".
    EXPECT_EQ(CopyRange(record, list.span(0).p + 1, list.span(0).q).toString(), QStringLiteral("ab"));
    EXPECT_EQ(CopyRange(record, list.span(1).p + 1, list.span(1).q).toString(), QStringLiteral("cde"));
    // The field terminators stand at P and at Q + 1.
    EXPECT_EQ(record[list.span(0).p - 1], QChar(FieldTerminator));
    EXPECT_EQ(record[list.span(1).q], QChar(FieldTerminator));
}

TEST(FirstRecordText, TextBeforeTheFirstRecordTerminator)
{
    struct Case
    {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {QString(), QString()},
        {T("abc"), QString()},
        {T("[1D]abc[1D]"), QString()},
        {T("abc[1D]de[1D]"), QStringLiteral("abc")},
        {T("abc[1D]"), QStringLiteral("abc")},
        {T("a[1E]b[1D]"), T("a[1E]b")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(FirstRecordText(c.text).toString(), c.expected);
    }
}

TEST(SplitFields, TerminatorsAtEveryPlaceOfTheBlocksAreFound)
{
    // The scan compares eight characters at a time and skips 32 without a terminator: put
    // terminators at each position of those blocks, alone, in pairs and in runs, and compare
    // with the positions found one character at a time.
    const struct
    {
        const char *name;
        std::vector<qsizetype> at;
    } cases[] = {
        {"none", {}},
        {"first only", {0}},
        {"each of a block of 32", {1, 7, 8, 9, 15, 16, 23, 24, 31}},
        {"adjacent pairs over block ends", {7, 8, 31, 32, 39, 40}},
        {"a run", {60, 61, 62, 63, 64, 65, 66, 67, 68}},
        {"in the tail", {96, 99, 100}},
        {"last character", {0, 100}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // 101 characters make three blocks of 32 and a tail of 5, too short for a comparison of
        // eight.
        QString record(101, u'a');
        for (const qsizetype i : c.at)
            record[i] = QChar(FieldTerminator);
        SpanList list;
        SplitFields(record, list);
        SpanList plain;
        qint32 prev = 0;
        bool first = true;
        for (qsizetype i = 0; i < record.size(); ++i) {
            if (record[i] != QChar(FieldTerminator))
                continue;
            // The first terminator only sets prev, because it closes the directory, so {0, 100}
            // expects the single span 1 to 100.
            if (!first)
                plain.append({prev, qint32(i)});
            first = false;
            prev = qint32(i + 1);
        }
        ASSERT_EQ(list.count(), plain.count());
        for (qsizetype i = 0; i < list.count(); ++i)
            EXPECT_EQ(list.line(i), plain.line(i)) << i;
    }
}

TEST(SplitRecords, TerminatorsAtBlockEndsOfALongText)
{
    QString text(1000, u'x');
    // Neighbours such as 31, 32 and 33 give empty spans, 32 to 32 and 33 to 33, and 999 is the
    // last character, so no text is left over.
    const std::vector<qsizetype> at = {31, 32, 33, 63, 64, 511, 512, 999};
    for (const qsizetype i : at)
        text[i] = QChar(RecordTerminator);
    SpanList list;
    ASSERT_EQ(SplitRecords(text, list), qsizetype(at.size()));
    qint32 prev = 0;
    for (size_t k = 0; k < at.size(); ++k) {
        EXPECT_EQ(list.span(qsizetype(k)).p, prev);
        EXPECT_EQ(list.span(qsizetype(k)).q, qint32(at[k]));
        prev = qint32(at[k] + 1);
    }
}

TEST(PositionList, ListsTakenOneAfterAnotherReadAsOneListAcrossPagesAndWideSteps)
{
    // Steps of one (a flood of terminators), of a record's length, and too long for 16 bits.
    std::vector<qint32> positions;
    qint32 at = 0;
    for (qint32 i = 0; i < 20'000; ++i) {
        // A step of 70,000 exceeds the 65,535 that 16 bits hold; the others are 300 and 1. The
        // last position is near 16.5 million, well within qint32.
        at += i % 97 == 0 ? 70'000 : i % 3 == 0 ? 300 : 1;
        positions.push_back(at);
    }
    PositionList whole;
    PositionList parts[3];
    for (size_t i = 0; i < positions.size(); ++i) {
        whole.append(positions[i]);
        // The parts hold 3000, 5191 and 11,809 positions, so neither join falls on a multiple of
        // 4096, the border probed below.
        parts[i < 3000 ? 0 : i < 8191 ? 1 : 2].append(positions[i]);
    }
    PositionList taken;
    for (PositionList &part : parts) {
        taken.take(part);
        EXPECT_TRUE(part.isEmpty());
    }
    ASSERT_EQ(taken.count(), qsizetype(positions.size()));
    EXPECT_TRUE(taken == whole);
    EXPECT_EQ(taken.last(), positions.back());
    for (const qsizetype from : {qsizetype(0), qsizetype(1), qsizetype(4095), qsizetype(4096), qsizetype(12'345)}) {
        PositionList::Reader reader(taken, from);
        for (qsizetype i = from; i < std::min<qsizetype>(from + 5000, taken.count()); ++i) {
            ASSERT_EQ(taken.at(i), positions[size_t(i)]) << i;
            ASSERT_EQ(reader.next(), positions[size_t(i)]) << i;
        }
    }

    // A copy is a list of its own; a list moved from is empty.
    PositionList copy = taken;
    copy.append(taken.last() + 5);
    EXPECT_EQ(copy.count(), taken.count() + 1);
    EXPECT_EQ(taken.last(), positions.back());
    EXPECT_FALSE(copy == taken);
    PositionList moved = std::move(copy);
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(moved.at(moved.count() - 1), positions.back() + 5);
}

TEST(PositionList, AFloodOfEmptyRecordsSharesOnePageOfSteps)
{
    // Fifty million record terminators in a row would otherwise take 100 MB of steps.
    constexpr qint32 Count = 1'000'000;
    PositionList flood;
    PositionList parts[2];
    for (qint32 i = 1; i <= Count; ++i) {
        flood.append(i);
        parts[i <= Count / 3 ? 0 : 1].append(i);
    }
    // At two bytes a step a million positions would take 2 MB; the limit of 500,000 bytes can be
    // kept only if equal steps are not stored one by one.
    EXPECT_LT(flood.capacityBytes(), size_t(Count) / 2);
    PositionList taken;
    taken.take(parts[0]);
    taken.take(parts[1]);
    EXPECT_LT(taken.capacityBytes(), size_t(Count) / 2);
    PositionList copy = taken;
    // A step of another length after the flood goes into a page of its own.
    copy.append(Count + 300);
    // All three lists are read after the append to copy, so a change that leaked into a page
    // shared with taken would show.
    for (const PositionList *list : {&flood, &taken, &copy}) {
        ASSERT_GE(list->count(), Count);
        PositionList::Reader reader(*list, 0);
        for (qint32 i = 1; i <= Count; ++i)
            ASSERT_EQ(reader.next(), i);
        EXPECT_EQ(list->at(Count / 2), Count / 2 + 1);
    }
    EXPECT_EQ(copy.at(Count), Count + 300);
    EXPECT_EQ(taken.count(), Count);
}
