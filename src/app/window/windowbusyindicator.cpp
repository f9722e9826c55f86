#include "windowbusyindicator.h"

#include "windowthread.h"
#include <QApplication>

namespace Corvella {

WindowBusyIndicator::~WindowBusyIndicator()
{
    while (m_depth > 0)
        setBusy(false);
}

void WindowBusyIndicator::setBusy(bool busy)
{
    RunOnWindowThread([&] {
        if (busy) {
            ++m_depth;
            QApplication::setOverrideCursor(Qt::WaitCursor);
            if (m_fileGroup)
                m_fileGroup->setEnabled(false);
            return;
        }
        if (m_depth == 0)
            return;
        --m_depth;
        QApplication::restoreOverrideCursor();
        if (m_depth == 0 && m_fileGroup)
            m_fileGroup->setEnabled(true);
    });
}

} // namespace Corvella
