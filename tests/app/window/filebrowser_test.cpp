/*
 * Exercises four browsing widgets (folders, files, filter and drive), first one at a time and then
 * wired together inside the main window. The single-widget tests on files and folders run against
 * a small tree that BrowserFolder creates on disk, and read captions back with lines(). In the
 * window tests the fixture shows the window, finds the parts by name, and each test then changes
 * one part and reads the effect from another. Input goes through simulated clicks and keys where
 * the user's path matters, and through setters elsewhere.
 */
#include "app/window/directorylistbox.h"
#include "app/window/drivecombobox.h"
#include "app/window/filelistbox.h"
#include "app/window/filtercombobox.h"
#include "app/window/mainwindow.h"
#include "windowtestsupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Corvella;
using Corvella::Testing::HookReset;
using Corvella::Testing::part;

namespace {

// A folder with files of several cases and extensions, two sub-folders and a nested file.
class BrowserFolder
{
public:
    BrowserFolder()
    {
        const QDir root(dir.path());
        // The names are created out of order and in mixed case. A case-sensitive sort would put
        // README right after A.ISO, while the tests expect it last.
        for (const char *name : {"b.iso", "A.ISO", "c.txt", "README", "d.Iso", "e.iso.bak"})
            touch(root.filePath(QLatin1String(name)));
        root.mkdir(QStringLiteral("zeta"));
        root.mkdir(QStringLiteral("Alpha"));
        // Alpha must exist by now, because opening a file for writing does not create its folder.
        touch(root.filePath(QStringLiteral("Alpha/inner.iso")));
    }

    // The canonical form resolves symbolic links in the temporary path, so tests can compare it as
    // plain text with the path a widget reports.
    QString path() const { return QDir(dir.path()).canonicalPath(); }

    // Removes the tree from disk when destroyed, so a BrowserFolder is declared before the widgets
    // that show it and outlives them.
    QTemporaryDir dir;

private:
    static void touch(const QString &path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    }
};

QStringList lines(const QListWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result.append(list->item(i)->text());
    return result;
}

void clickLine(QListWidget *list, int row)
{
    // Item rectangles are only right once pending layout is done, so it is forced before the
    // rectangle is read.
    list->doItemsLayout();
    const QRect rect = list->visualItemRect(list->item(row));
    // The rectangle is in viewport coordinates, so the click has to go to the viewport and not to
    // the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

TEST(FileListBox, ListsMatchingFilesSortedByNameWithoutCase)
{
    BrowserFolder folder;
    FileListBox files;
    files.setDirectory(folder.path());
    struct Case
    {
        QString mask;
        QStringList expected;
    };
    // A mask covers the whole name, so "*.iso" leaves out e.iso.bak, and "*.*" takes README
    // although it has no dot. The sub-folders belong in none of the results.
    const Case cases[] = {
        {QStringLiteral("*.iso"), {QStringLiteral("A.ISO"), QStringLiteral("b.iso"), QStringLiteral("d.Iso")}},
        {QStringLiteral("*.*"),
         {QStringLiteral("A.ISO"), QStringLiteral("b.iso"), QStringLiteral("c.txt"), QStringLiteral("d.Iso"),
          QStringLiteral("e.iso.bak"), QStringLiteral("README")}},
        {QStringLiteral("*.txt;*.bak"), {QStringLiteral("c.txt"), QStringLiteral("e.iso.bak")}},
        {QStringLiteral("*.mrc"), {}},
    };
    for (const Case &c : cases) {
        files.setMask(c.mask);
        EXPECT_EQ(lines(&files), c.expected) << c.mask.toStdString();
        // Each new mask refills the same list, and no choice may be left over from the previous
        // one.
        EXPECT_EQ(files.selectedIndex(), -1);
        EXPECT_TRUE(files.selectedPath().isEmpty());
    }
}

TEST(FileListBox, ClickAndKeyboardMovesChooseAFile)
{
    BrowserFolder folder;
    FileListBox files;
    files.setDirectory(folder.path());
    files.resize(200, 200);
    files.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&files));
    QSignalSpy chosen(&files, &FileListBox::fileChosen);

    // No mask was set, so this relies on the default one listing ISO files: row 1 is b.iso and the
    // last row, 2, is d.Iso. With all files listed, c.txt would follow b.iso.
    clickLine(&files, 1);
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(files.selectedIndex(), 1);
    EXPECT_EQ(files.selectedPath(), QDir(folder.path()).filePath(QStringLiteral("b.iso")));

