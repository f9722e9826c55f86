/*
 * Exports small hand-built records as ISO 2709 in UTF-8, MARCXML, mnemonic text and JSON and
 * compares the output with what the records hold. Format rules are checked on one record in memory
 * through writeOne, which drives the writer's begin, write and end in that order. File handling is
 * checked through ExportRecords, which counts the records, gathers the notes, and answers failures
 * and stops with exceptions. Output is read back with the program's own decoder, with the small
 * readers further down, or with yaz-marcdump and xmllint where those are installed.
 */
#include "../catalogue/recordbuilder.h"
#include "../writetargets.h"

#include "core/error.h"
#include "core/recorddecoder.h"
#include "core/spans.h"
#include "export/recordexport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include <csignal>
#include <sys/resource.h>

using namespace Corvella;
using namespace Corvella::Testing;
using Corvella::Test::FileKind;
using Corvella::Test::KindAt;
using Corvella::Test::SpecialTarget;
using Corvella::Test::SpecialTargets;

namespace {

// 100 $a as a RUSMARC record has it, declaring windows-1251 in positions 26 and 27.
const QString GeneralData = QStringLiteral("19970602d1954    u  y0rusy0189    ca");

// Three fields in a fixed order, which the tests count on: three directory entries, and field 200
// last, so that removing the terminator before it joins it to field 100. The title goes into the
// data as it is given, so a test can pass characters that a format must escape, or one that
// another byte table reads as a delimiter.
QString rusmarcRecord(const QString &title)
{
    return MakeRecord({{QStringLiteral("001"), QStringLiteral("RU\\1")},
                       {QStringLiteral("100"), QStringLiteral("  ") + Sf + u'a' + GeneralData},
                       {QStringLiteral("200"), QStringLiteral("1 ") + Sf + u'a' + title + Sf + QStringLiteral("eучебник")}});
}

struct Written
{
    bool ok = false;
    QString text;
    std::vector<ExportNote> notes;
};

// Runs one record through a whole export in memory. The three calls add to the same byte array,
// because the opening and closing parts belong to the document and not to the record. The number
// given is the one the notes carry.
Written writeOne(ExportFormat format, const QString &record, qsizetype number = 1)
{
    RecordExportWriter writer(format);
    Written written;
    QByteArray out = writer.begin();
    written.ok = writer.write(number, record, out, written.notes);
    out += writer.end();
    written.text = QString::fromUtf8(out);
    return written;
}

// The fields of every record of an ISO 2709 text, read as an open reads them: "tag data".
QStringList readFields(const QString &text)
{
    SpanList records;
    SplitRecords(text, records);
    NullMessageSink messages;
    RecordDecoder decoder(messages);
    // The table is the decoder's own and is filled anew by each DecodeRecord, so the reference is
    // taken once and the strings are copied out before the next record is decoded.
    const FieldTable &table = decoder.fieldTable();
    QStringList fields;
    for (qsizetype i = 0; i < records.count(); ++i) {
        const Span span = records.span(i);
        // A span includes both its ends: the record is q - p + 1 characters long. Spans of fewer
        // than two characters are passed over.
        if (span.p >= span.q)
            continue;
        const QStringView record = QStringView(text).sliced(span.p, span.q - span.p + 1);
        decoder.DecodeRecord(record, true);
        // Positions 5 to 11 of the leader, from the record status to the subfield code length, for
        // example "nam2 22". The length before them and the base address after them are left out,
        // because they change when the same fields are counted in UTF-8 bytes.
        fields += RecordLeader(record).sliced(5, 7).toString();
        for (qsizetype row = 1; row <= table.fieldCount(); ++row)
            fields += table.row(row).tag.toString() + u' ' + table.row(row).value.toString();
    }
    return fields;
}

// A stop that comes at a known moment: the first checks calls answer false and the later ones
// true. With 1, the first call lowers the count to 0 and lets the export go on, the second lowers
// it to -1 and stops it.
class StopAfter final : public StopSignal
{
public:
    explicit StopAfter(int checks) : m_left(checks) {}
    bool isStopRequested() const override { return --m_left < 0; }

private:
    mutable int m_left;
};

} // namespace

TEST(RecordExport, WritesEachFormatOfOneRecord)
{
    // One title with the special characters of the three formats below, so that each expected text
    // shows both what is escaped and what must stay. XML escapes the ampersand, angle brackets and
    // quotes but leaves $, braces and the backslash alone, mnemonic text does the reverse, and
    // JSON escapes only the quotes and the backslash.
    const QString record = rusmarcRecord(QStringLiteral("Тема $5 {a} & <b> \"c\" \\"));
    struct Case
    {
        ExportFormat format;
        QString expected;
    };
    // The leader keeps the source's length of 145, counted in characters: 61 for leader and
    // directory, 5, 41 and 37 for the three fields with their terminators, 1 for the end of the
    // record. In field 100 the characters 0189 at positions 26 to 29 become 50 and two blanks, the
    // mark for UTF-8. Mnemonic text writes a blank as a backslash in the leader and the
    // indicators, hence {bsol} for a real one.
    const Case cases[] = {
        {ExportFormat::MarcXml,
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<collection xmlns=\"http://www.loc.gov/MARC21/slim\">\n"
                        "<record>\n"
                        "<leader>00145nam2 2200061   4500</leader>\n"
                        "<controlfield tag=\"001\">RU\\1</controlfield>\n"
                        "<datafield tag=\"100\" ind1=\" \" ind2=\" \">"
                        "<subfield code=\"a\">19970602d1954    u  y0rusy50      ca</subfield>"
                        "</datafield>\n"
                        "<datafield tag=\"200\" ind1=\"1\" ind2=\" \">"
                        "<subfield code=\"a\">Тема $5 {a} &amp; &lt;b&gt; &quot;c&quot; \\</subfield>"
                        "<subfield code=\"e\">учебник</subfield>"
                        "</datafield>\n"
                        "</record>\n"
                        "</collection>\n")},
        {ExportFormat::Mnemonic,
         QStringLiteral("=LDR  00145nam2\\2200061\\\\\\4500\n"
                        "=001  RU{bsol}1\n"
                        "=100  \\\\$a19970602d1954    u  y0rusy50      ca\n"
                        "=200  1\\$aТема {dollar}5 {lcub}a{rcub} & <b> \"c\" {bsol}$eучебник\n"
                        "\n")},
        {ExportFormat::MarcJson,
         QStringLiteral("[\n{\"leader\":\"00145nam2 2200061   4500\",\"fields\":["
                        "{\"001\":\"RU\\\\1\"},"
                        "{\"100\":{\"ind1\":\" \",\"ind2\":\" \",\"subfields\":[{\"a\":\"19970602d1954    u  y0rusy50      ca\"}]}},"
                        "{\"200\":{\"ind1\":\"1\",\"ind2\":\" \",\"subfields\":[{\"a\":\"Тема $5 {a} & <b> \\\"c\\\" \\\\\"},{\"e\":\"учебник\"}]}}"
                        "]}\n]\n")},
    };
    for (const Case &c : cases) {
        const Written written = writeOne(c.format, record);
        EXPECT_TRUE(written.ok) << ExportFormatName(c.format).toStdString();
        EXPECT_EQ(written.text, c.expected) << ExportFormatName(c.format).toStdString();
        EXPECT_TRUE(written.notes.empty()) << ExportFormatName(c.format).toStdString();
    }
}

