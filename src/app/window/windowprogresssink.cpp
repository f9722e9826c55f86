#include "windowprogresssink.h"

#include "errorreport.h"
#include "windowthread.h"

#include <QThread>

#include <algorithm>

namespace Corvella {

void WindowProgressSink::setStage(const QString &label)
{
    RunOnWindowThread([&] {
        if (m_stageLabel) {
            ShowLogicText(m_stageLabel, label);
            m_stageLabel->setToolTip(m_stageLabel->text());
        }
    });
}

void WindowProgressSink::setGauge(int value)
{
    value = std::clamp(value, 0, 100);
    // A build reports its position once a record, from the thread that builds: only a new
    // position goes over to the window's thread.
    if (m_shownGauge.exchange(value, std::memory_order_relaxed) == value || !m_gauge)
        return;
    if (QThread::currentThread() == m_gauge->thread()) {
        showGauge(value);
        return;
    }
    // The build goes on without waiting for the window, which may be painting or laying out
    // meanwhile. One hand-over at a time: it shows the position that stands when it arrives.
    if (m_gaugeHandedOver.exchange(true, std::memory_order_acq_rel))
        return;
    QMetaObject::invokeMethod(
        m_gauge.data(),
        [this] {
            m_gaugeHandedOver.store(false, std::memory_order_release);
            showGauge(m_shownGauge.load(std::memory_order_relaxed));
        },
        Qt::QueuedConnection);
}

void WindowProgressSink::showGauge(int value)
{
    if (!m_gauge || value < 0 || value == m_gauge->value())
        return;
    // QProgressBar repaints at once on a new percentage; a build sets it up to a few hundred
    // times, so the bar is only marked for painting, which happens when pending events run.
    const bool wasEnabled = m_gauge->updatesEnabled();
    m_gauge->setUpdatesEnabled(false);
    m_gauge->setValue(value);
    m_gauge->setUpdatesEnabled(wasEnabled);
    m_gauge->update();
}

} // namespace Corvella
