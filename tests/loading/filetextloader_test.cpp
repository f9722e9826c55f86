#include "loading/filetextloader.h"

#include "loadingtestdata.h"

#include "../withoutwaiting.h"
#include "core/error.h"
#include "core/spans.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>
#include <tuple>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Corvella;
using namespace Corvella::Test;

namespace {

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

const QString UnknownFormat = QString::fromUtf16(MessageUnknownFormat);
const QString No100a = QString::fromUtf16(MessageNoField100a);
const std::vector<bool> BusyOnce{true, false};

// Records in windows-1251 (field 100) to more than 9 million characters: three 4 MiB chunks
// of a single-byte file, more of the others.
QString ManyRecords()
{
    const QString record = RusmarcRecord(SubfieldA(Data100(U("0189"))));
    QString text;
    while (text.size() < (qsizetype(9) << 20))
        text += record;
    return text;
}

class FileTextLoaderTest : public ::testing::Test
{
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = WriteFile(dir.path(), name, bytes);
        EXPECT_FALSE(path.isEmpty());
        return path;
    }

    // Loads with detection on; the list starts at startEntry.
    void detect(const QString &path, int startEntry)
    {
        options.setCharSetIndex(startEntry);
        loader.LoadFileText(path);
    }

    QTemporaryDir dir;
    TextBuffer buffer;
    CharsetOptions options;
    RecordingMessageSink messages;
    CountingStopSignal events;
    RecordDecoder decoder{messages};
    const DirectoryList &directory = decoder.directoryList();
    const FieldTable &table = decoder.fieldTable();
    RecordingBusyIndicator busy;
    FileTextLoader loader{buffer, options, decoder, messages, busy, events};
};

} // namespace

TEST(CharSetEntryForCodes, LaterTestsWinWhicheverPositionHoldsTheCode)
{
    const struct
    {
        const char *codes;
        int entry;
    } cases[] = {
        {"8950", 1}, {"5089", 1}, {"7999", 3}, {"9979", 3}, {"7950", 2}, {"5079", 2}, {"8979", 2},
        {"89  ", 0}, {"  89", 0}, {"0189", 0}, {"50  ", 1}, {"  79", 2}, {"99  ", 3}, {"0101", 1},
        {"    ", 1}, {"8 9 ", 1}, {"9899", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codes);
        EXPECT_EQ(CharSetEntryForCodes(Data100(QString::fromLatin1(c.codes))), c.entry);
    }
}

TEST(CharSetEntryForCodes, ShortDataHoldsNoCodeOrOnlyTheFirst)
{
    const QString prefix = Data100(QString()).first(26);
    EXPECT_EQ(CharSetEntryForCodes(QString()), 1);
    EXPECT_EQ(CharSetEntryForCodes(prefix), 1);
    EXPECT_EQ(CharSetEntryForCodes(prefix + u'8'), 1);
    EXPECT_EQ(CharSetEntryForCodes(prefix + U("89")), 0);
    EXPECT_EQ(CharSetEntryForCodes(prefix + U("019")), 1);
    EXPECT_EQ(CharSetEntryForCodes(prefix + U("0199")), 3);
}

TEST_F(FileTextLoaderTest, DetectionChoosesTheEntryOfTheCodesAndStoresTheFileWithIt)
{
    const struct
    {
        const char *codes;
        int entry;
        const char *written; // how the file is written
        const char *read;    // how the chosen entry reads it
    } cases[] = {
        {"0189", 0, "windows-1251", "windows-1251"},
        {"8950", 1, "UTF-8", "UTF-8"},
        {"50  ", 1, "UTF-8", "UTF-8"},
        {"7901", 2, "IBM866", "IBM866"},
        {"7999", 3, "KOI8-R", "KOI8-R"},
        {"0101", 1, "UTF-8", "UTF-8"},
        // The bytes overrule codes they plainly refute: a valid UTF-8 file that says
        // windows-1251 is read as UTF-8.
        {"89  ", 1, "UTF-8", "UTF-8"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codes);
        const QString text = RusmarcRecord(SubfieldA(Data100(QString::fromLatin1(c.codes)))).repeated(2);
        const QByteArray bytes = Encode(text, c.written);
        const QString path = write(QStringLiteral("detect%1.iso").arg(++n), bytes);
        messages.messages.clear();
        detect(path, 5);
        EXPECT_TRUE(messages.messages.isEmpty());
        EXPECT_EQ(options.charSetIndex(), c.entry);
        EXPECT_EQ(buffer.text().toString(), Decode(bytes, c.read));
    }
}

TEST_F(FileTextLoaderTest, ShortSubfieldChoosesUtf8WithoutMessage)
{
    const QString text = RusmarcRecord(SubfieldA(U("20240101d2024    k  y0rus")));
    detect(write("short.iso", text.toUtf8()), 0);
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(options.charSetIndex(), 1);
    EXPECT_EQ(buffer.text().toString(), text);
}

