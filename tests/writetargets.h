#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

// Things other than a regular file at a name a file is written to, for the tests that show a
// write refuses them and leaves them as they were.
namespace Corvella::Test {

// What stands at a path, links followed.
enum class FileKind { Missing, Regular, Folder, Fifo, CharacterDevice, Socket, Other };

inline FileKind KindAt(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return FileKind::Missing;
    if (S_ISREG(info.st_mode))
        return FileKind::Regular;
    if (S_ISDIR(info.st_mode))
        return FileKind::Folder;
    if (S_ISFIFO(info.st_mode))
        return FileKind::Fifo;
    if (S_ISCHR(info.st_mode))
        return FileKind::CharacterDevice;
    if (S_ISSOCK(info.st_mode))
        return FileKind::Socket;
    return FileKind::Other;
}

inline bool MakeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// A socket bound to path; the name stays when the socket is closed.
inline bool MakeSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int handle = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (handle < 0)
        return false;
    const bool bound = ::bind(handle, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(handle);
    return bound;
}

// A node of the null device at path; only root may make one.
inline bool MakeNullDevice(const QString &path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// A second name of the file at target.
inline bool MakeHardLink(const QString &target, const QString &link)
{
    return ::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

struct SpecialTarget
{
    QString label;
    QString path;
    FileKind kind;
    // The key of the reason a refused write gives.
    QString reason;
};

// A folder, a FIFO, a socket, a device node and a link to it, made in folder where the system
// lets them be made, and /dev/null last: a write that replaces the node made here as root is
// caught before it could replace /dev/null (a test stops at its first failure).
inline QList<SpecialTarget> SpecialTargets(const QString &folder)
{
    const QDir dir(folder);
    QList<SpecialTarget> targets;
    const QString sub = dir.filePath(QStringLiteral("folder.out"));
    if (QDir().mkpath(sub))
        targets.append({QStringLiteral("folder"), sub, FileKind::Folder, QStringLiteral("EISDIR")});
    const QString fifo = dir.filePath(QStringLiteral("fifo.out"));
    if (MakeFifo(fifo))
        targets.append({QStringLiteral("FIFO"), fifo, FileKind::Fifo, QStringLiteral("NotRegularFile")});
    const QString socket = dir.filePath(QStringLiteral("socket.out"));
    if (MakeSocket(socket))
        targets.append({QStringLiteral("socket"), socket, FileKind::Socket, QStringLiteral("NotRegularFile")});
    const QString device = dir.filePath(QStringLiteral("null.out"));
    if (MakeNullDevice(device)) {
        targets.append({QStringLiteral("device node"), device, FileKind::CharacterDevice, QStringLiteral("NotRegularFile")});
        const QString link = dir.filePath(QStringLiteral("link-to-null.out"));
        if (QFile::link(device, link))
            targets.append({QStringLiteral("link to a device"), link, FileKind::CharacterDevice, QStringLiteral("NotRegularFile")});
    }
    targets.append({QStringLiteral("/dev/null"), QStringLiteral("/dev/null"), FileKind::CharacterDevice, QStringLiteral("NotRegularFile")});
    return targets;
}

} // namespace Corvella::Test
