/*
 * Keeps a read of a mapped file from ending the process on SIGBUS, by way of one process-wide
 * handler and a small table of watched ranges. A constructor claims a slot and publishes its
 * range; the handler looks the faulting address up there, patches the mapping and marks the slot,
 * which the reader then queries. The mutex serialises construction and destruction only: the
 * handler relies on the atomics, since a signal handler must not lock.
 */
#include "mappingwatch.h"

#include <array>
#include <atomic>
#include <mutex>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace Corvella {

#if defined(Q_OS_UNIX)

namespace {

// The ranges being watched; loads may run at once (a window and a test, two windows), so there
// are a few.
struct WatchedRange
{
    // Null marks a free slot, for the constructor and the handler alike.
    std::atomic<char *> begin = nullptr;
    std::atomic<char *> end = nullptr;
    std::atomic<bool> faulted = false;
};

std::array<WatchedRange, 8> ranges;
std::mutex installing;
int watches = 0;
struct sigaction previous;
long pageSize = 0;

void onBusError(int signal, siginfo_t *info, void *)
{
    auto *address = static_cast<char *>(info->si_addr);
    if (info->si_code > 0) {
        for (WatchedRange &range : ranges) {
            char *begin = range.begin.load(std::memory_order_acquire);
            char *end = range.end.load(std::memory_order_acquire);
            if (begin == nullptr || address < begin || address >= end)
                continue;
            // Rounds down to the faulting page: with 4096-byte pages, offset 10000 gives 10000 /
            // 4096 * 4096 = 8192. MAP_FIXED needs a page-aligned address, so begin must be aligned
            // too.
            char *page = begin + (address - begin) / pageSize * pageSize;
            if (mmap(page, size_t(end - page), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0)
                != MAP_FAILED) {
                range.faulted.store(true, std::memory_order_relaxed);
                return;
            }
        }
    }
    // Not a fault of a watched read: whatever was there before takes it. A fault happens again
    // when the handler returns; a signal sent by a process is sent again.
    sigaction(SIGBUS, &previous, nullptr);
    if (info->si_code <= 0)
        raise(signal);
}

} // namespace

MappingWatch::MappingWatch(const void *begin, qsizetype size)
{
    if (begin == nullptr || size <= 0)
        return;
    const std::lock_guard lock(installing);
    for (int slot = 0; slot < int(ranges.size()); ++slot) {
        if (ranges[size_t(slot)].begin.load(std::memory_order_relaxed) == nullptr) {
            m_slot = slot;
            break;
        }
    }
    if (m_slot < 0)
        return;
    // Only the first watch installs the handler; a second installation would save onBusError
    // itself as the previous action. The page size is set first because the handler divides by it.
    if (watches++ == 0) {
        pageSize = sysconf(_SC_PAGESIZE);
        struct sigaction action = {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &previous);
    }
    WatchedRange &range = ranges[size_t(m_slot)];
    range.faulted.store(false, std::memory_order_relaxed);
    range.end.store(static_cast<char *>(const_cast<void *>(begin)) + size, std::memory_order_relaxed);
    // Stored last, with release: a handler that sees begin also sees the matching end and the
    // cleared flag.
    range.begin.store(static_cast<char *>(const_cast<void *>(begin)), std::memory_order_release);
}

MappingWatch::~MappingWatch()
{
    if (m_slot < 0)
        return;
    const std::lock_guard lock(installing);
    ranges[size_t(m_slot)].begin.store(nullptr, std::memory_order_release);
    if (--watches == 0)
        sigaction(SIGBUS, &previous, nullptr);
}

bool MappingWatch::faulted() const
{
    return m_slot >= 0 && ranges[size_t(m_slot)].faulted.load(std::memory_order_relaxed);
}

#else

MappingWatch::MappingWatch(const void *, qsizetype) {}
MappingWatch::~MappingWatch() = default;
bool MappingWatch::faulted() const { return false; }

#endif

} // namespace Corvella
