/*
 * Drives the real main window and compares its widgets with the expected captions, states and
 * layout. The fixture builds a new window for each test, and the tests reach its parts by object
 * name, click them or call the window's handlers directly, then read labels, boxes and tabs back.
 * Font choices and the opening of help are answered through hooks set beforehand, and the messages
 * shown are read back from a list. Start-up ends only on the first timer tick, so a test that
 * needs the started window must run the event loop until then. One test needs no window and checks
 * the help file functions on a temporary directory.
 */
#include "app/session/session.h"
#include "app/settings/storedsettings.h"
#include "app/window/application.h"
#include "app/window/directorylistbox.h"
#include "app/window/filelistbox.h"
#include "app/window/filetextview.h"
#include "app/window/fontdialog.h"
#include "app/window/help.h"
#include "app/window/messagebox.h"
#include "app/window/mainwindow.h"
#include "app/window/windowstyle.h"
#include "windowtestsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <climits>

using namespace Corvella;
using Corvella::Testing::HookReset;
using Corvella::Testing::part;

namespace {

// The caption a part shows: a label's or box's text, a group's title, a tab's text, a tool
// button's hint, a menu's title or an action's text.
QString captionOf(QObject *object)
{
    // The casts run from the special to the general. A tool button is also a QAbstractButton, and
    // the menus, buttons, labels and groups are all QWidgets, so a general case placed earlier
    // would catch them and return the wrong kind of text.
    if (auto *action = qobject_cast<QAction *>(object))
        return action->text();
    if (auto *menu = qobject_cast<QMenu *>(object))
        return menu->title();
    if (auto *button = qobject_cast<QToolButton *>(object))
        return button->toolTip();
    if (auto *box = qobject_cast<QAbstractButton *>(object))
        return box->text();
    if (auto *label = qobject_cast<QLabel *>(object))
        return label->text();
    if (auto *group = qobject_cast<QGroupBox *>(object))
        return group->title();
    // Widgets without a caption property end up here. A page's direct parent is the stacked widget
    // inside the QTabWidget, not the QTabWidget itself, so the search has to climb through the
    // parents.
    if (auto *widget = qobject_cast<QWidget *>(object)) {
        // A tab page: its caption is the tab's text.
        for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
            if (auto *tabs = qobject_cast<QTabWidget *>(up)) {
                // indexOf gives -1 for a widget that merely lies somewhere inside a page. The
                // search stops at the nearest tab widget, so such a widget does not take the title
                // of an outer tab.
                const int index = tabs->indexOf(widget);
                if (index >= 0)
                    return tabs->tabText(index);
                break;
            }
        }
    }
    // Also the result for a null object. A null QString equals an empty one, so this matches the
    // table entries whose text is QString().
    return {};
}

// One expected caption: the object name to look up and the text that captionOf must return for it.
struct Caption
{
    const char *name;
    // Compared exactly, so the double and trailing spaces in the table are part of what is
    // checked.
    QString text;
};

// Every part that shows a caption or hint, with its text exactly as the window shows it.
const Caption Captions[] = {
    {"N1_File", QStringLiteral("Файл")},
    {"N2_FileOpen", QStringLiteral("Открыть")},
    {"N3", QStringLiteral("?")},
    {"Help1", QStringLiteral("Справка")},
    {"Label_DT", QStringLiteral("...")},
    {"TabSheet1", QStringLiteral("Файлы-Записи")},
    {"GroupBox_Files", QStringLiteral("Файлы : ")},
    {"Label_FilesExtention", QStringLiteral("Расширение файлов :  ")},
    {"CB_EncodingAutodetect", QStringLiteral("Тип кодировки: АвтоОпределение")},
    {"Label_EncodingType", QStringLiteral("Тип кодировки :  ")},
    {"CB_YesCodePage", QStringLiteral("Использовать кодовую страницу :")},
    {"CB_YesAutoViewFile", QStringLiteral("Визуализировать библ.записи при выборе файла")},
    {"GroupBox_Tree", QStringLiteral("\"Дерево\" библ.записей : ")},
    {"SpeedButton_Tree_FontSelect", QStringLiteral("Выбрать шрифт ...")},
    {"SpeedButton_TreeRefresh", QStringLiteral("Обновить \"дерево\" ...")},
    {"SpeedButton_TreeExpand", QStringLiteral("Раскрыть \"дерево\" ...")},
    {"SpeedButton_TreeCollapse", QStringLiteral("Закрыть \"дерево\" ...")},
    {"Label_ProgressWhat", QString()},
    {"Label_TreeCount", QStringLiteral("Количество записей=0")},
    {"TabSheet3", QStringLiteral("Библ. Запись")},
    {"SpeedButton_Bibl_FontSelect", QStringLiteral("Выбрать шрифт ...")},
    {"SpeedButton_BiblRefresh", QStringLiteral("Обновить \"запись\" ...")},
    {"SpeedButton_BiblAutoResize", QStringLiteral("АвтоФорматирование колонок по ширине")},
    {"CB_FieldName_Show", QStringLiteral("Наименов. полей показать")},
    {"CB_SGBR_YesSorted_Code", QStringLiteral("Сортировать по коду")},
    {"CB_SGBR_AutoSize1", QStringLiteral("АвтоФорматирование")},
    {"SG_BR_Count", QStringLiteral("Количество строк=0")},
    {"GroupBox4", QString()},
    {"TabSheet4", QStringLiteral("Текст файла")},
    {"SpeedButton_FT_FontSelect", QStringLiteral("Выбрать шрифт ...")},
    {"TabSheet2", QStringLiteral("Настройка")},
    {"GroupBox_Tree_Set", QStringLiteral("\"Дерево\"  Библ.Записей : ")},
    {"SpeedButton_Tree_Set_FontSelect", QStringLiteral("Выбрать шрифт ...")},
    {"Label_Tree_Set_FontName", QStringLiteral("   Имя шрифта = ")},
    {"Label_Tree_Set_FontSize", QStringLiteral("   Размер шрифта = ")},
    {"CB_Tree_AutoExpand", QStringLiteral("\"АвтоРаскрытие\"")},
    {"GroupBox_Bibl_Set", QStringLiteral("Библ.Запись : ")},
    {"SpeedButton_Bibl_Set_FontSelect", QStringLiteral("Выбрать шрифт ...")},
    {"Label_Bibl_Set_FontName", QStringLiteral("   Имя шрифта = ")},
    {"Label_Bibl_Set_FontSize", QStringLiteral("   Размер шрифта = ")},
    {"CB_SGBR_AutoSize", QStringLiteral("АвтоФорматирование колонок по ширине")},
    {"Label_FieldName_MaxSize", QStringLiteral("Имена полей: Макс.размер = ")},
    {"Label_Chars", QStringLiteral("симв.")},
    {"Label_FieldName_MaxW", QStringLiteral("Имена полей: Ширина колонок= ")},
    {"Label_Pixels", QStringLiteral("пикселей")},
    {"GroupBox_Translate", QStringLiteral("Перевод : ")},
    {"Label_CurrentTranslate", QStringLiteral("Текущий язык перевода : ")},
    {"CB_YesTranslate", QStringLiteral("Разрешить")},
    {"TabSheet5", QStringLiteral("RUSMARC")},
    {"GroupBox_RM_Groups", QStringLiteral("Группы : ")},
    {"GroupBox_RM_Fields", QStringLiteral("Поля : ")},
};

