#include "windowprogresssink.h"

#include <algorithm>

namespace Corvella {

void WindowProgressSink::setStage(const QString &label)
{
    if (m_stageLabel)
        m_stageLabel->setText(label);
}

void WindowProgressSink::setGauge(int value)
{
    if (m_gauge)
        m_gauge->setValue(std::clamp(value, 0, 100));
}

} // namespace Corvella
