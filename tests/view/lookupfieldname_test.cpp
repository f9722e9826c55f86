#include "view/recordview.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(RecordView::LookupFieldName(QString::fromUtf16(c.tag), Dictionary, c.maxSize),
                  QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.tag).toStdString() << " " << c.maxSize;
    }
}

TEST(LookupFieldName, AnEmptyDictionaryNamesNothing)
{
    EXPECT_TRUE(RecordView::LookupFieldName(u"001", QStringList(), 0).isEmpty());
}
