// Interface translation in the real main window: the window's parts as the translation file
// names them, the language choice of the settings tab, and errors of a translation file.
#include "app/window/application.h"
#include "app/window/fontdialog.h"
#include "app/window/mainwindow.h"
#include "app/window/messagebox.h"
#include "app/window/windowtranslation.h"
#include "programfolder.h"
#include "windowtestsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTableView>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace Corvella;
using Corvella::Testing::HookReset;
using Corvella::Testing::ProgramFolderScope;
using Corvella::Testing::part;

namespace {

// A part's caption and hint as the window shows them.
QString shownCaption(QObject *part)
{
    // An action is a QObject but no widget, so neither the menu nor the widget branch below could
    // catch it.
    if (auto *action = qobject_cast<QAction *>(part))
        return action->text();
    // QMenu is itself a QWidget and has a title instead of a text. It must be taken here, before
    // the widget branch.
    if (auto *menu = qobject_cast<QMenu *>(part))
        return menu->title();
    // A page of a tab widget has no caption of its own; its caption is the text of its tab.
    // Finding it takes a walk up the parents, because QTabWidget keeps its pages inside an inner
    // stacked widget and is not their direct parent.
    if (auto *widget = qobject_cast<QWidget *>(part)) {
        for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
            if (auto *tabs = qobject_cast<QTabWidget *>(up)) {
                // indexOf gives -1 for a widget that merely stands on a page. Such a label or
                // button leaves the loop and is read by its own text below.
                if (tabs->indexOf(widget) >= 0)
                    return tabs->tabText(tabs->indexOf(widget));
                // The nearest tab widget settles the question. Climbing on could not make this
                // widget a page of an outer one.
                break;
            }
        }
    }
    // QAbstractButton covers check boxes and tool buttons alike.
    if (auto *button = qobject_cast<QAbstractButton *>(part))
        return button->text();
    if (auto *label = qobject_cast<QLabel *>(part))
        return label->text();
    if (auto *group = qobject_cast<QGroupBox *>(part))
        return group->title();
    // Lists, spin boxes and plain panels end here with a null string, unless they are pages of a
    // tab widget.
    return {};
}

// A menu needs no branch of its own here, unlike in shownCaption: its tool tip is the one it has
// as a widget. For an action without a tool tip of its own Qt returns a text made from its
// caption, so an empty result can't be expected there.
QString shownHint(QObject *part)
{
    if (auto *widget = qobject_cast<QWidget *>(part))
        return widget->toolTip();
    if (auto *action = qobject_cast<QAction *>(part))
        return action->toolTip();
    return {};
}

// One expected text of one part in both languages. The rows are read by expectTexts and by the
// garbage test, which compares the Russian column alone.
struct Text
{
    // The object name, which findChild looks up among all descendants of the window.
    const char *part;
    // True compares the tool tip through shownHint, false the caption through shownCaption.
    bool hint;
    QString russian;
    QString english;
};

// Parts of every kind, with their texts in the shipped translation file.
const Text Texts[] = {
    {"N1_File", false, QStringLiteral("Файл"), QStringLiteral("File")},
    {"N2_FileOpen", false, QStringLiteral("Открыть"), QStringLiteral("Open")},
    {"N7_RecentFiles", false, QStringLiteral("Последние файлы"), QStringLiteral("Recent files")},
    {"TabSheet1", false, QStringLiteral("Файлы-Записи"), QStringLiteral("Files-Records")},
    {"TabSheet2", false, QStringLiteral("Настройка"), QStringLiteral("Settings")},
    {"TabSheet4", false, QStringLiteral("Текст файла"), QStringLiteral("File text")},
    {"GroupBox_Files", false, QStringLiteral("Файлы : "), QStringLiteral("Files : ")},
    {"CB_YesAutoViewFile", false, QStringLiteral("Визуализировать библ.записи при выборе файла"),
     QStringLiteral("Show bibl. records when a file is chosen")},
    {"Label_FieldName_MaxW", false, QStringLiteral("Имена полей: Ширина колонок= "),
     QStringLiteral("Field names: Column width= ")},
    {"CB_YesTranslate", false, QStringLiteral("Разрешить"), QStringLiteral("Allow")},
    {"SpeedButton_TreeRefresh", true, QStringLiteral("Обновить \"дерево\" ..."), QStringLiteral("Refresh \"tree\" ...")},
    {"SpeedButton_BiblAutoResize", true, QStringLiteral("АвтоФорматирование колонок по ширине"),
     QStringLiteral("Auto-fit column widths")},
    {"SpeedButton_ReadEverything", false, QStringLiteral("Открыть снова, читая всё"),
     QStringLiteral("Open again reading everything")},
    {"CB_ProblemsInsteadOfBoxes", false, QStringLiteral("Замечания только в список, без окон сообщений"),
     QStringLiteral("Problems to the list only, no message boxes")},
};

