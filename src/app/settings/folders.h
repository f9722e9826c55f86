#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Folder and file helpers of the settings store. Paths use "/" as the separator; a folder path
// may end with one.
namespace Corvella {

// Name of the probe file that DriveWritable creates and removes.
inline constexpr QStringView ProbeFileName = u"~!789.~~~";

// The first path of the series "path", "folder/name-1.ext", "folder/name-2.ext" ... (the
// extension is the file name's part from its last dot on) that names nothing existing. Tries the
// path itself and the counters 1 to 999998; when all are taken, returns the path itself.
QString UniqueFileName(const QString &path);
// The same series with a caller-given test of "taken", so that the limit can be checked.
QString UniqueFileName(const QString &path, const std::function<bool(const QString &)> &taken);

// Whether a new file would be accepted where the path is about to be written. The probe folder
// is the nearest existing folder that holds the path: a path ending in "/" stands for that
// folder itself, any other path for an entry of its parent; folders that do not exist yet are
// skipped upwards (creating them needs a new entry in the first existing one). An empty probe
// file, named by UniqueFileName from ProbeFileName, is created there exclusively and removed at
// once; only that file is ever removed. False for an empty path; nothing is reported.
bool DriveWritable(const QString &path);

// The trimmed path names an existing folder; false when it is empty.
bool FolderExists(const QString &path);

// Creates the folder of the trimmed path and every missing folder above it; true when the
// folder exists afterwards. False for an empty path.
bool ForceFolder(const QString &path);

// ForceFolder of the path when DriveWritable says that the path's place accepts new entries;
// false otherwise.
bool MakeFolder(const QString &path);

// The folder names of the running program: ProgramDir with its trailing "/", SettingDir
// "Setting/" or empty. The data folder holds the reference lists and the translation file.
struct FolderNames
{
    QString ProgramDir;
    QString SettingDir;

    QString dataDir() const { return ProgramDir + SettingDir; }
    // The settings file, beside the executable and never inside "Setting".
    QString settingsFile() const;
};

inline constexpr QStringView SettingsFileName = u"Corvella.ini";
inline constexpr QStringView SettingFolderName = u"Setting/";

// Sets the folder names for the program folder given (a trailing "/" is added when missing):
// SettingDir is "Setting/" when that folder exists, or when the program folder accepts new
// files and the folder could be made there; else empty.
FolderNames FindFolderNames(const QString &programDir);

// The folder of the running executable with a trailing "/" (needs a QCoreApplication).
QString ExecutableFolder();

// Where an installed program's shipped files lie, seen from its executable's folder: the
// executables in <prefix>/bin, the rest in <prefix>/share/corvella.
inline constexpr QStringView InstalledDataPath = u"../share/corvella/";

// The folder that holds what ships with the program (the folder "Setting", the help, the sample
// files), with a trailing "/": the program folder itself when it holds "Setting" (a build
// folder, or a copy that carries its files along), else the installed data folder
// (InstalledDataPath from the program folder) when that exists, else the program folder.
QString ShippedFilesFolder(const QString &programDir);

// Whether the program folder is an installed program's: it holds no "Setting" and its
// installed data folder exists.
bool IsInstalledProgramFolder(const QString &programDir);

// The folder the file browser starts in: the program folder (where a build places the sample
// files); for an installed program its sample files ("samples" in the installed data folder),
// else the user's home folder.
QString BrowseStartFolder(const QString &programDir);

// The user's own folder for the settings file and their reference lists, with a trailing "/":
// QStandardPaths::AppConfigLocation (needs the application's name set); empty when the system
// names none.
QString UserSettingsFolder();

// Where the running program reads and writes its settings and reads its lists.
struct ProgramPlaces
{
    // ProgramDir and SettingDir beside the executable.
    FolderNames Names;
    // True when the settings are kept beside the executable, as FindFolderNames has it; false
    // when they are kept in the user's folder.
    bool KeptBesideProgram = true;
    // The settings file read at start and written at close.
    QString SettingsFile;
    // The folders of the reference lists and the translation file, each with a trailing "/",
    // searched in this order for each file.
    QStringList DataFolders;
    // What ships with the program: ShippedFilesFolder of the program folder.
    QString ShippedFolder;
};

// Whether a program folder may keep the settings and the folder "Setting": DriveWritable of it
// in the running program; tests give their own answer.
using ProgramFolderAccepts = std::function<bool(const QString &programDir)>;

// The places for the program folder given. A program folder that accepts new files
// (acceptsFiles) and is no installed program's (IsInstalledProgramFolder) keeps everything as
// FindFolderNames has it: the settings file beside the executable, the one data folder
// ProgramDir + SettingDir, "Setting" made when missing. Any other keeps nothing beside the
// executable and makes nothing there: the settings file is "Corvella.ini" in userFolder, whose
// "Setting" is made when missing, and each list is read from userFolder's "Setting" first, then
// from the shipped "Setting" (ShippedFilesFolder), else from the program folder as found. An
// empty userFolder leaves the settings file beside the executable, where the write probe finds
// nothing to write to.
ProgramPlaces FindProgramPlaces(const QString &programDir, const QString &userFolder,
                                const ProgramFolderAccepts &acceptsFiles = DriveWritable);

} // namespace Corvella