// Parts without a caption of their own, found by name and kind.
template <typename T>
void expectParts(QObject *window, std::initializer_list<const char *> names)
{
    // findChild searches the whole tree below the window and needs both the name and the type to
    // fit, so a part of another class counts as missing. EXPECT rather than ASSERT lets one run
    // report all the missing names.
    for (const char *name : names)
        EXPECT_NE(window->findChild<T *>(QLatin1String(name)), nullptr) << name;
}

// Googletest creates a new fixture object for each test, so widget states changed by one test do
// not reach the next.
class MainWindowTest : public ::testing::Test
{
protected:
    // T appears only in the return type, so it cannot be deduced and each call has to spell it
    // out.
    template <typename T>
    T *find(const char *name) { return part<T>(&window, name); }

    // Brings the window from its created state to its started state. A test that checks the state
    // before the tick must do so before calling this.
    void runFirstTick()
    {
        // qWaitFor runs the event loop, which lets the window's timer fire, and returns as soon as
        // the condition holds; 5000 ms is just the limit. A timeout fails the test but leaves only
        // this helper, so the caller's next lines still run.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window.isStartupPending(); }, 5000));
    }

    // Members are constructed in order and destroyed in reverse, so the hooks exist before the
    // window is created and outlive it. Keep this declaration above the window.
    HookReset hooks;
    MainWindow window;
};

} // namespace

