/*
 * Runs a search on a worker thread and brings its results to the object's own thread as queued
 * calls. Each run takes the present generation number and its calls carry it; interrupt() raises
 * the number, so calls of earlier runs add nothing when they arrive. As long as the public methods
 * are called on the object's thread too, the results and counters need no lock. A stopped run
 * stays in m_runs until its last call, ended(), joins its thread.
 */
#include "backgroundsearch.h"

#include "search/recordsearch.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace Corvella {

struct BackgroundSearch::Run final : StopSignal
{
    quint64 generation = 0;
    std::atomic<bool> stopped = false;
    std::thread thread;

    // Relaxed order is enough: the flag guards no other data, as results travel through the event
    // queue.
    bool isStopRequested() const override { return stopped.load(std::memory_order_relaxed); }
};

BackgroundSearch::BackgroundSearch(QObject *parent) : QObject(parent) {}

BackgroundSearch::~BackgroundSearch()
{
    // All runs are told to stop before the first join, so they wind down side by side. A
    // std::thread destroyed unjoined would end the program.
    for (const std::unique_ptr<Run> &run : m_runs)
        run->stopped = true;
    for (const std::unique_ptr<Run> &run : m_runs)
        run->thread.join();
}

void BackgroundSearch::stop()
{
    interrupt();
    m_records.clear();
    m_unchecked = 0;
}

void BackgroundSearch::interrupt()
{
    for (const std::unique_ptr<Run> &run : m_runs)
        run->stopped = true;
    // Results of the runs stopped carry an older generation and are dropped on arrival.
    ++m_generation;
    m_running = false;
}

void BackgroundSearch::start(const SearchQuery &query, const FileText &text, const SpanList &records,
                             const ReadOptions &reading)
{
    stop();
    if (!query.isValid())
        return;
    auto run = std::make_unique<Run>();
    run->generation = m_generation;
    m_running = true;
    Run *const running = run.get();
    run->thread = std::thread([this, running, query, text, records, reading] {
        const quint64 generation = running->generation;
        const auto post = [&](auto step) {
            // Queued to this object's thread; a call for an object deleted meanwhile is dropped.
            QMetaObject::invokeMethod(this, step, Qt::QueuedConnection);
        };
        SearchLimits limits;
        limits.unchecked = [&](const std::vector<UncheckedRecord> &unchecked) {
            post([this, generation, count = qsizetype(unchecked.size())] {
                if (generation != m_generation)
                    return;
                m_unchecked += count;
                emit recordsFound();
            });
        };
        try {
            FindRecords(query, text, records, *running, [&](const std::vector<qsizetype> &found) {
                post([this, generation, found] {
                    if (generation != m_generation)
                        return;
                    m_records.insert(m_records.end(), found.begin(), found.end());
                    emit recordsFound();
                });
            }, SearchThreads::Two, limits, reading);
        } catch (const Cancelled &) {
        } catch (const std::exception &) {
            // A search that fails finds what it found until then.
        }
        // Posted after a cancelled or failed search as well, since ended() is what joins the
        // thread and removes the run.
        post([this, generation] { ended(generation); });
    });
    // The run may be stored after its thread began: ended() comes through the event loop and
    // cannot run before start() returns.
    m_runs.push_back(std::move(run));
}

void BackgroundSearch::ended(quint64 generation)
{
    // The thread has posted its last call: it ends at once.
    const auto done = std::find_if(m_runs.begin(), m_runs.end(),
                                   [&](const std::unique_ptr<Run> &run) { return run->generation == generation; });
    if (done != m_runs.end()) {
        (*done)->thread.join();
        m_runs.erase(done);
    }
    // An interrupted run has an older generation, so it is cleared away above without finished().
    if (generation == m_generation && m_running) {
        m_running = false;
        emit finished();
    }
}

} // namespace Corvella
