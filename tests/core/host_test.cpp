#include "core/host.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Corvella;

TEST(GaugeValue, RoundsHalvesToTheEvenNeighbour)
{
    struct Case
    {
        qint64 index;
        qint64 total;
        int expected;
    };
    const Case cases[] = {
        {0, 10, 0},     {10, 10, 100},  {1, 3, 33},   {2, 3, 67},  {1, 8, 12},  // 12.5 -> 12
        {3, 8, 38},     // 37.5 -> 38
        {5, 8, 62},     // 62.5 -> 62
        {1, 200, 0},    // 0.5 -> 0
        {3, 200, 2},    // 1.5 -> 2
        {1, 7, 14},     {5, 0, 0},      {5, -3, 0},   {123456, 1000000, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " of " + std::to_string(c.total));
        EXPECT_EQ(GaugeValue(c.index, c.total), c.expected);
    }
}

TEST(MessageBatch, OpensAndClosesABatchAroundAScope)
{
    struct Sink final : MessageSink
    {
        QStringList log;
        void showMessage(const QString &text) override { log << text; }
        void beginBatch() override { log << QStringLiteral("begin"); }
        void endBatch() override { log << QStringLiteral("end"); }
    } sink;
    {
        MessageBatch batch(sink);
        sink.showMessage(QStringLiteral("m"));
    }
    EXPECT_EQ(sink.log, QStringList({"begin", "m", "end"}));
}