TEST_F(FileTextLoaderTest, CodesComeFromTheLastSubfieldAOfTheFirstField100)
{
    const QString twoA = SubfieldA(Data100(U("9999"))) + QChar(SubfieldDelimiter) + u'b' + U("x")
        + QChar(SubfieldDelimiter) + u'a' + Data100(U("79  "));
    detect(write("twoa.iso", Encode(RusmarcRecord(twoA), "IBM866")), 0);
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(options.charSetIndex(), 2);

    // Two fields 100: only the first counts, also when the fields are sorted by tag.
    const QString twoFields = RecordText({{U("100"), SubfieldA(Data100(U("0189")))},
                                          {U("200"), SubfieldA(U("Заглавие"))},
                                          {U("100"), SubfieldA(Data100(U("0199")))}});
    for (bool sorted : {true, false}) {
        decoder.setSortByTag(sorted);
        detect(write("twofields.iso", Encode(twoFields, "windows-1251")), 5);
        EXPECT_EQ(options.charSetIndex(), 0);
        EXPECT_EQ(buffer.text().toString(), twoFields);
    }
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(FileTextLoaderTest, FailedDetectionSaysWhyAndTheBytesChooseNotTheEntryBefore)
{
    const QString cyrillic = U("Заглавие");
    const QString listsDiffer = QString::fromUtf16(MessageListsDiffer);
    const struct
    {
        const char *name;
        QString text;
        QStringList messages;
    } cases[] = {
        {"no record terminator", RusmarcRecord(SubfieldA(Data100(U("0150")))).chopped(1), {UnknownFormat}},
        {"terminator first", QChar(RecordTerminator) + RusmarcRecord(SubfieldA(Data100(U("0150")))), {UnknownFormat}},
        {"no directory", U("garbage text ") + cyrillic + QChar(RecordTerminator), {UnknownFormat}},
        // No base address where the leader should hold it: the fields stand against no entry.
        {"leader shifted by five characters", U("12345") + RusmarcRecord(SubfieldA(Data100(U("0150")))),
         {listsDiffer, UnknownFormat}},
        {"no field 100", RecordText({{U("001"), U("1")}, {U("200"), SubfieldA(cyrillic)}}), {No100a}},
        {"field 100 without $a",
         RecordText({{U("100"), U("  ") + QChar(SubfieldDelimiter) + U("b") + Data100(U("0150"))}}), {No100a}},
        {"field 100 with an empty last $a",
         RecordText({{U("100"), SubfieldA(Data100(U("0150"))) + QChar(SubfieldDelimiter) + u'a'}}), {No100a}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The page whose letters the bytes make is used, whatever entry the list held before.
        for (const auto &[before, used, converter] : {std::tuple{2, 0, "windows-1251"}, std::tuple{0, 2, "IBM866"}}) {
            messages.messages.clear();
            busy.changes.clear();
            detect(write("failed.iso", Encode(c.text, converter)), before);
            EXPECT_EQ(messages.messages, c.messages);
            // A record with nothing above ASCII reads the same in any of them: windows-1251.
            const bool ascii = std::all_of(c.text.begin(), c.text.end(), [](QChar ch) { return ch.unicode() < 0x80; });
            EXPECT_EQ(options.charSetIndex(), ascii ? 0 : used);
            EXPECT_EQ(buffer.text().toString(), c.text);
            EXPECT_EQ(busy.changes, BusyOnce);
        }
    }
}

TEST_F(FileTextLoaderTest, Utf16FileWithDetectionIsReadByItsByteOrderMark)
{
    const QString text = RusmarcRecord(SubfieldA(Data100(U("0150"))));
    const QByteArray le = QByteArray("\xFF\xFE") + Encode(text, "UTF-16LE");
    const QByteArray be = QByteArray("\xFE\xFF") + Encode(text, "UTF-16BE");
    const QString lePath = write("le.iso", le);
    const QString bePath = write("be.iso", be);

    detect(lePath, 5);
    EXPECT_EQ(messages.messages, QStringList{UnknownFormat});
    EXPECT_EQ(options.charSetIndex(), 5);
    EXPECT_EQ(buffer.text().toString(), text);

    messages.messages.clear();
    detect(bePath, 6);
    EXPECT_EQ(messages.messages, QStringList{UnknownFormat});
    EXPECT_EQ(buffer.text().toString(), text);

    // Whatever entry the list held before.
    messages.messages.clear();
    detect(lePath, 0);
    EXPECT_EQ(messages.messages, QStringList{UnknownFormat});
    EXPECT_EQ(options.charSetIndex(), 5);
    EXPECT_EQ(buffer.text().toString(), text);
    detect(bePath, 0);
    EXPECT_EQ(options.charSetIndex(), 6);
}

namespace {

// A MARC 21 bibliographic record (008 of fixed data, 100 a personal name) whose leader/09 is
// coding, with title; bytes are its text written as converter writes it, or, for "bytes", as
// the Latin-1 units of title stand (the raw bytes of MARC-8 or ISO 5426).
QByteArray Marc21Bytes(QChar coding, const QString &title, const char *converter, bool with100 = true)
{
    std::vector<TestField> fields{{U("001"), U("1")}, {U("008"), U("240101s2024    xx            000 0 rus d")}};
    if (with100)
        fields.push_back({U("100"), U("1 ") + QChar(SubfieldDelimiter) + U("aТолстой, Лев Николаевич")});
    fields.push_back({U("245"), U("10") + QChar(SubfieldDelimiter) + u'a' + title});
    QString text = RecordText(fields).repeated(2);
    text[9] = coding;
    const qsizetype second = text.indexOf(QChar(RecordTerminator)) + 1;
    text[second + 9] = coding;
    return qstrcmp(converter, "bytes") == 0 ? text.toLatin1() : Encode(text, converter);
}

// A RUSMARC record with the codes in 100 $a, or none, and title, written as Marc21Bytes does.
QByteArray UnimarcBytes(const char *codes, const QString &title, const char *converter)
{
    std::vector<TestField> fields{{U("001"), U("1")}};
    if (codes)
        fields.push_back({U("100"), SubfieldA(Data100(QString::fromLatin1(codes)))});
    fields.push_back({U("200"), SubfieldA(title)});
    const QString text = RecordText(fields).repeated(2);
    return qstrcmp(converter, "bytes") == 0 ? text.toLatin1() : Encode(text, converter);
}

} // namespace

// Each row of the detection: what the record's format declares (100 $a, or the MARC 21 leader),
// then the bytes where it declares nothing or what they plainly refute; never the set of the
// file opened before (the list starts at an entry no row uses).
TEST_F(FileTextLoaderTest, DetectionTakesTheFormatsDeclarationCheckedAgainstTheBytes)
{
    const QString russian = U("Война и мир: роман в четырех томах");
    const QString marc8Latin = QString::fromLatin1("D\xE8usseldorf, K\xE8oln und M\xE8unster");
    const QString marc8Cyrillic = QString::fromLatin1("\x1B(NwOJNA I MIR\x1B(B 1869");
    const QString iso5426Latin = QString::fromLatin1("D\xC9usseldorf, K\xC9oln und M\xC9unster");
    const QString latin1 = U("Påske på Færøerne og søndag");
    const struct
    {
        const char *what;
        QByteArray bytes;
        int entry;
        CharSetFindings::Choice why;
        QString title; // in the text, where given
    } cases[] = {
        {"MARC 21, leader/09 a, no 100, UTF-8", Marc21Bytes(u'a', russian, "UTF-8", false), EntryUtf8,
         CharSetFindings::Choice::None, russian},
        {"MARC 21, leader/09 blank, MARC-8 marks before their letters", Marc21Bytes(u' ', marc8Latin, "bytes"),
         EntryMarc8, CharSetFindings::Choice::None, U("Düsseldorf, Köln und Münster")},
        {"MARC 21, leader/09 blank, MARC-8 escapes to Cyrillic", Marc21Bytes(u' ', marc8Cyrillic, "bytes"), EntryMarc8,
         CharSetFindings::Choice::None, U("Война и мир 1869")},
        {"MARC 21, leader/09 blank, windows-1251 bytes, a name in 100 $a", Marc21Bytes(u' ', russian, "windows-1251"),
         EntryWindows1251, CharSetFindings::Choice::Letters, russian},
        {"MARC 21, leader/09 blank, ISO-8859-5 bytes", Marc21Bytes(u' ', russian, "ISO-8859-5"), EntryIso8859_5,
         CharSetFindings::Choice::Letters, russian},
        {"MARC 21, leader/09 a, windows-1251 bytes", Marc21Bytes(u'a', russian, "windows-1251"), EntryWindows1251,
         CharSetFindings::Choice::Letters, russian},
        {"UNIMARC 0103, ISO 5426 marks before their letters", UnimarcBytes("0103", iso5426Latin, "bytes"), EntryIso5426,
         CharSetFindings::Choice::None, U("Düsseldorf, Köln und Münster")},
        {"UNIMARC 0103, valid UTF-8", UnimarcBytes("0103", latin1, "UTF-8"), EntryUtf8, CharSetFindings::Choice::ValidUtf8,
         latin1},
        {"RUSMARC 0400, a code the list lacks, windows-1251", UnimarcBytes("0400", russian, "windows-1251"),
         EntryWindows1251, CharSetFindings::Choice::Letters, russian},
        {"RUSMARC 0400, a code the list lacks, UTF-8 as always", UnimarcBytes("0400", russian, "UTF-8"), EntryUtf8,
         CharSetFindings::Choice::None, russian},
        {"RUSMARC 99, KOI8-R as declared", UnimarcBytes("0199", russian, "KOI8-R"), EntryKoi8r,
         CharSetFindings::Choice::None, russian},
        {"RUSMARC 89, dos-866 bytes", UnimarcBytes("0189", russian, "IBM866"), EntryDos866,
         CharSetFindings::Choice::Letters, russian},
        {"no 100, dos-866", UnimarcBytes(nullptr, russian, "IBM866"), EntryDos866, CharSetFindings::Choice::Letters,
         russian},
        {"no 100, KOI8-R", UnimarcBytes(nullptr, russian, "KOI8-R"), EntryKoi8r, CharSetFindings::Choice::Letters,
         russian},
        {"no 100, ISO-8859-1", UnimarcBytes(nullptr, latin1, "ISO-8859-1"), EntryIso8859_1,
         CharSetFindings::Choice::Letters, latin1},
        {"no 100, dos-850", UnimarcBytes(nullptr, latin1, "IBM850"), EntryDos850, CharSetFindings::Choice::Letters,
         latin1},
        {"no 100, MARC-8 marks before their letters", UnimarcBytes(nullptr, marc8Latin, "bytes"), EntryMarc8,
         CharSetFindings::Choice::MarksBeforeLetters, U("Düsseldorf, Köln und Münster")},
        {"no 100, MARC-8 escapes", UnimarcBytes(nullptr, marc8Cyrillic, "bytes"), EntryMarc8,
         CharSetFindings::Choice::Marc8Escapes, U("Война и мир 1869")},
        {"no 100, nothing above ASCII", UnimarcBytes(nullptr, U("War and peace"), "bytes"), EntryWindows1251,
         CharSetFindings::Choice::None, U("War and peace")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        detect(write("declared.iso", c.bytes), EntryKoi8u);
        EXPECT_EQ(options.charSetIndex(), c.entry);
        EXPECT_TRUE(buffer.text().toString().contains(c.title)) << buffer.text().toString().toStdString();
    }
    // Why, as the problems list says it, from the findings of the load.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        options.setCharSetIndex(EntryKoi8u);
        EXPECT_EQ(loader.LoadFileText(write("why.iso", c.bytes)).charSet.choice, c.why);
    }
}

// Valid UTF-8 but for one bad sequence stays UTF-8, and the findings say where the fault is.
TEST_F(FileTextLoaderTest, OneBadSequenceInUtf8KeepsUtf8AndTellsWhere)
{
    QByteArray bytes = UnimarcBytes("50  ", U("Война и мир").repeated(20), "UTF-8");
    const qsizetype bad = bytes.indexOf("\xD0\xBE");
    bytes[bad + 1] = 'x';
    options.setCharSetIndex(EntryKoi8u);
    const LoadFindings found = loader.LoadFileText(write("onebad.iso", bytes));
    EXPECT_EQ(options.charSetIndex(), EntryUtf8);
    EXPECT_EQ(found.charSet.choice, CharSetFindings::Choice::KeptUtf8);
    EXPECT_EQ(found.charSet.utf8.firstFault, bad);
    EXPECT_EQ(found.charSet.utf8.faults, 1);
}

// The same file opens the same way whatever was open before: a file that declares nothing,
// opened after one in another set, is read in its own.
TEST_F(FileTextLoaderTest, AFileOpenedAfterAnotherInADifferentSetIsReadInItsOwn)
{
    const QString russian = U("Война и мир: роман в четырех томах");
    const QString koi8 = write("koi8.iso", UnimarcBytes("0199", russian, "KOI8-R"));
    const QString undeclared = write("cp1251.iso", UnimarcBytes(nullptr, russian, "windows-1251"));
    for (const QString &first : {koi8, undeclared}) {
        loader.LoadFileText(first);
        loader.LoadFileText(undeclared);
        EXPECT_EQ(options.charSetIndex(), EntryWindows1251);
        EXPECT_TRUE(buffer.text().toString().contains(russian));
    }
}

TEST_F(FileTextLoaderTest, FieldTableHoldsTheFirstRecordAfterDetection)
{
    const QString first = RusmarcRecord(SubfieldA(Data100(U("0189"))));
    const QString second = RecordText({{U("001"), U("2")}});
    detect(write("table.iso", Encode(first + second, "windows-1251")), 1);
    ASSERT_EQ(table.fieldCount(), 3);
    EXPECT_EQ(table.cell(FieldTable::CodeF, 2), U("100"));
    EXPECT_EQ(table.cell(FieldTable::ValF, 3), SubfieldA(U("Война и мир")));
}

TEST_F(FileTextLoaderTest, LineBreaksAndNulOfTheFileAreStoredByTheBufferRule)
{
    const QString record = RusmarcRecord(SubfieldA(Data100(U("0189"))));
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString stored;
    } cases[] = {
        {"lone LF after each record", Encode(record + u'\n' + record + u'\n', "windows-1251"),
         record + U("\r\n") + record + U("\r\n")},
        {"lone CR after each record", Encode(record + u'\r' + record + u'\r', "windows-1251"),
         record + U("\r\n") + record + U("\r\n")},
        {"CR LF kept", Encode(record + U("\r\n") + record, "windows-1251"), record + U("\r\n") + record},
        {"cut at NUL", Encode(record, "windows-1251") + QByteArray(1, '\0') + Encode(record, "windows-1251"),
         record},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages.messages.clear();
        detect(write("breaks.iso", c.bytes), 1);
        EXPECT_TRUE(messages.messages.isEmpty());
        EXPECT_EQ(options.charSetIndex(), 0);
        EXPECT_EQ(buffer.text().toString(), c.stored);
    }
}

TEST_F(FileTextLoaderTest, ABigFileChecksForAStopBetweenChunksAndStopsWhenAsked)
{
    // Files of more than two 4 MiB chunks in each kind of character set: a stop is checked after
    // the first chunk, which this thread decodes whatever a second thread does, and at the end.
    // A stop asked for at the first check ends the load there, with nothing stored.
    const QString text = ManyRecords();
    options.setAutodetect(false);
    const struct
    {
        int entry;
        const char *converter;
    } cases[] = {{0, "windows-1251"}, {1, "UTF-8"}, {4, "UTF-7"}, {5, "UTF-16LE"}, {6, "UTF-16BE"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.converter);
        options.setCharSetIndex(c.entry);
        const QString path = write("big.iso", Encode(text, c.converter));
        events.calls = 0;
        loader.LoadFileText(path);
        EXPECT_EQ(buffer.text().toString(), text);
        EXPECT_GE(events.calls, 2);

        events.calls = 0;
        events.stopAfter = 0;
        busy.changes.clear();
        EXPECT_THROW(loader.LoadFileText(path), Cancelled);
        events.stopAfter = -1;
        EXPECT_EQ(events.calls, 1);
        EXPECT_TRUE(buffer.text().isEmpty());
        EXPECT_EQ(busy.changes, BusyOnce);
    }
}

TEST_F(FileTextLoaderTest, EachListEntryDecodesTheFileWhenDetectionIsOff)
{
    options.setAutodetect(false);
    const QString text = RusmarcRecord(SubfieldA(Data100(U("0150")))) + U("\r\nЁё");
    const struct
    {
        int entry;
        QByteArray bytes;
    } cases[] = {
        {-1, Encode(text, "windows-1251")},
        {0, Encode(text, "windows-1251")},
        {1, Encode(text, "UTF-8")},
        {1, QByteArray("\xEF\xBB\xBF") + Encode(text, "UTF-8")},
        {2, Encode(text, "IBM866")},
        {3, Encode(text, "KOI8-R")},
        {4, Encode(text, "UTF-7")},
        {5, Encode(text, "UTF-16LE")},
        {5, QByteArray("\xFF\xFE") + Encode(text, "UTF-16LE")},
        {6, Encode(text, "UTF-16BE")},
        {6, QByteArray("\xFE\xFF") + Encode(text, "UTF-16BE")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        options.setCharSetIndex(c.entry);
        loader.LoadFileText(write("entry.iso", c.bytes));
        EXPECT_EQ(buffer.text().toString(), text);
    }
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(table.fieldCount(), 0);
}

TEST_F(FileTextLoaderTest, ExplicitCodePageWinsOverTheListAndNeverSkipsAMark)
{
    options.setAutodetect(false);
    options.setUseCodePage(true);
    options.setCharSetIndex(1);
    const QString text = U("Съешь ещё\r\n");
    const struct
    {
        int codePage;
        QByteArray bytes;
        QString stored;
    } cases[] = {
        {866, Encode(text, "IBM866"), text},
        {20866, Encode(text, "KOI8-R"), text},
        {28595, Encode(text, "ISO-8859-5"), text},
        {1251, Encode(text, "windows-1251"), text},
        {0, Encode(text, "windows-1251"), text},
        {4242, Encode(text, "windows-1251"), text},
        {65001, QByteArray("\xEF\xBB\xBF") + text.toUtf8(), QChar(0xFEFF) + text},
        {1200, QByteArray("\xFF\xFE") + Encode(text, "UTF-16LE"), QChar(0xFEFF) + text},
        // A negative number is no error: the list's entry (UTF-8, mark skipped) decodes.
        {-1, QByteArray("\xEF\xBB\xBF") + text.toUtf8(), text},
        {-866, text.toUtf8(), text},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codePage);
        options.setCodePage(c.codePage);
        loader.LoadFileText(write("page.iso", c.bytes));
        EXPECT_EQ(buffer.text().toString(), c.stored);
    }
    EXPECT_TRUE(messages.messages.isEmpty());

    // Back in the state "list" the number is not used.
    options.setUseCodePage(false);
    options.setCodePage(866);
    loader.LoadFileText(write("list.iso", text.toUtf8()));
    EXPECT_EQ(buffer.text().toString(), text);
}

TEST_F(FileTextLoaderTest, DetectionIgnoresTheCodePageBox)
{
    // Checked from the program while detection is on, the box changes nothing.
    options.setUseCodePage(true);
    options.setCodePage(866);
    const QString text = RusmarcRecord(SubfieldA(Data100(U("0150"))));
    detect(write("utf8.iso", text.toUtf8()), 0);
    EXPECT_EQ(options.charSetIndex(), 1);
    EXPECT_EQ(buffer.text().toString(), text);
}

TEST_F(FileTextLoaderTest, MissingFileLeavesTheBufferEmptyAndNothingBusy)
{
    loader.LoadFileText(write("first.iso", "some text"));
    ASSERT_EQ(buffer.text().toString(), U("some text"));
    busy.changes.clear();
    messages.messages.clear();
    // A path through a file, as if it were a folder, leads nowhere too.
    for (const QString &path : {QDir(dir.path()).filePath("missing.iso"), QString(),
                                QDir(dir.path()).filePath("first.iso/inside.iso")}) {
        loader.LoadFileText(path);
        EXPECT_TRUE(buffer.text().isEmpty());
        EXPECT_TRUE(busy.changes.empty());
        EXPECT_TRUE(messages.messages.isEmpty());
    }
}

TEST_F(FileTextLoaderTest, EmptyFileAndFileOfNulsStoreNothing)
{
    for (const QByteArray &bytes : {QByteArray(), QByteArray(4096, '\0'), QByteArray("\xEF\xBB\xBF")}) {
        messages.messages.clear();
        busy.changes.clear();
        detect(write("empty.iso", bytes), 1);
        EXPECT_TRUE(buffer.text().isEmpty());
        EXPECT_EQ(messages.messages, QStringList{UnknownFormat});
        EXPECT_EQ(busy.changes, BusyOnce);
    }
}

TEST_F(FileTextLoaderTest, UnreadablePathThrowsErrorNamingItAndEndsTheBusyState)
{
    loader.LoadFileText(write("good.iso", "previous text"));
    ASSERT_EQ(buffer.text().toString(), U("previous text"));

    // A folder named like a file exists at its path but cannot be read as one.
    const QString folder = QDir(dir.path()).filePath("x.iso");
    ASSERT_TRUE(QDir().mkpath(folder));
    // /proc/self/mem opens, but reading it from its start fails with an I/O error.
    QStringList unreadable{folder, QStringLiteral("/proc/self/mem")};
    // A file without read permission is unreadable unless the tests run with full rights.
    const QString locked = write("locked.iso", "secret");
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    if (!QFile(locked).open(QIODevice::ReadOnly))
        unreadable << locked;

    for (const QString &path : unreadable) {
        SCOPED_TRACE(path.toStdString());
        for (bool detection : {true, false}) {
            options.setAutodetect(detection);
            busy.changes.clear();
            messages.messages.clear();
            try {
                loader.LoadFileText(path);
                ADD_FAILURE() << "no error";
            } catch (const Error &e) {
                EXPECT_TRUE(e.text().contains(path)) << e.what();
                // The system's reason follows the path.
                EXPECT_GT(e.text().size(), path.size() + 30) << e.what();
            }
            EXPECT_EQ(busy.changes, BusyOnce);
            EXPECT_TRUE(messages.messages.isEmpty());
            // The buffer was emptied first and no store succeeded since.
            EXPECT_TRUE(buffer.text().isEmpty());
        }
    }
}

TEST_F(FileTextLoaderTest, FifosDevicesAndLinksToThemAreRefusedWithoutWaitingOrReading)
{
    // A FIFO would hold the open until a writer came; /dev/zero would be read until memory ran
    // out. Both are refused at once, named in the error, whatever the decoding.
    loader.LoadFileText(write("good.iso", "previous text"));
    const QString fifo = QDir(dir.path()).filePath("fifo.iso");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString linkToFifo = QDir(dir.path()).filePath("fifo-link.iso");
    const QString linkToZero = QDir(dir.path()).filePath("zero-link.iso");
    ASSERT_TRUE(QFile::link(fifo, linkToFifo));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), linkToZero));
    for (const QString &path : {fifo, linkToFifo, linkToZero, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        for (bool detection : {true, false}) {
            options.setAutodetect(detection);
            busy.changes.clear();
            withoutWaitingOn(fifo, [&] {
                try {
                    loader.LoadFileText(path);
                    ADD_FAILURE() << "no error";
                } catch (const Error &e) {
                    EXPECT_TRUE(e.text().contains(path)) << e.what();
                    EXPECT_TRUE(e.text().contains(QStringLiteral("не обычный файл"))) << e.what();
                }
            });
            EXPECT_EQ(busy.changes, BusyOnce);
            EXPECT_TRUE(buffer.text().isEmpty());
        }
    }
}

