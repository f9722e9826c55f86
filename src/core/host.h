#pragma once

#include <QString>

#include <exception>

namespace Corvella {

// What the logic needs of the window: showing a message box captioned with the application title.
class MessageSink
{
public:
    virtual ~MessageSink() = default;
    // Shows one modal message and returns when the user has closed it.
    virtual void showMessage(const QString &text) = 0;
    // A batch is a long operation (building the catalogue) that may report the same kind of
    // message many times; the window may offer to skip the rest of them until the batch ends.
    virtual void beginBatch() {}
    virtual void endBatch() {}
};

// Lets pending window events run in the middle of a long loop (the window throttles it). A
// long operation that was asked to stop throws Cancelled from here.
class EventPump
{
public:
    virtual ~EventPump() = default;
    virtual void letPendingEventsRun() = 0;
};

// Thrown out of a long operation that was asked to stop.
class Cancelled final : public std::exception
{
public:
    const char *what() const noexcept override { return "cancelled"; }
};

// The stage label and the gauge (0 to 100) of long operations.
class ProgressSink
{
public:
    virtual ~ProgressSink() = default;
    virtual void setStage(const QString &label) = 0;
    virtual void setGauge(int value) = 0;
};

// The busy state of a file load: busy cursor and the file browser group disabled.
class BusyIndicator
{
public:
    virtual ~BusyIndicator() = default;
    virtual void setBusy(bool busy) = 0;
};

// Implementations that do nothing, for code run without a window.
class NullMessageSink final : public MessageSink
{
public:
    void showMessage(const QString &) override {}
};
class NullEventPump final : public EventPump
{
public:
    void letPendingEventsRun() override {}
};
class NullProgressSink final : public ProgressSink
{
public:
    void setStage(const QString &) override {}
    void setGauge(int) override {}
};
class NullBusyIndicator final : public BusyIndicator
{
public:
    void setBusy(bool) override {}
};

// Keeps a message batch open for the lifetime of a scope.
class MessageBatch
{
public:
    explicit MessageBatch(MessageSink &sink) : m_sink(sink) { m_sink.beginBatch(); }
    ~MessageBatch() { m_sink.endBatch(); }
    MessageBatch(const MessageBatch &) = delete;
    MessageBatch &operator=(const MessageBatch &) = delete;

private:
    MessageSink &m_sink;
};

// Gauge position of step index out of total: index * 100 / total, halves to the even neighbour.
int GaugeValue(qint64 index, qint64 total);

} // namespace Corvella
