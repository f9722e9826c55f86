#pragma once

#include <QString>

namespace Corvella {

// What opening a file for reading found.
struct RegularFileOpen
{
    // A read-only handle of the file, which the caller closes; -1 when none was opened.
    int handle = -1;
    // Why none was: the system's error number (ENOENT when nothing is there, EISDIR for a folder,
    // ENAMETOOLONG, EACCES, ...), or 0 with special set.
    int error = 0;
    // The path names a FIFO, a device or a socket (through links too): it was not opened, since
    // opening a FIFO waits for a writer and a device such as /dev/zero never ends.
    bool special = false;

    // Whether nothing is at the path: no such file, or a folder on the way that is no folder.
    bool isMissing() const;
};

// 0 when something is at path (a folder or a special file too), else the system's error
// number for it: ENOENT or ENOTDIR when nothing is there, ENAMETOOLONG, EACCES, ELOOP, ...
int PathError(const QString &path);
// Whether an error number of PathError or OpenRegularFile says that nothing is at the path.
bool IsMissingError(int error);

// Opens path for reading when it is a regular file, or a link to one, without ever waiting on
// the open.
RegularFileOpen OpenRegularFile(const QString &path);

// Throws Error (CannotWriteFile naming path, with the reason) unless path may be written anew as
// a regular file, a new file renamed over what is there: nothing is there yet, or a regular file
// is, through links too. A folder, a FIFO, a device or a socket is refused, since the rename
// would put a file in its place (as root, /dev/null would become one).
void RequireWritableAsRegularFile(const QString &path);

// Whether a and b name one existing file, links followed: by device and inode where the system
// has them, so that a hard link or a bind mount of a file is that file too; elsewhere as
// IsSameFileByPath. False when either is missing.
bool IsSameFile(const QString &a, const QString &b);
// The same by canonical path, the way of systems without inodes: a hard link or a bind mount
// passes for another file.
bool IsSameFileByPath(const QString &a, const QString &b);

// The system's text for an error number, as in its error messages.
QString SystemErrorText(int error);

} // namespace Corvella
