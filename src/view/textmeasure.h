#pragma once

#include "core/text.h"

#include <QStringView>

namespace Corvella {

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