TEST(RecordExport, Iso2709CountsBytesOfUtf8AndMarksTheCharacterSet)
{
    const QString record = rusmarcRecord(QStringLiteral("География России"));
    const Written written = writeOne(ExportFormat::Iso2709Utf8, record);
    ASSERT_TRUE(written.ok);
    const QByteArray bytes = written.text.toUtf8();
    // The leader's record length and base address count bytes, which Cyrillic letters take two of.
    EXPECT_EQ(bytes.left(5).toInt(), bytes.size());
    // 24 bytes of leader, three directory entries of 12 and the directory's terminator make 61.
    EXPECT_EQ(bytes.mid(12, 5).toInt(), 24 + 3 * 12 + 1);
    // The entry map: four digits for a field's length and five for its start, the widths by which
    // the directory is read below.
    EXPECT_EQ(bytes.mid(20, 4), QByteArray("4500"));
    // Each directory entry's length and start find its field in the bytes.
    const int base = bytes.mid(12, 5).toInt();
    for (int entry = 0; entry < 3; ++entry) {
        // An entry is a tag of three characters, a length of four digits and a start of five. The
        // length includes the field's terminator and the start is counted from the base address.
        // Field 001 holds the four bytes RU\1, so its entry has length 5 and start 0, and its
        // terminator is at 61 + 0 + 5 - 1 = 65.
        const QByteArray line = bytes.mid(24 + 12 * entry, 12);
        const int length = line.mid(3, 4).toInt();
        const int start = line.mid(7, 5).toInt();
        EXPECT_EQ(bytes.at(base + start + length - 1), '\x1E') << line.constData();
    }
    EXPECT_EQ(bytes.back(), '\x1D');

    // Only the character set marks in field 100 may differ, so the same replacement in the
    // source's fields must give the fields read back. readFields leaves out the counts, which
    // differ because the source counts characters and the output counts bytes.
    QStringList expected = readFields(record);
    expected.replaceInStrings(GeneralData, QString(GeneralData).replace(26, 4, QStringLiteral("50  ")));
    EXPECT_EQ(readFields(written.text), expected);
}

TEST(RecordExport, MarksMarc21RecordsInTheLeader)
{
    const QString record = MakeRecord({{QStringLiteral("001"), QStringLiteral("ocm1")},
                                       {QStringLiteral("008"), QStringLiteral("970602s1954    xx            000 0 eng d")},
                                       {QStringLiteral("245"), QStringLiteral("10") + Sf + QStringLiteral("aTitle")}},
                                      QStringLiteral("nam "));
    for (const ExportFormat format : {ExportFormat::Iso2709Utf8, ExportFormat::MarcXml}) {
        const Written written = writeOne(format, record);
        ASSERT_TRUE(written.ok);
        // The a stands in leader position 9, after the four characters "nam " the record was made
        // with. In MARC 21 it means Unicode, where RUSMARC keeps its mark in field 100.
        EXPECT_TRUE(written.text.contains(QStringLiteral("nam a22"))) << written.text.toStdString();
        EXPECT_TRUE(written.notes.empty());
    }
    // A record of neither family is written, and the note says its character set is not marked.
    const Written unknown = writeOne(ExportFormat::MarcXml, MakeRecord({{QStringLiteral("245"), QStringLiteral("10") + Sf + QStringLiteral("aTitle")}}));
    EXPECT_TRUE(unknown.ok);
    ASSERT_EQ(unknown.notes.size(), 1u);
    EXPECT_FALSE(unknown.notes[0].skipped);
}

TEST(RecordExport, ReportsWhatAFormatCannotHold)
{
    // The b is added apart, since \x1Bb in one literal would be read as a single character with
    // the code 0x1BB.
    const QString withEscape = rusmarcRecord(QStringLiteral("a\x1B") + u'b');
    // The title alone passes 9999, the most that the four length digits of an ISO 2709 directory
    // entry can hold. XML has no such limit, which the table checks with the same record.
    const QString longField = rusmarcRecord(QString(10000, u'x'));
    const QString shortTag = MakeRecord({{QStringLiteral("100"), QStringLiteral("  ") + Sf + u'a' + GeneralData},
                                         {QStringLiteral("20"), QStringLiteral("1 ") + Sf + QStringLiteral("ax")}});
    const QString textBeforeSubfield = MakeRecord({{QStringLiteral("100"), QStringLiteral("  ") + Sf + u'a' + GeneralData},
                                                   {QStringLiteral("300"), QStringLiteral("  loose") + Sf + QStringLiteral("anote")}});
    // The directory names two fields, the data holds one.
    QString broken = rusmarcRecord(QStringLiteral("x"));
    // The record ends in a field terminator and a record terminator, so the backward search from
    // size - 3 skips both and finds the terminator before field 200. Taking it out joins the data
    // of fields 100 and 200, while the directory still lists them apart.
    broken.remove(broken.lastIndexOf(u'\x1E', broken.size() - 3), 1);
    struct Case
    {
        const char *what;
        ExportFormat format;
        QString record;
        bool written;
        QString inOutput;
        QString note;
    };
    // An empty inOutput is not looked for; an empty note means that no note may come at all. So
    // JSON and mnemonic text keep the escape character without a word, while XML, which cannot
    // hold it, must put U+FFFD in its place and say so. The tag of two characters loses only its
    // field: the record is still written.
    const Case cases[] = {
        {"escape in XML", ExportFormat::MarcXml, withEscape, true, QStringLiteral("a\uFFFDb"), QStringLiteral("поле 200: знаков, которых нет в формате, заменено на U+FFFD: 1 (первый U+001B)")},
        {"escape in JSON", ExportFormat::MarcJson, withEscape, true, QStringLiteral("a\\u001bb"), QString()},
        {"escape in mnemonic text", ExportFormat::Mnemonic, withEscape, true, QStringLiteral("a{U+001B}b"), QString()},
        {"field over 9999 bytes in ISO 2709", ExportFormat::Iso2709Utf8, longField, false, QString(), QStringLiteral("поле 200: поле длиннее 9999 байт")},
        {"field over 9999 bytes in XML", ExportFormat::MarcXml, longField, true, QString(10000, u'x'), QString()},
        {"field over 9999 bytes in a record of no known format: only why it is left out",
         ExportFormat::Iso2709Utf8, MakeRecord({{QStringLiteral("245"), QStringLiteral("10") + Sf + u'a' + QString(10000, u'x')}}), false, QString(),
         QStringLiteral("поле 245: поле длиннее 9999 байт")},
        {"tag of two characters", ExportFormat::Iso2709Utf8, shortTag, true, QString(), QStringLiteral("поле 20: метка не из трёх знаков, поле не записано")},
        {"text before the first subfield", ExportFormat::MarcXml, textBeforeSubfield, true, QStringLiteral("<subfield code=\"a\">note</subfield>"), QStringLiteral("поле 300: текст перед первым подполем не записан")},
        {"text before the first subfield, mnemonic", ExportFormat::Mnemonic, textBeforeSubfield, true, QStringLiteral("=300  \\\\loose$anote"), QString()},
        {"directory and data disagree", ExportFormat::MarcXml, broken, false, QString(), QStringLiteral("справочник и данные записи не совпадают")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The number 7 shows that the note repeats the caller's number, since this is the first
        // record the writer gets.
        const Written written = writeOne(c.format, c.record, 7);
        EXPECT_EQ(written.ok, c.written);
        if (!c.inOutput.isEmpty()) {
            EXPECT_TRUE(written.text.contains(c.inOutput)) << written.text.toStdString();
        }
        if (!c.written) {
            // A refused record must leave no opening tag behind, or the document would hold an
            // element that is never closed.
            EXPECT_FALSE(written.text.contains(u"<record>")) << written.text.toStdString();
        }
        if (c.note.isEmpty()) {
            EXPECT_TRUE(written.notes.empty()) << written.notes[0].text.toStdString();
        } else {
            ASSERT_EQ(written.notes.size(), 1u);
            EXPECT_EQ(written.notes[0].record, 7);
            EXPECT_EQ(written.notes[0].skipped, !c.written);
            EXPECT_EQ(written.notes[0].text, c.note);
        }
    }
}

namespace {

// record with leader positions 10 and 11, the indicator count and the subfield identifier
// length, as counts gives them.
QString withCounts(QString record, const QString &counts)
{
    // Two characters take the place of two, so the lengths and starts in the directory stay right;
    // counts must be exactly that long.
    record.replace(10, 2, counts);
    return record;
}

// The field lines yaz-marcdump reads from an ISO 2709 text, without the leader and what it says
// of the leader.
QStringList yazFields(const QString &yaz, const QString &text)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.mrc"));
    QFile file(path);
    // EXPECT and not ASSERT, which returns without a value and so does not compile in a function
    // that returns one.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) > 0);
    file.close();
    QProcess process;
    process.start(yaz, {QStringLiteral("-o"), QStringLiteral("line"), path});
    process.waitForFinished();
    // Field lines begin with a three-character tag and a blank. A leader such as 00145nam2 has a
    // digit in fourth place and so falls out.
    static const QRegularExpression field(QStringLiteral("^[0-9A-Za-z]{3} "));
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n').filter(field);
}

} // namespace