TEST_F(FileTextLoaderTest, NameTooLongIsReportedWithTheSystemsReason)
{
    // The system cannot look such a path up; it is no missing file, and the error says why.
    const QString path = QDir(dir.path()).filePath(QString(300, u'a') + QStringLiteral(".iso"));
    busy.changes.clear();
    try {
        loader.LoadFileText(path);
        ADD_FAILURE() << "no error";
    } catch (const Error &e) {
        EXPECT_TRUE(e.text().contains(path)) << e.what();
        EXPECT_TRUE(e.text().contains(SystemErrorReason(ENAMETOOLONG).text())) << e.what();
        // The reason is known by its key, so the window can tell it in the interface language.
        ASSERT_TRUE(e.reason().has_value());
        EXPECT_EQ(e.reason()->key, QStringLiteral("ENAMETOOLONG"));
    }
    EXPECT_EQ(busy.changes, BusyOnce);
}

TEST_F(FileTextLoaderTest, TextCutAtNulIsFoundWithItsPlaceAndTheBytesNotShown)
{
    // Two records, a NUL in the middle of the second after a lone LF (which the text widens):
    // the text keeps what comes before the NUL, and the load tells where the text ends, where
    // the NUL is in the file and how many bytes are not shown, in every decoding.
    const QString record = RusmarcRecord(SubfieldA(Data100(U("0189"))));
    const QString before = record + record.first(40) + U("x\n");
    const QString after = U("y") + record.sliced(40);
    const struct
    {
        int entry;
        const char *converter;
        qsizetype runMark; // UTF-7 writes the NUL as a run: "+" comes before its first byte
    } cases[] = {{0, "windows-1251", 0}, {2, "IBM866", 0}, {1, "UTF-8", 0},
                 {4, "UTF-7", 1},        {5, "UTF-16LE", 0}, {6, "UTF-16BE", 0}};
    options.setAutodetect(false);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.converter);
        options.setCharSetIndex(c.entry);
        const QByteArray bytes = Encode(before + QChar(0) + after, c.converter);
        const qint64 offset = Encode(before, c.converter).size() + c.runMark;
        const LoadFindings found = loader.LoadFileText(write("cut.iso", bytes));
        EXPECT_EQ(buffer.text().toString(), ReferenceStoredText(before));
        ASSERT_TRUE(found.cutAtNul.has_value());
        EXPECT_EQ(found.cutAtNul->textPosition, ReferenceStoredText(before).size());
        EXPECT_EQ(found.cutAtNul->byteOffset, offset);
        EXPECT_EQ(found.cutAtNul->bytesNotShown, bytes.size() - offset);

        // Without the NUL nothing is cut.
        EXPECT_FALSE(loader.LoadFileText(write("whole.iso", Encode(before + after, c.converter))).cutAtNul);
    }
    // A NUL as the very first byte leaves no text and shows nothing of the file.
    options.setCharSetIndex(0);
    const LoadFindings first = loader.LoadFileText(write("first.iso", QByteArray("\0abc", 4)));
    EXPECT_EQ(first.cutAtNul, (TextCutAtNul{0, 0, 4}));
}

