/*
 * Checks, mostly on real temporary folders, how the program decides where its settings file, its
 * data lists and its shipped files live. The small helpers come first: choosing a free file name,
 * testing and creating folders, and probing whether a place accepts new files. FindFolderNames and
 * FindProgramPlaces are then checked for the places they derive from such answers. Many tests
 * compare the folder's content afterwards as well as the result, because leaving no trace is part
 * of what is promised. Refusal is produced in three ways: a mount that refuses files even to root,
 * permission bits, and a probe function passed in with a fixed answer.
 */
#include "app/settings/folders.h"
#include "app/settings/storedsettings.h"

#include "settingstestutil.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Corvella;
using namespace Corvella::Test;

namespace {

// A table row: the wished path, the names that count as taken, and the name that must come back.
struct UniqueCase
{
    const char *path;
    QStringList taken;
    const char *expected;
};

} // namespace

// The counter goes before the last dot of the file name, so "a.b.c" becomes "a.b-1.c". A dot in
// the folder part does not count: "/d.x/name" has no extension and becomes "/d.x/name-1". Counting
// starts at 1 and stops at the first gap.
TEST(UniqueFileName, TakesTheFirstFreeNameOfTheSeries)
{
    const UniqueCase cases[] = {
        {"/d/~!789.~~~", {}, "/d/~!789.~~~"},
        {"/d/~!789.~~~", {"/d/~!789.~~~"}, "/d/~!789-1.~~~"},
        {"/d/~!789.~~~", {"/d/~!789.~~~", "/d/~!789-1.~~~"}, "/d/~!789-2.~~~"},
        // A free name further on is found even when an earlier counter is free too.
        {"/d/~!789.~~~", {"/d/~!789.~~~", "/d/~!789-2.~~~"}, "/d/~!789-1.~~~"},
        {"/d/name", {"/d/name"}, "/d/name-1"},
        {"/d.x/name", {"/d.x/name"}, "/d.x/name-1"},
        {"/d/a.b.c", {"/d/a.b.c"}, "/d/a.b-1.c"},
    };
    for (const UniqueCase &c : cases) {
        // Compares whole paths, so the row matches only if the function asks about candidates with
        // their folder in front.
        const auto taken = [&](const QString &p) { return c.taken.contains(p); };
        EXPECT_EQ(UniqueFileName(QString::fromUtf8(c.path), taken), QString::fromUtf8(c.expected)) << c.path;
    }
}

TEST(UniqueFileName, TriesAtMost999999NamesThenGivesThePathItself)
{
    // The check answers "taken" to everything, so the number of calls is the length of the whole
    // series.
    int calls = 0;
    const QString path = QStringLiteral("/d/~!789.~~~");
    EXPECT_EQ(UniqueFileName(path, [&](const QString &) { ++calls; return true; }), path);
    EXPECT_EQ(calls, 999999);

    // The plain name uses up one of the 999999 tries, which leaves the counters 1 to 999998. This
    // is therefore the last name that can be found.
    const QString last = QStringLiteral("/d/~!789-999998.~~~");
    EXPECT_EQ(UniqueFileName(path, [&](const QString &p) { return p != last; }), last);
    // One past the end: this name is free but is not tried. The path itself comes back although it
    // is taken, so a caller cannot read the result as proof that the name is free.
    const QString beyond = QStringLiteral("/d/~!789-999999.~~~");
    EXPECT_EQ(UniqueFileName(path, [&](const QString &p) { return p != beyond; }), path);
}

// Without a check of its own the function looks at the disk. A folder, a dangling link and a plain
// file occupy the first three names, so the answer must be counter 3.
TEST(UniqueFileName, CountsFoldersAndDanglingLinksAsTaken)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("probe.tmp"));
    ASSERT_TRUE(QDir().mkdir(base));
    // The target does not exist. QFileInfo::exists() follows links and reports false for such a
    // one, so a test by existence alone would hand out "probe-1.tmp".
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere/x")), dir.filePath(QStringLiteral("probe-1.tmp"))));
    writeBytes(dir.filePath(QStringLiteral("probe-2.tmp")), "x");
    EXPECT_EQ(UniqueFileName(base), dir.filePath(QStringLiteral("probe-3.tmp")));
}

