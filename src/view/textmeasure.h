#pragma once

#include <QStringView>

namespace Corvella {

// The most characters of one line that a view lays out: more than the widest screen shows in
// the narrowest font, so a longer value cut there looks the same, elided or clipped at the
// view's edge. Laying out a title of 40 million characters whole took the tree a minute and
// more than a gigabyte.
inline constexpr qsizetype LongestShownLine = 8192;

// The part of text that a one-line cell can show: all of it up to LongestShownLine characters,
// else that many, one fewer when the cut would split a surrogate pair.
inline QStringView ShownLinePart(QStringView text)
{
    if (text.size() <= LongestShownLine)
        return text;
    qsizetype length = LongestShownLine;
    if (text[length - 1].isHighSurrogate() && text[length].isLowSurrogate())
        --length;
    return text.first(length);
}

// Text measurement for fitting the record view grid: widths and heights in pixels of texts in the
// grid's current font, and the width of the primary screen. The window measures with the grid's
// font metrics; tests give fixed numbers.
class TextMeasure
{
public:
    virtual ~TextMeasure() = default;
    virtual int textWidth(QStringView text) = 0;
    virtual int textHeight(QStringView text) = 0;
    virtual int screenWidth() = 0;
};

} // namespace Corvella
