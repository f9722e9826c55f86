#include "charsetevidence.h"

#include "filetextloader.h"
#include "textdecoding.h"

#include "core/record.h"
#include "core/quietdecoder.h"
#include "core/recordformat.h"
#include "core/text.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Corvella {

DeclaredCharSet ReadDeclaredCharSet(QStringView firstRecord, bool tolerant)
{
    DeclaredCharSet declared;
    const RecordFormat format = DetectRecordFormat(firstRecord);
    if ((format == RecordFormat::Marc21Bibliographic || format == RecordFormat::Marc21Authority) && firstRecord.size() > 9) {
        declared.source = DeclaredCharSet::Source::Marc21Leader;
        declared.code = firstRecord.sliced(9, 1).toString();
        if (declared.code == u"a")
            declared.entry = EntryUtf8;
        else if (declared.code == u" ")
            declared.entry = EntryMarc8;
        return declared;
    }
    QuietDecoder quiet;
    quiet.decoder.setTolerant(tolerant);
    if (quiet.decoder.DecodeRecord(firstRecord, true) <= 0)
        return declared;
    const QStringView data = Field100a(quiet.decoder.record());
    if (data.isEmpty())
        return declared;
    declared.source = DeclaredCharSet::Source::Field100a;
    declared.code = CopyCount(data, 27, 4).toString();
    const QStringView first = CopyCount(data, 27, 2);
    const QStringView second = CopyCount(data, 29, 2);
    for (const char16_t *code : {u"89", u"50", u"79", u"99"}) {
        if (first == code || second == code) {
            declared.entry = CharSetEntryForCodes(data);
            return declared;
        }
    }
    if (first == u"03" || second == u"03" || (first == u"01" && second.trimmed().isEmpty()))
        declared.entry = EntryIso5426;
    return declared;
}

Utf8Evidence ScanUtf8(QByteArrayView bytes, bool stopAtFault)
{
    Utf8Evidence evidence;
    const auto *s = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    const auto fault = [&](qsizetype at) {
        evidence.valid = false;
        if (evidence.faults++ == 0)
            evidence.firstFault = at;
    };
    while (i < n) {
        // Runs of ASCII, eight bytes at a time.
        while (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, s + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const uchar b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        quint32 min = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
            min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            min = 0x10000;
        } else {
            ++evidence.nonAsciiBytes;
            fault(i);
            if (stopAtFault)
                return evidence;
            ++i;
            continue;
        }
        quint32 c = b & (0x3F >> more);
        qsizetype k = 1;
        for (; k <= more && i + k < n && (s[i + k] & 0xC0) == 0x80; ++k)
            c = c << 6 | (s[i + k] & 0x3F);
        if (k <= more || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            // The lead byte and the continuation bytes read make one faulty sequence.
            const qsizetype length = std::max<qsizetype>(1, k);
            evidence.nonAsciiBytes += length;
            fault(i);
            if (stopAtFault)
                return evidence;
            i += length;
            continue;
        }
        evidence.nonAsciiBytes += more + 1;
        ++evidence.sequences;
        i += more + 1;
    }
    return evidence;
}

int Utf8SequenceShare(const Utf8Evidence &evidence)
{
    const qint64 all = evidence.sequences + evidence.faults;
    return all == 0 ? -1 : int(evidence.sequences * 100 / all);
}

namespace {

// The pages the bytes of a script are judged among; the earlier wins a tie.
constexpr int CyrillicPages[] = {EntryWindows1251, EntryDos866, EntryKoi8r, EntryIso8859_5};
constexpr int LatinPages[] = {EntryIso8859_1, EntryWindows1252, EntryDos850, EntryDos437, EntryIso8859_2,
                              EntryDos852, EntryWindows1250};

// KOI8-U, chosen by hand only, differs from KOI8-R in a few Ukrainian letters.
bool isCyrillicPage(int entry)
{
    return entry == EntryKoi8u || std::find(std::begin(CyrillicPages), std::end(CyrillicPages), entry) != std::end(CyrillicPages);
}

// Whether the bytes above ASCII mostly stand next to another: the letters of a Cyrillic page
// make whole words of them, while Latin text, in a code page or with the marks of MARC-8 or
// ISO 5426, has one here and there among ASCII letters.
bool bytesMakeWords(QByteArrayView bytes)
{
    const auto *s = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    qint64 above = 0;
    qint64 together = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] < 0x80)
            continue;
        ++above;
        together += (i > 0 && s[i - 1] >= 0x80) || (i + 1 < n && s[i + 1] >= 0x80);
    }
    return above > 0 && together * 2 > above;
}

