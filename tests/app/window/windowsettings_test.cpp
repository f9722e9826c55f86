// The settings store in the real main window: the folders found at creation, the stored values
// applied to the window's parts, and the values written at closing.
#include "app/window/filelistbox.h"
#include "app/window/fontdialog.h"
#include "app/window/mainwindow.h"
#include "app/window/messagebox.h"
#include "programfolder.h"
#include "windowtestsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QSpinBox>
#include <QListWidget>
#include <QLockFile>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <sys/stat.h>

#include <memory>

using namespace Corvella;
using Corvella::Testing::HookReset;
using Corvella::Testing::ProgramFolderScope;
using Corvella::Testing::UserFolderScope;
using Corvella::Testing::part;

namespace {

// The section names and "key=value" lines of a settings file, in file order.
QStringList iniLines(const QString &path)
{
    QStringList lines;
    const QString text = QString::fromUtf8(Testing::readFileBytes(path));
    for (const QString &line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

QStringList sectionsOf(const QStringList &lines)
{
    QStringList sections;
    for (const QString &line : lines) {
        if (line.startsWith(u'['))
            sections.append(line);
    }
    return sections;
}

// The options' states a window shows, for comparing one start with another.
struct OptionStates
{
    bool treeAutoExpand;
    bool autoSize;
    bool autoSize1;
    bool sorted;
    int maxWidth;
    int maxSize;
    bool yesTranslate;
    QString language;
    bool namesByFormat = true;
    bool problemsInsteadOfBoxes = false;
    bool tolerantReading = false;
};

class WindowSettingsTest : public ::testing::Test
{
protected:
    // Chooses DejaVu Serif of 14 points for the tree and gridFamily of 12 for the grid (through
    // gridButton), and moves every stored option away from its default.
    void setKnownState(const QString &gridFamily, const char *gridButton)
    {
        QFont treeFont(QStringLiteral("DejaVu Serif"));
        treeFont.setPointSize(14);
        FontDialog::enqueueAnswer(treeFont);
        find<QToolButton>("SpeedButton_Tree_Set_FontSelect")->click();
        QFont gridFont(gridFamily);
        gridFont.setPointSize(12);
        FontDialog::enqueueAnswer(gridFont);
        find<QToolButton>(gridButton)->click();
        find<QCheckBox>("CB_Tree_AutoExpand")->setChecked(true);
        find<QCheckBox>("CB_SGBR_AutoSize")->setChecked(false);
        find<QCheckBox>("CB_SGBR_YesSorted_Code")->setChecked(false);
        find<QSpinBox>("SE_FieldName_MaxWidth")->setValue(150);
        find<QSpinBox>("SE_FieldName_MaxSize")->setValue(30);
        find<QCheckBox>("CB_YesTranslate")->setChecked(true);
        find<QComboBox>("CB_Translate")->setCurrentIndex(1);
        find<QCheckBox>("CB_FieldName_ByFormat")->setChecked(false);
        find<QComboBox>("FilterComboBox1")->setCurrentIndex(2);
        find<QCheckBox>("CB_ProblemsInsteadOfBoxes")->setChecked(true);
        find<QCheckBox>("CB_TolerantReading")->setChecked(true);
    }

    MainWindow &createWindow()
    {
        window = std::make_unique<MainWindow>();
        return *window;
    }

    template <typename T>
    T *find(const char *name) { return part<T>(window.get(), name); }

    OptionStates states()
    {
        return {find<QCheckBox>("CB_Tree_AutoExpand")->isChecked(),
                find<QCheckBox>("CB_SGBR_AutoSize")->isChecked(),
                find<QCheckBox>("CB_SGBR_AutoSize1")->isChecked(),
                find<QCheckBox>("CB_SGBR_YesSorted_Code")->isChecked(),
                find<QSpinBox>("SE_FieldName_MaxWidth")->value(),
                find<QSpinBox>("SE_FieldName_MaxSize")->value(),
                find<QCheckBox>("CB_YesTranslate")->isChecked(),
                find<QComboBox>("CB_Translate")->currentText(),
                find<QCheckBox>("CB_FieldName_ByFormat")->isChecked(),
                find<QCheckBox>("CB_ProblemsInsteadOfBoxes")->isChecked(),
                find<QCheckBox>("CB_TolerantReading")->isChecked()};
    }

    void closeWindow()
    {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(window->close());
        window.reset();
    }

    HookReset hooks;
    ProgramFolderScope folder;
    std::unique_ptr<MainWindow> window;
};

void expectStates(const OptionStates &actual, const OptionStates &expected, const char *when)
{
    EXPECT_EQ(actual.treeAutoExpand, expected.treeAutoExpand) << when;
    EXPECT_EQ(actual.autoSize, expected.autoSize) << when;
    EXPECT_EQ(actual.autoSize1, expected.autoSize1) << when;
    EXPECT_EQ(actual.sorted, expected.sorted) << when;
    EXPECT_EQ(actual.maxWidth, expected.maxWidth) << when;
    EXPECT_EQ(actual.maxSize, expected.maxSize) << when;
    EXPECT_EQ(actual.yesTranslate, expected.yesTranslate) << when;
    EXPECT_EQ(actual.language, expected.language) << when;
    EXPECT_EQ(actual.namesByFormat, expected.namesByFormat) << when;
    EXPECT_EQ(actual.problemsInsteadOfBoxes, expected.problemsInsteadOfBoxes) << when;
    EXPECT_EQ(actual.tolerantReading, expected.tolerantReading) << when;
}

} // namespace

TEST_F(WindowSettingsTest, FirstStartMakesTheSettingFolderAndShowsTheDefaultsOfTheReading)
{
    ASSERT_FALSE(QFileInfo::exists(folder.settingFolder()));
    createWindow();
    EXPECT_TRUE(QFileInfo(folder.settingFolder()).isDir());
    EXPECT_FALSE(QFileInfo::exists(folder.settingsFile())) << "nothing is written before closing";
    // SE_FieldName_MaxWidth shows the reading's default 0, not the window's 100; the record
    // tab's auto-size box follows the settings tab's.
    expectStates(states(), {false, true, true, true, 0, 0, false, QStringLiteral("RUS")}, "first start");
    const QString treeFamily = find<QTreeView>("Tree_BR")->font().family().trimmed();
    const QString gridFamily = find<QTableView>("SG_BR")->font().family().trimmed();

    closeWindow();
    EXPECT_TRUE(QFileInfo::exists(folder.settingsFile()));
    EXPECT_FALSE(QFileInfo::exists(folder.settingFolder() + QStringLiteral("Corvella.ini")));
    const QStringList lines = iniLines(folder.settingsFile());
    EXPECT_EQ(sectionsOf(lines), (QStringList{QStringLiteral("[ABOUT_r]"), QStringLiteral("[ABOUT_e]"),
                                              QStringLiteral("[BIB_TREE]"), QStringLiteral("[BIB_REC]"),
                                              QStringLiteral("[FORM_MAIN]"), QStringLiteral("[FILES]")}));
    const qsizetype tree = lines.indexOf(QStringLiteral("[BIB_TREE]"));
    ASSERT_GE(tree, 0);
    const QStringList expectedTail = {
        QStringLiteral("[BIB_TREE]"),
        QStringLiteral("Tree_AutoExpand=0"),
        QStringLiteral("Tree_FontName=") + treeFamily,
        QStringLiteral("Tree_FontSize=10"),
        QStringLiteral("Problems_Height=0"),
        QStringLiteral("Problems_InsteadOfBoxes=0"),
        QStringLiteral("Tolerant_Reading=0"),
        QStringLiteral("[BIB_REC]"),
        QStringLiteral("SGBR_AutoSize=1"),
        QStringLiteral("SGBR_YesSorted_Code=1"),
        QStringLiteral("FieldName_MaxWidth=0"),
        QStringLiteral("FieldName_MaxSize=0"),
        QStringLiteral("BR_FontName=") + gridFamily,
        QStringLiteral("BR_FontSize=10"),
        QStringLiteral("FieldName_ByFormat=1"),
        QStringLiteral("[FORM_MAIN]"),
        QStringLiteral("Translate_Index=0"),
        QStringLiteral("YesTranslate=0"),
        QStringLiteral("[FILES]"),
        QStringLiteral("Filter_Index=0"),
        QStringLiteral("Recent1="), QStringLiteral("Recent2="), QStringLiteral("Recent3="),
        QStringLiteral("Recent4="), QStringLiteral("Recent5="), QStringLiteral("Recent6="),
        QStringLiteral("Recent7="), QStringLiteral("Recent8="), QStringLiteral("Recent9="),
        QStringLiteral("Recent10="),
    };
    EXPECT_EQ(lines.mid(tree), expectedTail);
    EXPECT_FALSE(treeFamily.isEmpty());
}

TEST_F(WindowSettingsTest, RestartRestoresOptionsAndFontSizesButNotFontNames)
{
    createWindow();
    const QString treeFamily = find<QTreeView>("Tree_BR")->font().family();
    const QString gridFamily = find<QTableView>("SG_BR")->font().family();

    setKnownState(QStringLiteral("DejaVu Sans Mono"), "SpeedButton_Bibl_FontSelect");
    ASSERT_EQ(find<QTreeView>("Tree_BR")->font().family(), QStringLiteral("DejaVu Serif"));
    closeWindow();

    const QStringList lines = iniLines(folder.settingsFile());
    EXPECT_TRUE(lines.contains(QStringLiteral("Tree_FontName=DejaVu Serif")));
    EXPECT_TRUE(lines.contains(QStringLiteral("BR_FontName=DejaVu Sans Mono")));

    createWindow();
    // The record tab's box had no click of its own: it follows the stored false.
    expectStates(states(), {true, false, false, false, 150, 30, true, QStringLiteral("ENG"), false, true, true}, "restart");
    EXPECT_TRUE(window->treeAutoExpand());
    auto *tree = find<QTreeView>("Tree_BR");
    auto *grid = find<QTableView>("SG_BR");
    EXPECT_EQ(tree->font().pointSize(), 14);
    EXPECT_EQ(grid->font().pointSize(), 12);
    EXPECT_EQ(tree->font().family(), treeFamily);
    EXPECT_EQ(grid->font().family(), gridFamily);
    EXPECT_EQ(find<QSpinBox>("SE_Tree_FontSize")->value(), 14);
    EXPECT_EQ(find<QSpinBox>("SE__BR_FontSize")->value(), 12);
    EXPECT_EQ(find<QLabel>("Label_BR_FontName")->text(), gridFamily);
    EXPECT_EQ(find<QWidget>("Memo_BR_Field")->font(), grid->font());
    EXPECT_EQ(find<QComboBox>("FilterComboBox1")->currentText(), QStringLiteral("Все файлы"));
    EXPECT_EQ(find<FileListBox>("FileListBox1")->mask(), QStringLiteral("*.*"));
    // Selecting the stored language is not the user's choice: nothing is translated yet.
    EXPECT_EQ(find<QCheckBox>("CB_YesTranslate")->text(), QStringLiteral("Разрешить"));
}

TEST_F(WindowSettingsTest, TheReadingOptionsStandOnTheSettingsTabAndSurviveARestart)
{
    createWindow();
    auto *boxes = find<QCheckBox>("CB_ProblemsInsteadOfBoxes");
    auto *tolerant = find<QCheckBox>("CB_TolerantReading");
    EXPECT_TRUE(find<QWidget>("TabSheet2")->isAncestorOf(boxes));
    EXPECT_TRUE(find<QWidget>("TabSheet2")->isAncestorOf(tolerant));
    EXPECT_FALSE(boxes->isChecked()) << "the boxes stay by default";
    EXPECT_FALSE(tolerant->isChecked());
    boxes->setChecked(true);
    closeWindow();
    EXPECT_TRUE(iniLines(folder.settingsFile()).contains(QStringLiteral("Problems_InsteadOfBoxes=1")));

    createWindow();
    EXPECT_TRUE(find<QCheckBox>("CB_ProblemsInsteadOfBoxes")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("CB_TolerantReading")->isChecked());
    find<QCheckBox>("CB_ProblemsInsteadOfBoxes")->setChecked(false);
    closeWindow();
    createWindow();
    EXPECT_FALSE(find<QCheckBox>("CB_ProblemsInsteadOfBoxes")->isChecked());
}

TEST_F(WindowSettingsTest, TheProblemsListKeepsTheHeightTheUserDraggedItTo)
{
    createWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isStartupPending(); }, 5000));
    auto *split = find<QSplitter>("Splitter_Problems");
    const int before = split->sizes().value(1);
    ASSERT_GT(before, 0);

    // The user drags a splitter's handle by dy pixels.
    const auto drag = [](QSplitter *splitter, int dy) {
        QSplitterHandle *handle = splitter->handle(1);
        const QPoint at = handle->rect().center();
        const auto send = [handle](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
            QMouseEvent event(type, local, handle->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, at, Qt::LeftButton);
        send(QEvent::MouseMove, at + QPoint(0, dy), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at + QPoint(0, dy), Qt::NoButton);
    };
    // Room for the tree and the list from the tabs below them; the tree takes it. Then the
    // handle between the tree and the list, 40 pixels up.
    drag(find<QSplitter>("Splitter6"), 100);
    ASSERT_EQ(split->sizes().value(1), before) << "the list keeps its height when the part above the tabs grows";
    drag(split, -40);
    const int dragged = split->sizes().value(1);
    ASSERT_EQ(dragged, before + 40);
    closeWindow();
    EXPECT_TRUE(iniLines(folder.settingsFile()).contains(QStringLiteral("Problems_Height=%1").arg(dragged)));

    // Back at the next start, after the window is maximised.
    createWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isStartupPending(); }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(find<QSplitter>("Splitter_Problems")->sizes().value(1), dragged);
    closeWindow();
    EXPECT_TRUE(iniLines(folder.settingsFile()).contains(QStringLiteral("Problems_Height=%1").arg(dragged)));
}

