#include "windowthread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QThread>

#include <exception>
#include <memory>

namespace Corvella {

void RunOnWindowThread(const std::function<void()> &step)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread()) {
        step();
        return;
    }
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        application,
        [&] {
            try {
                step();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

void RunOffWindowThread(const std::function<void()> &work)
{
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    // The end is told by a queued call, which wakes the wait below however soon it comes.
    QObject waker;
    QObject::connect(thread.get(), &QThread::finished, &waker, [] {}, Qt::QueuedConnection);
    thread->start();
    // Events are taken here until the work has ended, not by an event loop of its own: a quit
    // of the application (the last window closed) ends every event loop at once, and the work
    // may still wait for a step on this thread.
    while (!thread->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    thread->wait();
    // What the work handed over without waiting (a position of the gauge) arrives before this
    // returns, also when its end came before the loop above took it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace Corvella
