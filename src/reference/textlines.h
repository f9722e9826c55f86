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

// The text of a file's bytes: a byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE (the mark
// itself is dropped); without one, UTF-8 when the bytes are valid UTF-8, else windows-1251.
QString DecodeTextFileBytes(QByteArrayView bytes);

// Lines of a text ending with CR, LF or CR LF. A last line without an end counts; a final line
// end makes no empty item after it; an empty text has no line.
QStringList SplitTextLines(QStringView text);

// All lines of the file at path, decoded as DecodeTextFileBytes does. Throws Corvella::Error,
// naming the path and the reason, when the file cannot be opened or read, or is a FIFO, a
// device or a socket, which is never read.
QStringList ReadTextLines(const QString &path);

// The lines of a list file read at start or at a click: as ReadTextLines, but nothing when no
// file is at path, the path cannot be looked up (a name too long, a folder that may not be
// searched), or it names a FIFO, a device or a socket (one would wait for a writer, another
// never end): those count as missing. A folder or a file that cannot be opened or read still
// throws.
std::optional<QStringList> ReadListFileLines(const QString &path);

} // namespace Corvella
