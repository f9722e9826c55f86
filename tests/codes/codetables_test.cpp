/*
 * Exercises the code tables that turn coded record fields into Russian text, by comparing whole
 * readings or single lines of them with literals. Rows written in the record view's notation are
 * turned into a leader or a parsed field, and the record format, leader and tag settle which
 * reading applies. Most tests share one set of shipped tables, loaded on first use and not changed
 * afterwards; tests of the loader build their own from a string or a temporary folder. Expected
 * texts follow the shipped tables word for word, so a rewording there has to be repeated here. A
 * seeded random test checks the shape of the output where literals would not reach.
 */
#include "codes/codetables.h"
#include "namedsubfieldfields.h"
#include "reference/textlines.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ostream>

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of QString, outside the anonymous one below. A failed comparison then prints readable UTF-8
// between quotes, which matters because nearly every expectation here compares Cyrillic text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace Corvella;

namespace {

// A row of the record view as it shows it ("#" for a blank indicator, "$" for a delimiter), read
// as the field it shows; tag "000" is the leader row.
QString ReadCodedRow(const CodeTables &tables, RecordFormat format, QStringView leader, QStringView tag,
                     QStringView indicators, QStringView value)
{
    // A leader goes to the tables exactly as given: "#" and "$" in it stay those characters, and
    // the leader and indicators arguments play no part. The random test relies on this when it
    // puts both characters into leaders.
    if (tag == u"000")
        return ReadCodedLeader(tables, format, value);
    // "#" becomes a blank in the indicators only. In the value it stays a literal "#", so blanks
    // there must be typed as blanks; the 105 test needs the difference. Each "$" becomes the
    // delimiter 0x1F, so "$$a" yields two delimiters in a row.
    const QString data = indicators.toString().replace(u'#', u' ') + value.toString().replace(u'$', QChar(u'\x1F'));
    Record record;
    RecordReader::readField(tag, data, 2, 2, record);
    // The record was empty before the call above, so the field just read is at index 0.
    return ReadCodedField(tables, format, leader, record, record.fields()[0]);
}

// The tables that ship with the program.
const CodeTables &shippedTables()
{
    // The lambda runs once, on the first call, so a problem in the shipped folder is reported
    // against whichever test asks first. EXPECT is used because the ASSERT macros return void and
    // could not stand in a lambda that returns the tables. CORVELLA_DATA_DIR must be a string
    // literal, as it is joined to the path at compile time.
    static const CodeTables tables = [] {
        CodeTables loaded;
        QStringList problems;
        loaded.loadFolder(QStringLiteral(CORVELLA_DATA_DIR "/Setting/codes"), &problems);
        EXPECT_EQ(problems, QStringList());
        return loaded;
    }();
    return tables;
}

// The line of a reading that begins with prefix, or "(no line «prefix»)".
QString lineStarting(const QString &reading, const QString &prefix)
{
    // The first match wins. Lines are trimmed because positions under a subfield are indented by
    // four blanks, while those of a leader are not. Callers end a position prefix with a blank so
    // that it matches the whole label: "8 " finds position 8 but not a range such as "8-11".
    // Blanks at the end of a line go unchecked, since the returned line is trimmed too.
    for (const QString &line : reading.split(u'\n')) {
        if (line.trimmed().startsWith(prefix))
            return line.trimmed();
    }
    // The placeholder makes a missing line fail with its prefix in the message, where an empty
    // string would not say what was sought.
    return QStringLiteral("(no line «%1»)").arg(prefix);
}

// 24 characters, counted from 0: length "01357" at 0-4, "n", "a", "m", "0" at 5 to 8, base address
// "00253" at 12-16, a blank at 17 and "i" at 18. The blank at the end belongs to it; without it
// the reading would gain a line about a length of 23.
const QString RusmarcLeader = QStringLiteral("01357nam0 2200253 i 450 ");
// 36 characters: date at 0-7, "d" at 8, "1954" at 9-12, blanks at 13-16, "u" and two blanks at
// 17-19, "y" and "0" at 20 and 21, "rus" at 22-24, "y" at 25, "01" and "89" at 26-29, blanks to
// 33, "ca" at 34-35. Changing the number of blanks shifts each code after them.
const QString Rusmarc100 = QStringLiteral("19970602d1954    u  y0rusy0189    ca");
const QString Marc21Leader = QStringLiteral("00714cam a2200205 a 4500");
// 40 characters: "s" is at 6, "1954" at 7-10, "ru" with a blank at 15-17, "a" at 18, "j" at 22,
// the three zeros at 29-31, "1" at 33, "rus" at 35-37 and "d" at 39.
const QString Marc21Book008 = QStringLiteral("970602s1954    ru a   j      000 1 rus d");

QString leaderReading(RecordFormat format, const QString &leader)
{
    // The leader is passed twice because a "000" row is read from its value, not from the leader
    // argument.
    return ReadCodedRow(shippedTables(), format, leader, u"000", QStringView(), leader);
}

// The text is the content of $a alone. A "$" in it would become a delimiter and end the subfield
// there.
QString readingOf100(const QString &a)
{
    return ReadCodedRow(shippedTables(), RecordFormat::UnimarcBibliographic, RusmarcLeader, u"100", u"##",
                        QStringLiteral("$a") + a);
}

} // namespace

// The total follows from the breakdown below: 6 bibliographic, 2 authority and 2 MARC 21 coded
// readings, plus 44 + 14 + 40 + 17 = 115 that name subfields, make 125. Adding or removing a
// reading in the shipped folder means changing both the number and the breakdown.
TEST(CodeTables, ShippedTablesLoadWithoutProblems)
{
    // Leader and 100, 101, 102, 105, 106 of RUSMARC/UNIMARC bibliographic records, leader and
    // 100 of their authority records; leader and 008 of MARC 21; and the subfield names of 44
    // other RUSMARC/UNIMARC bibliographic fields, 14 authority fields, 40 MARC 21 bibliographic
    // and 17 MARC 21 authority fields.
    EXPECT_EQ(shippedTables().readingCount(), 125);
}

