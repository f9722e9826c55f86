#pragma once

#include "core/windows1251.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Reading the reference and translation files: text lines in UTF-8, UTF-16 or the 8-bit
// Cyrillic code page.
namespace Corvella {

// The largest list file read: a reference list, a translation file or a code table is written by
// hand and the biggest shipped one has some tens of kilobytes, so a file bigger than this was put
// there by mistake (a records file, a disk image) and is refused before it costs any memory.
inline constexpr qint64 MaxTextFileSize = 16 * 1024 * 1024;

// The encodings a text file is read in.
enum class TextFileEncoding { Utf8, Utf16LE, Utf16BE, Windows1251 };

// A file's text and how it was read.
struct TextFileText
{
    QString text;
    TextFileEncoding encoding = TextFileEncoding::Utf8;
    // Whether a byte-order mark chose the encoding.
    bool marked = false;
    // Whether some bytes are no sequence of the encoding; each such reads as U+FFFD.
    bool damaged = false;
};

// The text of a file's bytes: a byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE (the mark
// itself is dropped); without one, UTF-8 when the bytes are valid UTF-8, else windows-1251.
TextFileText DecodeTextFile(QByteArrayView bytes);
// Its text alone.
QString DecodeTextFileBytes(QByteArrayView bytes);
// The encoding's usual name ("UTF-8", "UTF-16LE", "windows-1251").
QString TextFileEncodingName(TextFileEncoding encoding);

// Lines of a text ending with CR, LF or CR LF. A last line without an end counts; a final line
// end makes no empty item after it; an empty text has no line.
QStringList SplitTextLines(QStringView text);

// The text of the file at path, decoded as DecodeTextFile does. Throws Corvella::Error, naming
// the path and the reason, when the file cannot be opened or read, is a FIFO, a device or a
// socket, which is never read, or holds more than MaxTextFileSize bytes.
TextFileText ReadTextFile(const QString &path);
// All lines of the file at path, read as ReadTextFile reads it.
QStringList ReadTextLines(const QString &path);

// The lines of a list file read at start or at a click: as ReadTextLines, but nothing when no
// file is at path, the path cannot be looked up (a name too long, a folder that may not be
// searched), or it names a FIFO, a device or a socket (one would wait for a writer, another
// never end): those count as missing. A folder or a file that cannot be opened or read still
// throws.
std::optional<QStringList> ReadListFileLines(const QString &path);

} // namespace Corvella