// Whether most bytes above ASCII are combining marks of the range [first, last] written before
// a vowel, as MARC-8 (0xE0-0xFE) and ISO 5426 (0xC1-0xCF) write "ü" as the mark and "u": in a
// code page the same bytes are letters of their own, which a vowel follows far less often.
bool marksBeforeVowels(QByteArrayView bytes, uchar first, uchar last)
{
    const auto *s = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    qint64 above = 0;
    qint64 marks = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] < 0x80)
            continue;
        ++above;
        if (s[i] < first || s[i] > last)
            continue;
        qsizetype next = i + 1;
        while (next < n && s[next] >= first && s[next] <= last)
            ++next;
        marks += next < n && std::strchr("aeiouyAEIOUY", s[next]) && s[next] != 0;
    }
    return above > 0 && marks * 2 > above;
}

// The page of pages with the highest lowercase share of sample, and that share.
std::pair<int, int> bestPage(QByteArrayView sample, const auto &pages)
{
    std::pair<int, int> best{-1, -1};
    for (const int page : pages) {
        const int share = LowercaseShare(sample, page);
        if (share > best.second)
            best = {page, share};
    }
    return best;
}

} // namespace

int LowercaseShare(QByteArrayView bytes, int entry)
{
    const QString text = TextDecoding::forListIndex(entry).decode(bytes);
    qint64 above = 0;
    qint64 lower = 0;
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            continue;
        ++above;
        if (c.isLower())
            ++lower;
    }
    return above == 0 ? -1 : int(lower * 100 / above);
}

bool HasMarc8Escapes(QByteArrayView bytes)
{
    for (qsizetype at = bytes.indexOf('\x1B'); at >= 0 && at + 1 < bytes.size(); at = bytes.indexOf('\x1B', at + 1)) {
        // ESC g, b, p: Greek symbols, subscripts, superscripts. ESC ( , $ ) - and a final byte
        // designate a set to G0 or G1: one other than ASCII and ANSEL says MARC-8, an escape
        // back to ASCII alone says little.
        const char next = bytes[at + 1];
        if (next == 'g' || next == 'b' || next == 'p')
            return true;
        if (at + 2 < bytes.size() && next != 0 && std::strchr("(,$)-", next)) {
            const char final = bytes[at + 2];
            if (final != 'B' && final != 'E')
                return true;
        }
    }
    return false;
}

OpenEscapes FindOpenMarc8Escapes(QByteArrayView bytes)
{
    OpenEscapes open;
    const char *const begin = bytes.data();
    const char *const end = begin + bytes.size();
    // The first field or record terminator in [from, to), or to.
    const auto terminator = [](const char *from, const char *to) {
        const void *field = std::memchr(from, '\x1E', size_t(to - from));
        const void *record = std::memchr(from, '\x1D', size_t(to - from));
        const char *first = to;
        if (field)
            first = static_cast<const char *>(field);
        if (record && static_cast<const char *>(record) < first)
            first = static_cast<const char *>(record);
        return first;
    };
    // Only G0 matters: ASCII text after a missing return reads as another script. Most files
    // hold no escape at all, and the bytes between two escapes are looked at only for a
    // terminator when the first left G0 in another set.
    bool inOther = false;
    const char *at = begin;
    while (at < end) {
        const void *found = std::memchr(at, '\x1B', size_t(end - at));
        const char *escape = found ? static_cast<const char *>(found) : end;
        if (inOther) {
            if (const char *t = terminator(at, escape); t < escape) {
                if (open.fields++ == 0)
                    open.firstEnd = t - begin;
                inOther = false;
            }
        }
        if (escape + 1 >= end)
            break;
        const char next = escape[1];
        const char final = escape + 2 < end ? escape[2] : '\0';
        if (next == 's')
            inOther = false;
        else if (next == 'g' || next == 'b' || next == 'p')
            inOther = true;
        else if (next == '(' || next == ',')
            inOther = final != 'B';
        else if (next == '$')
            inOther = final != ')' && final != '-';
        at = escape + 1;
    }
    return open;
}