// A file not there at the start (a stick not plugged in) was erased from the settings at the
// close: it stays listed, disabled, and is stored again.
TEST_F(WindowSettingsTest, RecentFilesComeBackNewestFirstWithoutRepeatsAndMissingOnesStayDisabled)
{
    const QString kept = folder.file(QStringLiteral("kept.mrc"));
    const QString older = folder.file(QStringLiteral("older.iso"));
    const QString gone = folder.file(QStringLiteral("gone.iso"));
    Testing::writeFileBytes(kept, "x");
    Testing::writeFileBytes(older, "x");
    folder.writeSettings("[FILES]\nRecent1=" + kept.toUtf8() + "\nRecent2=" + gone.toUtf8()
                         + "\nRecent3=" + kept.toUtf8() + "\nRecent5=" + older.toUtf8() + "\n");
    createWindow();
    auto *recent = find<QMenu>("N7_RecentFiles");
    ASSERT_NE(recent, nullptr);
    const auto entries = [&] {
        QList<std::pair<QString, bool>> shown;
        for (QAction *entry : recent->actions())
            shown.append({entry->text(), entry->isEnabled()});
        return shown;
    };
    EXPECT_EQ(entries(), (QList<std::pair<QString, bool>>{
                             {QStringLiteral("&1 ") + kept, true}, {QStringLiteral("&2 ") + gone, false}, {QStringLiteral("&3 ") + older, true}}));
    EXPECT_TRUE(recent->isEnabled());

    // A file removed while the window runs stays listed, disabled.
    ASSERT_TRUE(QFile::remove(older));
    emit recent->aboutToShow();
    EXPECT_EQ(entries(), (QList<std::pair<QString, bool>>{
                             {QStringLiteral("&1 ") + kept, true}, {QStringLiteral("&2 ") + gone, false}, {QStringLiteral("&3 ") + older, false}}));

    closeWindow();
    const QStringList lines = iniLines(folder.settingsFile());
    const qsizetype files = lines.indexOf(QStringLiteral("[FILES]"));
    ASSERT_GE(files, 0);
    // Written where they stood, the missing ones too.
    EXPECT_EQ(lines.mid(files + 1, 4), (QStringList{QStringLiteral("Recent1=") + kept, QStringLiteral("Recent2=") + gone,
                                                     QStringLiteral("Recent3=") + older, QStringLiteral("Recent5=")}));

    // The stick is back: its file opens from the list.
    Testing::writeFileBytes(gone, "x");
    createWindow();
    emit find<QMenu>("N7_RecentFiles")->aboutToShow();
    ASSERT_EQ(find<QMenu>("N7_RecentFiles")->actions().size(), 3);
    EXPECT_TRUE(find<QMenu>("N7_RecentFiles")->actions()[1]->isEnabled());
    closeWindow();

    // Nothing listed: the submenu is there, disabled.
    folder.writeSettings("[FILES]\nRecent1=\n");
    createWindow();
    EXPECT_TRUE(find<QMenu>("N7_RecentFiles")->actions().isEmpty());
    EXPECT_FALSE(find<QMenu>("N7_RecentFiles")->isEnabled());
}

