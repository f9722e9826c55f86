#include "app/dump/jsonline.h"

#include <gtest/gtest.h>

using namespace Corvella;

TEST(JsonString, KeepsEverySixteenBitUnit)
{
    struct Case
    {
        QString text;
        QByteArray json;
    };
    const Case cases[] = {
        {QString(), "\"\""},
        {QStringLiteral("a\"b\\c"), "\"a\\\"b\\\\c\""},
        {QString::fromUtf16(u"x\x1D\x1E\x1Fy\r\n"), "\"x\\u001d\\u001e\\u001fy\\u000d\\u000a\""},
        {QString::fromUtf8("Кол-во"), QByteArray("\"") + QString::fromUtf8("Кол-во").toUtf8() + "\""},
        {QString::fromUcs4(U"\U0001F600"), "\"\xF0\x9F\x98\x80\""},
        {QString(QChar(0xD800)) + u'a', "\"\\ud800a\""},
        {QString(u'a') + QChar(0xDC01), "\"a\\udc01\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(JsonString(c.text), c.json) << c.json.constData();
}

TEST(JsonLine, WritesFieldsInOrderOnOneLine)
{
    const QByteArray line = JsonLine("grid")
                                .addNull("key")
                                .add("rows", QList<QStringList>{{"N", "Name"}, {"0", ""}})
                                .add("counter", QStringLiteral("c"))
                                .add("n", qint64(-3))
                                .add("lines", QStringList{"_ ; 3"})
                                .finish();
    EXPECT_EQ(line, "{\"type\":\"grid\",\"key\":null,\"rows\":[[\"N\",\"Name\"],[\"0\",\"\"]],"
                    "\"counter\":\"c\",\"n\":-3,\"lines\":[\"_ ; 3\"]}\n");
}