int DetectCharSetEntry(QByteArrayView bytes, const DeclaredCharSet &declared, CharSetFindings &findings)
{
    findings.choice = CharSetFindings::Choice::None;
    findings.replacedEntry = -1;
    // A record that names no set of the list has always been read as UTF-8.
    const int stated = declared.entry ? *declared.entry : declared.source == DeclaredCharSet::Source::Field100a ? EntryUtf8 : -1;
    const auto choose = [&](CharSetFindings::Choice why, int entry) {
        findings.choice = why;
        findings.replacedEntry = stated;
        return entry;
    };
    if (stated != EntryUnicode && bytes.startsWith("\xFF\xFE"))
        return choose(CharSetFindings::Choice::ByteOrderMark, EntryUnicode);
    if (stated != EntryBigEndianUnicode && bytes.startsWith("\xFE\xFF"))
        return choose(CharSetFindings::Choice::ByteOrderMark, EntryBigEndianUnicode);
    if (stated == EntryUtf7 || stated == EntryUnicode || stated == EntryBigEndianUnicode)
        return stated;

    const Utf8Evidence utf8 = ScanUtf8(bytes.first(std::min(bytes.size(), ReplacementScanBytes)), false);
    const int utf8Share = Utf8SequenceShare(utf8);
    if (stated == EntryUtf8 && (utf8.valid || utf8Share >= MostlyUtf8Percent)) {
        if (!utf8.valid) {
            findings.choice = CharSetFindings::Choice::KeptUtf8;
            findings.chosenShare = utf8Share;
        }
        return stated;
    }
    if (utf8.valid && utf8.nonAsciiBytes > 0)
        return choose(CharSetFindings::Choice::ValidUtf8, EntryUtf8);
    if (utf8Share >= MostlyUtf8Percent) {
        findings.chosenShare = utf8Share;
        return choose(CharSetFindings::Choice::MostlyUtf8, EntryUtf8);
    }

    const QByteArrayView sample = bytes.first(std::min(bytes.size(), LetterSampleBytes));
    if (stated != EntryMarc8 && stated != EntryIso5426 && HasMarc8Escapes(sample))
        return choose(CharSetFindings::Choice::Marc8Escapes, EntryMarc8);
    if (utf8.nonAsciiBytes == 0)
        return stated >= 0 ? stated : EntryWindows1251;
    const bool words = bytesMakeWords(sample);
    if (stated >= 0 && stated != EntryUtf8) {
        // A set stands unless the bytes make Cyrillic words; then a Latin set gives way (MARC-8
        // with its escapes aside), and a Cyrillic page to one that makes them plainly better.
        if (!words || (stated == EntryMarc8 && HasMarc8Escapes(sample)))
            return stated;
        if (isCyrillicPage(stated)) {
            const auto [best, bestShare] = bestPage(sample, CyrillicPages);
            const int statedShare = LowercaseShare(sample, stated);
            if (best == stated || statedShare + NearTie >= bestShare)
                return stated;
        }
    }
    if (stated < 0 && !words) {
        if (marksBeforeVowels(sample, 0xE0, 0xFE))
            return choose(CharSetFindings::Choice::MarksBeforeLetters, EntryMarc8);
        if (marksBeforeVowels(sample, 0xC1, 0xCF))
            return choose(CharSetFindings::Choice::MarksBeforeLetters, EntryIso5426);
    }
    const auto [best, bestShare] = words ? bestPage(sample, CyrillicPages) : bestPage(sample, LatinPages);
    findings.chosenShare = bestShare;
    findings.replacedShare = stated >= 0 ? LowercaseShare(sample, stated) : -1;
    return choose(CharSetFindings::Choice::Letters, best);
}

void GatherCharSetEvidence(QByteArrayView bytes, CharSetFindings &findings)
{
    const TextDecoding decoding = findings.usedEntry >= 0 ? TextDecoding::forListIndex(findings.usedEntry)
                                                          : TextDecoding::forCodePage(findings.usedCodePage);
    const bool utf8Used = decoding.kind() == TextDecoding::Kind::Utf8;
    // Read as UTF-8, every fault is a replacement: the whole file is scanned. Otherwise the
    // scan only has to tell whether the file is UTF-8, which its first fault decides.
    findings.utf8 = ScanUtf8(bytes, !utf8Used);
    findings.replacements = 0;
    findings.firstReplacement = -1;
    if (decoding.kind() == TextDecoding::Kind::Marc8)
        findings.openEscapes = FindOpenMarc8Escapes(bytes);
    if (utf8Used) {
        findings.replacements = findings.utf8.faults;
        findings.firstReplacement = findings.utf8.firstFault;
    } else if (decoding.isSingleByte()) {
        // The bytes the set has no character for.
        QByteArray high(128, Qt::Uninitialized);
        for (int b = 0; b < 128; ++b)
            high[b] = char(0x80 + b);
        const QString decoded = decoding.decode(high);
        bool missing[128] = {};
        bool any = false;
        for (int b = 0; b < 128 && b < decoded.size(); ++b) {
            missing[b] = decoded[b].unicode() == 0xFFFD;
            any = any || missing[b];
        }
        if (any) {
            const auto *s = reinterpret_cast<const uchar *>(bytes.data());
            const qsizetype n = std::min(bytes.size(), ReplacementScanBytes);
            for (qsizetype i = 0; i < n; ++i) {
                if (s[i] >= 0x80 && missing[s[i] - 0x80]) {
                    if (findings.replacements++ == 0)
                        findings.firstReplacement = i;
                }
            }
        }
    }
}

} // namespace Corvella