TEST(RecordExport, Iso2709KeepsTheIndicatorCountAndSubfieldCodeLengthTheRecordIsReadWith)
{
    // Under a leader of two indicators a reader took the data of a record without indicators
    // for indicators and a subfield code ("021 Ав $ оматизация").
    const QString yaz = QStandardPaths::findExecutable(QStringLiteral("yaz-marcdump"));
    struct Case
    {
        const char *what;
        QString counts;
        QString title;
        QString written;
    };
    // The first digit is the number of indicators, the second the length of a subfield code with
    // its delimiter. So 02 has the data start at once with a delimiter, and 23 means a delimiter
    // and two characters, as in the codes ab and ec. Counts that are no digits are read as 22, and
    // then 22 has to be written, so that the next reader takes the fields the same way.
    const Case cases[] = {
        {"no indicators", QStringLiteral("02"), Sf + QStringLiteral("aTitle") + Sf + QStringLiteral("eSub"), QStringLiteral("02")},
        {"three indicators", QStringLiteral("32"), QStringLiteral("1 2") + Sf + QStringLiteral("aTitle") + Sf + QStringLiteral("eSub"), QStringLiteral("32")},
        {"codes of two characters", QStringLiteral("23"), QStringLiteral("1 ") + Sf + QStringLiteral("abTitle") + Sf + QStringLiteral("ecSub"), QStringLiteral("23")},
        {"no digits: read with two of each", QStringLiteral("  "), QStringLiteral("1 ") + Sf + QStringLiteral("aTitle"), QStringLiteral("22")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString record = withCounts(MakeRecord({{QStringLiteral("001"), QStringLiteral("id1")}, {QStringLiteral("200"), c.title}}), c.counts);
        const Written written = writeOne(ExportFormat::Iso2709Utf8, record);
        ASSERT_TRUE(written.ok);
        EXPECT_EQ(written.text.mid(10, 2), c.written);
        // The fields as the record holds them, the leader apart.
        EXPECT_EQ(readFields(written.text).mid(1), readFields(record).mid(1));
        // A reader from outside the program must find the same fields in the source and in the
        // export. Without it the checks above still hold.
        if (!yaz.isEmpty()) {
            EXPECT_EQ(yazFields(yaz, written.text), yazFields(yaz, record));
        }
    }
}

TEST(RecordExport, MarcXmlWritesTheStandardFormOfWhatTheSchemaDoesNotAllowAndNotesEachKindOncePerRecord)
{
    const Field general = {QStringLiteral("100"), QStringLiteral("  ") + Sf + u'a' + GeneralData};
    const auto title = [](const QString &indicators) { return Field{QStringLiteral("200"), indicators + Sf + QStringLiteral("aA")}; };
    QString typeNotAllowed = MakeRecord({general, title(QStringLiteral("1 "))});
    // The Cyrillic letter а, U+0430, looks like the Latin a. Position 6 is the type of record:
    // unlike the codes in positions 17 and 18 it is not replaced by a blank, and the record is
    // left out whole.
    typeNotAllowed[6] = QChar(0x0430);
    QString leaderCodes = MakeRecord({general, title(QStringLiteral("1 "))});
    // Positions 17 and 18. The expected leader below takes positions 2 to 16 from this record and
    // has two blanks after them, so a change anywhere else in that stretch would show.
    leaderCodes.replace(17, 2, QStringLiteral("#|"));
    struct Case
    {
        const char *what;
        QString record;
        QStringList inOutput;
        QStringList notInOutput;
        QStringList notes;
        bool written = true;
    };
    // Each kind of change gives one note for the record, with a count where there is something to
    // count. In the first row the indicators #1, |# and A0 hold one, two and one characters
    // outside the schema, which makes 4, the first in field 200. Of the three indicators "0 1" the
    // 0 and the blank are kept and the 1 is lost. In the row on subfield codes, ж and @ are left
    // out with their data, so the count is 2.
    const Case cases[] = {
        {"indicators other than digits, lower-case letters and blanks",
         MakeRecord({general, title(QStringLiteral("#1")), {QStringLiteral("210"), QStringLiteral("|#") + Sf + QStringLiteral("aB")},
                     {QStringLiteral("300"), QStringLiteral("A0") + Sf + QStringLiteral("aC")}}),
         {QStringLiteral("<datafield tag=\"200\" ind1=\" \" ind2=\"1\">"), QStringLiteral("<datafield tag=\"210\" ind1=\" \" ind2=\" \">"),
          QStringLiteral("<datafield tag=\"300\" ind1=\" \" ind2=\"0\">")},
         {},
         {QStringLiteral("индикаторы, которых нет в MARCXML, записаны пробелами: 4 (первый «#» в поле 200)")}},
        {"data fields without a subfield",
         MakeRecord({general, title(QStringLiteral("1 ")), {QStringLiteral("300"), QStringLiteral("  loose text")}, {QStringLiteral("301"), QStringLiteral("  ")}}),
         {QStringLiteral("<subfield code=\"a\">A</subfield>")},
         {QStringLiteral("tag=\"300\""), QStringLiteral("tag=\"301\"")},
         {QStringLiteral("поля данных без подполей не записаны: 2 (первое 300)")}},
        {"a control field after data fields",
         MakeRecord({general, title(QStringLiteral("1 ")), {QStringLiteral("005"), QStringLiteral("20240101")}}),
         {QStringLiteral("</leader>\n<controlfield tag=\"005\">20240101</controlfield>\n<datafield tag=\"100\"")},
         {},
         {QStringLiteral("поля 001–009 после полей данных записаны перед ними: 1 (первое 005)")}},
        {"no indicators",
         withCounts(MakeRecord({{QStringLiteral("100"), Sf + u'a' + GeneralData}, title(QString())}), QStringLiteral("02")),
         {QStringLiteral("nam2 22"), QStringLiteral("<datafield tag=\"200\" ind1=\" \" ind2=\" \"><subfield code=\"a\">A</subfield>")},
         {},
         {QStringLiteral("индикаторов в записи 0, а пишутся два: недостающие записаны пробелами, лишние не записаны")}},
        {"three indicators",
         withCounts(MakeRecord({{QStringLiteral("100"), QStringLiteral("   ") + Sf + u'a' + GeneralData}, title(QStringLiteral("0 1"))}), QStringLiteral("32")),
         {QStringLiteral("nam2 22"), QStringLiteral("<datafield tag=\"200\" ind1=\"0\" ind2=\" \"><subfield code=\"a\">A</subfield>")},
         {},
         {QStringLiteral("индикаторов в записи 3, а пишутся два: недостающие записаны пробелами, лишние не записаны")}},
        {"subfield codes outside the schema",
         MakeRecord({general, {QStringLiteral("200"), QStringLiteral("1 ") + Sf + QStringLiteral("жкод") + Sf + QStringLiteral("aA") + Sf + QStringLiteral("@x")}}),
         {QStringLiteral("<datafield tag=\"200\" ind1=\"1\" ind2=\" \"><subfield code=\"a\">A</subfield></datafield>")},
         {QStringLiteral("код")},
         {QStringLiteral("подполя с кодом, которого нет в MARCXML, не записаны: 2 (первое в поле 200, код U+0436)")}},
        {"tags outside the schema",
         MakeRecord({general, title(QStringLiteral("1 ")), {QStringLiteral("009"), QStringLiteral("  ") + Sf + QStringLiteral("aB")},
                     {QStringLiteral("2aB"), QStringLiteral("  ") + Sf + QStringLiteral("aC")}}),
         {QStringLiteral("<subfield code=\"a\">A</subfield>")},
         {QStringLiteral("tag=\"009\""), QStringLiteral("tag=\"2aB\"")},
         {QStringLiteral("поля с меткой, которой нет в MARCXML, не записаны: 2 (первое 009)")}},
        {"leader codes outside the schema", leaderCodes,
         {QStringLiteral("<leader>00") + leaderCodes.mid(2, 15) + QStringLiteral("  ")},
         {},
         {QStringLiteral("знаки маркера, которых нет в MARCXML, записаны пробелами: позиции 17, 18")}},
        {"a type of record the schema does not allow", typeNotAllowed,
         {},
         {QStringLiteral("<record>")},
         {QStringLiteral("тип записи (позиция 6 маркера) «а» не допускается в MARCXML")},
         false},
    };
    QString all;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Written written = writeOne(ExportFormat::MarcXml, c.record);
        EXPECT_EQ(written.ok, c.written);
        for (const QString &part : c.inOutput)
            EXPECT_TRUE(written.text.contains(part)) << part.toStdString() << "\n" << written.text.toStdString();
        for (const QString &part : c.notInOutput)
            EXPECT_FALSE(written.text.contains(part)) << part.toStdString() << "\n" << written.text.toStdString();
        QStringList notes;
        for (const ExportNote &note : written.notes) {
            EXPECT_EQ(note.skipped, !c.written);
            notes += note.text;
        }
        // The whole list is compared, so a note too many fails as well as a missing one.
        EXPECT_EQ(notes, c.notes);
        all += c.record;
    }

    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    // The table has been checked by now; only the schema check is passed over.
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not installed (scripts/setup.sh installs it): the schema is not checked";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString xml = dir.filePath(QStringLiteral("out.xml"));
    NullProgressSink progress;
    NeverStop never;
    const ExportOutcome outcome = ExportRecords(FileText(all), ExportFormat::MarcXml, xml, QString(), {}, progress, never);
    // The record whose type is not allowed is the one missing.
    EXPECT_EQ(outcome.written, std::size(cases) - 1);
    QProcess process;
    process.start(xmllint, {QStringLiteral("--noout"), QStringLiteral("--schema"), QStringLiteral(CORVELLA_MARCXML_SCHEMA), xml});
    process.waitForFinished();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

TEST(RecordExport, WritesTheRecordsOfAFileThroughATemporaryFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString broken = rusmarcRecord(QStringLiteral("сломана"));
    // The terminator before field 200 goes, but the record terminator stays. The damaged record is
    // still cut from the text as one, so the record after it remains the third.
    broken.remove(broken.lastIndexOf(u'\x1E', broken.size() - 3), 1);
    const QString text = rusmarcRecord(QStringLiteral("первая")) + broken + rusmarcRecord(QStringLiteral("третья"));
    const FileText file(text);
    NullProgressSink progress;
    NeverStop never;

    const QString all = dir.filePath(QStringLiteral("all.mrc"));
    const ExportOutcome outcome = ExportRecords(file, ExportFormat::Iso2709Utf8, all, QString(), {}, progress, never);
    EXPECT_EQ(outcome.written, 2);
    EXPECT_EQ(outcome.skipped, 1);
    ASSERT_EQ(outcome.notes.size(), 1u);
    // Records are numbered from 1 in the order of the file, those left out included.
    EXPECT_EQ(outcome.notes[0].record, 2);
    QFile written(all);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QStringList fields = readFields(QString::fromUtf8(written.readAll()));
    EXPECT_EQ(fields.filter(QStringLiteral("200 ")).size(), 2);
    EXPECT_TRUE(fields.filter(QStringLiteral("третья")).size() == 1);

    // One record: the one whose span starts where the third record's does.
    SpanList spans;
    SplitRecords(text, spans);
    const QString one = dir.filePath(QStringLiteral("one.xml"));
    // Spans are counted from 0, so span 2 is the third record. recordStart is the offset of its
    // first character in the text and picks out that record alone.
    const ExportOutcome single = ExportRecords(file, ExportFormat::MarcXml, one, QString(), {.recordStart = spans.span(2).p, .reading = {}}, progress, never);
    EXPECT_EQ(single.written, 1);
    QFile xml(one);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QString xmlText = QString::fromUtf8(xml.readAll());
    EXPECT_TRUE(xmlText.contains(QStringLiteral("третья")));
    EXPECT_FALSE(xmlText.contains(QStringLiteral("первая")));

    // A stop or a failure leaves nothing under the name; the file read is never written.
    const QString stopped = dir.filePath(QStringLiteral("stopped.json"));
    StopAfter stopAfterOne(1);
    EXPECT_THROW(ExportRecords(file, ExportFormat::MarcJson, stopped, QString(), {}, progress, stopAfterOne), Cancelled);
    EXPECT_FALSE(QFile::exists(stopped));
    // The failures are told by keyed texts, so the window can show them in the interface
    // language: the system's reason too, not Qt's English one.
    const auto failure = [&](const QString &path, const QString &input) -> std::optional<Error> {
        try {
            ExportRecords(file, ExportFormat::MarcJson, path, input, {}, progress, never);
        } catch (const Error &error) {
            return error;
        }
        return std::nullopt;
    };
    // The folders on the way do not exist and the export does not make them: the message is about
    // the file, the reason is the system's own.
    const std::optional<Error> noFolder = failure(dir.filePath(QStringLiteral("no/such/folder.json")), QString());
    ASSERT_TRUE(noFolder.has_value());
    EXPECT_EQ(noFolder->message().key, QStringLiteral("CannotWriteFile"));
    ASSERT_TRUE(noFolder->reason().has_value());
    EXPECT_EQ(noFolder->reason()->key, QStringLiteral("ENOENT"));
    const std::optional<Error> ontoSource = failure(all, all);
    ASSERT_TRUE(ontoSource.has_value());
    EXPECT_EQ(ontoSource->message().key, QStringLiteral("ExportOntoItsSource"));
    ASSERT_TRUE(written.seek(0));
    EXPECT_EQ(readFields(QString::fromUtf8(written.readAll())), fields);
}

namespace {

// The failure of an export of text to path from inputPath; nothing when it was written.
std::optional<Error> exportFailure(const FileText &text, const QString &path, const QString &inputPath)
{
    NullProgressSink progress;
    NeverStop never;
    try {
        ExportRecords(text, ExportFormat::MarcJson, path, inputPath, {}, progress, never);
    } catch (const Error &error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

TEST(RecordExport, WritesOnlyARegularFileOrANewNameAndLeavesAFifoADeviceASocketOrAFolderAsTheyAre)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const FileText file(rusmarcRecord(QStringLiteral("первая")));
    for (const SpecialTarget &target : SpecialTargets(dir.path())) {
        SCOPED_TRACE(target.label.toStdString());
        const std::optional<Error> failed = exportFailure(file, target.path, QString());
        // EXPECT lets the test go on to the check of the target's kind, which matters most when
        // the export went through.
        EXPECT_TRUE(failed.has_value()) << "written";
        if (failed) {
            EXPECT_EQ(failed->message().key, u"CannotWriteFile");
            ASSERT_TRUE(failed->reason().has_value());
            EXPECT_EQ(failed->reason()->key, target.reason);
            EXPECT_TRUE(failed->text().contains(target.path)) << failed->what();
        }
        // A special file replaced here stops the table before /dev/null's turn.
        ASSERT_EQ(KindAt(target.path), target.kind);
    }
    // Nothing was left beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoSymLinks), QStringList());

    // A link to a regular file is written through: the file gets the export, the link stays.
    const QString written = dir.filePath(QStringLiteral("written.json"));
    const QString link = dir.filePath(QStringLiteral("link.json"));
    // The link is made before its target exists, so the first export creates the file through a
    // dangling link, and the second one finds a file already there.
    ASSERT_TRUE(QFile::link(written, link));
    EXPECT_FALSE(exportFailure(file, link, QString()).has_value());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(KindAt(written), FileKind::Regular);
    EXPECT_GT(QFileInfo(written).size(), 0);
    EXPECT_FALSE(exportFailure(file, link, QString()).has_value()) << "a second time over the file made";
}

TEST(RecordExport, RefusesToWriteOverItsSourceByAnyName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = rusmarcRecord(QStringLiteral("первая"));
    const QString source = dir.filePath(QStringLiteral("source.iso"));
    {
        QFile out(source);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
    }
    const QString symlink = dir.filePath(QStringLiteral("symlink.iso"));
    ASSERT_TRUE(QFile::link(source, symlink));
    const QString hardLink = dir.filePath(QStringLiteral("hardlink.iso"));
    ASSERT_TRUE(Corvella::Test::MakeHardLink(source, hardLink));
    // The path x/../source.iso can be resolved only if the folder x exists.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("x")));

    const FileText file(text);
    struct Case
    {
        const char *label;
        QString path;
        QString input;
    };
    // Comparing path strings would catch only the first row. The detour and the symbolic links
    // come down to one path once they are resolved; the hard link has a path of its own and shares
    // only the file itself.
    const Case cases[] = {
        {"the same path", source, source},
        {"a path with a detour", dir.filePath(QStringLiteral("x/../source.iso")), source},
        {"a symbolic link to the source", symlink, source},
        {"the source read through a link", source, symlink},
        {"a hard link", hardLink, source},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<Error> failed = exportFailure(file, c.path, c.input);
        ASSERT_TRUE(failed.has_value());
        EXPECT_EQ(failed->message().key, u"ExportOntoItsSource");
        EXPECT_EQ(failed->message().args, QStringList{c.path});
        QFile read(source);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        EXPECT_EQ(read.readAll(), text.toUtf8());
        // Checked apart from the source: if the export had put a new file under this name, the
        // source would still hold its bytes.
        EXPECT_EQ(QFileInfo(hardLink).size(), text.toUtf8().size());
    }
}

TEST(RecordExport, RecordsInARowWithTheSameNoteAreOneNoteThatCountsThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    NullProgressSink progress;
    NeverStop never;
    QString broken = rusmarcRecord(QStringLiteral("сломана"));
    broken.remove(broken.lastIndexOf(u'\x1E', broken.size() - 3), 1);
    const QString good = rusmarcRecord(QStringLiteral("целая"));
    // Two runs of the same damage, apart; then records too short for a leader.
    const QString text = broken.repeated(3) + good + broken.repeated(2) + good + QStringLiteral("x\x1D").repeated(1000);
    // Records 1 to 3 are damaged, 4 is good, 5 and 6 are damaged, 7 is good and 8 to 1007 are too
    // short: 3 + 2 + 1000 = 1005 left out. A note is joined to the one before it only when the
    // records follow each other, so record 5 starts a new note though its damage is that of
    // records 1 to 3. In a note, record is the first of the run and records its length.
    const ExportOutcome outcome =
        ExportRecords(FileText(text), ExportFormat::Iso2709Utf8, dir.filePath(QStringLiteral("out.mrc")), QString(), {}, progress, never);
    EXPECT_EQ(outcome.written, 2);
    EXPECT_EQ(outcome.skipped, 1005);
    ASSERT_EQ(outcome.notes.size(), 3u);
    const std::pair<qsizetype, qsizetype> runs[] = {{1, 3}, {5, 2}, {8, 1000}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(outcome.notes[i].record, runs[i].first);
        EXPECT_EQ(outcome.notes[i].records, runs[i].second);
        EXPECT_TRUE(outcome.notes[i].skipped);
    }
}

TEST(RecordExport, AWriteFailingOrAStopMidwayThroughABigExportLeavesNothingUnderTheName)
{
    // Some 10 MB of MARCXML: buffers go to the writing thread before the end.
    QString text;
    // The title repeats some 20 bytes 300 times, about 6 KB a record, so 1500 records pass the 8
    // MB asked for below.
    for (int i = 0; i < 1500; ++i)
        text += rusmarcRecord(QStringLiteral("Заглавие %1 ").arg(i).repeated(300));
    const FileText file(text);
    NullProgressSink progress;
    NeverStop never;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    const QString whole = dir.filePath(QStringLiteral("whole.xml"));
    EXPECT_EQ(ExportRecords(file, ExportFormat::MarcXml, whole, QString(), {}, progress, never).written, 1500);
    ASSERT_GT(QFileInfo(whole).size(), 8 << 20);

    // The system refuses to let a file grow past 1 MB: the writing thread's failure is the
    // export's error, with the system's reason.
    const QString limited = dir.filePath(QStringLiteral("limited.xml"));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with EFBIG instead, the reason expected below.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered; a process may raise that again up to its hard limit without
    // special rights.
    small.rlim_cur = 1 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The error is kept and checked only after the limit and the signal handler are back, because
    // a failing ASSERT returns from the test and would leave the whole process under the limit.
    std::optional<Error> failed;
    try {
        ExportRecords(file, ExportFormat::MarcXml, limited, QString(), {}, progress, never);
    } catch (const Error &error) {
        failed = error;
    }
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->message().key, QStringLiteral("CannotWriteFile"));
    ASSERT_TRUE(failed->reason().has_value());
    EXPECT_EQ(failed->reason()->key, QStringLiteral("EFBIG"));

    // A stop after most of the records were handed to the writing thread.
    const QString stopped = dir.filePath(QStringLiteral("stopped.xml"));
    // 1400 checks let the export go on and the next one stops it.
    StopAfter stopAfterMost(1400);
    EXPECT_THROW(ExportRecords(file, ExportFormat::MarcXml, stopped, QString(), {}, progress, stopAfterMost), Cancelled);

    // Only the whole export is left in the folder, no temporary file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("whole.xml")}));
}

namespace {

// A byte table like windows-1251's, with bytes standing for characters that the formats
// cannot all hold: U+FFFE (not in XML) and a lone surrogate (not in UTF-8).
FileText::ByteMap cyrillicMap()
{
    FileText::ByteMap map{};
    // Bytes below 0x80 stand for themselves, 0x80 to 0xBF for U+2080 to U+20BF, and 0xC0 to 0xFF
    // for U+0410 to U+044F, the letters А to я. So 0xE6 is ж: 0x0410 + 0xE6 - 0xC0 = 0x0436. No
    // two bytes share a character, which lets heldAsBytes turn the table round.
    for (int b = 0; b < 256; ++b)
        map[size_t(b)] = b < 0x80 ? char16_t(b) : b < 0xC0 ? char16_t(0x2000 + b) : char16_t(0x0410 + b - 0xC0);
    map[0x98] = 0xFFFE;
    map[0x99] = 0xD800;
    return map;
}

// text, every character of it in map, as a text held as the bytes map gives them.
FileText heldAsBytes(const QString &text, const FileText::ByteMap &map)
{
    // The size is set only after the bytes are filled in, and the object is then handed over as
    // const, so the text does not change under an export that reads it.
    auto bytes = std::make_shared<FileText::Bytes>(text.size(), map);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The place of a character in the table is its byte. A character that is not there, such
        // as Ё, stops the program at once, since a replaced one would make the two texts differ
        // for a reason that has nothing to do with the export.
        const auto at = std::find(map.begin(), map.end(), text[i].unicode());
        if (at == map.end())
            qFatal("heldAsBytes: a character outside the table");
        bytes->data()[i] = uchar(at - map.begin());
    }
    bytes->setSize(text.size());
    return FileText(std::shared_ptr<const FileText::Bytes>(std::move(bytes)));
}

struct Exported
{
    QByteArray bytes;
    ExportOutcome outcome;
};

Exported exportAll(const FileText &text, ExportFormat format, const QString &path)
{
    NullProgressSink progress;
    NeverStop never;
    Exported exported;
    exported.outcome = ExportRecords(text, format, path, QString(), {}, progress, never);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        exported.bytes = file.readAll();
    return exported;
}

// What the writer makes of every record of text, in memory.
QByteArray writtenInMemory(const QString &text, ExportFormat format)
{
    SpanList spans;
    SplitRecords(text, spans);
    RecordExportWriter writer(format);
    QByteArray out = writer.begin();
    std::vector<ExportNote> notes;
    for (qsizetype i = 0; i < spans.count(); ++i) {
        const Span span = spans.span(i);
        // The number counts the spans passed over too, as a position in the file does. What write
        // returns is not looked at: a refused record has to leave out as it was for this result to
        // match the exported file.
        if (span.p < span.q)
            writer.write(i + 1, QStringView(text).sliced(span.p, span.q - span.p + 1), out, notes);
    }
    return out + writer.end();
}

} // namespace

TEST(RecordExport, ATextHeldAsBytesIsWrittenAsItsDecodedTextIs)
{
    // Records with what each format escapes, replaces or notes; one whose directory is not
    // ASCII (read from the decoded text); one the directory and data of which disagree; then
    // enough ordinary ones for some megabytes, written in many blocks.
    const QString fffe(QChar(0xFFFE));
    const QString surrogate(QChar(0xD800));
    const QString c1(QChar(0x2085));
    QString text;
    text += rusmarcRecord(QStringLiteral("Тема $5 {a} & <b> \"c\" \\ ") + fffe + surrogate + c1 + QStringLiteral("\r\t\n\x01 конец"));
    // Field 200 goes through the odd cases of a subfield: a code beyond ASCII, a control character
    // as code, a delimiter followed at once by another, and one with nothing after it.
    text += MakeRecord({{QStringLiteral("001"), QStringLiteral("id ") + fffe + QStringLiteral(" & <x>")},
                        {QStringLiteral("200"), QStringLiteral("1 ") + Sf + QStringLiteral("ж") + QStringLiteral("код") + Sf + QStringLiteral("\x01") + QStringLiteral("управляющий") + Sf + Sf + QStringLiteral("&амп") + Sf},
                        {QStringLiteral("300"), QStringLiteral("  текст до подполей") + Sf + QStringLiteral("aпримечание")},
                        {QStringLiteral("0012"), QStringLiteral("метка из четырех знаков")}});
    text += MakeRecord({{QStringLiteral("1Ж0"), QStringLiteral("  ") + Sf + QStringLiteral("aметка не ASCII")},
                        {QStringLiteral("200"), QStringLiteral("1 ") + Sf + QStringLiteral("aЗаглавие ") + fffe}});
    text += MakeRecord({{QStringLiteral("008"), QStringLiteral("970602s1954    ru            000 0 rus d")},
                        {QStringLiteral("245"), QStringLiteral("10") + Sf + QStringLiteral("aMARC 21 запись")}},
                       QStringLiteral("cam "));
    QString broken = rusmarcRecord(QStringLiteral("сломана"));
    broken.remove(broken.lastIndexOf(u'\x1E', broken.size() - 3), 1);
    text += broken;
    // The four records that can be written, the damaged one and these 3000 make 3005. That gives
    // the 3004 expected below, and 3003 for ISO 2709, which refuses the record with the tag 1Ж0 as
    // well.
    for (int i = 0; i < 3000; ++i)
        text += rusmarcRecord(QStringLiteral("Заглавие %1 с текстом & <знаками> ").arg(i).repeated(10));

    const FileText::ByteMap map = cyrillicMap();
    const FileText bytes = heldAsBytes(text, map);
    ASSERT_TRUE(bytes.heldAsBytes());
    // A table that gives a byte above ASCII an ASCII character (here the subfield delimiter)
    // cannot be read by the bytes: the records are read from the decoded text instead.
    FileText::ByteMap delimiting = map;
    delimiting[0xBF] = 0x1F;
    // The text is first turned into bytes with the ordinary table, where U+20BF is byte 0xBF. Then
    // that character is replaced by the delimiter in the text, and the same bytes are given the
    // second table, which reads 0xBF as the delimiter. Both forms hold the same record, and its
    // length and directory stay right, because one character takes the place of one.
    QString delimited = rusmarcRecord(QStringLiteral("до") + QChar(0x20BF) + QStringLiteral("bпосле"));
    const FileText delimitedBytes = heldAsBytes(delimited, map);
    delimited.replace(QChar(0x20BF), Sf);
    auto rebound = std::make_shared<FileText::Bytes>(delimitedBytes.size(), delimiting);
    std::copy(delimitedBytes.byteData(), delimitedBytes.byteData() + delimitedBytes.size(), rebound->data());
    rebound->setSize(delimitedBytes.size());
    const FileText delimitedAsBytes(std::shared_ptr<const FileText::Bytes>(std::move(rebound)));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const ExportFormat format : {ExportFormat::Iso2709Utf8, ExportFormat::MarcXml, ExportFormat::Mnemonic, ExportFormat::MarcJson}) {
        const std::string name = ExportFormatName(format).toStdString();
        const Exported fromText = exportAll(FileText(text), format, dir.filePath(QStringLiteral("text.out")));
        const Exported fromBytes = exportAll(bytes, format, dir.filePath(QStringLiteral("bytes.out")));
        ASSERT_GT(fromText.bytes.size(), 2 << 20) << name;
        // The file holds what the writer makes, however it went to the file.
        EXPECT_TRUE(fromText.bytes == writtenInMemory(text, format)) << name;
        // All but the one the directory and data of which disagree; ISO 2709 leaves out the one
        // with a tag beyond ASCII too.
        EXPECT_EQ(fromText.outcome.written, format == ExportFormat::Iso2709Utf8 ? 3003 : 3004) << name;
        // Compared by == inside EXPECT_TRUE, so that a failure does not print megabytes of output.
        EXPECT_TRUE(fromBytes.bytes == fromText.bytes) << name;
        EXPECT_EQ(fromBytes.outcome.written, fromText.outcome.written) << name;
        EXPECT_EQ(fromBytes.outcome.skipped, fromText.outcome.skipped) << name;
        ASSERT_EQ(fromBytes.outcome.notes.size(), fromText.outcome.notes.size()) << name;
        for (size_t i = 0; i < fromText.outcome.notes.size(); ++i) {
            EXPECT_EQ(fromBytes.outcome.notes[i].record, fromText.outcome.notes[i].record) << name;
            EXPECT_EQ(fromBytes.outcome.notes[i].skipped, fromText.outcome.notes[i].skipped) << name;
            EXPECT_EQ(fromBytes.outcome.notes[i].text, fromText.outcome.notes[i].text) << name;
        }
        // The replaced characters and the subfield code outside MARCXML are noted by the
        // characters they are, not by their bytes.
        if (format == ExportFormat::MarcXml) {
            // U+FFFE is held as byte 0x98 and ж, U+0436, as byte 0xE6; a note made from the bytes
            // would show those numbers.
            QStringList texts;
            for (const ExportNote &note : fromBytes.outcome.notes)
                texts += note.text;
            EXPECT_TRUE(texts.join(u'\n').contains(QStringLiteral("U+FFFE"))) << texts;
            EXPECT_TRUE(texts.join(u'\n').contains(QStringLiteral("U+0436"))) << texts;
        }

        const Exported delimitedText = exportAll(FileText(delimited), format, dir.filePath(QStringLiteral("text.out")));
        const Exported delimitedFromBytes = exportAll(delimitedAsBytes, format, dir.filePath(QStringLiteral("bytes.out")));
        EXPECT_TRUE(delimitedFromBytes.bytes == delimitedText.bytes) << name;
        // The byte read as a subfield delimiter starts a subfield "b" (a "$" in mnemonic text).
        EXPECT_EQ(QString::fromUtf8(delimitedText.bytes).count(QStringLiteral("осле")), 1) << name;
    }
}