// Each case looks at one line of a reading, so one damaged leader can serve several cases. In
// "01357nam9 22002x3 ? 450 " position 8 is "9", 12-16 is "002x3" and 18 is "?", and each fault is
// reported on its own line without disturbing the others.
TEST(CodeTables, LeadersAreReadPositionByPosition)
{
    struct Case
    {
        RecordFormat format;
        QString leader;
        QString prefix;
        QString expected;
    };
    const RecordFormat U = RecordFormat::UnimarcBibliographic;
    const RecordFormat M = RecordFormat::Marc21Bibliographic;
    // A blank code is shown as "#", and a numeric position keeps its leading zeros. For leaders
    // cut short, "01357nam0 2200" has 14 characters, so 12-16 gets only "00" and is called
    // incomplete, while "01357nam" ends at position 7 and leaves position 8 with no data at all.
    const Case cases[] = {
        {U, RusmarcLeader, "0-4 ", "0-4 Длина записи: 01357"},
        {U, RusmarcLeader, "5 ", "5 Статус записи: n — новая запись"},
        {U, RusmarcLeader, "6 ", "6 Тип записи: a — текстовые материалы, кроме рукописных"},
        {U, RusmarcLeader, "7 ", "7 Библиографический уровень: m — монографический"},
        {U, RusmarcLeader, "8 ", "8 Код иерархического уровня: 0 — иерархическая связь отсутствует"},
        {U, RusmarcLeader, "12-16 ", "12-16 Базовый адрес данных: 00253"},
        {U, RusmarcLeader, "17 ", "17 Уровень кодирования: # — полный уровень"},
        {U, RusmarcLeader, "18 ", "18 Форма каталогизационного описания: i — в неполной форме ISBD"},
        // Codes the tables do not hold are said, not guessed.
        {U, "01357qzx0 2200253 i 450 ", "5 ", "5 Статус записи: неизвестный код «q»"},
        {U, "01357qzx0 2200253 i 450 ", "6 ", "6 Тип записи: неизвестный код «z»"},
        {U, "01357nam9 22002x3 ? 450 ", "8 ", "8 Код иерархического уровня: неизвестный код «9»"},
        {U, "01357nam9 22002x3 ? 450 ", "12-16 ", "12-16 Базовый адрес данных: не число «002x3»"},
        {U, "01357nam9 22002x3 ? 450 ", "18 ", "18 Форма каталогизационного описания: неизвестный код «?»"},
        // A leader cut short: what is there is read, the rest has no data.
        {U, "01357nam", "длина", "длина 8 вместо 24: позиции за концом не читаются"},
        {U, "01357nam", "7 ", "7 Библиографический уровень: m — монографический"},
        {U, "01357nam", "8 ", "8 Код иерархического уровня: нет данных"},
        {U, "01357nam0 2200", "12-16 ", "12-16 Базовый адрес данных: неполный код «00», нет данных"},
        {U, "", "значение", "значение пусто: коды не читаются"},
        {M, Marc21Leader, "5 ", "5 Статус записи: c — исправленная или пересмотренная запись"},
        {M, Marc21Leader, "7 ", "7 Библиографический уровень: m — монография (единица)"},
        {M, Marc21Leader, "9 ", "9 Схема кодирования символов: a — UCS/Unicode"},
        {M, Marc21Leader, "17 ", "17 Уровень кодирования: # — полный уровень"},
        {M, Marc21Leader, "18 ", "18 Форма каталогизационного описания: a — AACR 2"},
        {M, "00714cxm a2200205 a 4500", "6 ", "6 Тип записи: неизвестный код «x»"},
        // The same leader read as the other format means other things.
        {M, RusmarcLeader, "7 ", "7 Библиографический уровень: m — монография (единица)"},
        {M, RusmarcLeader, "8 ", "8 Тип контроля: неизвестный код «0»"},
    };
    for (const Case &c : cases) {
        const QString reading = leaderReading(c.format, c.leader);
        // The whole reading is printed on failure, because the one line compared does not show
        // whether the others shifted as well.
        EXPECT_EQ(lineStarting(reading, c.prefix), c.expected) << c.leader.toStdString() << "\n" << reading.toStdString();
    }
    // The heading names the format the leader was read as, so the two formats cannot be confused
    // even where their lines agree.
    EXPECT_TRUE(leaderReading(RecordFormat::UnimarcBibliographic, RusmarcLeader)
                    .startsWith(QStringLiteral("Маркер записи (RUSMARC/UNIMARC):\n")));
    EXPECT_TRUE(leaderReading(RecordFormat::Marc21Bibliographic, Marc21Leader)
                    .startsWith(QStringLiteral("Маркер записи (MARC 21):\n")));
    // A leader of a record of no known format is not read.
    EXPECT_EQ(leaderReading(RecordFormat::Unknown, RusmarcLeader), QString());
}

