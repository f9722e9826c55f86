#pragma once

#include <QString>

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

} // namespace Corvella