// A path ending in a blank came back trimmed: the menu then opened the file without the blank.
TEST_F(WindowSettingsTest, ARecentPathEndingInABlankComesBackExactly)
{
    const QString blank = folder.file(QStringLiteral("twin.iso "));
    const QString trimmed = folder.file(QStringLiteral("twin.iso"));
    Testing::writeFileBytes(blank, "x");
    Testing::writeFileBytes(trimmed, "x");
    folder.writeSettings("[FILES]\nRecent1=\"" + blank.toUtf8() + "\"\nRecent2=" + trimmed.toUtf8() + "\n");
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "first start" : "after a close");
        createWindow();
        auto *recent = find<QMenu>("N7_RecentFiles");
        emit recent->aboutToShow();
        ASSERT_EQ(recent->actions().size(), 2);
        EXPECT_EQ(recent->actions()[0]->text(), QStringLiteral("&1 ") + blank);
        EXPECT_EQ(recent->actions()[1]->text(), QStringLiteral("&2 ") + trimmed);
        closeWindow();
        const QStringList lines = iniLines(folder.settingsFile());
        EXPECT_TRUE(lines.contains(QStringLiteral("Recent1=\"") + blank + u'"'));
        EXPECT_TRUE(lines.contains(QStringLiteral("Recent2=") + trimmed));
    }
}

