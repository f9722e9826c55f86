#include "loading/textdecoding.h"

#include "loadingtestdata.h"

#include "core/error.h"

#include <QRandomGenerator>
#include <QStringDecoder>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include <gtest/gtest.h>

using namespace Corvella;
using namespace Corvella::Test;

namespace {

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

struct BreakCase
{
    const char *name;
    QString input;
    QString stored;
};

// Inputs with NUL built explicitly: QString::fromUtf8 stops at none, but a C literal would.
QString WithNul(const char *before, const char *after)
{
    return QString::fromLatin1(before) + QChar(0) + QString::fromLatin1(after);
}

std::vector<BreakCase> breakCases()
{
    return {
        {"empty", QString(), QString()},
        {"no breaks", U("abc"), U("abc")},
        {"CR LF kept", U("a\r\nb"), U("a\r\nb")},
        {"lone LF", U("a\nb"), U("a\r\nb")},
        {"lone CR", U("a\rb"), U("a\r\nb")},
        {"LF CR is two breaks", U("a\n\rb"), U("a\r\n\r\nb")},
        {"CR CR LF", U("\r\r\n"), U("\r\n\r\n")},
        {"CR at the end", U("ab\r"), U("ab\r\n")},
        {"LF at the start", U("\nab"), U("\r\nab")},
        {"LF after each record", U("r1\x1D\nr2\x1D\n"), U("r1\x1D\r\nr2\x1D\r\n")},
        {"cut at NUL", WithNul("ab\n", "cd\n"), U("ab\r\n")},
        {"NUL first", WithNul("", "abc"), QString()},
        {"NUL between CR and LF", WithNul("a\r", "\nb"), U("a\r\n")},
        {"only breaks", U("\n\n\r\r"), U("\r\n\r\n\r\n\r\n")},
    };
}

} // namespace

TEST(NormaliseText, MakesEveryLineBreakCrLfAndCutsAtNul)
{
    for (const BreakCase &c : breakCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NormaliseText(c.input), c.stored);
        QString inPlace = c.input;
        EXPECT_TRUE(NormaliseTextInPlace(inPlace));
        EXPECT_EQ(inPlace, c.stored);
        EXPECT_EQ(ReferenceStoredText(c.input), c.stored);
    }
}

TEST(DecodeBytes, EveryDecodingAppliesTheLineBreakRule)
{
    // The single-byte, UTF-8, UTF-16 and UTF-7 paths each do the rule their own way.
    const struct
    {
        int codePage;
        const char *converter;
    } decodings[] = {{1251, "windows-1251"}, {866, "IBM866"}, {65001, "UTF-8"},
                     {1200, "UTF-16LE"},     {1201, "UTF-16BE"}, {65000, "UTF-7"}};
    for (const auto &d : decodings) {
        for (const BreakCase &c : breakCases()) {
            SCOPED_TRACE(std::string(d.converter) + " / " + c.name);
            const QByteArray bytes = Encode(c.input, d.converter);
            EXPECT_EQ(DecodeBytesWithCodePage(bytes, d.codePage), c.stored);
        }
    }
}

TEST(DecodeBytes, SingleByteDecodingMatchesTheConverterOnRandomBytes)
{
    // Bytes rich in NUL, CR, LF and the record terminator, against the converter followed by
    // the rule spelled out step by step.
    QRandomGenerator random(20240101);
    const char special[] = {'\0', '\r', '\n', '\x1D', 'a', '\xC0', '\xFF', '\x98'};
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes;
        const int size = random.bounded(0, 40);
        for (int i = 0; i < size; ++i) {
            const bool rare = random.bounded(4) == 0;
            bytes.append(rare ? char(random.bounded(256)) : special[random.bounded(int(sizeof special))]);
        }
        // A NUL early in most inputs would hide everything after it; keep NUL rarer.
        if (random.bounded(3) != 0)
            bytes.replace('\0', 'z');
        SCOPED_TRACE(bytes.toHex().toStdString());
        for (const auto &[codePage, name] : {std::pair{1251, "windows-1251"}, std::pair{20866, "KOI8-R"}}) {
            EXPECT_EQ(DecodeBytesWithCodePage(bytes, codePage), ReferenceStoredText(Decode(bytes, name)));
        }
        EXPECT_EQ(DecodeBytesWithCodePage(bytes, 65001), ReferenceStoredText(Decode(bytes, "UTF-8")));
    }
}

