// The main window at its first size, 803 x 552 below the menu, with a damaged file open and its
// problems listed: the window keeps that size, the record grid room for its rows, the status
// line shows whole, and the list's stored height comes back.
#include "app/window/mainwindow.h"
#include "app/window/messagebox.h"
#include "programfolder.h"
#include "windowtestsupport.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace Corvella;
using Corvella::Testing::HookReset;
using Corvella::Testing::ProgramFolderScope;
using Corvella::Testing::part;

namespace {

const QString Malformed = QStringLiteral(CORVELLA_DATA_DIR "/samples/sample-malformed.iso");

class WindowFirstSizeTest : public ::testing::Test
{
protected:
    void start(const QByteArray &settings = {})
    {
        MessageBox::setDefaultAnswer(MessageBox::Answer::Ok);
        folder.addShippedSetting();
        folder.writeSettings("[BIB_TREE]\nProblems_InsteadOfBoxes=1\n" + settings);
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isStartupPending(); }, 5000));
        // The first size, whatever maximising made of it on this screen.
        window->showNormal();
        window->resize(803, 552 + window->menuBar()->sizeHint().height());
        window->openOnStart(Malformed);
        QTest::qWait(50);
    }

    template <typename T>
    T *find(const char *name) { return part<T>(window.get(), name); }

    HookReset hooks;
    ProgramFolderScope folder;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(WindowFirstSizeTest, TheWindowFitsAndTheStatusLineIsWholeWithTheProblemsListOpen)
{
    start();
    ASSERT_TRUE(find<QWidget>("Panel_Problems")->isVisible()) << "the sample's problems are listed";
    EXPECT_LE(window->height(), 552 + window->menuBar()->sizeHint().height()) << "the window fits its first size";
    auto *grid = find<QTableView>("SG_BR");
    EXPECT_GE(grid->viewport()->height(), 8 * grid->verticalHeader()->defaultSectionSize()) << "the grid shows eight rows";
    auto *status = find<QWidget>("Panel1");
    const QRect shown = QRect(status->mapTo(window.get(), QPoint()), status->size());
    EXPECT_TRUE(window->rect().contains(shown)) << "the status line lies inside the window";
    EXPECT_GE(status->height(), find<QLabel>("Label_RecordPlace")->sizeHint().height()) << "and shows its line whole";
}

TEST_F(WindowFirstSizeTest, TheStoredHeightOfTheProblemsListComesBackWhenTheListShows)
{
    start("Problems_Height=80\n");
    ASSERT_TRUE(find<QWidget>("Panel_Problems")->isVisible());
    EXPECT_EQ(find<QSplitter>("Splitter_Problems")->sizes().value(1), 80);
}
