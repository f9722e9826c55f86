// Opening files in the real main window: clicks in the file list, the menu and the refresh
// buttons, the tree, the record grid, the character-set options and commands held back while a
// build runs. Parts are found by name; message boxes are answered through the test hooks.
#include "app/session/session.h"
#include "catalogue/recordtreemodel.h"
#include "app/window/directorylistbox.h"
#include "app/window/filtercombobox.h"
#include "app/window/exportfiledialog.h"
#include "app/window/filelistbox.h"
#include "app/window/filetextview.h"
#include "app/window/findbar.h"
#include "app/window/gotodialog.h"
#include "app/window/mainwindow.h"
#include "app/window/messagebox.h"
#include "app/window/toolshortcut.h"
#include "app/window/windowstyle.h"
#include "view/textmeasure.h"
#include "programfolder.h"
#include "windowtestsupport.h"
#include "../../writetargets.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>
#include <QTreeView>
#include <QUrl>

#include <algorithm>

using namespace Corvella;
using Corvella::Testing::HookReset;
using Corvella::Testing::IsoRecordBytes;
using Corvella::Testing::ProgramFolderScope;
using Corvella::Testing::part;

namespace {

const QString SamplesDir = QStringLiteral(CORVELLA_DATA_DIR "/samples");
const QString ReferenceDir = QStringLiteral(CORVELLA_DATA_DIR "/Setting");

const QString Cp1251 = QStringLiteral("sample-cp1251.iso");
const QString Utf8 = QStringLiteral("sample-utf8.iso");
const QString Malformed = QStringLiteral("sample-malformed.iso");

QByteArray sampleBytes(const QString &name)
{
    QFile file(QDir(SamplesDir).filePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// One line per node in tree order: two blanks per level, then the caption.
QStringList treeLines(const QAbstractItemModel *model, const QModelIndex &parent = {}, int depth = 0)
{
    QStringList lines;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex node = model->index(row, 0, parent);
        lines.append(QString(depth * 2, u' ') + node.data().toString());
        lines.append(treeLines(model, node, depth + 1));
    }
    return lines;
}

QStringList gridRow(const QAbstractItemModel *model, int row)
{
    QStringList cells;
    for (int column = 0; column < model->columnCount(); ++column)
        cells.append(model->index(row, column).data().toString());
    return cells;
}

QStringList gridTitles(const QAbstractItemModel *model)
{
    QStringList titles;
    for (int column = 0; column < model->columnCount(); ++column)
        titles.append(model->headerData(column, Qt::Horizontal).toString());
    return titles;
}

// The tree of sample-cp1251.iso: the set record 10002 holds its three volumes.
const QStringList Cp1251Tree = {
    QStringLiteral("RU\\CVL\\bibl\\10000=География России"),
    QStringLiteral("RU\\CVL\\bibl\\10001=Справочник инженера-строителя"),
    QStringLiteral("RU\\CVL\\bibl\\10002=Собрание сочинений"),
    QStringLiteral("  RU\\CVL\\bibl\\10003=Т. 1"),
    QStringLiteral("  RU\\CVL\\bibl\\10004=Т. 2"),
    QStringLiteral("  RU\\CVL\\bibl\\10005=Т. 3"),
    QStringLiteral("RU\\CVL\\bibl\\10006=Математический анализ"),
    QStringLiteral("RU\\CVL\\bibl\\10007=Библиотечное дело"),
    QStringLiteral("RU\\CVL\\bibl\\10008=Краеведческий сборник"),
    QStringLiteral("RU\\CVL\\bibl\\10009=География России"),
    QStringLiteral("RU\\CVL\\bibl\\10010=Стихотворения и поэмы"),
    QStringLiteral("RU\\CVL\\bibl\\10011=Лекции по механике"),
};
const QString Cp1251Leader = QStringLiteral("01357nam0 2200253 i 450 ");

// One ISO 2709 record in windows-1251 (fields 001, 461 $1 001<link> unless link is empty, and
// 200 $a): the directory counts bytes.
QByteArray cp1251Record(const QByteArray &id, const QByteArray &link, const QByteArray &title)
{
    QList<std::pair<QByteArray, QByteArray>> fields{{"001", id}};
    if (!link.isEmpty())
        fields.append({"461", "#0\x1F" "1001" + link});
    fields.append({"200", "1#\x1F" "a" + title});
    return IsoRecordBytes(fields);
}


// Records chain-1 .. chain-count, each the 461 parent of the next, titled "Звено N".
QByteArray cp1251Chain(int count)
{
    QByteArray bytes;
    for (int i = 1; i <= count; ++i) {
        bytes += cp1251Record("chain-" + QByteArray::number(i), i > 1 ? "chain-" + QByteArray::number(i - 1) : QByteArray(),
                              "\xC7\xE2\xE5\xED\xEE " + QByteArray::number(i));
    }
    return bytes;
}

class WindowOpenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MessageBox::setDefaultAnswer(MessageBox::Answer::Ok);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window.isStartupPending(); }, 5000));
        // The field names of the repository's reference lists, whatever the first tick found
        // beside the test executable.
        ReferenceLists &lists = window.session().referenceLists();
        lists.setDataFolder(ReferenceDir);
        ASSERT_GT(lists.LoadReferenceLists(), 100);

        // The record options at their designed defaults, whatever a settings file beside the
        // test executable holds.
        find<QCheckBox>("CB_Tree_AutoExpand")->setChecked(false);
        find<QCheckBox>("CB_SGBR_AutoSize")->setChecked(true);
        find<QCheckBox>("CB_SGBR_YesSorted_Code")->setChecked(true);
        find<QSpinBox>("SE_FieldName_MaxSize")->setValue(0);
        find<QSpinBox>("SE_FieldName_MaxWidth")->setValue(100);

        ASSERT_TRUE(folder.isValid());
        for (const QString &name : {Cp1251, Utf8, Malformed})
            writeFile(name, sampleBytes(name));
        showFolder();
    }

    template <typename T>
    T *find(const char *name) { return part<T>(&window, name); }

    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(QDir(folder.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    void showFolder() { find<DirectoryListBox>("DirectoryListBox1")->setDirectory(folder.path()); }

    // A click of the mouse on the file's line in FileListBox1.
    void clickFile(const QString &name)
    {
        auto *files = find<FileListBox>("FileListBox1");
        const QList<QListWidgetItem *> found = files->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        files->scrollToItem(found.first());
        files->doItemsLayout();
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(found.first()).center());
    }

    void clickNode(const QModelIndex &node)
    {
        auto *tree = find<QTreeView>("Tree_BR");
        tree->scrollTo(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(node).center());
    }

    // The index of the node whose caption is caption, searched in tree order.
    QModelIndex node(const QString &caption, const QModelIndex &parent = {})
    {
        const QAbstractItemModel *model = find<QTreeView>("Tree_BR")->model();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (index.data().toString() == caption)
                return index;
            const QModelIndex inner = node(caption, index);
            if (inner.isValid())
                return inner;
        }
        return {};
    }

    QStringList tree() { return treeLines(find<QTreeView>("Tree_BR")->model()); }
    QString counter() { return find<QLabel>("Label_TreeCount")->text(); }
    QAbstractItemModel *grid() { return find<QTableView>("SG_BR")->model(); }
    QString detail() { return find<QPlainTextEdit>("Memo_BR_Field")->toPlainText(); }
    QString fileText() { return find<FileTextView>("Memo_Files")->text().toString(); }
    // The Value of the grid row whose code is code, or a null text.
    QString gridValue(const QString &code)
    {
        for (int row = 0; row < grid()->rowCount(); ++row) {
            if (grid()->index(row, RecordGrid::Code).data().toString() == code)
                return grid()->index(row, RecordGrid::Value).data().toString();
        }
        return {};
    }

    HookReset hooks;
    MainWindow window;
    QTemporaryDir folder;
};

} // namespace

TEST_F(WindowOpenTest, ChoosingAnotherCharacterSetReadsTheOpenFileAgainInIt)
{
    find<QCheckBox>("CB_EncodingAutodetect")->setChecked(false);
    auto *sets = find<QComboBox>("CB_CharSet");
    ASSERT_EQ(sets->currentIndex(), 0) << "windows-1251";
    clickFile(Cp1251);
    const QString title = gridValue(QStringLiteral("200"));
    ASSERT_TRUE(title.contains(QStringLiteral("География России"))) << title.toStdString();

    const int koi8r = sets->findText(QStringLiteral("ASCII: koi8r"));
    ASSERT_GE(koi8r, 0);
    sets->setCurrentIndex(koi8r);
    emit sets->activated(koi8r);
    EXPECT_FALSE(gridValue(QStringLiteral("200")).contains(QStringLiteral("География"))) << "read again in KOI8-R";
    EXPECT_EQ(counter(), QStringLiteral("Кол-во записей = 12"));
}

TEST_F(WindowOpenTest, EndAndHomeInTheGridGoToTheLastAndTheFirstRow)
{
    clickFile(Cp1251);
    auto *view = find<QTableView>("SG_BR");
    ASSERT_EQ(grid()->rowCount(), 20);
    view->setFocus();
    view->setCurrentIndex(grid()->index(3, RecordGrid::Value));
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(view->currentIndex().row(), 19);
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(view->currentIndex().row(), 0);
}

TEST_F(WindowOpenTest, TheFindRowsScopeListHoldsOnlyScopesInTheRowsFont)
{
    auto *scope = find<QComboBox>("ComboBox_FindScope");
    EXPECT_TRUE(scope->currentText().isEmpty()) << "every field at first";
    ASSERT_GT(scope->count(), 0);
    for (int item = 0; item < scope->count(); ++item)
        EXPECT_FALSE(scope->itemText(item).isEmpty()) << item;
    EXPECT_EQ(scope->view()->font(), find<QLineEdit>("Edit_Find")->font());
}

TEST_F(WindowOpenTest, ClickInTheFileListOpensTheFileAndShowsItsFirstRecord)
{
    clickFile(Cp1251);

    EXPECT_EQ(counter(), QStringLiteral("Кол-во записей = 12"));
    EXPECT_EQ(tree(), Cp1251Tree);
    auto *treeView = find<QTreeView>("Tree_BR");
    EXPECT_EQ(treeView->currentIndex(), treeView->model()->index(0, 0)) << "the first node is selected";
    EXPECT_EQ(find<QLabel>("Label_RecordFormat")->text(), QStringLiteral("RUSMARC/UNIMARC, библиографическая запись"));

    EXPECT_EQ(gridTitles(grid()), (QStringList{"№", "Название", "Код", "Инд", "Значение"}));
    ASSERT_EQ(grid()->rowCount(), 20);
    EXPECT_EQ(gridRow(grid(), 0), (QStringList{"0", "Маркер", "000", "", Cp1251Leader}));
    EXPECT_EQ(gridRow(grid(), 1), (QStringList{"1", "Идентификатор записи", "001", "", "RU\\CVL\\bibl\\10000"}));
    EXPECT_EQ(gridRow(grid(), 7), (QStringList{"7", "Заглавие и сведения об ответственности", "200", "1#",
                                               "$aГеография России$eучебник для вузов$fИ. Н. Орлов"}));
    EXPECT_EQ(find<QLabel>("SG_BR_Count")->text(), QStringLiteral("Кол-во строк = 20"));
    EXPECT_EQ(detail(), Cp1251Leader);

    // The busy state is over: white tables, the file group enabled, the gauge full.
    EXPECT_EQ(BoxColour(treeView), White);
    EXPECT_EQ(BoxColour(find<QTableView>("SG_BR")), White);
    EXPECT_TRUE(find<QGroupBox>("GroupBox_Files")->isEnabled());
    EXPECT_EQ(find<QProgressBar>("Gauge1")->value(), 100);
    EXPECT_EQ(find<QLabel>("Label_ProgressWhat")->text(), QStringLiteral("Готово  "));
    EXPECT_TRUE(MessageBox::shown().isEmpty());

    // The record grid's columns are fitted: the Name column has the maximum width, none hidden.
    auto *gridView = find<QTableView>("SG_BR");
    EXPECT_EQ(gridView->columnWidth(RecordGrid::Name), 100);
    for (int column = 0; column < RecordGrid::ColumnCount; ++column) {
        EXPECT_FALSE(gridView->isColumnHidden(column)) << column;
        EXPECT_EQ(gridView->columnWidth(column), window.session().grid().columnWidth(column)) << column;
    }
}