TEST(DecodeBytes, ListEntriesDecodeTheirCharacterSets)
{
    const QString text = U("Война и мир\r\nЁё");
    const struct
    {
        int index;
        const char *converter;
    } entries[] = {{-1, "windows-1251"}, {0, "windows-1251"}, {1, "UTF-8"},    {2, "IBM866"},
                   {3, "KOI8-R"},        {4, "UTF-7"},        {5, "UTF-16LE"}, {6, "UTF-16BE"}};
    for (const auto &e : entries) {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(DecodeBytes(Encode(text, e.converter), e.index), text);
    }
}

TEST(TextDecoding, FileTextHoldsBytesOnlyForSingleByteDecodingsThatKeepAscii)
{
    QByteArray bytes;
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n')
            bytes += char(b);
    }
    bytes += "\r\n";
    int heldAsBytes = 0;
    for (const int codePage : SupportedCodePages()) {
        SCOPED_TRACE(codePage);
        const TextDecoding decoding = TextDecoding::forCodePage(codePage);
        FileText text;
        ASSERT_TRUE(decoding.decodeInto(bytes, text));
        EXPECT_EQ(text.toString(), decoding.decode(bytes));
        bool keepsAscii = decoding.isSingleByte();
        for (int b = 1; b < 256 && keepsAscii; ++b) {
            if (b == '\r' || b == '\n')
                continue;
            const QString unit = decoding.decode(QByteArray(1, char(b)));
            keepsAscii = unit.size() == 1 && (b < 0x80 ? unit[0] == QChar(b) : unit[0].unicode() >= 0x80);
        }
        EXPECT_EQ(text.heldAsBytes(), keepsAscii);
        heldAsBytes += text.heldAsBytes();
    }
    EXPECT_GT(heldAsBytes, 20);
}

TEST(TextDecoding, FileTextWithLineBreaksToWidenIsHeldAsBytes)
{
    // A lone line break becomes CR LF, which moves the units after it: the bytes are written
    // again with room for them, as the string decoding writes its units. The reads go in steps
    // of 4 MiB; a CR LF pair cut by a step's end stays one line break.
    const qsizetype step = qsizetype(4) << 20;
    QByteArray cutPair(step + 10, 'x');
    cutPair[step - 1] = '\r';
    cutPair[step] = '\n';
    cutPair[step + 3] = '\n';
    QByteArray loneCrAtCut(step + 10, 'y');
    loneCrAtCut[step - 1] = '\r';
    const QByteArray cases[] = {
        QByteArray("a\nb\x1D\r\n"),
        QByteArray("\n"),
        QByteArray("\r"),
        QByteArray("\n\n\r\r\n\r"),
        QByteArray("\xC0\r\xFF\n\x1D"),
        QByteArray("a\nb\0\nc"),
        cutPair,
        loneCrAtCut,
    };
    const TextDecoding cp1251 = TextDecoding::forCodePage(1251);
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.left(20).toStdString());
        FileText text;
        RecordEnds ends;
        qsizetype told = -1;
        ASSERT_TRUE(cp1251.decodeInto(bytes, text, [&](qsizetype consumed) { told = consumed; }, &ends));
        EXPECT_TRUE(text.heldAsBytes());
        EXPECT_TRUE(text.toString() == cp1251.decode(bytes));
        EXPECT_FALSE(ends.has_value());
        const qsizetype nul = bytes.indexOf('\0');
        EXPECT_EQ(told, nul >= 0 ? nul : bytes.size());
    }
}

