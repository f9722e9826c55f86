#include "charsetevidence.h"

#include "filetextloader.h"
#include "textdecoding.h"

#include "core/record.h"
#include "core/quietdecoder.h"
#include "core/recordformat.h"
#include "core/text.h"

#include <cstring>

namespace Corvella {

namespace {

// The data of subfield $a of the first field 100 of a decoded record; empty when none.
QStringView field100a(const FieldTable &table)
{
    for (qsizetype row = 1; row <= table.fieldCount(); ++row) {
        if (Trim(table.row(row).tag) == u"100")
            return GetSubfield(table.row(row).value, u"a", 0);
    }
    return {};
}

} // namespace

DeclaredCharSet ReadDeclaredCharSet(QStringView firstRecord, bool tolerant)
{
    DeclaredCharSet declared;
    const RecordFormat format = DetectRecordFormat(firstRecord);
    if ((format == RecordFormat::Marc21Bibliographic || format == RecordFormat::Marc21Authority) && firstRecord.size() > 9) {
        declared.source = DeclaredCharSet::Source::Marc21Leader;
        declared.code = firstRecord.sliced(9, 1).toString();
        if (declared.code == u"a")
            declared.entry = 1;
        return declared;
    }
    QuietDecoder quiet;
    quiet.decoder.setTolerant(tolerant);
    if (quiet.decoder.DecodeRecord(firstRecord, true) <= 0)
        return declared;
    const QStringView data = field100a(quiet.table());
    if (data.isEmpty())
        return declared;
    declared.source = DeclaredCharSet::Source::Field100a;
    declared.code = CopyCount(data, 27, 4).toString();
    const QStringView first = CopyCount(data, 27, 2);
    const QStringView second = CopyCount(data, 29, 2);
    for (const char16_t *code : {u"89", u"50", u"79", u"99"}) {
        if (first == code || second == code) {
            declared.entry = CharSetEntryForCodes(data);
            break;
        }
    }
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

int LetterShare(QByteArrayView bytes, int entry)
{
    const QString text = TextDecoding::forListIndex(entry).decode(bytes);
    qint64 above = 0;
    qint64 letters = 0;
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            continue;
        ++above;
        if (c.isLetter())
            ++letters;
    }
    return above == 0 ? -1 : int(letters * 100 / above);
}

int TolerantCharSetEntry(QByteArrayView bytes, int entry, CharSetFindings &findings)
{
    findings.choice = CharSetFindings::Choice::None;
    const Utf8Evidence utf8 = ScanUtf8(bytes, false);
    if (utf8.valid) {
        if (utf8.nonAsciiBytes > 0 && entry != 1) {
            findings.choice = CharSetFindings::Choice::ValidUtf8;
            findings.replacedEntry = entry;
            return 1;
        }
        return entry;
    }
    if (const int share = Utf8SequenceShare(utf8); share >= MostlyUtf8Percent) {
        findings.chosenShare = share;
        if (entry == 1) {
            findings.choice = CharSetFindings::Choice::KeptUtf8;
            return entry;
        }
        findings.choice = CharSetFindings::Choice::MostlyUtf8;
        findings.replacedEntry = entry;
        return 1;
    }
    // Not UTF-8: a single-byte set, judged by the letters it makes of the first records.
    const QByteArrayView sample = bytes.first(std::min(bytes.size(), LetterSampleBytes));
    const bool entryIsSingleByte = std::find(std::begin(SingleByteEntries), std::end(SingleByteEntries), entry) != std::end(SingleByteEntries);
    int best = -1;
    int bestShare = -1;
    int entryShare = -1;
    for (const int candidate : SingleByteEntries) {
        const int share = LetterShare(sample, candidate);
        if (candidate == entry)
            entryShare = share;
        if (share > bestShare) {
            best = candidate;
            bestShare = share;
        }
    }
    if (best < 0 || best == entry || (entryIsSingleByte && entryShare + NearTie >= bestShare))
        return entry;
    findings.choice = CharSetFindings::Choice::Letters;
    findings.replacedEntry = entry;
    findings.chosenShare = bestShare;
    findings.replacedShare = entryShare;
    return best;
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
