#include "view/gridautosize.h"
#include "view/recordgrid.h"
#include "view/textmeasure.h"

#include "viewtestsupport.h"

#include <gtest/gtest.h>

using namespace Corvella;
using namespace Corvella::Test;

namespace {

const QChar WidthSample(0x0430);

// Makes grid five columns with the given texts in column 0 (title row first) and nothing else.
void fillColumn0(RecordGrid &grid, const QStringList &texts)
{
    grid.setColumnCount(5);
    grid.setRowCount(texts.size());
    for (qsizetype row = 0; row < texts.size(); ++row)
        grid.setCell(0, row, texts[row]);
}

} // namespace

TEST(AutoSizeGridColumns, SizesEachColumnForItsLongestTextPlusOneSample)
{
    struct Case
    {
        const char *what;
        QStringList texts;
        qsizetype samples;
    };
    const Case cases[] = {
        {"title only", {QStringLiteral("Name"), QString()}, 5},
        {"title N", {QStringLiteral("N"), QString()}, 2},
        {"all empty", {QString(), QString()}, 2},
        {"longest data cell", {QStringLiteral("N"), QStringLiteral("12"), QStringLiteral("12345"), QString()}, 6},
        {"100 characters", {QString(100, u'x')}, 101},
        {"250 characters", {QStringLiteral("Value"), QString(250, u'x')}, 101},
        {"99 characters", {QString(99, u'x')}, 100},
    };
    for (const Case &c : cases) {
        RecordGrid grid;
        fillColumn0(grid, c.texts);
        FixedTextMeasure measure;
        measure.perCharacter = 3;
        AutoSizeGridColumns(grid, measure);
        EXPECT_EQ(grid.columnWidth(0), 3 * c.samples) << c.what;
        ASSERT_EQ(measure.measuredWidths.size(), 5) << c.what;
        EXPECT_EQ(measure.measuredWidths[0], QString(c.samples, WidthSample)) << c.what;
    }
}

TEST(AutoSizeGridColumns, CountsCharactersNotWhichCharacters)
{
    RecordGrid grid;
    fillColumn0(grid, {QStringLiteral("101"), QStringLiteral("ШШШ")});
    FixedTextMeasure measure;
    AutoSizeGridColumns(grid, measure);
    EXPECT_EQ(measure.measuredWidths[0], QString(4, WidthSample));
}

TEST(AutoSizeGridColumns, WideColumnsGetThreeQuartersOfTheScreenAndNothingGetsBelowFive)
{
    struct Case
    {
        int screen;
        int measured;
        int expected;
    };
    const Case cases[] = {
        {1024, 600, 768}, {1024, 512, 512}, {1024, 513, 768}, {1023, 512, 766}, // 511 + 255
        {1023, 511, 511}, {1024, 0, 5},     {1024, -3, 5},    {1024, 1, 1},     {0, 1, 5}, // 0 + 0, then 5
        {8, 5, 6},
    };
    for (const Case &c : cases) {
        RecordGrid grid;
        fillColumn0(grid, {QStringLiteral("N")});
        FixedTextMeasure measure;
        measure.screen = c.screen;
        measure.fixedWidth = c.measured;
        AutoSizeGridColumns(grid, measure);
        for (int column = 0; column < grid.columnCount(); ++column)
            EXPECT_EQ(grid.columnWidth(column), c.expected) << c.screen << " " << c.measured << " column " << column;
    }
}

TEST(AutoSizeGridColumns, RowHeightGrowsWithTheFontButNeverShrinks)
{
    RecordGrid grid;
    fillColumn0(grid, {QStringLiteral("N"), QString()});
    FixedTextMeasure measure;
    struct Step
    {
        int textHeight;
        int expectedRowHeight;
    };
    // Text height plus an eighth of it, rounded down; the starting 20 is the floor.
    const Step steps[] = {{16, 20}, {17, 20}, {18, 20}, {24, 27}, {16, 27}, {40, 45}, {8, 45}};
    for (const Step &step : steps) {
        measure.height = step.textHeight;
        AutoSizeGridColumns(grid, measure);
        EXPECT_EQ(grid.defaultRowHeight(), step.expectedRowHeight) << step.textHeight;
    }
    EXPECT_EQ(measure.measuredHeights.last(), QString(QChar(0x0428)));
}

TEST(AutoSizeGridColumns, AGridWithoutRowsOrColumnsStaysAsItIs)
{
    for (const bool noRows : {true, false}) {
        RecordGrid grid;
        grid.setColumnWidth(0, 33);
        if (noRows)
            grid.setRowCount(0);
        else
            grid.setColumnCount(0);
        FixedTextMeasure measure;
        measure.height = 100;
        AutoSizeGridColumns(grid, measure);
        EXPECT_EQ(grid.defaultRowHeight(), 20);
        EXPECT_EQ(grid.columnWidth(0), noRows ? 33 : 0);
        EXPECT_TRUE(measure.measuredWidths.isEmpty());
    }
}

TEST(ShownLinePart, KeepsTextsUpToTheBoundAndCutsLongerOnesOutsideASurrogatePair)
{
    const QString bound(LongestShownLine, u'x');
    const QString pair = QStringLiteral("\U0001F600");
    struct Case
    {
        const char *what;
        QString text;
        QString shown;
    };
    const Case cases[] = {
        {"empty", QString(), QString()},
        {"exactly the bound", bound, bound},
        {"one more", bound + u'y', bound},
        {"ten million", QString(10'000'000, u'z'), QString(LongestShownLine, u'z')},
        {"a pair across the cut", bound.left(LongestShownLine - 1) + pair, bound.left(LongestShownLine - 1)},
        {"a pair before the cut", bound.left(LongestShownLine - 2) + pair + u'y', bound.left(LongestShownLine - 2) + pair},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ShownLinePart(c.text).toString(), c.shown) << c.what;
}
