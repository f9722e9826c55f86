#include "inifile.h"

#include "folders.h"

#include "core/text.h"
#include "core/windows1251.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace Corvella {

namespace {

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

std::optional<QString> fromUtf8Strict(QByteArrayView bytes)
{
    // A line's own U+FEFF stays: dropped, it would make "\uFEFF[key=v" a section header. The
    // file's byte-order mark is taken off before the lines are cut.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

// How a file's bytes make characters. A UTF-16 file is one with its byte-order mark; every
// other file is 8-bit, where each line is decoded on its own (below).
enum class FileForm { EightBit, Utf8Mark, Utf16LE, Utf16BE };

// How one line's bytes decode. Files are edited by hand with whatever editor is at hand, so a
// UTF-8 file may carry a windows-1251 line and the other way round: a line of valid UTF-8 is
// UTF-8, any other non-ASCII line windows-1251.
enum class LineCode { Ascii, Utf8, Cp1251, Utf16 };

struct Line
{
    QByteArray bytes;  // as in the file, without the line break
    QByteArray ending; // the line break's bytes, empty for a last line without one
    QString text;      // the decoded bytes
    LineCode code = LineCode::Ascii;
    bool changed = false; // bytes no longer match text: encoded anew when written
};

struct IniFile
{
    QByteArray original; // the file's bytes as read
    FileForm form = FileForm::EightBit;
    QByteArray mark;
    std::vector<Line> lines;
    bool isText = true; // false when a NUL byte (a NUL unit in UTF-16) says it is no text file
};

bool isUtf16(FileForm form)
{
    return form == FileForm::Utf16LE || form == FileForm::Utf16BE;
}

QString decodeUtf16(FileForm form, QByteArrayView bytes)
{
    QStringDecoder decoder(form == FileForm::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QByteArray encodeUtf16(FileForm form, QStringView text)
{
    QStringEncoder encoder(form == FileForm::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                           QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

void decodeLine(FileForm form, Line &line)
{
    if (isUtf16(form)) {
        line.text = decodeUtf16(form, line.bytes);
        line.code = LineCode::Utf16;
    } else if (isAscii(line.bytes)) {
        line.text = QString::fromLatin1(line.bytes);
        line.code = LineCode::Ascii;
    } else if (std::optional<QString> utf8 = fromUtf8Strict(line.bytes)) {
        line.text = std::move(*utf8);
        line.code = LineCode::Utf8;
    } else {
        line.text = DecodeWindows1251(line.bytes);
        line.code = LineCode::Cp1251;
    }
}

// Lines end at CR LF, CR or LF. Line breaks are found on the bytes (on 2-byte units in UTF-16):
// no byte of a UTF-8 or windows-1251 character is a CR or an LF, so the bytes between breaks are
// each line's own, and a line nobody changes is written back exactly as it was.
IniFile splitIni(const QByteArray &bytes)
{
    IniFile ini;
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        ini.form = FileForm::Utf8Mark;
    else if (view.startsWith("\xFF\xFE"))
        ini.form = FileForm::Utf16LE;
    else if (view.startsWith("\xFE\xFF"))
        ini.form = FileForm::Utf16BE;
    ini.mark = bytes.left(ini.form == FileForm::Utf8Mark ? 3 : ini.form == FileForm::EightBit ? 0 : 2);
    view = view.sliced(ini.mark.size());

    const qsizetype unit = isUtf16(ini.form) ? 2 : 1;
    const bool bigEndian = ini.form == FileForm::Utf16BE;
    // The character of the unit at position i, or -1 past the last whole unit.
    const auto at = [&](qsizetype i) -> int {
        if (i + unit > view.size())
            return -1;
        if (unit == 1)
            return static_cast<unsigned char>(view[i]);
        const auto lo = static_cast<unsigned char>(view[i + (bigEndian ? 1 : 0)]);
        const auto hi = static_cast<unsigned char>(view[i + (bigEndian ? 0 : 1)]);
        return lo | (hi << 8);
    };

    qsizetype start = 0;
    const qsizetype size = view.size();
    while (start < size) {
        qsizetype end = start;
        int c = at(end);
        while (c >= 0 && c != '\r' && c != '\n') {
            if (c == 0)
                ini.isText = false;
            end += unit;
            c = at(end);
        }
        if (c < 0)
            end = size; // an odd byte at the end of a UTF-16 file: see below
        qsizetype next = end;
        if (at(next) == '\r')
            next += unit;
        if (at(next) == '\n')
            next += unit;
        Line line;
        line.bytes = view.sliced(start, end - start).toByteArray();
        line.ending = view.sliced(end, next - end).toByteArray();
        decodeLine(ini.form, line);
        ini.lines.push_back(std::move(line));
        start = next;
    }
    // Half a character cannot stay: whatever followed it would be read one byte off. The last
    // line is written anew from its whole characters.
    if (unit == 2 && size % 2 == 1)
        ini.lines.back().changed = true;
    return ini;
}

// What a new line is written in: UTF-16 in a UTF-16 file; windows-1251 in an 8-bit file whose
// non-ASCII lines are all windows-1251, so an old installation's file stays readable to its
// 8-bit editor; UTF-8 everywhere else (a new file, a UTF-8 file with or without its mark).
LineCode newLineCode(const IniFile &ini)
{
    if (isUtf16(ini.form))
        return LineCode::Utf16;
    if (ini.form == FileForm::Utf8Mark)
        return LineCode::Utf8;
    bool anyCp1251 = false;
    for (const Line &line : ini.lines) {
        if (line.code == LineCode::Utf8)
            return LineCode::Utf8;
        anyCp1251 = anyCp1251 || line.code == LineCode::Cp1251;
    }
    return anyCp1251 ? LineCode::Cp1251 : LineCode::Utf8;
}

// The bytes of a changed or new line. A windows-1251 line stays windows-1251 when every
// character has a byte there and the bytes would not read back as UTF-8; else it becomes UTF-8,
// which the per-line decoding reads back as written.
QByteArray encodeLine(FileForm form, LineCode newCode, const Line &line)
{
    LineCode code = line.code;
    if (code == LineCode::Ascii)
        code = newCode;
    if (code == LineCode::Utf16)
        return encodeUtf16(form, line.text);
    if (code == LineCode::Cp1251) {
        if (std::optional<QByteArray> bytes = EncodeWindows1251(line.text)) {
            if (isAscii(*bytes) || !fromUtf8Strict(*bytes))
                return *bytes;
        }
    }
    return line.text.toUtf8();
}

QByteArray joinIni(const IniFile &ini)
{
    qsizetype total = ini.mark.size();
    for (const Line &line : ini.lines)
        total += line.bytes.size() + line.ending.size();
    QByteArray bytes;
    bytes.reserve(total);
    bytes.append(ini.mark);
    const LineCode newCode = newLineCode(ini);
    for (const Line &line : ini.lines)
        bytes.append(line.changed ? encodeLine(ini.form, newCode, line) : line.bytes).append(line.ending);
    return bytes;
}

enum class LoadResult { Loaded, Missing, Unreadable };

// The whole file in one access. Anything but a regular file of bounded size is left alone:
// reading a folder, a device or a gigabyte of garbage must not hang or exhaust memory.
LoadResult loadIni(const QString &path, IniFile &ini)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return LoadResult::Missing;
    if (!info.isFile() || info.size() > MaxIniFileSize)
        return LoadResult::Unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult::Unreadable;
    // Room for the size seen above and one byte more, not for the limit: every access would
    // otherwise allocate the whole limit. A file that grew past that since is left alone.
    const QByteArray bytes = file.read(info.size() + 1);
    if (bytes.size() > MaxIniFileSize || !file.atEnd() || file.error() != QFileDevice::NoError)
        return LoadResult::Unreadable;
    ini = splitIni(bytes);
    ini.original = bytes;
    return LoadResult::Loaded;
}

// The section name of a line "[name]" (trimmed), or nothing for any other line.
std::optional<QStringView> sectionName(QStringView line)
{
    line = Trim(line);
    if (!line.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = line.indexOf(u']');
    if (close < 0)
        return std::nullopt;
    return Trim(line.mid(1, close - 1));
}

// Position of the "=" of a line "key=value" whose key matches, or -1.
qsizetype keyLine(QStringView line, QStringView key)
{
    const QStringView trimmed = Trim(line);
    if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'['))
        return -1;
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return -1;
    return Trim(line.left(equals)).compare(key, Qt::CaseInsensitive) == 0 ? equals : -1;
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::optional<QString> readValue(const QString &iniPath, const QString &section, const QString &key)
{
    const QString path = Trim(iniPath).toString();
    const QStringView sectionWanted = Trim(section);
    const QStringView keyWanted = Trim(key);
    if (path.isEmpty() || sectionWanted.isEmpty() || keyWanted.isEmpty())
        return std::nullopt;
    IniFile ini;
    if (loadIni(path, ini) != LoadResult::Loaded)
        return std::nullopt;
    bool inSection = false;
    for (const Line &line : ini.lines) {
        if (const auto name = sectionName(line.text)) {
            if (inSection)
                break; // only the first section of a name counts
            inSection = sameName(*name, sectionWanted);
        } else if (inSection) {
            const qsizetype equals = keyLine(line.text, keyWanted);
            if (equals >= 0)
                return line.text.mid(equals + 1);
        }
    }
    return std::nullopt;
}

// Line breaks would cut a value into lines that read back as other keys, and a NUL would make
// the file one that is no longer written.
QString cleanName(const QString &text)
{
    QString cleaned = text;
    cleaned.replace(u'\r', u' ').replace(u'\n', u' ').replace(QChar(0), u' ');
    return Trim(cleaned).toString();
}

bool plainWrite(QIODevice &device, const QByteArray &text)
{
    return device.write(text) == text.size();
}

IniWriteFunction &writeFunction()
{
    static IniWriteFunction function;
    return function;
}

Line newLine(const QString &text, const QByteArray &ending)
{
    Line line;
    line.text = text;
    line.ending = ending;
    line.changed = true;
    return line;
}

// The first line break of the file for the lines that are added, LF when it has none.
QByteArray newlineOf(const IniFile &ini)
{
    for (const Line &line : ini.lines) {
        if (!line.ending.isEmpty())
            return line.ending;
    }
    return isUtf16(ini.form) ? encodeUtf16(ini.form, u"\n") : QByteArray("\n");
}

// One value into the lines: replaced where the key stands, else added at the end of its
// section, else in a new section at the end of the file.
void setValue(IniFile &ini, const QString &sectionWanted, const QString &keyName, const QString &value)
{
    std::vector<Line> &lines = ini.lines;
    const QByteArray newline = newlineOf(ini);

    qsizetype header = -1;
    qsizetype sectionEnd = qsizetype(lines.size());
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        if (const auto name = sectionName(lines[i].text)) {
            if (header >= 0) {
                sectionEnd = i;
                break;
            }
            if (sameName(*name, sectionWanted))
                header = i;
        }
    }

    const QString keyValue = keyName + u'=' + value;
    if (header >= 0) {
        qsizetype lastFilled = header;
        for (qsizetype i = header + 1; i < sectionEnd; ++i) {
            const qsizetype equals = keyLine(lines[i].text, keyName);
            if (equals >= 0) {
                const QString text = lines[i].text.left(equals + 1) + value;
                if (text != lines[i].text) {
                    lines[i].text = text;
                    lines[i].changed = true;
                }
                return;
            }
            if (!Trim(lines[i].text).isEmpty())
                lastFilled = i;
        }
        // After the section's last non-blank line, so blank lines between sections stay.
        if (lines[lastFilled].ending.isEmpty())
            lines[lastFilled].ending = newline;
        lines.insert(lines.begin() + lastFilled + 1, newLine(keyValue, newline));
        return;
    }
    bool anyFilled = false;
    for (const Line &line : lines)
        anyFilled = anyFilled || !Trim(line.text).isEmpty();
    if (!lines.empty() && lines.back().ending.isEmpty())
        lines.back().ending = newline;
    if (anyFilled && !Trim(lines.back().text).isEmpty())
        lines.push_back(newLine(QString(), newline));
    lines.push_back(newLine(u'[' + sectionWanted + u']', newline));
    lines.push_back(newLine(keyValue, newline));
}

// The owner, group and permission bits of an existing file, to give its replacement.
struct FileOwnership
{
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
};

std::optional<FileOwnership> ownershipOf(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileOwnership{status.st_uid, status.st_gid, mode_t(status.st_mode & 07777)};
}

// The replacement is created by this process, so it is ours with the default mode; it takes the
// old file's owner and bits before it is renamed over the old file, so there is no moment where
// the settings file has other ones. When they cannot be given (only root may give a file away),
// the file is not replaced.
bool keepOwnership(QSaveFile &file, const FileOwnership &old)
{
    const int fd = file.handle();
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0)
        return false;
    if ((status.st_uid != old.owner || status.st_gid != old.group) && ::fchown(fd, old.owner, old.group) != 0)
        return false;
    return ::fchmod(fd, old.mode) == 0;
}

// A close writes in milliseconds: two copies closing at once wait for each other well within
// this, and a close never hangs for long on a lock that another copy holds (the user is told).
constexpr int LockWaitMilliseconds = 500;
// A lock this old belongs to a writer that hangs or is gone (a lock of a process that has ended
// is taken over at once).
constexpr int LockStaleMilliseconds = 10000;

// The file that is edited for path: a link to a settings file is edited at its target and stays
// a link; a link that leads nowhere gives nothing (following it would create a file wherever it
// points).
QString editedFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() ? info.canonicalFilePath() : path;
}

QString lockFileOf(const QString &editedFile)
{
    return editedFile + QStringLiteral(".lock");
}

IniWriteResult writeEntries(const QString &iniPath, const QList<IniEntry> &entries)
{
    constexpr IniWriteResult NotWritten = IniWriteResult::NotWritten;
    const QString path = Trim(iniPath).toString();
    if (path.isEmpty() || entries.isEmpty())
        return NotWritten;
    QList<IniEntry> cleaned;
    cleaned.reserve(entries.size());
    for (const IniEntry &entry : entries) {
        IniEntry clean{cleanName(entry.section), cleanName(entry.key), cleanName(entry.value)};
        if (clean.section.isEmpty() || clean.key.isEmpty())
            return NotWritten;
        cleaned.append(std::move(clean));
    }
    if (!DriveWritable(path))
        return NotWritten;

    const QString target = editedFile(path);
    if (target.isEmpty())
        return NotWritten;

    QLockFile lock(lockFileOf(target));
    lock.setStaleLockTime(LockStaleMilliseconds);
    if (!lock.tryLock(LockWaitMilliseconds))
        return lock.error() == QLockFile::LockFailedError ? IniWriteResult::LockHeld : NotWritten;

    IniFile ini;
    const LoadResult loaded = loadIni(target, ini);
    if (loaded == LoadResult::Unreadable || !ini.isText)
        return NotWritten;
    const std::optional<FileOwnership> ownership =
        loaded == LoadResult::Loaded ? ownershipOf(target) : std::nullopt;
    if (loaded == LoadResult::Loaded) {
        // No owner's write bit: the file is kept as it is, also from root, who could rename a
        // new file over it.
        if (!ownership || !(ownership->mode & S_IWUSR)
            || ::access(QFile::encodeName(target).constData(), W_OK) != 0)
            return NotWritten;
    }

    for (const IniEntry &entry : cleaned)
        setValue(ini, entry.section, entry.key, entry.value);
    const QByteArray bytes = joinIni(ini);
    if (loaded == LoadResult::Loaded && bytes == ini.original)
        return IniWriteResult::Written; // the file holds every value already: nothing to replace

    // The old file is replaced only by a complete new one, renamed over it in one step.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return NotWritten;
    if (ownership && !keepOwnership(file, *ownership)) {
        file.cancelWriting();
        return NotWritten;
    }
    const bool written = writeFunction() ? writeFunction()(file, bytes) : plainWrite(file, bytes);
    if (!written) {
        file.cancelWriting();
        return NotWritten;
    }
    return file.commit() ? IniWriteResult::Written : NotWritten;
}

} // namespace

int IniReadInteger(const QString &iniPath, const QString &section, const QString &key, int def)
{
    const std::optional<QString> value = readValue(iniPath, section, key);
    return value ? ToIntDef(*value, def) : def;
}

QString IniReadString(const QString &iniPath, const QString &section, const QString &key,
                      const QString &def, bool trim)
{
    const std::optional<QString> value = readValue(iniPath, section, key);
    if (!value)
        return def;
    return trim ? Trim(*value).toString() : *value;
}

bool IniReadBool(const QString &iniPath, const QString &section, const QString &key, bool def)
{
    const std::optional<QString> value = readValue(iniPath, section, key);
    if (!value)
        return def;
    // Two different defaults tell "not a number" apart from a stored 0 or 1.
    const int number = ToIntDef(*value, 0);
    if (number == 0 && ToIntDef(*value, 1) == 1)
        return def;
    return number != 0;
}

QString IniLockPath(const QString &iniPath)
{
    const QString path = Trim(iniPath).toString();
    const QString target = path.isEmpty() ? QString() : editedFile(path);
    return target.isEmpty() ? QString() : lockFileOf(target);
}

IniWriteResult IniWriteValues(const QString &iniPath, const QList<IniEntry> &entries)
{
    return writeEntries(iniPath, entries);
}

void IniWriteInteger(const QString &iniPath, const QString &section, const QString &key, int value)
{
    writeEntries(iniPath, {{section, key, QString::number(value)}});
}

void IniWriteString(const QString &iniPath, const QString &section, const QString &key,
                    const QString &value)
{
    writeEntries(iniPath, {{section, key, value}});
}

void IniWriteBool(const QString &iniPath, const QString &section, const QString &key, bool value)
{
    writeEntries(iniPath, {{section, key, value ? QStringLiteral("1") : QStringLiteral("0")}});
}

void setIniWriteFunctionForTesting(IniWriteFunction write)
{
    writeFunction() = std::move(write);
}

} // namespace Corvella
