#include "core/marcrecord.h"
#include "recordtext.h"

#include <gtest/gtest.h>

using namespace Corvella;
using namespace Corvella::Test;

namespace {

// A field read back as one line: "tag|indicators|before|code=data;code=data", "!" after the
// indicators when they are incomplete, "C" for a control field's data.
QString describe(const Record &record, const RecordField &field)
{
    if (field.control)
        return field.tag.toString() + QStringLiteral("|C|") + field.data.toString();
    QStringList subfields;
    for (const Subfield &s : record.subfields(field))
        subfields << s.code.toString() + u'=' + s.data.toString();
    return field.tag.toString() + u'|' + field.indicators.toString() + (field.indicatorsComplete ? QString() : QStringLiteral("!")) + u'|'
        + field.beforeSubfields.toString() + u'|' + subfields.join(u';');
}

QStringList describeAll(const Record &record)
{
    QStringList lines;
    for (const RecordField &field : record.fields())
        lines << describe(record, field);
    return lines;
}

// A well-formed record of one field whose leader gives these indicator and subfield code counts.
QString oneFieldRecord(const QString &tag, const QString &data, QChar indicators = u'2', QChar codes = u'2')
{
    QString record = WellFormedRecord({{tag, data}});
    record[10] = indicators;
    record[11] = codes;
    return record;
}

} // namespace

TEST(RecordReader, SplitsEachFieldIntoIndicatorsAndSubfieldsByTheLeadersCounts)
{
    struct Case
    {
        const char *what;
        QString tag;
        const char *data;
        QChar indicators;
        QChar codes;
        QString expected;
    };
    const Case cases[] = {
        {"control field", "001", "RU\\CVL\\1", u'2', u'2', "001|C|RU\\CVL\\1"},
        {"data field", "200", "1 [1F]aTitle[1F]eSub", u'2', u'2', "200|1 ||a=Title;e=Sub"},
        {"a dollar sign is data", "010", "  [1F]d$5 руб.[1F]ua$b", u'2', u'2', "010|  ||d=$5 руб.;u=a$b"},
        {"no indicators before the first subfield", "200", "[1F]aNo", u'2', u'2', "200|!||a=No"},
        {"one indicator before the first subfield", "200", "1[1F]aNo", u'2', u'2', "200|!|1|a=No"},
        {"text between indicators and subfields", "200", "1 junk[1F]ax", u'2', u'2', "200|1 |junk|a=x"},
        {"data field without subfields", "200", "1 text", u'2', u'2', "200|1 |text|"},
        {"delimiters without a code", "200", "1 [1F][1F]ax[1F]", u'2', u'2', "200|1 ||=;a=x;="},
        {"00X field holding a delimiter is a data field", "005", "  [1F]ax", u'2', u'2', "005|  ||a=x"},
        {"indicator count 0", "021", "[1F]aАвтоматизация", u'0', u'2', "021|||a=Автоматизация"},
        {"indicator count 3", "245", "10a[1F]aTitle", u'3', u'2', "245|10a||a=Title"},
        {"no digit: two indicators", "245", "10[1F]aTitle", u' ', u'x', "245|10||a=Title"},
        {"subfield codes of two characters", "200", "1 [1F]abTitle", u'2', u'3', "200|1 ||ab=Title"},
    };
    RecordReader reader;
    Record record;
    for (const Case &c : cases) {
        const QString text = oneFieldRecord(c.tag, T(c.data), c.indicators, c.codes);
        ASSERT_TRUE(reader.read(text, record)) << c.what;
        EXPECT_EQ(record.reading(), RecordReading::ByTerminators) << c.what;
        EXPECT_EQ(describeAll(record), QStringList{c.expected}) << c.what;
    }
}

TEST(RecordReader, KeepsWhereEachPartStands)
{
    const QString text = WellFormedRecord({{"001", "id"}, {"200", T("1 [1F]aTitle[1F]eSub")}});
    RecordReader reader;
    Record record;
    ASSERT_TRUE(reader.read(text, record));
    for (const RecordField &field : record.fields()) {
        EXPECT_EQ(text.mid(field.position, field.data.size()), field.data.toString());
        for (const Subfield &s : record.subfields(field)) {
            EXPECT_EQ(text[s.position], QChar(SubfieldDelimiter));
            EXPECT_EQ(text.mid(s.position + 2, s.data.size()), s.data.toString());
        }
    }
    EXPECT_EQ(record.firstSubfield(*record.firstField(u"200"), u'e'), u"Sub");
    EXPECT_EQ(record.firstField(u"700"), nullptr);
}

