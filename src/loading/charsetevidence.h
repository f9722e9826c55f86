#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// What a file's bytes say about the character set its first record declares.
namespace Corvella {

// Where the first record declares its character set and what it declares.
struct DeclaredCharSet
{
    enum class Source {
        // No declaration: the first record cannot be read, or has no field 100 $a.
        None,
        // RUSMARC/UNIMARC field 100 $a, positions 26-29.
        Field100a,
        // The MARC 21 leader, position 09.
        Marc21Leader,
    };
    Source source = Source::None;
    // The declared code as it stands ("50  ", "0102", "a", " ").
    QString code;
    // The entry of the character-set list the code names; none when the list knows no entry for it.
    std::optional<int> entry;

    friend bool operator==(const DeclaredCharSet &, const DeclaredCharSet &) = default;
};

// The declaration of a first record's text (read as windows-1251, as the detection reads it).
// A record of MARC 21 (see DetectRecordFormat) declares in its leader: "a" UCS/Unicode (UTF-8),
// anything else (" " for MARC-8) a code the list has no entry for. Any other record declares in
// 100 $a: "89" windows-1251, "50" UTF-8, "79" dos-866, "99" koi8r, as the detection reads them.
// tolerant: a record whose directory and data disagree is read through its directory.
DeclaredCharSet ReadDeclaredCharSet(QStringView firstRecord, bool tolerant);

// What the bytes of a file say about UTF-8.
struct Utf8Evidence
{
    // Bytes above 0x7F.
    qint64 nonAsciiBytes = 0;
    // Whether all bytes read are UTF-8 (a scan that stops at the first fault reads no further).
    bool valid = true;
    // Well-formed sequences of two to four bytes.
    qint64 sequences = 0;
    // Faulty sequences, each of which a UTF-8 decoding replaces, and where the first begins.
    qint64 faults = 0;
    qint64 firstFault = -1;
};
// Scans bytes for UTF-8; with stopAtFault the scan ends at the first faulty sequence.
Utf8Evidence ScanUtf8(QByteArrayView bytes, bool stopAtFault);

// The share, in percent, of well-formed sequences among the sequences above ASCII of a full
// scan; -1 when there are none.
int Utf8SequenceShare(const Utf8Evidence &evidence);
// A file whose bytes above ASCII make well-formed UTF-8 at least this often is UTF-8 with some
// faults: text in a single-byte set almost never does (a Cyrillic lowercase letter of
// windows-1251 would have to be followed by two bytes of 0x80-0xBF).
inline constexpr int MostlyUtf8Percent = 90;

// The share, in percent, of letters among the characters above ASCII that list entry makes
// of bytes (a single-byte entry: 0, 2 or 3); -1 when bytes hold nothing above ASCII.
int LetterShare(QByteArrayView bytes, int entry);

// The single-byte entries of the character-set list, which tolerant reading chooses among.
inline constexpr int SingleByteEntries[] = {0, 2, 3};

// What an open found about the character set of its file, and, reading tolerantly, what it
// chose from the bytes.
struct CharSetFindings
{
    DeclaredCharSet declared;
    // The list entry used; -1 when a code page number was used (usedCodePage).
    int usedEntry = -1;
    int usedCodePage = 0;
    Utf8Evidence utf8;
    // Replacement characters of the decoding used (for UTF-8 over the whole file; for a
    // single-byte set, bytes it has no character for, over the first ReplacementScanBytes).
    qint64 replacements = 0;
    qint64 firstReplacement = -1;

    enum class Choice { None, ValidUtf8, MostlyUtf8, KeptUtf8, Letters };
    // Tolerant reading replaced the entry the declaration gave (declaredEntryUsed) with the one
    // used, for this reason; for Letters, the shares in percent. MostlyUtf8: UTF-8 with faults
    // replaced another entry; KeptUtf8: UTF-8 with faults was kept, the faults notwithstanding;
    // for both, chosenShare is the share of well-formed sequences.
    Choice choice = Choice::None;
    int replacedEntry = -1;
    int chosenShare = 0;
    int replacedShare = 0;
};

// How many bytes of a file a single-byte set's replacements, and the letter shares, are taken
// from: the first records.
inline constexpr qsizetype ReplacementScanBytes = qsizetype(16) << 20;
inline constexpr qsizetype LetterSampleBytes = qsizetype(256) << 10;

// The entry tolerant reading uses for bytes that entry (the detection's) would decode, and
// why, in findings (choice, replacedEntry, shares): a valid UTF-8 file with bytes above ASCII
// is UTF-8, and so is one whose sequences above ASCII are well-formed at least
// MostlyUtf8Percent of the time (a few bad bytes do not make it another set); any other takes, among the single-byte entries, the one whose letters
// share is highest over the first records, entry winning when it is a single-byte one within
// NearTie points of it.
inline constexpr int NearTie = 5;
int TolerantCharSetEntry(QByteArrayView bytes, int entry, CharSetFindings &findings);

// Fills findings.utf8 and the replacements for bytes decoded with the entry or code page used.
void GatherCharSetEvidence(QByteArrayView bytes, CharSetFindings &findings);

} // namespace Corvella
