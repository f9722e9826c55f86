// The font chooser FontDialog1 shows: where it starts, what OK gives back, the colour and the
// language of its texts, alone and from the window's font commands.
#include "app/window/fontdialog.h"
#include "app/window/mainwindow.h"
#include "programfolder.h"
#include "windowtestsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

// Failures show the font's description, not its bytes.
inline void PrintTo(const QFont &font, std::ostream *os)
{
    *os << font.toString().toStdString();
}

using namespace Corvella;
using Corvella::Testing::HookReset;
using Corvella::Testing::ProgramFolderScope;
using Corvella::Testing::part;

namespace {

// Builds a font from a Latin-1 family name. The family need not be installed: QFont keeps the name
// it was asked for, and only QFontInfo tells which family is really drawn.
QFont font(const char *family, int size, bool bold, bool italic)
{
    QFont result{QString::fromLatin1(family)};
    result.setPointSize(size);
    result.setBold(bold);
    result.setItalic(italic);
    return result;
}

// Gathers the captions of labels, group boxes and buttons at any depth, since findChildren
// searches recursively. The & of a shortcut stays in the text, so expected strings have to carry
// it too. The window title and the entries of combo boxes are not collected.
QStringList texts(const QWidget *dialog)
{
    QStringList found;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        found.append(label->text());
    for (const QGroupBox *group : dialog->findChildren<QGroupBox *>())
        found.append(group->title());
    for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        found.append(button->text());
    return found;
}

} // namespace

TEST(FontChooser, StartsOnTheTargetsFamilySizeWeightAndStyleAndOkWithoutAChangeKeepsIt)
{
    // The chooser started on "Oblique" for every upright font: OK then made the tree italic.
    const QFont targets[] = {
        font("Arial Unicode MS", 10, false, false), // not installed: drawn in another family
        font("DejaVu Sans", 12, true, false),
        font("DejaVu Serif", 9, false, true),
        font("DejaVu Sans Mono", 11, true, true),
    };
    for (const QFont &target : targets) {
        SCOPED_TRACE(target.toString().toStdString());
        // Resolves the target to the font really drawn. For a family that is not installed, the
        // lists can only start on the substitute, so the expected family and style name come from
        // here and not from the target.
        const QFontInfo drawn(target);
        FontChooser chooser(target, QColor(Qt::black), true);
        const QFont start = chooser.fontLists()->currentFont();
        EXPECT_EQ(start.family(), drawn.family());
        EXPECT_EQ(start.pointSize(), target.pointSize());
        EXPECT_EQ(start.italic(), target.italic());
        EXPECT_EQ(start.bold(), target.bold());
        EXPECT_EQ(start.styleName(), drawn.styleName());
        if (!target.italic()) {
            EXPECT_FALSE(start.styleName().contains(QStringLiteral("Oblique")));
            EXPECT_FALSE(start.styleName().contains(QStringLiteral("Italic")));
        }
        // The whole target must come back, its requested family included: for the first target the
        // lists stand on a substitute, yet the result still has to name Arial Unicode MS.
        EXPECT_EQ(chooser.chosenFont(), target) << "OK without a change";
        EXPECT_EQ(chooser.chosenColour(), QColor(Qt::black));
    }
}

TEST(FontChooser, TheSampleShowsCyrillicLetters)
{
    for (const bool russian : {true, false}) {
        FontChooser chooser(font("DejaVu Sans", 10, false, false), QColor(Qt::black), russian);
        // The sample line is Qt's own child widget, reached by the object name QFontDialog gives
        // it. A null result ends the test here, before the text is read through it.
        const auto *sample = chooser.findChild<QLineEdit *>(QStringLiteral("qt_fontDialog_sampleEdit"));
        ASSERT_NE(sample, nullptr);
        EXPECT_TRUE(sample->text().contains(QStringLiteral("Яя"))) << sample->text().toStdString();
    }
}