TEST(FolderExists, TrimsAndAcceptsOnlyFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeBytes(dir.filePath(QStringLiteral("file")), "x");
    EXPECT_TRUE(FolderExists(dir.path()));
    // Blanks and tabs at both ends are dropped, and the slash left at the end does no harm.
    EXPECT_TRUE(FolderExists(QStringLiteral("  ") + dir.path() + QStringLiteral("/ \t")));
    EXPECT_FALSE(FolderExists(dir.filePath(QStringLiteral("file"))));
    EXPECT_FALSE(FolderExists(dir.filePath(QStringLiteral("missing"))));
    // Null and blank paths need a definite no: QDir takes an empty path for the current folder,
    // which would exist.
    EXPECT_FALSE(FolderExists(QString()));
    EXPECT_FALSE(FolderExists(QStringLiteral("   ")));
}

// Success means that the folder is there afterwards, whether or not this call made it. Surrounding
// blanks must not become part of a folder name.
TEST(ForceFolder, CreatesEveryMissingLevel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString deep = dir.filePath(QStringLiteral("a/b/c"));
    EXPECT_TRUE(ForceFolder(QStringLiteral(" ") + deep + QStringLiteral(" ")));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_TRUE(ForceFolder(deep + QStringLiteral("/"))); // already there
    EXPECT_FALSE(ForceFolder(QString()));
    EXPECT_FALSE(ForceFolder(QStringLiteral("  ")));
    // A plain file in the middle of the path cannot hold a subfolder, so creation has to fail.
    writeBytes(dir.filePath(QStringLiteral("blocker")), "x");
    EXPECT_FALSE(ForceFolder(dir.filePath(QStringLiteral("blocker/sub"))));
}

// The path need not exist. For "x/y/z/Corvella.ini" the nearest existing folder is the temporary
// one, so the probe happens there and "x" must not appear.
TEST(DriveWritable, ProbesTheNearestExistingFolderAndLeavesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList paths = {
        dir.filePath(QStringLiteral("Corvella.ini")),          // a file to be made
        dir.path() + QStringLiteral("/"),                         // a folder
        dir.filePath(QStringLiteral("Setting/")),                 // a folder to be made
        dir.filePath(QStringLiteral("x/y/z/Corvella.ini")),       // several levels to be made
        QStringLiteral("  ") + dir.filePath(QStringLiteral("a.ini")) + QStringLiteral("  "),
    };
    // The paths share one folder, and it is checked right after each call, so a trace is reported
    // with the path that left it.
    for (const QString &path : paths) {
        EXPECT_TRUE(DriveWritable(path)) << qPrintable(path);
        EXPECT_TRUE(entries(dir.path()).isEmpty()) << qPrintable(path);
    }
}

// The mount refuses files whatever the user's rights, so this case holds for root too. The second
// path shows that a missing subfolder is judged by the folder above it.
TEST(DriveWritable, SaysNoForEmptyPathsAndReadOnlyPlaces)
{
    EXPECT_FALSE(DriveWritable(QString()));
    EXPECT_FALSE(DriveWritable(QStringLiteral(" \t ")));
    EXPECT_FALSE(DriveWritable(readOnlyMountFolder() + QStringLiteral("Corvella.ini")));
    EXPECT_FALSE(DriveWritable(readOnlyMountFolder() + QStringLiteral("Setting/")));
}

TEST(DriveWritable, SaysNoForAReadOnlyFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // False means that the permission bits have no effect for this user. They are put back before
    // the skip so that QTemporaryDir removes an ordinary folder.
    if (!makeReadOnly(dir.path())) {
        makeWritable(dir.path());
        GTEST_SKIP() << "running as root: permission bits do not stop new files (the /proc case covers it)";
    }
    // EXPECT rather than ASSERT, because a failed ASSERT would return before makeWritable restores
    // the folder.
    EXPECT_FALSE(DriveWritable(dir.filePath(QStringLiteral("Corvella.ini"))));
    makeWritable(dir.path());
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

// A file that already has the probe's name belongs to someone else and must be neither overwritten
// nor deleted. The probe takes the next free name and removes its own file, so the leftover is
// again the sole entry.
TEST(DriveWritable, LeftoverProbeFileStaysAndTheNextNameIsUsed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString leftover = dir.filePath(QStringLiteral("~!789.~~~"));
    writeBytes(leftover, "someone else's");
    EXPECT_TRUE(DriveWritable(dir.filePath(QStringLiteral("Corvella.ini"))));
    EXPECT_EQ(readBytes(leftover), QByteArray("someone else's"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("~!789.~~~")});
}

TEST(DriveWritable, ProbeGoesPastTakenNamesThatCannotBeCreated)
{
    // Neither a folder nor a dangling link of the probe's name can be opened as a new file;
    // a true answer shows the probe went on to "~!789-2.~~~", and both stay as they were.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkdir(dir.filePath(QStringLiteral("~!789.~~~"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone/x")), dir.filePath(QStringLiteral("~!789-1.~~~"))));
    EXPECT_TRUE(DriveWritable(dir.filePath(QStringLiteral("Corvella.ini"))));
    // The expected order follows the character codes: '-' comes before '.', so the numbered name
    // is first.
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("~!789-1.~~~"), QStringLiteral("~!789.~~~")}));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("~!789.~~~"))).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("~!789-1.~~~"))).isSymLink());
}