TEST_F(WindowOpenTest, ArrowKeysAndClicksInTheGridShowTheRowsValueInTheDetailPane)
{
    clickFile(Cp1251);
    auto *gridView = find<QTableView>("SG_BR");
    gridView->setFocus();
    QTest::keyClick(gridView, Qt::Key_Down);
    EXPECT_EQ(detail(), QStringLiteral("RU\\CVL\\bibl\\10000"));
    EXPECT_EQ(window.session().grid().currentRow(), 2);
    QTest::keyClick(gridView, Qt::Key_Down);
    EXPECT_EQ(detail(), QStringLiteral("20150202095233.0"));

    // A click on any column of a row shows that row's value.
    const QModelIndex isbnName = grid()->index(3, RecordGrid::Name);
    QTest::mouseClick(gridView->viewport(), Qt::LeftButton, {}, gridView->visualRect(isbnName).center());
    EXPECT_EQ(detail(), QStringLiteral("$a978-5-9325-9572-9$d1689 руб."));

    // A new show makes the leader row current again.
    find<QToolButton>("SpeedButton_BiblRefresh")->click();
    EXPECT_EQ(detail(), Cp1251Leader);
    EXPECT_EQ(gridView->currentIndex().row(), 0);

    // No current row: the detail pane is empty.
    gridView->setCurrentIndex(QModelIndex());
    EXPECT_TRUE(detail().isEmpty());
}

TEST_F(WindowOpenTest, ClicksAndKeysInTheTreeShowTheSelectedRecord)
{
    clickFile(Cp1251);
    auto *treeView = find<QTreeView>("Tree_BR");
    treeView->expandAll();

    clickNode(node(QStringLiteral("RU\\CVL\\bibl\\10004=Т. 2")));
    EXPECT_EQ(gridValue(QStringLiteral("001")), QStringLiteral("RU\\CVL\\bibl\\10004"));
    EXPECT_TRUE(gridValue(QStringLiteral("461")).startsWith(QStringLiteral("$1001RU\\CVL\\bibl\\10002$1")));
    EXPECT_EQ(window.session().selectedNode(), RecordTreeModel::nodeOf(treeView->currentIndex()));

    // A key released in the tree shows the node that is then selected.
    treeView->setFocus();
    QTest::keyClick(treeView, Qt::Key_Down);
    EXPECT_EQ(gridValue(QStringLiteral("001")), QStringLiteral("RU\\CVL\\bibl\\10005"));

    // The record's field names follow CB_FieldName_Show at once.
    auto *names = find<QCheckBox>("CB_FieldName_Show");
    names->click();
    EXPECT_EQ(gridValue(QStringLiteral("001")), QStringLiteral("RU\\CVL\\bibl\\10005"));
    EXPECT_TRUE(gridRow(grid(), 1)[RecordGrid::Name].isEmpty());
    EXPECT_TRUE(find<QTableView>("SG_BR")->isColumnHidden(RecordGrid::Name)) << "width 0 hides the column";
    names->click();
    EXPECT_EQ(gridRow(grid(), 1)[RecordGrid::Name], QStringLiteral("Идентификатор записи"));
    EXPECT_FALSE(find<QTableView>("SG_BR")->isColumnHidden(RecordGrid::Name));

    // Sorting by code takes effect at the next show: the fields in their data order first,
    // then in ascending tag order.
    find<QCheckBox>("CB_SGBR_YesSorted_Code")->setChecked(false);
    find<QToolButton>("SpeedButton_BiblRefresh")->click();
    const auto tags = [this] {
        QStringList codes;
        for (int row = 1; row < grid()->rowCount(); ++row)
            codes.append(grid()->index(row, RecordGrid::Code).data().toString());
        return codes;
    };
    QStringList sorted = tags();
    std::sort(sorted.begin(), sorted.end());
    find<QCheckBox>("CB_SGBR_YesSorted_Code")->setChecked(true);
    find<QToolButton>("SpeedButton_BiblRefresh")->click();
    EXPECT_EQ(tags(), sorted);
}

TEST_F(WindowOpenTest, OpenAndTreeRefreshReReadTheFileAndRebuildFromScratch)
{
    clickFile(Cp1251);
    clickNode(node(QStringLiteral("RU\\CVL\\bibl\\10006=Математический анализ")));
    ASSERT_EQ(gridValue(QStringLiteral("001")), QStringLiteral("RU\\CVL\\bibl\\10006"));

    // The same name now holds the UTF-8 sample: "Открыть" reads it anew.
    writeFile(Cp1251, sampleBytes(Utf8));
    find<QAction>("N2_FileOpen")->trigger();
    EXPECT_EQ(counter(), QStringLiteral("Кол-во записей = 12"));
    ASSERT_FALSE(tree().isEmpty());
    EXPECT_EQ(tree().first(), QStringLiteral("RU\\CVL\\bibl\\10000=Стихотворения и поэмы"));
    EXPECT_EQ(gridValue(QStringLiteral("001")), QStringLiteral("RU\\CVL\\bibl\\10000"));
    EXPECT_EQ(find<QComboBox>("CB_CharSet")->currentText(), QStringLiteral("UTF-8"));

    // And the refresh button of the tree reads the windows-1251 bytes back.
    writeFile(Cp1251, sampleBytes(Cp1251));
    clickNode(node(QStringLiteral("RU\\CVL\\bibl\\10006=Экономика предприятия")));
    find<QToolButton>("SpeedButton_TreeRefresh")->click();
    EXPECT_EQ(tree(), Cp1251Tree);
    EXPECT_EQ(gridValue(QStringLiteral("001")), QStringLiteral("RU\\CVL\\bibl\\10000"));
    EXPECT_EQ(find<QComboBox>("CB_CharSet")->currentText(), QStringLiteral("ASCII: windows-1251"));
    EXPECT_EQ(detail(), Cp1251Leader);
}

TEST_F(WindowOpenTest, FileTextIsPutIntoItsPaneOnlyWhenTheTabIsShown)
{
    clickFile(Cp1251);
    auto *pages = find<QTabWidget>("PageControl2");
    EXPECT_EQ(pages->currentIndex(), 0) << "a full open does not change the page";
    EXPECT_TRUE(fileText().isEmpty()) << "the hidden pane is filled when it is shown";
    pages->setCurrentIndex(1);
    EXPECT_EQ(fileText(), window.session().fileText().toString());
    EXPECT_TRUE(find<FileTextView>("Memo_Files")->text().sharesStorageWith(window.session().fileText()))
        << "shared, not copied";
    EXPECT_TRUE(fileText().startsWith(Cp1251Leader));
    EXPECT_TRUE(fileText().contains(QStringLiteral("Собрание сочинений")));

    // With the tab shown, the next file's text comes at once.
    clickFile(Utf8);
    EXPECT_TRUE(fileText().contains(QStringLiteral("Стихотворения и поэмы")));
}

TEST_F(WindowOpenTest, WithoutAutoViewOnlyTheTextIsLoadedAndItsTabShown)
{
    clickFile(Cp1251);
    ASSERT_EQ(counter(), QStringLiteral("Кол-во записей = 12"));
    find<QCheckBox>("CB_YesAutoViewFile")->setChecked(false);

    clickFile(Utf8);
    EXPECT_EQ(find<QTabWidget>("PageControl2")->currentIndex(), 1);
    EXPECT_TRUE(fileText().contains(QStringLiteral("Стихотворения и поэмы")));
    EXPECT_EQ(counter(), QStringLiteral("Кол-во записей = 0"));
    EXPECT_TRUE(tree().isEmpty());
    EXPECT_EQ(find<QLabel>("SG_BR_Count")->text(), QStringLiteral("Кол-во строк = 0"));
    ASSERT_EQ(grid()->rowCount(), 1);
    EXPECT_EQ(gridRow(grid(), 0), (QStringList{"", "", "", "", ""}));
    EXPECT_EQ(window.session().catalogue().rowCount(), 2) << "title row and one empty row";
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_F(WindowOpenTest, FileRemovedAfterListingLeavesTheWindowEmptyWithoutAMessage)
{
    clickFile(Cp1251);
    ASSERT_EQ(counter(), QStringLiteral("Кол-во записей = 12"));
    ASSERT_TRUE(QFile::remove(QDir(folder.path()).filePath(Utf8)));

    clickFile(Utf8);
    EXPECT_EQ(counter(), QStringLiteral("Кол-во записей = 0"));
    EXPECT_TRUE(tree().isEmpty());
    EXPECT_EQ(grid()->rowCount(), 1);
    EXPECT_EQ(find<QLabel>("SG_BR_Count")->text(), QStringLiteral("Кол-во строк = 0"));
    EXPECT_TRUE(detail().isEmpty());
    EXPECT_TRUE(find<QLabel>("Label_RecordFormat")->text().isEmpty()) << "no record shown";
    EXPECT_TRUE(window.session().fileText().isEmpty());
    EXPECT_EQ(find<QProgressBar>("Gauge1")->value(), 0);
    EXPECT_EQ(find<QLabel>("Label_ProgressWhat")->text(), QStringLiteral("Открытие файла  "));
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_TRUE(find<QGroupBox>("GroupBox_Files")->isEnabled());
    EXPECT_EQ(BoxColour(find<QTreeView>("Tree_BR")), White);
}

TEST_F(WindowOpenTest, TextCutAtANulIsToldInTheStageLabel)
{
    // A NUL in the sixth record: the text ends there, as the buffer's rule has it, five records
    // are shown, and the stage label says where the text was cut and how much is not shown.
    QByteArray bytes = sampleBytes(Cp1251);
    qsizetype nul = -1;
    for (int record = 0; record < 5; ++record)
        nul = bytes.indexOf('\x1D', nul + 1);
    ASSERT_GT(nul, 0);
    nul += 10;
    bytes[nul] = '\0';
    writeFile(QStringLiteral("cut.iso"), bytes);
    showFolder();
    const int toolsWidth = find<QWidget>("Panel6")->minimumSizeHint().width();

    clickFile(QStringLiteral("cut.iso"));
    EXPECT_EQ(counter(), QStringLiteral("Кол-во записей = 5"));
    // The long account is clipped in the label, never widening the window, and told whole in
    // its tip.
    EXPECT_EQ(find<QWidget>("Panel6")->minimumSizeHint().width(), toolsWidth);
    EXPECT_EQ(find<QLabel>("Label_ProgressWhat")->toolTip(), find<QLabel>("Label_ProgressWhat")->text());
    EXPECT_EQ(window.session().fileText().size(), nul);
    EXPECT_EQ(find<QLabel>("Label_ProgressWhat")->text(),
              QStringLiteral("Текст обрезан на нулевом байте %1: не показано %2 байт")
                  .arg(nul)
                  .arg(bytes.size() - nul));
    EXPECT_TRUE(MessageBox::shown().isEmpty());

    // A whole file ends with the open's last stage again; the text-only view tells the cut too.
    clickFile(Cp1251);
    EXPECT_EQ(find<QLabel>("Label_ProgressWhat")->text(), QStringLiteral("Готово  "));
    find<QCheckBox>("CB_YesAutoViewFile")->setChecked(false);
    clickFile(QStringLiteral("cut.iso"));
    EXPECT_TRUE(find<QLabel>("Label_ProgressWhat")->text().contains(QStringLiteral("обрезан")));
}

TEST_F(WindowOpenTest, CharacterSetWidgetsAndTheirStateMoveTogether)
{
    auto *autodetect = find<QCheckBox>("CB_EncodingAutodetect");
    auto *yesCodePage = find<QCheckBox>("CB_YesCodePage");
    auto *codePage = find<QSpinBox>("SE_CodePage");
    auto *charSet = find<QComboBox>("CB_CharSet");
    const CharsetOptions &options = window.session().charsetOptions();

    autodetect->click();
    EXPECT_FALSE(options.autodetect());
    EXPECT_TRUE(yesCodePage->isEnabled() && codePage->isEnabled() && charSet->isEnabled());
    EXPECT_EQ(BoxColour(charSet), White);

    // The user's choice in the list (a key on the closed list) reaches the state.
    charSet->setFocus();
    QTest::keyClick(charSet, Qt::Key_Down);
    EXPECT_EQ(charSet->currentIndex(), 1);
    EXPECT_EQ(options.charSetIndex(), 1);

    yesCodePage->click();
    EXPECT_TRUE(options.useCodePage());
    EXPECT_FALSE(charSet->isEnabled());
    EXPECT_EQ(BoxColour(charSet), Silver);
    EXPECT_EQ(BoxColour(codePage), White);
    codePage->setValue(866);
    EXPECT_EQ(options.codePage(), 866);

    // Checking the detection again unchecks and disables the code page box.
    autodetect->click();
    EXPECT_TRUE(options.autodetect());
    EXPECT_FALSE(options.useCodePage());
    EXPECT_FALSE(yesCodePage->isChecked());
    EXPECT_FALSE(yesCodePage->isEnabled() || codePage->isEnabled() || charSet->isEnabled());
    EXPECT_EQ(BoxColour(codePage), Silver);
    EXPECT_EQ(charSet->currentIndex(), 1) << "the list keeps its entry";

    // The detection of an open shows its entry in the list.
    clickFile(Cp1251);
    EXPECT_EQ(charSet->currentIndex(), 0);
    EXPECT_EQ(options.charSetIndex(), 0);
}

TEST_F(WindowOpenTest, ChosenCharacterSetDecidesHowTheFileIsRead)
{
    find<QCheckBox>("CB_EncodingAutodetect")->click();
    auto *charSet = find<QComboBox>("CB_CharSet");
    ASSERT_EQ(charSet->currentIndex(), 0);

    // The UTF-8 file read as windows-1251: its directory counts bytes, so the titles decode but
    // come out as pairs of Cyrillic letters.
    clickFile(Utf8);
    ASSERT_FALSE(tree().isEmpty());
    EXPECT_NE(tree().first(), QStringLiteral("RU\\CVL\\bibl\\10000=Стихотворения и поэмы"));

    charSet->setFocus();
    QTest::keyClick(charSet, Qt::Key_Down); // UTF-8
    clickFile(Utf8);
    ASSERT_FALSE(tree().isEmpty());
    EXPECT_EQ(tree().first(), QStringLiteral("RU\\CVL\\bibl\\10000=Стихотворения и поэмы"));
}

TEST_F(WindowOpenTest, MalformedRecordIsReportedWithAnOfferToSkipTheRest)
{
    clickFile(Malformed);
    const QList<MessageBox::Shown> shown = MessageBox::shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("Списки не равны"));
    EXPECT_TRUE(shown[0].offeredSkip);
    EXPECT_EQ(counter(), QStringLiteral("Кол-во записей = 4"));
    EXPECT_EQ(window.session().catalogue().rowCount(), 4 + 2) << "the broken record gets no row";
}

