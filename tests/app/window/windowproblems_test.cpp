// The problems list in the real main window: filled by every open, a click on a problem showing
// its record, copying and saving the list, reading everything once, the marks of the tree and
// the record's place in the status line.
#include "app/session/session.h"
#include "app/window/directorylistbox.h"
#include "app/window/errorreport.h"
#include "app/window/filelistbox.h"
#include "app/window/filetextview.h"
#include "app/window/mainwindow.h"
#include "app/window/messagebox.h"
#include "app/window/problemsfiledialog.h"
#include "catalogue/recordtreemodel.h"
#include "problems/problemlistmodel.h"
#include "windowtestsupport.h"
#include "../../writetargets.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace Corvella;
using Corvella::Testing::HookReset;
using Corvella::Testing::IsoRecordBytes;
using Corvella::Testing::part;

namespace {


// A record with identifier id, a parent link when link is given, and title.
QByteArray linked(const QByteArray &id, const QByteArray &link, const QByteArray &title)
{
    QList<std::pair<QByteArray, QByteArray>> fields{{"001", id}};
    // With an empty link the 461 field is left out altogether, so passing {} makes a record that
    // names no parent.
    if (!link.isEmpty())
        fields.append({"461", "#0\x1F" "1001" + link});
    // The literal is broken after \x1F because a hexadecimal escape takes in every hexadecimal
    // digit that follows: joined, the a of the subfield would become part of the escape. The
    // digits 1001 of the link above are kept apart for the same reason.
    fields.append({"200", "1#\x1F" "a" + title});
    return IsoRecordBytes(fields);
}

// One line per node in tree order: two blanks per level, then the caption.
QStringList treeLines(const QAbstractItemModel *model, const QModelIndex &parent = {}, int depth = 0)
{
    QStringList lines;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex node = model->index(row, 0, parent);
        lines.append(QString(depth * 2, u' ') + node.data().toString());
        // The children's lines follow their parent's own line at once, so the order is that of a
        // fully opened tree. A node a=A with one child b=B gives "a=A" and then "  b=B".
        lines.append(treeLines(model, node, depth + 1));
    }
    return lines;
}