// A true answer leaves the new folder and no probe file beside it. Where files are refused, or the
// path is empty, the answer is false and nothing is made.
TEST(MakeFolder, CreatesOnlyWhereFilesAreAccepted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(MakeFolder(dir.filePath(QStringLiteral("Setting/"))));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Setting"))).isDir());
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("Setting")});
    EXPECT_FALSE(MakeFolder(readOnlyMountFolder() + QStringLiteral("Setting/")));
    EXPECT_FALSE(QFileInfo::exists(readOnlyMountFolder() + QStringLiteral("Setting")));
    EXPECT_FALSE(MakeFolder(QString()));
}

// The lookup has a side effect: it creates "Setting". SettingDir is relative to ProgramDir, which
// gains a closing slash, and dataDir() joins the two. The settings file lies beside "Setting", not
// in it, and is merely named here, not created.
TEST(FindFolderNames, FirstStartOnAWritableFolderMakesSetting)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const FolderNames names = FindFolderNames(dir.path());
    EXPECT_EQ(names.ProgramDir, dir.path() + QStringLiteral("/"));
    EXPECT_EQ(names.SettingDir, QStringLiteral("Setting/"));
    EXPECT_EQ(names.dataDir(), dir.path() + QStringLiteral("/Setting/"));
    EXPECT_EQ(names.settingsFile(), dir.path() + QStringLiteral("/Corvella.ini"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("Setting")});
    EXPECT_TRUE(entries(dir.filePath(QStringLiteral("Setting"))).isEmpty());
}

// An existing folder is taken over with its content. The program folder is passed with a closing
// slash this time, and the answer is the same.
TEST(FindFolderNames, KeepsAnExistingSettingFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkdir(dir.filePath(QStringLiteral("Setting"))));
    writeBytes(dir.filePath(QStringLiteral("Setting/rm_groups.txt")), "0=x\n");
    const FolderNames names = FindFolderNames(dir.path() + QStringLiteral("/"));
    EXPECT_EQ(names.SettingDir, QStringLiteral("Setting/"));
    EXPECT_EQ(entries(dir.filePath(QStringLiteral("Setting"))), QStringList{QStringLiteral("rm_groups.txt")});
}

// When "Setting" cannot be made, SettingDir stays empty and dataDir() falls back to ProgramDir, so
// the data path still names an existing folder.
TEST(FindFolderNames, ReadOnlyProgramFolderUsesTheProgramFolderItself)
{
    const FolderNames names = FindFolderNames(readOnlyMountFolder());
    EXPECT_EQ(names.ProgramDir, readOnlyMountFolder());
    EXPECT_TRUE(names.SettingDir.isEmpty());
    EXPECT_EQ(names.dataDir(), readOnlyMountFolder());
    EXPECT_FALSE(QFileInfo::exists(readOnlyMountFolder() + QStringLiteral("Setting")));
}

TEST(FindFolderNames, ReadOnlyFolderByPermissionsMakesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    if (!makeReadOnly(dir.path())) {
        makeWritable(dir.path());
        GTEST_SKIP() << "running as root: permission bits do not stop new files (the /proc case covers it)";
    }
    // The lookup has to run while the folder is locked. The rights are restored before the checks,
    // so no failure can leave it locked.
    const FolderNames names = FindFolderNames(dir.path());
    makeWritable(dir.path());
    EXPECT_TRUE(names.SettingDir.isEmpty());
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

// A plain file occupies the name, so no folder can be made there. The file must survive, and the
// empty SettingDir sends data to the program folder itself.
TEST(FindFolderNames, AFileNamedSettingLeavesSettingDirEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeBytes(dir.filePath(QStringLiteral("Setting")), "not a folder");
    const FolderNames names = FindFolderNames(dir.path());
    EXPECT_TRUE(names.SettingDir.isEmpty());
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("Setting"))), QByteArray("not a folder"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("Setting")});
}