// Reads the window as created, without running the event loop. After the first tick the clock
// label would no longer show "...".
TEST_F(MainWindowTest, EveryCaptionAndHintIsAsDesigned)
{
    EXPECT_EQ(window.objectName(), QStringLiteral("Form_Main"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Corvella"));
    for (const Caption &c : Captions) {
        QObject *object = window.findChild<QObject *>(QLatin1String(c.name));
        // This must stop the test: captionOf gives an empty string for null, so a missing part
        // whose expected text is empty would otherwise pass the next check.
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_EQ(captionOf(object), c.text) << c.name;
    }
}

// The lookup accepts a base class too: DirectoryListBox1 is found here as a QListWidget and in
// later tests as a DirectoryListBox. The two font name labels stand here and not in the caption
// table because their text follows the font in use.
TEST_F(MainWindowTest, EveryOtherPartIsFoundByNameAndKind)
{
    expectParts<QMenuBar>(&window, {"MainMenu1"});
    expectParts<QAction>(&window, {"nVersion", "N1"});
    expectParts<QTabWidget>(&window, {"PageControl1", "PageControl2", "PageControl3"});
    expectParts<QComboBox>(&window, {"DriveComboBox1", "FilterComboBox1", "CB_CharSet", "CB_Translate"});
    expectParts<QListWidget>(&window, {"DirectoryListBox1", "FileListBox1", "RM_List_G", "RM_List_F", "RM_List_F_Buf"});
    expectParts<QSpinBox>(&window, {"SE_CodePage", "SE_Tree_FontSize", "SE__BR_FontSize", "SE_FieldName_MaxSize",
                                    "SE_FieldName_MaxWidth"});
    expectParts<QProgressBar>(&window, {"Gauge1"});
    expectParts<QTreeView>(&window, {"Tree_BR"});
    expectParts<QTableView>(&window, {"SG_BR"});
    expectParts<QPlainTextEdit>(&window, {"Memo_BR_Field"});
    expectParts<FileTextView>(&window, {"Memo_Files"});
    expectParts<QLabel>(&window, {"Label_Tree_FontName", "Label_BR_FontName"});
    expectParts<QWidget>(&window, {"Panel1", "Panel3", "Panel4", "Panel5", "Panel6", "Panel7", "Panel8", "Panel10",
                                   "Panel12", "Panel13", "Panel14", "Panel_FileType", "Panel_CharSet",
                                   "Panel_CharSet2", "Panel_Tree_Font", "Tree_Panel", "Splitter1", "Splitter2",
                                   "Splitter4", "Splitter6", "Splitter7", "Splitter9", "Splitter10"});
    expectParts<QTimer>(&window, {"Timer1"});
    expectParts<FontDialog>(&window, {"FontDialog1"});
}

TEST_F(MainWindowTest, MenuHasOpenVersionSeparatorAndHelpOnF1)
{
    auto *fileMenu = find<QMenu>("N1_File");
    auto *helpMenu = find<QMenu>("N3");
    // Both menus are used through their pointers below, so the test ends here if either is
    // missing.
    ASSERT_TRUE(fileMenu && helpMenu);
    // Checked with ASSERT because the lines below index up to 5. The separator and the submenu
    // count as actions too.
    ASSERT_EQ(fileMenu->actions().size(), 6);
    EXPECT_EQ(fileMenu->actions()[0]->objectName(), QStringLiteral("N2_FileOpen"));
    EXPECT_EQ(fileMenu->actions()[1]->objectName(), QStringLiteral("N4_OpenFileDialog"));
    EXPECT_EQ(fileMenu->actions()[1]->shortcut(), QKeySequence(QKeySequence::Open));
    // A submenu is present in its parent as an action whose menu() is the submenu, so this
    // compares the two pointers.
    EXPECT_EQ(fileMenu->actions()[2]->menu(), find<QMenu>("N7_RecentFiles"));
    EXPECT_EQ(fileMenu->actions()[2]->text(), QStringLiteral("Последние файлы"));
    EXPECT_TRUE(fileMenu->actions()[3]->isSeparator());
    EXPECT_EQ(fileMenu->actions()[4]->objectName(), QStringLiteral("N5_ExportRecord"));
    EXPECT_EQ(fileMenu->actions()[5]->objectName(), QStringLiteral("N6_ExportAllRecords"));
    const QList<QAction *> items = helpMenu->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->objectName(), QStringLiteral("nVersion"));
    EXPECT_FALSE(items[0]->isEnabled());
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[1]->objectName(), QStringLiteral("N1"));
    EXPECT_EQ(items[2]->objectName(), QStringLiteral("Help1"));
    EXPECT_EQ(items[2]->shortcut(), QKeySequence(Qt::Key_F1));
    // The application-wide context lets F1 work whichever widget has the focus; the help test
    // presses it in three different ones.
    EXPECT_EQ(items[2]->shortcutContext(), Qt::ApplicationShortcut);
}

