#pragma once

#include <QtGlobal>

namespace Corvella {

class RecordGrid;
class TextMeasure;

// Constants of fitting a grid to its texts.
namespace GridAutoSize {
inline constexpr char16_t WidthSample = u'\u0430';  // CYRILLIC SMALL LETTER A
inline constexpr char16_t HeightSample = u'\u0428'; // CYRILLIC CAPITAL LETTER SHA
inline constexpr qsizetype LongestCountedText = 100;
inline constexpr qsizetype ExtraCharacters = 1;
inline constexpr int SmallestWidth = 5;
} // namespace GridAutoSize

// The width of a column whose longest cell has length characters: the measured width of
// (length limited to 1..100) + 1 width samples; a width above half the screen becomes three
// quarters of it, and one of 0 or less becomes 5.
int FittedColumnWidth(qsizetype length, TextMeasure &measure);

// AutoSizeGridColumns: sets every column's width to fit its longest text (title row included),
// and raises the default row height to the
// height sample's text height plus one eighth; the row height never shrinks. A grid without
// rows or columns is left as it is.
void AutoSizeGridColumns(RecordGrid &grid, TextMeasure &measure);

} // namespace Corvella