TEST(DecodeBytes, OnlyTheMarkOfTheDecodingInUseIsSkipped)
{
    const QByteArray utf8Bom("\xEF\xBB\xBF");
    const QByteArray leBom("\xFF\xFE");
    const QByteArray beBom("\xFE\xFF");
    const QString text = U("00123nam");
    const struct
    {
        const char *name;
        QByteArray bytes;
        int listIndex; // -2: explicit code page below
        int codePage;
        QString stored;
    } cases[] = {
        {"UTF-8 mark, entry 1", utf8Bom + text.toUtf8(), 1, 0, text},
        {"UTF-8 mark, entry 0", utf8Bom + text.toUtf8(), 0, 0, U("п»ї") + text},
        {"UTF-8 mark, entry -1", utf8Bom + text.toUtf8(), -1, 0, U("п»ї") + text},
        {"UTF-8 mark, code page 65001", utf8Bom + text.toUtf8(), -2, 65001, QChar(0xFEFF) + text},
        {"UTF-8 mark, code page 1251", utf8Bom + text.toUtf8(), -2, 1251, U("п»ї") + text},
        {"LE mark, entry 5", leBom + Encode(text, "UTF-16LE"), 5, 0, text},
        {"LE mark, code page 1200", leBom + Encode(text, "UTF-16LE"), -2, 1200, QChar(0xFEFF) + text},
        {"BE mark, entry 6", beBom + Encode(text, "UTF-16BE"), 6, 0, text},
        {"BE mark, code page 1201", beBom + Encode(text, "UTF-16BE"), -2, 1201, QChar(0xFEFF) + text},
        // The other byte order's mark is an ordinary character, U+FFFE.
        {"BE mark, entry 5", beBom + Encode(text, "UTF-16LE"), 5, 0, QChar(0xFFFE) + text},
        {"LE mark, entry 6", leBom + Encode(text, "UTF-16BE"), 6, 0, QChar(0xFFFE) + text},
        {"UTF-8 mark, entry 5", utf8Bom + "A", 5, 0, U("\uBBEF\u41BF")},
        {"mark alone, entry 1", utf8Bom, 1, 0, QString()},
        {"mark alone, entry 5", leBom, 5, 0, QString()},
        {"half a mark, entry 6", QByteArray("\xFE"), 6, 0, QString(QChar(0xFFFD))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString stored = c.listIndex == -2 ? DecodeBytesWithCodePage(c.bytes, c.codePage)
                                                 : DecodeBytes(c.bytes, c.listIndex);
        EXPECT_EQ(stored, c.stored);
    }
}

TEST(DecodeBytes, Utf16OddByteCountEndsInReplacementUnlessCutBefore)
{
    EXPECT_EQ(DecodeBytes(QByteArray("a\0b", 3), 5), U("a\uFFFD"));
    EXPECT_EQ(DecodeBytes(QByteArray("\0a\0", 3), 6), U("a\uFFFD"));
    EXPECT_EQ(DecodeBytes(QByteArray("a\0\0\0b", 5), 5), U("a"));
    // Unpaired surrogates are units of the text like any other.
    EXPECT_EQ(DecodeBytes(QByteArray("\x00\xD8" "a\0", 4), 5), QString(QChar(0xD800)) + u'a');
}

TEST(DecodeBytes, InvalidBytesBecomeReplacementCharacters)
{
    EXPECT_EQ(DecodeBytes(QByteArray("a\xFF" "b\xC3"), 1), U("a\uFFFDb\uFFFD"));
    EXPECT_EQ(DecodeBytesWithCodePage(QByteArray("a\xA1"), 28593), U("a\u0126"));
    EXPECT_EQ(DecodeBytesWithCodePage(QByteArray("a\xA5"), 28593), U("a\uFFFD"));
    EXPECT_EQ(DecodeBytesWithCodePage(QByteArray("a\xE9"), 20127), U("a\uFFFD"));
}

TEST(DecodeBytes, ZeroByteFileAndFileOfNulsGiveEmptyTexts)
{
    for (int index = -1; index < 7; ++index) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(DecodeBytes(QByteArray(), index).isEmpty());
        EXPECT_TRUE(DecodeBytes(QByteArray(1000, '\0'), index).isEmpty());
    }
}

TEST(CodePages, ExplicitNumbersDecodeWithTheirConverters)
{
    const QString cyrillic = U("Съешь же ещё этих мягких французских булок");
    const struct
    {
        int codePage;
        const char *converter;
        QString text;
    } cases[] = {
        {1251, "windows-1251", cyrillic},      {866, "IBM866", cyrillic},
        {20866, "KOI8-R", cyrillic},           {21866, "KOI8-U", U("Ґанок і їжак")},
        {28595, "ISO-8859-5", cyrillic},       {10007, "x-mac-cyrillic", cyrillic},
        {855, "IBM855", cyrillic},             {850, "IBM850", U("São Paulo")},
        {28591, "ISO-8859-1", U("Påske")},     {1252, "windows-1252", U("Été €")},
        {1250, "windows-1250", U("Łódź")},     {1253, "windows-1253", U("Ελλάδα")},
        {65001, "UTF-8", cyrillic},            {65000, "UTF-7", cyrillic},
        {1200, "UTF-16LE", cyrillic},          {1201, "UTF-16BE", cyrillic},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codePage);
        const QByteArray bytes = Encode(c.text, c.converter);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_EQ(DecodeBytesWithCodePage(bytes, c.codePage), c.text);
        EXPECT_EQ(ConverterNameForCodePage(c.codePage), QByteArray(c.converter));
    }
}

