/*
 * Decides where the program keeps its settings file and finds its lists, and supplies the path
 * tests and folder creation that decision needs. FindProgramPlaces draws the rest together: it
 * tells an installed program from one that carries its files along, then settles on places beside
 * the executable or in the user's folder. Whether a folder takes new files is found by really
 * creating a file in it and removing it again. Nothing is cached, so each call looks at the disk
 * anew, and failures come back as false or an empty string.
 */
#include "folders.h"

#include "core/text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace Corvella {

namespace {

// Exclusive bound of the counter loop: the last name tried ends in -999998.
constexpr int MaxUniqueTries = 999999;

// Anything that occupies the name counts as taken, a dangling symbolic link and a folder too:
// the probe must never be created over, or removed from, something that was there before.
bool nameTaken(const QString &path)
{
    // exists() follows a symbolic link and is false for a dangling one, so isSymLink() has to be
    // asked as well.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// An empty path would become "/", the root. UserSettingsFolder, ForceFolder and FindProgramPlaces
// (for the user's folder) therefore test for empty before calling this.
QString withTrailingSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

// The folder DriveWritable probes, or empty when none of the path's folders exists.
QString probeFolder(const QString &trimmedPath)
{
    // cleanPath drops a trailing "/", so the next line looks for it in trimmedPath: "/a/b/" starts
    // the search at /a/b, "/a/b" at /a.
    QString absolute = QDir::cleanPath(QFileInfo(trimmedPath).absoluteFilePath());
    QString folder = trimmedPath.endsWith(u'/') ? absolute : QFileInfo(absolute).path();
    for (;;) {
        if (QFileInfo(folder).isDir())
            return folder;
        const QString parent = QFileInfo(folder).path();
        // A root is its own parent; without this test the loop would never end when even the root
        // does not exist, as with an absent drive.
        if (parent == folder)
            return QString();
        folder = parent;
    }
}

} // namespace

QString UniqueFileName(const QString &path, const std::function<bool(const QString &)> &taken)
{
    if (!taken(path))
        return path;
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot before the last "/" belongs to a folder name: in "/a.b/file" the slash is at 4 and the
    // dot at 2, so the extension is empty and the first candidate is "/a.b/file-1".
    const qsizetype extStart = dot > slash ? dot : path.size();
    const QString stem = path.left(extStart);
    const QString extension = path.mid(extStart);
    for (int counter = 1; counter < MaxUniqueTries; ++counter) {
        const QString candidate = stem + u'-' + QString::number(counter) + extension;
        if (!taken(candidate))
            return candidate;
    }
    // The name returned here is taken, so a caller must still create the file exclusively, as
    // DriveWritable does.
    return path;
}

QString UniqueFileName(const QString &path)
{
    return UniqueFileName(path, nameTaken);
}

bool DriveWritable(const QString &path)
{
    const QString trimmed = Trim(path).toString();
    if (trimmed.isEmpty())
        return false;
    const QString folder = probeFolder(trimmed);
    if (folder.isEmpty())
        return false;
    const QString probe = UniqueFileName(withTrailingSlash(folder) + ProbeFileName.toString());
    // NewOnly creates the file exclusively: if another process took the name since
    // UniqueFileName looked, the open fails and nothing of theirs is removed.
    QFile file(probe);
    const bool created = file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    if (created) {
        // Closed before removal, because Windows does not delete a file that is still open.
        file.close();
        QFile::remove(probe);
    }
    return created;
}

bool FolderExists(const QString &path)
{
    const QString trimmed = Trim(path).toString();
    return !trimmed.isEmpty() && QFileInfo(trimmed).isDir();
}

bool ForceFolder(const QString &path)
{
    const QString trimmed = Trim(path).toString();
    if (trimmed.isEmpty())
        return false;
    const QString folder = withTrailingSlash(trimmed);
    return QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

bool MakeFolder(const QString &path)
{
    return DriveWritable(path) && ForceFolder(path);
}

QString FolderNames::settingsFile() const
{
    return ProgramDir + SettingsFileName.toString();
}

FolderNames FindFolderNames(const QString &programDir)
{
    FolderNames names;
    names.ProgramDir = withTrailingSlash(programDir);
    const QString setting = names.ProgramDir + SettingFolderName.toString();
    if (FolderExists(setting)) {
        // ProgramDir ends in "/", so the probe goes into the program folder itself and not into
        // its parent.
        names.SettingDir = SettingFolderName.toString();
    } else if (DriveWritable(names.ProgramDir)) {
        // MakeFolder probes once more, as every write does.
        MakeFolder(setting);
        // The folder on disk decides, not MakeFolder's result, which is ignored.
        if (FolderExists(setting))
            names.SettingDir = SettingFolderName.toString();
    }
    return names;
}

QString ExecutableFolder()
{
    return withTrailingSlash(QCoreApplication::applicationDirPath());
}

namespace {

QString installedDataFolder(const QString &programDir)
{
    // cleanPath resolves the ".." in the text and drops the trailing "/", which is put back:
    // "/opt/x/bin" gives "/opt/x/share/corvella/".
    return QDir::cleanPath(withTrailingSlash(programDir) + InstalledDataPath.toString()) + u'/';
}

bool holdsSettingFolder(const QString &programDir)
{
    return FolderExists(withTrailingSlash(programDir) + SettingFolderName.toString());
}

} // namespace

bool IsInstalledProgramFolder(const QString &programDir)
{
    return !holdsSettingFolder(programDir) && FolderExists(installedDataFolder(programDir));
}

QString ShippedFilesFolder(const QString &programDir)
{
    return IsInstalledProgramFolder(programDir) ? installedDataFolder(programDir) : withTrailingSlash(programDir);
}

QString BrowseStartFolder(const QString &programDir)
{
    if (!IsInstalledProgramFolder(programDir))
        return programDir;
    const QString samples = installedDataFolder(programDir) + QStringLiteral("samples/");
    return FolderExists(samples) ? samples : QDir::homePath();
}

QString UserSettingsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return folder.isEmpty() ? QString() : withTrailingSlash(folder);
}

ProgramPlaces FindProgramPlaces(const QString &programDir, const QString &userFolder,
                                const ProgramFolderAccepts &acceptsFiles)
{
    ProgramPlaces places;
    places.ShippedFolder = ShippedFilesFolder(programDir);
    // The installed test comes first, so acceptsFiles, which by default writes a probe file, is
    // not called for an installed program.
    if (!IsInstalledProgramFolder(programDir) && acceptsFiles(withTrailingSlash(programDir))) {
        places.Names = FindFolderNames(programDir);
        places.SettingsFile = places.Names.settingsFile();
        places.DataFolders = {places.Names.dataDir()};
        return places;
    }
    places.KeptBesideProgram = false;
    places.Names.ProgramDir = withTrailingSlash(programDir);
    if (holdsSettingFolder(programDir))
        places.Names.SettingDir = SettingFolderName.toString();
    // Stands only when userFolder is empty; otherwise the block below replaces it.
    places.SettingsFile = places.Names.settingsFile();
    if (!userFolder.isEmpty()) {
        const QString user = withTrailingSlash(userFolder);
        const QString userSetting = user + SettingFolderName.toString();
        // The user's folder is theirs to write: "Setting" is made there for their own lists,
        // and with it the folder of the settings file.
        ForceFolder(userSetting);
        places.SettingsFile = user + SettingsFileName.toString();
        places.DataFolders.append(userSetting);
    }
    const QString shippedSetting = places.ShippedFolder + SettingFolderName.toString();
    // Without a shipped "Setting" the list still gets an entry, so DataFolders is never empty.
    places.DataFolders.append(FolderExists(shippedSetting) ? shippedSetting : places.Names.dataDir());
    return places;
}

} // namespace Corvella