TEST(RecordExport, IndependentReadersAgreeOnTheIso2709AndTheMarcXmlExport)
{
    const QString yaz = QStandardPaths::findExecutable(QStringLiteral("yaz-marcdump"));
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (yaz.isEmpty() || xmllint.isEmpty())
        GTEST_SKIP() << "yaz-marcdump or xmllint is not installed (scripts/setup.sh installs them)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // One record of each family, since their character set is marked in different places, and in
    // each a letter that takes more than one byte in UTF-8.
    const QString text = rusmarcRecord(QStringLiteral("Тема & <b>")) +
                         MakeRecord({{QStringLiteral("001"), QStringLiteral("ocm1")},
                                     {QStringLiteral("008"), QStringLiteral("970602s1954    xx            000 0 eng d")},
                                     {QStringLiteral("245"), QStringLiteral("10") + Sf + QStringLiteral("aTitle ") + QChar(0x00E9) + Sf + QStringLiteral("cby me")}},
                                    QStringLiteral("nam "));
    NullProgressSink progress;
    NeverStop never;
    const QString iso = dir.filePath(QStringLiteral("out.mrc"));
    const QString xml = dir.filePath(QStringLiteral("out.xml"));
    ExportRecords(FileText(text), ExportFormat::Iso2709Utf8, iso, QString(), {}, progress, never);
    ExportRecords(FileText(text), ExportFormat::MarcXml, xml, QString(), {}, progress, never);

    EXPECT_EQ(QProcess::execute(xmllint, {QStringLiteral("--noout"), xml}), 0);
    const auto lines = [&](const QString &input, const QString &path) {
        QProcess process;
        process.start(yaz, {QStringLiteral("-i"), input, QStringLiteral("-o"), QStringLiteral("line"), path});
        process.waitForFinished();
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        QStringList read = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
        // The leaders differ only in what ISO 2709 counts: lengths, base address, entry map.
        for (QString &line : read) {
            // A leader is told by its 24 characters and a record status in position 5. Positions 5
            // to 11 and 17 to 19 stay; the length in 0 to 4, the base address in 12 to 16 and the
            // entry map in 20 to 23 go, for both files alike.
            if (line.size() == 24 && line.at(5) != u' ')
                line = line.mid(5, 7) + line.mid(17, 3);
        }
        return read;
    };
    const QStringList fromIso = lines(QStringLiteral("marc"), iso);
    EXPECT_EQ(fromIso, lines(QStringLiteral("marcxml"), xml));
    EXPECT_TRUE(fromIso.filter(QStringLiteral("Тема & <b>")).size() == 1) << fromIso.join(u'\n').toStdString();
    EXPECT_TRUE(fromIso.filter(QStringLiteral("$a Title ") + QChar(0x00E9)).size() == 1) << fromIso.join(u'\n').toStdString();
}