TEST_F(WindowOpenTest, SkippingTheRestOfTheMessagesLastsForOneBuild)
{
    // Twenty copies of the malformed sample: twenty broken records.
    QByteArray many;
    for (int i = 0; i < 20; ++i)
        many += sampleBytes(Malformed);
    writeFile(QStringLiteral("many-broken.iso"), many);
    showFolder();

    MessageBox::enqueueAnswer(MessageBox::Answer::SkipRest);
    clickFile(QStringLiteral("many-broken.iso"));
    EXPECT_EQ(MessageBox::shown().size(), 1) << "the first answer skipped the other nineteen";
    EXPECT_EQ(window.session().catalogue().rowCount(), 80 + 2);

    // The next build asks again, and OK answers keep every message.
    find<QAction>("N2_FileOpen")->trigger();
    EXPECT_EQ(MessageBox::shown().size(), 1 + 20);
}

namespace {

// What a command given in the middle of a build found, and did.
struct HeldBack
{
    bool ran = false;
    bool busy = false;
    QString stage;
};

// Every command that would reset the tables, given as if by the user at that moment.
void giveEveryResettingCommand(MainWindow &window, FileListBox *files, const QString &otherFile)
{
    files->setCurrentRow(files->row(files->findItems(otherFile, Qt::MatchExactly).first()));
    window.FileListBox1Click();
    part<QAction>(&window, "N2_FileOpen")->trigger();
    part<QToolButton>(&window, "SpeedButton_TreeRefresh")->click();
    part<QToolButton>(&window, "SpeedButton_BiblRefresh")->click();
    window.Tree_BRClick();
}

} // namespace

TEST_F(WindowOpenTest, CommandsArrivingWhileAFileOpensAreHeldBack)
{
    // Copies of the sample with its identifiers: the volumes all go below the first set record.
    QByteArray big;
    for (int i = 0; i < 50; ++i)
        big += sampleBytes(Cp1251);
    writeFile(QStringLiteral("big.iso"), big);
    showFolder();
    clickFile(Cp1251);
    ASSERT_EQ(counter(), QStringLiteral("Кол-во записей = 12"));

    // The window's events run while the file opens on its own thread: the first one comes
    // inside the open.
    int turnsWhileBusy = 0;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] { turnsWhileBusy += window.isBusy() ? 1 : 0; });
    turns.start();
    auto *files = find<FileListBox>("FileListBox1");
    HeldBack meanwhile;
    QTimer::singleShot(0, &window, [&] {
        meanwhile = {true, window.isBusy(), find<QLabel>("Label_ProgressWhat")->text()};
        giveEveryResettingCommand(window, files, Utf8);
    });
    clickFile(QStringLiteral("big.iso"));

    ASSERT_TRUE(meanwhile.ran);
    EXPECT_TRUE(meanwhile.busy) << "the commands came while the file opened";
    EXPECT_FALSE(meanwhile.stage.isEmpty());
    turns.stop();
    EXPECT_GT(turnsWhileBusy, 10) << "events ran throughout the open";
    EXPECT_FALSE(window.isBusy());
    // The build went to its end for the file first chosen.
    EXPECT_EQ(counter(), QStringLiteral("Кол-во записей = %1").arg(12 * 50));
    EXPECT_EQ(window.session().catalogue().rowCount(), 12 * 50 + 2);
    EXPECT_EQ(find<QTreeView>("Tree_BR")->model()->rowCount(), 9 * 50);
    EXPECT_EQ(gridValue(QStringLiteral("001")), QStringLiteral("RU\\CVL\\bibl\\10000"));
    EXPECT_EQ(find<QLabel>("Label_ProgressWhat")->text(), QStringLiteral("Готово  "));
    EXPECT_EQ(find<QProgressBar>("Gauge1")->value(), 100);
    EXPECT_TRUE(find<QGroupBox>("GroupBox_Files")->isEnabled());

    // Once it is over, the commands work again.
    find<QAction>("N2_FileOpen")->trigger();
    EXPECT_EQ(tree().first(), QStringLiteral("RU\\CVL\\bibl\\10000=Стихотворения и поэмы"));
}

