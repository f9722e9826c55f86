/*
 * Checks the three texts that copying produces: a grid row from its displayed parts, a field from
 * its raw data, and a whole record as mnemonic text. The grid forms write a blank indicator as "#"
 * and the mnemonic form as a backslash, while both show the subfield delimiter as "$". The local
 * record() builds the raw record for the last of these.
 */
#include "search/copytext.h"

#include "core/text.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Corvella;

namespace {

const QChar Sf(SubfieldDelimiter);

// Builds a record in the ISO 2709 layout: leader of 24 characters, directory, field data. The
// lists run in parallel, so data needs an entry for each tag. Lengths are counted in characters,
// not bytes.
QString record(const QStringList &tags, const QStringList &data)
{
    QString directory;
    QString area;
    for (qsizetype i = 0; i < tags.size(); ++i) {
        // The length includes the field terminator, and the start is counted from the beginning of
        // the data area. "RU 1" under 001 gives 001 0005 00000, so the next field starts at 5.
        directory += tags[i] + QString::number(data[i].size() + 1).rightJustified(4, u'0') +
                     QString::number(area.size()).rightJustified(5, u'0');
        area += data[i] + QChar(FieldTerminator);
    }
    directory += QChar(FieldTerminator);
    // The terminator that closes the directory is already counted here. Three tags give 3 * 12 + 1
    // = 37 characters, so the data starts at 61.
    const qsizetype base = 24 + directory.size();
    return QString::number(base + area.size() + 1).rightJustified(5, u'0') + QStringLiteral("nam0 22") +
           QString::number(base).rightJustified(5, u'0') + QStringLiteral(" i 450 ") + directory + area + QChar(RecordTerminator);
}

} // namespace

TEST(CopyText, AGridRowReadsAsTagIndicatorsAndValue)
{
    EXPECT_EQ(GridRowCopyText(u"200", u"1#", u"$aTitle$eSubtitle"), QStringLiteral("200 1#$aTitle$eSubtitle"));
    EXPECT_EQ(GridRowCopyText(u"001", u"", u"RU\\CVL\\1"), QStringLiteral("001 RU\\CVL\\1"));
    // Control characters never reach the clipboard.
    const QString copied = GridRowCopyText(u"300", u"##", QStringLiteral("$aa") + Sf + QStringLiteral("bb") + QChar(0x1B) + u'c');
    // A control character is shown by its picture from U+2400 on: 0x1B becomes U+241B.
    EXPECT_EQ(copied, QStringLiteral("300 ##$aa$bb") + QChar(0x241B) + u'c');

    struct Row
    {
        QString data;
        const char16_t *copied;
    };
    const Row rows[] = {
        {QStringLiteral("1 ") + Sf + QStringLiteral("aTitle") + Sf + QStringLiteral("eSubtitle"), u"200 1#$aTitle$eSubtitle"},
        {QStringLiteral("  ") + Sf + QStringLiteral("aX"), u"200 ##$aX"},
        // No room for two indicators before the first delimiter: the data whole.
        {QStringLiteral("1") + Sf + QStringLiteral("aX"), u"200 1$aX"},
        {Sf + QStringLiteral("aX"), u"200 $aX"},
        {QStringLiteral("no subfields"), u"200 no subfields"},
        {QString(), u"200 "},
    };
    for (const Row &row : rows) {
        Record record;
        // A fresh record for each row, so fields()[0] is the field just read.
        RecordReader::readField(u"200", row.data, 2, 2, record);
        EXPECT_EQ(FieldCopyText(record.fields()[0]), QString::fromUtf16(row.copied));
    }
}

TEST(CopyText, ARecordCopiesAsMnemonicTextAsItStands)
{
    const QString text = record({QStringLiteral("001"), QStringLiteral("100"), QStringLiteral("200")},
                                {QStringLiteral("RU 1"), QStringLiteral("  ") + Sf + QStringLiteral("a20070519d1979    u  y0rusy0189    ca"),
                                 QStringLiteral("1 ") + Sf + QStringLiteral("aЦена $5") + Sf + QStringLiteral("eПодзаголовок")});
    const QStringList lines = RecordCopyText(text).split(u'\n');
    // The leader, three fields, and the empty piece after the last line break.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("=LDR  ")));
    // The leader as it stands, not marked as UTF-8 as the export marks it.
    EXPECT_EQ(lines[0].mid(6, 24), text.left(24).replace(u' ', u'\\'));
    EXPECT_EQ(lines[1], QStringLiteral("=001  RU\\1"));
    // Only the blank indicators become backslashes; blanks inside the subfield stay as they are.
    EXPECT_EQ(lines[2], QStringLiteral("=100  \\\\$a20070519d1979    u  y0rusy0189    ca"));
    // A dollar sign in the data is written {dollar}, because a bare "$" would read as the start of
    // a subfield.
    EXPECT_EQ(lines[3], QStringLiteral("=200  1\\$aЦена {dollar}5$eПодзаголовок"));
    EXPECT_EQ(lines[4], QString());
    EXPECT_EQ(RecordCopyText(u"not a record"), QString());
}