TEST(RecordReader, ReadsADisagreeingRecordThroughItsDirectoryOnlyWhenTolerant)
{
    // A stray field terminator inside 200 makes one more field by the terminators than the
    // directory lists; a third entry points past the record.
    QString text = WellFormedRecord({{"001", "id"}, {"200", T("1 [1F]aA[1E]B")}, {"300", "x"}});
    const qsizetype entry300 = 24 + 2 * 12;
    text.replace(entry300 + 7, 5, QStringLiteral("09999"));
    RecordReader strict;
    Record record;
    EXPECT_FALSE(strict.read(text, record));
    EXPECT_EQ(record.reading(), RecordReading::None);
    ASSERT_EQ(record.marks().size(), 1u);
    EXPECT_EQ(record.marks()[0].kind, ReadMark::DirectoryAndTerminatorsDisagree);

    RecordReader tolerant({.tolerant = true});
    ASSERT_TRUE(tolerant.read(text, record));
    EXPECT_EQ(record.reading(), RecordReading::ThroughDirectory);
    // The directory's length takes in the stray terminator.
    EXPECT_EQ(describeAll(record), QStringList({"001|C|id", T("200|1 ||a=A[1E]B")}));
    ASSERT_EQ(record.marks().size(), 2u);
    EXPECT_EQ(record.marks()[1].kind, ReadMark::EntryOutsideRecord);
    EXPECT_EQ(record.marks()[1].directoryEntry, 2);
}

TEST(RecordReader, CountsUtf8DirectoryPositionsInBytesWhenTold)
{
    // The directory counts bytes: "Ж" and "ы" take two each. A third entry, pointing past the
    // record, sends the reading through the directory.
    const QString text = RawRecord({Entry("200", 7, 0), Entry("300", 3, 7), Entry("700", 1, 9999)},
                                   {T("1 [1F]aЖ"), QStringLiteral("ы")});
    Record record;
    RecordReader bytes({.tolerant = true, .utf8Offsets = true});
    ASSERT_TRUE(bytes.read(text, record));
    EXPECT_EQ(record.reading(), RecordReading::ThroughDirectory);
    EXPECT_EQ(describeAll(record), QStringList({"200|1 ||a=Ж", "300|!|ы|"}));
    RecordReader units({.tolerant = true});
    ASSERT_TRUE(units.read(text, record));
    // Counted in units, 300 starts one unit late, at its terminator.
    EXPECT_EQ(describeAll(record), QStringList({"200|1 ||a=Ж", "300|!||"}));
}

TEST(Record, EmbeddedFieldsOfALinkingField)
{
    const QString text = WellFormedRecord({{"461", T("  [1F]1001RU\\1[1F]12001 [1F]aSet[1F]vVol. 2")}});
    RecordReader reader;
    Record record;
    ASSERT_TRUE(reader.read(text, record));
    const RecordField &link = record.fields()[0];
    const std::vector<EmbeddedField> embedded = record.embeddedFields(link);
    ASSERT_EQ(embedded.size(), 2u);
    EXPECT_EQ(embedded[0].tag, u"001");
    EXPECT_TRUE(embedded[0].control);
    EXPECT_EQ(embedded[0].data, u"RU\\1");
    EXPECT_EQ(record.subfields(embedded[0]).size(), 0u);
    EXPECT_EQ(embedded[1].tag, u"200");
    EXPECT_EQ(embedded[1].indicators, u"1 ");
    const auto subfields = record.subfields(embedded[1]);
    ASSERT_EQ(subfields.size(), 2u);
    EXPECT_EQ(subfields[0].data, u"Set");
    EXPECT_EQ(subfields[1].data, u"Vol. 2");
    EXPECT_EQ(text[embedded[1].position], QChar(SubfieldDelimiter));
}

TEST(Record, LastSubfieldOfACode)
{
    struct Case
    {
        const char *data;
        QChar code;
        const char16_t *expected;
    };
    const Case cases[] = {
        {"1#[1F]aOne[1F]aTwo", u'a', u"Two"},
        {"1#[1F]aOne[1F]aTwo", u'A', u""},
        {"1#[1F]aOne[1F]aTwo", u'b', u""},
        {"", u'a', u""},
        {"[1F]a[1F]bX", u'a', u""},
        {"[1F]aX[1F]a", u'a', u""},
        {"  [1F]a20240115d2023    k  y0rusy0189    ca", u'a', u"20240115d2023    k  y0rusy0189    ca"},
        // The text before the first delimiter is the indicators, not a subfield.
        {"a1[1F]bX", u'a', u""},
        {"aTitle", u'a', u""},
    };
    Record record;
    for (const Case &c : cases) {
        const QString data = T(c.data);
        RecordReader::readField(u"200", data, 2, 2, record);
        EXPECT_EQ(record.lastSubfield(record.fields().front(), c.code).toString(), QString::fromUtf16(c.expected)) << c.data;
    }
}
