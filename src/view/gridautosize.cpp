/*
 * Fits a grid to its texts by character count instead of measuring each cell. For each column, the
 * length of the longest cell goes to the width rule, which measures one sample run and applies the
 * screen limits; the row height then follows from a second sample.
 */
#include "gridautosize.h"

#include "recordgrid.h"
#include "textmeasure.h"

#include "core/host.h"

#include <QString>

#include <algorithm>

namespace Corvella {

int FittedColumnWidth(qsizetype length, TextMeasure &measure)
{
    const int screenWidth = measure.screenWidth();
    // Only the number of characters counts, never which ones: every column is measured as a
    // run of the same sample character.
    length = std::clamp<qsizetype>(length, 1, GridAutoSize::LongestCountedText) + GridAutoSize::ExtraCharacters;
    int width = measure.textWidth(QString(length, QChar(GridAutoSize::WidthSample)));
    const int half = screenWidth / 2;
    // On a 1000-pixel screen a measured 500 stays 500, while 501 jumps to 500 + 250 = 750.
    if (width > half)
        width = half + screenWidth / 4;
    if (width <= 0)
        width = GridAutoSize::SmallestWidth;
    return width;
}

void AutoSizeGridColumns(RecordGrid &grid, TextMeasure &measure)
{
    if (grid.rowCount() < 1 || grid.columnCount() < 1)
        return;
    for (int column = 0; column < grid.columnCount(); ++column) {
        qsizetype longest = 0;
        for (qsizetype row = 0; row < grid.rowCount(); ++row)
            longest = std::max(longest, grid.cell(column, row).size());
        grid.setColumnWidth(column, FittedColumnWidth(longest, measure));
    }
    const char16_t sample = GridAutoSize::HeightSample;
    int height = measure.textHeight(QStringView(&sample, 1));
    // Integer division: 16 becomes 18, but a height below 8 gains nothing.
    height += height / 8;
    if (height >= grid.defaultRowHeight())
        grid.setDefaultRowHeight(height);
}

} // namespace Corvella
