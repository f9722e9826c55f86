#pragma once

#include "core/host.h"

#include <QPointer>
#include <QWidget>

namespace Corvella {

// The busy state of a file load: the busy cursor over the whole application and the file
// browser group disabled, so no other file or character set can be chosen meanwhile. Calls may
// nest; the group comes back when the outermost busy state ends.
class WindowBusyIndicator final : public BusyIndicator
{
public:
    explicit WindowBusyIndicator(QWidget *fileGroup = nullptr) : m_fileGroup(fileGroup) {}
    ~WindowBusyIndicator() override;

    void setBusy(bool busy) override;
    bool isBusy() const { return m_depth > 0; }

private:
    QPointer<QWidget> m_fileGroup;
    int m_depth = 0;
};

} // namespace Corvella
