// Measuring texts in the record grid's font, and the column fitting and font commands of the
// real main window that use it.
#include "app/window/fontdialog.h"
#include "app/window/fontmetricsmeasure.h"
#include "app/window/mainwindow.h"
#include "app/window/messagebox.h"
#include "programfolder.h"
#include "windowtestsupport.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Corvella;
using Corvella::Testing::HookReset;
using Corvella::Testing::ProgramFolderScope;
using Corvella::Testing::part;

namespace {

// Widths are counted in copies of this letter, U+0430, and heights are taken from the capital
// U+0428 below.
const QChar WidthSample(0x0430);
const QString HeightSample(QChar(0x0428));

QFont sizedFont(const char *family, int pointSize)
{
    QFont font(QString::fromLatin1(family));
    font.setPointSize(pointSize);
    return font;
}

// Expected width of count sample letters, taken directly from QFontMetrics so that it does not
// depend on the class under test.
int samplesWidth(const QFont &font, qsizetype count)
{
    return QFontMetrics(font).horizontalAdvance(QString(count, WidthSample));
}

// The row height the fitting gives for a font: the text height plus one eighth.
int fittedRowHeight(const QFont &font)
{
    // The eighth is an integer division: a text height of 17 gives 17 + 2 = 19, and 40 gives 45.
    const int h = QFontMetrics(font).size(Qt::TextSingleLine, HeightSample).height();
    return h + h / 8;
}

} // namespace

TEST(FontMetricsMeasure, MeasuresInTheWidgetsCurrentFont)
{
    QWidget grid;
    // Built before the widget gets its font, so the values below are right only if the font is
    // read at each measurement and not copied here.
    FontMetricsMeasure measure(&grid);
    grid.setFont(sizedFont("DejaVu Sans", 8));
    const QString text(10, WidthSample);
    const int smallWidth = measure.textWidth(text);
    const int smallHeight = measure.textHeight(HeightSample);
    EXPECT_EQ(smallWidth, QFontMetrics(grid.font()).horizontalAdvance(text));
    EXPECT_GT(smallHeight, 0);

    grid.setFont(sizedFont("DejaVu Sans", 20));
    // Going from 8 to 20 points is a factor of 2.5; asking for more than double leaves room for
    // rounding in the metrics.
    EXPECT_GT(measure.textWidth(text), 2 * smallWidth);
    EXPECT_GT(measure.textHeight(HeightSample), 2 * smallHeight);
    // The height is the line's, whichever letters it holds.
    EXPECT_EQ(measure.textHeight(QString(WidthSample)), measure.textHeight(HeightSample));
    EXPECT_EQ(measure.textWidth(QString()), 0);
}

TEST(FontMetricsMeasure, ScreenWidthIsThePrimaryScreensAndNoWidgetMeasuresNothing)
{
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    // Without a widget there is no font to measure in, so texts give 0, while the screen width
    // still comes from the primary screen.
    FontMetricsMeasure none;
    EXPECT_EQ(none.screenWidth(), QGuiApplication::primaryScreen()->geometry().width());
    EXPECT_GT(none.screenWidth(), 0);
    EXPECT_EQ(none.textWidth(QStringLiteral("abc")), 0);
    EXPECT_EQ(none.textHeight(QStringLiteral("abc")), 0);

    auto grid = std::make_unique<QWidget>();
    FontMetricsMeasure gone(grid.get());
    // A width above 0 while the widget lives shows that the 0 after its destruction comes from the
    // loss of the widget. The measure outlives the widget and must notice that it is gone.
    EXPECT_GT(gone.textWidth(QStringLiteral("abc")), 0);
    grid.reset();
    EXPECT_EQ(gone.textWidth(QStringLiteral("abc")), 0);
}

namespace {

class WindowFittingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the window is made, so it already holds for messages raised during
        // construction and startup. That is also why the window is a pointer filled here and not a
        // plain member.
        MessageBox::setDefaultAnswer(MessageBox::Answer::Ok);
        window = std::make_unique<MainWindow>();
        // If startup does not finish within 5000 ms, the fatal failure ends SetUp and the test
        // body is not run, so no test meets a null grid.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isStartupPending(); }, 5000));
        grid = find<QTableView>("SG_BR");
    }

    template <typename T>
    T *find(const char *name) { return part<T>(window.get(), name); }

    // The widths of an empty record view fitted in the grid's font: the titles №, Название, Код,
    // Инд and Значение, each with one sample more.
    std::vector<int> emptyViewWidths() const
    {
        std::vector<int> widths;
        // One more than the letters of each title: № has 1 and gives 2, Название has 8 and gives
        // 9, Код has 3 and gives 4. The grid's font is read at each call, so the result follows a
        // font change.
        for (qsizetype samples : {2, 9, 4, 4, 9})
            widths.push_back(samplesWidth(grid->font(), samples));
        return widths;
    }

    std::vector<int> gridWidths() const
    {
        std::vector<int> widths;
        for (int column = 0; column < grid->model()->columnCount(); ++column)
            widths.push_back(grid->columnWidth(column));
        return widths;
    }

    // Queues one answer and clicks. The queue must be empty afterwards, or a leftover answer would
    // be taken by a later choice.
    void chooseGridFont(const QFont &font)
    {
        FontDialog::enqueueAnswer(font);
        find<QToolButton>("SpeedButton_Bibl_FontSelect")->click();
        ASSERT_EQ(FontDialog::pendingAnswers(), 0);
    }

    HookReset hooks;
    ProgramFolderScope folder;
    std::unique_ptr<MainWindow> window;
    QTableView *grid = nullptr;
};

} // namespace

