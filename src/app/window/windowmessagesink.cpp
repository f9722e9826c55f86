#include "windowmessagesink.h"

#include "windowthread.h"
#include "messagebox.h"

namespace Corvella {

void WindowMessageSink::showMessage(const QString &text)
{
    RunOnWindowThread([&] {
        if (m_skipRest)
            return;
        const bool inBatch = m_batchDepth > 0;
        if (MessageBox::show(m_parent, text, inBatch) == MessageBox::Answer::SkipRest && inBatch)
            m_skipRest = true;
    });
}

void WindowMessageSink::beginBatch()
{
    RunOnWindowThread([&] {
        ++m_batchDepth;
    });
}

void WindowMessageSink::endBatch()
{
    RunOnWindowThread([&] {
        if (m_batchDepth == 0)
            return;
        // Batches may nest (a load inside an open); the choice to skip lasts until the outermost ends.
        if (--m_batchDepth == 0)
            m_skipRest = false;
    });
}

} // namespace Corvella