namespace {

// A program installed under a prefix of a temporary folder: prefix/bin for the executables,
// prefix/share/corvella with "Setting" (and, when asked, "samples") for the shipped files.
struct InstalledPrefix
{
    explicit InstalledPrefix(bool withSamples = true)
    {
        // EXPECT, because the ASSERT macros of gtest contain a return statement that a constructor
        // does not allow.
        EXPECT_TRUE(dir.isValid());
        // bin() and shipped() read dir, which is already constructed here although it is declared
        // last: members are initialised before the constructor's body runs.
        QDir().mkpath(bin());
        QDir().mkpath(shipped() + QStringLiteral("Setting"));
        if (withSamples)
            QDir().mkpath(shipped() + QStringLiteral("samples"));
    }
    // Both paths end with a slash, so that callers can append a name directly.
    QString bin() const { return dir.path() + QStringLiteral("/bin/"); }
    QString shipped() const { return dir.path() + QStringLiteral("/share/corvella/"); }

    // Deletes the whole prefix with this object, so the paths are good only while it lives.
    QTemporaryDir dir;
};

// Fixed probe answers for the third argument of FindProgramPlaces, so that a test decides whether
// the program folder counts as writable.
const auto Accepts = [](const QString &) { return true; };
const auto Refuses = [](const QString &) { return false; };

} // namespace

// No probe is passed, so the real one runs. FindProgramPlaces makes "Setting" and FindFolderNames,
// called after it, must agree on ProgramDir.
TEST(FindProgramPlaces, AWritableProgramFolderKeepsEverythingBesideTheExecutable)
{
    QTemporaryDir program, user;
    ASSERT_TRUE(program.isValid() && user.isValid());
    const ProgramPlaces places = FindProgramPlaces(program.path(), user.path());
    const FolderNames names = FindFolderNames(program.path());
    EXPECT_TRUE(places.KeptBesideProgram);
    EXPECT_EQ(places.Names.ProgramDir, names.ProgramDir);
    EXPECT_EQ(places.Names.SettingDir, QStringLiteral("Setting/"));
    EXPECT_EQ(places.SettingsFile, program.path() + QStringLiteral("/Corvella.ini"));
    EXPECT_EQ(places.DataFolders, QStringList{program.path() + QStringLiteral("/Setting/")});
    EXPECT_EQ(places.ShippedFolder, program.path() + u'/');
    // For a program that is not installed the path comes back as it was given, without the slash
    // that ShippedFolder gains.
    EXPECT_EQ(BrowseStartFolder(program.path()), program.path());
    EXPECT_TRUE(entries(user.path()).isEmpty()) << "the user's folder is not touched";
}

