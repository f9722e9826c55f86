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

enum class Message { None, UnknownFormat, ListsDifferThenUnknownFormat, No100a };

// What the detection does with each real file, worked out from its first record: where field
// 100 $a exists, its characters 27-30 (see SOURCES.md); MARC 21 files use 100 for the main
// entry, whose short $a holds no codes. And the character set each file is really in, with
// the code page that decodes it (MARC-8 has no converter; its Latin bytes are read as
// ISO-8859-1).
struct CorpusCase
{
    const char *file;
    Message message;
    int entry; // -2: the list keeps its entry
    const char *converter;
    int codePage;
};

constexpr int Kept = -2;

const CorpusCase corpusCases[] = {
    {"danmarc2-yaz-marc1-indlen3.marc", Message::None, 1, "ISO-8859-1", 28591},
    // '#' ends fields and records: there is no record terminator at all.
    {"isis-cp850-crlf80-hash-terminators.iso", Message::UnknownFormat, Kept, "IBM850", 850},
    {"marc21-bad-leader-10-11.mrc", Message::No100a, Kept, "ISO-8859-1", 28591},
    {"marc21-bad-oversize-field-bad-directory.mrc", Message::None, 1, "UTF-8", 65001},
    // ASCII but for one UTF-8 letter (C3 B9, "ù").
    {"marc21-bad-records-pymarc.mrc", Message::No100a, Kept, "UTF-8", 65001},
    {"marc21-cp1251-rkp-6rec.dat", Message::None, 1, "windows-1251", 1251},
    // The leader is shifted by five characters: no base address, so no directory entry stands
    // against the fields between its terminators.
    {"marc21-garbage-leader-yaz-marc4.marc", Message::ListsDifferThenUnknownFormat, Kept, "US-ASCII", 20127},
    {"marc21-iso8859-5-cyrillic-marc4k.mrc", Message::None, 1, "ISO-8859-5", 28595},
    {"marc21-marc8-cyrillic-capital-e.mrc", Message::None, 1, "ISO-8859-1", 28591},
    {"marc21-oversize-record-leader-99999-bne.mrc", Message::None, 1, "UTF-8", 65001},
    {"marc21-oversize-record-too-long-plus-2.mrc", Message::No100a, Kept, "ISO-8859-1", 28591},
    {"marc21-unordered-directory-entries.mrc", Message::None, 1, "US-ASCII", 20127},
    {"rusmarc-auth-utf8-marc4s.iso", Message::None, 1, "UTF-8", 65001},
    {"rusmarc-cp1251-nlr-test1-81rec.iso", Message::None, 0, "windows-1251", 1251},          // "0189"
    {"rusmarc-cp1251-nlr-test1-dir-order-differs.iso", Message::None, 0, "windows-1251", 1251}, // "0189"
    {"rusmarc-cp1251-nlr-test2.iso", Message::None, 0, "windows-1251", 1251},               // "0189"
    {"rusmarc-cp1251-tounb-1.iso", Message::None, 1, "windows-1251", 1251},                 // "0102"
    {"rusmarc-cp1251-tounb-2-badleader-461.iso", Message::None, 0, "windows-1251", 1251},   // "0189"
    // Subfield-code length 0: field 100 is plain text without a $a.
    {"rusmarc-cp866-viniti-zero-indlen-2rec.marc", Message::No100a, Kept, "IBM866", 866},
    {"rusmarc-cp866-viniti-zero-indlen.marc", Message::No100a, Kept, "IBM866", 866},
    {"rusmarc-utf8-declares89-urait.iso", Message::None, 0, "UTF-8", 65001},             // "89  "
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

// The code page of a list entry that the detection can choose.
int codePageOfEntry(int entry)
{
    static const int pages[] = {1251, 65001, 866, 20866};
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

TEST_F(CorpusTest, DetectionChoosesTheEntryOfField100)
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
        const int entry = c.entry == Kept ? startEntry : c.entry;
        EXPECT_EQ(options.charSetIndex(), entry);

        // Where the detected entry is the file's own character set, the buffer holds its text.
        const QByteArray bytes = readAll(path);
        const QString reference = ReferenceStoredText(Decode(bytes, c.converter));
        if (c.entry != Kept && codePageOfEntry(c.entry) == c.codePage)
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
