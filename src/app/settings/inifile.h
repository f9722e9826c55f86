#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

// The settings file service: one value read or written per call, each call one complete access
// to the file (nothing is cached). Sections and keys are matched without regard to letter case;
// the first matching section and the first matching key in it count. Lines starting with ";"
// are comments. A file with a byte-order mark or of valid UTF-8 is read as UTF-8 (a UTF-16
// mark is honoured too), any other as windows-1251; it is always written as UTF-8, keeping a
// byte-order mark when it had one. A missing, unreadable or oversized file (a folder in its
// place, more than MaxIniFileSize bytes) reads as empty.
namespace Corvella {

inline constexpr qint64 MaxIniFileSize = 64 * 1024 * 1024;

// The stored whole number (decimal, or hexadecimal after "$", "0x", "0X"), or def when the
// file, section or key is missing or the text is not a whole number.
int IniReadInteger(const QString &iniPath, const QString &section, const QString &key, int def);
// The stored text after "=", trimmed when trim is set; def when the file, section or key is
// missing.
QString IniReadString(const QString &iniPath, const QString &section, const QString &key,
                      const QString &def, bool trim);
// True for a stored whole number other than 0, false for 0, def when missing or not a number.
bool IniReadBool(const QString &iniPath, const QString &section, const QString &key, bool def);

// Writers: when DriveWritable of the settings file's path says yes, store the value, replacing
// it where the key stands or adding the key at the end of its section (after its last non-blank
// line), the section at the end of the file (after a blank line); every other line stays as it
// was. The new text goes to a temporary file in the same folder that then replaces the old one
// at once, so a failed or interrupted write leaves the old file whole. Nothing is returned or
// reported; a file that cannot be read is never replaced.
void IniWriteInteger(const QString &iniPath, const QString &section, const QString &key, int value);
// Path, section, key and text are trimmed; line breaks inside them become blanks.
void IniWriteString(const QString &iniPath, const QString &section, const QString &key,
                    const QString &value);
void IniWriteBool(const QString &iniPath, const QString &section, const QString &key, bool value);

// Test seam: the step that puts the new file text into the open temporary file, true when all
// of it was written. Tests replace it to simulate a full disk or a crash in the middle of a
// write; an empty function restores the plain write.
using IniWriteFunction = std::function<bool(QIODevice &device, const QByteArray &text)>;
void setIniWriteFunctionForTesting(IniWriteFunction write);

} // namespace Corvella