TEST_F(FileTextLoaderTest, TolerantReadingLeavesOutNulsBetweenRecordsAndCutsAtOneInsideARecord)
{
    // NULs after a record terminator, among line breaks, and after the last record are left
    // out, in every decoding whose NUL is a unit of its own; the text then ends only at a NUL
    // inside a record, whose place in the file the load still tells.
    const QString record = RusmarcRecord(SubfieldA(Data100(U("0189"))));
    const QChar nul(0);
    const QString gaps = record + nul + U("\r\n") + nul + record + nul + nul;
    const QString inside = record + nul + record.first(40) + nul + record.sliced(40);
    const struct
    {
        int entry;
        const char *converter;
    } cases[] = {{0, "windows-1251"}, {2, "IBM866"}, {1, "UTF-8"}, {5, "UTF-16LE"}, {6, "UTF-16BE"}};
    options.setAutodetect(false);
    loader.setTolerant(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.converter);
        options.setCharSetIndex(c.entry);
        const qint64 first = Encode(record, c.converter).size();
        const qint64 unit = Encode(QString(nul), c.converter).size();

        LoadFindings found = loader.LoadFileText(write("gaps.iso", Encode(gaps, c.converter)));
        EXPECT_EQ(buffer.text().toString(), ReferenceStoredText(record + U("\r\n") + record));
        EXPECT_FALSE(found.cutAtNul);
        EXPECT_EQ(found.nulsSkipped, (NulsBetweenRecordsSkipped{4, first}));
        // The second record begins after the first one's terminator, where the NULs begin.
        EXPECT_EQ(RecordByteOffset(found, 1, record.size() + 2), first);

        const QByteArray bytes = Encode(inside, c.converter);
        found = loader.LoadFileText(write("inside.iso", bytes));
        EXPECT_EQ(buffer.text().toString(), ReferenceStoredText(record + record.first(40)));
        EXPECT_EQ(found.nulsSkipped, (NulsBetweenRecordsSkipped{1, first}));
        const qint64 cut = first + unit + Encode(record.first(40), c.converter).size();
        EXPECT_EQ(found.cutAtNul, (TextCutAtNul{record.size() + 40, cut, bytes.size() - cut}));
    }
    // A first NUL inside a record cuts the text there, tolerantly too; and UTF-7, which writes a
    // NUL inside a run of other characters, keeps the cut at its first NUL.
    options.setCharSetIndex(0);
    const QString early = record.first(40) + nul + record.sliced(40) + nul + record;
    LoadFindings found = loader.LoadFileText(write("early.iso", Encode(early, "windows-1251")));
    EXPECT_EQ(buffer.text().toString(), record.first(40));
    EXPECT_FALSE(found.nulsSkipped);
    EXPECT_EQ(found.cutAtNul->byteOffset, 40);
    options.setCharSetIndex(4);
    found = loader.LoadFileText(write("utf7.iso", Encode(gaps, "UTF-7")));
    EXPECT_EQ(buffer.text().toString(), ReferenceStoredText(record));
    EXPECT_FALSE(found.nulsSkipped);
    EXPECT_TRUE(found.cutAtNul);
}