// The positions of 100 $a are of several kinds: dates that are checked against the calendar,
// years, single codes, codes of two or three characters, and ranges holding several one-character
// codes.
TEST(CodeTables, GeneralProcessingDataIsReadPositionByPosition)
{
    struct Case
    {
        QString a;
        QString prefix;
        QString expected;
    };
    // In the "20230115a2023..." text 17-19 is "km" and a blank: each letter is looked up by
    // itself, the results are joined with "; " and the blank is passed over. "19971302" fails as a
    // date for its month 13, and a blank inside a faulty date is shown as "#". With "zz" added the
    // length is 38, yet 34-35 still reads "ca", since positions are counted from the start.
    const Case cases[] = {
        {Rusmarc100, "0-7 ", "0-7 Дата ввода записи в файл: 02.06.1997"},
        {Rusmarc100, "8 ", "8 Тип даты публикации: d — монография, изданная в одном томе или в течение одного календарного года"},
        {Rusmarc100, "9-12 ", "9-12 Дата публикации 1: 1954"},
        {Rusmarc100, "13-16 ", "13-16 Дата публикации 2: не заполнено"},
        {Rusmarc100, "17-19 ", "17-19 Код целевого назначения: u — неизвестно"},
        {Rusmarc100, "20 ", "20 Код правительственной публикации: y — не правительственная публикация"},
        {Rusmarc100, "21 ", "21 Код модифицированной записи: 0 — запись не модифицирована"},
        {Rusmarc100, "22-24 ", "22-24 Язык каталогизации: rus — русский"},
        {Rusmarc100, "25 ", "25 Код транслитерации: y — транслитерация не используется"},
        {Rusmarc100, "26-27 ", "26-27 Набор символов G0: 01 — ISO 646, версия IRV (основной латинский набор)"},
        {Rusmarc100, "28-29 ", "28-29 Набор символов G1: 89 — Windows-1251"},
        {Rusmarc100, "30-31 ", "30-31 Дополнительный набор символов G2: ## — не используется"},
        {Rusmarc100, "34-35 ", "34-35 Графика заглавия: ca — кириллица"},
        {"20230115a20239999km y0engy5003    ba", "17-19 ", "17-19 Код целевого назначения: k — для взрослых, научная; m — для взрослых, общего характера"},
        {"20230115a20239999km y0engy5003    ba", "26-27 ", "26-27 Набор символов G0: 50 — ISO 10646, уровень 3 (Unicode, UTF-8)"},
        {"20230115a20239999km y0engy5003    ba", "22-24 ", "22-24 Язык каталогизации: eng — английский"},
        // Invalid values.
        {"19971302d1954    u  y0rusy0189    ca", "0-7 ", "0-7 Дата ввода записи в файл: неверная дата «19971302»"},
        {"1997 602d1954    u  y0rusy0189    ca", "0-7 ", "0-7 Дата ввода записи в файл: неверная дата «1997#602»"},
        {"19970602w1954    q  y0xxxy0189    ca", "8 ", "8 Тип даты публикации: неизвестный код «w»"},
        {"19970602w1954    q  y0xxxy0189    ca", "17-19 ", "17-19 Код целевого назначения: неизвестный код «q»"},
        {"19970602w1954    q  y0xxxy0189    ca", "22-24 ", "22-24 Язык каталогизации: неизвестный код «xxx»"},
        {"19970602d1954    u  y0rusy0189    xx", "34-35 ", "34-35 Графика заглавия: неизвестный код «xx»"},
        // Control characters and surrogates in a code are named, never invisible.
        {QStringLiteral("19970602") + QChar(0x1B) + QStringLiteral("1954    u  y0ru") + QChar(0xD800) + QStringLiteral("y0189    ca"), "8 ",
         "8 Тип даты публикации: неизвестный код «U+001B»"},
        {QStringLiteral("19970602") + QChar(0x1B) + QStringLiteral("1954    u  y0ru") + QChar(0xD800) + QStringLiteral("y0189    ca"), "22-24 ",
         "22-24 Язык каталогизации: неизвестный код «ruU+D800»"},
        // Too short and too long.
        {"19970602d1954", "длина", "длина 13 вместо 36: позиции за концом не читаются"},
        {"19970602d1954", "9-12 ", "9-12 Дата публикации 1: 1954"},
        {"19970602d1954", "13-16 ", "13-16 Дата публикации 2: нет данных"},
        {"19970602d1954    u  y0ru", "22-24 ", "22-24 Язык каталогизации: неполный код «ru», нет данных"},
        {Rusmarc100 + "zz", "длина", "длина 38 вместо 36"},
        {Rusmarc100 + "zz", "34-35 ", "34-35 Графика заглавия: ca — кириллица"},
        {"", "значение", "значение пусто: коды не читаются"},
    };
    for (const Case &c : cases) {
        const QString reading = readingOf100(c.a);
        // The input is printed beside the reading, since many cases share a prefix and differ only
        // in the text.
        EXPECT_EQ(lineStarting(reading, c.prefix), c.expected) << c.a.toStdString() << "\n" << reading.toStdString();
    }
    // The subfield comes first, its positions after it; a 100 without $a says so.
    const QString reading = readingOf100(Rusmarc100);
    // The subfield's own line repeats the text unchanged, blanks included; only the lines for
    // single positions show blanks as "#".
    EXPECT_TRUE(reading.startsWith(QStringLiteral("Данные общей обработки (RUSMARC/UNIMARC):\n$a Данные общей обработки: ") +
                                   Rusmarc100 + u'\n'))
        << reading.toStdString();
    // The $b holds a plausible date, but it must not be taken in place of the missing $a.
    EXPECT_EQ(lineStarting(ReadCodedRow(shippedTables(), RecordFormat::UnimarcBibliographic, RusmarcLeader, u"100", u"##",
                                        u"$b19970602"),
                           QStringLiteral("подполе")),
              QStringLiteral("подполе $a отсутствует: коды не читаются"));
    // RUSMARC 100 in a MARC 21 record is a name, not coded data.
    EXPECT_EQ(ReadCodedRow(shippedTables(), RecordFormat::Marc21Bibliographic, Marc21Leader, u"100", u"1#",
                           u"$aSmith, John"),
              QStringLiteral("Основная точка доступа — имя лица (MARC 21):\n$a Имя лица: Smith, John"));
}

// In these fields a whole subfield is one code, and an indicator can have a reading too. Repeated
// subfields each get a line, in the order of the field.
TEST(CodeTables, LanguageAndCountryCodesAreNamed)
{
    const CodeTables &tables = shippedTables();
    const RecordFormat U = RecordFormat::UnimarcBibliographic;
    // The unknown "qqq" leaves the "eng" before it alone, and an empty $d is reported as an
    // unknown code with nothing between the quotation marks, not dropped.
    EXPECT_EQ(ReadCodedRow(tables, U, RusmarcLeader, u"101", u"1#", u"$arus$ceng$cqqq$d"),
              QStringLiteral("Язык ресурса (RUSMARC/UNIMARC):\n"
                             "Индикатор 1, Указание на перевод: 1 — документ является переводом оригинала или промежуточного перевода\n"
                             "$a Язык текста: rus — русский\n"
                             "$c Язык оригинала: eng — английский\n"
                             "$c Язык оригинала: неизвестный код «qqq»\n"
                             "$d Язык резюме: неизвестный код «»"));
    // "RUS" in capitals is only filler here: the indicator line alone is compared.
    EXPECT_EQ(lineStarting(ReadCodedRow(tables, U, RusmarcLeader, u"101", u"7#", u"$aRUS"), QStringLiteral("Индикатор")),
              QStringLiteral("Индикатор 1, Указание на перевод: неизвестный код «7»"));
    // With no indicators the data starts at the delimiter. The reading has to say the indicator is
    // absent, not take the delimiter or the subfield code for one.
    EXPECT_EQ(lineStarting(ReadCodedRow(tables, U, RusmarcLeader, u"101", QStringView(), u"$arus"), QStringLiteral("Индикатор")),
              QStringLiteral("Индикатор 1, Указание на перевод: нет"));
    // $b is free text and is shown unchanged between two looked-up $a. A withdrawn code such as
    // "SU" still has its name, so old records stay readable, while "ZZ" is unknown.
    EXPECT_EQ(ReadCodedRow(tables, U, RusmarcLeader, u"102", u"##", u"$aRU$bМосква$aSU$aZZ"),
              QStringLiteral("Страна публикации или производства (RUSMARC/UNIMARC):\n"
                             "$a Страна публикации: RU — Россия\n"
                             "$b Место публикации (не ISO): Москва\n"
                             "$a Страна публикации: SU — СССР (код изъят)\n"
                             "$a Страна публикации: неизвестный код «ZZ»"));
}

