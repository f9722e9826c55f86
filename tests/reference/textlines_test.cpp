/*
 * Checks how the bytes of a text file become text, and how that text becomes lines. Sample text is
 * encoded by small helpers here, then decoded from memory or written to a temporary folder and
 * read back by path. The expected result is the same text or lines whichever encoding carried
 * them: a byte order mark decides first, then validity as UTF-8, then windows-1251. The later
 * tests cover what is reported beside the text, namely encoding, mark and damage, and the errors
 * raised for paths that cannot be read or files that are too large.
 */
#include "reference/textlines.h"

#include "core/error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Corvella;

namespace {

// Ё, ё and № are here because they lie outside the contiguous А to я run of windows-1251. The
// first letter, Б, becomes byte 0xC1 there, which never occurs in valid UTF-8, so the windows-1251
// form cannot pass for UTF-8.
const QString Russian = QStringLiteral("Блок идентификации Ёё №");

// Writes each 16-bit code unit as two bytes and adds no byte order mark, so callers put one in
// front. Б (U+0411) becomes 11 04 in little-endian order and 04 11 in big-endian order.
QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray bytes;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const char hi = char(u >> 8);
        const char lo = char(u & 0xFF);
        bytes.append(littleEndian ? lo : hi);
        bytes.append(littleEndian ? hi : lo);
    }
    return bytes;
}

// The same text in windows-1251, built from the code page's layout.
QByteArray windows1251(const QString &text)
{
    QByteArray bytes;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Letters from А to я keep their order in the code page, so an offset is enough: к
        // (U+043A) gives 0xC0 + 0x2A = 0xEA. Ё, ё and № need their own bytes. Another character
        // fails the test and adds no byte.
        if (u < 0x80)
            bytes.append(char(u));
        else if (u >= 0x0410 && u <= 0x044F)
            bytes.append(char(0xC0 + (u - 0x0410)));
        else if (u == 0x0401)
            bytes.append('\xA8');
        else if (u == 0x0451)
            bytes.append('\xB8');
        else if (u == 0x2116)
            bytes.append('\xB9');
        else
            ADD_FAILURE() << "no windows-1251 byte for U+" << std::hex << int(u);
    }
    return bytes;
}

// Returning destroys the QFile, which flushes and closes it, so the bytes are on disk before a
// caller opens the path. The check on open is EXPECT, since gtest's ASSERT macros need a function
// that returns void. The file lives as long as the caller's QTemporaryDir.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace

TEST(DecodeTextFileBytes, ByteOrderMarkOrValidityPicksTheEncoding)
{
    // The CR LF has to come back untouched: decoding leaves line ends in the text, and splitting
    // is a separate step.
    const QString text = Russian + u"\r\nabc"_qs;
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBF" + text.toUtf8()},
        {"UTF-16 LE with mark", "\xFF\xFE" + utf16(text, true)},
        {"UTF-16 BE with mark", "\xFE\xFF" + utf16(text, false)},
        {"UTF-8 without mark", text.toUtf8()},
        {"windows-1251 without mark", windows1251(text)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeTextFileBytes(c.bytes), text) << c.what;
}

TEST(DecodeTextFileBytes, MarkWinsOverContent)
{
    // Bytes that are not valid UTF-8 after a UTF-8 mark are still read as UTF-8 (with
    // replacement characters), never as windows-1251.
    const QString decoded = DecodeTextFileBytes("\xEF\xBB\xBF\xC0\xC1z");
    // In windows-1251 the byte 0xC0 is А, so finding that letter would mean the mark had been
    // overruled by the invalid bytes after it.
    EXPECT_FALSE(decoded.contains(u'А'));
    EXPECT_TRUE(decoded.endsWith(u'z'));
    // A UTF-16 mark alone gives an empty text.
    EXPECT_TRUE(DecodeTextFileBytes("\xFF\xFE").isEmpty());
}