// The states after creation with no settings file: the stored settings' defaults are applied,
// so the record tab's auto-size box follows the settings tab's and the name column's width
// shows the reading's 0 (the window itself starts them at unchecked and 100).
TEST_F(MainWindowTest, InitialStatesOfTheOptions)
{
    // Expected state of one check box. Checked and enabled are kept apart because a box can be off
    // and still usable, as CB_YesTranslate is, or off and disabled, as CB_YesCodePage is while
    // detection is on.
    struct Check
    {
        const char *name;
        bool checked;
        bool enabled;
    };
    const Check checks[] = {
        {"CB_EncodingAutodetect", true, true},  {"CB_YesCodePage", false, false},
        {"CB_YesAutoViewFile", true, true},     {"CB_FieldName_Show", true, true},
        {"CB_SGBR_YesSorted_Code", true, true}, {"CB_SGBR_AutoSize1", true, true},
        {"CB_Tree_AutoExpand", false, true},    {"CB_SGBR_AutoSize", true, true},
        {"CB_YesTranslate", false, true},
    };
    for (const Check &c : checks) {
        auto *box = find<QCheckBox>(c.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isChecked(), c.checked) << c.name;
        EXPECT_EQ(box->isEnabled(), c.enabled) << c.name;
    }

    auto *charSet = find<QComboBox>("CB_CharSet");
    // The order matters as much as the texts: the loop below compares entry by entry, and index 0
    // is the one selected at start.
    const QStringList charSets{QStringLiteral("ASCII: windows-1251"), QStringLiteral("UTF-8"),
                               QStringLiteral("ASCII: dos-866"), QStringLiteral("ASCII: koi8r"),
                               QStringLiteral("UTF-7"), QStringLiteral("Unicode"),
                               QStringLiteral("BigEndianUnicode"), QStringLiteral("MARC-8"),
                               QStringLiteral("ISO 5426"), QStringLiteral("ASCII: iso-8859-1"),
                               QStringLiteral("ASCII: iso-8859-2"), QStringLiteral("ASCII: iso-8859-5"),
                               QStringLiteral("ASCII: dos-437"), QStringLiteral("ASCII: dos-850"),
                               QStringLiteral("ASCII: dos-852"), QStringLiteral("ASCII: windows-1250"),
                               QStringLiteral("ASCII: windows-1252"), QStringLiteral("ASCII: koi8u")};
    // Equal counts are required before the loop, which uses the combo box's count to index this
    // list.
    ASSERT_EQ(charSet->count(), charSets.size());
    for (int i = 0; i < charSet->count(); ++i)
        EXPECT_EQ(charSet->itemText(i), charSets[i]);
    EXPECT_EQ(charSet->currentIndex(), 0);
    EXPECT_FALSE(charSet->isEditable());
    EXPECT_FALSE(charSet->isEnabled());
    // The colour goes with the disabled state: the character set test expects Silver on a disabled
    // box and White on an enabled one.
    EXPECT_EQ(BoxColour(charSet), Silver);

    auto *translate = find<QComboBox>("CB_Translate");
    ASSERT_EQ(translate->count(), 2);
    EXPECT_EQ(translate->itemText(0), QStringLiteral("RUS"));
    EXPECT_EQ(translate->itemText(1), QStringLiteral("ENG"));
    EXPECT_EQ(translate->currentIndex(), 0);

    // Expected state of one number box. The range is checked along with the value because QSpinBox
    // forces any value set later into it.
    struct Spin
    {
        const char *name;
        int value;
        bool enabled;
        int minimum;
        int maximum;
    };
    // The field name boxes take the range in which a stored value is applied at start.
    const Spin spins[] = {
        {"SE_CodePage", 0, false, INT_MIN, INT_MAX},
        {"SE_FieldName_MaxSize", 0, true, 0, MaxFieldNameSize},
        {"SE_FieldName_MaxWidth", 0, true, 0, MaxFieldNameWidth},
    };
    for (const Spin &s : spins) {
        auto *spin = find<QSpinBox>(s.name);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->value(), s.value) << s.name;
        EXPECT_EQ(spin->isEnabled(), s.enabled) << s.name;
        EXPECT_EQ(spin->minimum(), s.minimum) << s.name;
        EXPECT_EQ(spin->maximum(), s.maximum) << s.name;
    }
    EXPECT_EQ(BoxColour(find<QSpinBox>("SE_CodePage")), Silver);
    // These two boxes report the size of the current font, which is changed through the font
    // commands, so they take no typing.
    EXPECT_TRUE(find<QSpinBox>("SE_Tree_FontSize")->isReadOnly());
    EXPECT_TRUE(find<QSpinBox>("SE__BR_FontSize")->isReadOnly());

    auto *gauge = find<QProgressBar>("Gauge1");
    EXPECT_EQ(gauge->minimum(), 0);
    EXPECT_EQ(gauge->maximum(), 100);
    EXPECT_EQ(gauge->value(), 0);
    // The text is derived from the value and the range: 0 in 0 to 100 gives "0%".
    EXPECT_EQ(gauge->text(), QStringLiteral("0%"));
    EXPECT_EQ(gauge->width(), 77);

    auto *groups = find<QListWidget>("RM_List_G");
    ASSERT_EQ(groups->count(), 10);
    EXPECT_EQ(groups->item(0)->text(), QStringLiteral("00=Блок идентификации"));
    EXPECT_EQ(groups->item(9)->text(), QStringLiteral("09=Блок локального использования"));
    EXPECT_EQ(find<QListWidget>("RM_List_F")->count(), 0);
    // isHidden() tells that this list was hidden explicitly. isVisible() would prove nothing,
    // since the window has not been shown and so none of its children are visible.
    EXPECT_TRUE(find<QListWidget>("RM_List_F_Buf")->isHidden());

    EXPECT_TRUE(find<QPlainTextEdit>("Memo_BR_Field")->isReadOnly());
    // Memo_Files is a FileTextView, which only shows its text.
    EXPECT_NE(find<FileTextView>("Memo_Files"), nullptr);
    EXPECT_EQ(find<QTabWidget>("PageControl1")->currentIndex(), 0);
    EXPECT_EQ(find<QTabWidget>("PageControl2")->currentIndex(), 0);
    EXPECT_EQ(find<QTabWidget>("PageControl3")->currentIndex(), 0);
    EXPECT_EQ(find<QTabWidget>("PageControl3")->count(), 1);
}

TEST_F(MainWindowTest, RecordGridAndTreeAreSetUpAsDesigned)
{
    auto *grid = find<QTableView>("SG_BR");
    ASSERT_NE(grid, nullptr);
    // isVisibleTo(grid) asks whether the header would show if the grid did, which can be answered
    // without showing the window.
    EXPECT_TRUE(grid->horizontalHeader()->isVisibleTo(grid));
    EXPECT_FALSE(grid->verticalHeader()->isVisibleTo(grid));
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 20);
    EXPECT_EQ(grid->horizontalHeader()->defaultSectionSize(), 20);
    EXPECT_EQ(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    EXPECT_EQ(grid->model()->columnCount(), 4);
    // The empty grid still has one row in its model, so a row count of 0 is not the sign of an
    // empty record.
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_TRUE(grid->showGrid());
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);

    auto *tree = find<QTreeView>("Tree_BR");
    EXPECT_TRUE(tree->isHeaderHidden());
    EXPECT_EQ(tree->indentation(), 20);
    EXPECT_EQ(tree->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(tree->font().pointSize(), 10);
    EXPECT_EQ(grid->font().pointSize(), 10);
    EXPECT_EQ(find<FileTextView>("Memo_Files")->font().pointSize(), 8);
    EXPECT_EQ(BoxColour(tree), White);
    EXPECT_EQ(BoxColour(grid), White);
}

