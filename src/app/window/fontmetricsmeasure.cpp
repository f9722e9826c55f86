#include "fontmetricsmeasure.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace Corvella {

FontMetricsMeasure::FontMetricsMeasure(const QWidget *fontSource) : m_fontSource(fontSource) {}

int FontMetricsMeasure::textWidth(QStringView text)
{
    if (!m_fontSource)
        return 0;
    return QFontMetrics(m_fontSource->font()).horizontalAdvance(text.toString());
}

int FontMetricsMeasure::textHeight(QStringView text)
{
    if (!m_fontSource)
        return 0;
    // The cell's line height, not the ink of the glyphs: a row must hold every letter of the
    // font, whichever sample is measured.
    return QFontMetrics(m_fontSource->font()).size(Qt::TextSingleLine, text.toString()).height();
}

int FontMetricsMeasure::screenWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

} // namespace Corvella