    clickLine(&files, 1); // the same file again is chosen again
    EXPECT_EQ(chosen.count(), 2);

    QTest::keyClick(&files, Qt::Key_Down);
    EXPECT_EQ(chosen.count(), 3);
    EXPECT_EQ(files.selectedPath(), QDir(folder.path()).filePath(QStringLiteral("d.Iso")));

    QTest::keyClick(&files, Qt::Key_Down); // already the last line: no move, no choice
    EXPECT_EQ(chosen.count(), 3);
}

TEST(DirectoryListBox, ShowsThePathDownToTheFolderThenItsSubfolders)
{
    BrowserFolder folder;
    DirectoryListBox folders;
    folders.setDirectory(folder.path());
    QStringList expected;
    // Climbs from the folder to the root and prepends each name. For /tmp/x this gives "/", "tmp",
    // "x". The root has no name of its own, so its path is used, and cdUp() fails there, which
    // ends the loop.
    for (QDir dir(folder.path());; ) {
        expected.prepend(dir.isRoot() ? QDir::rootPath() : dir.dirName());
        if (!dir.cdUp())
            break;
    }
    // Taken before the sub-folders are appended, so it is the row of the folder itself: 2 for
    // /tmp/x, with Alpha at 3.
    const int currentRow = int(expected.size()) - 1;
    expected << QStringLiteral("Alpha") << QStringLiteral("zeta");
    EXPECT_EQ(lines(&folders), expected);
    EXPECT_EQ(folders.currentRow(), currentRow);
    EXPECT_EQ(folders.item(currentRow)->data(DirectoryListBox::PathRole).toString(), folder.path());
    EXPECT_EQ(folders.item(currentRow)->data(DirectoryListBox::LevelRole).toInt(), currentRow);
    EXPECT_EQ(folders.item(currentRow + 1)->data(DirectoryListBox::LevelRole).toInt(), currentRow + 1);
}

TEST(DirectoryListBox, MissingFolderFallsBackToItsNearestExistingAncestor)
{
    BrowserFolder folder;
    DirectoryListBox folders;
    // Neither "gone" nor "deeper" exists, so the fallback has to climb two levels.
    folders.setDirectory(QDir(folder.path()).filePath(QStringLiteral("gone/deeper")));
    EXPECT_EQ(folders.directory(), folder.path());
}

TEST(FilterComboBox, OffersIsoFilesMarcFilesAndAllFiles)
{
    FilterComboBox filter;
    QSignalSpy masks(&filter, &FilterComboBox::maskChanged);
    ASSERT_EQ(filter.count(), 3);
    EXPECT_EQ(filter.itemText(0), QStringLiteral("Файлы ISO"));
    EXPECT_EQ(filter.itemText(1), QStringLiteral("Файлы MARC"));
    EXPECT_EQ(filter.itemText(2), QStringLiteral("Все файлы"));
    EXPECT_EQ(filter.mask(), QStringLiteral("*.iso"));
    filter.setCurrentIndex(1);
    // QDir::match() ignores case and accepts several patterns separated by semicolons, so one mask
    // can cover all these names.
    for (const char *name : {"a.iso", "b.MRC", "c.marc", "d.dat", "e.001"})
        EXPECT_TRUE(QDir::match(filter.mask(), QLatin1String(name))) << name;
    EXPECT_FALSE(QDir::match(filter.mask(), QStringLiteral("f.txt")));
    filter.setCurrentIndex(2);
    EXPECT_EQ(filter.mask(), QStringLiteral("*.*"));
    // A choice of the program is one too: the file list follows it.
    EXPECT_EQ(masks.count(), 2);

    // New captions for the same entries (a translation) keep the chosen one.
    filter.setFilter(QStringLiteral("ISO|*.iso|MARC|*.mrc|All|*.*"));
    // The chosen mask is still "*.*", so the new captions must not raise maskChanged and the count
    // stays at 2.
    EXPECT_EQ(filter.currentText(), QStringLiteral("All"));
    EXPECT_EQ(masks.count(), 2);
    // The chosen entry is gone now. The choice falls to the only one left, the mask changes, and
    // that is the third signal.
    filter.setFilter(QStringLiteral("ISO|*.iso"));
    EXPECT_EQ(filter.currentText(), QStringLiteral("ISO"));
    EXPECT_EQ(masks.count(), 3);
    EXPECT_EQ(masks.last().first().toString(), QStringLiteral("*.iso"));
}

