#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QIODevice;

// The settings file service: each call is one complete access to the file (nothing is cached).
// Sections and keys are matched without regard to letter case; the first matching section and
// the first matching key in it count. Lines starting with ";" are comments. Lines end at CR LF,
// CR or LF. A file with a UTF-16 byte-order mark is UTF-16; in any other file each line is
// decoded on its own, as UTF-8 when it is valid UTF-8 and as windows-1251 otherwise, so a file
// edited with an 8-bit editor, or with one such line, reads right. A missing, unreadable or
// oversized file (a folder or a FIFO in its place, more than MaxIniFileSize bytes) reads as
// empty.
//
// Writing edits the file line by line on its bytes: a line that no value changes keeps its exact
// bytes, line breaks and byte-order mark included; a changed or added line is encoded in what the
// file uses (UTF-16 in a UTF-16 file; windows-1251 for a windows-1251 line, or a new line in an
// 8-bit file whose non-ASCII lines are all windows-1251, when every character has a byte there;
// UTF-8 otherwise and in a new file). Only a text settings file is written: one with a NUL byte,
// or one that is not a regular file (a folder, a FIFO, a device, a link that leads nowhere) is
// left alone. A symbolic link to a text settings file is edited at its target and stays a link.
// An existing file is not replaced when its owner has no write bit (not even by root, who could)
// and keeps its owner, group and permission bits; when those cannot be kept (only root may give
// a file to another user), it is not replaced.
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

// One value to store: a section, a key and its text.
struct IniEntry
{
    QString section;
    QString key;
    QString value;
};

// What IniWriteValues did with the values.
enum class IniWriteResult {
    Written,    // the file holds them now, also when it held them already and was left untouched
    LockHeld,   // another program holds the lock file beside it (see IniLockPath): nothing written
    NotWritten, // names empty, a file left alone, a failed write
};

// The lock file that guards the settings file at iniPath: "<file>.lock" beside it, beside its
// target where it is a symbolic link; empty for an empty path or a link that leads nowhere.
QString IniLockPath(const QString &iniPath);

// Stores every entry, in their order, as single writes one after the other would, but in one
// access: when DriveWritable of the settings file's path says yes, takes the lock file beside
// the file (IniLockPath, waiting half a second at most: another program's write takes
// milliseconds, and a lock held longer belongs to a program that hangs; a stale one, of a
// program that has ended or older than ten seconds, is taken over at once), reads the file, replaces each value
// where its key stands or adds the key at the end of its section (after its last non-blank
// line), the section at the end of the file (after a blank line), and writes the result to a
// temporary file in the same folder that then replaces the old one at once. So two programs
// closing at once each store a complete set, and a failed or interrupted write leaves the old
// file whole. Section, key and text are trimmed; line breaks and NULs inside them become blanks.
IniWriteResult IniWriteValues(const QString &iniPath, const QList<IniEntry> &entries);

// Single-value writers: IniWriteValues of one entry. Nothing is returned or reported.
void IniWriteInteger(const QString &iniPath, const QString &section, const QString &key, int value);
// Path, section, key and text are trimmed; line breaks and NULs inside them become blanks.
void IniWriteString(const QString &iniPath, const QString &section, const QString &key,
                    const QString &value);
void IniWriteBool(const QString &iniPath, const QString &section, const QString &key, bool value);

// Test seam: the step that puts the new file text into the open temporary file, true when all
// of it was written. Tests replace it to simulate a full disk or a crash in the middle of a
// write; an empty function restores the plain write.
using IniWriteFunction = std::function<bool(QIODevice &device, const QByteArray &text)>;
void setIniWriteFunctionForTesting(IniWriteFunction write);

} // namespace Corvella