// Compares widgets with each other instead of with fixed names, since the family depends on the
// fonts of the machine.
TEST_F(MainWindowTest, FormCreateShowsTheFontsAndCopiesTheGridFontToTheDetailPane)
{
    auto *tree = find<QTreeView>("Tree_BR");
    auto *grid = find<QTableView>("SG_BR");
    EXPECT_EQ(find<QLabel>("Label_Tree_FontName")->text(), tree->font().family());
    EXPECT_EQ(find<QSpinBox>("SE_Tree_FontSize")->value(), tree->font().pointSize());
    EXPECT_EQ(find<QLabel>("Label_BR_FontName")->text(), grid->font().family());
    EXPECT_EQ(find<QSpinBox>("SE__BR_FontSize")->value(), grid->font().pointSize());
    EXPECT_EQ(find<QPlainTextEdit>("Memo_BR_Field")->font(), grid->font());
    EXPECT_TRUE(find<QLabel>("Label_ProgressWhat")->text().isEmpty());
}

TEST_F(MainWindowTest, TimerStartsAt100MsAndTheFirstTickFinishesTheStartUpOnce)
{
    auto *timer = find<QTimer>("Timer1");
    auto *version = find<QAction>("nVersion");
    auto *fileText = find<FileTextView>("Memo_Files");
    // Nothing has run the event loop yet, so the timer is started but has not fired, and the
    // version line is still empty.
    EXPECT_TRUE(window.isStartupPending());
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 100);
    EXPECT_TRUE(version->text().isEmpty());

    // A marker placed before the tick. Without it the empty text found afterwards would not show
    // that the tick clears the view.
    fileText->setText(FileText(QStringLiteral("left from before")));
    runFirstTick();
    // The same timer serves both purposes: 100 ms leads to the start-up tick, then the interval
    // becomes 1000 ms for the clock.
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(version->text(), VersionLine());
    EXPECT_TRUE(version->text().startsWith(QStringLiteral("Версия 1.01  (01.09.2010)")));
    // The maximized state is a flag and can be read although this test does not show the window.
    // Tests that set a width must first undo it.
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(window.session().fileText().isEmpty());
    EXPECT_TRUE(fileText->text().isEmpty());
    EXPECT_TRUE(find<QGroupBox>("GroupBox_Files")->isEnabled());
    EXPECT_EQ(find<FontDialog>("FontDialog1")->font(), fileText->font());

    // Later ticks only run the clock.
    version->setText(QStringLiteral("changed"));
    // Together with the changed version line this marks the started window. If a later tick ran
    // the start-up steps again, it would overwrite both marks.
    fileText->setText(FileText(QStringLiteral("kept")));
    // Called directly, so the second tick happens at once and not after a 1000 ms wait.
    window.Timer1Timer();
    EXPECT_EQ(version->text(), QStringLiteral("changed"));
    EXPECT_EQ(fileText->text().toString(), QStringLiteral("kept"));
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_TRUE(timer->isActive());
}

TEST_F(MainWindowTest, ClockShowsTheDateAndTimeAndChangesEverySecond)
{
    auto *clock = find<QLabel>("Label_DT");
    EXPECT_EQ(clock->text(), QStringLiteral("..."));
    runFirstTick();
    const QString first = clock->text();
    // Built with the system locale's short format, the form in which the label is expected to
    // begin.
    const QString today = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    // The label may be written just before midnight and the date read just after, say at 23:59:59
    // and 00:00:00. The two dates then differ, so a mismatch is accepted during hour 0.
    EXPECT_TRUE(first.startsWith(today) || QTime::currentTime().hour() == 0) << first.toStdString();
    // Longer than the date alone, so something follows it in the label.
    EXPECT_GT(first.size(), today.size());
    // With a tick each 1000 ms, the limit of 5000 ms leaves room for several ticks on a slow
    // machine. The wait ends at the first change.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clock->text() != first; }, 5000)) << "the clock did not move";
}

TEST_F(MainWindowTest, HelpMenuAndF1AnywhereOpenTheHelp)
{
    QStringList opened;
    // Returning true means that the file was opened, so the first file offered is accepted and no
    // message follows.
    setHelpOpener([&](const QString &file) { opened.append(file); return true; });
    const HelpFiles files = FindHelpFiles(QCoreApplication::applicationDirPath());
    EXPECT_EQ(MainWindow::helpFileUrl(), QUrl::fromLocalFile(files.Compiled));
    // The build places the compiled help when it can make it, the pages always.
    const QString first = QFileInfo(files.Compiled).isFile() ? files.Compiled : files.Pages;

    find<QAction>("Help1")->trigger();
    EXPECT_EQ(opened, QStringList{first});

    // Key events reach the shortcut as they would for a user only if the window is shown and
    // active, so both are awaited before the key presses.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const char *name : {"Tree_BR", "FileListBox1", "SG_BR"}) {
        auto *target = find<QWidget>(name);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_F1);
    }
    // One entry from the menu command and one for each of the three focused widgets make 4.
    EXPECT_EQ(opened, QStringList(4, first));
    // The first argument selects the request: 0 opens the help in the next test, while 1 is
    // reported as handled and opens nothing.
    EXPECT_TRUE(window.ApplicationHelp(1, 5)) << "other requests are handled too";
    EXPECT_EQ(opened.size(), 4) << "and open nothing";
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_F(MainWindowTest, HelpFallsBackToItsPagesThenSaysWhereTheHelpLies)
{
    const HelpFiles files = FindHelpFiles(QCoreApplication::applicationDirPath());
    ASSERT_TRUE(QFileInfo(files.Pages).isFile()) << "the build places the help's pages beside the executables";
    MessageBox::setDefaultAnswer(MessageBox::Answer::Ok);

    // No program for the compiled help: the pages go to the browser, and nothing is said.
    QStringList offered;
    // Refuses whatever is not an .html file, which stands for a machine without a program for the
    // compiled help.
    setHelpOpener([&](const QString &file) { offered.append(file); return file.endsWith(QStringLiteral(".html")); });
    window.ApplicationHelp(0, 0);
    // Looks at the last offer only: the compiled help comes before it when that file was built, so
    // the list holds one or two entries.
    EXPECT_EQ(offered.last(), files.Pages);
    EXPECT_TRUE(MessageBox::shown().isEmpty());

    // Nothing opens either: a message names the help's files, in the interface language.
    setHelpOpener([](const QString &) { return false; });
    window.ApplicationHelp(0, 0);
    ASSERT_EQ(MessageBox::shown().size(), 1);
    const QString russian = MessageBox::shown()[0].text;
    EXPECT_TRUE(russian.startsWith(QStringLiteral("Справку нечем показать"))) << russian.toStdString();
    EXPECT_TRUE(russian.contains(QDir::toNativeSeparators(files.Pages))) << russian.toStdString();

    // Translation has to be allowed before the language is chosen; index 1 is ENG.
    find<QCheckBox>("CB_YesTranslate")->setChecked(true);
    find<QComboBox>("CB_Translate")->setCurrentIndex(1);
    // Called directly, so the switch does not depend on which signal of the combo box leads to the
    // handler.
    window.CB_TranslateChange();
    window.ApplicationHelp(0, 0);
    // The list keeps earlier messages, so the Russian one is still at index 0 and the new one is
    // at index 1.
    ASSERT_EQ(MessageBox::shown().size(), 2);
    const QString english = MessageBox::shown()[1].text;
    EXPECT_TRUE(english.startsWith(QStringLiteral("Nothing here can show the help"))) << english.toStdString();
    EXPECT_TRUE(english.contains(QDir::toNativeSeparators(files.Pages)));
}