TEST_F(WindowOpenTest, OptionsChangedWhileAFileOpensHoldForTheRecordShownAtItsEnd)
{
    // The options were read when the open started: a box checked while a file opened left the
    // record shown at its end contradicting it until a refresh.
    const QByteArray record = IsoRecordBytes({{"200", "1#\x1F" "a\xC7\xE0\xE3\xEB\xE0\xE2\xE8\xE5"},
                                            {"001", "ID-1"},
                                            {"101", "0#\x1F" "arus"}});
    writeFile(QStringLiteral("unordered.iso"), record + record);
    showFolder();
    const auto column = [this](int c) {
        QStringList cells;
        for (int row = 0; row < grid()->rowCount(); ++row)
            cells.append(grid()->index(row, c).data().toString());
        return cells;
    };
    const struct
    {
        const char *what;
        std::function<void()> change;
        std::function<void()> check;
    } cases[] = {
        {"names hidden", [&] { find<QCheckBox>("CB_FieldName_Show")->setChecked(false); },
         [&] { EXPECT_EQ(column(RecordGrid::Name), QStringList(4, QString())); }},
        {"fields in record order", [&] { find<QCheckBox>("CB_SGBR_YesSorted_Code")->setChecked(false); },
         [&] { EXPECT_EQ(column(RecordGrid::Code), QStringList({"000", "200", "001", "101"})); }},
        {"names cut", [&] { find<QSpinBox>("SE_FieldName_MaxSize")->setValue(4); },
         [&] {
             const QStringList names = column(RecordGrid::Name);
             EXPECT_EQ(names.mid(1), QStringList({"Иден", "Язык", "Загл"})) << names.join(u'|').toStdString();
         }},
        {"name column width", [&] { find<QSpinBox>("SE_FieldName_MaxWidth")->setValue(77); },
         [&] { EXPECT_EQ(find<QTableView>("SG_BR")->columnWidth(RecordGrid::Name), 77); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        find<QCheckBox>("CB_FieldName_Show")->setChecked(true);
        bool changed = false;
        // The file has no field 100: its detection shows a message while it opens.
        MessageBox::setWhileShown([&](const QString &) {
            EXPECT_TRUE(window.isBusy());
            if (!std::exchange(changed, true))
                c.change();
        });
        clickFile(QStringLiteral("unordered.iso"));
        MessageBox::setWhileShown({});
        ASSERT_TRUE(changed);
        EXPECT_EQ(counter(), QStringLiteral("Кол-во записей = 2"));
        c.check();
    }
}

TEST_F(WindowOpenTest, TheNamesByFormatBoxChoosesTheListsThatNameAMarc21Record)
{
    writeFile(QStringLiteral("marc21.iso"),
              IsoRecordBytes({{"001", "ocm00000001"},
                            {"008", "970602s1954    xx            000 0 eng d"},
                            {"100", "1 \x1F" "aSmith, John"},
                            {"245", "10\x1F" "aTitle"},
                            {"300", "  \x1F" "a200 p."}}));
    showFolder();
    const auto nameOf = [this](const QString &code) {
        for (int row = 0; row < grid()->rowCount(); ++row) {
            if (grid()->index(row, RecordGrid::Code).data().toString() == code)
                return grid()->index(row, RecordGrid::Name).data().toString();
        }
        return QStringLiteral("<no row>");
    };
    auto *byFormat = find<QCheckBox>("CB_FieldName_ByFormat");
    byFormat->setChecked(true);
    clickFile(QStringLiteral("marc21.iso"));
    ASSERT_EQ(counter(), QStringLiteral("Кол-во записей = 1"));
    EXPECT_EQ(nameOf(QStringLiteral("100")), QStringLiteral("Основная точка доступа — имя лица"));
    EXPECT_EQ(nameOf(QStringLiteral("245")), QStringLiteral("Сведения о заглавии"));
    EXPECT_EQ(nameOf(QStringLiteral("300")), QStringLiteral("Физическая характеристика"));

    // A click shows the record again at once, named by the RUSMARC lists as every record was.
    byFormat->click();
    ASSERT_FALSE(byFormat->isChecked());
    EXPECT_EQ(nameOf(QStringLiteral("100")), QStringLiteral("Данные общей обработки"));
    EXPECT_EQ(nameOf(QStringLiteral("245")), QString());
    EXPECT_EQ(nameOf(QStringLiteral("300")), QStringLiteral("Общие примечания"));

    byFormat->click();
    EXPECT_EQ(nameOf(QStringLiteral("300")), QStringLiteral("Физическая характеристика"));
}

TEST_F(WindowOpenTest, ACancelledOpenLeavesTheTablesEmptyAndTheFileAsItWas)
{
    // Nothing could stop an open: a user who chose the wrong big file had to wait it out.
    const QByteArray record = IsoRecordBytes({{"001", "ID-1"}, {"200", "1#\x1F" "aT"}});
    QByteArray bytes;
    for (int i = 0; i < 50; ++i)
        bytes += record;
    writeFile(QStringLiteral("no100.iso"), bytes);
    showFolder();
    const struct
    {
        const char *what;
        std::function<void()> cancel;
        bool textOnly;
    } cases[] = {
        {"the button", [&] { find<QToolButton>("SpeedButton_OpenCancel")->click(); }, false},
        {"Esc", [&] { QTest::keyClick(&window, Qt::Key_Escape); }, false},
        {"the button, text only", [&] { find<QToolButton>("SpeedButton_OpenCancel")->click(); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        find<QCheckBox>("CB_YesAutoViewFile")->setChecked(true);
        clickFile(Cp1251);
        ASSERT_EQ(counter(), QStringLiteral("Кол-во записей = 12"));
        EXPECT_FALSE(find<QToolButton>("SpeedButton_OpenCancel")->isEnabled()) << "no open to cancel";

        bool asked = false;
        find<QCheckBox>("CB_YesAutoViewFile")->setChecked(!c.textOnly);
        // The file has no field 100: its detection shows a message while it opens. A cancel
        // given while the box is up holds once it is closed.
        MessageBox::setWhileShown([&](const QString &) {
            if (std::exchange(asked, true))
                return;
            EXPECT_TRUE(find<QToolButton>("SpeedButton_OpenCancel")->isEnabled());
            c.cancel();
        });
        clickFile(QStringLiteral("no100.iso"));
        MessageBox::setWhileShown({});
        ASSERT_TRUE(asked);

        EXPECT_EQ(counter(), QStringLiteral("Кол-во записей = 0"));
        EXPECT_TRUE(tree().isEmpty());
        EXPECT_EQ(window.session().catalogue().recordCount(), 0);
        EXPECT_TRUE(window.session().fileText().isEmpty());
        EXPECT_EQ(find<QLabel>("SG_BR_Count")->text(), QStringLiteral("Кол-во строк = 0"));
        EXPECT_EQ(find<QLabel>("Label_ProgressWhat")->text(), QStringLiteral("Открытие файла прервано"));
        EXPECT_EQ(find<QProgressBar>("Gauge1")->value(), 0);
        EXPECT_FALSE(window.isBusy());
        EXPECT_FALSE(find<QToolButton>("SpeedButton_OpenCancel")->isEnabled());
        EXPECT_TRUE(find<QGroupBox>("GroupBox_Files")->isEnabled());
        EXPECT_EQ(BoxColour(find<QTreeView>("Tree_BR")), White);
        QFile file(QDir(folder.path()).filePath(QStringLiteral("no100.iso")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes);

        // The next open goes its whole way.
        find<QCheckBox>("CB_YesAutoViewFile")->setChecked(true);
        clickFile(Cp1251);
        EXPECT_EQ(counter(), QStringLiteral("Кол-во записей = 12"));
        EXPECT_EQ(find<QLabel>("Label_ProgressWhat")->text(), QStringLiteral("Готово  "));
    }
}

TEST_F(WindowOpenTest, ClosingTheWindowWhileAFileOpensCancelsTheOpen)
{
    const QByteArray record = IsoRecordBytes({{"001", "ID-1"}, {"200", "1#\x1F" "aT"}});
    writeFile(QStringLiteral("no100.iso"), record + record);
    showFolder();
    bool closed = false;
    MessageBox::setWhileShown([&](const QString &) {
        if (!std::exchange(closed, true))
            window.close();
    });
    clickFile(QStringLiteral("no100.iso"));
    MessageBox::setWhileShown({});
    ASSERT_TRUE(closed);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(counter(), QStringLiteral("Кол-во записей = 0"));
    EXPECT_EQ(find<QLabel>("Label_ProgressWhat")->text(), QStringLiteral("Открытие файла прервано"));
    EXPECT_FALSE(window.isBusy());
}

// Closing the window during an export stopped the export without a word. The close asks; "no"
// keeps the window and lets the export end, "yes" stops it and nothing is written.
TEST_F(WindowOpenTest, ClosingTheWindowDuringAnExportAsksWhetherToStopIt)
{
    constexpr int Records = 20000;
    QByteArray many;
    for (int i = 0; i < Records; ++i)
        many += cp1251Record("ID-" + QByteArray::number(i), {}, "Запись");
    writeFile(QStringLiteral("many.iso"), many);
    showFolder();
    clickFile(QStringLiteral("many.iso"));
    ASSERT_EQ(counter(), QStringLiteral("Кол-во записей = %1").arg(Records));

    struct Case
    {
        MessageBox::Answer answer;
        bool closes;
        QString stage;
    };
    const Case cases[] = {
        {MessageBox::Answer::No, false, QStringLiteral("Записано записей: %1").arg(Records)},
        {MessageBox::Answer::Yes, true, QStringLiteral("Экспорт прерван")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.closes ? "yes" : "no");
        const QString name = c.closes ? QStringLiteral("stopped.mrk") : QStringLiteral("finished.mrk");
        const QString target = QDir(folder.path()).filePath(name);
        ExportFileDialog::enqueueAnswer(ExportFileDialog::Choice{target, ExportFormat::Mnemonic});
        MessageBox::resetTestHooks();
        MessageBox::setDefaultAnswer(MessageBox::Answer::Ok);
        MessageBox::enqueueAnswer(c.answer);
        bool exportingAtTheClose = false;
        // The first turn of the event loop comes while the export's worker writes.
        QTimer::singleShot(0, &window, [&] {
            exportingAtTheClose = window.isBusy();
            window.close();
        });
        find<QAction>("N6_ExportAllRecords")->trigger();
        ASSERT_TRUE(exportingAtTheClose);
        // Asked once, before anything else; an export that ends then reports its notes (the
        // records have no field 100).
        ASSERT_FALSE(MessageBox::shown().isEmpty());
        EXPECT_EQ(MessageBox::shown().first().text, QStringLiteral("Экспорт не закончен. Прервать его и закрыть окно?"));
        EXPECT_EQ(MessageBox::shown().size(), c.closes ? 1 : 2) << MessageBox::shown().last().text.left(100).toStdString();
        EXPECT_EQ(window.isVisible(), !c.closes);
        EXPECT_EQ(find<QLabel>("Label_ProgressWhat")->text(), c.stage);
        EXPECT_FALSE(window.isBusy());
        if (c.closes) {
            // Not even a part of it under another name.
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).filter(name), QStringList());
        } else {
            EXPECT_EQ(QString::fromUtf8(Testing::readFileBytes(target)).count(QStringLiteral("=LDR  ")), Records);
        }
    }
}

TEST_F(WindowOpenTest, APathNamedOnTheCommandLineOpensAsAClickInTheFileListWould)
{
    // Corvella FILE did nothing: the viewer could only be used through its own file browser.
    QDir(folder.path()).mkdir(QStringLiteral("inner"));
    const QString inner = QDir(folder.path()).filePath(QStringLiteral("inner"));
    QFile::copy(QDir(folder.path()).filePath(Cp1251), QDir(inner).filePath(QStringLiteral("from-elsewhere.mrc")));
    QFile::copy(QDir(folder.path()).filePath(Cp1251), QDir(inner).filePath(QStringLiteral("from-elsewhere.bin")));
    auto *files = find<FileListBox>("FileListBox1");
    auto *filter = find<FilterComboBox>("FilterComboBox1");
    showFolder();

    window.openOnStart(QDir(folder.path()).filePath(Cp1251));
    EXPECT_EQ(counter(), QStringLiteral("Кол-во записей = 12"));
    EXPECT_EQ(files->selectedPath(), QDir(folder.path()).filePath(Cp1251));
    EXPECT_EQ(filter->currentIndex(), 0) << "Файлы ISO lists it";

    // A file the chosen filter hides: the filter moves to the first entry that lists it.
    window.openOnStart(QDir(inner).filePath(QStringLiteral("from-elsewhere.mrc")));
    EXPECT_EQ(find<DirectoryListBox>("DirectoryListBox1")->directory(), inner);
    EXPECT_EQ(filter->currentText(), QStringLiteral("Файлы MARC"));
    EXPECT_EQ(files->mask(), filter->mask());
    EXPECT_EQ(files->selectedPath(), QDir(inner).filePath(QStringLiteral("from-elsewhere.mrc")));
    EXPECT_EQ(counter(), QStringLiteral("Кол-во записей = 12"));
    window.openOnStart(QDir(inner).filePath(QStringLiteral("from-elsewhere.bin")));
    EXPECT_EQ(filter->currentText(), QStringLiteral("Все файлы"));
    EXPECT_EQ(files->mask(), QStringLiteral("*.*"));
    EXPECT_EQ(files->selectedPath(), QDir(inner).filePath(QStringLiteral("from-elsewhere.bin")));

    // A folder is browsed; nothing opens.
    window.openOnStart(folder.path());
    EXPECT_EQ(find<DirectoryListBox>("DirectoryListBox1")->directory(), folder.path());
    EXPECT_TRUE(MessageBox::shown().isEmpty());

    // A path that names nothing is said, and nothing else changes.
    const QString missing = QDir(folder.path()).filePath(QStringLiteral("missing.iso"));
    window.openOnStart(missing);
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_TRUE(MessageBox::shown().first().text.contains(missing));
    EXPECT_EQ(counter(), QStringLiteral("Кол-во записей = 12"));

    // A file dropped on the window opens the same way; a drop of two files is refused.
    const auto drop = [&](const QStringList &paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &dropped);
        return enter.isAccepted();
    };
    EXPECT_FALSE(drop({QDir(folder.path()).filePath(Utf8), QDir(folder.path()).filePath(Cp1251)}));
    EXPECT_TRUE(files->selectedPath().isEmpty()) << "nothing chosen in the folder browsed last";
    EXPECT_TRUE(drop({QDir(folder.path()).filePath(Utf8)}));
    EXPECT_EQ(files->selectedPath(), QDir(folder.path()).filePath(Utf8));
    EXPECT_EQ(counter(), QStringLiteral("Кол-во записей = 12"));
    EXPECT_EQ(gridValue(QStringLiteral("001")), QStringLiteral("RU\\CVL\\bibl\\10000"));

    // File → "Открыть файл…" opens the file chosen in its dialog the same way; Cancel, nothing.
    OpenFileDialog::enqueueAnswer(QString());
    find<QAction>("N4_OpenFileDialog")->trigger();
    EXPECT_EQ(files->selectedPath(), QDir(folder.path()).filePath(Utf8));
    OpenFileDialog::enqueueAnswer(QDir(folder.path()).filePath(Cp1251));
    find<QAction>("N4_OpenFileDialog")->trigger();
    EXPECT_EQ(files->selectedPath(), QDir(folder.path()).filePath(Cp1251));
    EXPECT_EQ(gridValue(QStringLiteral("001")), QStringLiteral("RU\\CVL\\bibl\\10000"));
    EXPECT_EQ(find<QAction>("N4_OpenFileDialog")->shortcut(), QKeySequence(QKeySequence::Open));

    // Each file opened from outside is first in File → "Последние файлы", once; choosing one
    // there opens it the same way.
    auto *recent = find<QMenu>("N7_RecentFiles");
    emit recent->aboutToShow();
    QStringList listed;
    for (QAction *entry : recent->actions())
        listed.append(entry->text().section(u' ', 1));
    EXPECT_EQ(listed, (QStringList{QDir(folder.path()).filePath(Cp1251), QDir(folder.path()).filePath(Utf8),
                                   QDir(inner).filePath(QStringLiteral("from-elsewhere.bin")),
                                   QDir(inner).filePath(QStringLiteral("from-elsewhere.mrc"))}));
    ASSERT_EQ(recent->actions().size(), 4);
    recent->actions()[3]->trigger();
    EXPECT_EQ(files->selectedPath(), QDir(inner).filePath(QStringLiteral("from-elsewhere.mrc")));
    EXPECT_EQ(counter(), QStringLiteral("Кол-во записей = 12"));
    EXPECT_EQ(recent->actions()[0]->text().section(u' ', 1), QDir(inner).filePath(QStringLiteral("from-elsewhere.mrc")));
    EXPECT_EQ(recent->actions().size(), 4);

    // Named before the window has started, the file opens after the first tick's work.
    MainWindow starting;
    starting.openOnStart(QDir(folder.path()).filePath(Utf8));
    starting.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !starting.isStartupPending(); }, 5000));
    EXPECT_EQ(part<QLabel>(&starting, "Label_TreeCount")->text(), QStringLiteral("Кол-во записей = 12"));
    EXPECT_EQ(part<FileListBox>(&starting, "FileListBox1")->selectedPath(), QDir(folder.path()).filePath(Utf8));
}

