/*
 * Checks how a JSON object is written as one line of text. Strings are compared byte by byte:
 * quotes, backslashes, control characters and lone surrogates are escaped, while a valid surrogate
 * pair becomes UTF-8. A chain of calls then builds a line that finish() returns whole, with its
 * line feed. The last test makes the same line in memory and through a temporary file, and the two
 * must match.
 */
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

TEST(JsonLine, AStreamedLineWritesTheSameBytesInPieces)
{
    // A line of a record of 40 million characters was held whole before it was written.
    const QString pair = QString::fromUcs4(U"\U0001F600");
    const qsizetype piece = 1 << 18;
    // The letters fill indexes 0 to 262142, so the pair's halves lie at 262143 and 262144, on
    // either side of a multiple of piece. Encoding each side by itself would give two lone escapes
    // instead of one character.
    QString acrossPieces = QString(piece - 1, u'a') + pair + QString(piece, u'"');
    acrossPieces += QString(3 * piece, QChar(0x1F)) + QChar(0xD800);
    const struct
    {
        const char *what;
        QList<QStringList> rows;
    } cases[] = {
        {"short", {{"N", "Name"}, {"0", ""}}},
        {"pairs and escapes across pieces", {{"1", acrossPieces}, {"2", QString(piece * 2, u'x')}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray whole = JsonLine("grid").add("rows", c.rows).add("counter", QStringLiteral("c")).finish();
        std::FILE *file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        JsonLine line("grid", file);
        line.add("rows", c.rows).add("counter", QStringLiteral("c"));
        const long beforeTheEnd = std::ftell(file);
        line.writeTo(file);
        const long size = std::ftell(file);
        QByteArray written(size, '\0');
        std::rewind(file);
        ASSERT_EQ(std::fread(written.data(), 1, size_t(size), file), size_t(size));
        std::fclose(file);
        EXPECT_EQ(written, whole);
        // The shift binds tighter than the comparison, so the limit is 4194304 bytes. The long
        // case passes it with its 786432 U+001F characters alone, six bytes each once escaped; the
        // short case is not required to write early.
        if (whole.size() > 4 << 20) {
            EXPECT_GT(beforeTheEnd, 0) << "a long line is written while it is made";
        }
    }
}
