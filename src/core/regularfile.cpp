#include "regularfile.h"

#include "error.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Corvella {

bool IsMissingError(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

bool RegularFileOpen::isMissing() const
{
    return handle < 0 && !special && IsMissingError(error);
}

int PathError(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? 0 : errno;
}

QString SystemErrorText(int error)
{
    return qt_error_string(error);
}

namespace {

RegularFileOpen refused(const struct stat &info)
{
    RegularFileOpen result;
    if (S_ISDIR(info.st_mode))
        result.error = EISDIR;
    else
        result.special = true;
    return result;
}

} // namespace

RegularFileOpen OpenRegularFile(const QString &path)
{
    RegularFileOpen result;
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a device may do something of its own.
    struct stat info;
    if (::stat(name.constData(), &info) != 0) {
        result.error = errno;
        return result;
    }
    if (!S_ISREG(info.st_mode))
        return refused(info);
    // Something else may have taken the name since: the open does not wait, and what it opened
    // is looked at again.
    const int handle = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
        result.error = errno;
        // A socket cannot be opened at all.
        if (result.error == ENXIO) {
            result.error = 0;
            result.special = true;
        }
        return result;
    }
    if (::fstat(handle, &info) != 0) {
        result.error = errno;
        ::close(handle);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(handle);
        return refused(info);
    }
    // Reads of a regular file never wait anyway; the flag goes so that nothing relies on it.
    ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    result.handle = handle;
    return result;
}

void RequireWritableAsRegularFile(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        const int error = errno;
        // A new name; a folder on the way that is missing is the write's own failure to tell.
        if (IsMissingError(error))
            return;
        throw Error(UserTexts::CannotWriteFile.with({path}), SystemErrorReason(error));
    }
    if (S_ISREG(info.st_mode))
        return;
    throw Error(UserTexts::CannotWriteFile.with({path}),
                S_ISDIR(info.st_mode) ? SystemErrorReason(EISDIR) : UserTexts::NotRegularFile.with());
}

bool IsSameFile(const QString &a, const QString &b)
{
#ifdef Q_OS_UNIX
    struct stat first, second;
    if (::stat(QFile::encodeName(a).constData(), &first) != 0 || ::stat(QFile::encodeName(b).constData(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#else
    return IsSameFileByPath(a, b);
#endif
}

bool IsSameFileByPath(const QString &a, const QString &b)
{
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

} // namespace Corvella
