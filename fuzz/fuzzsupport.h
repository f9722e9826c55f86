#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What the fuzz targets share: a private scratch folder and a hard stop for broken invariants.
namespace CorvellaFuzz {

// A folder of this process only (under /dev/shm when it exists, else the temporary folder),
// made at the first call and removed at exit; ends with "/".
const QString &ScratchFolder();

// Writes bytes to a file of the scratch folder and returns its path.
QString WriteScratchFile(const QString &name, const uint8_t *data, size_t size);

// The whole content of a file, or a null array when it cannot be read.
QByteArray ReadWholeFile(const QString &path);

// Drops Qt's debug, info and warning output (a file name holding a NUL warns at every access);
// critical and fatal messages still go to the error stream.
void QuietQtMessages();

// Reports a broken invariant and aborts, so that libFuzzer keeps the input.
[[noreturn]] void Fail(const char *what, const QString &detail = QString());

} // namespace CorvellaFuzz
