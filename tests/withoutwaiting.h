#pragma once

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

#include <fcntl.h>
#include <unistd.h>

namespace Corvella {

// Runs work on another thread and waits a generous while. Work that waits on the FIFO for a
// writer is let go by opening the FIFO for writing, and the test fails.
inline void withoutWaitingOn(const QString &fifo, const std::function<void()> &work)
{
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(60)) == std::future_status::timeout) {
        ADD_FAILURE() << "waited for a writer of " << fifo.toStdString();
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        done.wait();
        if (writer >= 0)
            ::close(writer);
    }
    done.get();
}

} // namespace Corvella
