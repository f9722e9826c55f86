#pragma once

#include "core/host.h"

#include <QPointer>
#include <QWidget>

namespace Corvella {

// Messages of the logic as modal boxes over the window. Inside a batch each box offers
// "Больше не показывать", which silences the remaining messages until the batch ends.
class WindowMessageSink final : public MessageSink
{
public:
    explicit WindowMessageSink(QWidget *parent = nullptr) : m_parent(parent) {}

    void showMessage(const QString &text) override;
    void beginBatch() override;
    void endBatch() override;

    bool isSkippingRest() const { return m_skipRest; }

private:
    QPointer<QWidget> m_parent;
    int m_batchDepth = 0;
    bool m_skipRest = false;
};

} // namespace Corvella
