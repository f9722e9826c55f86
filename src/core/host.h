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

// Thrown out of a long operation that was asked to stop.
class Cancelled final : public std::exception
{
public:
    const char *what() const noexcept override { return "cancelled"; }
};

// Asked between the steps of a long operation (a record, a chunk of bytes) whether it should
// stop: checkpoint() throws Cancelled once a stop was asked for. It may be asked from the thread
// that runs the operation, whichever that is.
class StopSignal
{
public:
    virtual ~StopSignal() = default;
    virtual bool isStopRequested() const = 0;
    void checkpoint() const
    {
        if (isStopRequested())
            throw Cancelled();
    }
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
class NeverStop final : public StopSignal
{
public:
    bool isStopRequested() const override { return false; }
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