TEST(DriveComboBox, ListsTheRootFirstAndChoosesTheVolumeOfAPath)
{
    DriveComboBox drives;
    ASSERT_GE(drives.count(), 1);
    EXPECT_EQ(drives.itemData(0).toString(), QDir::rootPath());
    QSignalSpy chosen(&drives, &DriveComboBox::driveChosen);
    drives.setDriveFor(QDir::tempPath());
    EXPECT_TRUE(QDir::tempPath().startsWith(drives.drive()));
    EXPECT_EQ(chosen.count(), 0) << "the program's choice raises no event";
}

// The four parts inside the real window, bound to each other.
class WindowFileBrowser : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests can use the four
    // pointers without checking them.
    void SetUp() override
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        folders = part<DirectoryListBox>(&window, "DirectoryListBox1");
        files = part<FileListBox>(&window, "FileListBox1");
        filter = part<FilterComboBox>(&window, "FilterComboBox1");
        drives = part<DriveComboBox>(&window, "DriveComboBox1");
        ASSERT_TRUE(folders && files && filter && drives);
    }

    // Members are destroyed in reverse order: the window goes first, then the folder it may be
    // showing, and the hooks last.
    HookReset hooks;
    BrowserFolder folder;
    MainWindow window;
    DirectoryListBox *folders = nullptr;
    FileListBox *files = nullptr;
    FilterComboBox *filter = nullptr;
    DriveComboBox *drives = nullptr;
};

TEST_F(WindowFileBrowser, StartsAtTheExecutablesFolderWithIsoFiles)
{
    const QString programDir = QDir(QCoreApplication::applicationDirPath()).canonicalPath();
    EXPECT_EQ(QDir(folders->directory()).canonicalPath(), programDir);
    EXPECT_EQ(QDir(files->directory()).canonicalPath(), programDir);
    EXPECT_EQ(files->mask(), QStringLiteral("*.iso"));
    EXPECT_TRUE(programDir.startsWith(drives->drive()));
}

TEST_F(WindowFileBrowser, FolderListDrivesTheFileListAndEnterOpensASubfolder)
{
    folders->setDirectory(folder.path());
    EXPECT_EQ(lines(files), (QStringList{QStringLiteral("A.ISO"), QStringLiteral("b.iso"), QStringLiteral("d.Iso")}));

    const QList<QListWidgetItem *> alpha = folders->findItems(QStringLiteral("Alpha"), Qt::MatchExactly);
    // Fatal, because first() must not be called on an empty list.
    ASSERT_EQ(alpha.size(), 1);
    folders->setCurrentItem(alpha.first());
    folders->setFocus();
    QTest::keyClick(folders, Qt::Key_Return);
    EXPECT_EQ(folders->directory(), QDir(folder.path()).filePath(QStringLiteral("Alpha")));
    EXPECT_EQ(lines(files), QStringList{QStringLiteral("inner.iso")});
    // The opened folder ends the path part of the list and is current, so the row above it is its
    // parent.
    EXPECT_EQ(folders->currentItem()->text(), QStringLiteral("Alpha"));

    // A double click on the parent's line goes back up.
    const int parentRow = folders->currentRow() - 1;
    folders->doItemsLayout();
    const QRect rect = folders->visualItemRect(folders->item(parentRow));
    // The sequence the platform delivers: press, double click, release.
    QTest::mousePress(folders->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(folders->directory(), QDir(folder.path()).filePath(QStringLiteral("Alpha"))) << "a single click only selects";
    QTest::mouseDClick(folders->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseRelease(folders->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(folders->directory(), folder.path());
}

TEST_F(WindowFileBrowser, AllFilesInTheFilterShowsEveryFile)
{
    folders->setDirectory(folder.path());
    filter->setFocus();
    // On a closed combo box End picks the last entry and Home the first, without opening the list.
    QTest::keyClick(filter, Qt::Key_End); // the user's choice of "Все файлы"
    EXPECT_EQ(filter->currentText(), QStringLiteral("Все файлы"));
    // Six files lie directly in the folder; the two sub-folders and Alpha's inner.iso are not
    // counted.
    EXPECT_EQ(lines(files).size(), 6);
    EXPECT_TRUE(lines(files).contains(QStringLiteral("README")));
    QTest::keyClick(filter, Qt::Key_Home);
    EXPECT_EQ(lines(files).size(), 3);
}