TEST(CodePages, ZeroAndUnknownNumbersMeanWindows1251)
{
    const QByteArray bytes = Encode(U("Привет"), "windows-1251");
    for (int codePage : {0, 1, 932, 28602, 99999, 1251}) {
        SCOPED_TRACE(codePage);
        EXPECT_EQ(DecodeBytesWithCodePage(bytes, codePage), U("Привет"));
        EXPECT_EQ(ConverterNameForCodePage(codePage), QByteArray("windows-1251"));
    }
    EXPECT_FALSE(IsSupportedCodePage(932));
    EXPECT_TRUE(IsSupportedCodePage(0));
}

TEST(CodePages, EveryConverterOfTheTableOpens)
{
    const QList<int> pages = SupportedCodePages();
    for (int page : {0, 437, 737, 775, 850, 852, 855, 857, 860, 861, 862, 863, 864, 865, 866, 869, 874,
                     1200, 1201, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 10000, 10007,
                     20866, 21866, 28591, 28592, 28593, 28594, 28595, 28596, 28597, 28598, 28599,
                     28603, 28605, 65000, 65001})
        EXPECT_TRUE(pages.contains(page)) << page;
    for (int page : pages) {
        SCOPED_TRACE(page);
        const QByteArray name = ConverterNameForCodePage(page);
        EXPECT_TRUE(QStringDecoder(name.constData()).isValid()) << name.constData();
    }
}

TEST(CodePages, SingleByteTablesKeepControlCodesAndFollowTheConverterAbove)
{
    // ICU's IBM tables put 0x1A, 0x1C and 0x7F elsewhere; Windows' code pages keep them.
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        all.append(char(b));
    for (int page : SupportedCodePages()) {
        const TextDecoding decoding = TextDecoding::forCodePage(page);
        if (!decoding.isSingleByte())
            continue;
        SCOPED_TRACE(page);
        const QString text = decoding.decode(all);
        const QString converter = Decode(all, decoding.converterName().constData());
        ASSERT_EQ(converter.size(), 255);
        // Byte b stands at index b - 1, except that CR becomes CR LF and LF follows it.
        const QString expectedLow = U("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0D\x0A\x0B\x0C\x0D\x0A");
        EXPECT_EQ(text.first(15), expectedLow);
        for (int b = 0x0E; b < 0x20; ++b)
            EXPECT_EQ(text[b + 1].unicode(), b);
        EXPECT_EQ(text[0x7F + 1].unicode(), 0x7F);
        EXPECT_EQ(text.sliced(0x80 + 1), converter.sliced(0x80 - 1));
    }
}

TEST(TextDecoding, StoredLengthCountsAddedBreaksAndTheNulCut)
{
    const TextDecoding cp1251 = TextDecoding::forCodePage(1251);
    EXPECT_EQ(cp1251.storedLength("ab\ncd\r\nef\r"), 12);
    EXPECT_EQ(cp1251.storedLength(QByteArray("ab\n\0cd\n", 7)), 4);
    EXPECT_EQ(TextDecoding::forListIndex(1).storedLength("ab"), -1);
}

TEST(TextDecoding, TooLongTextIsRefusedBeforeDecoding)
{
    // A view longer than the limit is never read: the single-byte path counts first and the
    // others compare the byte count, so a view over a small real buffer is enough here.
    const QByteArray small(64, 'a');
    const QByteArrayView huge(small.constData(), MaxTextUnits + 1);
    QString text = U("kept");
    EXPECT_FALSE(TextDecoding::forListIndex(1).decodeInto(huge, text));
    EXPECT_FALSE(TextDecoding::forListIndex(4).decodeInto(huge, text));
    EXPECT_EQ(text, U("kept"));
    const QByteArrayView hugeUtf16(small.constData(), 2 * MaxTextUnits + 2);
    EXPECT_FALSE(TextDecoding::forListIndex(5).decodeInto(hugeUtf16, text));
    EXPECT_THROW(TextDecoding::forListIndex(6).decode(hugeUtf16), Error);
    EXPECT_EQ(text, U("kept"));
}

TEST(Utf7, ReadsBase64RunsAndLetsEveryOtherAsciiByteStandForItself)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"record terminators and controls", QByteArray("a\x1D" "b\x1E" "c\x1F" "d\x01~\\"), U("a\x1D" "b\x1E" "c\x1F" "d\x01~\\")},
        {"plus sign", "1+-1=2", U("1+1=2")},
        {"run ended by minus", "+BBYEOA-x", U("Жиx")},
        {"run ended by another byte", "+BBYEOA.x", U("Жи.x")},
        {"run at the end", "+BBYEOA", U("Жи")},
        {"high bytes are invalid", "a\xC0" "b", U("a\uFFFDb")},
        {"surrogate pair", "+2D3eAA-", U("\U0001F600")},
        {"NUL byte cuts", QByteArray("ab\0cd", 5), U("ab")},
        {"NUL in a run cuts", "ab+AAAAYQ-", U("ab")},
        {"line breaks in a run", "+AAoADQ-x", U("\r\n\r\nx")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeBytes(c.bytes, 4), c.text);
        EXPECT_EQ(DecodeBytesWithCodePage(c.bytes, 65000), c.text);
    }
}