TEST_F(FileTextLoaderTest, FileCutShortWhileItLoadsThrowsErrorAndStoresNothing)
{
    // Another program empties the file once its first 4 MiB are read, so the rest of its pages
    // can no longer be read: the load says so instead of ending the process. A second thread
    // may have read a single-byte file to its end before it is cut; then the load succeeds.
    class CuttingStopSignal final : public StopSignal
    {
    public:
        bool isStopRequested() const override
        {
            if (!path.isEmpty()) {
                EXPECT_TRUE(QFile::resize(std::exchange(path, QString()), 0));
            }
            return false;
        }
        mutable QString path;
    } cutter;
    FileTextLoader cutting{buffer, options, decoder, messages, busy, cutter};
    const QString text = ManyRecords();
    options.setAutodetect(false);
    const struct
    {
        int entry;
        const char *converter;
        bool alwaysCut;
    } cases[] = {{1, "UTF-8", true}, {4, "UTF-7", true}, {5, "UTF-16LE", true}, {0, "windows-1251", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.converter);
        options.setCharSetIndex(c.entry);
        const QString path = write("cut.iso", Encode(text, c.converter));
        cutter.path = path;
        busy.changes.clear();
        try {
            cutting.LoadFileText(path);
            EXPECT_FALSE(c.alwaysCut) << "no error";
            EXPECT_EQ(buffer.text().toString(), text);
        } catch (const Error &e) {
            EXPECT_TRUE(e.text().contains(path)) << e.what();
            EXPECT_TRUE(e.text().contains(QStringLiteral("изменился"))) << e.what();
            EXPECT_TRUE(buffer.text().isEmpty());
        }
        EXPECT_EQ(busy.changes, BusyOnce);
        EXPECT_TRUE(messages.messages.isEmpty());
        EXPECT_EQ(QFileInfo(path).size(), 0);
    }
    // A file that stays whole loads as ever after them.
    options.setCharSetIndex(1);
    cutting.LoadFileText(write("whole.iso", Encode(text, "UTF-8")));
    EXPECT_EQ(buffer.text().toString(), text);
}

