#include "view/recordview.h"
#include "view/recordgrid.h"

#include "codes/codetables.h"
#include "core/recorddecoder.h"
#include "core/spans.h"

#include "viewtestsupport.h"

#include <gtest/gtest.h>

using namespace Corvella;
using namespace Corvella::Test;

namespace {

const QString Rusmarc100 = QStringLiteral("19970602d1954    u  y0rusy0189    ca");

// Tags in ascending order, so that rows follow the fields whether sorted or not.
QString rusmarcRecord()
{
    return BuildRecord({{QStringLiteral("001"), QStringLiteral("RU/IS/001")},
                        {QStringLiteral("100"), Data(u"  |a") + Rusmarc100},
                        {QStringLiteral("101"), Data(u"1 |arus|ceng")},
                        {QStringLiteral("200"), Data(u"1 |aЗаглавие|eподзаголовок")}});
}

QString marc21Record()
{
    return BuildRecord({{QStringLiteral("008"), QStringLiteral("970602s1954    ru a   j      000 1 rus d")},
                        {QStringLiteral("245"), Data(u"10|aTitle")}});
}

class CodedReadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QStringList problems;
        tables.loadFolder(QStringLiteral(CORVELLA_DATA_DIR "/Setting/codes"), &problems);
        ASSERT_EQ(problems, QStringList());
        view.setCodeTables(&tables);
    }
    void select(qsizetype row)
    {
        grid.setCurrentRow(row);
        view.SG_BRClick();
    }
    bool readingHas(const QString &line) const { return grid.readingText().split(u'\n').contains(line); }

    CodeTables tables;
    RecordingMessageSink messages;
    RecordDecoder decoder{messages};
    RecordGrid grid;
    FixedTextMeasure measure;
    RecordView view{grid, decoder, measure};
};

} // namespace

TEST_F(CodedReadingTest, TheSelectedRowIsReadForTheShownRecordsFormat)
{
    const QString record = rusmarcRecord();
    view.ShowRecord(record);
    // After a show the leader row is selected: the value stays as it was, the reading follows it.
    EXPECT_EQ(grid.detailText(), record.first(24));
    EXPECT_TRUE(grid.readingText().startsWith(QStringLiteral("Маркер записи (RUSMARC/UNIMARC):\n")));
    EXPECT_TRUE(readingHas(QStringLiteral("5 Статус записи: n — новая запись")));
    EXPECT_TRUE(readingHas(QStringLiteral("8 Код иерархического уровня: # — иерархическая связь не определена")));

    select(3);
    EXPECT_EQ(grid.detailText(), QStringLiteral("$a") + Rusmarc100);
    EXPECT_TRUE(readingHas(QStringLiteral("    0-7 Дата ввода записи в файл: 02.06.1997")));
    EXPECT_TRUE(readingHas(QStringLiteral("    28-29 Набор символов G1: 89 — Windows-1251")));

    select(4);
    EXPECT_TRUE(readingHas(QStringLiteral("$c Язык оригинала: eng — английский")));

    select(5);
    EXPECT_EQ(grid.readingText(), QStringLiteral("Заглавие и сведения об ответственности (RUSMARC/UNIMARC):\n"
                                                  "$a Основное заглавие: Заглавие\n"
                                                  "$e Сведения, относящиеся к заглавию: подзаголовок"));

    // A control field without a reading, the title row and rows outside the grid: no reading.
    for (const qsizetype row : {-1, 6, 0, 2}) {
        select(row);
        EXPECT_EQ(grid.readingText(), QString()) << row;
    }

    // The same leader in a MARC 21 record reads as MARC 21, and a book's 008 is read.
    view.ShowRecord(marc21Record());
    EXPECT_TRUE(grid.readingText().startsWith(QStringLiteral("Маркер записи (MARC 21):\n")));
    EXPECT_TRUE(readingHas(QStringLiteral("7 Библиографический уровень: m — монография (единица)")));
    select(2);
    EXPECT_TRUE(readingHas(QStringLiteral("35-37 Язык: rus — русский")));
}

TEST_F(CodedReadingTest, ADollarSignInDataIsReadAsData)
{
    view.ShowRecord(BuildRecord({{QStringLiteral("001"), QStringLiteral("a$b")},
                                 {QStringLiteral("010"), Data(u"  |a5-02-013850-9|d$5 (a$b)")}}));
    // A control field holds no subfields, whatever its data.
    select(2);
    EXPECT_EQ(grid.readingText(), QString());
    select(3);
    EXPECT_EQ(grid.readingText(), QStringLiteral("$a 5-02-013850-9\n$d $5 (a$b)"));
}

TEST_F(CodedReadingTest, AHandedOverRecordIsReadAsWellAndAResetForgetsIt)
{
    QString record = rusmarcRecord();
    view.ShowRecord(std::move(record));
    decoder.ResetFieldTable();
    select(3);
    EXPECT_TRUE(readingHas(QStringLiteral("    22-24 Язык каталогизации: rus — русский")));

    view.ResetRecordGrid();
    EXPECT_EQ(grid.readingText(), QString());
    EXPECT_EQ(view.recordFormat(), RecordFormat::Unknown);
}

TEST_F(CodedReadingTest, ARecordOfNoKnownFormatGetsItsSubfieldsButNoCodes)
{
    // Neither a RUSMARC 100 $a nor a MARC 21 008.
    view.ShowRecord(BuildRecord({{QStringLiteral("100"), Data(u"  |aкороткое")},
                                 {QStringLiteral("101"), Data(u"0 |arus")}}));
    EXPECT_EQ(view.recordFormat(), RecordFormat::Unknown);
    EXPECT_EQ(grid.readingText(), QString());
    select(3);
    EXPECT_EQ(grid.readingText(), QStringLiteral("$a rus"));
}

TEST_F(CodedReadingTest, WithoutCodeTablesNothingIsRead)
{
    view.setCodeTables(nullptr);
    view.ShowRecord(rusmarcRecord());
    select(3);
    EXPECT_EQ(grid.detailText(), QStringLiteral("$a") + Rusmarc100);
    EXPECT_EQ(grid.readingText(), QString());
    EXPECT_EQ(view.recordFormat(), RecordFormat::Unknown);
}