// Another copy's fresh lock made the close store nothing without a word.
TEST_F(WindowSettingsTest, ACloseWhileAnotherCopyHoldsTheLockSaysTheSettingsWereNotSaved)
{
    folder.writeSettings("[BIB_TREE]\nTree_AutoExpand=0\n");
    createWindow();
    find<QCheckBox>("CB_Tree_AutoExpand")->setChecked(true);
    QLockFile other(folder.settingsFile() + QStringLiteral(".lock"));
    ASSERT_TRUE(other.tryLock(0));
    MessageBox::setDefaultAnswer(MessageBox::Answer::Ok);
    closeWindow();
    ASSERT_EQ(MessageBox::shown().size(), 1);
    const QString text = MessageBox::shown().first().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Настройки не сохранены"))) << text.toStdString();
    EXPECT_TRUE(text.contains(folder.settingsFile() + QStringLiteral(".lock"))) << text.toStdString();
    EXPECT_EQ(Testing::readFileBytes(folder.settingsFile()), QByteArray("[BIB_TREE]\nTree_AutoExpand=0\n"));

    // Once the other copy has let go, the close stores the settings without a word.
    other.unlock();
    MessageBox::resetTestHooks();
    MessageBox::setDefaultAnswer(MessageBox::Answer::Ok);
    createWindow();
    find<QCheckBox>("CB_Tree_AutoExpand")->setChecked(true);
    closeWindow();
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_TRUE(iniLines(folder.settingsFile()).contains(QStringLiteral("Tree_AutoExpand=1")));
}

