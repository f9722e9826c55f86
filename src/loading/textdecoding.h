#pragma once

#include "core/filetext.h"
#include "core/positionlist.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Turning file bytes into the text buffer's text: the decodings of the character-set list and
// of Windows code page numbers, and the line-break rule of the buffer.
namespace Corvella {

// The most 16-bit units the buffer holds: record and field positions are 32-bit numbers.
inline constexpr qsizetype MaxTextUnits = 2147483646;

// The entries of the character-set list by index: the first seven keep the indexes that settings
// files and scripts hold, the sets added later follow them.
enum CharSetEntry : int {
    EntryWindows1251 = 0,
    EntryUtf8,
    EntryDos866,
    EntryKoi8r,
    EntryUtf7,
    EntryUnicode,
    EntryBigEndianUnicode,
    EntryMarc8,
    EntryIso5426,
    EntryIso8859_1,
    EntryIso8859_2,
    EntryIso8859_5,
    EntryDos437,
    EntryDos850,
    EntryDos852,
    EntryWindows1250,
    EntryWindows1252,
    EntryKoi8u,
    CharSetEntryCount
};

// The converter name of a Windows code page number; unknown numbers give "windows-1251".
QByteArray ConverterNameForCodePage(int codePage);
// Whether the number has its own entry in the code page table (0 included).
bool IsSupportedCodePage(int codePage);
// All code page numbers of the table, ascending.
QList<int> SupportedCodePages();

// A string of length 16-bit units, not yet written. Its storage is fresh memory, and where the
// system offers transparent huge pages its large interior is advised to use them before anything
// touches it: on 4 KiB pages, the first touch of a buffer of this size costs more than decoding.
QString UninitializedText(qsizetype length);

// Told while bytes are decoded how many leading bytes will not be read again, so that the owner
// of the bytes may release them.
using ConsumedBytes = std::function<void(qsizetype)>;

// A seam for tests: told before and after each chunk of bytes that a decoding reads (a chunk
// being the bytes between two progress reports, the whole for short texts), so that a test can
// change the bytes between reads as another program rewriting the file would. Calls may come
// from two threads at once. No probe is set outside tests.
class DecodingProbe
{
public:
    virtual ~DecodingProbe() = default;
    virtual void beforeChunk(const char *begin, qsizetype size) = 0;
    virtual void afterChunk(const char *begin, qsizetype size) = 0;
};
// Sets the probe of every decoding, nullptr for none; returns the one set before.
DecodingProbe *SetDecodingProbe(DecodingProbe *probe);

// The 1-based positions of the record terminators (U+001D) in a stored text, ascending, when
// its decoding found them on the way; empty when it could not tell them.
using RecordEnds = std::optional<PositionList>;

// One way of turning bytes into the buffer's text: a converter, and the byte-order mark that is
// left out when the bytes begin with exactly it (none for explicit code pages).
class TextDecoding
{
public:
    // Marc8 and Iso5426 are the library sets whose combining marks stand before their letter:
    // decoded field by field, marks after the letter and composed where Unicode has the letter.
    enum class Kind { SingleByte, Utf8, Utf7, Utf16LE, Utf16BE, Marc8, Iso5426 };

    // The decoding of a character-set list entry; -1 and any index outside the list mean 1251.
    static TextDecoding forListIndex(int index);
    // The decoding of a Windows code page number, never skipping a byte-order mark.
    static TextDecoding forCodePage(int codePage);

    Kind kind() const { return m_kind; }
    bool isSingleByte() const { return m_kind == Kind::SingleByte; }
    // Whether every record terminator, field terminator, line break and NUL of the text is a
    // byte of its own that stands for nothing else (not so in UTF-7 and UTF-16).
    bool keepsControlBytes() const { return m_kind != Kind::Utf7 && m_kind != Kind::Utf16LE && m_kind != Kind::Utf16BE; }
    const QByteArray &converterName() const { return m_name; }
    QByteArrayView byteOrderMark() const { return m_bom; }

    // The stored text of bytes: mark left out, decoded, line breaks made CR LF, cut before the
    // first NUL. Returns false, leaving text untouched, when it would exceed MaxTextUnits.
    // The bytes are read once, in chunks taken from the front, telling consumed (when given, on
    // the calling thread, after every chunk it decodes) how far they are all read.
    // When recordEnds is given, a single-byte decoding that adds no line break sets it to the
    // positions of the text's record terminators; otherwise it is left empty. When nulOffset
    // is given, it is set to the offset in bytes (mark included) of the NUL the text was cut
    // before (for UTF-7, of the byte where that character begins), or to -1.
    bool decodeInto(QByteArrayView bytes, QString &text, const ConsumedBytes &consumed = {},
                    RecordEnds *recordEnds = nullptr, qsizetype *nulOffset = nullptr) const;
    // The same into a file text, which a single-byte decoding whose table keeps ASCII holds as
    // bytes (see FileText). A text with line breaks to widen is copied again from the start,
    // and consumed is told its progress anew.
    bool decodeInto(QByteArrayView bytes, FileText &text, const ConsumedBytes &consumed = {},
                    RecordEnds *recordEnds = nullptr, qsizetype *nulOffset = nullptr) const;
    // The same, throwing Error when the text would be too long.
    QString decode(QByteArrayView bytes) const;
    // Length of the stored text of bytes without making it; single-byte decodings only (-1
    // for the others).
    qsizetype storedLength(QByteArrayView bytes) const;

private:
    struct ByteTable;
    TextDecoding(Kind kind, QByteArray name, QByteArrayView bom);

    Kind m_kind = Kind::SingleByte;
    QByteArray m_name;
    QByteArrayView m_bom;
    std::shared_ptr<const ByteTable> m_table;
};

// The stored text of bytes in the decoding of a list entry (-1 and the list's indexes), or of a
// code page number.
QString DecodeBytes(QByteArrayView bytes, int listIndex);
QString DecodeBytesWithCodePage(QByteArrayView bytes, int codePage);

// The buffer's line-break rule in one pass: every CR LF, lone CR and lone LF becomes CR LF, and
// the text ends before its first NUL.
QString NormaliseText(QStringView text);
// The same in place, growing text at most once. Returns false when the result would exceed
// MaxTextUnits; text is then left cut at its first NUL but otherwise unchanged.
bool NormaliseTextInPlace(QString &text);

} // namespace Corvella