TEST_F(WindowOpenTest, TheExportDialogIsTitledForOneRecordOrAllAndStartsWhereTheLastExportWent)
{
    clickFile(Cp1251);
    const QString elsewhere = QDir(folder.path()).filePath(QStringLiteral("exports"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ExportFileDialog::enqueueAnswer(ExportFileDialog::Choice{elsewhere + QStringLiteral("/one.xml"), ExportFormat::MarcXml});
    find<QAction>("N5_ExportRecord")->trigger();
    ExportFileDialog::enqueueAnswer(std::nullopt);
    find<QAction>("N6_ExportAllRecords")->trigger();

    const QList<ExportFileDialog::Asked> &asked = ExportFileDialog::asked();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].folder, QDir(folder.path()).absolutePath()) << "the first export starts beside the file";
    EXPECT_EQ(asked[1].folder, elsewhere) << "the next one where the last one went";
    // The dialog shown says which export it is for.
    for (const auto &[scope, title] : {std::pair{ExportScope::ShownRecord, QStringLiteral("Экспорт записи")},
                                       std::pair{ExportScope::AllRecords, QStringLiteral("Экспорт записей")}}) {
        const auto dialog = ExportFileDialog::makeDialog(&window, scope, asked[1].folder, asked[1].name);
        EXPECT_EQ(dialog->windowTitle(), title);
        EXPECT_EQ(dialog->directory().absolutePath(), elsewhere);
    }
}

TEST_F(WindowOpenTest, FileMenuExportsTheShownRecordOrEveryRecordInTheChosenFormat)
{
    auto *exportRecord = find<QAction>("N5_ExportRecord");
    auto *exportAll = find<QAction>("N6_ExportAllRecords");
    auto *fileMenu = find<QMenu>("N1_File");
    // With no file open there is nothing to export.
    emit fileMenu->aboutToShow();
    EXPECT_FALSE(exportRecord->isEnabled());
    EXPECT_FALSE(exportAll->isEnabled());

    clickFile(Cp1251);
    find<QTreeView>("Tree_BR")->expandAll();
    clickNode(node(QStringLiteral("RU\\CVL\\bibl\\10004=Т. 2")));
    emit fileMenu->aboutToShow();
    EXPECT_TRUE(exportRecord->isEnabled());
    EXPECT_TRUE(exportAll->isEnabled());
    const QByteArray before = sampleBytes(Cp1251);

    const QString one = QDir(folder.path()).filePath(QStringLiteral("one.xml"));
    ExportFileDialog::enqueueAnswer(ExportFileDialog::Choice{one, ExportFormat::MarcXml});
    exportRecord->trigger();
    QFile xml(one);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QString xmlText = QString::fromUtf8(xml.readAll());
    EXPECT_EQ(xmlText.count(QStringLiteral("<record>")), 1);
    EXPECT_TRUE(xmlText.contains(QStringLiteral("<controlfield tag=\"001\">RU\\CVL\\bibl\\10004</controlfield>"))) << xmlText.toStdString();
    EXPECT_EQ(find<QLabel>("Label_ProgressWhat")->text(), QStringLiteral("Записано записей: 1"));

    const QString all = QDir(folder.path()).filePath(QStringLiteral("all.mrk"));
    ExportFileDialog::enqueueAnswer(ExportFileDialog::Choice{all, ExportFormat::Mnemonic});
    exportAll->trigger();
    QFile mnemonic(all);
    ASSERT_TRUE(mnemonic.open(QIODevice::ReadOnly));
    const QString mnemonicText = QString::fromUtf8(mnemonic.readAll());
    EXPECT_EQ(mnemonicText.count(QStringLiteral("=LDR  ")), 12);
    EXPECT_TRUE(mnemonicText.contains(QStringLiteral("=200  1\\$aГеография России"))) << "decoded from windows-1251";
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << "nothing to report of the sample's records";

    // Cancel in the dialog writes nothing; the window and the file read stay as they were.
    ExportFileDialog::enqueueAnswer(std::nullopt);
    exportAll->trigger();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 5);
    EXPECT_EQ(gridValue(QStringLiteral("001")), QStringLiteral("RU\\CVL\\bibl\\10004"));
    QFile input(QDir(folder.path()).filePath(Cp1251));
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    EXPECT_EQ(input.readAll(), before);

    // Writing over the file that is open is refused with a message, which names it.
    ExportFileDialog::enqueueAnswer(ExportFileDialog::Choice{input.fileName(), ExportFormat::Iso2709Utf8});
    exportAll->trigger();
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_TRUE(MessageBox::shown().first().text.contains(input.fileName()));
    ASSERT_TRUE(input.seek(0));
    EXPECT_EQ(input.readAll(), before);
}

TEST_F(WindowOpenTest, ExportRefusesAFifoAFolderAndItsSourceByAnyNameAndAsksBeforeAnAddedExtensionReplacesAFile)
{
    clickFile(Cp1251);
    const QDir dir(folder.path());
    const QString source = dir.filePath(Cp1251);
    const QByteArray before = sampleBytes(Cp1251);
    const QString fifo = dir.filePath(QStringLiteral("fifo.xml"));
    ASSERT_TRUE(Corvella::Test::MakeFifo(fifo));
    const QString sub = dir.filePath(QStringLiteral("sub.xml"));
    ASSERT_TRUE(dir.mkdir(QStringLiteral("sub.xml")));
    const QString symlink = dir.filePath(QStringLiteral("symlink.mrc"));
    ASSERT_TRUE(QFile::link(source, symlink));
    const QString hardLink = dir.filePath(QStringLiteral("hardlink.mrc"));
    ASSERT_TRUE(Corvella::Test::MakeHardLink(source, hardLink));

    struct Case
    {
        QString path;
        QString message;
        Corvella::Test::FileKind kindAfter;
    };
    const Case cases[] = {
        {fifo, QStringLiteral("Не удалось записать файл \"%1\": это не обычный файл, а канал, устройство или сокет").arg(fifo),
         Corvella::Test::FileKind::Fifo},
        {sub, QStringLiteral("Не удалось записать файл \"%1\": это папка").arg(sub), Corvella::Test::FileKind::Folder},
        {symlink, QStringLiteral("Экспорт не пишет в файл, из которого читает: \"%1\"").arg(symlink),
         Corvella::Test::FileKind::Regular},
        {hardLink, QStringLiteral("Экспорт не пишет в файл, из которого читает: \"%1\"").arg(hardLink),
         Corvella::Test::FileKind::Regular},
    };
    auto *exportAll = find<QAction>("N6_ExportAllRecords");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        MessageBox::resetTestHooks();
        MessageBox::setDefaultAnswer(MessageBox::Answer::Ok);
        ExportFileDialog::enqueueAnswer(ExportFileDialog::Choice{c.path, ExportFormat::Iso2709Utf8});
        exportAll->trigger();
        ASSERT_EQ(MessageBox::shown().size(), 1);
        EXPECT_EQ(MessageBox::shown().first().text, c.message);
        EXPECT_EQ(Corvella::Test::KindAt(c.path), c.kindAfter);
    }
    QFile input(source);
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    EXPECT_EQ(input.readAll(), before);
    EXPECT_EQ(QFileInfo(hardLink).size(), before.size());

    // "report" given, ISO 2709 chosen: report.mrc is there, and the user is asked first.
    const QString report = dir.filePath(QStringLiteral("report"));
    const QString mrc = report + QStringLiteral(".mrc");
    writeFile(QStringLiteral("report.mrc"), "kept");
    const auto content = [&mrc] {
        QFile file(mrc);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    MessageBox::resetTestHooks();
    MessageBox::enqueueAnswer(MessageBox::Answer::No);
    ExportFileDialog::enqueueAnswer(ExportFileDialog::Choice{report, ExportFormat::Iso2709Utf8});
    exportAll->trigger();
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown().first().text, QStringLiteral("Файл \"%1\" уже существует. Заменить его?").arg(mrc));
    EXPECT_EQ(content(), "kept");
    EXPECT_FALSE(QFile::exists(report));

    MessageBox::resetTestHooks();
    MessageBox::enqueueAnswer(MessageBox::Answer::Yes);
    ExportFileDialog::enqueueAnswer(ExportFileDialog::Choice{report, ExportFormat::Iso2709Utf8});
    exportAll->trigger();
    EXPECT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(find<QLabel>("Label_ProgressWhat")->text(), QStringLiteral("Записано записей: 12"));
    EXPECT_GT(content().size(), 1000);
}

TEST_F(WindowOpenTest, CommandsGivenWhileAMessageIsUpInABuildAreHeldBack)
{
    QByteArray many;
    for (int i = 0; i < 3; ++i)
        many += sampleBytes(Malformed);
    writeFile(QStringLiteral("broken.iso"), many);
    showFolder();

    auto *files = find<FileListBox>("FileListBox1");
    QList<HeldBack> meanwhile;
    MessageBox::setWhileShown([&](const QString &) {
        meanwhile.append({true, window.isBusy(), find<QLabel>("Label_ProgressWhat")->text()});
        giveEveryResettingCommand(window, files, Cp1251);
    });
    clickFile(QStringLiteral("broken.iso"));
    MessageBox::setWhileShown({});

    ASSERT_EQ(meanwhile.size(), 3) << "one box per broken record";
    for (const HeldBack &at : meanwhile) {
        EXPECT_TRUE(at.busy);
        EXPECT_EQ(at.stage, QStringLiteral("Создание списка  "));
    }
    EXPECT_EQ(counter(), QStringLiteral("Кол-во записей = 12"));
    EXPECT_EQ(window.session().catalogue().rowCount(), 12 + 2);
    EXPECT_EQ(tree().first(), QStringLiteral("RU\\CVL\\bibl\\10000=«Слово о полку Игореве» — памятник древней литературы"));
    EXPECT_EQ(find<QLabel>("Label_ProgressWhat")->text(), QStringLiteral("Готово  "));
}

TEST_F(WindowOpenTest, AutoExpandOptionExpandsTheWholeTreeAfterAnOpen)
{
    auto *treeView = find<QTreeView>("Tree_BR");
    auto *option = find<QCheckBox>("CB_Tree_AutoExpand");
    option->setChecked(true);
    clickFile(Cp1251);
    const QModelIndex set = node(QStringLiteral("RU\\CVL\\bibl\\10002=Собрание сочинений"));
    ASSERT_TRUE(set.isValid());
    EXPECT_TRUE(treeView->isExpanded(set));
    EXPECT_TRUE(window.treeAutoExpand());
    EXPECT_EQ(treeView->indexAt(QPoint(4, 4)), treeView->model()->index(0, 0)) << "the first node at the top";

    // Auto-expand mode: a node opens when selected and folds when the selection leaves it.
    treeView->collapseAll();
    treeView->setCurrentIndex(set);
    EXPECT_TRUE(treeView->isExpanded(set));
    treeView->setCurrentIndex(node(QStringLiteral("RU\\CVL\\bibl\\10003=Т. 1"), set));
    EXPECT_TRUE(treeView->isExpanded(set)) << "a node keeps open when a node inside it is chosen";
    treeView->setCurrentIndex(set);
    treeView->setCurrentIndex(node(QStringLiteral("RU\\CVL\\bibl\\10006=Математический анализ")));
    EXPECT_FALSE(treeView->isExpanded(set));

    // Without the option the tree stays as the user leaves it, also after an open.
    option->setChecked(false);
    find<QAction>("N2_FileOpen")->trigger();
    EXPECT_FALSE(window.treeAutoExpand());
    EXPECT_FALSE(treeView->isExpanded(node(QStringLiteral("RU\\CVL\\bibl\\10002=Собрание сочинений"))));
    find<QToolButton>("SpeedButton_TreeExpand")->click();
    EXPECT_TRUE(treeView->isExpanded(node(QStringLiteral("RU\\CVL\\bibl\\10002=Собрание сочинений"))));
    find<QToolButton>("SpeedButton_TreeCollapse")->click();
    EXPECT_FALSE(treeView->isExpanded(node(QStringLiteral("RU\\CVL\\bibl\\10002=Собрание сочинений"))));
}