TEST(CodeTables, TextualMaterialCodesAreRead)
{
    const CodeTables &tables = shippedTables();
    const RecordFormat U = RecordFormat::UnimarcBibliographic;
    // The 13 characters after $a split into "ac" and two blanks at 0-3, "z" and three blanks at
    // 4-7, "000" at 8-10, "a" at 11 and "y" at 12.
    const QString r105 = ReadCodedRow(tables, U, RusmarcLeader, u"105", u"##", u"$aac  z   000ay");
    EXPECT_EQ(lineStarting(r105, QStringLiteral("0-3 ")), QStringLiteral("0-3 Коды иллюстраций: a — иллюстрации; c — портреты"));
    EXPECT_EQ(lineStarting(r105, QStringLiteral("4-7 ")), QStringLiteral("4-7 Коды формы содержания: z — другое"));
    EXPECT_EQ(lineStarting(r105, QStringLiteral("11 ")), QStringLiteral("11 Код литературного жанра: a — художественная проза"));
    EXPECT_EQ(lineStarting(r105, QStringLiteral("12 ")), QStringLiteral("12 Код биографии: y — не биография"));
    // Ten characters: four blanks, "a", a literal "#", three blanks and "9". Positions 0 to 9 have
    // data and 10 onwards have none.
    const QString bad105 = ReadCodedRow(tables, U, RusmarcLeader, u"105", u"##", u"$a    a#   9");
    EXPECT_EQ(lineStarting(bad105, QStringLiteral("0-3 ")), QStringLiteral("0-3 Коды иллюстраций: не заполнено"));
    EXPECT_EQ(lineStarting(bad105, QStringLiteral("4-7 ")),
              QStringLiteral("4-7 Коды формы содержания: a — библиография; неизвестный код «#»"));
    // This "#" is the blank at position 8, shown in the usual notation, whereas the "#" reported
    // for 4-7 was typed in the value. The two print alike but come from different characters.
    EXPECT_EQ(lineStarting(bad105, QStringLiteral("8 ")), QStringLiteral("8 Код конференции или совещания: неизвестный код «#»"));
    EXPECT_EQ(lineStarting(bad105, QStringLiteral("9 ")), QStringLiteral("9 Индикатор юбилейного издания: неизвестный код «9»"));
    EXPECT_EQ(lineStarting(bad105, QStringLiteral("10 ")), QStringLiteral("10 Индикатор указателя: нет данных"));
    EXPECT_EQ(lineStarting(bad105, QStringLiteral("11 ")), QStringLiteral("11 Код литературного жанра: нет данных"));
    // The fill character says a position is not coded, in a whole range, not in part of it.
    const QString filled = ReadCodedRow(tables, U, RusmarcLeader, u"105", u"##", u"$a||||a||||||||");
    EXPECT_EQ(lineStarting(filled, QStringLiteral("0-3 ")), QStringLiteral("0-3 Коды иллюстраций: | — не кодируется (символ-заполнитель)"));
    EXPECT_EQ(lineStarting(filled, QStringLiteral("4-7 ")),
              QStringLiteral("4-7 Коды формы содержания: a — библиография; неизвестный код «|»; неизвестный код «|»; неизвестный код «|»"));
    EXPECT_EQ(lineStarting(filled, QStringLiteral("12 ")), QStringLiteral("12 Код биографии: | — не кодируется (символ-заполнитель)"));
    // Comparing the full text fixes the layout: heading, the raw subfield, then its positions
    // indented by four blanks. Position 0 must be read from the first character after the subfield
    // code.
    EXPECT_EQ(ReadCodedRow(tables, U, RusmarcLeader, u"106", u"##", u"$ar"),
              QStringLiteral("Кодированные данные: текстовые материалы, физические характеристики (RUSMARC/UNIMARC):\n"
                             "$a Код физической формы текстовых материалов: r\n"
                             "    0 Обозначение формы документа: r — обычная печать"));
}

// The same tag 008 means different things for different materials, so the reading is chosen by
// positions 6 and 7 of the leader as well as by tag and format. With "am" there the heading names
// books.
TEST(CodeTables, Marc21BookFixedFieldsAreReadForBooksOnly)
{
    const CodeTables &tables = shippedTables();
    const RecordFormat M = RecordFormat::Marc21Bibliographic;
    const QString reading = ReadCodedRow(tables, M, Marc21Leader, u"008", QStringView(), Marc21Book008);
    EXPECT_TRUE(reading.startsWith(QStringLiteral("Элементы данных фиксированной длины: книги (MARC 21):\n")));
    // This date has a two-digit year and is shown as written, unlike the date in RUSMARC 100,
    // which is reordered to day, month and year.
    EXPECT_EQ(lineStarting(reading, QStringLiteral("0-5 ")), QStringLiteral("0-5 Дата ввода в файл (ггммдд): 970602"));
    EXPECT_EQ(lineStarting(reading, QStringLiteral("6 ")), QStringLiteral("6 Тип даты или статус публикации: s — одна известная или вероятная дата"));
    // The country code is shown as text, not looked up; its third character is a blank and prints
    // as "#".
    EXPECT_EQ(lineStarting(reading, QStringLiteral("15-17 ")), QStringLiteral("15-17 Место публикации (код страны MARC): ru#"));
    EXPECT_EQ(lineStarting(reading, QStringLiteral("18-21 ")), QStringLiteral("18-21 Иллюстрации: a — иллюстрации"));
    EXPECT_EQ(lineStarting(reading, QStringLiteral("22 ")), QStringLiteral("22 Целевая аудитория: j — дети и юношество"));
    // Four blanks give one "#" with its meaning here, while the blank range 0-3 of RUSMARC 105 is
    // called unfilled. The 105 test expects the other wording, so the two cases must stay
    // distinct.
    EXPECT_EQ(lineStarting(reading, QStringLiteral("24-27 ")), QStringLiteral("24-27 Характер содержания: # — не указан"));
    EXPECT_EQ(lineStarting(reading, QStringLiteral("33 ")), QStringLiteral("33 Литературная форма: 1 — художественная литература"));
    EXPECT_EQ(lineStarting(reading, QStringLiteral("35-37 ")), QStringLiteral("35-37 Язык: rus — русский"));
    EXPECT_EQ(lineStarting(reading, QStringLiteral("39 ")), QStringLiteral("39 Источник каталогизации: d — другой"));
    // A map (leader 6 "e") or a serial (leader 7 "s") is not a book: its 008 is not read as one.
    EXPECT_EQ(ReadCodedRow(tables, M, u"00714cem a2200205 a 4500", u"008", QStringView(), Marc21Book008), QString());
    // Position 6 is "a" as for a book, so only the "s" at position 7 rules this leader out; in the
    // case before it was position 6.
    EXPECT_EQ(ReadCodedRow(tables, M, u"00714cas a2200205 a 4500", u"008", QStringView(), Marc21Book008), QString());
    // Nor is the leader too short to tell.
    EXPECT_EQ(ReadCodedRow(tables, M, u"0071", u"008", QStringView(), Marc21Book008), QString());
    // A short 008 is different from a short leader: the leader still proves a book, so the field
    // is read and its length of 6 is reported.
    EXPECT_EQ(lineStarting(ReadCodedRow(tables, M, Marc21Leader, u"008", QStringView(), u"970602"), QStringLiteral("длина")),
              QStringLiteral("длина 6 вместо 40: позиции за концом не читаются"));
}

