#include "windoweventpump.h"

#include <QCoreApplication>

namespace Corvella {

void WindowEventPump::letPendingEventsRun()
{
    if (m_sinceLastRun.isValid() && m_sinceLastRun.elapsed() < m_intervalMs)
        return;
    ++m_runCount;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Counted from the end of the run, so a slow repaint does not make the next one due at once.
    m_sinceLastRun.start();
}

} // namespace Corvella