TEST_F(WindowOpenTest, ResizedColumnWidthsAreTheGridsWidths)
{
    find<QCheckBox>("CB_SGBR_AutoSize")->setChecked(false);
    clickFile(Cp1251);
    auto *gridView = find<QTableView>("SG_BR");
    gridView->horizontalHeader()->resizeSection(RecordGrid::Value, 333);
    EXPECT_EQ(window.session().grid().columnWidth(RecordGrid::Value), 333);
    // Without auto-sizing a new show keeps the user's widths.
    find<QToolButton>("SpeedButton_BiblRefresh")->click();
    EXPECT_EQ(gridView->columnWidth(RecordGrid::Value), 333);
}

namespace {

// Every node of the model below parent, in tree order.
QModelIndexList allNodes(const QAbstractItemModel *model, const QModelIndex &parent = {})
{
    QModelIndexList nodes;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex node = model->index(row, 0, parent);
        nodes.append(node);
        nodes.append(allNodes(model, node));
    }
    return nodes;
}

} // namespace

// Guards that reading a file never writes to it: bytes and modification time stay as they were.
TEST_F(WindowOpenTest, OpeningViewingShowingAndClosingNeverChangeTheFile)
{
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    struct Kept
    {
        QString path;
        QByteArray bytes;
    };
    QList<Kept> files;
    for (const QString &name : {Cp1251, Utf8, Malformed}) {
        const QString path = QDir(folder.path()).filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        file.close();
        files.append({path, sampleBytes(name)});
    }
    // Closing the window writes its settings: into a folder of this test's own.
    ProgramFolderScope program;

    auto *treeView = find<QTreeView>("Tree_BR");
    for (const QString &name : {Cp1251, Utf8, Malformed}) {
        SCOPED_TRACE(name.toStdString());
        // A full open with detection, every record shown, and the file's text shown.
        clickFile(name);
        ASSERT_FALSE(tree().isEmpty());
        treeView->expandAll();
        const QModelIndexList nodes = allNodes(treeView->model());
        for (const QModelIndex &each : nodes)
            clickNode(each);
        EXPECT_EQ(window.session().selectedNode(), RecordTreeModel::nodeOf(nodes.last()));
        find<QToolButton>("SpeedButton_BiblRefresh")->click();
        find<QTabWidget>("PageControl2")->setCurrentIndex(1);
        EXPECT_FALSE(fileText().isEmpty());
        find<QTabWidget>("PageControl2")->setCurrentIndex(0);
    }

    // The text-only view, and opens with detection off and each refresh.
    find<QCheckBox>("CB_YesAutoViewFile")->setChecked(false);
    for (const QString &name : {Cp1251, Utf8})
        clickFile(name);
    find<QCheckBox>("CB_YesAutoViewFile")->setChecked(true);
    find<QCheckBox>("CB_EncodingAutodetect")->click();
    find<QAction>("N2_FileOpen")->trigger();
    find<QToolButton>("SpeedButton_TreeRefresh")->click();
    EXPECT_EQ(counter(), QStringLiteral("Кол-во записей = 12"));
    EXPECT_TRUE(window.close());

    for (const Kept &kept : files) {
        SCOPED_TRACE(kept.path.toStdString());
        EXPECT_EQ(QFileInfo(kept.path).lastModified().toUTC(), old);
        QFile file(kept.path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), kept.bytes);
    }
}

// Guards a file of nothing but record, field and subfield terminators: an empty tree, no crash.
TEST_F(WindowOpenTest, FileOfOnlyTerminatorsGivesAnEmptyTreeAndTheWindowGoesOn)
{
    QByteArray terminators;
    for (int i = 0; i < 5000; ++i)
        terminators += QByteArrayView("\x1D\x1E\x1F\x1E\x1D\x1F\x1F").sliced(i % 7, 7 - i % 7);
    const QList<QByteArray> cases = {"\x1D", "\x1E", "\x1F", "\x1D\x1D\x1D", "\x1F\x1E\x1D", terminators};
    for (bool detection : {true, false}) {
        if (find<QCheckBox>("CB_EncodingAutodetect")->isChecked() != detection)
            find<QCheckBox>("CB_EncodingAutodetect")->click();
        for (qsizetype i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "case " << i << (detection ? " with detection" : " without"));
            const QString name = QStringLiteral("terminators-%1-%2.iso").arg(i).arg(detection);
            writeFile(name, cases[i]);
            showFolder();
            clickFile(name);
            EXPECT_EQ(counter(), QStringLiteral("Кол-во записей = 0"));
            EXPECT_TRUE(tree().isEmpty());
            EXPECT_EQ(find<QLabel>("SG_BR_Count")->text(), QStringLiteral("Кол-во строк = 0"));
            EXPECT_TRUE(find<QGroupBox>("GroupBox_Files")->isEnabled());
            EXPECT_EQ(BoxColour(find<QTreeView>("Tree_BR")), White);
        }
    }
    // The window goes on: the next file opens as ever.
    clickFile(Cp1251);
    EXPECT_EQ(tree(), Cp1251Tree);
}

// A chain of records deeper than the tree view's layout can recurse through (it ran out of stack
// from about 26,000 nested levels): expanding everything, auto-expand, choosing the deepest record
// and moving by keyboard all keep the window running and show the chosen records.
TEST_F(WindowOpenTest, ChainOfFortyThousandLevelsExpandsAndNavigates)
{
    constexpr int Count = 40000;
    writeFile(QStringLiteral("deep-chain.iso"), cp1251Chain(Count));
    showFolder();
    clickFile(QStringLiteral("deep-chain.iso"));
    ASSERT_EQ(counter(), QStringLiteral("Кол-во записей = %1").arg(Count));
    auto *treeView = find<QTreeView>("Tree_BR");

    find<QToolButton>("SpeedButton_TreeExpand")->click();
    find<QCheckBox>("CB_Tree_AutoExpand")->setChecked(true);
    treeView->doItemsLayout();

    // The deepest record, chosen through the tree's look-up by key, then clicked.
    const RecordTree &recordTree = window.session().tree();
    const qint32 deepest = recordTree.firstNodeWithKey(u"chain-40000");
    ASSERT_GE(deepest, 0);
    EXPECT_EQ(recordTree.depth(deepest), Count - 1);
    const auto *model = qobject_cast<const RecordTreeModel *>(treeView->model());
    ASSERT_NE(model, nullptr);
    const QModelIndex shown = model->indexOfNode(deepest);
    ASSERT_TRUE(shown.isValid());
    EXPECT_EQ(RecordTreeModel::nodeOf(shown), deepest);
    const QString caption = shown.data().toString();
    // Its caption keeps the record key before the first "=" and tells the real level.
    EXPECT_EQ(caption, QStringLiteral("chain-40000=[уровень 40000] Звено 40000"));
    clickNode(shown);
    EXPECT_EQ(treeView->currentIndex(), shown);
    EXPECT_EQ(gridValue(QStringLiteral("001")), QStringLiteral("chain-40000"));
    EXPECT_EQ(gridValue(QStringLiteral("200")), QStringLiteral("$aЗвено 40000"));

    // Up and down by keyboard walk the chain; every release shows the record then chosen.
    treeView->setFocus();
    QTest::keyClick(treeView, Qt::Key_Up);
    EXPECT_EQ(gridValue(QStringLiteral("001")), QStringLiteral("chain-39999"));
    QTest::keyClick(treeView, Qt::Key_Up);
    EXPECT_EQ(gridValue(QStringLiteral("001")), QStringLiteral("chain-39998"));
    QTest::keyClick(treeView, Qt::Key_Down);
    EXPECT_EQ(gridValue(QStringLiteral("001")), QStringLiteral("chain-39999"));
    QTest::keyClick(treeView, Qt::Key_End);
    EXPECT_EQ(gridValue(QStringLiteral("001")), QStringLiteral("chain-40000"));
    // Left goes up to a record that holds the deepest one, right down again.
    QTest::keyClick(treeView, Qt::Key_Left);
    const qint32 holder = RecordTreeModel::nodeOf(treeView->currentIndex());
    ASSERT_GE(holder, 0);
    EXPECT_LT(recordTree.depth(holder), Count - 1);
    EXPECT_EQ(gridValue(QStringLiteral("001")), recordTree.recordKey(holder).toString());
    QTest::keyClick(treeView, Qt::Key_Right);
    const qint32 below = RecordTreeModel::nodeOf(treeView->currentIndex());
    ASSERT_GE(below, 0);
    EXPECT_GT(recordTree.depth(below), recordTree.depth(holder));
    EXPECT_EQ(gridValue(QStringLiteral("001")), recordTree.recordKey(below).toString());
    QTest::keyClick(treeView, Qt::Key_Home);
    EXPECT_EQ(gridValue(QStringLiteral("001")), QStringLiteral("chain-1"));

    // Collapsing everything and an open with auto-expand on lay the chain out again.
    find<QToolButton>("SpeedButton_TreeCollapse")->click();
    find<QAction>("N2_FileOpen")->trigger();
    EXPECT_TRUE(window.treeAutoExpand());
    EXPECT_EQ(gridValue(QStringLiteral("001")), QStringLiteral("chain-1"));
    // The open built a tree of its own.
    const QModelIndex again = model->indexOfNode(window.session().tree().firstNodeWithKey(u"chain-40000"));
    treeView->scrollTo(again);
    clickNode(again);
    EXPECT_EQ(gridValue(QStringLiteral("001")), QStringLiteral("chain-40000"));
}

namespace {

// Notes the longest text that the tree hands its style to measure or draw as an item.
class LongestItemTextStyle final : public QProxyStyle
{
public:
    qsizetype longest = 0;

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size, const QWidget *widget) const override
    {
        note(type == CT_ItemViewItem, option);
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override
    {
        note(element == CE_ItemViewItem, option);
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    void note(bool isItem, const QStyleOption *option) const
    {
        if (const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option); isItem && item)
            const_cast<LongestItemTextStyle *>(this)->longest = std::max(longest, item->text.size());
    }
};

// A record whose 200 field holds one title of length characters; the directory cannot count
// such a field, and readers go by the field terminators.
QByteArray recordWithLongTitle(qsizetype length)
{
    const QByteArray f001 = "long\x1E";
    const QByteArray f200 = "\x1F" "a" + QByteArray("lorem ipsum dolor sit amet ").repeated(length / 27 + 1).left(length) + '\x1E';
    const QByteArray directory = "001" + QByteArray::number(f001.size()).rightJustified(4, '0') + "00000" + "2009999"
                                 + QByteArray::number(f001.size()).rightJustified(5, '0');
    const QByteArray base = QByteArray::number(24 + directory.size() + 1).rightJustified(5, '0');
    return "99999nam  22" + base + "   450 " + directory + '\x1E' + f001 + f200 + '\x1D';
}

} // namespace

TEST_F(WindowOpenTest, TreeLaysOutABoundedPartOfAVeryLongCaption)
{
    // Laying out a caption of 40 million characters took the tree a minute and a gigabyte.
    constexpr qsizetype TitleLength = 2'000'000;
    writeFile(QStringLiteral("long-title.iso"), recordWithLongTitle(TitleLength));
    showFolder();
    auto *treeView = find<QTreeView>("Tree_BR");
    LongestItemTextStyle style;
    treeView->setStyle(&style);

    clickFile(QStringLiteral("long-title.iso"));
    ASSERT_EQ(treeView->model()->rowCount(), 1);
    const QModelIndex title = treeView->model()->index(0, 0);
    EXPECT_EQ(title.data().toString().size(), LongestShownLine) << "the model hands over what a line shows";
    const RecordTree &tree = window.session().tree();
    EXPECT_GT(tree.caption(0).size(), RecordCatalogue::CopiedTitleLimit) << "the tree keeps a longer part";
    const QString whole = WholeNodeCaption(tree, window.session().catalogue(), 0);
    EXPECT_EQ(whole.size(), TitleLength + 5) << "\"long=\" and the title";
    EXPECT_TRUE(whole.startsWith(u"long=lorem ipsum"));
    EXPECT_EQ(gridValue(QStringLiteral("200")).size(), TitleLength + 2) << "the grid's value is whole";
    // Besides the file's text and the grid's value, no copy of the record stays: the catalogue
    // pass's last decoded record went at the show.
    EXPECT_EQ(window.session().catalogue().sharedRecordScratch().capacity(), 0);
    EXPECT_EQ(window.session().decoder().fieldTable().fieldCount(), 0);
    treeView->grab();
    treeView->sizeHintForRow(0);

    EXPECT_GT(style.longest, 1000) << "the tree was measured and drawn";
    EXPECT_LE(style.longest, LongestShownLine);
    treeView->setStyle(nullptr);
}

