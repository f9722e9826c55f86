#include "textlines.h"

#include "core/error.h"
#include "core/regularfile.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace Corvella {

namespace {

QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes, bool *failed)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (failed)
        *failed = decoder.hasError();
    return text;
}

// Whether a UTF-16 text has a surrogate without its pair: Qt's UTF-16 decoder passes them on
// and reads an odd last byte as U+FFFD without saying so.
bool isBrokenUtf16(QByteArrayView bytes, QStringView text)
{
    if (bytes.size() % 2 != 0)
        return true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

} // namespace

TextFileText DecodeTextFile(QByteArrayView bytes)
{
    TextFileText read;
    const auto marked = [&](TextFileEncoding encoding, QStringConverter::Encoding converter, qsizetype mark) {
        read.encoding = encoding;
        read.marked = true;
        const QByteArrayView rest = bytes.sliced(mark);
        read.text = decodeWith(converter, rest, &read.damaged);
        if (encoding != TextFileEncoding::Utf8)
            read.damaged = read.damaged || isBrokenUtf16(rest, read.text);
        return read;
    };
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return marked(TextFileEncoding::Utf8, QStringConverter::Utf8, 3);
    if (bytes.startsWith("\xFF\xFE"))
        return marked(TextFileEncoding::Utf16LE, QStringConverter::Utf16LE, 2);
    if (bytes.startsWith("\xFE\xFF"))
        return marked(TextFileEncoding::Utf16BE, QStringConverter::Utf16BE, 2);
    // No mark: the files are written either on Linux (UTF-8) or by Windows tools in the
    // Russian 8-bit code page. Cyrillic in windows-1251 is almost never valid UTF-8, so the
    // check tells the two apart.
    bool failed = false;
    read.text = decodeWith(QStringConverter::Utf8, bytes, &failed);
    if (failed) {
        read.encoding = TextFileEncoding::Windows1251;
        read.text = DecodeWindows1251(bytes);
    }
    return read;
}

QString DecodeTextFileBytes(QByteArrayView bytes)
{
    return DecodeTextFile(bytes).text;
}

QString TextFileEncodingName(TextFileEncoding encoding)
{
    switch (encoding) {
    case TextFileEncoding::Utf8: return QStringLiteral("UTF-8");
    case TextFileEncoding::Utf16LE: return QStringLiteral("UTF-16LE");
    case TextFileEncoding::Utf16BE: return QStringLiteral("UTF-16BE");
    case TextFileEncoding::Windows1251: return QStringLiteral("windows-1251");
    }
    return {};
}

QStringList SplitTextLines(QStringView text)
{
    QStringList lines;
    const qsizetype size = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.sliced(start, i - start).toString());
            ++i;
            if (c == u'\r' && i < size && text[i] == u'\n')
                ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < size)
        lines.append(text.sliced(start).toString());
    return lines;
}

namespace {

Error cannotOpen(const QString &path, const UserText &reason)
{
    return Error(UserTexts::CannotOpenFile.with({path}), reason);
}

// Why the file's open or read failed: the system's error when it left one, else a read error.
UserText fileFailure()
{
    return errno != 0 ? SystemErrorReason(errno) : UserTexts::ReadFailed.with();
}

Error tooLarge(const QString &path)
{
    return Error(UserTexts::CannotReadFile.with({path}),
                 UserTexts::FileOverLimit.with({QString::number(MaxTextFileSize / (1024 * 1024))}));
}

// The text of the regular file behind handle, which this closes.
TextFileText readText(const QString &path, int handle)
{
    QFile file;
    errno = 0;
    if (!file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const UserText reason = fileFailure();
        ::close(handle);
        throw cannotOpen(path, reason);
    }
    const qint64 size = file.size();
    if (size > MaxTextFileSize)
        throw tooLarge(path);
    // Room for the size seen and one byte more; a file that grew since reads on in pieces, up
    // to the limit.
    errno = 0;
    QByteArray bytes = file.read(size + 1);
    while (bytes.size() <= MaxTextFileSize && file.error() == QFileDevice::NoError) {
        const QByteArray more = file.read(std::min<qint64>(64 * 1024, MaxTextFileSize + 1 - bytes.size()));
        if (more.isEmpty())
            break;
        bytes += more;
    }
    if (file.error() != QFileDevice::NoError)
        throw Error(UserTexts::CannotReadFile.with({path}), fileFailure());
    if (bytes.size() > MaxTextFileSize)
        throw tooLarge(path);
    return DecodeTextFile(bytes);
}

} // namespace

TextFileText ReadTextFile(const QString &path)
{
    const RegularFileOpen opened = OpenRegularFile(path);
    if (opened.special)
        throw cannotOpen(path, UserTexts::NotRegularFile.with());
    if (opened.handle < 0)
        throw cannotOpen(path, SystemErrorReason(opened.error));
    return readText(path, opened.handle);
}

QStringList ReadTextLines(const QString &path)
{
    return SplitTextLines(ReadTextFile(path).text);
}

std::optional<QStringList> ReadListFileLines(const QString &path)
{
    // A list whose path cannot be looked up at all (a name too long, made of a group code of
    // the group list) is as missing as one that is not there.
    if (PathError(path) != 0)
        return std::nullopt;
    const RegularFileOpen opened = OpenRegularFile(path);
    if (opened.special || opened.isMissing())
        return std::nullopt;
    if (opened.handle < 0)
        throw cannotOpen(path, SystemErrorReason(opened.error));
    return SplitTextLines(readText(path, opened.handle).text);
}

} // namespace Corvella
