#pragma once

#include <QStringList>

#include <cstdio>

namespace Corvella {

// Runs the command-line dump with its arguments (the program name first), writing JSON Lines
// to out and errors to err. Returns the exit status: 0 when the file was processed, 1 when it
// could not be read, 2 for bad arguments, 3 when a regular expression of --find could not tell
// about some records (findIncomplete lines), so that matching records may be missing.
int RunDump(const QStringList &arguments, FILE *out, FILE *err);

} // namespace Corvella