TEST_F(FileTextLoaderTest, TheFileIsNeverWritten)
{
    const QString text = RusmarcRecord(SubfieldA(Data100(U("0189"))));
    const QString path = write("readonly.iso", Encode(text, "windows-1251"));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QDateTime modified = QFileInfo(path).lastModified();
    detect(path, 1);
    EXPECT_EQ(buffer.text().toString(), text);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), Encode(text, "windows-1251"));
}

// Guards files past 2 GB: a record, then a hole of zeros. Single-byte decodings keep the text
// before the first NUL without reading further; decodings that may make one character of each
// byte refuse the file by its size with an error naming it, before reading or allocating.
TEST_F(FileTextLoaderTest, FileLargerThanTheBufferIsCutAtItsFirstNulOrRefusedWithoutReadingIt)
{
    const qint64 size = (qint64(1) << 31) + 16;
    struct Case
    {
        const char *codes;
        const char *converter;
        bool detection;
        int entry;
        bool refused;
    };
    const Case cases[] = {
        {"0189", "windows-1251", false, 0, false},
        {"0189", "windows-1251", true, 0, false},
        {"8950", "UTF-8", false, 1, true},
        {"8950", "UTF-8", true, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.converter << (c.detection ? " with detection" : ""));
        const QString text = RusmarcRecord(SubfieldA(Data100(QString::fromLatin1(c.codes))));
        const QString path = write("huge.iso", Encode(text, c.converter));
        {
            QFile file(path);
            if (!file.resize(size) || QFileInfo(path).size() != size)
                GTEST_SKIP() << "the file system cannot make a file of " << size << " bytes";
        }
        options.setAutodetect(c.detection);
        options.setCharSetIndex(c.detection ? 3 : c.entry);
        loader.LoadFileText(write("small.iso", "previous text"));
        busy.changes.clear();
        messages.messages.clear();
        if (c.refused) {
            try {
                loader.LoadFileText(path);
                ADD_FAILURE() << "no error";
            } catch (const Error &e) {
                EXPECT_TRUE(e.text().contains(path)) << e.what();
                EXPECT_TRUE(e.text().contains(QStringLiteral("слишком велик"))) << e.what();
                // Refused by its bytes: the message says so, with both sizes in bytes, and claims
                // no length of a text that was never decoded.
                EXPECT_TRUE(e.text().contains(QStringLiteral("в нём %1 байт").arg(size))) << e.what();
                EXPECT_TRUE(e.text().contains(QStringLiteral("не больше %1 байт").arg(MaxTextUnits))) << e.what();
                EXPECT_TRUE(e.text().contains(QStringLiteral("UTF-8"))) << e.what();
                EXPECT_FALSE(e.text().contains(QStringLiteral("символов"))) << e.what();
            }
            EXPECT_TRUE(buffer.text().isEmpty());
        } else {
            loader.LoadFileText(path);
            EXPECT_EQ(buffer.text().toString(), text);
        }
        EXPECT_EQ(options.charSetIndex(), c.entry);
        EXPECT_TRUE(messages.messages.isEmpty());
        EXPECT_EQ(busy.changes, BusyOnce);
        ASSERT_TRUE(QFile::remove(path));
    }
}