TEST(CodeTables, DataFieldsShowEachSubfieldOnItsOwnLine)
{
    const CodeTables &tables = shippedTables();
    const RecordFormat U = RecordFormat::UnimarcBibliographic;
    // The named subfields keep the order of the field. No line is expected for the indicator "1",
    // since only a field whose reading describes an indicator shows one.
    EXPECT_EQ(ReadCodedRow(tables, U, RusmarcLeader, u"200", u"1#", u"$aЗаглавие$eподзаголовок$fА. Автор$9x"),
              QStringLiteral("Заглавие и сведения об ответственности (RUSMARC/UNIMARC):\n"
                             "$a Основное заглавие: Заглавие\n"
                             "$e Сведения, относящиеся к заглавию: подзаголовок\n"
                             "$f Первые сведения об ответственности: А. Автор\n"
                             // A subfield the reading does not name is shown as it stands.
                             "$9 x"));
    // Three oddities in one field: text before the first delimiter, a delimiter followed at once
    // by another and so without a code, and an $a with no text. Each keeps a line, and the empty
    // $a leaves its label with a blank at the end.
    EXPECT_EQ(ReadCodedRow(tables, U, RusmarcLeader, u"300", u"##", u"текст$$a"),
              QStringLiteral("Общие примечания (RUSMARC/UNIMARC):\nдо первого подполя: текст\n$ без кода подполя\n"
                             "$a Текст примечания: "));
    // A field no reading names still gets a line per subfield.
    EXPECT_EQ(ReadCodedRow(tables, U, RusmarcLeader, u"995", u"##", u"$aодин$bдва"), QStringLiteral("$a один\n$b два"));
    // A control field without a reading adds nothing to its value.
    EXPECT_EQ(ReadCodedRow(tables, U, RusmarcLeader, u"001", QStringView(), u"RU\\NLR\\123"), QString());
}

// One faulty line costs only itself: the reading around it must survive and each fault must be
// named with its line number. The table text is written so that faults of different kinds fall on
// known lines.
TEST(CodeTables, FileLinesThatCannotBeReadAreReportedAndSkipped)
{
    CodeTables tables;
    QStringList problems;
    tables.addText(u"; a comment\n"
                   "  x = before any table\n"
                   "reading Пробное поле\n"
                   "format unimarc-bibliographic klingon\n"
                   "field 999\n"
                   "in-subfield ab\n"
                   "position 2-1 Наоборот\n"
                   "position 0 Позиция ноль\n"
                   "  a = первый\n"
                   "  a = снова первый\n"
                   "  # = пробел\n"
                   "  без знака равенства\n"
                   "position 1 Вторая : roman\n"
                   "colour red\n"
                   "reading Без поля\n",
                   QStringLiteral("test.txt"), &problems);
    // Problems come in line order. The last has no line number, as a missing "field" line is an
    // omission and not a line that could be pointed at.
    EXPECT_EQ(problems, QStringList({
                            "test.txt:2: код вне таблицы",
                            "test.txt:4: неизвестный формат «klingon»",
                            "test.txt:6: код подполя должен быть одним символом",
                            "test.txt:7: ожидается «position начало[-конец] название»",
                            "test.txt:10: код «a» повторён",
                            "test.txt:12: ожидается «код = значение»",
                            "test.txt:13: неизвестный вид позиции «roman»",
                            "test.txt:14: неизвестное слово «colour»",
                            "test.txt: у чтения «Без поля» нет строки field",
                        }));
    ASSERT_EQ(tables.readingCount(), 1);
    // Position 0 of " b" is a blank and finds the code written "#". Position 1 was refused for its
    // unknown kind, so "b" gets no line and no remark about length.
    EXPECT_EQ(ReadCodedRow(tables, RecordFormat::UnimarcBibliographic, QStringView(), u"999", QStringView(), u" b"),
              QStringLiteral("Пробное поле (RUSMARC/UNIMARC):\n0 Позиция ноль: # — пробел"));
    // A missing folder is no tables, not a failure.
    CodeTables none;
    // The list of problems is left out here, which the loader has to accept.
    none.loadFolder(QStringLiteral("/nonexistent/folder"));
    EXPECT_TRUE(none.isEmpty());
}

