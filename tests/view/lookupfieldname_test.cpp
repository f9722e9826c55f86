#include "view/recordview.h"

#include "core/text.h"

#include <gtest/gtest.h>

#include <random>

using namespace Corvella;

namespace {

const QStringList Dictionary = {
    QStringLiteral("; a comment line without an equals sign 001"),
    QStringLiteral("001=  Идентификатор записи  "),
    QStringLiteral("001=Второе имя того же тега"),
    QStringLiteral(" 100=Общие данные обработки"),
    QStringLiteral("101 =Язык ресурса"),
    QStringLiteral("200=Заглавие=и сведения"),
    QStringLiteral("205=Издание и сведения"),
    QStringLiteral("210=Выходные"),
    QStringLiteral("7a0=Буквенный тег"),
    QStringLiteral("=Имя без тега"),
    QStringLiteral("300="),
    QStringLiteral("Пол=Cyrillic tag"),
};

} // namespace

TEST(LookupFieldName, FindsTheFirstLineWhoseTagMatches)
{
    struct Case
    {
        const char16_t *tag;
        int maxSize;
        const char16_t *expected;
    };
    const Case cases[] = {
        {u"001", 0, u"Идентификатор записи"},    // first of two lines, name trimmed
        {u" 001\t", 0, u"Идентификатор записи"}, // the tag is trimmed
        {u"\u0001001\u001f", 0, u"Идентификатор записи"},
        {u"100", 0, u""},                         // blank before the tag in the line
        {u" 100", 0, u""},                        // ... even when the tag has one too
        {u"101", 0, u""},                         // blank after the tag in the line
        {u"200", 0, u"Заглавие=и сведения"},      // only the first "=" splits
        {u"7A0", 0, u"Буквенный тег"},            // letter case does not matter
        {u"пОЛ", 0, u"Cyrillic tag"},
        {u"300", 0, u""},                         // a line with an empty name
        {u"999", 0, u""},                         // no line
        {u"", 0, u""},                            // a blank tag never matches "=Имя без тега"
        {u"   ", 0, u""},
        {u"00", 0, u""},                          // no prefix match
        {u"0011", 0, u""},
        // The first maxSize characters, trimmed again.
        {u"205", 8, u"Издание"},                  // "Издание " loses its blank: 7 characters
        {u"210", 8, u"Выходные"},                 // exactly 8: whole
        {u"210", 7, u"Выходны"},
        {u"205", 0, u"Издание и сведения"},
        {u"205", -5, u"Издание и сведения"},
        {u"205", 100, u"Издание и сведения"},
        {u"001", 1, u"И"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RecordView::LookupFieldName(QString::fromUtf16(c.tag), FieldNameDictionary(Dictionary), c.maxSize),
                  QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.tag).toStdString() << " " << c.maxSize;
    }
}

TEST(LookupFieldName, AnEmptyDictionaryNamesNothing)
{
    EXPECT_TRUE(RecordView::LookupFieldName(u"001", FieldNameDictionary(), 0).isEmpty());
    EXPECT_TRUE(RecordView::LookupFieldName(u"001", FieldNameDictionary(QStringList()), 0).isEmpty());
}

namespace {

// The rule read straight off the lines: the first line whose text before its first "=" equals
// the trimmed tag without regard to case.
QString nameByReadingEveryLine(QStringView tag, const QStringList &lines)
{
    tag = Trim(tag);
    if (tag.isEmpty())
        return {};
    for (const QString &line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals >= 0 && QStringView(line).first(equals).compare(tag, Qt::CaseInsensitive) == 0)
            return Trim(QStringView(line).sliced(equals + 1)).toString();
    }
    return {};
}

} // namespace

TEST(LookupFieldName, TheIndexNamesEveryTagAsReadingEveryLineWould)
{
    // Codes that differ in case only, by blanks, by a character whose case folds to another
    // one (Kelvin sign, long s, final sigma, sharp s, letters outside the 16-bit range, a lone
    // surrogate), and lines without "=" or without a code.
    const QStringList codes = {
        u"200"_qs, u"20"_qs, u"2000"_qs, u" 200"_qs, u"200 "_qs, u"7a0"_qs, u"7A0"_qs, u"k1"_qs, u"K1"_qs,
        u"\u212A1"_qs, u"s1"_qs, u"\u017F1"_qs, u"\u03C3"_qs, u"\u03C2"_qs, u"\u03A3"_qs, u"\u00DF"_qs,
        u"\u1E9E"_qs, u"ss"_qs, u"\U00010400"_qs, u"\U00010428"_qs, QString(QChar(0xD801)) + u'x',
        u"пол"_qs, u"ПОЛ"_qs, u""_qs, u"0"_qs, u"a=b"_qs,
    };
    std::mt19937 random(461);
    for (int round = 0; round < 40; ++round) {
        QStringList lines;
        for (int i = 0; i < 60; ++i) {
            const QString &code = codes[qsizetype(random() % codes.size())];
            switch (random() % 6) {
            case 0:
                lines << code + (random() % 2 ? u" no equals sign"_qs : QString());
                break;
            case 1:
                lines << code + u"="_qs; // an empty name still ends the search
                break;
            default:
                lines << code + u"= name "_qs + QString::number(i);
            }
        }
        const FieldNameDictionary dictionary(lines);
        for (const QString &code : codes) {
            for (const QString &tag : {code, code.toUpper(), code.toLower(), u" "_qs + code + u"\t"_qs}) {
                EXPECT_EQ(RecordView::LookupFieldName(tag, dictionary, 0), nameByReadingEveryLine(tag, lines))
                    << "tag \"" << tag.toStdString() << "\" in\n" << lines.join(u'\n').toStdString();
            }
        }
    }
}

TEST(LookupFieldName, ALongDictionaryIsSearchedNotReadLineByLine)
{
    // 200,000 lines and a record of 4,000 fields: reading every line for every field would
    // compare hundreds of millions of codes.
    QStringList lines;
    for (int i = 0; i < 200000; ++i)
        lines << QString::number(i % 50000).rightJustified(5, u'0') + u"=Name "_qs + QString::number(i);
    const FieldNameDictionary dictionary(lines);
    qsizetype compared = 0;
    for (int field = 0; field < 4000; ++field) {
        const int number = field * 13 % 60000;
        const qsizetype line = dictionary.firstLineWithCode(QString::number(number).rightJustified(5, u'0'), &compared);
        EXPECT_EQ(line, number < 50000 ? number : -1) << number;
    }
    EXPECT_LE(compared, 4000 * 20);
}