// Every test gets a fresh window and an empty folder. SetUp brings the window to a known state,
// open() and clickRow() drive it with real mouse clicks, and the small accessors read back what
// its widgets show.
class WindowProblemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the window is shown, so that a box raised during startup would already have
        // its answer.
        MessageBox::setDefaultAnswer(MessageBox::Answer::Ok);
        window.show();
        // A failed assertion in SetUp makes the framework skip the test body, so no test runs
        // against a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The wait turns the event loop, for up to 5000 ms, until the startup work has run. The
        // check boxes are touched only after that.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window.isStartupPending(); }, 5000));
        // The files here declare no character set: they are read as windows-1251, unasked.
        find<QCheckBox>("CB_EncodingAutodetect")->setChecked(false);
        // The optional settings are put in a fixed state here rather than taken as the window
        // starts with them. A test that needs one ticks it before open(), because the file is read
        // during that call.
        find<QCheckBox>("CB_Tree_AutoExpand")->setChecked(false);
        find<QCheckBox>("CB_ProblemsInsteadOfBoxes")->setChecked(false);
        find<QCheckBox>("CB_TolerantReading")->setChecked(false);
        ASSERT_TRUE(folder.isValid());
    }

    // T cannot be deduced from a name, so each call spells out the widget's class.
    template <typename T>
    T *find(const char *name) { return part<T>(&window, name); }

    // Writes the file, lists it and clicks it in the file list.
    void open(const QString &name, const QByteArray &bytes)
    {
        QFile file(QDir(folder.path()).filePath(name));
        // A failed assertion here leaves only this helper: the calling test runs on, with the
        // failure recorded. Truncate lets a test write the same name twice.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
        // The bytes must have left the buffer of the QFile before the click below makes the window
        // read the file.
        file.close();
        // The folder is set after the file is written, so that the file list can hold the new
        // name; exactly one entry for it is required below.
        find<DirectoryListBox>("DirectoryListBox1")->setDirectory(folder.path());
        auto *files = find<FileListBox>("FileListBox1");
        const QList<QListWidgetItem *> found = files->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        files->scrollToItem(found.first());
        // The layout is finished at once, because visualItemRect would otherwise answer from the
        // places the items had before the list changed, and the click could miss.
        files->doItemsLayout();
        // Item rectangles are in viewport coordinates, and the viewport is the widget that takes
        // the mouse events of an item view, so the click goes there and not to the list itself.
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(found.first()).center());
    }

    QTableView *list() { return find<QTableView>("SG_Problems"); }
    QAbstractItemModel *problems() { return list()->model(); }
    QStringList tree() { return treeLines(find<QTreeView>("Tree_BR")->model()); }
    QString summary() { return find<QLabel>("Label_ProblemsSummary")->text(); }

    // The first row of the list of kind, from row from on; -1 when none.
    int rowOfKind(ProblemKind kind, int from = 0)
    {
        // The cast is unchecked: it holds only while the view shows a ProblemListModel directly.
        // With a proxy model between them it would be undefined behaviour, and the view's rows
        // need no longer be those of problemAt.
        const auto *model = static_cast<const ProblemListModel *>(problems());
        for (int row = from; row < model->rowCount(); ++row) {
            if (model->problemAt(row)->kind == kind)
                return row;
        }
        // Tests use this value both ways: as proof that a kind is absent, and as the failure
        // caught by ASSERT_GE before a row is put to use.
        return -1;
    }

    void clickRow(int row)
    {
        const QModelIndex cell = problems()->index(row, ProblemListModel::Text);
        // The row is scrolled into view first, since a point outside the viewport hits no cell.
        // The row must exist: -1 would give an invalid index with an empty rectangle.
        list()->scrollTo(cell);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualRect(cell).center());
    }

    QString shownIdentifier()
    {
        const QAbstractItemModel *grid = find<QTableView>("SG_BR")->model();
        for (int row = 0; row < grid->rowCount(); ++row) {
            // Column 2 is compared with the field code and column 4 gives the value; the first 001
            // row wins.
            if (grid->index(row, 2).data().toString() == QStringLiteral("001"))
                return grid->index(row, 4).data().toString();
        }
        // A grid without a 001 row gives a null string, which no comparison with a real identifier
        // can pass.
        return {};
    }

    // Members are built in this order and destroyed in reverse: hooks is there before the window
    // and outlives it, while folder removes its files before the window goes.
    HookReset hooks;
    MainWindow window;
    QTemporaryDir folder;
};

} // namespace

TEST_F(WindowProblemsTest, TheListStandsBelowTheTreeInTheRecordsTabAndFollowsEveryOpen)
{
    // The tree and the list share a splitter of their own inside the records tab.
    auto *split = find<QSplitter>("Splitter_Problems");
    // Fatal, because the following lines go through the pointer.
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->widget(0), find<QWidget>("Tree_Panel"));
    EXPECT_TRUE(split->widget(1)->isAncestorOf(list()));
    EXPECT_TRUE(find<QWidget>("TabSheet1")->isAncestorOf(split));
    EXPECT_EQ(split->orientation(), Qt::Vertical);
    EXPECT_EQ(problems()->columnCount(), ProblemListModel::ColumnCount);
    EXPECT_FALSE(find<QToolButton>("SpeedButton_ReadEverything")->isEnabled()) << "no file is open";

    // Two records share an identifier, a third links to a parent the file does not hold.
    open(QStringLiteral("shared.iso"), linked("one", {}, "First") + linked("one", {}, "Second")
                                             + linked("three", "absent", "Third"));
    // Records 1 (its identifier repeated) and 3 have problems; the file's character set is a
    // finding about no record.
    EXPECT_EQ(summary(), QStringLiteral("Записей в файле: 3, в дереве: 2, с замечаниями: 2"));
    // Three records less the unplaced third make the 2 in the tree: sharing an identifier costs
    // neither record its node.
    EXPECT_GE(rowOfKind(ProblemKind::SharedIdentifier), 0);
    EXPECT_GE(rowOfKind(ProblemKind::NotInTree), 0);
    EXPECT_TRUE(find<QToolButton>("SpeedButton_ReadEverything")->isEnabled());

    // The next open replaces the list whole: a clean file has no record with a problem.
    open(QStringLiteral("clean.iso"), linked("a", {}, "A") + linked("b", "a", "B"));
    EXPECT_EQ(rowOfKind(ProblemKind::SharedIdentifier), -1);
    EXPECT_EQ(rowOfKind(ProblemKind::NotInTree), -1);
    // The tree count takes in b, which links to a, as well as a itself, so it is not a count of
    // top-level nodes alone.
    EXPECT_EQ(summary(), QStringLiteral("Записей в файле: 2, в дереве: 2, с замечаниями: 0"));
}

