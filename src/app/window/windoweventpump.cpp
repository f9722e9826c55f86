#include "windoweventpump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <ctime>

namespace Corvella {

qint64 WindowEventPump::nowMs()
{
#if defined(CLOCK_MONOTONIC_COARSE)
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0)
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#endif
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

void WindowEventPump::letPendingEventsRun()
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        if (m_stop.load(std::memory_order_relaxed))
            throw Cancelled();
        return;
    }
    if (m_lastRunMs >= 0 && nowMs() - m_lastRunMs < m_intervalMs)
        return;
    ++m_runCount;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Counted from the end of the run, so a slow repaint does not make the next one due at once.
    m_lastRunMs = nowMs();
}

} // namespace Corvella