TEST(Utf7, AgreesWithTheConverterOnWhatItWrites)
{
    const QString texts[] = {U("Война и мир"), U("a+b-c ~ déjà vu \U0001F600"), U("x\r\ny\tz"), U("+++---")};
    for (const QString &text : texts) {
        const QByteArray bytes = EncodeUtf7(text);
        SCOPED_TRACE(bytes.toStdString());
        EXPECT_EQ(DecodeBytes(bytes, 4), ReferenceStoredText(Decode(bytes, "UTF-7")));
        EXPECT_EQ(DecodeBytes(bytes, 4), ReferenceStoredText(text));
    }
}

namespace {

// The stored text of single-byte windows-1251 bytes made the plain way, one byte at a time:
// letters below 0x80 and the Cyrillic 0xC0-0xFF (U+0410-U+044F) stand for themselves and
// their letters, controls for themselves; CR LF, lone CR and lone LF become CR LF; NUL ends it.
QString plainCp1251(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar c = uchar(bytes[i]);
        if (c == 0)
            break;
        if (c == '\r' || c == '\n') {
            text += u"\r\n";
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            text += c >= 0xC0 ? QChar(char16_t(0x0410 + (c - 0xC0))) : QChar(char16_t(c));
        }
    }
    return text;
}

} // namespace

TEST(TextDecoding, SingleByteDecodingReadsOncePastBlockAndChunkEnds)
{
    // The decoding reads 16 bytes at a time and in chunks of 4 MiB, which two threads may
    // share: line breaks, CR LF pairs and NULs are put on and around those boundaries, in
    // texts of ASCII blocks, Cyrillic blocks and mixed ones.
    constexpr qsizetype Chunk = qsizetype(4) << 20;
    QRandomGenerator random(2709);
    QByteArray base(2 * Chunk + 4096, Qt::Uninitialized);
    for (qsizetype i = 0; i < base.size(); ++i) {
        const quint32 r = random.generate();
        const quint32 block = quint32(i / 64) % 3;
        const bool cyrillic = block == 1 || (block == 2 && r % 2 == 0);
        base[i] = cyrillic ? char(0xC0 + (r >> 8) % 64) : char(0x1D + (r >> 8) % 0x5E);
    }
    const struct
    {
        const char *name;
        std::vector<std::pair<qsizetype, const char *>> puts;
    } cases[] = {
        {"no breaks", {}},
        {"CR LF cut by the chunk end", {{Chunk - 1, "\r\n"}}},
        {"CR LF cut by a block end", {{15, "\r\n"}, {Chunk + 31, "\r\n"}}},
        {"lone CR at a chunk end, lone LF after it", {{Chunk - 1, "\r"}, {Chunk + 1, "\n"}}},
        {"LF CR pairs and CR CR", {{100, "\n\r"}, {200, "\r\r\n"}, {Chunk + 7, "\r\r"}}},
        {"NUL in the first block", {{3, "\r"}, {5, ""}}},
        {"NUL right after the chunk end", {{Chunk - 2, "\r"}, {Chunk, ""}}},
        {"CR LF cut by the second chunk's end", {{2 * Chunk - 1, "\r\n"}, {2 * Chunk + 9, "\r"}}},
        {"NUL in the middle chunk, breaks after it", {{Chunk + 5, "\n"}, {Chunk + 77, ""}, {2 * Chunk + 1, "\r"}}},
        {"break as the last byte", {{2 * Chunk + 4095, "\n"}}},
    };
    const TextDecoding cp1251 = TextDecoding::forCodePage(1251);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = base;
        // An empty text puts a NUL.
        for (const auto &[at, put] : c.puts) {
            if (*put == 0)
                bytes[at] = '\0';
            for (qsizetype k = 0; put[k]; ++k)
                bytes[at + k] = put[k];
        }
        std::vector<qsizetype> told;
        QString text;
        RecordEnds ends;
        ASSERT_TRUE(cp1251.decodeInto(bytes, text, [&](qsizetype consumed) { told.push_back(consumed); }, &ends));
        const QString expected = plainCp1251(bytes);
        ASSERT_EQ(text.size(), expected.size());
        EXPECT_TRUE(text == expected);
        // The record terminators come with the text unless line breaks were added to it.
        const qsizetype nul = bytes.indexOf('\0');
        if (expected.size() == (nul >= 0 ? nul : bytes.size())) {
            PositionList terminators;
            for (qsizetype i = 0; i < expected.size(); ++i) {
                if (expected[i] == QChar(0x1D))
                    terminators.append(qint32(i + 1));
            }
            ASSERT_TRUE(ends.has_value());
            EXPECT_GT(terminators.count(), 100);
            EXPECT_TRUE(*ends == terminators);
        } else {
            EXPECT_FALSE(ends.has_value());
        }
        EXPECT_EQ(cp1251.storedLength(bytes), expected.size());
        // Into a file text: the bytes, with line breaks widened where they had to be.
        FileText fileText;
        RecordEnds fileEnds;
        qsizetype fileTold = -1;
        ASSERT_TRUE(cp1251.decodeInto(bytes, fileText, [&](qsizetype consumed) { fileTold = consumed; }, &fileEnds));
        EXPECT_TRUE(fileText.heldAsBytes());
        EXPECT_TRUE(fileText.toString() == expected);
        EXPECT_TRUE(fileEnds == ends);
        EXPECT_EQ(fileTold, told.back());
        // Progress is told in order, and ends at the bytes read: all of them, or those up to
        // the NUL.
        ASSERT_FALSE(told.empty());
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        EXPECT_EQ(told.back(), nul >= 0 ? nul : bytes.size());
    }
}