namespace {

// The text a view's delegate draws for an item.
QString shownText(const QAbstractItemView *view, const QModelIndex &index)
{
    const auto *delegate = qobject_cast<const QStyledItemDelegate *>(view->itemDelegateForIndex(index));
    return delegate ? delegate->displayText(index.data(), QLocale()) : QString();
}

} // namespace

TEST_F(WindowOpenTest, ControlCharactersShowInTheTreeAsTheSignsTheGridShows)
{
    // The tree drew empty boxes where the record had control characters.
    writeFile(QStringLiteral("controls.iso"), IsoRecordBytes({{"001", "ID\x01one"}, {"200", "1#\x1F" "aTitle\x1B(B\x07" "bell"}}));
    showFolder();
    clickFile(QStringLiteral("controls.iso"));
    auto *treeView = find<QTreeView>("Tree_BR");
    ASSERT_EQ(treeView->model()->rowCount(), 1);
    const QModelIndex node = treeView->model()->index(0, 0);
    EXPECT_EQ(node.data().toString(), QStringLiteral("ID\u0001one=Title\u001B(B\u0007bell")) << "the caption itself is kept";
    const QString treeShows = shownText(treeView, node);
    EXPECT_EQ(treeShows, QStringLiteral("ID\u2401one=Title\u241B(B\u2407bell"));

    auto *gridView = find<QTableView>("SG_BR");
    QString gridShows;
    for (int row = 0; row < grid()->rowCount(); ++row) {
        const QModelIndex value = grid()->index(row, RecordGrid::Value);
        if (grid()->index(row, RecordGrid::Code).data().toString() == QStringLiteral("200"))
            gridShows = shownText(gridView, value);
    }
    EXPECT_EQ(gridShows, QStringLiteral("$aTitle\u241B(B\u2407bell"));
    // One mapping for all: the file text pane's.
    EXPECT_EQ(FileTextView::displayChar(0x1B), u'\u241B');
}

TEST_F(WindowOpenTest, AClickOnALongValueKeepsTheFirstColumnsInSight)
{
    // The grid scrolled sideways until N, Name, Code and II were out of sight.
    writeFile(QStringLiteral("long-value.iso"),
              IsoRecordBytes({{"001", "ID-1"}, {"200", "1#\x1F" "aT"}, {"330", "##\x1F" "a" + QByteArray(600, 'w')}}));
    showFolder();
    clickFile(QStringLiteral("long-value.iso"));
    auto *gridView = find<QTableView>("SG_BR");
    gridView->horizontalScrollBar()->setValue(0);
    int longRow = -1;
    for (int row = 0; row < grid()->rowCount(); ++row) {
        if (grid()->index(row, RecordGrid::Code).data().toString() == QStringLiteral("330"))
            longRow = row;
    }
    ASSERT_GE(longRow, 0);
    const QModelIndex value = grid()->index(longRow, RecordGrid::Value);
    const QRect cell = gridView->visualRect(value);
    ASSERT_GT(cell.right(), gridView->viewport()->width()) << "the value is wider than the grid shows";
    const QPoint inSight(std::min(cell.left() + 20, gridView->viewport()->width() - 5), cell.center().y());
    QTest::mouseClick(gridView->viewport(), Qt::LeftButton, {}, inSight);
    EXPECT_EQ(gridView->currentIndex().row(), longRow);
    EXPECT_EQ(detail(), QStringLiteral("$a") + QString(600, u'w'));
    EXPECT_EQ(gridView->horizontalScrollBar()->value(), 0);
    EXPECT_GE(gridView->columnViewportPosition(RecordGrid::N), 0);

    // Arrow keys move through the rows without moving the grid sideways either.
    QTest::keyClick(gridView, Qt::Key_Up);
    QTest::keyClick(gridView, Qt::Key_Down);
    EXPECT_EQ(gridView->horizontalScrollBar()->value(), 0);

    // A column wholly out of sight is still brought into it.
    gridView->horizontalScrollBar()->setValue(gridView->horizontalScrollBar()->maximum());
    ASSERT_LT(gridView->columnViewportPosition(RecordGrid::N) + gridView->columnWidth(RecordGrid::N), 0);
    gridView->scrollTo(grid()->index(longRow, RecordGrid::N));
    EXPECT_GE(gridView->columnViewportPosition(RecordGrid::N), 0);
}

TEST_F(WindowOpenTest, ToolButtonsHaveKeysThatTheirHintsTell)
{
    // The tool buttons could not be reached by keyboard at all.
    struct Case
    {
        const char *button;
        QKeySequence keys;
        QString hint;
    };
    const Case cases[] = {
        {"SpeedButton_TreeRefresh", QKeySequence(Qt::Key_F5), QStringLiteral("Обновить \"дерево\" ...")},
        {"SpeedButton_BiblRefresh", QKeySequence(Qt::SHIFT | Qt::Key_F5), QStringLiteral("Обновить \"запись\" ...")},
        {"SpeedButton_TreeExpand", QKeySequence(Qt::CTRL | Qt::Key_Plus), QStringLiteral("Раскрыть \"дерево\" ...")},
        {"SpeedButton_TreeCollapse", QKeySequence(Qt::CTRL | Qt::Key_Minus), QStringLiteral("Закрыть \"дерево\" ...")},
        {"SpeedButton_BiblAutoResize", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
         QStringLiteral("АвтоФорматирование колонок по ширине")},
    };
    QList<QKeySequence> taken = {QKeySequence(QKeySequence::Open), QKeySequence(Qt::Key_F1), QKeySequence(Qt::Key_Escape)};
    for (const Case &c : cases) {
        auto *button = find<QToolButton>(c.button);
        ASSERT_FALSE(ToolShortcuts(button).isEmpty()) << c.button;
        EXPECT_EQ(ToolShortcuts(button).first(), c.keys) << c.button;
        EXPECT_EQ(button->toolTip(), c.hint) << "the hint's own text, which the translation sets, stays";
        EXPECT_EQ(ShownToolHint(button), c.hint + QStringLiteral(" (") + c.keys.toString(QKeySequence::NativeText) + u')');
        for (const QKeySequence &keys : ToolShortcuts(button)) {
            EXPECT_FALSE(taken.contains(keys)) << c.button << " " << keys.toString().toStdString();
            taken.append(keys);
        }
    }

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The hint that shows is the one with the key, also after a translation changed its text.
    auto *refresh = find<QToolButton>("SpeedButton_TreeRefresh");
    refresh->setToolTip(QStringLiteral("Refresh \"tree\" ..."));
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), refresh->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(refresh, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Refresh \"tree\" ... (F5)"));
    QToolTip::hideText();

    clickFile(Cp1251);
    auto *treeView = find<QTreeView>("Tree_BR");
    const QModelIndex parent = node(QStringLiteral("RU\\CVL\\bibl\\10002=Собрание сочинений"));
    ASSERT_TRUE(parent.isValid());
    treeView->setFocus();
    QTest::keyClick(treeView, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_FALSE(treeView->isExpanded(parent));
    QTest::keyClick(treeView, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_TRUE(treeView->isExpanded(parent));

    // F5 reads the file anew, as the refresh button does.
    writeFile(Cp1251, sampleBytes(Utf8));
    QTest::keyClick(treeView, Qt::Key_F5);
    ASSERT_FALSE(tree().isEmpty());
    EXPECT_EQ(tree().first(), QStringLiteral("RU\\CVL\\bibl\\10000=Стихотворения и поэмы"));

    // Shift+F5 shows the record anew, its leader row current again.
    auto *gridView = find<QTableView>("SG_BR");
    gridView->setCurrentIndex(grid()->index(2, 0));
    ASSERT_NE(detail(), window.session().grid().cell(RecordGrid::Value, 1));
    QTest::keyClick(gridView, Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_EQ(gridView->currentIndex().row(), 0);

    // Ctrl+Shift+A fits the columns again.
    const int fitted = gridView->columnWidth(RecordGrid::Code);
    gridView->setColumnWidth(RecordGrid::Code, fitted + 40);
    QTest::keyClick(gridView, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(gridView->columnWidth(RecordGrid::Code), fitted);
}

TEST_F(WindowOpenTest, TheDetailPaneReadsTheCodesOfTheSelectedRowUnderItsValue)
{
    QStringList problems;
    window.session().loadCodeTables(QStringLiteral(CORVELLA_DATA_DIR "/Setting/codes"), &problems);
    ASSERT_EQ(problems, QStringList());
    clickFile(Cp1251);

    // The leader row is selected after the show: its value first, as always, then its reading.
    const QStringList leaderLines = detail().split(u'\n');
    ASSERT_GT(leaderLines.size(), 4) << detail().toStdString();
    EXPECT_EQ(leaderLines[0], Cp1251Leader);
    EXPECT_EQ(leaderLines[1], QString());
    EXPECT_EQ(leaderLines[2], QStringLiteral("Маркер записи (RUSMARC/UNIMARC):"));
    EXPECT_TRUE(leaderLines.contains(QStringLiteral("5 Статус записи: n — новая запись")));

    // A click on the 100 row reads its $a; a click back on the leader row reads the leader again.
    auto *gridView = find<QTableView>("SG_BR");
    int row100 = -1;
    for (int row = 0; row < grid()->rowCount(); ++row) {
        if (grid()->index(row, RecordGrid::Code).data().toString() == u"100")
            row100 = row;
    }
    ASSERT_GE(row100, 0);
    QTest::mouseClick(gridView->viewport(), Qt::LeftButton, {}, gridView->visualRect(grid()->index(row100, RecordGrid::Value)).center());
    EXPECT_TRUE(detail().startsWith(gridValue(QStringLiteral("100")) + QStringLiteral("\n\nДанные общей обработки (RUSMARC/UNIMARC):\n")))
        << detail().toStdString();
    EXPECT_TRUE(detail().contains(QStringLiteral("\n    22-24 Язык каталогизации: rus — русский\n")));

    QTest::mouseClick(gridView->viewport(), Qt::LeftButton, {}, gridView->visualRect(grid()->index(0, RecordGrid::Code)).center());
    EXPECT_EQ(detail().split(u'\n'), leaderLines);

    // No current row: the pane is empty, the reading too.
    gridView->setCurrentIndex(QModelIndex());
    EXPECT_TRUE(detail().isEmpty());
}

namespace {

// Types a query into the search field and waits for its search to end.
void search(MainWindow &window, const QString &text, const QString &scope = {}, bool regex = false)
{
    auto *field = part<QLineEdit>(&window, "Edit_Find");
    part<QComboBox>(&window, "ComboBox_FindScope")->setCurrentText(scope);
    part<QCheckBox>(&window, "CB_FindRegex")->setChecked(regex);
    // Typed: QTest keys are ASCII only.
    field->setText(text);
    auto *bar = part<FindBar>(&window, "Panel_Find");
    bar->runNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->isSearching(); }, 10000));
    QCoreApplication::processEvents();
}

// The nodes shown for themselves, not only for a record found below them.
int foundNodes(const QAbstractItemModel *model, const QModelIndex &parent = {})
{
    int count = 0;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        count += (index.data(RecordTreeModel::ContextRole).toBool() ? 0 : 1) + foundNodes(model, index);
    }
    return count;
}