// Authority records use the same tags with other layouts, so the format must select the reading.
// In the 24 characters of this 100 the language is at 9-11, where a bibliographic 100 holds a
// year, and position 8 is the heading's status instead of a type of date.
TEST(CodeTables, AuthorityRecordsAreReadAsAuthorities)
{
    const CodeTables &tables = shippedTables();
    const RecordFormat A = RecordFormat::UnimarcAuthority;
    const QString leader = QStringLiteral("00512cx  a2200157   450 ");
    const QString reading = ReadCodedRow(tables, A, leader, u"000", QStringView(), leader);
    EXPECT_EQ(lineStarting(reading, QStringLiteral("6 ")), QStringLiteral("6 Тип записи: x — авторитетная запись"));
    EXPECT_EQ(lineStarting(reading, QStringLiteral("9 ")), QStringLiteral("9 Тип объекта: a — имя лица"));
    // Two blanks are looked up here as one code of two characters, hence "##" and not a single
    // "#".
    EXPECT_EQ(lineStarting(reading, QStringLiteral("7-8 ")), QStringLiteral("7-8 Не определены: ## — не определены"));
    const QString a100 = ReadCodedRow(tables, A, leader, u"100", u"##", u"$a20020101arusy50      ca0");
    EXPECT_EQ(lineStarting(a100, QStringLiteral("8 ")), QStringLiteral("8 Статус заголовка: a — установленный заголовок"));
    EXPECT_EQ(lineStarting(a100, QStringLiteral("9-11 ")), QStringLiteral("9-11 Язык каталогизации: rus — русский"));
    EXPECT_EQ(lineStarting(a100, QStringLiteral("13-14 ")), QStringLiteral("13-14 Набор символов G0: 50 — ISO 10646, уровень 3 (Unicode, UTF-8)"));
    EXPECT_EQ(lineStarting(a100, QStringLiteral("21-22 ")), QStringLiteral("21-22 Графика каталогизации: ca — кириллица"));
    EXPECT_EQ(lineStarting(a100, QStringLiteral("23 ")), QStringLiteral("23 Направление графики каталогизации: 0 — слева направо"));
    // The bibliographic reading of the same 100 would have been wrong: an authority's 101 has none.
    EXPECT_EQ(ReadCodedRow(tables, A, leader, u"101", u"##", u"$arus"), QStringLiteral("$a rus"));
}

// Each $1 opens an embedded field: three characters of tag, then for 001 its data, for 200 its
// indicators. The subfields that follow belong to that field until the next $1, so $a and $v are
// named by the reading of 200, not of 461, and indented beneath it.
TEST(CodeTables, FieldsEmbeddedInALinkingFieldReadAsFieldsOfTheirOwn)
{
    const CodeTables &tables = shippedTables();
    EXPECT_EQ(ReadCodedRow(tables, RecordFormat::UnimarcBibliographic, RusmarcLeader, u"461", u"#0",
                           u"$1001RU\\1$12001#$aСобрание сочинений$vТ. 2"),
              QStringLiteral("Уровень набора (RUSMARC/UNIMARC):\n"
                             "$1 Связанное поле: 001 RU\\1\n"
                             "$1 Связанное поле: 200 1# — Заглавие и сведения об ответственности\n"
                             "    $a Основное заглавие: Собрание сочинений\n"
                             "    $v Обозначение тома: Т. 2"));
}

// Besides the text, a reading can report which stretches of it name another record, together with
// that record's identifier. Only an embedded 001 with something in it gives a link: an embedded
// 200 alone gives none, nor does a 001 holding blanks.
TEST(CodeTables, TheLinesOfALinkingFieldThatNameARecordAreItsEmbedded001s)
{
    struct Case
    {
        const char16_t *value;
        QStringList linkedLines;
        QStringList identifiers;
    };
    // In the second case the shown line keeps the blanks around "set 7" while the identifier loses
    // them. Two embedded 001 fields give two links in the order of the text.
    const Case cases[] = {
        {u"$1001RU\\1$12001#$aСобрание сочинений", {QStringLiteral("$1 Связанное поле: 001 RU\\1")}, {QStringLiteral("RU\\1")}},
        // The identifier as the tree keys it: trimmed.
        {u"$aбез поля$1001 set 7 $12001#$aТом", {QStringLiteral("$1 Связанное поле: 001  set 7 ")}, {QStringLiteral("set 7")}},
        {u"$1001A$1001B",
         {QStringLiteral("$1 Связанное поле: 001 A"), QStringLiteral("$1 Связанное поле: 001 B")},
         {QStringLiteral("A"), QStringLiteral("B")}},
        {u"$12001#$aТолько заглавие", {}, {}},
        {u"$1001  $12001#$aПустой номер", {}, {}},
    };
    for (const Case &c : cases) {
        // The field is built by hand because ReadCodedRow takes no list for the links. The "#" of
        // the indicators stays a literal character here, which does not affect the links.
        const QString data = QStringLiteral("#0") + QString::fromUtf16(c.value).replace(u'$', QChar(u'\x1F'));
        Record record;
        RecordReader::readField(u"461", data, 2, 2, record);
        std::vector<ReadingLink> links;
        const QString reading = ReadCodedField(shippedTables(), RecordFormat::UnimarcBibliographic, RusmarcLeader, record,
                                               record.fields()[0], &links);
        QStringList linkedLines;
        QStringList identifiers;
        for (const ReadingLink &link : links) {
            // A link's start and length count from the beginning of the whole reading, heading
            // included, and cover one line without its line break. Cutting the text out again
            // catches offsets that are shifted by even one character.
            linkedLines.append(reading.mid(link.start, link.length));
            identifiers.append(link.identifier);
        }
        EXPECT_EQ(linkedLines, c.linkedLines) << QString::fromUtf16(c.value).toStdString();
        EXPECT_EQ(identifiers, c.identifiers) << QString::fromUtf16(c.value).toStdString();
    }
}