// Holds the program folder and the window of one test. The window is not made in SetUp, because a
// test first puts its translation file and settings into the folder and then calls createWindow.
class WindowTranslationTest : public ::testing::Test
{
protected:
    // The hooks member is constructed, and has reset everything, before SetUp runs, so this answer
    // is not wiped again. With it set, a message box can't leave a test waiting for a click.
    void SetUp() override { MessageBox::setDefaultAnswer(MessageBox::Answer::Ok); }

    // Call this before find, runFirstTick or expectTexts: they use the window pointer without a
    // check, and it is null until here.
    MainWindow &createWindow()
    {
        window = std::make_unique<MainWindow>();
        return *window;
    }

    template <typename T>
    T *find(const char *name) { return part<T>(window.get(), name); }

    // Runs the event loop until the startup work is over, for at most 5 seconds. A failed ASSERT
    // leaves this helper but not the test that called it.
    void runFirstTick()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isStartupPending(); }, 5000));
    }

    // The user picks a language in CB_Translate.
    void chooseLanguage(const QString &language)
    {
        auto *languages = find<QComboBox>("CB_Translate");
        const int index = languages->findText(language);
        // findText gives -1 for a language that is not in the list. The helper then returns before
        // anything is selected or emitted.
        ASSERT_GE(index, 0);
        languages->setCurrentIndex(index);
        // Setting the index from code makes QComboBox send currentIndexChanged but not activated,
        // which Qt keeps for a choice by the user. The signal is therefore emitted by hand, and it
        // goes out even when the index was already the current one.
        emit languages->activated(index);
    }

    // Compares the parts listed in Texts with one language; "when" tells in a failure which of
    // several calls in a test it was. A missing part ends the comparison, because the lines after
    // it would use a null pointer.
    void expectTexts(bool english, const char *when)
    {
        for (const Text &t : Texts) {
            // Looked up as plain QObject, since the table mixes widgets, menus and actions.
            QObject *object = window->findChild<QObject *>(QLatin1String(t.part));
            ASSERT_NE(object, nullptr) << t.part;
            const QString shown = t.hint ? shownHint(object) : shownCaption(object);
            EXPECT_EQ(shown, english ? t.english : t.russian) << t.part << " " << when;
        }
    }

    // Makes the given text the translation file of the test's folder. The folder is created first,
    // as writing a file does not create its directory; mkpath is content when it already exists.
    void writeTranslation(const QByteArray &text)
    {
        QDir().mkpath(folder.settingFolder());
        Testing::writeFileBytes(folder.settingFolder() + QStringLiteral("Form_Main_trn.ini"), text);
    }

    // The order of these three members matters: they are destroyed from the last to the first, so
    // the window goes while its folder and the hooks still exist.
    HookReset hooks;
    ProgramFolderScope folder;
    std::unique_ptr<MainWindow> window;
};

} // namespace

