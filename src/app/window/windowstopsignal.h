#pragma once

#include "core/host.h"

#include <atomic>

namespace Corvella {

// The stop of the open under way: the cancel button (or Esc, or closing the window) asks for
// it on the window's thread, the thread that reads and builds the file checks it between
// records and chunks.
class WindowStopSignal final : public StopSignal
{
public:
    bool isStopRequested() const override { return m_stop.load(std::memory_order_relaxed); }
    void requestStop() { m_stop.store(true, std::memory_order_relaxed); }
    void clearStop() { m_stop.store(false, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_stop = false;
};

} // namespace Corvella
