#pragma once

#include "app/window/windowsettings.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace Corvella::Testing {

// The repository's shipped reference lists and translation file.
inline QString shippedSettingFolder()
{
    return QStringLiteral(CORVELLA_DATA_DIR "/Setting");
}

// Copies every file of the folder from into the folder to (made when missing).
inline void copyFolderFiles(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QString &name : source.entryList(QDir::Files)) {
        const QString target = QDir(to).filePath(name);
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(source.filePath(name), target)) << name.toStdString();
    }
}

inline void writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder that stands for the executable's while the scope lives: windows created meanwhile
// take their settings file, "Setting" folder, reference lists and translation file from it.
// The folder that stood before comes back at the end.
class ProgramFolderScope
{
public:
    // An empty temporary folder.
    ProgramFolderScope() : m_previous(ProgramFolder())
    {
        EXPECT_TRUE(m_dir.isValid());
        m_path = m_dir.path() + u'/';
        setProgramFolderOverride(m_path);
    }
    // A folder given by the test (which keeps it), such as one that refuses new files.
    explicit ProgramFolderScope(const QString &folder) : m_previous(ProgramFolder()), m_path(folder)
    {
        setProgramFolderOverride(m_path);
    }
    ~ProgramFolderScope() { setProgramFolderOverride(m_previous); }
    ProgramFolderScope(const ProgramFolderScope &) = delete;
    ProgramFolderScope &operator=(const ProgramFolderScope &) = delete;

    // The folder with its trailing "/".
    const QString &path() const { return m_path; }
    QString file(const QString &name) const { return m_path + name; }
    QString settingsFile() const { return file(QStringLiteral("Corvella.ini")); }
    QString settingFolder() const { return file(QStringLiteral("Setting/")); }

    // The shipped reference lists and translation file in the folder "Setting", the English
    // field lists in its folder "en".
    void addShippedSetting() const
    {
        copyFolderFiles(shippedSettingFolder(), settingFolder());
        copyFolderFiles(shippedSettingFolder() + QStringLiteral("/en"), settingFolder() + QStringLiteral("en"));
    }
    void writeSettings(const QByteArray &iniText) const { writeFileBytes(settingsFile(), iniText); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
    QString m_path;
};

// A user's folder of settings of its own while the scope lives, and, when given, the answer
// that stands for the program folder's probe (false: the program folder keeps nothing, as an
// installed program's). Both come back at the end.
class UserFolderScope
{
public:
    explicit UserFolderScope(std::optional<bool> programFolderAccepts = std::nullopt) : m_previous(UserFolder())
    {
        EXPECT_TRUE(m_dir.isValid());
        m_path = m_dir.path() + u'/';
        setUserFolderOverride(m_path);
        setProgramFolderAcceptsOverride(programFolderAccepts);
    }
    ~UserFolderScope()
    {
        setUserFolderOverride(m_previous);
        setProgramFolderAcceptsOverride(std::nullopt);
    }
    UserFolderScope(const UserFolderScope &) = delete;
    UserFolderScope &operator=(const UserFolderScope &) = delete;

    const QString &path() const { return m_path; }
    QString settingsFile() const { return m_path + QStringLiteral("Corvella.ini"); }
    QString settingFolder() const { return m_path + QStringLiteral("Setting/"); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
    QString m_path;
};

} // namespace Corvella::Testing