TEST_F(WindowProblemsTest, AClickOnAProblemSelectsItsRecordAndARecordWithoutANodeShowsInTheFileText)
{
    const QByteArray orphan = linked("orphan", "absent", "Orphan");
    // The orphan goes last, so the end of its text is the end of the file, and selectionEnd can be
    // compared with bytes.size() further down.
    const QByteArray bytes = linked("one", {}, "First") + linked("two", {}, "Second") + linked("two", {}, "Second again") + orphan;
    open(QStringLiteral("click.iso"), bytes);
    auto *treeView = find<QTreeView>("Tree_BR");
    auto *pages = find<QTabWidget>("PageControl2");

    // The repeated identifier is told for record 2, the first that has it: its node, the second.
    const int shared = rowOfKind(ProblemKind::SharedIdentifier);
    ASSERT_GE(shared, 0);
    // Records count from 1 and rows from 0. The first record has a node too, so record 2 is found
    // at row 1 of the tree.
    ASSERT_EQ(static_cast<const ProblemListModel *>(problems())->problemAt(shared)->record, 2);
    // The test starts from the file text, so that page 0 being current afterwards is the work of
    // the click and not the state it began in.
    pages->setCurrentIndex(1);
    clickRow(shared);
    EXPECT_EQ(treeView->currentIndex(), treeView->model()->index(1, 0));
    EXPECT_EQ(pages->currentIndex(), 0) << "the record's tab is shown";
    EXPECT_EQ(shownIdentifier(), QStringLiteral("two"));

    // The orphan has no node: the file text is shown with the record selected, terminator
    // included; the tree keeps its selection.
    clickRow(rowOfKind(ProblemKind::NotInTree));
    ASSERT_EQ(pages->currentIndex(), 1);
    auto *text = find<FileTextView>("Memo_Files");
    // Byte offsets serve as text positions here because the records hold ASCII alone, one
    // character for each byte.
    EXPECT_EQ(text->selectionStart(), bytes.indexOf(orphan));
    EXPECT_EQ(text->selectionEnd(), bytes.size());
    EXPECT_EQ(text->selectedText(), QString::fromLatin1(orphan));
    EXPECT_EQ(treeView->currentIndex(), treeView->model()->index(1, 0));

    // A move of the list's current row by keyboard shows that row's record as a click does.
    ASSERT_LT(shared, rowOfKind(ProblemKind::NotInTree)) << "the list runs in record order";
    list()->setFocus();
    // The last click left the current row on the orphan's line, below shared, so at least one key
    // is sent. Without the order asserted above, the loop might not run and the checks after it
    // would say nothing about the keyboard.
    while (list()->currentIndex().row() > shared)
        QTest::keyClick(list(), Qt::Key_Up);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(treeView->currentIndex(), treeView->model()->index(1, 0));
}