// A property test: whatever the text, the number of lines follows from its length and the
// reading's positions, and no unknown code is reported as empty. The literals above cannot cover
// all the mixtures of short, long and broken text.
TEST(CodeTables, AnyTextReadsAsOneLinePerPositionAndNamesEveryCodeItDoesNotKnow)
{
    // Leaders and 100 $a of every length up to beyond their own, of characters in and out of the
    // tables (blanks, "#", "|", "$", control characters, Cyrillic, a lone surrogate).
    const QString alphabet = QStringLiteral("0123456789 #|$anmcdxz?\x01\x1Fжё") + QChar(0xD800);
    const CodeTables &tables = shippedTables();
    // The seed is fixed, so each run goes through the same 2000 texts and a failure can be
    // repeated.
    quint32 seed = 12345;
    const auto next = [&seed] {
        // Unsigned arithmetic wraps at 2^32, which this generator depends on. The low 8 bits are
        // dropped because they repeat quickly: multiplier and increment are both odd, so the
        // lowest bit of the seed simply alternates.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 2000; ++round) {
        QString text;
        // Lengths run from 0 to 41, past both the 24 characters of a leader and the 36 of 100 $a.
        const int length = int(next() % 42);
        for (int i = 0; i < length; ++i)
            text += alphabet[qsizetype(next() % alphabet.size())];
        const bool leaderRow = round % 2 == 0;
        const QString tag = leaderRow ? QStringLiteral("000") : QStringLiteral("100");
        // The random text also serves as the leader, for 100 too, so this expects both readings to
        // be found whatever the leader holds. The ASSERT is needed because the pointer is
        // dereferenced below.
        const FieldReading *reading = tables.reading(RecordFormat::UnimarcBibliographic, text, tag);
        ASSERT_NE(reading, nullptr);
        // The 100 row's value is "$a" and the text; a "$" (a delimiter in the row's notation) or a
        // delimiter inside it ends the subfield early.
        const QString value = leaderRow ? text : QStringLiteral("$a") + text;
        const QString result = ReadCodedRow(tables, RecordFormat::UnimarcBibliographic, text, tag,
                                            leaderRow ? QString() : QStringLiteral("##"), value);
        // Works out the part the positions should be read from. Cutting at "$" and then at 0x1F
        // ends before whichever comes first: "ab", 0x1F, "c$d" becomes "ab", 0x1F, "c" and then
        // "ab". Leaders are not cut, as they are read unchanged.
        QString coded = text;
        for (const QChar delimiter : {QChar(u'$'), QChar(0x1F)}) {
            if (!leaderRow && coded.contains(delimiter))
                coded.truncate(coded.indexOf(delimiter));
        }
        QStringList lines = result.split(u'\n');
        lines.removeFirst(); // the heading
        // For 100 the lines of the subfields themselves are dropped, which leaves the indented
        // ones and a remark about a missing subfield, so the count below concerns positions only.
        if (!leaderRow)
            lines.removeIf([](const QString &line) { return !line.startsWith(QStringLiteral("    ")) && !line.startsWith(QStringLiteral("подполе")); });
        // Empty text gives the single line saying so. Otherwise there is one line per position,
        // even for those beyond the end, plus one about the length when it is wrong: 13 characters
        // of 100 $a give one line more than 36 do.
        const qsizetype expected = coded.isEmpty() ? 1
                                                   : reading->positions.size() + (coded.size() != reading->length ? 1 : 0);
        EXPECT_EQ(lines.size(), expected) << result.toStdString();
        for (const QString &line : std::as_const(lines)) {
            const qsizetype unknown = line.indexOf(QStringLiteral("неизвестный код «"));
            // The phrase sought is 17 characters long, its opening quotation mark included, so an
            // empty code would have its closing mark at unknown + 17. Requiring more proves that
            // at least one character is shown; only the first unknown code of a line is checked.
            EXPECT_TRUE(unknown < 0 || line.indexOf(u'»', unknown) > unknown + 17) << line.toStdString();
        }
    }
}

// Four full readings, one for each format, fix the wording and layout; the loop after them checks
// the listed fields of each format only for having usable names.
TEST(CodeTables, CommonFieldsOfEveryFormatNameTheirSubfields)
{
    const CodeTables &tables = shippedTables();
    // One field of each format, read as the detail pane shows it.
    struct Case
    {
        RecordFormat format;
        QString leader;
        const char16_t *tag;
        const char16_t *indicators;
        const char16_t *value;
        QString expected;
    };
    const QString authorityLeader = QStringLiteral("00351cx  a2200121   450 ");
    const QString marc21AuthorityLeader = QStringLiteral("00351cz  a2200121n  4500");
    // A subfield code is one character, so "$4070" is $4 with "070". The indicators "#1" and "10"
    // add no lines, because these readings expect none for them.
    const Case cases[] = {
        {RecordFormat::UnimarcBibliographic, RusmarcLeader, u"700", u"#1", u"$aИванов$bИ. И.$f1900-1980$4070",
         QStringLiteral("Имя лица — первичная ответственность (RUSMARC/UNIMARC):\n"
                        "$a Начальный элемент ввода: Иванов\n"
                        "$b Часть имени, кроме начального элемента ввода: И. И.\n"
                        "$f Даты: 1900-1980\n"
                        "$4 Код отношения: 070")},
        {RecordFormat::UnimarcAuthority, authorityLeader, u"200", u"#1", u"$aПушкин$bА. С.$f1799-1837$8rusrus",
         QStringLiteral("Заголовок — имя лица (RUSMARC/UNIMARC):\n"
                        "$a Начальный элемент ввода: Пушкин\n"
                        "$b Часть имени, кроме начального элемента ввода: А. С.\n"
                        "$f Даты: 1799-1837\n"
                        "$8 Язык каталогизации и язык заголовка: rusrus")},
        {RecordFormat::Marc21Bibliographic, Marc21Leader, u"245", u"10", u"$aTitle :$bsubtitle /$cby me.",
         QStringLiteral("Сведения о заглавии (MARC 21):\n"
                        "$a Заглавие: Title :\n"
                        "$b Остальная часть заглавия: subtitle /\n"
                        "$c Сведения об ответственности: by me.")},
        {RecordFormat::Marc21Authority, marc21AuthorityLeader, u"150", u"##", u"$aCats$xHistory$vJuvenile literature",
         QStringLiteral("Заголовок — тематический термин (MARC 21):\n"
                        "$a Тематический термин: Cats\n"
                        "$x Тематический подзаголовок: History\n"
                        "$v Формальный подзаголовок: Juvenile literature")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadCodedRow(tables, c.format, c.leader, c.tag, c.indicators, c.value), c.expected);

    // Every common field of each format is read by a reading that names subfields (a reading of
    // the same field that names none, earlier in the files, would hide it), and names each code
    // once.
    const QString leaders[] = {RusmarcLeader, authorityLeader, Marc21Leader, marc21AuthorityLeader};
    for (const Corvella::Test::NamedSubfieldFields &fields : Corvella::Test::NamedSubfieldFieldsOfEachFormat) {
        for (const QString &tag : fields.tags) {
            // The format's numeric value is used as an index, so the leaders above must stand in
            // the order of the enumeration and the listed formats must have values 0 to 3.
            const FieldReading *reading = tables.reading(fields.format, leaders[int(fields.format)], tag);
            SCOPED_TRACE(RecordFormatText(fields.format).toStdString() + " " + tag.toStdString());
            ASSERT_NE(reading, nullptr);
            EXPECT_FALSE(reading->subfields.isEmpty());
            // Collects the codes seen so far in this reading; a code already in it has been named
            // twice.
            QString codes;
            for (const NamedPart &part : reading->subfields) {
                EXPECT_FALSE(codes.contains(part.code)) << "named twice: " << QString(part.code).toStdString();
                EXPECT_FALSE(part.name.isEmpty());
                codes += part.code;
            }
        }
    }
    // The readings of other formats do not leak: 200 of a MARC 21 record is not a RUSMARC title.
    EXPECT_EQ(tables.reading(RecordFormat::Marc21Bibliographic, Marc21Leader, u"200"), nullptr);
}

namespace {

// A table of one reading, the file each case of the next test writes it in.
const QString SmallTable = QStringLiteral("; Пробная таблица\r\n"
                                          "reading Пробное поле\r\n"
                                          "format unimarc-bibliographic\r\n"
                                          "field 999\r\n"
                                          "position 0 Позиция ноль\r\n"
                                          "  a = первый\r\n");

// Writes each UTF-16 unit as two bytes in the chosen order, without a byte-order mark, so that the
// cases decide whether to add one. "п", U+043F, becomes 3F 04 in little-endian order and 04 3F in
// big-endian.
QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray bytes;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        bytes.append(char(littleEndian ? u & 0xFF : u >> 8));
        bytes.append(char(littleEndian ? u >> 8 : u & 0xFF));
    }
    return bytes;
}

} // namespace