TEST_F(WindowSettingsTest, AFolderThatRefusesNewFilesGetsNothingWrittenAndClosingWorks)
{
    // /proc refuses new files even to root; a folder without write permission does so for
    // everyone else.
    std::vector<QString> folders{QStringLiteral("/proc/")};
    QTemporaryDir locked;
    ASSERT_TRUE(locked.isValid());
    ::chmod(QFile::encodeName(locked.path()).constData(), 0555);
    QFile trial(locked.filePath(QStringLiteral("trial")));
    if (trial.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        trial.remove();
    else
        folders.push_back(locked.path() + u'/');
    for (const QString &programDir : folders) {
        SCOPED_TRACE(programDir.toStdString());
        const ProgramFolderScope readOnly(programDir);
        MessageBox::setDefaultAnswer(MessageBox::Answer::Ok);
        createWindow();
        EXPECT_FALSE(QFileInfo::exists(readOnly.settingFolder()));
        expectStates(states(), {false, true, true, true, 0, 0, false, QStringLiteral("RUS")}, "read-only start");
        window->show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isStartupPending(); }, 5000));
        // The reference lists are looked for in the program folder itself: the defaults stay.
        EXPECT_EQ(find<QListWidget>("RM_List_G")->count(), 10);
        EXPECT_TRUE(window->close());
        window.reset();
        EXPECT_FALSE(QFileInfo::exists(readOnly.settingsFile()));
        EXPECT_FALSE(QFileInfo::exists(readOnly.settingFolder()));
        EXPECT_TRUE(QDir(programDir).entryList({QStringLiteral("~!789*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
        EXPECT_TRUE(MessageBox::shown().isEmpty()) << "nothing is reported";
    }
    ::chmod(QFile::encodeName(locked.path()).constData(), 0755);
}

TEST_F(WindowSettingsTest, AProgramFolderThatKeepsNothingKeepsTheSettingsInTheUsersFolderAcrossStarts)
{
    // The program folder holds the shipped lists and translation but keeps nothing, as an
    // installed program's does; the user has a group list of their own.
    folder.addShippedSetting();
    const UserFolderScope user(false);
    ASSERT_TRUE(QDir().mkpath(user.settingFolder()));
    Testing::writeFileBytes(user.settingFolder() + QStringLiteral("rm_groups.txt"), "00=Own block\n");
    const QStringList programEntries = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    createWindow();
    expectStates(states(), {false, true, true, true, 0, 0, false, QStringLiteral("RUS")}, "first start");
    find<QCheckBox>("CB_Tree_AutoExpand")->setChecked(true);
    find<QSpinBox>("SE_FieldName_MaxWidth")->setValue(150);
    find<QCheckBox>("CB_YesTranslate")->setChecked(true);
    find<QComboBox>("CB_Translate")->setCurrentIndex(1);
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isStartupPending(); }, 5000));
    // The user's group list, the shipped field lists: the dictionary names fields of block 00.
    ASSERT_EQ(find<QListWidget>("RM_List_G")->count(), 1);
    EXPECT_EQ(find<QListWidget>("RM_List_G")->item(0)->text(), QStringLiteral("00=Own block"));
    closeWindow();
    EXPECT_TRUE(QFileInfo(user.settingsFile()).isFile());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), programEntries)
        << "nothing is written beside the executable";

    createWindow();
    expectStates(states(), {true, true, true, true, 150, 0, true, QStringLiteral("ENG")}, "second start");
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isStartupPending(); }, 5000));
    // The user's folder has no translation file: the shipped one translates.
    EXPECT_EQ(find<QCheckBox>("CB_YesTranslate")->text(), QStringLiteral("Allow"));
    closeWindow();
}

