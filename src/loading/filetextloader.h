#pragma once

#include "charsetevidence.h"
#include "charsetoptions.h"
#include "reframing.h"
#include "textbuffer.h"
#include "textdecoding.h"

#include "core/host.h"
#include "core/recorddecoder.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace Corvella {

class FileBytes;

inline constexpr char16_t MessageUnknownFormat[] = u"Ошибка: Неизвестный формат !";
inline constexpr char16_t MessageNoField100a[] = u"Ошибка: Поле <100> Подполе $a - не найдены !";

// The list entry that the character-set codes of the data of field 100 $a choose: the codes at
// positions 27-28 and 29-30; "99" beats "79", which beats "50", which beats "89"; with no
// known code (or data too short to hold them) the entry is 1, UTF-8.
int CharSetEntryForCodes(QStringView subfieldData);

// The data of the last subfield $a of the first field 100 of a record; empty when none.
QStringView Field100a(const Record &record);

// A text that ends at the file's first NUL, as the buffer's rule has it, although the file goes
// on: the user sees less than the file holds.
struct TextCutAtNul
{
    // Where the text ends: its length in 16-bit units, the position the NUL would have had.
    qsizetype textPosition = 0;
    // Offset of the NUL in the file (for UTF-7, of the byte where the NUL character begins).
    qint64 byteOffset = 0;
    // Bytes of the file not shown: from the NUL to the end.
    qint64 bytesNotShown = 0;

    friend bool operator==(const TextCutAtNul &, const TextCutAtNul &) = default;
};

// NULs between records that tolerant reading left out of the text.
struct NulsBetweenRecordsSkipped
{
    qint64 count = 0;
    // Offset in the file of the first of them.
    qint64 firstByteOffset = 0;

    friend bool operator==(const NulsBetweenRecordsSkipped &, const NulsBetweenRecordsSkipped &) = default;
};

// What a load found that the text alone does not tell.
struct LoadFindings
{
    std::optional<TextCutAtNul> cutAtNul;
    std::optional<NulsBetweenRecordsSkipped> nulsSkipped;
    // What the first record declares, what was used, and what the bytes say.
    CharSetFindings charSet;
    // Whether each unit of the text stands at the offset of its byte in the file (a single-byte
    // decoding that added no line break).
    bool unitsAreBytes = false;
    // Otherwise, where the records of the text begin in the file: record n + 1 at the byte after
    // the file's n-th record terminator, record 1 after the byte-order mark left out. Empty for
    // UTF-7, whose terminators need not stand as bytes of their own.
    std::vector<qint64> recordStarts;
    // What tolerant reading changed in the bytes before decoding them (see
    // ReframeForTolerantReading): the records before which a byte-order mark was left out, the
    // offset of a last record that had no terminator, the ISIS framing read.
    RecordRuns byteOrderMarks;
    std::optional<qint64> unterminatedStart;
    // The file's size in bytes.
    qint64 fileSize = 0;
    std::optional<IsisFraming> isis;
};

// The offset in the file of the first byte of the record whose first unit stands at the
// 0-based text position start, the record being the index-th (0-based) of the text; -1 when
// the load cannot tell.
qint64 RecordByteOffset(const LoadFindings &findings, qsizetype index, qsizetype start);

// Loads a file into the text buffer in the character set that the options choose, detecting it
// from the first record's declaration and the bytes when the options say so.
class FileTextLoader
{
public:
    FileTextLoader(TextBuffer &buffer, CharsetOptions &options, RecordDecoder &decoder,
                   MessageSink &messages, BusyIndicator &busy, const StopSignal &stop);

    // Empties the buffer and, when something exists at path, stores the file's text in it
    // while the busy state is on. Throws Error naming the path and the reason when the file
    // cannot be read (a folder, a FIFO or a device among others, which are never read; a path
    // the system cannot look up, such as one with a name too long) or its text would not fit
    // in the buffer; the buffer then stays empty.
    // A stop is checked between the chunks of a decoding. Returns what the load
    // found about the stored text.
    LoadFindings LoadFileText(const QString &path);

    // Lets the first record of the last detection go, once the field table no longer points
    // into it: a file of one record of 40 MiB is not kept twice.
    void releaseFirstRecord() { m_firstRecord = QString(); }

    // Tolerant reading (see ReframeForTolerantReading); the detection checks the declared set
    // against the bytes either way (see DetectCharSetEntry).
    void setTolerant(bool on) { m_tolerant = on; }

private:
    // The detection's reading of the first record, which fills the field table and says when
    // the record cannot be read or declares nothing in 100 $a; entry is what it chose.
    void detectCharSet(QByteArrayView bytes, int entry);
    LoadFindings store(FileBytes &file, const TextDecoding &decoding, const QString &path);
    // The bytes the load decodes: the file's own, or those tolerant reading made of them.
    QByteArrayView sourceBytes(const FileBytes &file) const;
    // Decodes the load's bytes into text, as TextDecoding::decodeInto does. Under tolerant
    // reading a text cut at a NUL that stands between records is decoded again from the bytes
    // without the NULs that stand there, which the findings then tell.
    bool decodeFile(FileBytes &file, const TextDecoding &decoding, FileText &text, RecordEnds &recordEnds,
                    qsizetype &nulOffset);
    // The findings of a text just stored from the file's bytes, cut before nulOffset or not.
    LoadFindings findings(const FileBytes &file, qsizetype nulOffset, const TextDecoding &decoding) const;

    TextBuffer &m_buffer;
    CharsetOptions &m_options;
    RecordDecoder &m_decoder;
    MessageSink &m_messages;
    BusyIndicator &m_busy;
    const StopSignal &m_stop;
    // The first record decoded by the last detection: the field table's cells point into it.
    QString m_firstRecord;
    bool m_tolerant = false;
    // The findings of the load under way.
    CharSetFindings m_charSet;
    std::optional<NulsBetweenRecordsSkipped> m_nulsSkipped;
    ReframedBytes m_reframed;
};

} // namespace Corvella