namespace {

// Reads mnemonic text back: "tag data" per field, the data as the record holds it.
QStringList readMnemonic(const QString &text)
{
    const auto unescape = [](QString data, bool blanksAsBackslash) {
        // Done before the marks are read, so that a backslash coming from {bsol} is left alone:
        // ocm\1 becomes "ocm 1", while RU{bsol}1 becomes RU\1.
        if (blanksAsBackslash)
            data.replace(u'\\', u' ');
        QString out;
        for (qsizetype i = 0; i < data.size(); ++i) {
            // A bare $ can only be a delimiter, since a dollar sign in the data is written as
            // {dollar}.
            if (data[i] == u'$') {
                out += QChar(0x1F);
            } else if (data[i] == u'{') {
                // Each opening brace starts a mark, because braces of the data are written as
                // {lcub} and {rcub}, so a closing one must follow. From {U+001B} the digits 001B
                // are read as hexadecimal and give the character 0x1B. A mark with an unknown name
                // adds nothing, and the comparison with the source then fails.
                const qsizetype end = data.indexOf(u'}', i);
                const QString name = data.mid(i + 1, end - i - 1);
                if (name == u"dollar")
                    out += u'$';
                else if (name == u"lcub")
                    out += u'{';
                else if (name == u"rcub")
                    out += u'}';
                else if (name == u"bsol")
                    out += u'\\';
                else if (name.startsWith(u"U+"))
                    out += QChar(char16_t(name.mid(2).toUInt(nullptr, 16)));
                i = end;
            } else {
                out += data[i];
            }
        }
        return out;
    };
    QStringList fields;
    // A line is an equals sign, a tag, two blanks and the data, so the tag starts at 1 and the
    // data at 6. The empty line after each record is passed over.
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QString tag = line.mid(1, 3);
        const QString data = line.mid(6);
        // Backslashes stand for blanks in the leader, in control fields and in the two indicators,
        // but not in the rest of a data field, where blanks are written as they are. Of the leader
        // only positions 5 to 11 are kept, the same part that readFields gives.
        if (tag == u"LDR")
            fields += unescape(data, true).mid(5, 7);
        else if (tag.startsWith(u"00"))
            fields += tag + u' ' + unescape(data, true);
        else
            fields += tag + u' ' + unescape(data.left(2), true) + unescape(data.mid(2), false);
    }
    return fields;
}

