#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

namespace Corvella::Test {

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QStringList entries(const QString &folder)
{
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Makes a folder read-only; false when that does not stop new files (a process running as
// root ignores the permission bits), so the caller can skip.
inline bool makeReadOnly(const QString &folder)
{
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    const QString trial = folder + QStringLiteral("/trial.tmp");
    QFile file(trial);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        file.close();
        QFile::remove(trial);
        return false;
    }
    return true;
}

inline void makeWritable(const QString &folder)
{
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

// A folder on a file system that refuses new files even to root.
inline QString readOnlyMountFolder()
{
    return QStringLiteral("/proc/");
}

} // namespace Corvella::Test