TEST(UninitializedText, HasTheLengthAskedForAndTakesWrites)
{
    for (const qsizetype length : {qsizetype(0), qsizetype(1), qsizetype(5) << 20}) {
        QString text = UninitializedText(length);
        ASSERT_EQ(text.size(), length);
        if (length > 0) {
            text.fill(u'ж');
            EXPECT_EQ(text.front(), u'ж');
            EXPECT_EQ(text.back(), u'ж');
        }
    }
}

TEST(DecodeBytes, Utf8DecodesAcrossItsChunkEndsAsInOnePiece)
{
    // UTF-8 is decoded in chunks of about 4 MiB: valid and broken sequences of every length are
    // put across the first chunk's end, and the text must come out as one decode of the whole
    // gives it, with progress told in order up to the last byte.
    constexpr qsizetype Chunk = qsizetype(4) << 20;
    QByteArray base;
    while (base.size() < Chunk + 64)
        base += "ab\xD0\xB6\x1D"; // "abж" and a record terminator
    const QByteArray euro = "\xE2\x82\xAC";
    const QByteArray grin = "\xF0\x9F\x98\x80";
    const struct
    {
        qsizetype at; // where the piece starts, from the chunk's end
        QByteArray piece;
    } cases[] = {
        {-1, "\xD0\xB6"}, {-1, euro}, {-2, euro}, {-1, grin}, {-2, grin}, {-3, grin},
        {-1, "\xE2\x82" "A"}, {-2, "\xE2\x82" "A"}, {-1, "\xF0\x9F\x98" "A"}, {-1, "\xC2" "A"},
        {0, "\x80\x80\xBF" "A"}, {-2, "\x80\x80\xBF" "A"}, {-1, "\xC0\x80"}, {-1, "\xFF\xFE"},
        {-1, "\xED\xA0\x80"}, {-3, "\xE2\x82\xAC\xE2\x82\xAC"},
    };
    const TextDecoding utf8 = TextDecoding::forListIndex(1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.at);
        SCOPED_TRACE(c.piece.toHex().toStdString());
        QByteArray bytes = base;
        bytes.replace(Chunk + c.at, c.piece.size(), c.piece);
        const QString decoded =
            QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom)
                .decode(bytes);
        QString text;
        std::vector<qsizetype> told;
        ASSERT_TRUE(utf8.decodeInto(bytes, text, [&](qsizetype at) { told.push_back(at); }));
        EXPECT_TRUE(text == NormaliseText(decoded));
        ASSERT_GE(told.size(), 2u);
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        EXPECT_EQ(told.back(), bytes.size());
    }
}

