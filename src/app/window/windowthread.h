#pragma once

#include <functional>

namespace Corvella {

// Runs step on the window's thread and returns once it has run: at once when called there,
// else queued to the window's event loop while the calling thread waits. What the step throws
// is thrown again to the caller.
void RunOnWindowThread(const std::function<void()> &step);

// Runs work on a thread of its own and returns once it has ended, the window's event loop
// going on meanwhile (steps the work runs on the window's thread among them). What the work
// throws is thrown again here.
void RunOffWindowThread(const std::function<void()> &work);

} // namespace Corvella
