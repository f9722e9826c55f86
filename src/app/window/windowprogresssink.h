#pragma once

#include "core/host.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include <atomic>

namespace Corvella {

// Progress of long operations: the stage name in Label_ProgressWhat, the position in Gauge1.
class WindowProgressSink final : public ProgressSink
{
public:
    WindowProgressSink(QLabel *stageLabel, QProgressBar *gauge)
        : m_stageLabel(stageLabel), m_gauge(gauge) {}

    void setStage(const QString &label) override;
    // Values outside 0..100 are clamped. From another thread the position reaches the gauge
    // through the window's event loop, without waiting for it; positions that follow each other
    // before the window takes them show as the last of them.
    void setGauge(int value) override;

private:
    void showGauge(int value);

    QPointer<QLabel> m_stageLabel;
    QPointer<QProgressBar> m_gauge;
    // The position last handed to the gauge.
    std::atomic<int> m_shownGauge = -1;
    // A position is on its way to the window's thread.
    std::atomic<bool> m_gaugeHandedOver = false;
};

} // namespace Corvella