QString shownId(MainWindow &window)
{
    return window.session().tree().identifier(window.session().selectedNode()).toString();
}

} // namespace

TEST_F(WindowOpenTest, TypingAQueryFiltersTheTreeKeepingParentsAndF3WalksTheRecordsFound)
{
    clickFile(Cp1251);
    auto *treeView = find<QTreeView>("Tree_BR");
    search(window, QStringLiteral("т. "), QStringLiteral("200$a"));
    EXPECT_EQ(find<QLabel>("Label_FindCount")->text(), QStringLiteral("найдено: 3"));
    // The volumes, under their set, which is shown grey: it was not found itself.
    EXPECT_EQ(tree(), (QStringList{QStringLiteral("RU\\CVL\\bibl\\10002=Собрание сочинений"), QStringLiteral("  RU\\CVL\\bibl\\10003=Т. 1"),
                                   QStringLiteral("  RU\\CVL\\bibl\\10004=Т. 2"), QStringLiteral("  RU\\CVL\\bibl\\10005=Т. 3")}));
    EXPECT_TRUE(treeView->model()->index(0, 0).data(RecordTreeModel::ContextRole).toBool());
    EXPECT_FALSE(treeView->model()->index(0, 0, treeView->model()->index(0, 0)).data(RecordTreeModel::ContextRole).toBool());
    // The record shown was not found: the first one found takes its place.
    EXPECT_EQ(shownId(window), QStringLiteral("RU\\CVL\\bibl\\10003"));
    EXPECT_EQ(gridValue(QStringLiteral("001")), QStringLiteral("RU\\CVL\\bibl\\10003"));

    QTest::keyClick(&window, Qt::Key_F3);
    EXPECT_EQ(shownId(window), QStringLiteral("RU\\CVL\\bibl\\10004"));
    QTest::keyClick(&window, Qt::Key_F3);
    QTest::keyClick(&window, Qt::Key_F3);
    EXPECT_EQ(shownId(window), QStringLiteral("RU\\CVL\\bibl\\10003")) << "F3 goes round";
    QTest::keyClick(&window, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(shownId(window), QStringLiteral("RU\\CVL\\bibl\\10005"));
    EXPECT_EQ(gridValue(QStringLiteral("001")), QStringLiteral("RU\\CVL\\bibl\\10005"));

    // Esc in the field: the whole tree again, the same record selected.
    auto *field = find<QLineEdit>("Edit_Find");
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(tree(), Cp1251Tree);
    EXPECT_EQ(shownId(window), QStringLiteral("RU\\CVL\\bibl\\10005"));
    EXPECT_EQ(RecordTreeModel::nodeOf(treeView->currentIndex()), window.session().selectedNode());
    EXPECT_TRUE(find<QLabel>("Label_FindCount")->text().isEmpty());
}

TEST_F(WindowOpenTest, ASearchFindsAcrossFieldsCaseAndYoFreeAndBadQueriesSayWhy)
{
    clickFile(Cp1251);
    // "география" in any field, in another case: two records of that title and two more whose
    // subject headings name it.
    search(window, QStringLiteral("ГЕОГРАФИЯ"));
    EXPECT_EQ(find<QLabel>("Label_FindCount")->text(), QStringLiteral("найдено: 4"));
    EXPECT_EQ(foundNodes(find<QTreeView>("Tree_BR")->model()), 4);
    EXPECT_TRUE(tree().contains(QStringLiteral("RU\\CVL\\bibl\\10009=География России")));
    EXPECT_FALSE(find<QLabel>("Label_FindError")->isVisible());

    // A query that cannot run says why under the field and leaves the tree whole.
    search(window, QStringLiteral("(unclosed"), QString(), true);
    EXPECT_TRUE(find<QLabel>("Label_FindError")->isVisible());
    EXPECT_FALSE(find<QLabel>("Label_FindError")->text().isEmpty());
    EXPECT_EQ(tree(), Cp1251Tree);
    search(window, QStringLiteral("x"), QStringLiteral("20"));
    EXPECT_TRUE(find<QLabel>("Label_FindError")->isVisible());
    EXPECT_EQ(tree(), Cp1251Tree);

    // Nothing found: an empty tree and a count of 0; a new open drops the query.
    search(window, QStringLiteral("нет такого текста"));
    EXPECT_EQ(find<QLabel>("Label_FindCount")->text(), QStringLiteral("найдено: 0"));
    EXPECT_TRUE(tree().isEmpty());
    clickFile(Cp1251);
    EXPECT_TRUE(find<QLineEdit>("Edit_Find")->text().isEmpty());
    EXPECT_EQ(tree(), Cp1251Tree);
}

TEST_F(WindowOpenTest, TheCountSaysHowManyRecordsARegularExpressionCouldNotCheck)
{
    // (a+)+b tries every way of cutting the letters "a" of the second title and gives up.
    writeFile(QStringLiteral("backtracking.iso"), cp1251Record("RU\\1", {}, "ab") + cp1251Record("RU\\2", {}, QByteArray(30, 'a') + "X"));
    showFolder();
    clickFile(QStringLiteral("backtracking.iso"));
    search(window, QStringLiteral("(a+)+b|X"), QString(), true);
    EXPECT_EQ(find<QLabel>("Label_FindCount")->text(),
              QStringLiteral("найдено: 1 (не проверено: 1)"));
    search(window, QStringLiteral("(a+)+X"), QString(), true);
    EXPECT_EQ(find<QLabel>("Label_FindCount")->text(), QStringLiteral("найдено: 1"));
}

TEST_F(WindowOpenTest, CtrlGGoesToARecordByNumberOffsetOrIdentifier)
{
    // Record 2 names a parent the file does not hold: it has no node, and is shown in the text.
    const QByteArray first = cp1251Record("a", {}, "\xCF\xE5\xF0\xE2\xE0\xFF");
    const QByteArray orphan = cp1251Record("b", "missing", "\xC2\xF2\xEE\xF0\xE0\xFF");
    writeFile(QStringLiteral("orphan.iso"), first + orphan + cp1251Record("c", {}, "Third"));
    showFolder();
    clickFile(QStringLiteral("orphan.iso"));
    ASSERT_EQ(window.session().recordSpans().count(), 3);
    // The records have no field 100, which the open says.
    const qsizetype messages = MessageBox::shown().size();

    const auto goTo = [&](const QString &typed) {
        GoToDialog::enqueueAnswer(typed);
        QTest::keyClick(&window, Qt::Key_G, Qt::ControlModifier);
    };
    goTo(QStringLiteral("3"));
    EXPECT_EQ(shownId(window), QStringLiteral("c"));
    goTo(QStringLiteral("@0"));
    EXPECT_EQ(shownId(window), QStringLiteral("a"));
    goTo(QStringLiteral("c"));
    EXPECT_EQ(shownId(window), QStringLiteral("c"));
    EXPECT_EQ(MessageBox::shown().size(), messages);

    // The record without a node: the tab "Текст файла", the record selected there.
    goTo(QStringLiteral("@%1").arg(first.size() + 5));
    auto *text = find<FileTextView>("Memo_Files");
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->selectionStart(), first.size());
    EXPECT_EQ(text->selectionEnd(), first.size() + orphan.size());
    text->setSelection(0, 0);
    goTo(QStringLiteral("b"));
    EXPECT_EQ(text->selectionStart(), first.size());
    EXPECT_EQ(text->selectionEnd(), first.size() + orphan.size());

    // No such record: a message, the selection as it was.
    goTo(QStringLiteral("9"));
    ASSERT_EQ(MessageBox::shown().size(), messages + 1);
    EXPECT_EQ(shownId(window), QStringLiteral("c"));
}

TEST_F(WindowOpenTest, GridRowsAndRecordsCopyAsReadableText)
{
    clickFile(Cp1251);
    auto *gridView = find<QTableView>("SG_BR");
    gridView->setFocus();
    gridView->setCurrentIndex(grid()->index(7, RecordGrid::Name));
    QTest::keyClick(gridView, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("200 1#$aГеография России$eучебник для вузов$fИ. Н. Орлов"));
    QTest::keyClick(gridView, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("$aГеография России$eучебник для вузов$fИ. Н. Орлов"));
    QTest::keyClick(gridView, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    const QStringList lines = QGuiApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("=LDR  "))) << lines.first().toStdString();
    // A backslash of the data is written as the mnemonic format writes it.
    EXPECT_TRUE(lines.contains(QStringLiteral("=001  RU{bsol}CVL{bsol}bibl{bsol}10000")));
    EXPECT_TRUE(lines.contains(QStringLiteral("=200  1\\$aГеография России$eучебник для вузов$fИ. Н. Орлов")));
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(QChar(u'\x1F'))) << line.toStdString();
}

TEST_F(WindowOpenTest, ClickOrEnterOnTheEmbedded001LineOfALinkingFieldGoesToTheRecordItNames)
{
    window.session().loadCodeTables(ReferenceDir + QStringLiteral("/codes"));
    // 100 $a makes them RUSMARC records, whose 4XX are linking fields.
    const QByteArray general = "##\x1F" "a20240101d2024    k  y0rusy50      ca";
    const QByteArray set = IsoRecordBytes({{"001", "set-1"}, {"100", general}, {"200", "1#\x1F" "aСобрание"}});
    const QByteArray volume = IsoRecordBytes({{"001", "vol-1"}, {"100", general}, {"200", "1#\x1F" "aТом 1"},
                                              {"461", "#0\x1F" "1001set-1\x1F" "12001#\x1F" "aСобрание"}});
    writeFile(QStringLiteral("linked.iso"), set + volume);
    showFolder();
    clickFile(QStringLiteral("linked.iso"));
    auto *treeView = find<QTreeView>("Tree_BR");
    auto *gridView = find<QTableView>("SG_BR");
    auto *pane = find<QPlainTextEdit>("Memo_BR_Field");
    const QString setCaption = QStringLiteral("set-1=Собрание");
    const QString volumeCaption = QStringLiteral("vol-1=Том 1");

    // The volume shown with its 461 row current: the pane's cursor at the start of line.
    const auto showVolumeLine = [&](const QString &line) -> QTextCursor {
        clickNode(node(volumeCaption));
        EXPECT_EQ(treeView->currentIndex().data().toString(), volumeCaption);
        for (int row = 0; row < grid()->rowCount(); ++row) {
            if (grid()->index(row, RecordGrid::Code).data().toString() == u"461")
                gridView->setCurrentIndex(grid()->index(row, RecordGrid::Value));
        }
        const qsizetype at = detail().indexOf(u'\n' + line + u'\n');
        EXPECT_GE(at, 0) << detail().toStdString();
        QTextCursor cursor(pane->document());
        cursor.setPosition(int(at + 1));
        return cursor;
    };
    const QString setLine = QStringLiteral("$1 Связанное поле: 001 set-1");
    const QString titleLine = QStringLiteral("$1 Связанное поле: 200 1# — Заглавие и сведения об ответственности");

    // Only the line that names a record of the file is marked.
    showVolumeLine(setLine);
    ASSERT_EQ(pane->extraSelections().size(), 1);
    EXPECT_EQ(pane->extraSelections().first().cursor.selectedText(), setLine);

    struct Case
    {
        const char *what;
        QString line;
        bool byMouse;
        QString shown;
    };
    const Case cases[] = {
        {"Enter on the 001 line", setLine, false, setCaption},
        {"a click on the 001 line", setLine, true, setCaption},
        {"Enter on the 200 line", titleLine, false, volumeCaption},
        {"a click on the 200 line", titleLine, true, volumeCaption},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTextCursor cursor = showVolumeLine(c.line);
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 5);
        if (c.byMouse) {
            pane->setTextCursor(cursor);
            pane->ensureCursorVisible();
            QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, pane->cursorRect(cursor).center());
        } else {
            pane->setFocus();
            pane->setTextCursor(cursor);
            QTest::keyClick(pane, Qt::Key_Return);
        }
        EXPECT_EQ(treeView->currentIndex().data().toString(), c.shown);
        EXPECT_EQ(gridValue(QStringLiteral("001")), c.shown.section(u'=', 0, 0));
    }
}
