/*
 * Checks how messages for the user are put together. A pattern with numbered marks and its values
 * make a text, an error joins such a text with an optional reason, and a system error number
 * becomes a keyed text. The key also lets a caller give the pattern in another language.
 */
#include "core/error.h"
#include "core/usertext.h"

#include <QSet>

#include <gtest/gtest.h>

#include <cerrno>

using namespace Corvella;

TEST(UserText, ValuesGoInOncePerMarkAndAreNeverReadAsMarks)
{
    struct Case
    {
        const char16_t *pattern;
        QStringList args;
        const char16_t *expected;
    };
    // The path /a/%2.iso holds a mark itself: filling in one value after another would put the
    // second value into it.
    const Case cases[] = {
        {u"Файл \"%1\": %2", {u"/a/%2.iso"_qs, u"нет доступа"_qs}, u"Файл \"/a/%2.iso\": нет доступа"},
        {u"%2 before %1", {u"one"_qs, u"two"_qs}, u"two before one"},
        {u"%1 and %3", {u"one"_qs}, u"one and %3"},
        {u"100% sure, %", {}, u"100% sure, %"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UserText::fill(QString::fromUtf16(c.pattern), c.args), QString::fromUtf16(c.expected));
}

TEST(UserText, AnErrorIsToldInTheLanguageOfThePatternsGivenAndInRussianWithoutThem)
{
    const Error error(UserTexts::CannotOpenFile.with({u"/x/rm_fields_00.txt"_qs}), SystemErrorReason(EISDIR));
    EXPECT_EQ(error.text(), u"Не удаётся открыть файл \"/x/rm_fields_00.txt\": это папка");
    EXPECT_STREQ(error.what(), error.text().toUtf8().constData());
    // The empty answer at the end means that this language has no pattern for the key.
    const auto english = [](const UserText &part) {
        if (part.key == u"CannotOpenFile")
            return u"Cannot open file \"%1\": %2"_qs;
        if (part.key == u"EISDIR")
            return u"Is a directory"_qs;
        return QString();
    };
    EXPECT_EQ(error.textWith(english), u"Cannot open file \"/x/rm_fields_00.txt\": Is a directory");
    // A part the language lacks stays Russian; a text of its own stays as it is.
    const Error readOnly(UserTexts::PropertyReadOnly.with({u"Gauge1"_qs, u"Value%1"_qs}));
    EXPECT_EQ(readOnly.textWith(english), u"Свойство Gauge1.Value%1 только для чтения");
    const Error own(u"Текст 100%1"_qs);
    EXPECT_EQ(own.textWith(english), u"Текст 100%1");
    EXPECT_EQ(own.text(), u"Текст 100%1");
}

TEST(UserText, SystemErrorsHaveTextsOfTheirOwnAndTheRestTheirNumber)
{
    EXPECT_EQ(SystemErrorReason(ENOENT).key, u"ENOENT");
    EXPECT_EQ(SystemErrorReason(EACCES).text(), u"нет доступа");
    const UserText other = SystemErrorReason(EDOM);
    EXPECT_EQ(other.key, u"SystemError");
    // Only the start is compared; what follows it is not fixed here.
    EXPECT_TRUE(other.text().startsWith(u"системная ошибка "_qs + QString::number(EDOM) + u": "_qs)) << other.text().toStdString();

    // Patterns of another language are looked up by key, so two patterns under one key could not
    // be told apart.
    QSet<QString> keys;
    for (const UserTextPattern &pattern : UserTexts::all()) {
        EXPECT_FALSE(keys.contains(QString::fromLatin1(pattern.key))) << pattern.key;
        keys.insert(QString::fromLatin1(pattern.key));
    }
}