TEST(SplitTextLines, LineEndsOfEveryKind)
{
    struct Case
    {
        QString text;
        QStringList lines;
    };
    // CR, LF and CR LF each end one line, and an end after the last line adds no empty line. In
    // "a\r\r\nb" the first CR ends "a", the CR LF after it ends an empty line, and "b" stands
    // without an end.
    const Case cases[] = {
        {u""_qs, {}},
        {u"a"_qs, {u"a"_qs}},
        {u"a\n"_qs, {u"a"_qs}},
        {u"a\r\n"_qs, {u"a"_qs}},
        {u"a\r"_qs, {u"a"_qs}},
        {u"a\nb"_qs, {u"a"_qs, u"b"_qs}},
        {u"a\rb\r\nc\nd"_qs, {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs}},
        {u"\n"_qs, {u""_qs}},
        {u"\r\n\r\n"_qs, {u""_qs, u""_qs}},
        {u"\n\r"_qs, {u""_qs, u""_qs}},   // LF then CR: two line ends
        {u"a\r\r\nb"_qs, {u"a"_qs, u""_qs, u"b"_qs}},
        {u"  x = y  \n"_qs, {u"  x = y  "_qs}}, // blanks stay
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitTextLines(c.text), c.lines) << c.text.toStdString();
}

TEST(ReadTextLines, ReadsEachEncodingIntoTheSameLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Mixes CR LF, a bare LF and a last line without an end, so splitting is tested together with
    // each encoding.
    const QString text = u"00="_qs + Russian + u"\r\n01=второй\nпоследний без конца"_qs;
    const QStringList expected = {u"00="_qs + Russian, u"01=второй"_qs, u"последний без конца"_qs};
    EXPECT_EQ(ReadTextLines(writeFile(dir, "u8bom", "\xEF\xBB\xBF" + text.toUtf8())), expected);
    EXPECT_EQ(ReadTextLines(writeFile(dir, "u16le", "\xFF\xFE" + utf16(text, true))), expected);
    EXPECT_EQ(ReadTextLines(writeFile(dir, "u16be", "\xFE\xFF" + utf16(text, false))), expected);
    EXPECT_EQ(ReadTextLines(writeFile(dir, "u8", text.toUtf8())), expected);
    EXPECT_EQ(ReadTextLines(writeFile(dir, "cp1251", windows1251(text))), expected);
    // An empty file is no error and gives no lines, not one empty line.
    EXPECT_TRUE(ReadTextLines(writeFile(dir, "empty", {})).isEmpty());
}

TEST(ReadTextLines, GarbageGivesLinesWithoutFailing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray garbage;
    quint32 state = 12345;
    // A fixed seed makes the same bytes on each run, so a failure can be repeated. The state wraps
    // modulo 2^32 by the rules of unsigned arithmetic, and its top byte is taken because the low
    // bits of such a generator repeat after short periods.
    for (int i = 0; i < 100000; ++i) {
        state = state * 1103515245u + 12345u;
        garbage.append(char(state >> 24));
    }
    // Not valid UTF-8, so every byte becomes one character of windows-1251, less the line ends.
    const QStringList lines = ReadTextLines(writeFile(dir, "garbage", garbage));
    qsizetype characters = 0;
    for (const QString &line : lines)
        characters += line.size();
    // CR and LF bytes are dropped whether they stand alone or as a pair, so counting them singly
    // gives the exact number of characters missing from the lines.
    const qsizetype lineEnds = garbage.count('\r') + garbage.count('\n');
    EXPECT_EQ(characters, garbage.size() - lineEnds);
    EXPECT_GT(lines.size(), 0);
}

TEST(ReadTextLines, TenMegabyteLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray big(10 * 1024 * 1024, 'x');
    big.prepend("tag=");
    big.append("\nnext");
    const QStringList lines = ReadTextLines(writeFile(dir, "big", big));
    ASSERT_EQ(lines.size(), 2);
    // The added 4 is the length of "tag=", put in front of the 10485760 filler bytes.
    EXPECT_EQ(lines[0].size(), 10 * 1024 * 1024 + 4);
    EXPECT_TRUE(lines[0].startsWith(u"tag=xxx"));
    EXPECT_EQ(lines[1], u"next");
}

TEST(ReadTextLines, UnreadableFileRaisesAnErrorNamingThePath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Two different failures must both end in an Error that names the path: a folder, which exists
    // but is not a file, and then a path where nothing exists.
    const QString folder = dir.filePath("a folder.txt");
    ASSERT_TRUE(QDir().mkdir(folder));
    try {
        ReadTextLines(folder);
        FAIL() << "a folder was read as a file";
    } catch (const Error &error) {
        EXPECT_TRUE(error.text().contains(folder)) << error.text().toStdString();
    }
    const QString missing = dir.filePath("missing.txt");
    try {
        ReadTextLines(missing);
        FAIL() << "a missing file was read";
    } catch (const Error &error) {
        EXPECT_TRUE(error.text().contains(missing)) << error.text().toStdString();
    }
}

