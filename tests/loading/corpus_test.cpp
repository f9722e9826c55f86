#include "loading/filetextloader.h"

#include "loadingtestdata.h"
#include "../corpusfolder.h"

#include "core/spans.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Corvella;
using namespace Corvella::Test;

namespace {

// A MARC 21 record declares its set in the leader: no message says it lacks 100 $a.
enum class Message { None, UnknownFormat, ListsDifferThenUnknownFormat, No100a };

// What the detection does with each real file: the entry of the set the file is really in (see
// SOURCES.md), which the declaration of its first record (100 $a characters 27-30, or the MARC 21
// leader) names or the bytes choose where it names none or one they refute; and the messages
// of the first record's reading. And the code page that decodes each file (MARC-8 has no code
// page; its Latin bytes are read as ISO-8859-1).
struct CorpusCase
{
    const char *file;
    Message message;
    int entry;
    const char *converter;
    int codePage;
};

const CorpusCase corpusCases[] = {
    {"danmarc2-yaz-marc1-indlen3.marc", Message::None, EntryIso8859_1, "ISO-8859-1", 28591},
    // '#' ends fields and records: there is no record terminator at all.
    {"isis-cp850-crlf80-hash-terminators.iso", Message::UnknownFormat, EntryDos850, "IBM850", 850},
    {"marc21-bad-leader-10-11.mrc", Message::No100a, EntryMarc8, "ISO-8859-1", 28591},
    {"marc21-bad-oversize-field-bad-directory.mrc", Message::None, EntryUtf8, "UTF-8", 65001},
    // ASCII but for one UTF-8 letter (C3 B9, "ù").
    {"marc21-bad-records-pymarc.mrc", Message::No100a, EntryUtf8, "UTF-8", 65001},
    {"marc21-cp1251-rkp-6rec.dat", Message::None, EntryWindows1251, "windows-1251", 1251},
    // The leader is shifted by five characters: no base address, so no directory entry stands
    // against the fields between its terminators.
    {"marc21-garbage-leader-yaz-marc4.marc", Message::ListsDifferThenUnknownFormat, EntryWindows1251, "US-ASCII", 20127},
    {"marc21-iso8859-5-cyrillic-marc4k.mrc", Message::None, EntryIso8859_5, "ISO-8859-5", 28595},
    {"marc21-marc8-cyrillic-capital-e.mrc", Message::None, EntryMarc8, "ISO-8859-1", 28591},
    {"marc21-oversize-record-leader-99999-bne.mrc", Message::None, EntryUtf8, "UTF-8", 65001},
    {"marc21-oversize-record-too-long-plus-2.mrc", Message::None, EntryMarc8, "ISO-8859-1", 28591},
    {"marc21-unordered-directory-entries.mrc", Message::None, EntryMarc8, "US-ASCII", 20127},
    {"rusmarc-auth-utf8-marc4s.iso", Message::None, 1, "UTF-8", 65001},
    {"rusmarc-cp1251-nlr-test1-81rec.iso", Message::None, 0, "windows-1251", 1251},          // "0189"
    {"rusmarc-cp1251-nlr-test1-dir-order-differs.iso", Message::None, 0, "windows-1251", 1251}, // "0189"
    {"rusmarc-cp1251-nlr-test2.iso", Message::None, 0, "windows-1251", 1251},               // "0189"
    {"rusmarc-cp1251-tounb-1.iso", Message::None, EntryWindows1251, "windows-1251", 1251},                 // "0102"
    {"rusmarc-cp1251-tounb-2-badleader-461.iso", Message::None, 0, "windows-1251", 1251},   // "0189"
    // Subfield-code length 0: field 100 is plain text without a $a.
    {"rusmarc-cp866-viniti-zero-indlen-2rec.marc", Message::No100a, EntryDos866, "IBM866", 866},
    {"rusmarc-cp866-viniti-zero-indlen.marc", Message::No100a, EntryDos866, "IBM866", 866},
    {"rusmarc-utf8-declares89-urait.iso", Message::None, EntryUtf8, "UTF-8", 65001},             // "89  "
    {"rusmarc-utf8-marc4s-example.iso", Message::None, 1, "UTF-8", 65001},               // "50  "
    {"rusmarc-utf8-marc4s-galsworthy-36rec.iso", Message::None, 1, "UTF-8", 65001},      // "50  "
    {"unimarc-utf8-bncf-5rec-lf-between.mrc", Message::None, 1, "UTF-8", 65001},         // "50  "
    {"unimarc-utf8-bnf-6rec.mrc", Message::None, 1, "UTF-8", 65001},                     // "0103"
    {"unimarc-utf8-fnsp-serials-3064rec.mrc", Message::None, 1, "UTF-8", 65001},         // "01  "
    {"unimarc-utf8-iccu-asimov-trailing-lf.dat", Message::None, 1, "UTF-8", 65001},      // "50  "
    {"unimarc-utf8-snk-slovak-1256rec.mrc", Message::None, 1, "UTF-8", 65001},           // "0103"
};

QString corpusPath(const char *file)
{
    return QDir(QStringLiteral(CORVELLA_CORPUS_DIR)).filePath(QString::fromUtf8(file));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The code page of a list entry that the detection can choose; 0 for the library sets.
int codePageOfEntry(int entry)
{
    static const int pages[] = {1251, 65001, 866, 20866, 65000, 1200, 1201, 0, 0, 28591, 28592, 28595, 437, 850, 852, 1250, 1252, 21866};
    return pages[entry];
}

class CorpusTest : public ::testing::Test
{
protected:
    void SetUp() override { CORVELLA_SKIP_WITHOUT_CORPUS(); }

    TextBuffer buffer;
    CharsetOptions options;
    RecordingMessageSink messages;
    CountingStopSignal stop;
    RecordDecoder decoder{messages};
    NullBusyIndicator busy;
    FileTextLoader loader{buffer, options, decoder, messages, busy, stop};
};

} // namespace

TEST_F(CorpusTest, EveryFileHasAnExpectation)
{
    const QStringList files = QDir(QStringLiteral(CORVELLA_CORPUS_DIR)).entryList(QDir::Files);
    for (const QString &file : files) {
        if (file.endsWith(QStringLiteral(".md")))
            continue;
        const bool listed = std::any_of(std::begin(corpusCases), std::end(corpusCases),
                                        [&](const CorpusCase &c) { return file == QLatin1String(c.file); });
        EXPECT_TRUE(listed) << file.toStdString();
    }
}

TEST_F(CorpusTest, DetectionChoosesTheSetEachFileIsIn)
{
    const int startEntry = 6;
    for (const CorpusCase &c : corpusCases) {
        SCOPED_TRACE(c.file);
        const QString path = corpusPath(c.file);
        ASSERT_TRUE(QFile::exists(path));
        messages.messages.clear();
        options.setCharSetIndex(startEntry);
        loader.LoadFileText(path);

        QStringList expected;
        if (c.message == Message::ListsDifferThenUnknownFormat)
            expected << QString::fromUtf16(MessageListsDiffer);
        if (c.message == Message::UnknownFormat || c.message == Message::ListsDifferThenUnknownFormat)
            expected << QString::fromUtf16(MessageUnknownFormat);
        else if (c.message == Message::No100a)
            expected << QString::fromUtf16(MessageNoField100a);
        EXPECT_EQ(messages.messages, expected);
        const int entry = c.entry;
        EXPECT_EQ(options.charSetIndex(), entry);

        // Where the detected entry is the file's own character set, the buffer holds its text.
        const QByteArray bytes = readAll(path);
        const QString reference = ReferenceStoredText(Decode(bytes, c.converter));
        if (codePageOfEntry(c.entry) == c.codePage)
            EXPECT_EQ(buffer.text().toString(), reference);
        else
            EXPECT_EQ(buffer.text().toString(), DecodeBytes(bytes, entry));
    }
}

TEST_F(CorpusTest, RecordsDecodeInTheFilesOwnCharacterSet)
{
    options.setAutodetect(false);
    options.setUseCodePage(true);
    for (const CorpusCase &c : corpusCases) {
        SCOPED_TRACE(c.file);
        const QString path = corpusPath(c.file);
        options.setCodePage(c.codePage);
        loader.LoadFileText(path);
        const QByteArray bytes = readAll(path);
        ASSERT_FALSE(bytes.isEmpty());

        // The first record, from its own bytes alone.
        const qsizetype terminator = bytes.indexOf('\x1D');
        if (terminator > 0) {
            const QString record = ReferenceStoredText(Decode(bytes.first(terminator), c.converter));
            EXPECT_EQ(FirstRecordText(buffer.text().toString()), record);
            EXPECT_FALSE(record.isEmpty());
        }
        EXPECT_EQ(buffer.text().toString(), ReferenceStoredText(Decode(bytes, c.converter)));
        EXPECT_FALSE(buffer.text().toString().contains(QChar(0xFFFD))) << "the file is not all in " << c.converter;
    }
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(CorpusTest, CyrillicTextReadsAsWords)
{
    // Two spot checks by eye from the files: a title of the National Library of Russia test
    // file (windows-1251) and the VINITI record (cp866).
    options.setAutodetect(false);
    options.setUseCodePage(true);
    options.setCodePage(1251);
    loader.LoadFileText(corpusPath("rusmarc-cp1251-nlr-test2.iso"));
    EXPECT_TRUE(buffer.text().toString().contains(QString::fromUtf8("Светильник Сибири"))) << buffer.text().toString().left(400).toStdString();
    options.setCodePage(866);
    loader.LoadFileText(corpusPath("rusmarc-cp866-viniti-zero-indlen.marc"));
    EXPECT_TRUE(buffer.text().toString().contains(QString::fromUtf8("Организатором семинара"))) << buffer.text().toString().left(400).toStdString();
}