// Code tables are read as the reference lists are: a FIFO or a link to a device is named at
// once rather than waited on or read without end, a file past the size limit is refused, UTF-16
// with a byte-order mark and windows-1251 read as they are, and a text that is none of them is
// named with its encoding.
TEST(CodeTables, FilesAreReadAsReferenceListsAndTheirFaultsNameTheEncoding)
{
    enum class Make { Bytes, LinkToZero, Fifo, OverLimit };
    struct Case
    {
        const char *name;
        Make make;
        // Used only when the case is made of bytes; the other kinds create their file in their own
        // way.
        QByteArray bytes;
        // What the one problem says after the file's name or path; empty: no problem.
        QString problem;
        // Separate from the problem, because a table can be reported and still be used, as the
        // damaged UTF-8 one is.
        bool read; // whether the table's reading was taken
    };
    // The damaged file starts with a UTF-8 mark, so its stray FF byte is a fault in UTF-8 and not
    // grounds for reading it as windows-1251, as the unmarked case before is. The byte sits in a
    // comment line, which is why the table is still taken. Without a mark UTF-16 shows itself by
    // zero bytes: ";" is 3B 00.
    const Case cases[] = {
        {"utf8.txt", Make::Bytes, SmallTable.toUtf8(), {}, true},
        {"utf16le.txt", Make::Bytes, "\xFF\xFE" + utf16(SmallTable, true), {}, true},
        {"utf16be.txt", Make::Bytes, "\xFE\xFF" + utf16(SmallTable, false), {}, true},
        {"cp1251.txt", Make::Bytes, QStringEncoder("windows-1251").encode(SmallTable), {}, true},
        {"utf16-no-mark.txt", Make::Bytes, utf16(SmallTable, true),
         QStringLiteral("таблица не прочитана: в ней нулевые байты, похоже, она в UTF-16 без метки порядка байтов, "
                        "а ожидается UTF-8 (или UTF-16 с меткой)"),
         false},
        {"damaged-utf8.txt", Make::Bytes, "\xEF\xBB\xBF; \xFF\r\n" + SmallTable.toUtf8(),
         QStringLiteral("текст не весь читается как UTF-8: такие байты показаны как «\uFFFD»"), true},
        {"zero.txt", Make::LinkToZero, {}, QStringLiteral("это не обычный файл, а канал, устройство или сокет"), false},
        {"fifo.txt", Make::Fifo, {}, QStringLiteral("это не обычный файл, а канал, устройство или сокет"), false},
        {"big.txt", Make::OverLimit, {}, QStringLiteral("файл больше 16 МБ"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case holds a single table, so a problem found can only come from
        // that one; it is removed at the end of the round.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        switch (c.make) {
        // The braces matter beyond scoping: the file is closed, and its buffer written out, when
        // the block ends and so before the folder is loaded.
        case Make::Bytes: {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(c.bytes), c.bytes.size());
            break;
        }
        case Make::LinkToZero:
            // Reading /dev/zero never reaches an end, so a loader that followed the link and read
            // to the end would not return.
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
            break;
        case Make::Fifo:
            // Nothing writes to this FIFO, so simply opening it for reading would block and hang
            // the test instead of failing it.
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            break;
        case Make::OverLimit: {
            // A table read in full before it grows past the limit, kept as a hole.
            QFile file(path);
            // The file starts with a valid table and is one byte over the limit, so the size alone
            // can be the reason for refusing it.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(SmallTable.toUtf8()), SmallTable.toUtf8().size());
            ASSERT_TRUE(file.resize(MaxTextFileSize + 1));
            break;
        }
        }
        CodeTables tables;
        QStringList problems;
        tables.loadFolder(dir.path(), &problems);
        if (c.problem.isEmpty()) {
            EXPECT_EQ(problems, QStringList());
        } else {
            EXPECT_EQ(problems.size(), 1) << problems.join(u'\n').toStdString();
            // value(0) gives an empty string when the list is empty, so a missing problem fails
            // the checks below without reading outside the list.
            const QString problem = problems.value(0);
            // Faults in the text begin with the file's name and a colon, while faults in opening
            // or reading may give the quoted path instead. Either form has to identify the file.
            EXPECT_TRUE(problem.startsWith(QString::fromLatin1(c.name) + u':') || problem.contains(u'"' + path + u'"'))
                << problem.toStdString();
            EXPECT_TRUE(problem.endsWith(c.problem)) << problem.toStdString();
        }
        EXPECT_EQ(tables.readingCount(), c.read ? 1 : 0);
        if (c.read) {
            // Reading a value through the table shows that its Cyrillic was decoded properly; the
            // count alone would not reveal a wrong encoding.
            EXPECT_EQ(ReadCodedRow(tables, RecordFormat::UnimarcBibliographic, QStringView(), u"999", QStringView(), u"a"),
                      QStringLiteral("Пробное поле (RUSMARC/UNIMARC):\n0 Позиция ноль: a — первый"));
        }
    }
}