TEST_F(WindowSettingsTest, StoredLanguageIndexOutsideTheListSelectsTheFirstItem)
{
    struct Case
    {
        const char *stored;
        int expectedIndex;
    };
    const Case cases[] = {
        {"5", 0}, {"2", 0}, {"1", 1}, {"0", 0}, {"-1", 0}, {"ENG", 0}, {"$1", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        folder.writeSettings(QByteArray("[FORM_MAIN]\nYesTranslate=1\nTranslate_Index=") + c.stored + "\n");
        createWindow();
        EXPECT_EQ(find<QComboBox>("CB_Translate")->currentIndex(), c.expectedIndex);
        EXPECT_TRUE(find<QCheckBox>("CB_YesTranslate")->isChecked());
        window.reset();
    }
}

TEST_F(WindowSettingsTest, StoredValuesThatAreNoNumbersGiveTheDefaultsAndValuesOutOfTheirRuleAreIgnored)
{
    struct Case
    {
        const char *what;
        QByteArray ini;
        OptionStates expected;
        int treeFontSize;
        int gridFontSize;
    };
    const Case cases[] = {
        {"words",
         "[BIB_TREE]\nTree_AutoExpand=yes\nTree_FontSize=big\n"
         "[BIB_REC]\nSGBR_AutoSize=no\nSGBR_YesSorted_Code=off\nFieldName_MaxWidth=wide\n"
         "FieldName_MaxSize=12a\nBR_FontSize=\n[FORM_MAIN]\nYesTranslate=da\n",
         {false, true, true, true, 0, 0, false, QStringLiteral("RUS")}, 10, 10},
        {"out of their rule",
         "[BIB_TREE]\nTree_AutoExpand=2\nTree_FontSize=0\n"
         "[BIB_REC]\nSGBR_AutoSize=0\nFieldName_MaxWidth=-3\nFieldName_MaxSize=-1\nBR_FontSize=-12\n",
         {true, false, false, true, 100, 0, false, QStringLiteral("RUS")}, 10, 10},
        {"above their range",
         "[BIB_TREE]\nTree_FontSize=100000\n"
         "[BIB_REC]\nFieldName_MaxWidth=10001\nFieldName_MaxSize=2147483647\nBR_FontSize=513\n",
         {false, true, true, true, 100, 0, false, QStringLiteral("RUS")}, 10, 10},
        {"at the top of their range",
         "[BIB_TREE]\nTree_FontSize=512\n"
         "[BIB_REC]\nFieldName_MaxWidth=10000\nFieldName_MaxSize=10000\nBR_FontSize=512\n",
         {false, true, true, true, 10000, 10000, false, QStringLiteral("RUS")}, 512, 512},
        {"hexadecimal and letter case",
         "[bib_tree]\ntree_fontsize=$E\n[Bib_Rec]\nbr_fontsize=0x0C\nfieldname_maxwidth=0X20\n",
         {false, true, true, true, 32, 0, false, QStringLiteral("RUS")}, 14, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        folder.writeSettings(c.ini);
        createWindow();
        expectStates(states(), c.expected, c.what);
        EXPECT_EQ(find<QTreeView>("Tree_BR")->font().pointSize(), c.treeFontSize);
        EXPECT_EQ(find<QTableView>("SG_BR")->font().pointSize(), c.gridFontSize);
        window.reset();
    }
}

TEST_F(WindowSettingsTest, AProbeFileLeftFromBeforeStaysAndTheSettingsAreWritten)
{
    const QString leftover = folder.file(QStringLiteral("~!789.~~~"));
    Testing::writeFileBytes(leftover, "left");
    createWindow();
    closeWindow();
    EXPECT_EQ(Testing::readFileBytes(leftover), QByteArray("left"));
    EXPECT_TRUE(QFileInfo::exists(folder.settingsFile()));
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("~!789-1.~~~"))));
}