TEST(FindProgramPlaces, AProgramFolderThatKeepsNothingSendsTheSettingsToTheUsersFolder)
{
    // The answer of the probe is given: root writes into folders without write permission,
    // and the rule must not depend on who runs the test.
    struct Case
    {
        const char *what;
        bool settingBeside;
    };
    for (const Case c : {Case{"with Setting beside it", true}, Case{"without Setting", false}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir program, user;
        ASSERT_TRUE(program.isValid() && user.isValid());
        if (c.settingBeside) {
            ASSERT_TRUE(QDir().mkdir(program.filePath(QStringLiteral("Setting"))));
        }
        // Taken before the call, since one of the two cases already has "Setting" in the program
        // folder.
        const QStringList before = entries(program.path());
        // Neither "config" nor "Corvel" exists yet, so the lookup has to create several levels.
        const QString userFolder = user.path() + QStringLiteral("/config/Corvel");
        const ProgramPlaces places = FindProgramPlaces(program.path(), userFolder, Refuses);
        EXPECT_FALSE(places.KeptBesideProgram);
        EXPECT_EQ(places.SettingsFile, userFolder + QStringLiteral("/Corvella.ini"));
        const QString programData = program.path() + (c.settingBeside ? QStringLiteral("/Setting/") : QStringLiteral("/"));
        // The order matters: the user's own folder comes before the program's data, which stays
        // listed for reading.
        EXPECT_EQ(places.DataFolders, (QStringList{userFolder + QStringLiteral("/Setting/"), programData}));
        EXPECT_EQ(places.Names.dataDir(), programData);
        EXPECT_TRUE(QFileInfo(userFolder + QStringLiteral("/Setting")).isDir()) << "made for the user's own lists";
        EXPECT_EQ(entries(program.path()), before) << "nothing is made beside the executable";

        // What is written at close is read at the next start.
        SettingValues values;
        values.set(Setting::FieldName_MaxWidth, 321);
        writeSettings(places.SettingsFile, values);
        // A second lookup must lead to the same file now that the user's folder already exists.
        const ProgramPlaces next = FindProgramPlaces(program.path(), userFolder, Refuses);
        EXPECT_EQ(readSetting(next.SettingsFile, Setting::FieldName_MaxWidth), std::optional<int>(321));
        EXPECT_EQ(entries(program.path()), before);
    }
}

// The real probe runs here. The mount has no "Setting", so the second data folder is the mount
// itself.
TEST(FindProgramPlaces, AFolderThatRefusesNewFilesEvenToRootUsesTheUsersFolder)
{
    QTemporaryDir user;
    ASSERT_TRUE(user.isValid());
    const ProgramPlaces places = FindProgramPlaces(readOnlyMountFolder(), user.path());
    EXPECT_FALSE(places.KeptBesideProgram);
    EXPECT_EQ(places.SettingsFile, user.path() + QStringLiteral("/Corvella.ini"));
    EXPECT_EQ(places.DataFolders, (QStringList{user.path() + QStringLiteral("/Setting/"), readOnlyMountFolder()}));
}

TEST(FindProgramPlaces, AnInstalledProgramKeepsNothingBesideItsExecutableEvenWhereItCouldWrite)
{
    const InstalledPrefix prefix;
    QTemporaryDir user;
    ASSERT_TRUE(user.isValid());
    EXPECT_TRUE(IsInstalledProgramFolder(prefix.bin()));
    // The probe says yes, and still nothing is kept in bin: the installed layout decides before
    // the probe's answer does.
    const ProgramPlaces places = FindProgramPlaces(prefix.bin(), user.path(), Accepts);
    EXPECT_FALSE(places.KeptBesideProgram);
    EXPECT_EQ(places.ShippedFolder, prefix.shipped());
    EXPECT_EQ(places.SettingsFile, user.path() + QStringLiteral("/Corvella.ini"));
    EXPECT_EQ(places.DataFolders, (QStringList{user.path() + QStringLiteral("/Setting/"), prefix.shipped() + QStringLiteral("Setting/")}));
    EXPECT_TRUE(entries(prefix.bin()).isEmpty()) << "no Setting, no probe left in bin";
    EXPECT_EQ(BrowseStartFolder(prefix.bin()), prefix.shipped() + QStringLiteral("samples/"));

    // With the user's folder unknown the settings file stays where nothing is written.
    const ProgramPlaces nowhere = FindProgramPlaces(prefix.bin(), QString(), Accepts);
    EXPECT_EQ(nowhere.SettingsFile, prefix.bin() + QStringLiteral("Corvella.ini"));
    EXPECT_EQ(nowhere.DataFolders, QStringList{prefix.shipped() + QStringLiteral("Setting/")});
}

// The data folder under share exists here as well, so the "Setting" folder in bin is all that
// turns the answer. Shipped files and browsing then come from bin, even though share holds
// "samples".
TEST(FindProgramPlaces, SettingBesideTheExecutableOutweighsAnInstalledDataFolder)
{
    // A build folder under a prefix that also holds an installed copy stays a build folder.
    const InstalledPrefix prefix;
    ASSERT_TRUE(QDir().mkdir(prefix.bin() + QStringLiteral("Setting")));
    QTemporaryDir user;
    ASSERT_TRUE(user.isValid());
    EXPECT_FALSE(IsInstalledProgramFolder(prefix.bin()));
    const ProgramPlaces places = FindProgramPlaces(prefix.bin(), user.path(), Accepts);
    EXPECT_TRUE(places.KeptBesideProgram);
    EXPECT_EQ(places.ShippedFolder, prefix.bin());
    EXPECT_EQ(places.DataFolders, QStringList{prefix.bin() + QStringLiteral("Setting/")});
    EXPECT_EQ(BrowseStartFolder(prefix.bin()), prefix.bin());
    EXPECT_TRUE(entries(user.path()).isEmpty());
}

// Without "samples" the data folder offers nothing to browse, and starting in bin would show
// executables, so the home folder is used.
TEST(BrowseStartFolder, AnInstalledProgramWithoutSamplesStartsAtHome)
{
    const InstalledPrefix prefix(false);
    EXPECT_EQ(BrowseStartFolder(prefix.bin()), QDir::homePath());
}
