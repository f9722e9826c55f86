/*
 * Checks the field table and its row sorting on rows written by hand, without a decoder. Each row
 * gives tag, start, end and value, and the expected orders show that sorting compares trimmed
 * texts and keeps equal keys in place.
 */
#include "core/fieldtable.h"
#include "recordtext.h"

#include <gtest/gtest.h>

using namespace Corvella;
using namespace Corvella::Test;

// cell takes the column first, then the row. Row 0 has the titles, so the first data row is 1, and
// a row or column out of range reads as empty text.
TEST(FieldTable, EmptyTableHasTitlesAndOneEmptyRow)
{
    FieldTable table;
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(TableCells(table), QStringList({TableTitles, EmptyTableRow}));
    EXPECT_TRUE(table.cell(0, 2).isEmpty());
    EXPECT_TRUE(table.cell(0, -1).isEmpty());
    EXPECT_TRUE(table.cell(5, 0).isEmpty());
    EXPECT_TRUE(table.cell(-1, 0).isEmpty());
    EXPECT_EQ(FieldTable::title(FieldTable::ValF), QStringLiteral("ValF"));
}

TEST(SortGridRows, OrdersRowsByTheTrimmedCellOfAColumn)
{
    FieldTable table;
    table.append({u"700", 60, 70, u" b"});
    table.append({u"200", 9, 30, u"a"});
    table.append({u"010", 40, 50, u"B"});
    table.append({u"001", 31, 39, u"c"});

    SortGridRows(table, true, FieldTable::N1, false); // as texts: "31" < "40" < "60" < "9"
    EXPECT_EQ(table.cell(FieldTable::N1, 1), QStringLiteral("31"));
    EXPECT_EQ(table.cell(FieldTable::N1, 4), QStringLiteral("9"));

    SortGridRows(table, false, FieldTable::ValF, false); // "B" < "a" < "b" < "c" by codes
    EXPECT_EQ(table.cell(FieldTable::CodeF, 1), QStringLiteral("010"));
    EXPECT_EQ(table.cell(FieldTable::CodeF, 2), QStringLiteral("200"));
    EXPECT_EQ(table.cell(FieldTable::CodeF, 3), QStringLiteral("700"));
    // Trimming serves the comparison only; the stored value keeps its leading space.
    EXPECT_EQ(table.cell(FieldTable::ValF, 3), QStringLiteral(" b"));

    // Starts from the order the previous sort left, where 010 stands before 700. That decides the
    // tie, so moving or removing a sort changes the expected rows.
    SortGridRows(table, false, FieldTable::ValF, true); // "a" < "B" = " b" (in their order) < "c"
    EXPECT_EQ(table.cell(FieldTable::CodeF, 1), QStringLiteral("200"));
    EXPECT_EQ(table.cell(FieldTable::CodeF, 2), QStringLiteral("010"));
    EXPECT_EQ(table.cell(FieldTable::CodeF, 3), QStringLiteral("700"));
    EXPECT_EQ(table.cell(FieldTable::CodeF, 4), QStringLiteral("001"));

    // Out of range columns leave the table as it is.
    const QStringList before = TableCells(table);
    SortGridRows(table, true, -1, true);
    SortGridRows(table, true, FieldTable::ColumnCount, true);
    EXPECT_EQ(TableCells(table), before);
    // All keys equal: nothing moves.
    SortGridRows(table, true, FieldTable::ValArtDir, true);
    EXPECT_EQ(TableCells(table), before);
}

TEST(SortGridRows, LongTablesSortStablyToo)
{
    // More rows than a typical record, with many equal keys.
    FieldTable table;
    // Gives 100 rows per tag, with the insertion index as start, so growing starts among equal
    // tags prove that the sort is stable.
    for (int i = 0; i < 300; ++i)
        table.append({(i % 3 == 0) ? QStringView(u"900") : (i % 3 == 1 ? QStringView(u"100") : QStringView(u"5")), i, i, {}});
    SortGridRows(table, true, FieldTable::CodeF, true);
    // Rows 1 to 300 hold data, so the last pair compared is 299 and 300.
    for (qsizetype r = 1; r < table.rowCount() - 1; ++r) {
        const FieldTable::Row &a = table.row(r);
        const FieldTable::Row &b = table.row(r + 1);
        const int order = CompareText(a.tag, b.tag, true);
        ASSERT_LE(order, 0) << "row " << r;
        if (order == 0) {
            ASSERT_LT(a.p, b.p) << "row " << r;
        }
    }
    // Tags compare as texts, so "5" falls between "100" and "900" and is not first.
    EXPECT_EQ(table.row(1).tag.toString(), QStringLiteral("100"));
    EXPECT_EQ(table.row(300).tag.toString(), QStringLiteral("900"));
}
