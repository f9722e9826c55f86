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
// " " MARC-8, anything else a code the list has no entry for. Any other record declares in
// 100 $a: "89" windows-1251, "50" UTF-8, "79" dos-866, "99" koi8r, as the detection reads them;
// without those, "03" (ISO 5426 as G0 or G1) or "01" alone (ISO 646, of which ISO 5426 is the
// 8-bit extension) ISO 5426; other codes name no entry.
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

// The share, in percent, of lowercase letters among the characters above ASCII that list entry
// makes of bytes (a single-byte entry); -1 when bytes hold nothing above ASCII. Running text is
// mostly lowercase in every alphabet that has cases, and a code page read as another puts its
// lowercase letters on symbols, capitals or other scripts.
int LowercaseShare(QByteArrayView bytes, int entry);

// Whether bytes hold a MARC-8 escape to a set other than ASCII and ANSEL.
bool HasMarc8Escapes(QByteArrayView bytes);

// Fields of MARC-8 bytes that escape to another set and end without an escape back to ASCII:
// how many, and the offset of the first one's terminator (-1 when none).
struct OpenEscapes
{
    qint64 fields = 0;
    qint64 firstEnd = -1;
};
OpenEscapes FindOpenMarc8Escapes(QByteArrayView bytes);

// What an open found about the character set of its file, and what the detection chose from the
// bytes.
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
    // Read as MARC-8: the fields left in another set at their end.
    OpenEscapes openEscapes;

    enum class Choice { None, ValidUtf8, MostlyUtf8, KeptUtf8, Letters, Marc8Escapes, ByteOrderMark, MarksBeforeLetters };
    // The detection replaced the entry the declaration gave (replacedEntry, -1 for none) with
    // the one used, for this reason; for Letters, the shares of lowercase letters in percent.
    // MostlyUtf8: UTF-8 with faults replaced another entry; KeptUtf8: UTF-8 with faults was
    // kept, the faults notwithstanding; for both, chosenShare is the share of well-formed
    // sequences. Marc8Escapes: the bytes escape to MARC-8's sets; ByteOrderMark: they begin
    // with the mark of UTF-16; MarksBeforeLetters: most bytes above ASCII are the set's
    // combining marks written before a vowel.
    Choice choice = Choice::None;
    int replacedEntry = -1;
    int chosenShare = 0;
    int replacedShare = 0;
};

// How many bytes of a file a single-byte set's replacements, and the letter shares, are taken
// from: the first records.
inline constexpr qsizetype ReplacementScanBytes = qsizetype(16) << 20;
inline constexpr qsizetype LetterSampleBytes = qsizetype(256) << 10;

// The list entry an open with detection uses for bytes whose first record declares declared,
// and why, in findings (choice, replacedEntry, shares). What the declaration names stands unless
// the bytes plainly refute it (a record that names no set stands for UTF-8, as it always did);
// then, and where nothing is declared, the bytes choose: a UTF-16 byte-order mark; valid UTF-8
// with bytes above ASCII, or UTF-8 well-formed at least MostlyUtf8Percent of the time; MARC-8
// escapes; where nothing is declared, combining marks of MARC-8 or ISO 5426 before vowels; else
// the single-byte page whose lowercase letters share is highest among those of
// the script the bytes are in (Cyrillic, whose letters stand together above ASCII, or Latin,
// whose accented letters stand among ASCII ones). A declared page stands within NearTie points
// of the best. Bytes with nothing above ASCII and no declaration are read as windows-1251.
// The bytes are judged by their first ReplacementScanBytes (UTF-8) and LetterSampleBytes.
inline constexpr int NearTie = 5;
int DetectCharSetEntry(QByteArrayView bytes, const DeclaredCharSet &declared, CharSetFindings &findings);

// Fills findings.utf8 and the replacements for bytes decoded with the entry or code page used.
void GatherCharSetEvidence(QByteArrayView bytes, CharSetFindings &findings);

} // namespace Corvella
