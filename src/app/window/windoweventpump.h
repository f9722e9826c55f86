#pragma once

#include "core/host.h"

#include <QtGlobal>

#include <atomic>

namespace Corvella {

// Lets pending window events run, but at most once per interval: a long loop calls it per
// record, and a million calls must cost a few hundred event-loop passes, not a million.
class WindowEventPump final : public EventPump
{
public:
    static constexpr qint64 DefaultIntervalMs = 30;

    explicit WindowEventPump(qint64 intervalMs = DefaultIntervalMs) : m_intervalMs(intervalMs) {}

    // On the window's thread, lets the events run; on another (the thread that opens a file),
    // only throws Cancelled once a stop was asked for.
    void letPendingEventsRun() override;
    // Asks the work on another thread to stop at its next call; clearStop() forgets the request.
    void requestStop() { m_stop.store(true, std::memory_order_relaxed); }
    void clearStop() { m_stop.store(false, std::memory_order_relaxed); }
    // Counts the interval from now: an operation that starts here lets events run only once it
    // has lasted the interval, so a short one (a small file, one record) pays for no repaint.
    void holdOff() { m_lastRunMs = nowMs(); }

    qint64 intervalMs() const { return m_intervalMs; }
    void setIntervalMs(qint64 intervalMs) { m_intervalMs = intervalMs; }

    // How many times the events were actually let run.
    qint64 runCount() const { return m_runCount; }

private:
    qint64 m_intervalMs;
    // A clock of a few milliseconds' resolution that costs next to nothing to read: the long
    // loops ask it between every two records.
    static qint64 nowMs();

    std::atomic<bool> m_stop = false;
    qint64 m_runCount = 0;
    qint64 m_lastRunMs = -1;
};

} // namespace Corvella