// Goes through the three cases of no file, pages only and both files. The directory gains a file
// from one step to the next, so the steps must stay in this order.
TEST(Help, OffersOnlyTheHelpFilesThatExistAndNamesThemWhenNoneOpens)
{
    QTemporaryDir shipped;
    ASSERT_TRUE(shipped.isValid());
    const HelpFiles files = FindHelpFiles(shipped.path());
    EXPECT_EQ(files.Compiled, shipped.path() + QStringLiteral("/Corvella.chm"));
    EXPECT_EQ(files.Pages, shipped.path() + QStringLiteral("/help/index.html"));
    QStringList offered;
    // Records each offer and declines it, so ShowHelp goes on to the next file, and offered ends
    // up holding the full sequence.
    const auto refuse = [&](const QString &file) { offered.append(file); return false; };

    // Neither file: nothing is offered, and the message names where the compiled help belongs.
    EXPECT_TRUE(ShowHelp(files, refuse).isEmpty());
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_EQ(HelpNotShownText(QStringLiteral("Lead:"), files), QStringLiteral("Lead:\n") + files.Compiled);

    // Only the pages: they are offered, and named.
    ASSERT_TRUE(QDir().mkpath(shipped.filePath(QStringLiteral("help"))));
    QFile page(files.Pages);
    // Opening for writing creates the file, and an empty one is enough because only its existence
    // counts here.
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    EXPECT_TRUE(ShowHelp(files, refuse).isEmpty());
    // The first round offered nothing, so the single entry comes from this round.
    EXPECT_EQ(offered, QStringList{files.Pages});
    EXPECT_EQ(HelpNotShownText(QStringLiteral("Lead:"), files), QStringLiteral("Lead:\n") + files.Pages);

    // Both: the compiled help first; the one taken is returned.
    QFile compiled(files.Compiled);
    ASSERT_TRUE(compiled.open(QIODevice::WriteOnly));
    compiled.close();
    // Drops the entry of the previous round, so the comparison below shows the order of this round
    // alone.
    offered.clear();
    EXPECT_TRUE(ShowHelp(files, refuse).isEmpty());
    // The extra parentheses are needed: braces do not shield a comma from the preprocessor, which
    // would split the list into two macro arguments.
    EXPECT_EQ(offered, (QStringList{files.Compiled, files.Pages}));
    EXPECT_EQ(HelpNotShownText(QStringLiteral("Lead:"), files),
              QStringLiteral("Lead:\n") + files.Compiled + u'\n' + files.Pages);
    EXPECT_EQ(ShowHelp(files, [](const QString &) { return true; }), files.Compiled);
}

TEST_F(MainWindowTest, ClosingIsNeverRefused)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // close() returns false when the window ignores the close event, so true means that it was
    // accepted.
    EXPECT_TRUE(window.close());
}