// The full round trip: Russian at the start, English after the choice, Russian again. The last
// step shows that the file's Russian texts restore what the English ones replaced.
TEST_F(WindowTranslationTest, ChoosingEnglishWithTranslationAllowedTurnsTheWindowEnglishAndRussianBack)
{
    folder.addShippedSetting();
    createWindow();
    runFirstTick();
    expectTexts(false, "at start");

    // setChecked sends toggled but not clicked, so the window stays Russian until the language is
    // chosen in the next line.
    find<QCheckBox>("CB_YesTranslate")->setChecked(true);
    chooseLanguage(QStringLiteral("ENG"));
    expectTexts(true, "after ENG");
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Corvella")) << "the window's title is no part";

    chooseLanguage(QStringLiteral("RUS"));
    expectTexts(false, "after RUS");
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

// The column titles belong to the table's model and not to a named part, so expectTexts can't see
// them and they are read here from the header data.
TEST_F(WindowTranslationTest, TheProblemsListsTitlesFollowTheLanguage)
{
    folder.addShippedSetting();
    createWindow();
    runFirstTick();
    const QAbstractItemModel *problems = find<QTableView>("SG_Problems")->model();
    // Reads the header afresh at each call, so one lambda serves before and after the change of
    // language.
    const auto titles = [problems] {
        QStringList shown;
        for (int column = 0; column < problems->columnCount(); ++column)
            shown.append(problems->headerData(column, Qt::Horizontal).toString());
        return shown;
    };
    EXPECT_EQ(titles(), (QStringList{"Запись", "Смещение", "Идентификатор", "Поле", "Вид", "Описание"}));

    find<QCheckBox>("CB_YesTranslate")->setChecked(true);
    chooseLanguage(QStringLiteral("ENG"));
    EXPECT_EQ(titles(), (QStringList{"Record", "Offset", "Identifier", "Tag", "Kind", "Text"}));
    // The property holds the pattern with its places %1 to %3 still open, so the check does not
    // depend on the numbers of a loaded file.
    EXPECT_EQ(find<QLabel>("Label_ProblemsSummary")->property("SummaryText").toString(),
              QStringLiteral("Records in the file: %1, in the tree: %2, with problems: %3"));
    chooseLanguage(QStringLiteral("RUS"));
    EXPECT_EQ(titles().first(), QStringLiteral("Запись"));
}

// The check box is a gate for the file: a choice made while it is clear leaves the texts alone,
// and the same choice works once it is ticked.
TEST_F(WindowTranslationTest, WithTranslationNotAllowedChoosingALanguageChangesNothing)
{
    folder.addShippedSetting();
    createWindow();
    runFirstTick();
    ASSERT_FALSE(find<QCheckBox>("CB_YesTranslate")->isChecked());
    chooseLanguage(QStringLiteral("ENG"));
    expectTexts(false, "not allowed");
    // The program's ticking of the box is no choice of the user's: the next change of language
    // applies the file.
    find<QCheckBox>("CB_YesTranslate")->setChecked(true);
    expectTexts(false, "allowed, no change yet");
    // ENG is already the current index from the first choice, so setCurrentIndex changes nothing
    // here. The activated signal alone carries the choice.
    chooseLanguage(QStringLiteral("ENG"));
    expectTexts(true, "allowed and chosen");
}

// The counterpart of the test above: click() sends clicked as a user's click does, and that
// applies the language already chosen, without another choice.
TEST_F(WindowTranslationTest, TickingAllowAfterChoosingEnglishTurnsTheWindowEnglishAtOnceAndClearingItRussian)
{
    folder.addShippedSetting();
    createWindow();
    runFirstTick();
    chooseLanguage(QStringLiteral("ENG"));
    expectTexts(false, "not allowed yet");
    find<QCheckBox>("CB_YesTranslate")->click();
    expectTexts(true, "allowed");
    // The list still stands on ENG here. The Russian texts come from the cleared box and not from
    // a new choice.
    find<QCheckBox>("CB_YesTranslate")->click();
    expectTexts(false, "no longer allowed");
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

// Neither setChecked nor setCurrentIndex sends the signals of a user's action. The first tick is
// not awaited either, so nothing else gets the chance to translate.
TEST_F(WindowTranslationTest, SelectingTheStoredLanguageFromTheProgramDoesNotTranslate)
{
    folder.addShippedSetting();
    createWindow();
    find<QCheckBox>("CB_YesTranslate")->setChecked(true);
    find<QComboBox>("CB_Translate")->setCurrentIndex(1);
    expectTexts(false, "selected by the program");
}

TEST_F(WindowTranslationTest, StoredEnglishIsAppliedAtTheFirstTickAndTheVersionLineStays)
{
    folder.addShippedSetting();
    // The shipped file gives nVersion no caption; one that does is overruled at start.
    Testing::writeFileBytes(folder.settingFolder() + QStringLiteral("Form_Main_trn.ini"),
                            Testing::readFileBytes(folder.settingFolder() + QStringLiteral("Form_Main_trn.ini"))
                                + "\nnVersion.Caption.ENG=Translated version\n");
    // Index 1 is English and the box is stored as ticked. The settings are written before the
    // window is created so that it starts with them.
    folder.writeSettings("[FORM_MAIN]\nTranslate_Index=1\nYesTranslate=1\n");
    createWindow();
    // The stored choice is not applied in the constructor: the window is still Russian until the
    // event loop runs.
    expectTexts(false, "before the first tick");
    runFirstTick();
    expectTexts(true, "after the first tick");
    // The line appended to the file would have set "Translated version". The version line wins
    // because it is set after the translation in the same tick.
    EXPECT_EQ(find<QAction>("nVersion")->text(), VersionLine());
}

TEST_F(WindowTranslationTest, AValueThatCannotBeSetStopsTheRunWithAnErrorReportAndTheWindowGoesOn)
{
    // The lines are carried out in file order. The first sets a title, the second gives the word
    // "wide" to a spin box and fails, and the third must then stay undone. The Russian line serves
    // the second choice below.
    writeTranslation("GroupBox_Files.Caption.ENG=Files : \n"
                     "SE_FieldName_MaxWidth.Value.ENG=wide\n"
                     "Label_Chars.Caption.ENG=chars\n"
                     "GroupBox_Files.Caption.RUS=Файлы : \n");
    createWindow();
    runFirstTick();
    ASSERT_TRUE(MessageBox::shown().isEmpty());
    find<QCheckBox>("CB_YesTranslate")->setChecked(true);

    chooseLanguage(QStringLiteral("ENG"));
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_TRUE(MessageBox::shown()[0].text.contains(QStringLiteral("SE_FieldName_MaxWidth")))
        << MessageBox::shown()[0].text.toStdString();
    EXPECT_EQ(find<QGroupBox>("GroupBox_Files")->title(), QStringLiteral("Files : ")) << "earlier lines took effect";
    EXPECT_EQ(find<QLabel>("Label_Chars")->text(), QStringLiteral("симв.")) << "later lines did not";
    // The failed line left the number as it was.
    EXPECT_EQ(find<QSpinBox>("SE_FieldName_MaxWidth")->value(), 0);

    // The window goes on: the next choice works.
    chooseLanguage(QStringLiteral("RUS"));
    // Still the one message from before: the Russian run meets no line for the spin box, as that
    // line is marked ENG.
    EXPECT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(find<QGroupBox>("GroupBox_Files")->title(), QStringLiteral("Файлы : "));
    EXPECT_TRUE(find<QTimer>("Timer1")->isActive());
}

// Here the error comes from the stored settings during startup and not from a choice of the user.
// The startup must still count as finished, or runFirstTick would time out.
TEST_F(WindowTranslationTest, AnErrorAtTheFirstTickEndsThatTicksWorkOnce)
{
    writeTranslation("SE_FieldName_MaxSize.Value.ENG=many\n");
    folder.writeSettings("[FORM_MAIN]\nTranslate_Index=1\nYesTranslate=1\n");
    createWindow();
    runFirstTick();
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_TRUE(find<QTimer>("Timer1")->isActive());
    // The steps after the translation were not carried out, and are not tried again.
    EXPECT_TRUE(find<QAction>("nVersion")->text().isEmpty());
    // Keeps the event loop going for 1.2 seconds with the timer active. If the failed translation
    // were tried again, a second message would show up in the next check.
    QTest::qWait(1200);
    EXPECT_EQ(MessageBox::shown().size(), 1);
}

// One line for each special sort of part. The form, the timer and the font chooser must ignore
// theirs; the hidden list, the menus and the gauge must take them.
TEST_F(WindowTranslationTest, TranslationLinesForTheMenuTimerFontChooserAndHiddenParts)
{
    writeTranslation("Form_Main.Caption.ENG=Not a part\n"
                     "Timer1.Interval.ENG=5\n"
                     "FontDialog1.objectName.ENG=Other\n"
                     "RM_List_F_Buf.Hint.ENG=hidden dictionary\n"
                     "nVersion.Enabled.ENG=True\n"
                     "N3.Hint.ENG=About\n"
                     "Gauge1.Value.ENG=40\n"
                     "MainMenu1.OwnerDraw.ENG=да\n"
                     "MainMenu1.OwnerDraw.RUS=0\n");
    createWindow();
    find<QCheckBox>("CB_YesTranslate")->setChecked(true);
    // Selecting from code applies nothing, so the direct call of applyWindowTranslation below is
    // the first to carry out the file, and its return value is the count for the whole file.
    find<QComboBox>("CB_Translate")->setCurrentIndex(1);

    auto *menuBar = find<QMenuBar>("MainMenu1");
    auto *fileMenu = find<QMenu>("N1_File");
    // Taken before owner drawing changes the menu's font, to compare with after it is switched
    // off.
    const QFont menuFontBefore = fileMenu->font();
    // Only the hidden list's hint, the menu item, the menu and the gauge count.
    EXPECT_EQ(applyWindowTranslation(window.get(), folder.settingFolder()), 4);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Corvella"));
    // The line asked for 5 ms. The test never runs the event loop, so no tick has changed the
    // interval either.
    EXPECT_EQ(find<QTimer>("Timer1")->interval(), MainWindow::FirstTickMs);
    // The lookup goes by object name, so it would fail if the line had renamed the chooser to
    // "Other".
    EXPECT_NE(find<FontDialog>("FontDialog1"), nullptr);
    EXPECT_EQ(find<QListWidget>("RM_List_F_Buf")->toolTip(), QStringLiteral("hidden dictionary"));
    EXPECT_TRUE(find<QAction>("nVersion")->isEnabled());
    EXPECT_EQ(find<QMenu>("N3")->toolTip(), QStringLiteral("About"));
    EXPECT_EQ(find<QWidget>("Gauge1")->property("value").toInt(), 40);
    // The menu draws its items itself: in the window's font.
    EXPECT_TRUE(isMenuOwnerDraw(menuBar));
    EXPECT_EQ(fileMenu->font(), window->font());

    find<QComboBox>("CB_Translate")->setCurrentIndex(0);
    // The one Russian line switches owner drawing off, yet the result is 0: that setting of the
    // menu bar is not counted. So the 4 of the English run are RM_List_F_Buf, nVersion, N3 and
    // Gauge1.
    EXPECT_EQ(applyWindowTranslation(window.get(), folder.settingFolder()), 0);
    EXPECT_FALSE(isMenuOwnerDraw(menuBar));
    EXPECT_EQ(fileMenu->font(), menuFontBefore);
}

// Fixes which class of object falls under which PartKind. A menu counts as a menu item although it
// is a widget, and hiding a widget does not change its kind.
TEST(WidgetPartAttributes, KindsOfParts)
{
    HookReset hooks;
    const WidgetPartAttributes attributes;
    QWidget window;
    // The objects hang below the stack window, directly or through the bar, and are deleted with
    // it.
    auto *bar = new QMenuBar(&window);
    auto *menu = new QMenu(bar);
    auto *action = new QAction(&window);
    auto *timer = new QTimer(&window);
    auto *fonts = new FontDialog(&window);
    auto *hidden = new QListWidget(&window);
    hidden->hide();
    auto *label = new QLabel(&window);
    auto *plain = new QObject(&window);
    struct Case
    {
        const char *what;
        QObject *part;
        PartKind kind;
    };
    const Case cases[] = {
        {"menu bar", bar, PartKind::MainMenu},  {"menu", menu, PartKind::MenuItem},
        {"action", action, PartKind::MenuItem}, {"timer", timer, PartKind::Other},
        {"font chooser", fonts, PartKind::Other}, {"hidden list", hidden, PartKind::Control},
        {"label", label, PartKind::Control},    {"plain object", plain, PartKind::Other},
    };
    for (const Case &c : cases)
        EXPECT_EQ(attributes.kind(c.part), c.kind) << c.what;
}

TEST(WidgetPartAttributes, CaptionsAndHintsOfParts)
{
    const WidgetPartAttributes attributes;
    QWidget window;
    auto *tabs = new QTabWidget(&window);
    // Created without a parent; addTab hands the page over to the tab widget, which then owns it.
    auto *page = new QWidget;
    tabs->addTab(new QWidget, QStringLiteral("first"));
    tabs->addTab(page, QStringLiteral("second"));
    // This label stands on a page without being one. Its caption must be its own text and not that
    // of the tab.
    auto *inside = new QLabel(QStringLiteral("inside"), page);
    auto *group = new QGroupBox(QStringLiteral("group"), &window);
    auto *box = new QCheckBox(QStringLiteral("box"), &window);
    auto *tool = new QToolButton(&window);
    auto *menu = new QMenu(QStringLiteral("menu"), &window);
    auto *action = new QAction(QStringLiteral("item"), &window);
    auto *list = new QListWidget(&window);
    auto *spin = new QSpinBox(&window);
    auto *panel = new QWidget(&window);
    auto *timer = new QTimer(&window);

    struct Case
    {
        const char *what;
        QObject *part;
        bool caption;
        bool hint;
    };
    const Case cases[] = {
        {"tab page", page, true, true},   {"label on a page", inside, true, true},
        {"group box", group, true, true}, {"check box", box, true, true},
        {"tool button", tool, true, true}, {"menu", menu, true, true},
        {"menu item", action, true, true}, {"list", list, false, true},
        {"spin box", spin, false, true},  {"panel", panel, false, true},
        {"timer", timer, false, false},
    };
    // The has and set methods must agree: a setter returns true exactly for the parts that
    // hasCaption or hasHint accept. The text is read back just for those, as the others have
    // nothing to show.
    for (const Case &c : cases) {
        EXPECT_EQ(attributes.hasCaption(c.part), c.caption) << c.what;
        EXPECT_EQ(attributes.hasHint(c.part), c.hint) << c.what;
        const QString text = QStringLiteral("new ") + QLatin1String(c.what);
        EXPECT_EQ(attributes.setCaption(c.part, text), c.caption) << c.what;
        if (c.caption) {
            EXPECT_EQ(shownCaption(c.part), text) << c.what;
        }
        EXPECT_EQ(attributes.setHint(c.part, text), c.hint) << c.what;
        if (c.hint) {
            EXPECT_EQ(shownHint(c.part), text) << c.what;
        }
    }
    // The first tab keeps its text, so the caption went to the tab of the given page and not to
    // the first or current one.
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("first"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("new tab page"));
    EXPECT_EQ(inside->text(), QStringLiteral("new label on a page")) << "a label on a page is no page";
}

// Guards a translation file of binary garbage and of parts the window lacks: nothing changes,
// no message, and the window goes on.
TEST(WindowTranslationFaults, GarbageAndMissingPartsChangeNothingSilently)
{
    QByteArray garbage;
    // A fixed start value gives the same 64 KiB on every run, so a failure can be repeated.
    quint32 state = 12345;
    for (int i = 0; i < 64 * 1024; ++i) {
        state = state * 1103515245u + 12345u;
        // Takes the top byte of the state, since the low bits of such a generator repeat after a
        // short period.
        garbage += char(state >> 24);
    }
    // Well-formed lines for parts that do not exist, then lines with damaged or empty names.
    // "wide" must raise no error here, unlike for the real spin box, because there is no part to
    // set it on.
    const QByteArray missing = "NoSuchPart.Caption.ENG=Nothing\n"
                               "NoSuchPart.Hint.ENG=Nothing\n"
                               "Label_Nowhere.Value.ENG=wide\n"
                               "\xFF\xFE.Caption.ENG=\x01\x02\n"
                               "=.ENG=\n"
                               "....ENG=dots\n";
    // Besides the two texts alone: known lines between two stretches of garbage, a file of zero
    // bytes, and one line whose name is 3 MiB long.
    const QList<QByteArray> files = {garbage, missing, garbage + "\n" + missing + garbage,
                                     QByteArray(100000, '\0'), QByteArray(3 << 20, 'x') + ".Caption.ENG=long"};
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "file " << i);
        // Hooks, folder and window are made anew for each file, so no message or setting carries
        // over. The window is declared last and so goes first.
        HookReset hooks;
        MessageBox::setDefaultAnswer(MessageBox::Answer::Ok);
        ProgramFolderScope folder;
        QDir().mkpath(folder.settingFolder());
        Testing::writeFileBytes(folder.settingFolder() + QStringLiteral("Form_Main_trn.ini"), files[i]);
        // English is stored as allowed, so the first tick reads the file; the direct call below
        // then reads it a second time and must find nothing to set.
        folder.writeSettings("[FORM_MAIN]\nTranslate_Index=1\nYesTranslate=1\n");
        MainWindow window;
        ASSERT_TRUE(QTest::qWaitFor([&window] { return !window.isStartupPending(); }, 5000));
        EXPECT_EQ(applyWindowTranslation(&window, folder.settingFolder()), 0);
        EXPECT_TRUE(MessageBox::shown().isEmpty());
        for (const Text &t : Texts) {
            QObject *object = window.findChild<QObject *>(QLatin1String(t.part));
            ASSERT_NE(object, nullptr) << t.part;
            // The window's own texts equal the Russian column, with no shipped translation file in
            // this folder to supply them.
            EXPECT_EQ(t.hint ? shownHint(object) : shownCaption(object), t.russian) << t.part;
        }
        // The first tick went to its end, and the window goes on.
        EXPECT_EQ(part<QAction>(&window, "nVersion")->text(), VersionLine());
        EXPECT_TRUE(part<QTimer>(&window, "Timer1")->isActive());
        auto *languages = part<QComboBox>(&window, "CB_Translate");
        languages->setCurrentIndex(0);
        emit languages->activated(0);
        EXPECT_TRUE(MessageBox::shown().isEmpty());
        EXPECT_EQ(part<QGroupBox>(&window, "GroupBox_Files")->title(), QStringLiteral("Файлы : "));
    }
}
