#include "textlines.h"

#include "core/error.h"
#include "core/regularfile.h"

#include <QFile>
#include <QStringDecoder>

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

} // namespace

QString DecodeTextFileBytes(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodeWith(QStringConverter::Utf8, bytes.sliced(3), nullptr);
    if (bytes.startsWith("\xFF\xFE"))
        return decodeWith(QStringConverter::Utf16LE, bytes.sliced(2), nullptr);
    if (bytes.startsWith("\xFE\xFF"))
        return decodeWith(QStringConverter::Utf16BE, bytes.sliced(2), nullptr);
    // No mark: the files are written either on Linux (UTF-8) or by Windows tools in the
    // Russian 8-bit code page. Cyrillic in windows-1251 is almost never valid UTF-8, so the
    // check tells the two apart.
    bool failed = false;
    QString text = decodeWith(QStringConverter::Utf8, bytes, &failed);
    if (!failed)
        return text;
    return DecodeWindows1251(bytes);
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

// The lines of the regular file behind handle, which this closes.
QStringList readLines(const QString &path, int handle)
{
    QFile file;
    errno = 0;
    if (!file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const UserText reason = fileFailure();
        ::close(handle);
        throw cannotOpen(path, reason);
    }
    errno = 0;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(UserTexts::CannotReadFile.with({path}), fileFailure());
    return SplitTextLines(DecodeTextFileBytes(bytes));
}

} // namespace

QStringList ReadTextLines(const QString &path)
{
    const RegularFileOpen opened = OpenRegularFile(path);
    if (opened.special)
        throw cannotOpen(path, UserTexts::NotRegularFile.with());
    if (opened.handle < 0)
        throw cannotOpen(path, SystemErrorReason(opened.error));
    return readLines(path, opened.handle);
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
    return readLines(path, opened.handle);
}

} // namespace Corvella
