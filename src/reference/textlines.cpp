#include "textlines.h"

#include "core/error.h"
#include "core/regularfile.h"

#include <QFile>
#include <QStringDecoder>

#include <unistd.h>

namespace Corvella {

namespace {

// windows-1251, bytes 0x80 to 0xBF; 0xC0 to 0xFF are the contiguous А..я (U+0410..U+044F).
constexpr char16_t Windows1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, //
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, //
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, //
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, //
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, //
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, //
};

QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes, bool *failed)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (failed)
        *failed = decoder.hasError();
    return text;
}

} // namespace

QString DecodeWindows1251(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        if (b < 0x80)
            *out++ = b;
        else if (b < 0xC0)
            *out++ = Windows1251High[b - 0x80];
        else
            *out++ = char16_t(0x0410 + (b - 0xC0));
    }
    return text;
}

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

QString cannotOpenMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot open file \"%1\": %2").arg(path, reason);
}

// The lines of the regular file behind handle, which this closes.
QStringList readLines(const QString &path, int handle)
{
    QFile file;
    if (!file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        throw Error(cannotOpenMessage(path, file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read file \"%1\": %2").arg(path, file.errorString()));
    return SplitTextLines(DecodeTextFileBytes(bytes));
}

} // namespace

QStringList ReadTextLines(const QString &path)
{
    const RegularFileOpen opened = OpenRegularFile(path);
    if (opened.special)
        throw Error(cannotOpenMessage(path, QStringLiteral("not a regular file but a FIFO, a device or a socket")));
    if (opened.handle < 0)
        throw Error(cannotOpenMessage(path, SystemErrorText(opened.error)));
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
        throw Error(cannotOpenMessage(path, SystemErrorText(opened.error)));
    return readLines(path, opened.handle);
}

} // namespace Corvella