TEST(FontChooser, AChangedChoiceIsTakenWhole)
{
    // The start differs from the later choice in family, size and weight, so handing the target
    // back unchanged could not pass the checks below.
    FontChooser chooser(font("Arial Unicode MS", 10, false, false), QColor(Qt::black), true);
    QFont other = FontChooser::seedFont(font("DejaVu Serif", 14, true, false));
    // Set after seedFont, so the choice also carries an effect that is neither family, size nor
    // style.
    other.setUnderline(true);
    // The choice is changed in the inner font lists, and chosenFont must then read it from there
    // rather than keep the starting target.
    chooser.fontLists()->setCurrentFont(other);
    const QFont chosen = chooser.chosenFont();
    EXPECT_EQ(chosen.family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(chosen.pointSize(), 14);
    EXPECT_TRUE(chosen.bold());
    EXPECT_FALSE(chosen.italic());
    EXPECT_TRUE(chosen.underline());
}

TEST(FontChooser, OffersTheColoursAndKeepsATargetsOwn)
{
    // Navy (0, 0, 128) is one of the 16 listed colours, so the list gets no extra entry and starts
    // on that colour's name.
    FontChooser navy(font("DejaVu Sans", 10, false, false), QColor(0, 0, 128), true);
    QComboBox *colours = navy.colourList();
    EXPECT_EQ(colours->count(), 16);
    EXPECT_EQ(colours->currentText(), QStringLiteral("Тёмно-синий"));
    // Picking by the Russian name ties the shown text to its value: the entry found must give
    // exactly (255, 0, 0).
    colours->setCurrentIndex(colours->findText(QStringLiteral("Красный")));
    EXPECT_EQ(navy.chosenColour(), QColor(255, 0, 0));

    // The colour (10, 20, 30) is not among the listed ones, so the list grows from 16 to 17
    // entries and the chooser gives the same colour back. Black must still be entry 0, so the
    // added colour does not come first.
    FontChooser own(font("DejaVu Sans", 10, false, false), QColor(10, 20, 30), false);
    EXPECT_EQ(own.colourList()->count(), 17);
    EXPECT_EQ(own.chosenColour(), QColor(10, 20, 30));
    EXPECT_EQ(own.colourList()->itemText(0), QStringLiteral("Black"));
}

TEST(FontChooser, SpeaksTheInterfaceLanguage)
{
    {
        // The inner block destroys this chooser before the translation lookup that follows it. A
        // default font and an invalid colour are enough, because only texts are checked.
        FontChooser russian(QFont(), QColor(), true);
        russian.show();
        // The application tells its widgets of the new translator through events: the texts
        // must hold after them.
        QCoreApplication::processEvents();
        const QStringList shown = texts(&russian);
        EXPECT_EQ(russian.windowTitle(), QStringLiteral("Шрифт"));
        for (const char *text : {"&Шрифт", "&Начертание", "&Размер", "Эффекты", "&Зачёркнутый", "&Подчёркнутый",
                                 "Образец", "&Цвет:", "ОК", "Отмена"})
            EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;
        EXPECT_FALSE(shown.contains(QStringLiteral("&Font")));
    }
    // The Russian texts last as long as the chooser.
    EXPECT_EQ(QCoreApplication::translate("QFontDialog", "&Font"), QStringLiteral("&Font"));
    // Made after the Russian chooser is gone, so it would also show any Russian text left behind
    // in the application.
    FontChooser english(QFont(), QColor(), false);
    english.show();
    QCoreApplication::processEvents();
    const QStringList shown = texts(&english);
    EXPECT_EQ(english.windowTitle(), QStringLiteral("Font"));
    for (const char *text : {"&Font", "Font st&yle", "&Size", "&Colour:", "OK", "Cancel"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;
}

namespace {

class WindowFontTest : public ::testing::Test
{
protected:
    template <typename T>
    T *find(const char *name) { return part<T>(&window, name); }

    // Answers the real chooser, once it is up, with OK and no change.
    static void confirmChooserUnchanged(QString *language)
    {
        // Must be called before the click that opens the chooser: the click does not return until
        // the modal dialog closes, so the answer has to come from a timer that fires inside the
        // dialog's event loop. The title is written through the pointer, so the caller's string
        // has to outlive the wait.
        auto *timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, [timer, language] {
            // The cast gives null while no modal widget is up or another one is active; the timer
            // then simply tries again at its next tick, 10 ms later.
            if (auto *chooser = qobject_cast<FontChooser *>(QApplication::activeModalWidget())) {
                *language = chooser->windowTitle();
                chooser->accept();
                // Stops the polling after one answer. The timer is still delivering its own signal
                // here, so its deletion is put off to the event loop.
                timer->deleteLater();
            }
        });
        timer->start(10);
    }

    // Members are built in this order and destroyed in reverse, so the window starts and ends
    // while the hooks guard and the program folder exist.
    HookReset hooks;
    ProgramFolderScope folder;
    MainWindow window;
};

} // namespace

TEST_F(WindowFontTest, OkInTheRealChooserWithoutAChangeLeavesTheTreeAndGridFontsAsTheyWere)
{
    // The window object already exists at this point; the setting is in place before the window is
    // shown and its startup is waited for.
    folder.addShippedSetting();
    window.show();
    // Startup completes through the event loop, so events are run until it is done, for at most
    // 5000 ms.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window.isStartupPending(); }, 5000));
    auto *tree = find<QTreeView>("Tree_BR");
    auto *grid = find<QTableView>("SG_BR");
    const QFont treeFont = tree->font();
    const QFont gridFont = grid->font();
    QString title;
    confirmChooserUnchanged(&title);
    find<QToolButton>("SpeedButton_Tree_FontSelect")->click();
    // The title was empty before the click, so the Russian text also proves that the real chooser
    // came up and was answered.
    EXPECT_EQ(title, QStringLiteral("Шрифт"));
    EXPECT_EQ(tree->font(), treeFont);
    EXPECT_FALSE(QFontInfo(tree->font()).italic());
    EXPECT_EQ(find<QLabel>("Label_Tree_FontName")->text(), treeFont.family());

    // In English once the window is.
    find<QCheckBox>("CB_YesTranslate")->setChecked(true);
    // Changing the index in code does not emit activated, which Qt sends only for a choice by the
    // user, so the signal is emitted by hand.
    auto *languages = find<QComboBox>("CB_Translate");
    languages->setCurrentIndex(1);
    emit languages->activated(1);
    // The first timer deleted itself after its answer, so the second chooser needs a new one.
    confirmChooserUnchanged(&title);
    find<QToolButton>("SpeedButton_Bibl_FontSelect")->click();
    EXPECT_EQ(title, QStringLiteral("Font"));
    EXPECT_EQ(grid->font(), gridFont);
}

TEST_F(WindowFontTest, TheChosenColourIsTheTargetsTextColourAndTheDetailPaneFollowsTheGrid)
{
    auto *tree = find<QTreeView>("Tree_BR");
    auto *grid = find<QTableView>("SG_BR");
    auto *memo = find<QPlainTextEdit>("Memo_BR_Field");
    const QColor maroon(128, 0, 0);
    // A queued answer takes the place of the real chooser for the next click. It repeats the
    // tree's present font, so only the colour changes.
    FontDialog::enqueueAnswer(tree->font(), maroon);
    find<QToolButton>("SpeedButton_Tree_FontSelect")->click();
    EXPECT_EQ(tree->palette().color(QPalette::Text), maroon);
    // The tree's colour must not spill over to the grid.
    EXPECT_NE(grid->palette().color(QPalette::Text), maroon);

    FontDialog::enqueueAnswer(grid->font(), QColor(0, 128, 0));
    // Choosing for the grid also recolours the detail pane, while the tree keeps its maroon for
    // the checks below.
    find<QToolButton>("SpeedButton_Bibl_Set_FontSelect")->click();
    EXPECT_EQ(grid->palette().color(QPalette::Text), QColor(0, 128, 0));
    EXPECT_EQ(memo->palette().color(QPalette::Text), QColor(0, 128, 0));

    // Cancelled: the colour stays; an answer without a colour keeps the target's.
    FontDialog::enqueueAnswer(std::nullopt);
    find<QToolButton>("SpeedButton_Tree_FontSelect")->click();
    EXPECT_EQ(tree->palette().color(QPalette::Text), maroon);
    // A copy of the present font with only the size changed. The answer carries no colour, so size
    // 15 has to arrive while maroon stays.
    QFont bigger = tree->font();
    bigger.setPointSize(15);
    FontDialog::enqueueAnswer(bigger);
    find<QToolButton>("SpeedButton_Tree_FontSelect")->click();
    EXPECT_EQ(tree->font().pointSize(), 15);
    EXPECT_EQ(tree->palette().color(QPalette::Text), maroon);
}
