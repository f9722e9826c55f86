#include "view/recordgrid.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Corvella;

namespace {

// Remembers every notification in order, as short texts.
class RecordingObserver final : public RecordGridObserver
{
public:
    QStringList events;
    void rowCountAboutToChange(qsizetype o, qsizetype n) override { events << QStringLiteral("rows? %1>%2").arg(o).arg(n); }
    void rowCountChanged(qsizetype o, qsizetype n) override { events << QStringLiteral("rows %1>%2").arg(o).arg(n); }
    void columnCountAboutToChange(int o, int n) override { events << QStringLiteral("columns? %1>%2").arg(o).arg(n); }
    void columnCountChanged(int o, int n) override { events << QStringLiteral("columns %1>%2").arg(o).arg(n); }
    void cellsChanged(qsizetype f, qsizetype l) override { events << QStringLiteral("cells %1-%2").arg(f).arg(l); }
    void columnWidthChanged(int c, int w) override { events << QStringLiteral("width %1=%2").arg(c).arg(w); }
    void defaultRowHeightChanged(int h) override { events << QStringLiteral("height %1").arg(h); }
    void currentRowChanged(qsizetype r) override { events << QStringLiteral("current %1").arg(r); }
    void counterTextChanged(const QString &t) override { events << QStringLiteral("counter ") + t; }
    void detailTextChanged(const QString &t) override { events << QStringLiteral("detail ") + t; }
};

} // namespace

TEST(RecordGrid, StartsAsTheWindowShowsIt)
{
    const RecordGrid grid;
    EXPECT_EQ(grid.columnCount(), 4);
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.currentRow(), 1);
    EXPECT_EQ(grid.defaultRowHeight(), 20);
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(grid.columnWidth(column), 20) << column;
    EXPECT_EQ(grid.counterText(), QStringLiteral("Количество строк=0"));
    EXPECT_TRUE(grid.detailText().isEmpty());
}

TEST(RecordGrid, ReadsAndWritesOutsideTheGridAreHarmless)
{
    RecordGrid grid;
    grid.setCell(4, 0, QStringLiteral("x"));
    grid.setCell(0, 2, QStringLiteral("x"));
    grid.setCell(-1, 0, QStringLiteral("x"));
    grid.setColumnWidth(4, 99);
    EXPECT_TRUE(grid.cell(4, 0).isEmpty());
    EXPECT_TRUE(grid.cell(0, 2).isEmpty());
    EXPECT_TRUE(grid.cell(0, -1).isEmpty());
    EXPECT_EQ(grid.columnWidth(4), 0);
    EXPECT_EQ(grid.columnWidth(-1), 0);
}

TEST(RecordGrid, ColumnsAddedAreEmptyAndOfTheDefaultWidthAndCellsKeepTheirPlace)
{
    RecordGrid grid;
    grid.setCell(3, 1, QStringLiteral("d"));
    grid.setCell(0, 0, QStringLiteral("a"));
    grid.setColumnWidth(3, 77);
    grid.setColumnCount(5);
    EXPECT_EQ(grid.cell(3, 1), QStringLiteral("d"));
    EXPECT_EQ(grid.cell(0, 0), QStringLiteral("a"));
    EXPECT_TRUE(grid.cell(4, 1).isEmpty());
    EXPECT_EQ(grid.columnWidth(3), 77);
    EXPECT_EQ(grid.columnWidth(4), RecordGrid::DefaultColumnWidth);
    grid.setColumnCount(3);
    grid.setColumnCount(5);
    EXPECT_TRUE(grid.cell(3, 1).isEmpty());
    EXPECT_EQ(grid.columnWidth(3), RecordGrid::DefaultColumnWidth);
}

TEST(RecordGrid, ShrinkingMovesTheCurrentRowOntoTheLastRow)
{
    struct Case
    {
        qsizetype current;
        qsizetype newCount;
        qsizetype expected;
    };
    const Case cases[] = {{5, 2, 1}, {1, 2, 1}, {4, 6, 4}, {3, 4, 3}, {3, 3, 2}};
    for (const Case &c : cases) {
        RecordGrid grid;
        grid.setRowCount(8);
        grid.setCurrentRow(c.current);
        grid.setRowCount(c.newCount);
        EXPECT_EQ(grid.currentRow(), c.expected) << c.current << " " << c.newCount;
    }
}

TEST(RecordGrid, RowsRemovedLoseTheirCells)
{
    RecordGrid grid;
    grid.setRowCount(4);
    grid.setCell(0, 3, QStringLiteral("gone"));
    grid.setCell(0, 1, QStringLiteral("kept"));
    grid.setRowCount(2);
    grid.setRowCount(4);
    EXPECT_TRUE(grid.cell(0, 3).isEmpty());
    EXPECT_EQ(grid.cell(0, 1), QStringLiteral("kept"));
}

TEST(RecordGrid, TakeLastRowWritesIntoAnEmptyLastRowElseAppends)
{
    struct Case
    {
        const char16_t *lastCellText;
        qsizetype expectedRow;
        qsizetype expectedCount;
    };
    const Case cases[] = {
        {u"", 1, 2},
        {u" \t\u0001 ", 1, 2}, // blanks and control characters count as empty
        {u"0", 2, 3},
        {u" 7 ", 2, 3},
    };
    for (const Case &c : cases) {
        RecordGrid grid;
        grid.setCell(0, 1, QString::fromUtf16(c.lastCellText));
        grid.setCell(1, 1, QStringLiteral("other columns do not count"));
        EXPECT_EQ(grid.takeLastRow(), c.expectedRow);
        EXPECT_EQ(grid.rowCount(), c.expectedCount);
    }
}

TEST(RecordGrid, NotifiesOnlyRealChangesAroundTheChange)
{
    RecordGrid grid;
    RecordingObserver observer;
    grid.addObserver(&observer);
    grid.setCell(1, 1, QStringLiteral("x"));
    grid.setCell(1, 1, QStringLiteral("x"));
    grid.setRowCount(2);
    grid.setRowCount(3);
    grid.setCurrentRow(2);
    grid.setRowCount(2);
    grid.setColumnWidth(0, 20);
    grid.setColumnWidth(0, 30);
    grid.setDefaultRowHeight(20);
    grid.setDefaultRowHeight(25);
    grid.setCounterText(QStringLiteral("Количество строк=0"));
    grid.setCounterText(QStringLiteral("c"));
    grid.setDetailText(QStringLiteral("d"));
    grid.clearCells();
    grid.clearCells();
    grid.setColumnCount(5);
    const QStringList expected = {
        QStringLiteral("cells 1-1"),   QStringLiteral("rows? 2>3"),    QStringLiteral("rows 2>3"),
        QStringLiteral("current 2"),   QStringLiteral("rows? 3>2"),    QStringLiteral("rows 3>2"),
        QStringLiteral("current 1"),   QStringLiteral("width 0=30"),   QStringLiteral("height 25"),
        QStringLiteral("counter c"),   QStringLiteral("detail d"),     QStringLiteral("cells 1-1"),
        QStringLiteral("columns? 4>5"), QStringLiteral("columns 4>5"),
    };
    EXPECT_EQ(observer.events, expected);
    grid.removeObserver(&observer);
    grid.setCell(0, 0, QStringLiteral("unheard"));
    EXPECT_EQ(observer.events.size(), expected.size());
}