TEST_F(MainWindowTest, CharacterSetOptionsMoveBetweenTheirStates)
{
    auto *autodetect = find<QCheckBox>("CB_EncodingAutodetect");
    auto *yesCodePage = find<QCheckBox>("CB_YesCodePage");
    auto *codePage = find<QSpinBox>("SE_CodePage");
    auto *charSet = find<QComboBox>("CB_CharSet");
    // One step and the four states expected after it. The step's name is printed when a check
    // fails.
    struct State
    {
        const char *step;
        std::function<void()> act;
        bool yesCodePageChecked, yesCodePageEnabled, codePageEnabled, charSetEnabled;
    };
    // The steps build on one another, so their order is part of the test. Unchecking the code page
    // box does not lead back to the "manual" state: there the code page number is still enabled,
    // while in "list" it is disabled and only the character set list can be used. Turning
    // detection on also unchecks the code page box.
    const State states[] = {
        {"start (detect)", [] {}, false, false, false, false},
        {"manual", [&] { autodetect->setChecked(false); }, false, true, true, true},
        {"code page", [&] { yesCodePage->setChecked(true); }, true, true, true, false},
        {"list", [&] { yesCodePage->setChecked(false); }, false, true, false, true},
        {"code page again", [&] { yesCodePage->setChecked(true); }, true, true, true, false},
        {"detect from code page", [&] { autodetect->setChecked(true); }, false, false, false, false},
    };
    for (const State &s : states) {
        s.act();
        EXPECT_EQ(yesCodePage->isChecked(), s.yesCodePageChecked) << s.step;
        EXPECT_EQ(yesCodePage->isEnabled(), s.yesCodePageEnabled) << s.step;
        EXPECT_EQ(codePage->isEnabled(), s.codePageEnabled) << s.step;
        EXPECT_EQ(charSet->isEnabled(), s.charSetEnabled) << s.step;
        EXPECT_EQ(BoxColour(codePage), s.codePageEnabled ? White : Silver) << s.step;
        EXPECT_EQ(BoxColour(charSet), s.charSetEnabled ? White : Silver) << s.step;
    }
}

TEST_F(MainWindowTest, AutoSizeOnTheRecordTabSetsTheSettingsBoxOneWay)
{
    auto *recordTab = find<QCheckBox>("CB_SGBR_AutoSize1");
    auto *settingsTab = find<QCheckBox>("CB_SGBR_AutoSize");
    // Both boxes are already on at start, so this changes nothing and confirms the common starting
    // point. The first real change is the uncheck below.
    recordTab->setChecked(true);
    EXPECT_TRUE(settingsTab->isChecked());
    recordTab->setChecked(false);
    EXPECT_FALSE(settingsTab->isChecked());
    settingsTab->setChecked(true);
    // The record tab's box stays off although the settings box is now on. Linking them in both
    // directions would break this.
    EXPECT_FALSE(recordTab->isChecked());
}

