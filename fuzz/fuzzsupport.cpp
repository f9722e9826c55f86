#include "fuzzsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace CorvellaFuzz {

namespace {

QString makeScratchFolder()
{
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    const QString folder = QStringLiteral("%1/corvella-fuzz-%2/").arg(base).arg(qint64(getpid()));
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        Fail("cannot make the scratch folder", folder);
    return folder;
}

void removeScratchFolder()
{
    QDir(ScratchFolder()).removeRecursively();
}

} // namespace

const QString &ScratchFolder()
{
    // Never destroyed: the exit handler that removes the folder still needs its name.
    static const QString *folder = [] {
        auto *made = new QString(makeScratchFolder());
        std::atexit(removeScratchFolder);
        return made;
    }();
    return *folder;
}

QString WriteScratchFile(const QString &name, const uint8_t *data, size_t size)
{
    const QString path = ScratchFolder() + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        Fail("cannot write a scratch file", path);
    if (file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        Fail("cannot write a scratch file", path);
    return path;
}

QByteArray ReadWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    if (bytes.isNull())
        bytes = QByteArray("", 0);
    return bytes;
}

void QuietQtMessages()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
}

void Fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "corvella fuzz: %s%s%s\n", what, detail.isEmpty() ? "" : ": ", qPrintable(detail));
    std::fflush(stderr);
    std::abort();
}

} // namespace CorvellaFuzz
