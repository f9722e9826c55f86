/*
 * Pins the rules of the text helpers: cutting, trimming, splitting into tokens, reading numbers,
 * padding, comparing and showing control characters. Most tests run a table of cases. Positions
 * and token numbers count from 1, and input out of range is expected to give an empty text, the
 * unchanged text or the caller's default, not an error. The cutting functions return views, so
 * their results are turned into strings before they are compared with S.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Corvella;

namespace {

// QString(u"...") for expected texts in tables of cases.
QString S(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

TEST(CopyRange, CutsAtTheEndAndNeverRaisesTheStart)
{
    EXPECT_EQ(CopyRange(u"abc", 2, 10), u"bc");
    // A start of 0 is not moved up to 1: the result is empty, not "ab".
    EXPECT_TRUE(CopyRange(u"abc", 0, 2).isEmpty());
    EXPECT_TRUE(CopyRange(u"abc", 3, 2).isEmpty());
}

TEST(CopyRange, TableOfCases)
{
    struct Case
    {
        const char16_t *text;
        qsizetype first;
        qsizetype last;
        const char16_t *expected;
    };
    // Both ends are included, so 2 to 2 is "b", and an end past the text is cut back. The rows
    // with the largest qsizetype guard against working out a length or an end by a sum that
    // overflows.
    const Case cases[] = {
        {u"abc", 1, 3, u"abc"},
        {u"abc", 1, 1, u"a"},
        {u"abc", 3, 3, u"c"},
        {u"abc", 2, 2, u"b"},
        {u"abc", 1, 100, u"abc"},
        {u"abc", 4, 10, u""},
        {u"abc", -1, 2, u""},
        {u"abc", 2, 1, u""},
        {u"abc", 2, -5, u""},
        {u"abc", 1, std::numeric_limits<qsizetype>::max(), u"abc"},
        {u"abc", std::numeric_limits<qsizetype>::max(), std::numeric_limits<qsizetype>::max(), u""},
        {u"", 1, 1, u""},
        {u"", 0, 0, u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString() + " " + std::to_string(c.first) + ".." + std::to_string(c.last));
        EXPECT_EQ(CopyRange(c.text, c.first, c.last).toString(), S(c.expected));
    }
}

TEST(CopyCount, TableOfCases)
{
    struct Case
    {
        const char16_t *text;
        qsizetype first;
        qsizetype count;
        const char16_t *expected;
    };
    // The third value is a number of characters, not an end: 2 from position 1 give "ab". With
    // first and count both at the largest value, first + count would overflow, so the end cannot
    // simply be added up.
    const Case cases[] = {
        {u"abc", 2, 0, u""},
        {u"abc", 2, -1, u""},
        {u"abc", 0, 2, u""},
        {u"abc", 1, 2, u"ab"},
        {u"abc", 2, 1, u"b"},
        {u"abc", 2, 5, u"bc"},
        {u"abc", 3, 1, u"c"},
        {u"abc", 4, 1, u""},
        {u"abc", 1, std::numeric_limits<qsizetype>::max(), u"abc"},
        {u"abc", std::numeric_limits<qsizetype>::max(), std::numeric_limits<qsizetype>::max(), u""},
        {u"", 1, 1, u""},
        // The leader: the first 24 characters.
        {u"01234567890123456789012345", 1, 24, u"012345678901234567890123"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString() + " from " + std::to_string(c.first) + " count " + std::to_string(c.count));
        EXPECT_EQ(CopyCount(c.text, c.first, c.count).toString(), S(c.expected));
    }
}

TEST(CopyLast, TableOfCases)
{
    struct Case
    {
        const char16_t *text;
        qsizetype n;
        const char16_t *expected;
    };
    // An n above the length gives the whole text, 0 or less gives none. In the last row each
    // escaped backslash is one character, so the text has 13 and 13 - 3 = 10.
    const Case cases[] = {
        {u"abcdef", 2, u"ef"},
        {u"abcdef", 6, u"abcdef"},
        {u"abcdef", 7, u"abcdef"},
        {u"abcdef", 1, u"f"},
        {u"abcdef", 0, u""},
        {u"abcdef", -3, u""},
        {u"", 2, u""},
        // The parent link of field 461: the element without its code, less the 3 characters "001".
        {u"001RU\\NLR\\123", 10, u"RU\\NLR\\123"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString() + " n " + std::to_string(c.n));
        EXPECT_EQ(CopyLast(c.text, c.n).toString(), S(c.expected));
    }
}

TEST(Trim, RemovesEveryCharacterUpToCode32FromBothEnds)
{
    // QString::trimmed could not take the place of Trim: it keeps the codes 0x1D to 0x1F and drops
    // the no-break space, the reverse of what is expected here.
    EXPECT_EQ(Trim(u" \t\r\n abc \x1D\x1E\x1F\x01 ").toString(), S(u"abc"));
    EXPECT_EQ(Trim(u"a b").toString(), S(u"a b"));
    EXPECT_TRUE(Trim(u"  \x1E ").isEmpty());
    EXPECT_TRUE(Trim(u"").isEmpty());
    // Code 33 and the no-break space (160) stay.
    EXPECT_EQ(Trim(u"!a\u00A0").toString(), S(u"!a\u00A0"));
}

struct TokenCase
{
    const char16_t *text;
    // Each character in here is a delimiter by itself; the string is not matched as a whole.
    const char16_t *delimiters;
    bool trim;
    qsizetype count;
    std::vector<const char16_t *> tokens;
};

class Tokens : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(Tokens, CountAndEveryToken)
{
    const TokenCase &c = GetParam();
    EXPECT_EQ(TokenCount(c.text, c.delimiters, c.trim), c.count);
    // The loop reads tokens[n - 1] up to count, so a row whose count and tokens disagree must stop
    // here.
    ASSERT_EQ(qsizetype(c.tokens.size()), c.count);
    for (qsizetype n = 1; n <= c.count; ++n)
        EXPECT_EQ(NthToken(c.text, n, c.delimiters, c.trim).toString(), S(c.tokens[size_t(n - 1)])) << "n = " << n;
    EXPECT_TRUE(NthToken(c.text, c.count + 1, c.delimiters, c.trim).isEmpty());
    EXPECT_TRUE(NthToken(c.text, 0, c.delimiters, c.trim).isEmpty());
    EXPECT_TRUE(NthToken(c.text, -1, c.delimiters, c.trim).isEmpty());
}

// Runs of delimiters count as one and empty tokens are dropped: "a;;b" has two tokens. With no
// delimiters the whole text is one token. The literals with \x1F are split before a letter such as
// a or b, because a hex escape takes in every hex digit that follows it.
INSTANTIATE_TEST_SUITE_P(
    NthTokenAndTokenCount, Tokens,
    ::testing::Values(
        TokenCase{u"a;;b", u";", false, 2, {u"a", u"b"}},
        TokenCase{u";a;b;", u";", false, 2, {u"a", u"b"}},
        TokenCase{u"", u";", false, 0, {}},
        TokenCase{u";;;", u";", false, 0, {}},
        TokenCase{u"abc", u";", false, 1, {u"abc"}},
        TokenCase{u"abc", u"", false, 1, {u"abc"}},
        // Span lines: tokens are not trimmed; "; " also splits at the blanks.
        TokenCase{u"12 ; 40", u";", false, 2, {u"12 ", u" 40"}},
        TokenCase{u"12 ; 40", u";", true, 2, {u"12 ", u" 40"}},
        TokenCase{u"12 ; 40", u"; ", true, 2, {u"12", u"40"}},
        TokenCase{u"_ ; 3", u"; ", true, 2, {u"_", u"3"}},
        // The trim flag trims the whole text before it is split.
        TokenCase{u"  a;b  ", u";", true, 2, {u"a", u"b"}},
        TokenCase{u"  a;b  ", u";", false, 2, {u"  a", u"b  "}},
        TokenCase{u" \x1F ", u";", false, 1, {u" \x1F "}},
        TokenCase{u" \x1F ", u";", true, 0, {}},
        // Directory lines.
        TokenCase{u"0000000000;0000000011;200", u";", true, 3, {u"0000000000", u"0000000011", u"200"}},
        TokenCase{u"a,b;c d", u",; ", false, 4, {u"a", u"b", u"c", u"d"}},
        // Subfields.
        TokenCase{u"1#\x1F" u"aAbc\x1F\x1F" u"bDef", u"\x1F", false, 3, {u"1#", u"aAbc", u"bDef"}}));

TEST(NthToken, ScansOnlyAsFarAsItNeeds)
{
    // The n-th token ends at the first delimiter after it, whatever follows.
    EXPECT_EQ(NthToken(u"a;b;c", 2, u";", false).toString(), S(u"b"));
    EXPECT_EQ(NthToken(u"a;b", 2, u";", false).toString(), S(u"b"));
    EXPECT_TRUE(NthToken(u"a;;b", 3, u";", false).isEmpty());
}

TEST(ToIntDef, PlatformIntegerRules)
{
    struct Case
    {
        const char16_t *text;
        int expected;
    };
    // No row holds this value as a number, so a failed reading cannot be mistaken for a real
    // result such as 0.
    constexpr int def = -7777;
    // The range is checked with the sign applied: -$80000000 is the smallest int, while $80000000
    // gives the default and is not wrapped to a negative. Leading zeros do not count towards the
    // size. One sign is allowed, and only before the hex prefix.
    const Case cases[] = {
        // Decimal, blanks around, sign.
        {u"0042", 42},
        {u"  0042  ", 42},
        {u"\t\r\n42\x1E", 42},
        {u"0", 0},
        {u"-0", 0},
        {u"+17", 17},
        {u"-17", -17},
        {u"00000000000000000042", 42},
        {u"2147483647", 2147483647},
        {u"-2147483648", std::numeric_limits<int>::min()},
        {u"2147483648", def},
        {u"-2147483649", def},
        {u"12345678901", def},
        {u"99999999999999999999999", def},
        // Hexadecimal after "$", "x", "X", "0x" and "0X", with a sign before it.
        {u"$1F", 31},
        {u"$1f", 31},
        {u"x10", 16},
        {u"X10", 16},
        {u"0x10", 16},
        {u"0X10", 16},
        {u"-$10", -16},
        {u"+0x10", 16},
        {u"$7FFFFFFF", 2147483647},
        {u"-$80000000", std::numeric_limits<int>::min()},
        {u"$80000000", def},
        {u"$FFFFFFFF", def},
        {u"$000000000000FF", 255},
        {u"$0040", 64},
        // Unreadable.
        {u"", def},
        {u"   ", def},
        {u"4 2", def},
        {u"42a", def},
        {u"a42", def},
        {u"1F", def},
        {u"$", def},
        {u"x", def},
        {u"0x", def},
        {u"-", def},
        {u"+", def},
        {u"- 5", def},
        {u"--5", def},
        {u"+-5", def},
        {u"$-10", def},
        {u"$G", def},
        {u"0x$10", def},
        {u"1.5", def},
        {u"1e3", def},
        {u"_", def},
        {u"00abc", def},
        {u"\u0661\u0662", def}, // digits of another script
        {u"\uFF11", def},       // full-width digit one
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(ToIntDef(c.text, def), c.expected);
    }
    EXPECT_EQ(ToIntDef(u"", 0), 0);
    EXPECT_EQ(ToIntDef(u"abc", 5), 5);
}

TEST(PadLeft, TableOfCases)
{
    struct Case
    {
        const char16_t *text;
        qsizetype width;
        const char16_t *pad;
        const char16_t *expected;
    };
    // The pad is put in front until the width is reached: "a" to width 4 with "xy" grows from 1 to
    // 3 to 5 characters. An empty pad stands for a blank, and a text already wide enough is not
    // cut. The text is not read as a number, so the zeros go before the minus of "-5".
    const Case cases[] = {
        {u"11", 10, u"0", u"0000000011"},
        {u"0", 10, u"0", u"0000000000"},
        {u"-5", 10, u"0", u"00000000-5"},
        {u"12345678901", 10, u"0", u"12345678901"},
        {u"1234567890", 10, u"0", u"1234567890"},
        {u"abc", 0, u"0", u"abc"},
        {u"abc", -4, u"0", u"abc"},
        {u"abc", 5, u"", u"  abc"},
        {u"", 3, u"*", u"***"},
        {u"", 0, u"*", u""},
        // A longer pad is put in front whole and may overshoot the width.
        {u"a", 4, u"xy", u"xyxya"},
        {u"ab", 4, u"xy", u"xyab"},
        {u"a", 2, u"xyz", u"xyza"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString() + " width " + std::to_string(c.width));
        EXPECT_EQ(PadLeft(c.text, c.width, c.pad), S(c.expected));
    }
}

TEST(CompareText, ByCodesCharacterByCharacter)
{
    EXPECT_EQ(CompareText(u"200", u"200", false), 0);
    EXPECT_LT(CompareText(u"20", u"200", false), 0);
    EXPECT_GT(CompareText(u"200", u"20", false), 0);
    EXPECT_LT(CompareText(u"", u"a", false), 0);
    // B is code 66 and a is 97; with case ignored a becomes A, 65, and the order turns round.
    EXPECT_LT(CompareText(u"B", u"a", false), 0);
    EXPECT_GT(CompareText(u"B", u"a", true), 0);
    EXPECT_EQ(CompareText(u"a01", u"A01", true), 0);
    EXPECT_NE(CompareText(u"a01", u"A01", false), 0);
    EXPECT_EQ(CompareText(u"\u0430\u0431", u"\u0410\u0411", true), 0); // Cyrillic letters
    // Upper-cased: "a" becomes "A", which is below "_" (code 95).
    EXPECT_LT(CompareText(u"a", u"_", true), 0);
    // Folding to lower case would keep a (97) above _ (95) in both modes. Upper-casing whole
    // strings would turn the sharp s into "SS" and make the last pair equal.
    EXPECT_GT(CompareText(u"a", u"_", false), 0);
    // Character by character: a sharp s stays one character.
    EXPECT_GT(CompareText(u"\u00DF", u"SS", true), 0);
}

TEST(WithControlSigns, EveryControlCharacterBecomesItsSignAndNothingElseChanges)
{
    const QString raw = QStringLiteral("ID\u0001one=Title\u001B(B\u0007bell\u0088 \u001Fa\u001E\u001D\u007F \U0001F600 ё");
    const QString shown = WithControlSigns(raw);
    // The codes 0x01, 0x07 and 0x1B move up by 0x2400, while 0x1F, 0x1E and 0x1D have signs of
    // their own and 0x7F becomes U+2421. U+0088 stays as it is, and so do both halves of the
    // emoji's surrogate pair.
    EXPECT_EQ(shown, QStringLiteral("ID\u2401one=Title\u241B(B\u2407bell\u0088 $a\u00B6\u25BC\u2421 \U0001F600 ё"));
    ASSERT_EQ(shown.size(), raw.size()) << "one sign for one character: fitted widths still count the same";
    for (qsizetype i = 0; i < raw.size(); ++i)
        EXPECT_EQ(shown[i].unicode(), ControlSign(raw[i].unicode())) << i;

    // The usual caption has none: it comes back without a copy.
    const QString plain = QStringLiteral("RU\\CVL\\bibl\\10000=География России");
    const QString same = WithControlSigns(plain);
    // Equal pointers show that both strings share one buffer; constData does not detach.
    EXPECT_EQ(same.constData(), plain.constData());
    EXPECT_TRUE(WithControlSigns(QString()).isEmpty());
}