// Reads MARC-in-JSON back the same way.
QStringList readJson(const QByteArray &json)
{
    QStringList fields;
    for (const QJsonValue record : QJsonDocument::fromJson(json).array()) {
        fields += record[QStringLiteral("leader")].toString().mid(5, 7);
        for (const QJsonValue field : record[QStringLiteral("fields")].toArray()) {
            // A field is an object with one name, its tag; the same holds for a subfield and its
            // code. The arrays around them keep the order and repeated tags, which one object with
            // many names could not.
            const QString tag = field.toObject().keys().value(0);
            const QJsonValue value = field[tag];
            if (value.isString()) {
                fields += tag + u' ' + value.toString();
                continue;
            }
            QString data = value[QStringLiteral("ind1")].toString() + value[QStringLiteral("ind2")].toString();
            for (const QJsonValue subfield : value[QStringLiteral("subfields")].toArray()) {
                const QString code = subfield.toObject().keys().value(0);
                // The delimiter is put back before each code, so the result has the form that
                // readFields gives.
                data += QChar(0x1F) + code + subfield[code].toString();
            }
            fields += tag + u' ' + data;
        }
    }
    return fields;
}

} // namespace

TEST(RecordExport, MnemonicTextAndJsonReadBackToTheFieldsOfTheRecords)
{
    // Characters each format escapes: "$", braces, a backslash, a control character, quotes,
    // blanks in a control field and in indicators; Cyrillic letters and a letter beyond the BMP.
    const QString tricky = QStringLiteral("Цена $5 {a} \\ \"q\" ") + QChar(0x1B) + QStringLiteral("(B ") + QString::fromUcs4(U"\U0001D11E");
    const QString text = rusmarcRecord(tricky) +
                         MakeRecord({{QStringLiteral("001"), QStringLiteral("ocm 1")},
                                     {QStringLiteral("008"), QStringLiteral("970602s1954    xx            000 0 eng d")},
                                     {QStringLiteral("245"), QStringLiteral(" 0") + Sf + QStringLiteral("aTitle") + Sf + QStringLiteral("cby me")}},
                                    QStringLiteral("nam "));
    // What the records hold, read as an open reads them, with the marks of UTF-8 the export sets.
    QStringList expected = readFields(text);
    expected.replaceInStrings(GeneralData, QString(GeneralData).replace(26, 4, QStringLiteral("50  ")));
    // Touches only the second record: its leader has "nam  22" with position 9 blank, where MARC
    // 21 marks Unicode with an a. The first record has "nam2 22" and is covered by the replacement
    // in field 100 above.
    expected.replaceInStrings(QStringLiteral("nam  22"), QStringLiteral("nam a22"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    NullProgressSink progress;
    NeverStop never;
    const auto exported = [&](ExportFormat format) {
        const QString path = dir.filePath(ExportFormatName(format));
        const ExportOutcome outcome = ExportRecords(FileText(text), format, path, QString(), {}, progress, never);
        EXPECT_EQ(outcome.written, 2);
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(readMnemonic(QString::fromUtf8(exported(ExportFormat::Mnemonic))), expected);
    EXPECT_EQ(readJson(exported(ExportFormat::MarcJson)), expected);
}