TEST(DecodeTextFile, SaysWhichEncodingReadTheBytesAndWhetherSomeDoNotFit)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
        TextFileEncoding encoding;
        bool marked;
        bool damaged;
    };
    // Damage is independent of the choice of encoding: a stray 0xFF after marked UTF-8, or an odd
    // last byte after marked UTF-16, sets the damaged flag while the encoding stays the one the
    // mark names.
    const Case cases[] = {
        {"UTF-8", Russian.toUtf8(), TextFileEncoding::Utf8, false, false},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + Russian.toUtf8(), TextFileEncoding::Utf8, true, false},
        {"UTF-8 with mark and a stray byte", "\xEF\xBB\xBF" + Russian.toUtf8() + "\xFF", TextFileEncoding::Utf8, true, true},
        {"UTF-16 LE with mark", "\xFF\xFE" + utf16(Russian, true), TextFileEncoding::Utf16LE, true, false},
        {"UTF-16 BE with mark", "\xFE\xFF" + utf16(Russian, false), TextFileEncoding::Utf16BE, true, false},
        {"UTF-16 LE with mark and an odd byte", "\xFF\xFE" + utf16(Russian, true) + "x", TextFileEncoding::Utf16LE, true, true},
        {"UTF-16 BE with mark and a lone surrogate", "\xFE\xFF" + utf16(Russian, false) + "\xD8\x00", TextFileEncoding::Utf16BE, true, true},
        {"windows-1251", windows1251(Russian), TextFileEncoding::Windows1251, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TextFileText read = DecodeTextFile(c.bytes);
        EXPECT_EQ(read.encoding, c.encoding);
        EXPECT_EQ(read.marked, c.marked);
        EXPECT_EQ(read.damaged, c.damaged);
        // Damage at the end must not cost the text before it. The next check ties both decoding
        // functions to the same text.
        EXPECT_TRUE(read.text.startsWith(Russian));
        EXPECT_EQ(read.text, DecodeTextFileBytes(c.bytes));
    }
}

// A list file bigger than the limit is refused before it is read, with its path and the limit;
// one of the limit's size is read.
TEST(ReadTextFile, AFileOverTheSizeLimitIsRefusedWithItsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char *name;
        qint64 size;
        bool refused;
    };
    // The cast comes before the multiplication because 4 * 1024 * 1024 * 1024 is 2^32, which
    // overflows a 32-bit int.
    const Case cases[] = {
        {"at the limit.txt", MaxTextFileSize, false},
        {"over the limit.txt", MaxTextFileSize + 1, true},
        {"a disk image.txt", qint64(4) * 1024 * 1024 * 1024, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        {
            // NULs but for its last byte, left as a hole where the file system keeps them.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Growing the file to one byte short and then writing one byte at the end makes its
            // length exactly c.size. The enclosing block closes the file before it is read.
            ASSERT_TRUE(file.resize(c.size - 1));
            ASSERT_TRUE(file.seek(c.size - 1));
            ASSERT_EQ(file.write("x", 1), 1);
        }
        if (!c.refused) {
            const TextFileText read = ReadTextFile(path);
            // NUL and x are both single-byte UTF-8, so the text has as many characters as the file
            // has bytes.
            EXPECT_EQ(read.text.size(), c.size);
            EXPECT_TRUE(read.text.endsWith(u'x'));
            continue;
        }
        // Both ways of reading must refuse the file with the same message, hence one loop over two
        // callables.
        for (const auto &readIt : {std::function<void()>([&] { ReadTextFile(path); }),
                                   std::function<void()>([&] { ReadListFileLines(path); })}) {
            try {
                readIt();
                ADD_FAILURE() << "a file over the limit was read";
            } catch (const Error &error) {
                // The whole message is compared and spells the limit out as 16 МБ, so a new limit
                // that changes the wording has to be carried over to this text.
                EXPECT_EQ(error.text(), QStringLiteral("Не удаётся прочитать файл \"%1\": файл больше 16 МБ").arg(path));
            }
        }
    }
}