TEST(DecodeBytes, Utf16AndUtf7DecodeAcrossTheirChunkEndsAsInOnePiece)
{
    // UTF-16 is read in chunks of 4 MiB: a NUL just before, at and after the first chunk's end
    // cuts the text there, and a last odd byte after whole chunks still becomes U+FFFD. Progress
    // is told in order, up to where the text ends.
    constexpr qsizetype ChunkUnits = qsizetype(2) << 20;
    QString base;
    while (base.size() < ChunkUnits + 8)
        base += U("abж\x1D");
    base.truncate(ChunkUnits + 8);
    const struct
    {
        const char *name;
        qsizetype nulAt; // -1: none
        bool oddByte;
    } cases[] = {
        {"no NUL", -1, false},
        {"odd byte after whole chunks", -1, true},
        {"NUL before the chunk's end", ChunkUnits - 1, false},
        {"NUL at the chunk's end", ChunkUnits, false},
        {"NUL after the chunk's end", ChunkUnits + 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString units = c.oddByte ? base.first(ChunkUnits) : base;
        if (c.nulAt >= 0)
            units[c.nulAt] = QChar(0);
        for (const auto &[index, converter] : {std::pair{5, "UTF-16LE"}, std::pair{6, "UTF-16BE"}}) {
            SCOPED_TRACE(converter);
            QByteArray bytes = Encode(units, converter);
            if (c.oddByte)
                bytes += 'z';
            QString text;
            std::vector<qsizetype> told;
            ASSERT_TRUE(TextDecoding::forListIndex(index).decodeInto(bytes, text,
                                                                     [&](qsizetype at) { told.push_back(at); }));
            const QString expected = c.nulAt >= 0 ? units.first(c.nulAt) : c.oddByte ? units + U("\uFFFD") : units;
            EXPECT_TRUE(text == expected);
            ASSERT_FALSE(told.empty());
            EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
            EXPECT_EQ(told.back(), 2 * (c.nulAt >= 0 ? c.nulAt : ChunkUnits + (c.oddByte ? 0 : 8)));
        }
    }

    // UTF-7 tells its progress after about every 4 MiB.
    QString cyrillic;
    while (cyrillic.size() < 2 * ChunkUnits)
        cyrillic += U("abc Жж ");
    const QByteArray bytes = Encode(cyrillic, "UTF-7");
    ASSERT_GT(bytes.size(), 2 * ChunkUnits);
    QString text;
    std::vector<qsizetype> told;
    ASSERT_TRUE(TextDecoding::forListIndex(4).decodeInto(bytes, text, [&](qsizetype at) { told.push_back(at); }));
    EXPECT_TRUE(text == cyrillic);
    ASSERT_GE(told.size(), 2u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), bytes.size());
}

namespace {

// Another program rewriting the file while it loads, seen through the decodings' probe: after
// each chunk is read, change(offset, size) may alter the bytes; a chunk's read starts only
// after the chunk before it has been read and changed, so every read is ordered as in the
// worst case of two threads.
class RewritingProbe final : public DecodingProbe
{
public:
    RewritingProbe(QByteArray &bytes, std::function<void(qsizetype, qsizetype)> change)
        : m_base(bytes.data()), m_change(std::move(change)), m_previous(SetDecodingProbe(this))
    {
    }
    ~RewritingProbe() override { SetDecodingProbe(m_previous); }

    void beforeChunk(const char *begin, qsizetype) override
    {
        const qsizetype offset = begin - m_base;
        std::unique_lock lock(m_mutex);
        const bool ready = m_ready.wait_for(lock, std::chrono::seconds(60), [&] {
            return offset == 0 || m_readTo.count(offset) > 0;
        });
        EXPECT_TRUE(ready) << "the chunk before offset " << offset << " was never read";
    }
    void afterChunk(const char *begin, qsizetype size) override
    {
        const qsizetype offset = begin - m_base;
        m_change(offset, size);
        {
            std::lock_guard lock(m_mutex);
            m_readTo.insert(offset + size);
        }
        m_ready.notify_all();
    }

private:
    char *m_base;
    std::function<void(qsizetype, qsizetype)> m_change;
    DecodingProbe *m_previous;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::set<qsizetype> m_readTo;
};

} // namespace