TEST_F(WindowFittingTest, FirstTickFitsTheEmptyViewToItsTitlesWithoutTheNameRule)
{
    ASSERT_EQ(grid->model()->columnCount(), 5);
    EXPECT_EQ(gridWidths(), emptyViewWidths());
    // The row height has a floor of 20: a fitted height of 19 would still give rows of 20.
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), std::max(20, fittedRowHeight(grid->font())));
}

TEST_F(WindowFittingTest, AutoSizeOptionAppliesTheNameRuleAndTheButtonDoesNot)
{
    auto *autoSize = find<QCheckBox>("CB_SGBR_AutoSize");
    find<QSpinBox>("SE_FieldName_MaxWidth")->setValue(150);
    // Unticking first makes the later tick a real change, since a checkbox emits toggled only when
    // its state differs.
    autoSize->setChecked(false);
    EXPECT_EQ(gridWidths(), emptyViewWidths()) << "clearing the option fits nothing";
    autoSize->setChecked(true);
    std::vector<int> withRule = emptyViewWidths();
    // The rule touches only column 1, the names, which takes the 150 set above; the other columns
    // keep their fitted widths.
    withRule[1] = 150;
    EXPECT_EQ(gridWidths(), withRule);

    // The button fits without the rule, so column 1 goes back from 150 to its nine samples.
    find<QToolButton>("SpeedButton_BiblAutoResize")->click();
    EXPECT_EQ(gridWidths(), emptyViewWidths());

    // With the names hidden the rule hides the Name column; the button shows it again.
    find<QCheckBox>("CB_FieldName_Show")->setChecked(false);
    // The option is still ticked here, so it has to go off and on again for the rule to be applied
    // with the names hidden.
    autoSize->setChecked(false);
    autoSize->setChecked(true);
    EXPECT_TRUE(grid->isColumnHidden(1));
    find<QToolButton>("SpeedButton_BiblAutoResize")->click();
    EXPECT_FALSE(grid->isColumnHidden(1));
    EXPECT_EQ(grid->columnWidth(1), samplesWidth(grid->font(), 9));
}

TEST_F(WindowFittingTest, ALargerGridFontMakesRowsTallerAndASmallerOneKeepsThem)
{
    const QFont large = sizedFont("DejaVu Sans", 28);
    chooseGridFont(large);
    const int tall = fittedRowHeight(grid->font());
    // Makes sure the font really exceeds the floor of 20; otherwise the next check could not tell
    // a fitted height from the minimum.
    ASSERT_GT(tall, 20);
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), tall);
    EXPECT_EQ(gridWidths(), emptyViewWidths());
    EXPECT_EQ(find<QLabel>("Label_BR_FontName")->text(), grid->font().family());
    EXPECT_EQ(find<QSpinBox>("SE__BR_FontSize")->value(), 28);
    EXPECT_EQ(find<QWidget>("Memo_BR_Field")->font(), grid->font());

    // At 7 points the fitted height is below the present one. Rows keep the larger height, but
    // columns are fitted anew and become narrower.
    chooseGridFont(sizedFont("DejaVu Sans", 7));
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), tall) << "rows never shrink";
    EXPECT_EQ(gridWidths(), emptyViewWidths()) << "the columns follow the smaller font";
}

TEST_F(WindowFittingTest, WithAutoSizeOffAGridFontChangeKeepsEveryWidth)
{
    find<QCheckBox>("CB_SGBR_AutoSize")->setChecked(false);
    // Taken after the option is cleared, so the comparison covers the font change alone.
    const std::vector<int> before = gridWidths();
    const int rowHeight = grid->verticalHeader()->defaultSectionSize();
    chooseGridFont(sizedFont("DejaVu Sans", 26));
    EXPECT_EQ(gridWidths(), before);
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), rowHeight);

    // An empty answer stands for Cancel. It goes through the other grid font button, which must
    // leave the 26 point font in place.
    FontDialog::enqueueAnswer(std::nullopt);
    const QFont chosen = grid->font();
    find<QToolButton>("SpeedButton_Bibl_Set_FontSelect")->click();
    EXPECT_EQ(grid->font(), chosen) << "a cancelled choice keeps the font";
}
