#include "filetextloader.h"
#include "mappingwatch.h"

#include "core/error.h"
#include "core/quietdecoder.h"
#include "core/record.h"
#include "core/regularfile.h"
#include "core/text.h"

#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <unistd.h>

#if defined(Q_OS_UNIX)
#include <sys/mman.h>
#endif

namespace Corvella {

namespace {

Error cannotRead(const QString &path, const UserText &reason)
{
    return Error(UserTexts::CannotReadFile.with({path}), reason);
}

// Why the file's read failed: the system's error when it left one, else a read error.
UserText readFailure()
{
    return errno != 0 ? SystemErrorReason(errno) : UserTexts::ReadFailed.with();
}

// Bytes of a file with the NULs that stand between records left out.
struct BytesWithoutGapNuls
{
    QByteArray bytes;
    NulsBetweenRecordsSkipped skipped;
    // Offset in the file of the first NUL kept, one inside a record, where the text will end;
    // -1 when none is.
    qsizetype keptNul = -1;
};

// Whether a unit may stand between records: a line break, NUL or 0x1A.
bool IsGapUnit(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == 0 || c == 0x1A;
}

// The bytes without the NULs that stand between records, in decodings whose NUL, record
// terminator and line breaks are units of their own (not UTF-7): a NUL stands between records
// when only line breaks, NULs and 0x1A stand between it and a record terminator before it. The
// units of the text begin at start (after a byte-order mark). Nothing when the first NUL, at
// firstNul, is not one of those: the text ends there anyway.
std::optional<BytesWithoutGapNuls> WithoutNulsBetweenRecords(QByteArrayView bytes, TextDecoding::Kind kind,
                                                             qsizetype start, qsizetype firstNul, const StopSignal &stop)
{
    if (kind == TextDecoding::Kind::Utf7)
        return std::nullopt;
    const qsizetype width = kind == TextDecoding::Kind::Utf16LE || kind == TextDecoding::Kind::Utf16BE ? 2 : 1;
    const auto *s = reinterpret_cast<const uchar *>(bytes.data());
    const auto unit = [&](qsizetype at) -> char16_t {
        if (width == 1)
            return s[at];
        return kind == TextDecoding::Kind::Utf16LE ? char16_t(s[at] | s[at + 1] << 8) : char16_t(s[at] << 8 | s[at + 1]);
    };
    qsizetype back = firstNul - width;
    while (back >= start && IsGapUnit(unit(back)))
        back -= width;
    if (back < start || unit(back) != RecordTerminator)
        return std::nullopt;

    constexpr qsizetype StopCheckBytes = qsizetype(16) << 20;
    BytesWithoutGapNuls without;
    without.bytes.reserve(bytes.size());
    qsizetype copied = 0;
    bool betweenRecords = false;
    qsizetype at = start;
    for (; at + width <= bytes.size(); at += width) {
        if (at % StopCheckBytes < width)
            stop.checkpoint();
        const char16_t c = unit(at);
        if (c == 0) {
            if (!betweenRecords) {
                without.keptNul = at;
                break;
            }
            without.bytes.append(bytes.sliced(copied, at - copied));
            copied = at + width;
            if (without.skipped.count++ == 0)
                without.skipped.firstByteOffset = at;
        } else if (c == RecordTerminator) {
            betweenRecords = true;
        } else if (!IsGapUnit(c)) {
            betweenRecords = false;
        }
    }
    without.bytes.append(bytes.sliced(copied));
    return without;
}

// The offsets of the bytes after each record terminator of bytes, which the decoding read as
// one unit each, preceded by start: where each record of the text begins in the file.
std::vector<qint64> RecordStartsInBytes(QByteArrayView bytes, TextDecoding::Kind kind, qsizetype start)
{
    std::vector<qint64> starts{start};
    if (kind != TextDecoding::Kind::Utf16LE && kind != TextDecoding::Kind::Utf16BE) {
        // A terminator byte stands for itself in every single-byte table and in MARC-8 and
        // ISO 5426, and in UTF-8 it is never part of a longer sequence.
        const char *const begin = bytes.data();
        const char *const end = begin + bytes.size();
        for (const char *at = begin + start; at < end;) {
            const void *found = std::memchr(at, RecordTerminator, size_t(end - at));
            if (!found)
                break;
            at = static_cast<const char *>(found) + 1;
            starts.push_back(at - begin);
        }
    } else {
        const bool littleEndian = kind == TextDecoding::Kind::Utf16LE;
        for (qsizetype at = start; at + 1 < bytes.size(); at += 2) {
            const uchar low = uchar(bytes[littleEndian ? at : at + 1]);
            const uchar high = uchar(bytes[littleEndian ? at + 1 : at]);
            if (low == RecordTerminator && high == 0)
                starts.push_back(at + 2);
        }
    }
    return starts;
}

} // namespace

qint64 RecordByteOffset(const LoadFindings &findings, qsizetype index, qsizetype start)
{
    if (index < 0 || start < 0)
        return -1;
    if (findings.unitsAreBytes)
        return start;
    if (index < qsizetype(findings.recordStarts.size()))
        return findings.recordStarts[size_t(index)];
    return -1;
}

// The bytes of a file opened for reading only: a read-only mapping where the system allows
// one, so that only the pages being decoded are in memory; the whole file read at once
// otherwise.
class FileBytes
{
public:
    explicit FileBytes(const QString &path) : m_path(path), m_file(path)
    {
        // A FIFO would hold the window until a writer came, and a device such as /dev/zero
        // would be read until memory ran out: only a regular file is opened.
        const RegularFileOpen opened = OpenRegularFile(path);
        if (opened.special)
            throw cannotRead(path, UserTexts::NotRegularFile.with());
        if (opened.handle < 0)
            throw cannotRead(path, SystemErrorReason(opened.error));
        errno = 0;
        if (!m_file.open(opened.handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            const UserText reason = readFailure();
            ::close(opened.handle);
            throw cannotRead(path, reason);
        }
        const qint64 size = m_file.size();
        if (size > 0) {
            if (uchar *mapped = m_file.map(0, size)) {
                m_bytes = QByteArrayView(mapped, size);
                m_mapped = true;
                m_watch = std::make_unique<MappingWatch>(mapped, size);
                return;
            }
        }
        // Files the system cannot map, and those that report no size (such as /proc files).
        errno = 0;
        m_data = m_file.readAll();
        if (m_file.error() != QFileDevice::NoError)
            throw cannotRead(path, readFailure());
        m_bytes = m_data;
    }

    QByteArrayView bytes() const { return m_bytes; }

    // Throws Error when a read of the mapping failed because the file was cut short or could
    // not be read; what was read then is not the file's text.
    void checkRead() const
    {
        if (m_watch && m_watch->faulted())
            throw cannotRead(m_path, UserTexts::FileChangedWhileRead.with());
    }

    // Gives the mapped pages wholly before offset back to the system: decoded bytes need not
    // stay in memory beside their text. Reading them again maps them in again from the file.
    void release(qsizetype offset)
    {
#if defined(Q_OS_UNIX) && defined(MADV_DONTNEED)
        if (!m_mapped)
            return;
        static const qsizetype page = qsizetype(sysconf(_SC_PAGESIZE));
        const qsizetype end = page > 0 ? std::min(offset, m_bytes.size()) / page * page : 0;
        if (end > m_released) {
            madvise(const_cast<char *>(m_bytes.data()) + m_released, size_t(end - m_released), MADV_DONTNEED);
            m_released = end;
        }
#else
        Q_UNUSED(offset);
#endif
    }
    // Releases the bytes decoded so far, in steps of ReleaseStep, and checks for a stop.
    // Every release interrupts the other cores to drop their cached translations of the pages.
    ConsumedBytes releaser(const StopSignal &stop)
    {
        return [this, &stop](qsizetype offset) {
            // A decoding that reads the bytes again from the start (to widen line breaks)
            // maps them in again: they are released anew.
            if (offset < m_told)
                m_released = 0;
            m_told = offset;
            if (offset - m_released >= ReleaseStep)
                release(offset);
            stop.checkpoint();
        };
    }

private:
    static constexpr qsizetype ReleaseStep = qsizetype(32) << 20;

    QString m_path;
    QFile m_file;
    QByteArray m_data;
    QByteArrayView m_bytes;
    bool m_mapped = false;
    // Unwatched before the file is unmapped.
    std::unique_ptr<MappingWatch> m_watch;
    qsizetype m_released = 0;
    qsizetype m_told = 0;
};

namespace {

constexpr int Cp1251 = 1251;

// Why the text of the file's bytes in decoding does not fit the buffer. UTF-8 and UTF-7 make at
// most one unit of a byte, so a file of more bytes than the buffer holds units is refused by its
// size before it is decoded: its text may well be shorter, and the message names the bytes.
UserText tooLongMessage(const QString &path, QByteArrayView bytes, const TextDecoding &decoding)
{
    const bool byItsSize = decoding.kind() == TextDecoding::Kind::Utf8 || decoding.kind() == TextDecoding::Kind::Utf7;
    const qsizetype mark = bytes.startsWith(decoding.byteOrderMark()) ? decoding.byteOrderMark().size() : 0;
    if (byItsSize && bytes.size() - mark > MaxTextUnits) {
        return UserTexts::FileTooLarge.with({path, QString::number(bytes.size()), QString::fromLatin1(decoding.converterName()),
                                             QString::number(MaxTextUnits + mark)});
    }
    return UserTexts::FileTooLong.with({path, QString::number(MaxTextUnits)});
}

// FirstRecordText of the file stored as windows-1251, made from the bytes before the first
// record terminator alone. In windows-1251 every byte is one character and only bytes 0x1D and
// 0x00 give U+001D and U+0000, so the record ends where its bytes do, the NUL cut either
// leaves it whole or empties it, and the line breaks inside it come out the same.
QString firstRecordAsCp1251(QByteArrayView bytes)
{
    const void *terminator = bytes.isEmpty() ? nullptr : std::memchr(bytes.data(), 0x1D, size_t(bytes.size()));
    if (!terminator)
        return {};
    const qsizetype length = static_cast<const char *>(terminator) - bytes.data();
    if (length == 0 || std::memchr(bytes.data(), 0, size_t(length)))
        return {};
    return TextDecoding::forCodePage(Cp1251).decode(bytes.first(length));
}

// What the first record of a file says of its character set.
struct FirstRecordCharSet
{
    // The list entry that the codes of its field 100 $a choose; none when it has no such data.
    std::optional<int> entry;
    // Without an entry: the message that tells the user why.
    const char16_t *problem = nullptr;
};

// The detection's reading of the first record: DecodeRecord with decoder (sorting by tag
// allowed), then the character-set codes of field 100 $a.
FirstRecordCharSet readFirstRecordCharSet(RecordDecoder &decoder, QStringView record)
{
    if (decoder.DecodeRecord(record, false) <= 0)
        return {std::nullopt, MessageUnknownFormat};
    const QStringView data = Field100a(decoder.record());
    if (data.isEmpty())
        return {std::nullopt, MessageNoField100a};
    return {CharSetEntryForCodes(data)};
}

} // namespace

QStringView Field100a(const Record &record)
{
    const RecordField *field = record.firstField(u"100");
    return field ? record.lastSubfield(*field, u'a') : QStringView();
}

int CharSetEntryForCodes(QStringView subfieldData)
{
    const QStringView first = CopyCount(subfieldData, 27, 2);
    const QStringView second = CopyCount(subfieldData, 29, 2);
    const auto either = [&](QStringView code) { return first == code || second == code; };
    // Each test that holds sets the entry anew, so the later test wins.
    int entry = 1;
    if (either(u"89"))
        entry = 0;
    if (either(u"50"))
        entry = 1;
    if (either(u"79"))
        entry = 2;
    if (either(u"99"))
        entry = 3;
    return entry;
}

FileTextLoader::FileTextLoader(TextBuffer &buffer, CharsetOptions &options, RecordDecoder &decoder,
                               MessageSink &messages, BusyIndicator &busy, const StopSignal &stop)
    : m_buffer(buffer), m_options(options), m_decoder(decoder), m_messages(messages), m_busy(busy), m_stop(stop)
{
}

LoadFindings FileTextLoader::LoadFileText(const QString &path)
{
    m_buffer.clear();
    const int pathError = PathError(path);
    if (IsMissingError(pathError))
        return {};
    m_busy.setBusy(true);
    const auto notBusy = qScopeGuard([this] { m_busy.setBusy(false); });
    // Something may be there, but the system cannot say: a name too long, a folder on the way
    // that may not be searched.
    if (pathError != 0)
        throw cannotRead(path, SystemErrorReason(pathError));
    // The file is read once; the detection and the store below both decode from these bytes.
    FileBytes file(path);
    m_charSet = {};
    m_nulsSkipped.reset();
    // The bytes made anew are not kept beside the text once it is stored.
    const auto dropReframed = qScopeGuard([this] { m_reframed = {}; });
    // Tolerant reading makes every record of the file one of the text first, where the chosen
    // set reads terminators and line breaks as bytes of their own (the detection only chooses
    // such sets).
    if (m_tolerant) {
        const bool bytesOfTheirOwn = [&] {
            if (m_options.autodetect())
                return !file.bytes().startsWith("\xFF\xFE") && !file.bytes().startsWith("\xFE\xFF");
            const TextDecoding chosen = m_options.useCodePage() && m_options.codePage() >= 0
                                            ? TextDecoding::forCodePage(m_options.codePage())
                                            : TextDecoding::forListIndex(m_options.charSetIndex());
            return chosen.keepsControlBytes();
        }();
        if (bytesOfTheirOwn)
            m_reframed = ReframeForTolerantReading(file.bytes(), m_stop);
    }
    const QByteArrayView bytes = sourceBytes(file);
    m_charSet.declared = ReadDeclaredCharSet(firstRecordAsCp1251(bytes), m_decoder.tolerant());
    if (m_options.autodetect()) {
        // What the record's format declares, checked against the bytes: never the set of the
        // file opened before.
        const int entry = DetectCharSetEntry(bytes, m_charSet.declared, m_charSet);
        const TextDecoding chosen = TextDecoding::forListIndex(entry);
        // The detection starts by storing the whole file as windows-1251; a file whose text
        // would not fit fails there, before any message. Below half the limit it always fits.
        if (bytes.size() > MaxTextUnits / 2) {
            // Every single-byte decoding makes a text as long as windows-1251 does, so when the
            // detection chooses one, its store is that check, made before the detection.
            if (chosen.isSingleByte()) {
                FileText text;
                RecordEnds recordEnds;
                qsizetype nulOffset = -1;
                if (!decodeFile(file, chosen, text, recordEnds, nulOffset))
                    throw Error(tooLongMessage(path, bytes, chosen));
                detectCharSet(bytes, entry);
                m_charSet.usedEntry = entry;
                file.checkRead();
                m_buffer.store(std::move(text), std::move(recordEnds));
                return findings(file, nulOffset, chosen);
            }
            const qsizetype length = TextDecoding::forCodePage(Cp1251).storedLength(bytes);
            if (length > MaxTextUnits)
                throw Error(tooLongMessage(path, bytes, chosen));
        }
        detectCharSet(bytes, entry);
    } else if (m_options.useCodePage() && m_options.codePage() >= 0) {
        m_charSet.usedCodePage = m_options.codePage();
        return store(file, TextDecoding::forCodePage(m_options.codePage()), path);
    }
    m_charSet.usedEntry = m_options.charSetIndex();
    return store(file, TextDecoding::forListIndex(m_options.charSetIndex()), path);
}

LoadFindings FileTextLoader::store(FileBytes &file, const TextDecoding &decoding, const QString &path)
{
    FileText text;
    RecordEnds recordEnds;
    qsizetype nulOffset = -1;
    if (!decodeFile(file, decoding, text, recordEnds, nulOffset))
        throw Error(tooLongMessage(path, sourceBytes(file), decoding));
    file.checkRead();
    m_buffer.store(std::move(text), std::move(recordEnds));
    return findings(file, nulOffset, decoding);
}

QByteArrayView FileTextLoader::sourceBytes(const FileBytes &file) const
{
    return m_reframed.changed ? QByteArrayView(m_reframed.bytes) : file.bytes();
}

bool FileTextLoader::decodeFile(FileBytes &file, const TextDecoding &decoding, FileText &text,
                                RecordEnds &recordEnds, qsizetype &nulOffset)
{
    const QByteArrayView bytes = sourceBytes(file);
    const ConsumedBytes stopCheck = [this](qsizetype) { m_stop.checkpoint(); };
    // Bytes made anew are in memory anyway: only the file's mapping is given back as it goes.
    if (!decoding.decodeInto(bytes, text, m_reframed.changed ? stopCheck : file.releaser(m_stop), &recordEnds, &nulOffset))
        return false;
    if (!m_tolerant || nulOffset < 0)
        return true;
    const qsizetype start = bytes.startsWith(decoding.byteOrderMark()) ? decoding.byteOrderMark().size() : 0;
    std::optional<BytesWithoutGapNuls> without = WithoutNulsBetweenRecords(bytes, decoding.kind(), start, nulOffset, m_stop);
    if (!without)
        return true;
    m_stop.checkpoint();
    text = {};
    qsizetype cut = -1;
    if (!decoding.decodeInto(without->bytes, text, stopCheck, &recordEnds, &cut))
        return false;
    m_nulsSkipped = without->skipped;
    // The text now ends at the first NUL inside a record, if any: where it stands in the file.
    nulOffset = cut < 0 ? -1 : without->keptNul;
    return true;
}

LoadFindings FileTextLoader::findings(const FileBytes &file, qsizetype nulOffset, const TextDecoding &decoding) const
{
    LoadFindings found;
    found.charSet = m_charSet;
    found.nulsSkipped = m_nulsSkipped;
    found.byteOrderMarks = m_reframed.byteOrderMarks;
    found.unterminatedStart = m_reframed.unterminatedStart;
    found.isis = m_reframed.isis;
    found.fileSize = file.bytes().size();
    GatherCharSetEvidence(file.bytes(), found.charSet);
    QByteArrayView shown = file.bytes();
    if (nulOffset >= 0 && nulOffset < file.bytes().size()) {
        found.cutAtNul = TextCutAtNul{m_buffer.text().size(), nulOffset, file.bytes().size() - nulOffset};
        shown = shown.first(nulOffset);
    }
    found.unitsAreBytes = decoding.isSingleByte() && !m_nulsSkipped && !m_reframed.changed && m_buffer.text().size() == shown.size();
    if (m_reframed.isis) {
        // The file holds no record terminators: the framing's reading knows where records begin.
        found.recordStarts = m_reframed.recordStarts;
    } else if (!found.unitsAreBytes && decoding.kind() != TextDecoding::Kind::Utf7) {
        const qsizetype start = shown.startsWith(decoding.byteOrderMark()) ? decoding.byteOrderMark().size() : 0;
        found.recordStarts = RecordStartsInBytes(shown, decoding.kind(), start);
        file.checkRead();
    }
    return found;
}

void FileTextLoader::detectCharSet(QByteArrayView bytes, int entry)
{
    QString record = firstRecordAsCp1251(bytes);
    // The table is emptied before the old record text goes, so no cell points into freed text.
    m_decoder.ResetFieldTable();
    m_firstRecord = std::move(record);
    const FirstRecordCharSet found = readFirstRecordCharSet(m_decoder, m_firstRecord);
    // A MARC 21 record declares its set in the leader: its field 100, a name, is not looked for.
    const bool leaderDeclares = m_charSet.declared.source == DeclaredCharSet::Source::Marc21Leader;
    if (found.problem && !(leaderDeclares && found.problem == MessageNoField100a))
        m_messages.showMessage(QString::fromUtf16(found.problem));
    m_options.setCharSetIndex(entry);
}

} // namespace Corvella