TEST_F(WindowProblemsTest, AClickOnADamagedRecordReadTolerantlySelectsTheNodeMadeFromIt)
{
    // The directory of record 2 names three fields, its data holds two.
    QByteArray broken = IsoRecordBytes({{"001", "broken"}, {"200", "1#\x1F" "aBroken"}, {"300", "note"}});
    // Five bytes go: the four letters of the last field and the terminator after them. The
    // directory was built before this and keeps its entry for 300.
    broken.remove(broken.indexOf("note\x1E"), 5);
    // The first five bytes of the leader hold the record length. They are written again with
    // leading zeros, a size of 98 as "00098", so that the record still ends where its length says
    // and the directory is the only thing that disagrees.
    broken.replace(0, 5, QByteArray::number(broken.size()).rightJustified(5, '0'));
    find<QCheckBox>("CB_TolerantReading")->setChecked(true);
    open(QStringLiteral("damaged.iso"), linked("a", {}, "A") + broken + linked("b", {}, "B"));
    ASSERT_EQ(window.session().tree().count(), 3) << "read through its directory, not dropped";
    ASSERT_TRUE(MessageBox::shown().isEmpty());

    // The window's own list and tree: the node the session made from record 2.
    const int row = rowOfKind(ProblemKind::DirectoryMismatch);
    ASSERT_GE(row, 0);
    clickRow(row);
    auto *treeView = find<QTreeView>("Tree_BR");
    // Record numbers and node numbers are separate counts, so the session translates one into the
    // other. A negative result is ruled out before the comparison, which must not pass on a failed
    // lookup.
    const qint32 node = window.session().nodeOfRecord(2);
    ASSERT_GE(node, 0);
    EXPECT_EQ(RecordTreeModel::nodeOf(treeView->currentIndex()), node);
    EXPECT_EQ(shownIdentifier(), QStringLiteral("broken"));
    // A bit is tested rather than the whole value, so the node may carry other marks as well.
    EXPECT_NE(treeView->currentIndex().data(RecordTreeModel::MarkRole).toInt() & RecordTreeModel::MarkDamaged, 0);
    // Records stand here without a gap, so the offset of record 2 is just the size of record 1.
    EXPECT_EQ(find<QLabel>("Label_RecordPlace")->text(),
              QStringLiteral("Запись 2 в файле, смещение %1").arg(linked("a", {}, "A").size()));
}

TEST_F(WindowProblemsTest, OpenAgainReadingEverythingShowsEveryRecordOfAFileWithLineBreaksNulsAnd1ABetweenRecords)
{
    // Gaps with a NUL need their length given, because a QByteArray made from a plain literal ends
    // at the first NUL: "\n\0\0\r\n" would shrink from 5 bytes to 1.
    const QByteArray gaps[] = {"\r\n", QByteArray("\0", 1), "\x1A", QByteArray("\n\0\0\r\n", 5), "\n"};
    QByteArray bytes;
    int gap = 0;
    // One gap follows each record, the last one included: r1 is followed by "\r\n", r5 by "\n".
    // The two lists must stay equally long, as gap is used without a bounds check.
    for (const char *id : {"r1", "r2", "r3", "r4", "r5"})
        bytes += linked(id, {}, QByteArray("Title ") + id) + gaps[gap++];
    open(QStringLiteral("breaks.iso"), bytes);
    // Kept for the end of the test, where the refresh must bring back exactly these lines.
    const QStringList strict = tree();
    EXPECT_LT(strict.size(), 5) << "the strict reading loses records after a line break and ends at the NUL";
    EXPECT_GE(rowOfKind(ProblemKind::BytesBetweenRecords), 0);

    // Boxes raised by the strict reading are cleared, so that the empty list expected below speaks
    // of the second reading alone. The default answer is given anew after the reset.
    MessageBox::resetTestHooks();
    MessageBox::setDefaultAnswer(MessageBox::Answer::Ok);
    find<QToolButton>("SpeedButton_ReadEverything")->click();
    EXPECT_EQ(tree(), (QStringList{"r1=Title r1", "r2=Title r2", "r3=Title r3", "r4=Title r4", "r5=Title r5"}));
    // The text is cut before the count of records with problems, since how many records the gaps
    // are charged to is not what this test fixes.
    EXPECT_EQ(summary().left(summary().indexOf(QStringLiteral(", с замечаниями"))), QStringLiteral("Записей в файле: 5, в дереве: 5"));
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << "nothing is dropped, nothing to tell in a box";
    EXPECT_FALSE(find<QCheckBox>("CB_TolerantReading")->isChecked()) << "once, the setting stays";

    // The refresh reads as the setting says: strictly again.
    find<QToolButton>("SpeedButton_TreeRefresh")->click();
    EXPECT_EQ(tree(), strict);
}

