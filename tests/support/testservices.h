#pragma once

#include "core/host.h"
#include "view/textmeasure.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

// Stand-ins for the services the logic reports through, shared by the tests and the fuzz targets:
// each records what it was told, so a test can check it.
namespace Corvella::Test {

// Keeps every message instead of showing it.
class RecordingMessageSink final : public MessageSink
{
public:
    void showMessage(const QString &text) override { messages << text; }
    QStringList messages;
};

// Counts the checks for a stop, runs onCheck at each, and asks for a stop from the check after
// the first stopAfter on (never while stopAfter is negative).
class CountingStopSignal final : public StopSignal
{
public:
    bool isStopRequested() const override
    {
        ++calls;
        if (onCheck)
            onCheck();
        return stopAfter >= 0 && calls > stopAfter;
    }
    mutable int calls = 0;
    int stopAfter = -1;
    std::function<void()> onCheck;
};

// Every busy state change, in order.
class RecordingBusyIndicator final : public BusyIndicator
{
public:
    void setBusy(bool busy) override { changes.push_back(busy); }
    std::vector<bool> changes;
};

// A measurement with fixed numbers: a text is perCharacter pixels per character wide (or
// fixedWidth when that is set), every text is height pixels high. Remembers what it measured.
class FixedTextMeasure final : public TextMeasure
{
public:
    int perCharacter = 7;
    std::optional<int> fixedWidth;
    int height = 16;
    int screen = 1024;
    QStringList measuredWidths;
    QStringList measuredHeights;

    int textWidth(QStringView text) override
    {
        measuredWidths.append(text.toString());
        return fixedWidth ? *fixedWidth : int(text.size()) * perCharacter;
    }
    int textHeight(QStringView text) override
    {
        measuredHeights.append(text.toString());
        return height;
    }
    int screenWidth() override { return screen; }
};

} // namespace Corvella::Test
