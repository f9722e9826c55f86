/*
 * Checks windows-1251 decoding and encoding against known characters and against each other over
 * all 256 byte values. A single character without a byte makes the encoder give no result for the
 * whole text.
 */
#include "core/windows1251.h"

#include <gtest/gtest.h>

using namespace Corvella;

TEST(DecodeWindows1251, MapsEveryByteToOneCharacter)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = DecodeWindows1251(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text[0x41], u'A');
    EXPECT_EQ(text[0x80], QChar(0x0402));
    EXPECT_EQ(text[0x88], QChar(0x20AC));
    EXPECT_EQ(text[0xA8], u'Ё');
    EXPECT_EQ(text[0xB8], u'ё');
    EXPECT_EQ(text[0xB9], u'№');
    EXPECT_EQ(text[0xC0], u'А');
    EXPECT_EQ(text[0xDF], u'Я');
    EXPECT_EQ(text[0xE0], u'а');
    EXPECT_EQ(text[0xFF], u'я');
}

TEST(EncodeWindows1251, GivesBackEveryByteAndRefusesCharactersWithoutOne)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Getting all the bytes back also shows that no two of them decode to the same character.
    EXPECT_EQ(EncodeWindows1251(DecodeWindows1251(all)), std::optional<QByteArray>(all));
    // The bytes are A8 for Ё, E6 for ж, B9 for № and 88 for €.
    EXPECT_EQ(EncodeWindows1251(u"Ёж № 5 €"), std::optional<QByteArray>("\xA8\xE6 \xB9 5 \x88"));
    EXPECT_EQ(EncodeWindows1251(u""), std::optional<QByteArray>(QByteArray()));
    // Greek, CJK and a character past the 16-bit range have no byte there.
    for (const QString &text : {QStringLiteral("abc α"), QStringLiteral("中"), QStringLiteral("x😀")})
        EXPECT_EQ(EncodeWindows1251(text), std::nullopt) << text.toStdString();
}