TEST(TextDecoding, SingleByteDecodingTakesEveryByteFromOneReadWhenTheFileChangesWhileItLoads)
{
    // A file rewritten in place while it loads: the last byte of every 4 MiB chunk turns into a
    // CR, or stops being one, right after its chunk was read, before the next chunk is read,
    // whose first byte is LF. The count of line breaks must be the one of the bytes written,
    // or the widening of the breaks writes before the text's buffer (which the sanitizer build
    // reports) or leaves units unwritten at its front.
    constexpr qsizetype Chunk = qsizetype(4) << 20;
    constexpr qsizetype Chunks = 12;
    QRandomGenerator random(1251);
    QByteArray base(Chunks * Chunk, Qt::Uninitialized);
    for (qsizetype i = 0; i < base.size(); ++i) {
        const quint32 r = random.generate();
        base[i] = r % 2 ? char(0xC0 + (r >> 8) % 64) : char(0x20 + (r >> 8) % 0x5E);
    }
    const struct
    {
        const char *name;
        char before;
        char after;
    } cases[] = {
        {"a CR appears", 'A', '\r'},
        {"a CR goes", '\r', 'A'},
    };
    const TextDecoding cp1251 = TextDecoding::forCodePage(1251);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = base;
        for (qsizetype k = 1; k < Chunks; ++k) {
            bytes[k * Chunk - 1] = c.before;
            bytes[k * Chunk] = '\n';
        }
        const QString expected = plainCp1251(bytes);
        char *data = bytes.data();
        RewritingProbe probe(bytes, [&](qsizetype offset, qsizetype size) { data[offset + size - 1] = c.after; });
        QString text;
        ASSERT_TRUE(cp1251.decodeInto(bytes, text));
        ASSERT_EQ(text.size(), expected.size());
        EXPECT_TRUE(text == expected);
    }
}

TEST(TextDecoding, EveryDecodingStaysInItsBufferWhenTheBytesChangeBetweenChunks)
{
    // After each chunk is read, the bytes just after it are overwritten with line breaks, NULs,
    // bytes that continue a UTF-8 sequence and the start of a UTF-7 run, so that what was read
    // to choose the chunk's end is no longer there. Whatever the decodings make of that, the
    // text stays inside its buffer and keeps the buffer's rule: no NUL, every break CR LF.
    constexpr qsizetype Chunk = qsizetype(4) << 20;
    QString letters;
    while (letters.size() < Chunk + Chunk / 2)
        letters += U("ab\r\nжЖ\x1D\n");
    const QByteArray garbage("\n\x80\xBF\r\r\x80+AAAAAAAA\xD0\0\n", 17);
    const struct
    {
        int entry;
        const char *converter;
    } cases[] = {{0, "windows-1251"}, {1, "UTF-8"}, {4, "UTF-7"}, {5, "UTF-16LE"}, {6, "UTF-16BE"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.converter);
        QByteArray bytes = Encode(letters, c.converter);
        char *data = bytes.data();
        const qsizetype size = bytes.size();
        RewritingProbe probe(bytes, [&](qsizetype offset, qsizetype read) {
            for (qsizetype k = 0; k < garbage.size() && offset + read + k < size; ++k)
                data[offset + read + k] = garbage[k];
        });
        const TextDecoding decoding = TextDecoding::forListIndex(c.entry);
        QString text;
        ASSERT_TRUE(decoding.decodeInto(bytes, text));
        EXPECT_LE(text.size(), 2 * size);
        EXPECT_FALSE(text.contains(QChar(0)));
        EXPECT_TRUE(text == NormaliseText(text));
        FileText fileText;
        ASSERT_TRUE(decoding.decodeInto(bytes, fileText));
        EXPECT_TRUE(fileText.toString() == NormaliseText(fileText.toString()));
    }
}

TEST(TextDecoding, WideningTheLineBreaksOfBytesStaysInItsRoomWhenTheFileChangedSinceTheCount)
{
    // A text held as bytes whose lone line feeds become CR LF is read twice: once to count the
    // breaks, once to widen them. Between the two, another program turns the front of every
    // chunk into line feeds; the second read then finds more breaks than there is room for, and
    // must not write past the room (which the sanitizer build reports).
    constexpr qsizetype Chunk = qsizetype(4) << 20;
    QByteArray bytes;
    while (bytes.size() < 2 * Chunk + Chunk / 2)
        bytes += "abc\xC0\xC1\n";
    char *data = bytes.data();
    RewritingProbe probe(bytes, [&](qsizetype offset, qsizetype) {
        std::fill(data + offset, data + offset + 4096, '\n');
    });
    FileText text;
    ASSERT_TRUE(TextDecoding::forCodePage(1251).decodeInto(bytes, text));
    ASSERT_TRUE(text.heldAsBytes());
    const QString decoded = text.toString();
    EXPECT_GT(decoded.size(), 0);
    EXPECT_LE(decoded.size(), bytes.size() / 6 * 7); // the room the first read counted
    EXPECT_FALSE(decoded.contains(QChar(0)));
    EXPECT_TRUE(decoded == NormaliseText(decoded));
}