TEST_F(WindowProblemsTest, TolerantReadingMarksTheNodesItPlacedAndSaysWhyInTheirTips)
{
    find<QCheckBox>("CB_TolerantReading")->setChecked(true);
    open(QStringLiteral("orphans.iso"), linked("a", {}, "A") + linked("orphan", "absent", "Orphan"));
    const QAbstractItemModel *model = find<QTreeView>("Tree_BR")->model();
    ASSERT_EQ(model->rowCount(), 2) << "the orphan stands at the top level after the tree's nodes";
    EXPECT_EQ(model->index(0, 0).data(RecordTreeModel::MarkRole).toInt(), 0);
    // An invalid QVariant, not an empty string: the model has nothing to say for this role on a
    // node without a mark.
    EXPECT_EQ(model->index(0, 0).data(Qt::ToolTipRole), QVariant());
    const QModelIndex orphan = model->index(1, 0);
    EXPECT_EQ(orphan.data().toString(), QStringLiteral("orphan=Orphan"));
    // Equality and not a bit test: the orphan carries this mark and no other.
    EXPECT_EQ(orphan.data(RecordTreeModel::MarkRole).toInt(), int(RecordTreeModel::MarkNotPlaced));
    EXPECT_EQ(orphan.data(Qt::ToolTipRole).toString(),
              QStringLiteral("Запись не в дереве: родительской записи \"absent\" нет в этом файле"));
}

TEST_F(WindowProblemsTest, WithTheListInsteadOfBoxesABrokenRecordRaisesNoBoxAndStandsInTheList)
{
    // The directory names three fields, the data holds two.
    QByteArray broken = IsoRecordBytes({{"001", "broken"}, {"200", "1#\x1F" "aBroken"}, {"300", "note"}});
    broken.remove(broken.indexOf("note\x1E"), 5);
    broken.replace(0, 5, QByteArray::number(broken.size()).rightJustified(5, '0'));
    // The broken record goes second, so the list must give it number 2 and, as its offset, the
    // size of the record before it.
    const QByteArray bytes = linked("a", {}, "A") + broken;

    open(QStringLiteral("broken.iso"), bytes);
    EXPECT_FALSE(MessageBox::shown().isEmpty()) << "the boxes stay by default";
    EXPECT_GE(rowOfKind(ProblemKind::DirectoryMismatch), 0);

    MessageBox::resetTestHooks();
    MessageBox::setDefaultAnswer(MessageBox::Answer::Ok);
    find<QCheckBox>("CB_ProblemsInsteadOfBoxes")->setChecked(true);
    // The same name and bytes are opened again, so the ticked box is the only difference between
    // the two readings.
    open(QStringLiteral("broken.iso"), bytes);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    const int row = rowOfKind(ProblemKind::DirectoryMismatch);
    ASSERT_GE(row, 0);
    EXPECT_EQ(problems()->index(row, ProblemListModel::Record).data().toString(), QStringLiteral("2"));
    EXPECT_EQ(problems()->index(row, ProblemListModel::ByteOffset).data().toString(),
              QString::number(linked("a", {}, "A").size()));
}

TEST_F(WindowProblemsTest, ALineForARunOfRecordsShowsTheWholeRunInItsRecordColumn)
{
    MessageBox::setDefaultAnswer(MessageBox::Answer::Ok);
    // Each "x\x1D" is one byte and a record terminator, far too short for a leader. One good
    // record and 1000000 of these make records 2 to 1000001, all told in one line.
    open(QStringLiteral("runs.iso"), linked("a", {}, "A") + QByteArray("x\x1D").repeated(1000000));
    const int row = rowOfKind(ProblemKind::LeaderNotNumeric);
    ASSERT_GE(row, 0);
    const QString cell = problems()->index(row, ProblemListModel::Record).data().toString();
    EXPECT_EQ(cell, QStringLiteral("2–1000001"));
    // The column shows the run whole, not cut with an ellipsis.
    EXPECT_GE(list()->columnWidth(ProblemListModel::Record), list()->fontMetrics().horizontalAdvance(cell) + 8);
}