namespace {

// One window state, set through the window's parts, and the exact bytes each close leaves.
struct ClosingCase
{
    const char *what;
    QByteArray before;     // the file found at start and at closing; empty for none
    OptionStates started;  // what the window shows after reading it
    int gridFontSize;
    QByteArray after;
};

// What a first close wrote before the section FILES and the problems list's keys came: read, it
// gives the window it was written from; closed again, the section is added after the others,
// the new keys of BIB_TREE after its others, and nothing else moves. FieldName_ByFormat came
// after the others of BIB_REC and is written last there, so a file from before it keeps every
// other line where it was.
const char WrittenBeforeFiles[] =
        "[ABOUT_r]\n"
        "\320\235\320\260\320\267\320\275\320\260\321\207\320\265\320\275\320\270\320\265=Corvella \342\200\224 \320\277\321\200\320\276\321\201\320\274\320\276\321\202\321\200 \320\261\320\270\320\261\320\273\320\270\320\276\320\263\321\200\320\260\321\204\320\270\321\207\320\265\321\201\320\272\320\270\321\205 \320\267\320\260\320\277\320\270\321\201\320\265\320\271 ISO 2709\n"
        "\320\222\320\265\321\200\321\201\320\270\321\217=1.01  (01.09.2010)\n"
        "(c)=\302\251 Corvella developers\n"
        "http=corvella.example.org\n"
        "\n"
        "[ABOUT_e]\n"
        "WhatIsIt=Corvella \342\200\224 ISO 2709 bibliographic record viewer\n"
        "Version=1.01  (01.09.2010)\n"
        "(c)=\302\251 Corvella developers\n"
        "http=corvella.example.org\n"
        "\n"
        "[BIB_TREE]\n"
        "Tree_AutoExpand=1\n"
        "Tree_FontName=DejaVu Serif\n"
        "Tree_FontSize=14\n"
        "\n"
        "[BIB_REC]\n"
        "SGBR_AutoSize=0\n"
        "SGBR_YesSorted_Code=0\n"
        "FieldName_MaxWidth=150\n"
        "FieldName_MaxSize=30\n"
        "BR_FontName=DejaVu Sans Mono\n"
        "BR_FontSize=12\n"
        "FieldName_ByFormat=0\n"
        "\n"
        "[FORM_MAIN]\n"
        "Translate_Index=1\n"
        "YesTranslate=1\n";

// The keys of the problems list and of reading files as the known window state leaves them: the
// list at the window's own height, both boxes checked.
QByteArray withReadingKeys(QByteArray text, const QByteArray &br)
{
    const QByteArray after = "Tree_FontSize=14" + br;
    return text.replace(after, after + "Problems_Height=0" + br + "Problems_InsteadOfBoxes=1" + br + "Tolerant_Reading=1" + br);
}

// The section FILES as the known window state leaves it, with the given line break.
QByteArray filesSection(const QByteArray &br)
{
    QByteArray section = br + "[FILES]" + br + "Filter_Index=2" + br;
    for (int i = 1; i <= 10; ++i)
        section += "Recent" + QByteArray::number(i) + '=' + br;
    return section;
}

// The bytes the window wrote before its stored values were described by one table. The edited
// file has CR LF breaks, a comment, a section and a key in other letter case, a blank before "=",
// a key the program does not know and a windows-1251 line: what is not changed keeps its bytes,
// the rest is written where it stands or added at the end of its section or of the file.
const ClosingCase closingCases[] = {
    {"a first close", QByteArray(), {false, true, true, true, 0, 0, false, QStringLiteral("RUS")}, 10,
        withReadingKeys(WrittenBeforeFiles, "\n") + filesSection("\n")},
    {"a file written before the section FILES", WrittenBeforeFiles,
        {true, false, false, false, 150, 30, true, QStringLiteral("ENG"), false}, 12,
        withReadingKeys(WrittenBeforeFiles, "\n") + filesSection("\n")},
    {"a file edited by hand",
        "; Corvella settings, edited by hand\r\n"
        "[bib_rec]\r\n"
        "BR_FontSize=9\r\n"
        "sgbr_autosize = 1\r\n"
        "Extra=kept\r\n"
        "\r\n"
        "[FORM_MAIN]\r\n"
        "YesTranslate=0\r\n"
        "[ABOUT_r]\r\n"
        "\302\345\360\361\350\377=0.9\r\n",
        {false, true, true, true, 0, 0, false, QStringLiteral("RUS")}, 9,
        "; Corvella settings, edited by hand\r\n"
        "[bib_rec]\r\n"
        "BR_FontSize=12\r\n"
        "sgbr_autosize =0\r\n"
        "Extra=kept\r\n"
        "SGBR_YesSorted_Code=0\r\n"
        "FieldName_MaxWidth=150\r\n"
        "FieldName_MaxSize=30\r\n"
        "BR_FontName=DejaVu Sans Mono\r\n"
        "FieldName_ByFormat=0\r\n"
        "\r\n"
        "[FORM_MAIN]\r\n"
        "YesTranslate=1\r\n"
        "Translate_Index=1\r\n"
        "[ABOUT_r]\r\n"
        "\302\345\360\361\350\377=1.01  (01.09.2010)\r\n"
        "\315\340\347\355\340\367\345\355\350\345=Corvella \227 \357\360\356\361\354\356\362\360 \341\350\341\353\350\356\343\360\340\364\350\367\345\361\352\350\365 \347\340\357\350\361\345\351 ISO 2709\r\n"
        "(c)=\251 Corvella developers\r\n"
        "http=corvella.example.org\r\n"
        "\r\n"
        "[ABOUT_e]\r\n"
        "WhatIsIt=Corvella \227 ISO 2709 bibliographic record viewer\r\n"
        "Version=1.01  (01.09.2010)\r\n"
        "(c)=\251 Corvella developers\r\n"
        "http=corvella.example.org\r\n"
        "\r\n"
        "[BIB_TREE]\r\n"
        "Tree_AutoExpand=1\r\n"
        "Tree_FontName=DejaVu Serif\r\n"
        "Tree_FontSize=14\r\n"
        "Problems_Height=0\r\n"
        "Problems_InsteadOfBoxes=1\r\n"
        "Tolerant_Reading=1\r\n" + filesSection("\r\n")},
};


} // namespace

TEST_F(WindowSettingsTest, ClosingWritesTheSameBytesForAKnownWindowState)
{
    for (const ClosingCase &c : closingCases) {
        SCOPED_TRACE(c.what);
        QFile::remove(folder.settingsFile());
        if (!c.before.isEmpty())
            folder.writeSettings(c.before);
        createWindow();
        expectStates(states(), c.started, c.what);
        EXPECT_EQ(find<QTableView>("SG_BR")->font().pointSize(), c.gridFontSize);
        setKnownState(QStringLiteral(" DejaVu Sans Mono "), "SpeedButton_Bibl_Set_FontSelect");
        closeWindow();
        const QByteArray written = Testing::readFileBytes(folder.settingsFile());
        EXPECT_EQ(written, c.after);
    }
}
