#pragma once

#include "view/textmeasure.h"

#include <QPointer>

class QWidget;

namespace Corvella {

// Measures texts for fitting the record view grid in the grid widget's current font (read at
// every call, so a new font counts at once) and reads the primary screen's width. With no widget
// (or one already destroyed) every measurement is 0.
class FontMetricsMeasure final : public TextMeasure
{
public:
    explicit FontMetricsMeasure(const QWidget *fontSource = nullptr);

    void setFontSource(const QWidget *fontSource) { m_fontSource = fontSource; }

    // The advance of the text in the font, in pixels.
    int textWidth(QStringView text) override;
    // The height of the text laid out as one line: the font's line height.
    int textHeight(QStringView text) override;
    // The width of the primary screen in device-independent pixels; 0 without a screen.
    int screenWidth() override;

private:
    QPointer<const QWidget> m_fontSource;
};

} // namespace Corvella