TEST_F(WindowProblemsTest, SelectedRowsAreCopiedAsTabSeparatedLinesAndTheListIsSavedAsCsv)
{
    open(QStringLiteral("copy.iso"), linked("x", {}, "X") + linked("x", {}, "Y") + linked("o", "absent", "O"));
    // Rows 0 and 1 are both selected below, so two must exist.
    ASSERT_GE(problems()->rowCount(), 2);
    auto *model = static_cast<const ProblemListModel *>(problems());

    // Row 1 is selected before row 0, against the order of the list: a copy that followed the
    // order of selection would give the lines the wrong way round.
    list()->selectRow(1);
    // Select without Clear keeps row 1, and Rows widens the single cell to its whole row.
    list()->selectionModel()->select(problems()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list()->setFocus();
    // Emptied first, so that whatever text is found next was put there by the copy.
    QGuiApplication::clipboard()->clear();
    QTest::keySequence(list(), QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), model->rowsAsTabText({0, 1})) << "rows in list order";
    // Each line ends with a line feed, the last one too: two rows, two line feeds.
    EXPECT_EQ(QGuiApplication::clipboard()->text().count(u'\n'), 2);

    const QString csv = QDir(folder.path()).filePath(QStringLiteral("list"));
    // The queued answer stands for the path the dialog returns with its extension added: "list"
    // becomes "list.csv", the file read back below.
    ProblemsFileDialog::enqueueAnswer(ProblemsFileDialog::withExtension(csv));
    find<QToolButton>("SpeedButton_ProblemsSave")->click();
    QFile saved(csv + QStringLiteral(".csv"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF" "Запись,Смещение,Идентификатор,Поле,Вид,Описание\r\n"));
    // One line end for the header and one for each problem, which holds as long as no cell
    // contains a line break of its own.
    EXPECT_EQ(bytes.count("\r\n"), problems()->rowCount() + 1);

    // Cancelled: nothing written. A folder that is not there: the error report, no file.
    ProblemsFileDialog::enqueueAnswer(QString());
    find<QToolButton>("SpeedButton_ProblemsSave")->click();
    const QString nowhere = QDir(folder.path()).filePath(QStringLiteral("missing/list.csv"));
    ProblemsFileDialog::enqueueAnswer(nowhere);
    find<QToolButton>("SpeedButton_ProblemsSave")->click();
    // Checked before last(), which must not be called on an empty list.
    ASSERT_FALSE(MessageBox::shown().isEmpty());
    EXPECT_TRUE(MessageBox::shown().last().text.startsWith(QStringLiteral("Не удалось записать файл \"") + nowhere));
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST_F(WindowProblemsTest, TheListIsNeverSavedOverTheRecordsFileNorInPlaceOfAFifoOrAFolder)
{
    const QByteArray bytes = linked("x", {}, "X") + linked("x", {}, "Y");
    open(QStringLiteral("records.iso"), bytes);
    ASSERT_GE(problems()->rowCount(), 1);
    const QDir dir(folder.path());
    const QString records = dir.filePath(QStringLiteral("records.iso"));
    const QString link = dir.filePath(QStringLiteral("link.iso"));
    ASSERT_TRUE(QFile::link(records, link));
    // Opening a FIFO for writing normally waits for a reader, so a save that tried it could hang
    // the test instead of failing it. That is why its kind has to be found out before it is
    // opened.
    const QString fifo = dir.filePath(QStringLiteral("list.csv"));
    ASSERT_TRUE(Corvella::Test::MakeFifo(fifo));
    const QString sub = dir.filePath(QStringLiteral("sub.csv"));
    ASSERT_TRUE(dir.mkdir(QStringLiteral("sub.csv")));

    struct Case
    {
        QString path;
        QString message;
        // What must stand at the path after the refusal. A FIFO or folder replaced by an ordinary
        // file would differ; the link is expected as Regular, the kind of the file it leads to.
        Corvella::Test::FileKind kindAfter;
    };
    const Case cases[] = {
        // The records file's own name typed, the system's replace question answered Yes.
        {records, QStringLiteral("Список замечаний не записывается поверх файла записей: \"%1\"").arg(records),
         Corvella::Test::FileKind::Regular},
        {link, QStringLiteral("Список замечаний не записывается поверх файла записей: \"%1\"").arg(link),
         Corvella::Test::FileKind::Regular},
        {fifo, QStringLiteral("Не удалось записать файл \"%1\": это не обычный файл, а канал, устройство или сокет").arg(fifo),
         Corvella::Test::FileKind::Fifo},
        {sub, QStringLiteral("Не удалось записать файл \"%1\": это папка").arg(sub), Corvella::Test::FileKind::Folder},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Reset for each case, so that the count of exactly one box belongs to this path alone.
        MessageBox::resetTestHooks();
        MessageBox::setDefaultAnswer(MessageBox::Answer::Ok);
        ProblemsFileDialog::enqueueAnswer(c.path);
        find<QToolButton>("SpeedButton_ProblemsSave")->click();
        ASSERT_EQ(MessageBox::shown().size(), 1);
        EXPECT_EQ(MessageBox::shown().first().text, c.message);
        EXPECT_EQ(Corvella::Test::KindAt(c.path), c.kindAfter);
    }
    // Read once after all the cases, which covers the attempts through the file's own name and
    // through the link.
    QFile file(records);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    // The filter leaves out the link, the folder and the FIFO, so only the records file remains;
    // an ordinary visible file left behind by a refused save would show here.
    EXPECT_EQ(dir.entryList(QDir::Files | QDir::NoSymLinks), QStringList{QStringLiteral("records.iso")});
}

TEST_F(WindowProblemsTest, ANameTypedWithoutExtensionIsAskedAboutBeforeTheCsvReplacesAFileOfThatName)
{
    open(QStringLiteral("records.iso"), linked("x", {}, "X") + linked("x", {}, "Y"));
    ASSERT_GE(problems()->rowCount(), 1);
    const QString report = QDir(folder.path()).filePath(QStringLiteral("report"));
    const QString csv = report + QStringLiteral(".csv");
    {
        // The inner block closes the file, so that "kept" is on disk before the window looks at
        // it.
        QFile existing(csv);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("kept");
    }
    // Reads the file anew at each call; a file that cannot be opened gives an empty array, which
    // matches none of the expected contents.
    const auto content = [&csv] {
        QFile file(csv);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    // No: the file stays as it was.
    MessageBox::resetTestHooks();
    MessageBox::enqueueAnswer(MessageBox::Answer::No);
    ProblemsFileDialog::enqueueAnswer(report);
    find<QToolButton>("SpeedButton_ProblemsSave")->click();
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown().first().text, QStringLiteral("Файл \"%1\" уже существует. Заменить его?").arg(csv));
    EXPECT_EQ(content(), "kept");
    // The extension is added to the typed name, so nothing may appear under the bare one.
    EXPECT_FALSE(QFile::exists(report));

    // Yes: the list replaces it.
    MessageBox::resetTestHooks();
    MessageBox::enqueueAnswer(MessageBox::Answer::Yes);
    ProblemsFileDialog::enqueueAnswer(report);
    find<QToolButton>("SpeedButton_ProblemsSave")->click();
    EXPECT_EQ(MessageBox::shown().size(), 1);
    // The byte-order mark tells the saved list from the old "kept".
    EXPECT_TRUE(content().startsWith("\xEF\xBB\xBF"));

    // A name given with its extension was asked about in the dialog: no second question.
    MessageBox::resetTestHooks();
    // With No as the answer, a question that was asked after all would also stop the save and
    // leave the file empty.
    MessageBox::setDefaultAnswer(MessageBox::Answer::No);
    ProblemsFileDialog::enqueueAnswer(csv);
    // The earlier save left a byte-order mark in this file. It is removed and made again empty, so
    // that the file exists at the time of saving and a mark found afterwards can only be new.
    QFile::remove(csv);
    ASSERT_TRUE(QFile(csv).open(QIODevice::WriteOnly));
    find<QToolButton>("SpeedButton_ProblemsSave")->click();
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_TRUE(content().startsWith("\xEF\xBB\xBF"));
}

TEST_F(WindowProblemsTest, TheStatusLineTellsTheShownRecordsNumberInTheFileAndItsByteOffset)
{
    // The first record has no node: the second record is the first node.
    const QByteArray first = linked("orphan", "absent", "Orphan");
    open(QStringLiteral("place.iso"), first + linked("a", {}, "A") + linked("b", {}, "B"));
    auto *place = find<QLabel>("Label_RecordPlace");
    // Nothing has been clicked in the tree yet: opening a file already shows the record of the
    // first node.
    EXPECT_EQ(place->text(), QStringLiteral("Запись 2 в файле, смещение %1").arg(first.size()));

    auto *treeView = find<QTreeView>("Tree_BR");
    const QModelIndex b = treeView->model()->index(1, 0);
    treeView->scrollTo(b);
    QTest::mouseClick(treeView->viewport(), Qt::LeftButton, {}, treeView->visualRect(b).center());
    EXPECT_EQ(shownIdentifier(), QStringLiteral("b"));
    EXPECT_EQ(place->text(), QStringLiteral("Запись 3 в файле, смещение %1").arg(first.size() + linked("a", {}, "A").size()));

    // Nothing open, nothing told.
    find<FileListBox>("FileListBox1")->setCurrentRow(-1);
    // No item is left to click, so the handler of the click is called directly.
    window.FileListBox1Click();
    EXPECT_TRUE(place->text().isEmpty());
}

TEST_F(WindowProblemsTest, TheListsTextsAndTheMarksReasonsFollowTheInterfaceLanguage)
{
    // Read tolerantly, the orphan is listed as a problem and also has a node, so both texts can be
    // compared.
    find<QCheckBox>("CB_TolerantReading")->setChecked(true);
    open(QStringLiteral("language.iso"), linked("a", {}, "A") + linked("orphan", "absent", "Orphan"));
    const int row = rowOfKind(ProblemKind::NotInTree);
    ASSERT_GE(row, 0);
    // This index is used again after the change of language, so it counts on the switch leaving
    // the tree's rows in place; a model reset would make it invalid.
    const QModelIndex orphan = find<QTreeView>("Tree_BR")->model()->index(1, 0);
    EXPECT_TRUE(problems()->index(row, ProblemListModel::Text).data().toString().startsWith(QStringLiteral("Запись не в дереве")));

    find<QCheckBox>("CB_YesTranslate")->setChecked(true);
    auto *languages = find<QComboBox>("CB_Translate");
    languages->setCurrentIndex(languages->findText(QStringLiteral("ENG")));
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // test sends it itself.
    emit languages->activated(languages->currentIndex());
    EXPECT_EQ(problems()->index(row, ProblemListModel::Text).data().toString(),
              QStringLiteral("Record not in the tree: the parent record \"absent\" is not in this file"));
    EXPECT_EQ(problems()->index(row, ProblemListModel::Kind).data().toString(), QStringLiteral("Not in the tree"));
    EXPECT_EQ(orphan.data(Qt::ToolTipRole).toString(), problems()->index(row, ProblemListModel::Text).data().toString());
    EXPECT_TRUE(summary().startsWith(QStringLiteral("Records in the file: 2, in the tree: 2")));
    EXPECT_TRUE(find<QLabel>("Label_RecordPlace")->text().startsWith(QStringLiteral("Record 1 in the file")));
}

TEST_F(WindowProblemsTest, TheIdentifierColumnWidensToShowTheIdentifiersWhole)
{
    // The doubled backslashes stand for single ones, so the identifier is 27 characters long.
    const QString id = QStringLiteral("RU\\NLR\\bibl\\000001234567890");
    open(QStringLiteral("ids.iso"), linked(id.toLatin1(), "absent", "Orphan") + linked("a", {}, "A"));
    ASSERT_GE(rowOfKind(ProblemKind::NotInTree), 0);
    // Strictly wider than the text, because the cell needs room for its margins too.
    EXPECT_GT(list()->columnWidth(ProblemListModel::Identifier), list()->fontMetrics().horizontalAdvance(id));
}