TEST_F(MainWindowTest, FontCommandsTakeTheChosenFontOrKeepItOnCancel)
{
    auto *tree = find<QTreeView>("Tree_BR");
    auto *grid = find<QTableView>("SG_BR");
    auto *fileText = find<FileTextView>("Memo_Files");
    const QFont before = tree->font();

    // An empty optional stands for cancelling the dialog. The answer is queued before the click
    // because the command has finished by the time click() returns.
    FontDialog::enqueueAnswer(std::nullopt);
    find<QToolButton>("SpeedButton_Tree_FontSelect")->click();
    EXPECT_EQ(tree->font(), before);

    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPointSize(14);
    FontDialog::enqueueAnswer(chosen);
    // A different button from the cancelled one above, so both tree font commands are exercised
    // with two clicks.
    find<QToolButton>("SpeedButton_Tree_Set_FontSelect")->click();
    EXPECT_EQ(tree->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(find<QLabel>("Label_Tree_FontName")->text(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(find<QSpinBox>("SE_Tree_FontSize")->value(), 14);

    QFont gridFont(QStringLiteral("DejaVu Sans Mono"));
    gridFont.setPointSize(12);
    for (const char *button : {"SpeedButton_Bibl_FontSelect", "SpeedButton_Bibl_Set_FontSelect"}) {
        FontDialog::enqueueAnswer(gridFont);
        find<QToolButton>(button)->click();
        EXPECT_EQ(grid->font().family(), QStringLiteral("DejaVu Sans Mono")) << button;
        EXPECT_EQ(find<QSpinBox>("SE__BR_FontSize")->value(), gridFont.pointSize()) << button;
        EXPECT_EQ(find<QPlainTextEdit>("Memo_BR_Field")->font(), grid->font()) << button;
        // The second button gets size 13 where the first got 12. With equal sizes, a second button
        // that did nothing would still pass on the result of the first.
        gridFont.setPointSize(13);
    }

    QFont textFont(QStringLiteral("DejaVu Sans"));
    textFont.setPointSize(9);
    FontDialog::enqueueAnswer(textFont);
    find<QToolButton>("SpeedButton_FT_FontSelect")->click();
    // Size 9 differs from the 8 the view starts with, so the check shows a real change.
    EXPECT_EQ(fileText->font().pointSize(), 9);
    // Five answers were queued for five clicks; none left over means that each command asked for a
    // font once.
    EXPECT_EQ(FontDialog::pendingAnswers(), 0);
}

// The tree's auto-expand mode and the record grid's detail pane are tested on opened samples
// in windowopen_test.cpp.

TEST_F(MainWindowTest, TextOnlyChoiceShowsTheFileTextTab)
{
    QTemporaryDir dir;
    QFile file(QDir(dir.path()).filePath(QStringLiteral("one.iso")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    find<DirectoryListBox>("DirectoryListBox1")->setDirectory(dir.path());
    auto *files = find<FileListBox>("FileListBox1");
    // The directory holds just this one file, so row 0 below is certain to be it.
    ASSERT_EQ(files->count(), 1);
    find<QCheckBox>("CB_YesAutoViewFile")->setChecked(false);
    auto *pages = find<QTabWidget>("PageControl2");
    auto *counter = find<QLabel>("Label_TreeCount");

    // The counter changes from its designed text "Количество записей=0" to "Кол-во записей = 0".
    // Both mean zero, but the new wording shows that the reset ran.
    window.FileListBox1Click(); // nothing selected: the tables are emptied, nothing else
    EXPECT_EQ(counter->text(), QStringLiteral("Кол-во записей = 0"));
    EXPECT_EQ(pages->currentIndex(), 0);

    // The empty file has no record to detect its character set from.
    MessageBox::setDefaultAnswer(MessageBox::Answer::Ok);
    files->setCurrentRow(0);
    window.FileListBox1Click();
    EXPECT_EQ(pages->currentIndex(), 1);
    // One message in total, so the earlier click with nothing selected raised none.
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown()[0].text, QStringLiteral("Ошибка: Неизвестный формат !"));
}

TEST_F(MainWindowTest, CommandsThatResetTheTablesAreHeldBackWhileBusy)
{
    QTemporaryDir dir;
    QFile file(QDir(dir.path()).filePath(QStringLiteral("one.iso")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    find<DirectoryListBox>("DirectoryListBox1")->setDirectory(dir.path());
    // A file is selected beforehand, so the commands below would have something to load if they
    // were not held back.
    find<FileListBox>("FileListBox1")->setCurrentRow(0);
    find<QCheckBox>("CB_YesAutoViewFile")->setChecked(false);
    auto *pages = find<QTabWidget>("PageControl2");
    auto *counter = find<QLabel>("Label_TreeCount");
    {
        // The window counts as busy for the lifetime of this object, and the closing brace ends
        // it. The inner block is what lets the test check both sides.
        MainWindow::BusyScope busy(window);
        EXPECT_TRUE(window.isBusy());
        window.FileListBox1Click();
        find<QAction>("N2_FileOpen")->trigger();
        find<QToolButton>("SpeedButton_TreeRefresh")->click();
        // The counter still has its designed wording. A reset would have replaced it with "Кол-во
        // записей = 0".
        EXPECT_EQ(counter->text(), QStringLiteral("Количество записей=0"));
        EXPECT_EQ(pages->currentIndex(), 0);
    }
    EXPECT_FALSE(window.isBusy());
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << "nothing was loaded";
    MessageBox::setDefaultAnswer(MessageBox::Answer::Ok);
    // The same command with the same selection now works, so being busy was what held it back.
    find<QAction>("N2_FileOpen")->trigger();
    EXPECT_EQ(counter->text(), QStringLiteral("Кол-во записей = 0"));
    EXPECT_EQ(pages->currentIndex(), 1);
}

#include "mainwindow_test.moc"

TEST_F(MainWindowTest, TheWindowCanBeMadeNarrowAndItsRowsWrap)
{
    // The window could not be made narrower than 904 pixels: the record's tool row and the
    // field-name row of the settings tab stood in one line each.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The start-up tick maximizes the window. It has to be over before any width is set, or it
    // would undo the resize in the middle of the test.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window.isStartupPending(); }, 5000));
    window.showNormal();
    const int narrowest = window.minimumSizeHint().width();
    EXPECT_LT(narrowest, 600);

    auto *tools = find<QWidget>("Panel7");
    const char *const toolParts[] = {"SpeedButton_Bibl_FontSelect", "SpeedButton_BiblRefresh", "SpeedButton_BiblAutoResize",
                                     "CB_FieldName_Show", "CB_SGBR_YesSorted_Code", "CB_SGBR_AutoSize1"};
    const char *const nameParts[] = {"Label_FieldName_MaxSize", "SE_FieldName_MaxSize", "Label_Chars",
                                     "Label_FieldName_MaxW", "SE_FieldName_MaxWidth", "Label_Pixels"};
    // Every part of a row lies wholly inside the window, at the narrowest width and at a wide one.
    const auto expectWhole = [this](const char *name, const char *when) {
        auto *part = find<QWidget>(name);
        const QRect inWindow(part->mapTo(&window, QPoint(0, 0)), part->size());
        EXPECT_TRUE(window.rect().contains(inWindow)) << name << " " << when;
        // A part must get the width it asks for, unless its maximum is smaller. With a hint of 120
        // and a maximum of 50, for example, 50 is enough.
        EXPECT_GE(part->width(), qMin(part->sizeHint().width(), part->maximumWidth())) << name << " " << when;
    };
    for (const int width : {narrowest, 1100}) {
        window.resize(width, 600);
        // The page has to be the current one before measuring, since a hidden page need not be
        // laid out for the new width.
        find<QTabWidget>("PageControl1")->setCurrentIndex(0);
        // Resizing posts layout events, and this wait lets them run before positions are read.
        QTest::qWait(50);
        // Confirms that the narrow width was really taken and not raised by a larger minimum.
        EXPECT_EQ(window.width(), width);
        for (const char *name : toolParts)
            expectWhole(name, width == narrowest ? "narrow" : "wide");
        // Whole-number division turns the panel's height into a count of button rows and drops the
        // margins. With buttons 24 high, a panel of 30 gives 1 and one of 54 gives 2.
        const int toolRows = tools->height() / find<QToolButton>("SpeedButton_BiblRefresh")->height();
        if (width == narrowest)
            EXPECT_GE(toolRows, 2) << "the tool row wraps";
        else
            EXPECT_EQ(toolRows, 1) << "wide, it is one row";
        // The field-name row lies on the settings page, so that page is brought forward and laid
        // out before its parts are measured.
        find<QTabWidget>("PageControl1")->setCurrentIndex(1);
        QTest::qWait(50);
        for (const char *name : nameParts)
            expectWhole(name, width == narrowest ? "narrow" : "wide");
    }
}
