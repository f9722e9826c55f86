#include "mainwindow.h"

#include "application.h"
#include "clocktext.h"
#include "app/session/session.h"
#include "catalogue/recordtreemodel.h"
#include "core/error.h"
#include "core/text.h"
#include "reference/referencelists.h"
#include "reference/translation.h"
#include "search/copytext.h"
#include "search/goto.h"
#include "view/recordgridmodel.h"
#include "view/textmeasure.h"
#include "directorylistbox.h"
#include "drivecombobox.h"
#include "errorreport.h"
#include "filelistbox.h"
#include "filetextview.h"
#include "filtercombobox.h"
#include "findbar.h"
#include "gotodialog.h"
#include "flowlayout.h"
#include "fontdialog.h"
#include "fontmetricsmeasure.h"
#include "exportfiledialog.h"
#include "help.h"
#include "messagebox.h"
#include "openfiledialog.h"
#include "problemsfiledialog.h"
#include "problems/problemlistmodel.h"
#include "problems/problemtexts.h"
#include "recordgridview.h"
#include "windowreferencelists.h"
#include "windowsettings.h"
#include "windowtranslation.h"
#include "toolicons.h"
#include "toolshortcut.h"
#include "treeviewroom.h"
#include "windowstyle.h"
#include "windowthread.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPainter>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <limits>

namespace Corvella {

namespace {

// The properties of SpeedButton_OpenCancel that hold the stage texts of a cancelled open and of
// a cancelled export.
constexpr char CancelledTextProperty[] = "CancelledText";
constexpr char ExportCancelledTextProperty[] = "ExportCancelledText";
constexpr char HelpNotShownProperty[] = "NotShownText";
// The texts of the problems list that the translation file may give: the summary line's
// pattern, the status line's, and the list's column titles and kinds, each list joined by "|".
constexpr char SummaryTextProperty[] = "SummaryText";
constexpr char PlaceTextProperty[] = "PlaceText";
constexpr char ColumnTitlesProperty[] = "ColumnTitles";
constexpr char KindNamesProperty[] = "KindNames";

// The colours of marked tree nodes: a damaged record, and one the tree's passes left out.
const QColor DamagedNodeColour(160, 0, 0);
const QColor NotPlacedNodeColour(150, 80, 0);

// The heights of the tree and of the problems list under it until the user drags their
// splitters: at the first window size (803 x 552) they leave the record grid ten rows.
constexpr int DefaultTreeHeight = 90;
constexpr int DefaultProblemsHeight = 54;

// The window was laid out for Tahoma 8 pt; its record panes use "Arial Unicode MS".
const QString WindowFontFamily = QStringLiteral("Tahoma");
const QString RecordFontFamily = QStringLiteral("Arial Unicode MS");

template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QWidget *panel(QWidget *parent, const char *name)
{
    return named(new QWidget(parent), name);
}

QFrame *sunkenPanel(QWidget *parent, const char *name)
{
    auto *frame = named(new QFrame(parent), name);
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    return frame;
}

QHBoxLayout *rowLayout(QWidget *widget, int margin = 2)
{
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(4);
    return layout;
}

QVBoxLayout *columnLayout(QWidget *widget, int margin = 2)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(2);
    return layout;
}

QLabel *label(QWidget *parent, const char *name, const QString &caption)
{
    return named(new QLabel(caption, parent), name);
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption, bool checked)
{
    auto *box = named(new QCheckBox(caption, parent), name);
    box->setChecked(checked);
    return box;
}

QToolButton *toolButton(QWidget *parent, const char *name, const QString &hint, ToolIconKind kind)
{
    auto *button = named(new QToolButton(parent), name);
    button->setAutoRaise(true);
    button->setIcon(ToolIcon(kind));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(hint);
    button->setFixedSize(22, 22);
    // Flat tool buttons never take the keyboard focus from the lists and the tree.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// A row of flat tool buttons 22 pixels high, as above the tree, the record grid and the file
// text: the buttons stand side by side 1 pixel apart, and the caller adds what follows them.
struct ToolStrip
{
    QWidget *panel;
    QHBoxLayout *row;

    QToolButton *add(const char *name, const QString &hint, ToolIconKind kind) const
    {
        QToolButton *button = toolButton(panel, name, hint, kind);
        row->addWidget(button);
        return button;
    }
};

ToolStrip toolStrip(QWidget *parent, const char *name)
{
    QWidget *strip = panel(parent, name);
    strip->setFixedHeight(22);
    QHBoxLayout *row = rowLayout(strip, 0);
    row->setSpacing(1);
    return {strip, row};
}

// Spin boxes of the window have no limits of their own unless a stored value's rule sets them.
QSpinBox *spinBox(QWidget *parent, const char *name, int value)
{
    auto *box = named(new QSpinBox(parent), name);
    box->setRange(INT_MIN, INT_MAX);
    box->setValue(value);
    return box;
}

QSpinBox *fontSizeBox(QWidget *parent, const char *name)
{
    QSpinBox *box = spinBox(parent, name, 0);
    box->setReadOnly(true);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setMinimumWidth(48);
    box->setMaximumWidth(60);
    QFont font = box->font();
    font.setBold(true);
    box->setFont(font);
    SetTextColour(box, Navy);
    SetBoxColour(box, box->palette().color(QPalette::Window));
    return box;
}

QLabel *fontNameLabel(QWidget *parent, const char *name)
{
    QLabel *display = label(parent, name, QString());
    QFont font = display->font();
    font.setBold(true);
    display->setFont(font);
    SetTextColour(display, Navy);
    return display;
}

// The row of the settings tab that shows one target's font: the font button, the name and the
// size. The part names are the target's own.
struct FontRow
{
    QWidget *panel;
    QToolButton *select;
    QLabel *name;
    QSpinBox *size;
};

struct FontRowNames
{
    const char *panel;
    const char *select;
    const char *nameCaption;
    const char *name;
    const char *sizeCaption;
    const char *size;
};

FontRow fontRow(QWidget *parent, const FontRowNames &names)
{
    FontRow row;
    row.panel = panel(parent, names.panel);
    QHBoxLayout *layout = rowLayout(row.panel, 0);
    row.select = toolButton(row.panel, names.select, QStringLiteral("Выбрать шрифт ..."), ToolIconKind::FontSelect);
    layout->addWidget(row.select);
    layout->addWidget(label(row.panel, names.nameCaption, QStringLiteral("   Имя шрифта = ")));
    row.name = fontNameLabel(row.panel, names.name);
    layout->addWidget(row.name);
    layout->addWidget(label(row.panel, names.sizeCaption, QStringLiteral("   Размер шрифта = ")));
    row.size = fontSizeBox(row.panel, names.size);
    layout->addWidget(row.size);
    layout->addStretch(1);
    return row;
}

QSplitter *splitter(Qt::Orientation orientation, QWidget *parent, const char *name)
{
    auto *split = named(new QSplitter(orientation, parent), name);
    split->setChildrenCollapsible(false);
    split->setHandleWidth(4);
    return split;
}

QWidget *page(QTabWidget *tabs, const char *name, const QString &caption)
{
    QWidget *sheet = panel(tabs, name);
    tabs->addTab(sheet, caption);
    return sheet;
}

// Texts of the record grid and the tree: one line of at most LongestShownLine characters, control
// characters shown as the signs of the file text (an empty box otherwise).
class OneLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        if (value.typeId() != QMetaType::QString)
            return QStyledItemDelegate::displayText(value, locale);
        return WithControlSigns(ShownLinePart(value.toString()).toString());
    }
};

// Cells of the record grid as a string grid draws them: the text from 2 pixels after the cell's
// left edge, cut at its right edge, never elided. The fitted column widths count the text and
// one character more, with no room for the wider margins of an item view.
class GridCellDelegate final : public OneLineDelegate
{
public:
    using OneLineDelegate::OneLineDelegate;

    // Rows whose field the search matches are painted in the colour of a find.
    std::function<bool(const QModelIndex &)> isFound;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        if (isFound && isFound(index))
            cell.backgroundBrush = QColor(255, 236, 140);
        // A pixel takes at most one character; a value of 99,999 characters is not laid out whole.
        const QString text = cell.text.left(qMax(0, cell.rect.width()));
        cell.text.clear();
        const QWidget *widget = cell.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        painter->save();
        painter->setClipRect(cell.rect);
        painter->setFont(cell.font);
        painter->setPen(cell.palette.color(cell.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(cell.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter->restore();
    }
};

// Nodes of the record tree, shown in one line and elided at the view's edge, control characters
// as the signs the grid shows. The style lays a caption out whole for its size and again to
// elide it: a caption longer than any view shows is handed over cut, so a record titled with
// millions of characters paints at once.
class TreeNodeDelegate final : public OneLineDelegate
{
public:
    using OneLineDelegate::OneLineDelegate;

protected:
    // A node a filtered tree shows only for a record found below it is grey. A node that a
    // tolerant build placed at the top level, or read through its directory, carries a sign and
    // a colour of its own; its tool tip says why (the model's).
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        OneLineDelegate::initStyleOption(option, index);
        if (index.data(RecordTreeModel::ContextRole).toBool())
            option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Disabled, QPalette::Text));
        const int mark = index.data(RecordTreeModel::MarkRole).toInt();
        if (mark == 0)
            return;
        static const QIcon sign = ToolIcon(ToolIconKind::Mark);
        const QColor colour = mark & RecordTreeModel::MarkDamaged ? DamagedNodeColour : NotPlacedNodeColour;
        option->palette.setColor(QPalette::Text, colour);
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->icon = sign;
        option->decorationSize = QSize(16, 16);
    }
};

QModelIndex ancestorOrSelf(QModelIndex index, const QModelIndex &candidate)
{
    for (; index.isValid(); index = index.parent()) {
        if (index == candidate)
            return index;
    }
    return {};
}

} // namespace

// What the session and the record grid tell the window: the tree's state and the record view's
// widths, current row and texts under the grid.
class MainWindow::SessionBinding final : public SessionHost, public RecordGridObserver
{
public:
    explicit SessionBinding(MainWindow &window) : w(window) {}
    static void onWindow(const std::function<void()> &step) { RunOnWindowThread(step); }

    // SessionHost. A file is read and built on a thread of its own: what it reports on the
    // way reaches the window on the window's thread, the build waiting meanwhile.
    void setRecordCounter(const QString &text) override { onWindow([&] { ShowLogicText(w.m_treeCount, text); }); }
    void paintOpening(bool silver) override { onWindow([&] { w.setTablesBusyColour(silver); }); }
    // The tree model stops reading the tree while another thread builds it.
    void suspendTreeRedraw() override
    {
        onWindow([&] {
            w.m_tree->setUpdatesEnabled(false);
            w.m_treeModel->stopFollowing();
        });
    }
    void resumeTreeRedraw() override
    {
        onWindow([&] {
            w.m_treeModel->follow();
            w.m_tree->setUpdatesEnabled(true);
        });
    }
    void selectedNodeToTop() override { onWindow([&] { w.showSelectedNodeAtTop(); }); }
    // The build goes on meanwhile: the view makes its room at the window's own pace.
    void treeTopLevelNodesPlaced(qsizetype nodes) override
    {
        const qint32 rows = qint32(std::min<qsizetype>(nodes, std::numeric_limits<qint32>::max()));
        QMetaObject::invokeMethod(w.m_treeRoom, [room = w.m_treeRoom, rows] { room->prepare(rows); }, Qt::QueuedConnection);
    }
    void recordAboutToShow() override { onWindow([&] { w.applyViewOptions(); }); }
    void focusTree() override { onWindow([&] { w.m_tree->setFocus(); }); }
    void setTreeAutoExpand(bool on) override { onWindow([&] { w.setTreeAutoExpand(on); }); }
    void expandAllNodes() override { onWindow([&] { w.m_tree->expandAll(); }); }
    void showFileTextTab() override { onWindow([&] { w.m_pages2->setCurrentIndex(1); }); }
    void fileReplaced() override
    {
        onWindow([&] {
            w.m_treeModel->setTree(w.m_session->tree());
            w.fileTextChanged();
        });
    }
    void recordShown() override
    {
        onWindow([&] {
            w.showGridCurrentRow();
            w.showRecordFormat();
            w.showRecordPlace();
        });
    }
    void runOffWindow(const std::function<void()> &work) override { RunOffWindowThread(work); }
    void openCancelled() override
    {
        onWindow([&] {
            w.m_progressSink->setGauge(0);
            w.m_progressSink->setStage(w.m_openCancel->property(CancelledTextProperty).toString());
        });
    }

    // RecordGridObserver; the item model, registered first, has followed the shape already.
    void rowCountChanged(qsizetype, qsizetype) override { w.showGridCurrentRow(); }
    void columnCountChanged(int, int) override
    {
        const RecordGrid &grid = w.m_session->grid();
        for (int column = 0; column < grid.columnCount(); ++column)
            columnWidthChanged(column, grid.columnWidth(column));
    }
    void columnWidthChanged(int column, int width) override
    {
        const QScopedValueRollback<bool> syncing(w.m_syncingGrid, true);
        // Width 0 hides the column.
        w.m_grid->setColumnHidden(column, width <= 0);
        if (width > 0)
            w.m_grid->setColumnWidth(column, width);
    }
    void defaultRowHeightChanged(int height) override
    {
        QHeaderView *rows = w.m_grid->verticalHeader();
        rows->setDefaultSectionSize(height);
        // Every row takes it, also the rows the user resized.
        for (int row = 0; row < rows->count(); ++row) {
            if (rows->sectionSize(row) != height)
                rows->resizeSection(row, height);
        }
    }
    void currentRowChanged(qsizetype) override { w.showGridCurrentRow(); }
    void counterTextChanged(const QString &text) override { ShowLogicText(w.m_gridCount, text); }
    void detailTextChanged(const QString &) override { showDetail(); }
    void readingTextChanged(const QString &) override { showDetail(); }

private:
    // The detail pane: the row's value, then its coded reading after an empty line.
    void showDetail()
    {
        const RecordGrid &grid = w.m_session->grid();
        if (grid.readingText().isEmpty())
            w.m_fieldMemo->setPlainText(grid.detailText());
        else
            w.m_fieldMemo->setPlainText(grid.detailText() + QStringLiteral("\n\n") + grid.readingText());
        w.markReadingLinks();
    }

    MainWindow &w;
};

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), m_messageSink(this)
{
    setObjectName(QStringLiteral("Form_Main"));
    setWindowTitle(QStringLiteral("Corvella"));
    setFont(WindowFont(WindowFontFamily, 8));
    setAcceptDrops(true);

    createParts();
    bindSettings();
    m_progressSink = std::make_unique<WindowProgressSink>(m_progressWhat, m_gauge);
    m_busyIndicator = std::make_unique<WindowBusyIndicator>(m_filesGroup);
    m_measure = std::make_unique<FontMetricsMeasure>(m_grid);
    m_binding = std::make_unique<SessionBinding>(*this);
    m_session = std::make_unique<Session>(
        SessionServices{m_messageSink, m_stopSignal, *m_progressSink, *m_busyIndicator, *m_measure, *m_binding});
    m_findBar->setSession(m_session.get());
    m_treeModel = new RecordTreeModel(m_session->tree(), this);
    m_gridModel = new RecordGridModel(&m_session->grid(), this);
    m_problemsModel = new ProblemListModel(this);
    // The session tells the offsets of the records its open read; the list is emptied before
    // the next open changes them.
    m_problemsModel->setByteOffsetOf([this](qsizetype record) { return m_session->recordByteOffset(record); });
    // The tree's marks give their reasons in the list's words.
    m_treeModel->setReasonText([this](const UserText &text) { return m_problemsModel->textOf(text); });
    m_treeRoom = new TreeViewRoom(m_tree, m_treeModel, this);
    m_session->grid().addObserver(m_binding.get());
    wireEvents();
    bindFileBrowser();
    bindCharsetOptions();

    // Client area 803 x 552, in the centre of the screen.
    resize(803, 552 + m_mainMenu->sizeHint().height());
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    FormCreate();
}

MainWindow::~MainWindow()
{
    // The models and the binding watch the session's tables, which go first.
    m_session->grid().removeObserver(m_binding.get());
    m_session->charsetOptions().setChangeHandler({});
    m_tree->setModel(nullptr);
    m_grid->setModel(nullptr);
    m_problems->setModel(nullptr);
    delete m_treeModel;
    delete m_gridModel;
}

bool MainWindow::isBusy() const
{
    return m_busy || m_session->isBusy() || m_session->view().isBusy();
}

// ---------------------------------------------------------------------------------------------
// Parts of the window

void MainWindow::createParts()
{
    createMenu();

    auto *statusSplit = splitter(Qt::Vertical, this, "Splitter7");
    setCentralWidget(statusSplit);

    m_pages1 = named(new QTabWidget(statusSplit), "PageControl1");
    statusSplit->addWidget(m_pages1);

    QWidget *statusLine = panel(statusSplit, "Panel1");
    m_clock = label(statusLine, "Label_DT", QStringLiteral("..."));
    SetTextColour(m_clock, Navy);
    // The format of the record shown, read from its leader and fixed fields.
    m_recordFormat = label(statusLine, "Label_RecordFormat", QString());
    SetTextColour(m_recordFormat, Navy);
    // The shown record's number in the file and the offset of its first byte.
    m_recordPlace = label(statusLine, "Label_RecordPlace", QString());
    m_recordPlace->setProperty(PlaceTextProperty, QStringLiteral("Запись %1 в файле, смещение %2"));
    SetTextColour(m_recordPlace, Navy);
    QHBoxLayout *statusRow = rowLayout(statusLine, 4);
    statusRow->addWidget(m_clock, 1);
    statusRow->addWidget(m_recordPlace);
    statusRow->addSpacing(12);
    statusRow->addWidget(m_recordFormat);
    statusSplit->addWidget(statusLine);
    statusSplit->setStretchFactor(0, 1);
    statusSplit->setStretchFactor(1, 0);
    statusSplit->setSizes({530, 22});

    // Files and records.
    QWidget *filesPage = page(m_pages1, "TabSheet1", QStringLiteral("Файлы-Записи"));
    auto *filesSplit = splitter(Qt::Horizontal, filesPage, "Splitter1");
    rowLayout(filesPage, 0)->addWidget(filesSplit);
    filesSplit->addWidget(createFilesGroup());
    filesSplit->addWidget(createTreeGroup());
    filesSplit->setStretchFactor(0, 0);
    filesSplit->setStretchFactor(1, 1);
    filesSplit->setSizes({250, 553});

    m_pages1->addTab(createSettingsPage(), QStringLiteral("Настройка"));

    m_timer = named(new QTimer(this), "Timer1");
    m_timer->setInterval(FirstTickMs);
    m_fontDialog = named(new FontDialog(this), "FontDialog1");
    m_fontDialog->setFont(WindowFont(WindowFontFamily, 8));
    // The texts of failures and messages, and of the problems list, in the interface language.
    CreateErrorTextsPart(this);
    CreateProblemTextsPart(this);
}

void MainWindow::createMenu()
{
    m_mainMenu = named(new QMenuBar(this), "MainMenu1");
    setMenuBar(m_mainMenu);

    QMenu *fileMenu = named(new QMenu(QStringLiteral("Файл"), m_mainMenu), "N1_File");
    m_mainMenu->addMenu(fileMenu);
    m_fileOpen = named(new QAction(QStringLiteral("Открыть"), this), "N2_FileOpen");
    fileMenu->addAction(m_fileOpen);
    // A file from anywhere, beside the file browser's.
    m_openFileDialog = named(new QAction(QStringLiteral("Открыть файл…"), this), "N4_OpenFileDialog");
    m_openFileDialog->setShortcut(QKeySequence::Open);
    fileMenu->addAction(m_openFileDialog);
    addAction(m_openFileDialog);
    m_recentMenu = named(new QMenu(QStringLiteral("Последние файлы"), fileMenu), "N7_RecentFiles");
    fileMenu->addMenu(m_recentMenu);
    // A file removed since it was listed shows disabled the next time the menu opens.
    connect(m_recentMenu, &QMenu::aboutToShow, this, &MainWindow::showRecentFiles);
    fileMenu->addSeparator();
    m_exportRecord = named(new QAction(QStringLiteral("Экспорт записи…"), this), "N5_ExportRecord");
    fileMenu->addAction(m_exportRecord);
    m_exportAllRecords = named(new QAction(QStringLiteral("Экспорт всех записей…"), this), "N6_ExportAllRecords");
    fileMenu->addAction(m_exportAllRecords);
    connect(fileMenu, &QMenu::aboutToShow, this, [this] {
        m_exportRecord->setEnabled(!isBusy() && m_session->canExport(ExportScope::ShownRecord));
        m_exportAllRecords->setEnabled(!isBusy() && m_session->canExport(ExportScope::AllRecords));
    });

    QMenu *searchMenu = named(new QMenu(QStringLiteral("Поиск"), m_mainMenu), "N8_Search");
    m_mainMenu->addMenu(searchMenu);
    const auto searchAction = [&](QAction *&action, const char *name, const QString &text, const QKeySequence &key) {
        action = named(new QAction(text, this), name);
        action->setShortcut(key);
        searchMenu->addAction(action);
        addAction(action);
    };
    searchAction(m_find, "N9_Find", QStringLiteral("Найти"), QKeySequence(Qt::CTRL | Qt::Key_F));
    searchAction(m_findNext, "N10_FindNext", QStringLiteral("Следующая найденная"), QKeySequence(Qt::Key_F3));
    searchAction(m_findPrevious, "N11_FindPrevious", QStringLiteral("Предыдущая найденная"), QKeySequence(Qt::SHIFT | Qt::Key_F3));
    searchMenu->addSeparator();
    searchAction(m_goToRecord, "N12_GoToRecord", QStringLiteral("Перейти к записи…"), QKeySequence(Qt::CTRL | Qt::Key_G));

    QMenu *helpMenu = named(new QMenu(QStringLiteral("?"), m_mainMenu), "N3");
    m_mainMenu->addMenu(helpMenu);
    m_version = named(new QAction(this), "nVersion");
    m_version->setEnabled(false);
    helpMenu->addAction(m_version);
    auto *separator = named(new QAction(this), "N1");
    separator->setSeparator(true);
    helpMenu->addAction(separator);
    m_help = named(new QAction(QStringLiteral("Справка"), this), "Help1");
    m_help->setShortcut(QKeySequence(Qt::Key_F1));
    // Said when no program shows the help; the translation file may give it.
    m_help->setProperty(HelpNotShownProperty, QStringLiteral("Справку нечем показать: нет программы ни для файла справки, ни для её страниц. Справка лежит здесь:"));
    // F1 anywhere in the application, not only while the menu has the focus.
    m_help->setShortcutContext(Qt::ApplicationShortcut);
    helpMenu->addAction(m_help);
    addAction(m_help);
}

QWidget *MainWindow::createFilesGroup()
{
    m_filesGroup = named(new QGroupBox(QStringLiteral("Файлы : ")), "GroupBox_Files");
    QVBoxLayout *groupLayout = columnLayout(m_filesGroup);

    QWidget *drivePanel = panel(m_filesGroup, "Panel3");
    drivePanel->setFixedHeight(26);
    m_drives = named(new DriveComboBox(drivePanel), "DriveComboBox1");
    rowLayout(drivePanel, 1)->addWidget(m_drives);
    groupLayout->addWidget(drivePanel);

    auto *folderSplit = splitter(Qt::Vertical, m_filesGroup, "Splitter2");
    groupLayout->addWidget(folderSplit, 1);
    m_folders = named(new DirectoryListBox(folderSplit), "DirectoryListBox1");
    folderSplit->addWidget(m_folders);

    QWidget *lower = new QWidget(folderSplit);
    QVBoxLayout *lowerLayout = columnLayout(lower, 0);
    folderSplit->addWidget(lower);
    folderSplit->setStretchFactor(0, 0);
    folderSplit->setStretchFactor(1, 1);
    folderSplit->setSizes({133, 300});

    QWidget *typePanel = panel(lower, "Panel_FileType");
    QHBoxLayout *typeRow = rowLayout(typePanel, 1);
    typeRow->addWidget(label(typePanel, "Label_FilesExtention", QStringLiteral("Расширение файлов :  ")));
    m_filter = named(new FilterComboBox(typePanel), "FilterComboBox1");
    typeRow->addWidget(m_filter, 1);
    lowerLayout->addWidget(typePanel);

    QWidget *autodetectPanel = panel(lower, "Panel4");
    m_encodingAutodetect = checkBox(autodetectPanel, "CB_EncodingAutodetect",
                                    QStringLiteral("Тип кодировки: АвтоОпределение"), true);
    rowLayout(autodetectPanel, 1)->addWidget(m_encodingAutodetect);
    lowerLayout->addWidget(autodetectPanel);

    QWidget *charSetPanel = panel(lower, "Panel_CharSet");
    QHBoxLayout *charSetRow = rowLayout(charSetPanel, 1);
    charSetRow->addWidget(label(charSetPanel, "Label_EncodingType", QStringLiteral("Тип кодировки :  ")));
    m_charSet = named(new QComboBox(charSetPanel), "CB_CharSet");
    m_charSet->addItems(CharsetOptions::charSetEntries());
    m_charSet->setEnabled(false);
    SetBoxColour(m_charSet, Silver);
    charSetRow->addWidget(m_charSet, 1);
    lowerLayout->addWidget(charSetPanel);

    QWidget *codePagePanel = panel(lower, "Panel_CharSet2");
    QHBoxLayout *codePageRow = rowLayout(codePagePanel, 1);
    m_yesCodePage = checkBox(codePagePanel, "CB_YesCodePage", QStringLiteral("Использовать кодовую страницу :"), false);
    m_yesCodePage->setEnabled(false);
    codePageRow->addWidget(m_yesCodePage);
    m_codePage = spinBox(codePagePanel, "SE_CodePage", 0);
    // The full int range would ask for room for eleven digits; code pages need five.
    m_codePage->setMinimumWidth(60);
    m_codePage->setEnabled(false);
    SetBoxColour(m_codePage, Silver);
    codePageRow->addWidget(m_codePage, 1);
    lowerLayout->addWidget(codePagePanel);

    m_files = named(new FileListBox(lower), "FileListBox1");
    lowerLayout->addWidget(m_files, 1);

    m_yesAutoViewFile = checkBox(lower, "CB_YesAutoViewFile",
                                 QStringLiteral("Визуализировать библ.записи при выборе файла"), true);
    lowerLayout->addWidget(m_yesAutoViewFile);
    return m_filesGroup;
}

QWidget *MainWindow::createTreeGroup()
{
    auto *group = named(new QGroupBox(QStringLiteral("\"Дерево\" библ.записей : ")), "GroupBox_Tree");
    auto *treeSplit = splitter(Qt::Vertical, group, "Splitter6");
    columnLayout(group)->addWidget(treeSplit);
    // The tree, and the problems list under it.
    m_problemsSplit = splitter(Qt::Vertical, treeSplit, "Splitter_Problems");

    QFrame *treePanel = sunkenPanel(m_problemsSplit, "Tree_Panel");
    QVBoxLayout *treeLayout = columnLayout(treePanel, 1);
    const ToolStrip tools = toolStrip(treePanel, "Panel6");
    m_treeFontSelect = tools.add("SpeedButton_Tree_FontSelect", QStringLiteral("Выбрать шрифт ..."), ToolIconKind::FontSelect);
    m_treeRefresh = tools.add("SpeedButton_TreeRefresh", QStringLiteral("Обновить \"дерево\" ..."), ToolIconKind::TreeRefresh);
    m_treeExpand = tools.add("SpeedButton_TreeExpand", QStringLiteral("Раскрыть \"дерево\" ..."), ToolIconKind::TreeExpand);
    m_treeCollapse = tools.add("SpeedButton_TreeCollapse", QStringLiteral("Закрыть \"дерево\" ..."), ToolIconKind::TreeCollapse);
    // The stage label takes the room left of the gauge and no more: a long account of the open
    // (where its text was cut) is clipped, and told whole in its tip, rather than widening the
    // window past the screen.
    m_progressWhat = label(tools.panel, "Label_ProgressWhat", QString());
    m_progressWhat->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_progressWhat->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tools.row->addWidget(m_progressWhat, 1);
    m_gauge = named(new QProgressBar(tools.panel), "Gauge1");
    m_gauge->setRange(0, 100);
    m_gauge->setValue(0);
    m_gauge->setTextVisible(true);
    m_gauge->setFormat(QStringLiteral("%p%"));
    m_gauge->setAlignment(Qt::AlignCenter);
    m_gauge->setFixedWidth(77);
    tools.row->addWidget(m_gauge);
    // Stops an open on its way (also Esc); the stage label then says so, in the text the
    // translation file may give the button as its property CancelledText.
    m_openCancel = tools.add("SpeedButton_OpenCancel", QStringLiteral("Прервать открытие файла (Esc)"), ToolIconKind::Cancel);
    m_openCancel->setProperty(CancelledTextProperty, QStringLiteral("Открытие файла прервано"));
    m_openCancel->setProperty(ExportCancelledTextProperty, QStringLiteral("Экспорт прерван"));
    m_openCancel->setEnabled(false);
    treeLayout->addWidget(tools.panel);

    m_findBar = new FindBar(treePanel);
    treeLayout->addWidget(m_findBar);

    m_tree = named(new QTreeView(treePanel), "Tree_BR");
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setIndentation(20);
    m_tree->setUniformRowHeights(true);
    m_tree->setItemDelegate(new TreeNodeDelegate(m_tree));
    m_tree->setFont(WindowFont(RecordFontFamily, 10));
    SetBoxColour(m_tree, White);
    // The panes under the grid give way to it at a small window size: each keeps a line or two.
    m_tree->setMinimumHeight(24);
    treeLayout->addWidget(m_tree, 1);

    // Records in the file, in the tree and with problems, after every open.
    m_problemsSummary = label(treePanel, "Label_ProblemsSummary", QString());
    m_problemsSummary->setProperty(SummaryTextProperty,
                                   QStringLiteral("Записей в файле: %1, в дереве: %2, с замечаниями: %3"));
    m_problemsSummary->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_problemsSummary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The summary and the counter share a line.
    auto *counters = new QHBoxLayout;
    counters->setSpacing(12);
    counters->addWidget(m_problemsSummary, 1);
    treeLayout->addLayout(counters);
    m_treeCount = label(treePanel, "Label_TreeCount", QString());
    ShowLogicText(m_treeCount, QStringLiteral("Количество записей=0"));
    m_treeCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    counters->addWidget(m_treeCount);
    m_problemsSplit->addWidget(treePanel);
    m_problemsSplit->addWidget(createProblemsPane(m_problemsSplit));
    m_problemsSplit->setStretchFactor(0, 1);
    m_problemsSplit->setStretchFactor(1, 0);
    m_problemsSplit->setSizes({DefaultTreeHeight, DefaultProblemsHeight});
    treeSplit->addWidget(m_problemsSplit);

    m_pages2 = named(new QTabWidget(treeSplit), "PageControl2");
    m_pages2->addTab(createRecordPage(), QStringLiteral("Библ. Запись"));
    m_pages2->addTab(createFileTextPage(), QStringLiteral("Текст файла"));
    treeSplit->addWidget(m_pages2);
    // A window larger than the first size gives the tree a share of its room, the record most.
    treeSplit->setStretchFactor(0, 1);
    treeSplit->setStretchFactor(1, 2);
    treeSplit->setSizes({DefaultTreeHeight + DefaultProblemsHeight, 400});
    return group;
}

QWidget *MainWindow::createProblemsPane(QWidget *parent)
{
    QFrame *pane = sunkenPanel(parent, "Panel_Problems");
    QVBoxLayout *layout = columnLayout(pane, 1);
    const ToolStrip tools = toolStrip(pane, "Panel_ProblemsTools");
    tools.row->addWidget(label(tools.panel, "Label_Problems", QStringLiteral("Замечания : ")));
    m_problemsCopy = tools.add("SpeedButton_ProblemsCopy", QStringLiteral("Копировать выделенные строки (Ctrl+C)"), ToolIconKind::Copy);
    m_problemsSave = tools.add("SpeedButton_ProblemsSave", QStringLiteral("Сохранить список в CSV ..."), ToolIconKind::Save);
    m_readEverything = tools.add("SpeedButton_ReadEverything", QStringLiteral("Открыть файл ещё раз, читая все его записи"),
                                 ToolIconKind::ReadEverything);
    // The one button of the window with a caption: the action is not one a picture tells.
    m_readEverything->setText(QStringLiteral("Открыть снова, читая всё"));
    m_readEverything->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // In a narrow window its caption is cut rather than widening the window: the picture and
    // the tip still tell it.
    m_readEverything->setMinimumWidth(22);
    m_readEverything->setMaximumWidth(QWIDGETSIZE_MAX);
    m_readEverything->setEnabled(false);
    tools.row->addStretch(1);
    layout->addWidget(tools.panel);

    m_problems = named(new QTableView(pane), "SG_Problems");
    m_problems->setProperty(ColumnTitlesProperty, ProblemListModel::defaultColumnTitles().join(u'|'));
    m_problems->setProperty(KindNamesProperty, ProblemListModel::defaultKindNames().join(u'|'));
    m_problems->verticalHeader()->hide();
    // Fixed row heights and widths: a million rows are never measured.
    m_problems->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_problems->verticalHeader()->setDefaultSectionSize(m_problems->fontMetrics().height() + 4);
    m_problems->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_problems->horizontalHeader()->setHighlightSections(false);
    m_problems->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_problems->horizontalHeader()->setStretchLastSection(true);
    m_problems->setWordWrap(false);
    m_problems->setItemDelegate(new OneLineDelegate(m_problems));
    m_problems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_problems->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_problems->setSelectionBehavior(QAbstractItemView::SelectRows);
    SetBoxColour(m_problems, White);
    m_problems->setMinimumHeight(24);
    layout->addWidget(m_problems, 1);
    return pane;
}

QWidget *MainWindow::createRecordPage()
{
    QWidget *sheet = panel(nullptr, "TabSheet3");
    QVBoxLayout *sheetLayout = columnLayout(sheet, 1);

    // The record's tool row wraps where the grid is narrow: the window can be made narrower
    // than the row is long.
    QWidget *tools = panel(sheet, "Panel7");
    auto *toolRow = new FlowLayout(tools, 1, 1);
    const auto addTool = [&](const char *name, const QString &hint, ToolIconKind kind) {
        QToolButton *button = toolButton(tools, name, hint, kind);
        toolRow->addWidget(button);
        return button;
    };
    m_biblFontSelect = addTool("SpeedButton_Bibl_FontSelect", QStringLiteral("Выбрать шрифт ..."), ToolIconKind::FontSelect);
    m_biblRefresh = addTool("SpeedButton_BiblRefresh", QStringLiteral("Обновить \"запись\" ..."), ToolIconKind::RecordRefresh);
    m_biblAutoResize = addTool("SpeedButton_BiblAutoResize", QStringLiteral("АвтоФорматирование колонок по ширине"), ToolIconKind::AutoResize);
    toolRow->addSpacing(6);
    m_fieldNameShow = checkBox(tools, "CB_FieldName_Show", QStringLiteral("Наименов. полей показать"), true);
    m_sortedByCode = checkBox(tools, "CB_SGBR_YesSorted_Code", QStringLiteral("Сортировать по коду"), true);
    m_autoSize1 = checkBox(tools, "CB_SGBR_AutoSize1", QStringLiteral("АвтоФорматирование"), false);
    for (QCheckBox *box : {m_fieldNameShow, m_sortedByCode, m_autoSize1})
        toolRow->addWidget(box);
    // The grid's counter ends the tool row: the grid keeps the line it would take.
    m_gridCount = label(tools, "SG_BR_Count", QString());
    ShowLogicText(m_gridCount, QString::fromUtf16(InitialCounterText));
    toolRow->addWidget(m_gridCount);
    sheetLayout->addWidget(tools);

    auto *gridSplit = splitter(Qt::Vertical, sheet, "Splitter9");
    sheetLayout->addWidget(gridSplit, 1);

    QWidget *gridArea = new QWidget(gridSplit);
    QVBoxLayout *gridLayout = columnLayout(gridArea, 0);
    m_grid = named(new RecordGridView(gridArea), "SG_BR");
    m_grid->setFont(WindowFont(RecordFontFamily, 10));
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->verticalHeader()->setMinimumSectionSize(1);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->horizontalHeader()->setMinimumSectionSize(0);
    m_grid->horizontalHeader()->setDefaultSectionSize(20);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->setShowGrid(true);
    m_grid->setWordWrap(false);
    m_grid->setItemDelegate(new GridCellDelegate(m_grid));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    SetBoxColour(m_grid, White);
    gridLayout->addWidget(m_grid, 1);
    gridSplit->addWidget(gridArea);

    auto *memoGroup = named(new QGroupBox(gridSplit), "GroupBox4");
    m_fieldMemo = named(new QPlainTextEdit(memoGroup), "Memo_BR_Field");
    m_fieldMemo->setReadOnly(true);
    // The keys move the cursor, so that Enter can follow a line that names a record.
    m_fieldMemo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_fieldMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SetBoxColour(m_fieldMemo, m_fieldMemo->palette().color(QPalette::Window));
    m_fieldMemo->setMinimumHeight(24);
    columnLayout(memoGroup, 2)->addWidget(m_fieldMemo);
    gridSplit->addWidget(memoGroup);
    gridSplit->setStretchFactor(0, 1);
    gridSplit->setStretchFactor(1, 0);
    gridSplit->setSizes({400, 40});
    return sheet;
}

QWidget *MainWindow::createFileTextPage()
{
    QWidget *sheet = panel(nullptr, "TabSheet4");
    QVBoxLayout *sheetLayout = columnLayout(sheet, 1);
    const ToolStrip tools = toolStrip(sheet, "Panel5");
    m_fileTextFontSelect = tools.add("SpeedButton_FT_FontSelect", QStringLiteral("Выбрать шрифт ..."), ToolIconKind::FontSelect);
    tools.row->addStretch(1);
    sheetLayout->addWidget(tools.panel);

    // The text buffer's pane: a read-only view that lays out only the rows it shows.
    m_fileText = named(new FileTextView(sheet), "Memo_Files");
    m_fileText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_fileText->setFont(WindowFont(RecordFontFamily, 8));
    SetBoxColour(m_fileText, White);
    sheetLayout->addWidget(m_fileText, 1);
    return sheet;
}

QWidget *MainWindow::createSettingsPage()
{
    QWidget *sheet = panel(m_pages1, "TabSheet2");
    QVBoxLayout *sheetLayout = columnLayout(sheet, 1);

    QFrame *optionsPanel = sunkenPanel(sheet, "Panel8");
    optionsPanel->setMinimumHeight(177);
    QVBoxLayout *optionsLayout = columnLayout(optionsPanel, 2);
    optionsLayout->addWidget(createTreeSettingsGroup(optionsPanel));
    optionsLayout->addWidget(createRecordSettingsGroup(optionsPanel), 1);
    optionsLayout->addWidget(createReadingSettingsGroup(optionsPanel));
    sheetLayout->addWidget(optionsPanel);

    // Interface language, then the reference lists.
    auto *languageSplit = splitter(Qt::Vertical, sheet, "Splitter4");
    sheetLayout->addWidget(languageSplit, 1);
    languageSplit->addWidget(createTranslateGroup(languageSplit));
    languageSplit->addWidget(createReferenceListPages(languageSplit));
    languageSplit->setStretchFactor(0, 0);
    languageSplit->setStretchFactor(1, 1);
    languageSplit->setSizes({45, 300});
    return sheet;
}

QWidget *MainWindow::createTreeSettingsGroup(QWidget *parent)
{
    // The tree's font and expansion.
    auto *group = named(new QGroupBox(QStringLiteral("\"Дерево\"  Библ.Записей : "), parent), "GroupBox_Tree_Set");
    group->setMinimumHeight(77);
    QVBoxLayout *layout = columnLayout(group, 2);
    const FontRow font = fontRow(group, {"Panel_Tree_Font", "SpeedButton_Tree_Set_FontSelect", "Label_Tree_Set_FontName",
                                         "Label_Tree_FontName", "Label_Tree_Set_FontSize", "SE_Tree_FontSize"});
    m_treeSetFontSelect = font.select;
    m_treeFontName = font.name;
    m_treeFontSize = font.size;
    layout->addWidget(font.panel);
    QWidget *expandPanel = panel(group, "Panel12");
    m_treeAutoExpandBox = checkBox(expandPanel, "CB_Tree_AutoExpand", QStringLiteral("\"АвтоРаскрытие\""), false);
    rowLayout(expandPanel, 0)->addWidget(m_treeAutoExpandBox);
    layout->addWidget(expandPanel);
    return group;
}

QWidget *MainWindow::createRecordSettingsGroup(QWidget *parent)
{
    // The record grid's font, fitting and field names.
    auto *group = named(new QGroupBox(QStringLiteral("Библ.Запись : "), parent), "GroupBox_Bibl_Set");
    QVBoxLayout *layout = columnLayout(group, 2);
    const FontRow font = fontRow(group, {"Panel10", "SpeedButton_Bibl_Set_FontSelect", "Label_Bibl_Set_FontName",
                                         "Label_BR_FontName", "Label_Bibl_Set_FontSize", "SE__BR_FontSize"});
    m_biblSetFontSelect = font.select;
    m_gridFontName = font.name;
    m_gridFontSize = font.size;
    layout->addWidget(font.panel);

    QWidget *autoSizePanel = panel(group, "Panel13");
    m_autoSize = checkBox(autoSizePanel, "CB_SGBR_AutoSize", QStringLiteral("АвтоФорматирование колонок по ширине"), true);
    rowLayout(autoSizePanel, 0)->addWidget(m_autoSize);
    layout->addWidget(autoSizePanel);

    // The two limits of the field names, each with its captions, side by side or, in a narrow
    // window, one below the other.
    QWidget *namesPanel = panel(group, "Panel14");
    auto *namesRow = new FlowLayout(namesPanel, 12, 2);
    QWidget *sizeLimit = new QWidget(namesPanel);
    QHBoxLayout *sizeRow = rowLayout(sizeLimit, 0);
    sizeRow->addWidget(label(sizeLimit, "Label_FieldName_MaxSize", QStringLiteral("Имена полей: Макс.размер = ")));
    m_fieldNameMaxSize = spinBox(sizeLimit, "SE_FieldName_MaxSize", 0);
    // The range the settings file's value is applied in: what is shown is stored and comes back.
    m_fieldNameMaxSize->setRange(0, MaxFieldNameSize);
    sizeRow->addWidget(m_fieldNameMaxSize);
    sizeRow->addWidget(label(sizeLimit, "Label_Chars", QStringLiteral("симв.")));
    namesRow->addWidget(sizeLimit);
    QWidget *widthLimit = new QWidget(namesPanel);
    QHBoxLayout *widthRow = rowLayout(widthLimit, 0);
    widthRow->addWidget(label(widthLimit, "Label_FieldName_MaxW", QStringLiteral("Имена полей: Ширина колонок= ")));
    m_fieldNameMaxWidth = spinBox(widthLimit, "SE_FieldName_MaxWidth", 100);
    m_fieldNameMaxWidth->setRange(0, MaxFieldNameWidth);
    widthRow->addWidget(m_fieldNameMaxWidth);
    widthRow->addWidget(label(widthLimit, "Label_Pixels", QStringLiteral("пикселей")));
    namesRow->addWidget(widthLimit);
    layout->addWidget(namesPanel);

    QWidget *byFormatPanel = panel(group, "Panel_FieldName_ByFormat");
    m_fieldNameByFormat = checkBox(byFormatPanel, "CB_FieldName_ByFormat",
                                   QStringLiteral("Имена полей по формату записи"), true);
    rowLayout(byFormatPanel, 0)->addWidget(m_fieldNameByFormat);
    layout->addWidget(byFormatPanel);
    layout->addStretch(1);
    return group;
}

QWidget *MainWindow::createReadingSettingsGroup(QWidget *parent)
{
    // How a file is read: where its problems are told, and whether records that the strict
    // reading leaves out are read too.
    auto *group = named(new QGroupBox(QStringLiteral("Чтение файлов : "), parent), "GroupBox_Reading_Set");
    auto *row = new FlowLayout(group, 12, 2);
    m_problemsInsteadOfBoxes = checkBox(group, "CB_ProblemsInsteadOfBoxes",
                                        QStringLiteral("Замечания только в список, без окон сообщений"), false);
    row->addWidget(m_problemsInsteadOfBoxes);
    m_tolerantReading = checkBox(group, "CB_TolerantReading",
                                 QStringLiteral("Читать все записи (терпимое чтение)"), false);
    row->addWidget(m_tolerantReading);
    return group;
}

QWidget *MainWindow::createTranslateGroup(QWidget *parent)
{
    auto *group = named(new QGroupBox(QStringLiteral("Перевод : "), parent), "GroupBox_Translate");
    QHBoxLayout *row = rowLayout(group, 2);
    row->addWidget(label(group, "Label_CurrentTranslate", QStringLiteral("Текущий язык перевода : ")));
    m_translate = named(new QComboBox(group), "CB_Translate");
    m_translate->addItems({QStringLiteral("RUS"), QStringLiteral("ENG")});
    m_translate->setCurrentIndex(0);
    row->addWidget(m_translate);
    row->addSpacing(12);
    m_yesTranslate = checkBox(group, "CB_YesTranslate", QStringLiteral("Разрешить"), false);
    row->addWidget(m_yesTranslate);
    row->addStretch(1);
    return group;
}

QWidget *MainWindow::createReferenceListPages(QWidget *parent)
{
    m_pages3 = named(new QTabWidget(parent), "PageControl3");
    QWidget *rusmarc = page(m_pages3, "TabSheet5", QStringLiteral("RUSMARC"));
    auto *listsSplit = splitter(Qt::Horizontal, rusmarc, "Splitter10");
    rowLayout(rusmarc, 1)->addWidget(listsSplit);

    auto *groupsBox = named(new QGroupBox(QStringLiteral("Группы : "), listsSplit), "GroupBox_RM_Groups");
    m_groups = named(new QListWidget(groupsBox), "RM_List_G");
    m_groups->setFont(WindowFont(RecordFontFamily, 10));
    // The ten default groups until the reference lists are read at the first tick.
    m_groups->addItems(DefaultReferenceGroups());
    columnLayout(groupsBox)->addWidget(m_groups);
    listsSplit->addWidget(groupsBox);

    auto *fieldsBox = named(new QGroupBox(QStringLiteral("Поля : "), listsSplit), "GroupBox_RM_Fields");
    QHBoxLayout *fieldsRow = rowLayout(fieldsBox);
    m_fields = named(new QListWidget(fieldsBox), "RM_List_F");
    m_fields->setFont(m_groups->font());
    fieldsRow->addWidget(m_fields, 1);
    // The field-name dictionary is a working table: present by name, never shown.
    m_fieldsBuf = named(new QListWidget(fieldsBox), "RM_List_F_Buf");
    m_fieldsBuf->setFont(m_groups->font());
    m_fieldsBuf->setFixedWidth(222);
    m_fieldsBuf->hide();
    fieldsRow->addWidget(m_fieldsBuf);
    listsSplit->addWidget(fieldsBox);
    listsSplit->setStretchFactor(0, 0);
    listsSplit->setStretchFactor(1, 1);
    listsSplit->setSizes({257, 500});
    return m_pages3;
}

// ---------------------------------------------------------------------------------------------
// Event wiring

void MainWindow::wireEvents()
{
    connect(m_timer, &QTimer::timeout, this, &MainWindow::Timer1Timer);

    connect(m_files, &FileListBox::fileChosen, this, &MainWindow::FileListBox1Click);
    connect(m_treeRefresh, &QToolButton::clicked, this, &MainWindow::FileListBox1Click);
    connect(m_fileOpen, &QAction::triggered, this, &MainWindow::FileListBox1Click);
    connect(m_openFileDialog, &QAction::triggered, this, &MainWindow::N4_OpenFileDialogClick);
    connect(m_exportRecord, &QAction::triggered, this, &MainWindow::N5_ExportRecordClick);
    connect(m_exportAllRecords, &QAction::triggered, this, &MainWindow::N6_ExportAllRecordsClick);

    // A check box's handler runs when, and only when, its state changes, also from the program.
    connect(m_encodingAutodetect, &QCheckBox::toggled, this, &MainWindow::CB_EncodingAutodetectClick);
    connect(m_yesCodePage, &QCheckBox::toggled, this, &MainWindow::CB_YesCodePageClick);

    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);
    m_fieldMemo->installEventFilter(this);
    m_fieldMemo->viewport()->installEventFilter(this);
    connect(m_treeExpand, &QToolButton::clicked, this, &MainWindow::SpeedButton_TreeExpandClick);
    connect(m_treeCollapse, &QToolButton::clicked, this, &MainWindow::SpeedButton_TreeCollapseClick);
    connect(m_treeAutoExpandBox, &QCheckBox::toggled, this, &MainWindow::CB_Tree_AutoExpandClick);

    connect(m_grid, &QTableView::clicked, this, [this] {
        if (!isBusy())
            SG_BRClick();
    });
    setRecordGridModel(m_gridModel);
    setTreeModel(m_treeModel);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // The user's widths are the grid's widths; those the program sets come back here too.
        if (!m_syncingGrid && !m_grid->isColumnHidden(column))
            m_session->setGridColumnWidth(column, width);
    });
    connect(m_biblRefresh, &QToolButton::clicked, this, &MainWindow::SpeedButton_BiblRefreshClick);
    connect(m_openCancel, &QToolButton::clicked, this, &MainWindow::SpeedButton_OpenCancelClick);
    auto *cancelKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(cancelKey, &QShortcut::activated, this, [this] {
        // Esc stops a search under way, or else the open.
        if (m_findBar->isSearching())
            m_findBar->stopSearch();
        else
            SpeedButton_OpenCancelClick();
    });
    connect(m_fileText, &FileTextView::copyRefused, this, [this](qsizetype selected) {
        MessageBox::show(this, ShownText(this, UserTexts::CopyTooLong.with({QString::number(selected),
                                                                             QString::number(FileTextView::MaxCopyLength)})));
    });
    connect(m_find, &QAction::triggered, this, &MainWindow::N9_FindClick);
    connect(m_findNext, &QAction::triggered, this, &MainWindow::N10_FindNextClick);
    connect(m_findPrevious, &QAction::triggered, this, &MainWindow::N11_FindPreviousClick);
    connect(m_goToRecord, &QAction::triggered, this, &MainWindow::N12_GoToRecordClick);
    connect(m_findBar, &FindBar::resultsChanged, this, &MainWindow::showFindResults);
    connect(m_findBar, &FindBar::cleared, this, &MainWindow::showWholeTree);
    // Enter in the search field goes to the first record found.
    connect(m_findBar->field(), &QLineEdit::returnPressed, this, [this] {
        m_findBar->runNow();
        findStep(true);
    });
    if (auto *cells = dynamic_cast<GridCellDelegate *>(m_grid->itemDelegate())) {
        cells->isFound = [this](const QModelIndex &index) {
            if (!m_findBar->isFiltering() || !m_findBar->query().isValid())
                return false;
            // The row's field as the record holds it, matched as the search matches it.
            Record record;
            QString data;
            if (!m_session->view().readRowField(RecordGridModel::gridRow(index.row()), record, data))
                return false;
            return m_findBar->query().matchesField(record, record.fields()[0]);
        };
    }
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto gridAction = [this](const char *name, const QString &text, const QKeySequence &key, void (MainWindow::*handler)()) {
        auto *action = named(new QAction(text, m_grid), name);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
        m_grid->addAction(action);
        connect(action, &QAction::triggered, this, handler);
    };
    gridAction("N13_CopyGridRow", QStringLiteral("Копировать строку"), QKeySequence::Copy, &MainWindow::copyGridRow);
    gridAction("N14_CopyGridValue", QStringLiteral("Копировать значение"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
               &MainWindow::copyGridValue);
    gridAction("N15_CopyRecord", QStringLiteral("Копировать запись"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C),
               &MainWindow::copyRecord);
    connect(m_fieldNameShow, &QCheckBox::toggled, this, &MainWindow::CB_FieldName_ShowClick);
    // A click only: the stored state set at start shows nothing again.
    connect(m_fieldNameByFormat, &QCheckBox::clicked, this, &MainWindow::CB_FieldName_ByFormatClick);
    connect(m_autoSize1, &QCheckBox::toggled, this, &MainWindow::CB_SGBR_AutoSize1Click);
    connect(m_biblAutoResize, &QToolButton::clicked, this, &MainWindow::SpeedButton_BiblAutoResizeClick);
    connect(m_autoSize, &QCheckBox::toggled, this, &MainWindow::CB_SGBR_AutoSizeClick);

    // Keys for the tool buttons, told in their hints; none is taken by the lists, the tree,
    // the grid or the menu (Ctrl+O, F1, Esc).
    SetToolShortcut(m_treeRefresh, {QKeySequence(Qt::Key_F5)});
    SetToolShortcut(m_biblRefresh, {QKeySequence(Qt::SHIFT | Qt::Key_F5)});
    SetToolShortcut(m_treeExpand, {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    SetToolShortcut(m_treeCollapse, {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    SetToolShortcut(m_biblAutoResize, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)});

    connect(m_treeFontSelect, &QToolButton::clicked, this, &MainWindow::SpeedButton_Tree_FontSelectClick);
    connect(m_treeSetFontSelect, &QToolButton::clicked, this, &MainWindow::SpeedButton_Tree_FontSelectClick);
    connect(m_biblFontSelect, &QToolButton::clicked, this, &MainWindow::SpeedButton_Bibl_FontSelectClick);
    connect(m_biblSetFontSelect, &QToolButton::clicked, this, &MainWindow::SpeedButton_Bibl_FontSelectClick);
    connect(m_fileTextFontSelect, &QToolButton::clicked, this, &MainWindow::SpeedButton_FT_FontSelectClick);

    // A click on a group, or a move of the selection by keyboard (a mouse press moves the
    // selection too; its click follows on release).
    connect(m_groups, &QListWidget::itemClicked, this, &MainWindow::RM_List_GClick);
    connect(m_groups, &QListWidget::currentRowChanged, this, [this] {
        if (QGuiApplication::mouseButtons() == Qt::NoButton)
            RM_List_GClick();
    });
    // Only the user's choice of a language, never one made by the program.
    connect(m_translate, &QComboBox::activated, this, &MainWindow::CB_TranslateChange);
    connect(m_yesTranslate, &QCheckBox::clicked, this, &MainWindow::CB_YesTranslateClick);
    connect(m_help, &QAction::triggered, this, &MainWindow::Help1Click);

    // The problems list: a click on a row, or a move of its current row by keyboard (a mouse
    // press moves it too; its click follows on release).
    m_problems->setModel(m_problemsModel);
    // Room for the numbers of a large file and a usual identifier; the text takes the rest.
    const int widths[] = {60, 80, 130, 40, 170};
    for (int column = 0; column < int(std::size(widths)); ++column)
        m_problems->horizontalHeader()->resizeSection(column, widths[column]);
    showProblemTexts();
    connect(m_problems, &QTableView::clicked, this, &MainWindow::SG_ProblemsClick);
    connect(m_problems->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (current.isValid() && QGuiApplication::mouseButtons() == Qt::NoButton)
            SG_ProblemsClick();
    });
    m_problems->installEventFilter(this);
    connect(m_problemsCopy, &QToolButton::clicked, this, &MainWindow::SpeedButton_ProblemsCopyClick);
    connect(m_problemsSave, &QToolButton::clicked, this, &MainWindow::SpeedButton_ProblemsSaveClick);
    connect(m_readEverything, &QToolButton::clicked, this, &MainWindow::SpeedButton_ReadEverythingClick);
    // Only the user's drags count: the window's own sizes are not stored.
    connect(m_problemsSplit, &QSplitter::splitterMoved, this, [this] { m_problemsHeight = m_problemsSplit->sizes().value(1); });

    // The file text is put into its pane when the pane is shown.
    connect(m_pages2, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_pages2->widget(index) == m_fileText->parentWidget())
            guarded([this] { showFileText(); });
    });
}

void MainWindow::bindFileBrowser()
{
    connect(m_drives, &DriveComboBox::driveChosen, m_folders, &DirectoryListBox::setDirectory);
    connect(m_folders, &DirectoryListBox::directoryChanged, m_files, &FileListBox::setDirectory);
    connect(m_folders, &DirectoryListBox::directoryChanged, m_drives, &DriveComboBox::setDriveFor);
    connect(m_filter, &FilterComboBox::maskChanged, m_files, &FileListBox::setMask);
    m_files->setMask(m_filter->mask());
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (m_tree && watched == m_tree->viewport() && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            Tree_BRClick();
    } else if (watched == m_tree && event->type() == QEvent::KeyRelease) {
        if (!static_cast<QKeyEvent *>(event)->isAutoRepeat())
            Tree_BRKeyUp();
    } else if (m_fieldMemo && watched == m_fieldMemo->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A drag that selects text stays a selection.
        if (mouse->button() == Qt::LeftButton && !m_fieldMemo->textCursor().hasSelection()
            && followReadingLink(m_fieldMemo->cursorForPosition(mouse->position().toPoint()).position()))
            return true;
    } else if (watched == m_fieldMemo && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && followReadingLink(m_fieldMemo->textCursor().position()))
            return true;
    } else if (watched == m_problems && event->type() == QEvent::KeyPress
               && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        // The selected rows, not the view's own copy of the current cell.
        SpeedButton_ProblemsCopyClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::setTreeModel(QAbstractItemModel *model)
{
    QItemSelectionModel *old = m_tree->selectionModel();
    m_tree->setModel(model);
    delete old;
    if (QItemSelectionModel *selection = m_tree->selectionModel())
        connect(selection, &QItemSelectionModel::currentChanged, this, &MainWindow::treeCurrentChanged);
}

void MainWindow::setRecordGridModel(QAbstractItemModel *model)
{
    QItemSelectionModel *old = m_grid->selectionModel();
    m_grid->setModel(model);
    delete old;
    // The grid's click also comes with a move of the current cell by keyboard.
    if (QItemSelectionModel *selection = m_grid->selectionModel())
        connect(selection, &QItemSelectionModel::currentChanged, this, &MainWindow::gridCurrentChanged);
}

void MainWindow::treeCurrentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (!m_treeAutoExpand)
        return;
    // The node that loses the selection folds, unless the new one lies inside it.
    if (previous.isValid() && !ancestorOrSelf(current, previous).isValid())
        m_tree->collapse(previous);
    if (current.isValid())
        m_tree->expand(current);
}

bool MainWindow::guarded(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const std::exception &error) {
        ShowErrorReport(this, error);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Start-up, the timer and shut-down

void MainWindow::FormCreate()
{
    setProgramFolders();
    m_startupPending = true;
    m_pages1->setCurrentIndex(0);
    m_pages2->setCurrentIndex(0);
    m_pages3->setCurrentIndex(0);
    m_progressWhat->clear();
    applyStoredViewSettings();
    showFontNames();
    m_fieldMemo->setFont(m_grid->font());
    // An installed program starts on its sample files, as one in its build folder does.
    const QString programDir = QDir::cleanPath(BrowseStartFolder(QCoreApplication::applicationDirPath()));
    m_drives->setDriveFor(programDir);
    m_folders->setDirectory(programDir);
    m_session->charsetOptions().setCharSetIndex(0);
    applyStoredLanguageSettings();
    // Help needs no installing: Help1 and its application-wide F1 call ApplicationHelp.
    m_timer->setInterval(FirstTickMs);
    m_timer->start();
}

void MainWindow::Timer1Timer()
{
    m_timer->stop();
    updateClock();
    // A tick that arrives while a file opens (the window's events go on meanwhile) leaves the
    // first-tick work, which resets the record view, to the next tick.
    if (m_startupPending && !isBusy()) {
        m_startupPending = false;
        m_timer->setInterval(ClockTickMs);
        // A failing step ends the first-tick work there; it is not tried again.
        guarded([this] {
            ApplyTranslation();
            m_version->setText(VersionLine());
            showMaximized();
            m_fontDialog->setFont(m_fileText->font());
            clearTextBuffer();
            ResetRecordGrid();
            m_filesGroup->setEnabled(true);
            loadCodeTables();
            LoadReferenceLists();
            autoSizeRecordGrid();
        });
        if (!m_pathToOpen.isEmpty())
            openFromOutside(std::exchange(m_pathToOpen, QString()));
    }
    // Started again only now, so ticks never pile up behind a long handler.
    m_timer->start();
}

void MainWindow::N4_OpenFileDialogClick()
{
    if (isBusy())
        return;
    const QString chosen = OpenFileDialog::choose(this, m_files->directory());
    if (!chosen.isEmpty())
        openFromOutside(chosen);
}

void MainWindow::N7_RecentFileClick(const QString &path)
{
    if (!isBusy())
        openFromOutside(path);
}

void MainWindow::showRecentFiles()
{
    m_recentMenu->clear();
    const QStringList &paths = m_recentFiles.paths();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString path = paths[i];
        // "&1" to "&9" and "1&0": a digit key chooses the entry while the menu is open.
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
        QString shown = QDir::toNativeSeparators(path);
        shown.replace(u'&', QStringLiteral("&&"));
        QAction *entry = m_recentMenu->addAction(number + u' ' + shown);
        entry->setObjectName(QStringLiteral("N7_RecentFile%1").arg(i + 1));
        entry->setEnabled(QFileInfo(path).isFile());
        connect(entry, &QAction::triggered, this, [this, path] { N7_RecentFileClick(path); });
    }
    m_recentMenu->setEnabled(!paths.isEmpty());
}

void MainWindow::N5_ExportRecordClick()
{
    exportRecords(int(ExportScope::ShownRecord));
}

void MainWindow::N6_ExportAllRecordsClick()
{
    exportRecords(int(ExportScope::AllRecords));
}

void MainWindow::exportRecords(int scopeValue)
{
    const auto scope = ExportScope(scopeValue);
    if (isBusy() || !m_session->canExport(scope))
        return;
    const QFileInfo input(m_session->openPath());
    // The folder of the last export, where the next one most likely goes; the open file's at first.
    const QString folder = m_exportFolder.isEmpty() ? input.absolutePath() : m_exportFolder;
    const std::optional<ExportFileDialog::Choice> choice = ExportFileDialog::choose(this, scope, folder, input.completeBaseName());
    if (!choice)
        return;
    m_exportFolder = QFileInfo(choice->path).absolutePath();
    BusyScope busy(*this);
    const QScopedValueRollback<bool> exporting(m_exporting, true);
    const auto cannotCancel = cancellable();
    ExportOutcome outcome;
    bool stopped = false;
    const bool done = guarded([&] {
        try {
            outcome = m_session->exportRecords(choice->format, choice->path, scope);
        } catch (const Cancelled &) {
            // The user's own stop (the cancel button, a close): the status line says it, no
            // error box.
            stopped = true;
            m_progressSink->setGauge(0);
            m_progressSink->setStage(m_openCancel->property(ExportCancelledTextProperty).toString());
        }
    });
    if (!done || stopped)
        return;
    m_progressSink->setStage(ShownText(this, UserTexts::ExportWritten.with({QString::number(outcome.written)})));
    if (outcome.notes.empty())
        return;
    // What was left out or changed, record by record; a long list shows its start.
    constexpr size_t Shown = 20;
    QStringList lines;
    lines += ShownText(this, UserTexts::ExportWrittenAndSkipped.with({QString::number(outcome.written), QString::number(outcome.skipped)}));
    for (size_t i = 0; i < std::min(Shown, outcome.notes.size()); ++i) {
        const ExportNote &note = outcome.notes[i];
        const QString first = QString::number(note.record);
        if (note.records > 1) {
            const QString last = QString::number(note.record + note.records - 1);
            lines += ShownText(this, (note.skipped ? UserTexts::ExportNoteRecordsSkipped : UserTexts::ExportNoteOfRecords).with({first, last, note.text}));
        } else {
            lines += ShownText(this, (note.skipped ? UserTexts::ExportNoteRecordSkipped : UserTexts::ExportNoteOfRecord).with({first, note.text}));
        }
    }
    if (outcome.notes.size() > Shown)
        lines += ShownText(this, UserTexts::ExportMoreNotes.with({QString::number(outcome.notes.size() - Shown)}));
    m_messageSink.showMessage(lines.join(u'\n'));
}

void MainWindow::openOnStart(const QString &path)
{
    if (m_startupPending)
        m_pathToOpen = path;
    else
        openFromOutside(path);
}

void MainWindow::openFromOutside(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        m_folders->setDirectory(info.absoluteFilePath());
        return;
    }
    if (!info.isFile()) {
        m_messageSink.showMessage(ShownText(this, UserTexts::FileNotFound.with({path})));
        return;
    }
    m_folders->setDirectory(info.absolutePath());
    const auto listed = [&] {
        const QList<QListWidgetItem *> found = m_files->findItems(info.fileName(), Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    };
    QListWidgetItem *item = listed();
    if (!item) {
        // The chosen filter hides the file: the first entry whose mask shows it.
        for (int entry = 0; entry < m_filter->count() && !item; ++entry) {
            if (QDir::match(m_filter->itemData(entry).toString(), info.fileName())) {
                m_filter->setCurrentIndex(entry);
                m_files->setMask(m_filter->mask());
                item = listed();
            }
        }
    }
    if (!item)
        return;
    m_files->setCurrentItem(item);
    m_files->scrollToItem(item);
    FileListBox1Click();
    m_recentFiles.add(info.absoluteFilePath());
    showRecentFiles();
}

namespace {

// The local file or folder a drop carries; empty when it carries none, or more than one.
QString droppedPath(const QMimeData *data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().first().isLocalFile())
        return {};
    return data->urls().first().toLocalFile();
}

} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedPath(event->mimeData()).isEmpty() && !isBusy())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QString path = droppedPath(event->mimeData());
    if (path.isEmpty() || isBusy())
        return;
    event->acceptProposedAction();
    openOnStart(path);
}

void MainWindow::updateClock()
{
    m_clock->setText(ClockText(QDateTime::currentDateTime(), QLocale::system()));
}

void MainWindow::FormCloseQuery()
{
    guarded([this] { writeSettings(); });
    // The help file was handed to the desktop's own viewer, which the program does not own.
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // An export may be minutes of the user's own work, and a stopped one writes nothing: it is
    // stopped only when they say so.
    if (m_exporting && !MessageBox::ask(this, ShownText(this, UserTexts::ExportNotFinished.with()))) {
        event->ignore();
        return;
    }
    // An open or an export under way stops; the settings are written as on any close.
    SpeedButton_OpenCancelClick();
    FormCloseQuery();
    event->accept();
}

QUrl MainWindow::helpFileUrl()
{
    return QUrl::fromLocalFile(FindHelpFiles(ShippedFilesFolder(ExecutableFolder())).Compiled);
}

void MainWindow::Help1Click()
{
    ApplicationHelp(0, 0);
}

bool MainWindow::ApplicationHelp(int command, int data)
{
    // The compiled help when the desktop has a program for it, else its pages in the browser;
    // when neither opens, the message says where the help lies.
    if (command == 0 && data == 0) {
        const HelpFiles files = FindHelpFiles(ShippedFilesFolder(ExecutableFolder()));
        if (ShowHelp(files, OpenHelpFile).isEmpty())
            MessageBox::show(this, HelpNotShownText(m_help->property(HelpNotShownProperty).toString(), files));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Opening a file

void MainWindow::FileListBox1Click()
{
    // A command that arrives while a file opens (the window's events go on meanwhile) or a
    // message box is up in a show is dropped: the tables are never reset under a running build.
    if (isBusy())
        return;
    openFile(m_files->selectedIndex() < 0 ? QString() : m_files->selectedPath(), false);
}

void MainWindow::openFile(QString path, bool tolerant)
{
    BusyScope busy(*this);
    const auto cannotCancel = cancellable();
    applyViewOptions();
    // The list of the file before goes with its tables; the new one comes whole at the end.
    m_problemsModel->setProblems({});
    m_problemsSummary->clear();
    m_recordPlace->clear();
    m_readEverything->setEnabled(false);
    // The steps and their clean-up are the session's; a failure reaches the error report after
    // them.
    guarded([&] {
        m_session->open(path, {.showRecords = m_yesAutoViewFile->isChecked(),
                               .treeAutoExpand = m_treeAutoExpandBox->isChecked(),
                               .tolerant = tolerant || m_tolerantReading->isChecked(),
                               .problemsInsteadOfBoxes = m_problemsInsteadOfBoxes->isChecked()});
    });
    showLoadFindings();
    showRecordFormat();
    showProblems();
    showRecordPlace();
}

void MainWindow::SpeedButton_ReadEverythingClick()
{
    if (isBusy() || m_session->openPath().isEmpty())
        return;
    // Once: the setting stays as it is for the next open.
    openFile(m_session->openPath(), true);
}

void MainWindow::showProblems()
{
    m_problemsModel->setProblems(m_session->problems());
    // The record column is widened, never narrowed, to the longest number the file can give,
    // or to a run of them where a line stands for several records.
    const QString longest = QString::number(m_session->recordSpans().count());
    const bool runs = std::any_of(m_session->problems().cbegin(), m_session->problems().cend(), [](const Problem &p) { return p.records > 1; });
    const int recordWidth = m_problems->fontMetrics().horizontalAdvance(runs ? longest + u'–' + longest : longest) + 16;
    if (recordWidth > m_problems->columnWidth(ProblemListModel::Record))
        m_problems->setColumnWidth(ProblemListModel::Record, recordWidth);
    // The identifier column too, to the longest of the first lines (a list may hold a million).
    constexpr qsizetype MeasuredLines = 1000;
    int identifierWidth = 0;
    for (int i = 0; i < std::min<qsizetype>(m_problemsModel->rowCount(), MeasuredLines); ++i) {
        const QModelIndex cell = m_problemsModel->index(i, ProblemListModel::Identifier);
        identifierWidth = std::max(identifierWidth, m_problems->fontMetrics().horizontalAdvance(cell.data().toString()) + 16);
    }
    if (identifierWidth > m_problems->columnWidth(ProblemListModel::Identifier))
        m_problems->setColumnWidth(ProblemListModel::Identifier, identifierWidth);
    // The list takes room from the tree only when it has something to say; the summary above
    // the counter says it either way.
    m_problems->parentWidget()->setVisible(m_problemsModel->rowCount() > 0);
    // The window's layout, or a hidden pane, may have taken the list's height: it comes back as
    // the user left it.
    if (m_problemsModel->rowCount() > 0 && m_problemsSplit->sizes().value(1) != m_problemsHeight)
        showProblemsHeight();
    const bool open = !m_session->openPath().isEmpty();
    m_readEverything->setEnabled(open);
    if (!open) {
        m_problemsSummary->clear();
        return;
    }
    const QString pattern = m_problemsSummary->property(SummaryTextProperty).toString();
    m_problemsSummary->setText(UserText::fill(pattern, {QString::number(m_session->recordSpans().count()),
                                                        QString::number(m_session->tree().count()),
                                                        QString::number(m_problemsModel->recordsWithProblems())}));
}

void MainWindow::showProblemsHeight()
{
    if (m_problemsHeight <= 0)
        return;
    // The tree keeps its height; the tabs below give the list its room.
    const QList<int> sizes = m_problemsSplit->sizes();
    const int tree = sizes.value(0) > 0 ? sizes.value(0) : DefaultTreeHeight;
    m_problemsSplit->setSizes({tree, m_problemsHeight});
    if (auto *treeSplit = findChild<QSplitter *>(QStringLiteral("Splitter6"))) {
        const QList<int> outer = treeSplit->sizes();
        const int whole = outer.value(0) + outer.value(1);
        const int above = tree + m_problemsSplit->handleWidth() + m_problemsHeight;
        treeSplit->setSizes({above, whole > above ? whole - above : 300});
    }
}

void MainWindow::showProblemTexts()
{
    m_problemsModel->setColumnTitles(m_problems->property(ColumnTitlesProperty).toString().split(u'|'));
    m_problemsModel->setKindNames(m_problems->property(KindNamesProperty).toString().split(u'|'));
    QHash<QString, QString> patterns;
    const auto collect = [&](const char *partName, const QList<UserTextPattern> &catalogue) {
        if (const auto *texts = findChild<const QWidget *>(QLatin1StringView(partName))) {
            for (const UserTextPattern &pattern : catalogue)
                patterns.insert(QString::fromLatin1(pattern.key), texts->property(pattern.key).toString());
        }
    };
    collect(ErrorTextsPartName, UserTexts::all());
    collect(ProblemTextsPartName, ProblemTexts::all());
    m_problemsModel->setTextPatterns(patterns);
    // The summary and the place in the language now chosen.
    if (!m_problemsSummary->text().isEmpty())
        showProblems();
    showRecordPlace();
}

void MainWindow::SG_ProblemsClick()
{
    if (isBusy())
        return;
    const Problem *problem = m_problemsModel->problemAt(m_problems->currentIndex().row());
    if (!problem || problem->record < 1 || problem->record > m_session->recordSpans().count())
        return;
    // The list keeps the keyboard, so the arrows go on through the problems.
    const bool listHadFocus = m_problems->hasFocus();
    goToRecord(problem->record);
    if (listHadFocus)
        m_problems->setFocus(Qt::OtherFocusReason);
}

void MainWindow::SpeedButton_ProblemsCopyClick()
{
    QList<int> rows;
    for (const QModelIndex &index : m_problems->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(m_problemsModel->rowsAsTabText(rows));
}

void MainWindow::SpeedButton_ProblemsSaveClick()
{
    if (m_problemsModel->rowCount() == 0)
        return;
    const QFileInfo input(m_session->openPath());
    const QString path = ProblemsFileDialog::choose(this, input.absolutePath(), input.completeBaseName() + QStringLiteral("-problems.csv"));
    if (path.isEmpty())
        return;
    guarded([&] { SaveProblemsCsv(*m_problemsModel, path, m_session->openPath()); });
}

void MainWindow::showRecordPlace()
{
    m_recordPlace->clear();
    const qsizetype record = m_session->shownRecordNumber();
    if (record < 1)
        return;
    // An offset the load cannot tell (UTF-7) shows as "?".
    const qint64 offset = m_session->recordByteOffset(record);
    m_recordPlace->setText(UserText::fill(m_recordPlace->property(PlaceTextProperty).toString(),
                                          {QString::number(record), offset >= 0 ? QString::number(offset) : QStringLiteral("?")}));
}

QScopeGuard<std::function<void()>> MainWindow::cancellable()
{
    m_stopSignal.clearStop();
    m_openCancel->setEnabled(true);
    // A stop asked for too late for this operation must not stop a later one.
    return QScopeGuard<std::function<void()>>([this] {
        m_openCancel->setEnabled(false);
        m_stopSignal.clearStop();
    });
}

void MainWindow::SpeedButton_OpenCancelClick()
{
    if (m_openCancel->isEnabled())
        m_stopSignal.requestStop();
}

void MainWindow::showRecordFormat()
{
    const std::optional<RecordFormat> format = m_session->shownRecordFormat();
    m_recordFormat->setText(format ? ShownFormatText(this, *format) : QString());
}

void MainWindow::showLoadFindings()
{
    // After the open's own stages, which end with its last one.
    // Short, since it shares its row with the tree's tools: the problems list's own line.
    if (const std::optional<TextCutAtNul> &cut = m_session->loadFindings().cutAtNul)
        m_progressSink->setStage(m_problemsModel->textOf(
            ProblemTexts::TextCutAtNul.with({QString::number(cut->byteOffset), QString::number(cut->bytesNotShown)})));
}

void MainWindow::showSelectedNodeAtTop()
{
    const QModelIndex node = m_treeModel->indexOfNode(m_session->selectedNode());
    if (!node.isValid())
        return;
    m_tree->setCurrentIndex(node);
    m_tree->scrollTo(node, QAbstractItemView::PositionAtTop);
}

void MainWindow::applyViewOptions()
{
    ViewOptions options = m_session->view().options();
    options.fieldNameShow = m_fieldNameShow->isChecked();
    options.autoSize = m_autoSize->isChecked();
    options.fieldNameMaxSize = m_fieldNameMaxSize->value();
    options.fieldNameMaxWidth = m_fieldNameMaxWidth->value();
    options.namesByFormat = m_fieldNameByFormat->isChecked();
    options.englishNames = m_shownLanguage.trimmed().compare(u"ENG", Qt::CaseInsensitive) == 0;
    m_session->view().setOptions(options);
    m_session->view().setShownNames(ShownText(this, UserTexts::GridColumnTitles.with()).split(u'|'),
                                    ShownText(this, UserTexts::LeaderRowName.with()));
    m_session->setSortByTag(m_sortedByCode->isChecked());
}

void MainWindow::setTablesBusyColour(bool busy)
{
    const QColor colour = busy ? Silver : White;
    SetBoxColour(m_tree, colour);
    SetBoxColour(m_grid, colour);
}

// ---------------------------------------------------------------------------------------------
// Character-set options

// The options' state lives in the logic; the widgets show it and hand the user's changes to it.
void MainWindow::bindCharsetOptions()
{
    CharsetOptions &options = m_session->charsetOptions();
    // The detection chooses an entry on the thread that reads the file.
    options.setChangeHandler([this] { RunOnWindowThread([this] { showCharsetOptions(); }); });
    connect(m_codePage, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_syncingGrid)
            m_session->charsetOptions().setCodePage(value);
    });
    // The user's choice only; a choice of the program runs no handler.
    // The open file is read again in the set chosen, so that its text and the list agree.
    connect(m_charSet, &QComboBox::activated, this, [this](int index) {
        const bool changed = index != m_session->charsetOptions().charSetIndex();
        m_session->charsetOptions().setCharSetIndex(index);
        if (changed && !isBusy() && !m_session->openPath().isEmpty())
            openFile(m_session->openPath(), false);
    });
    showCharsetOptions();
}

void MainWindow::showCharsetOptions()
{
    const CharsetOptions &options = m_session->charsetOptions();
    const QScopedValueRollback<bool> syncing(m_syncingGrid, true);
    const QSignalBlocker blockAutodetect(m_encodingAutodetect);
    const QSignalBlocker blockYesCodePage(m_yesCodePage);
    const QSignalBlocker blockCodePage(m_codePage);
    const QSignalBlocker blockCharSet(m_charSet);
    const auto colour = [](CharsetOptions::Colour c) { return c == CharsetOptions::Colour::White ? White : Silver; };
    m_encodingAutodetect->setChecked(options.autodetect());
    m_encodingAutodetect->setEnabled(options.autodetectEnabled());
    m_yesCodePage->setChecked(options.useCodePage());
    m_yesCodePage->setEnabled(options.useCodePageEnabled());
    m_codePage->setValue(options.codePage());
    m_codePage->setEnabled(options.codePageEnabled());
    SetBoxColour(m_codePage, colour(options.codePageColour()));
    m_charSet->setCurrentIndex(options.charSetIndex());
    m_charSet->setEnabled(options.charSetEnabled());
    SetBoxColour(m_charSet, colour(options.charSetColour()));
}

void MainWindow::CB_EncodingAutodetectClick()
{
    // The state changes (and the handler of the logic runs) only when the box's state differs.
    m_session->charsetOptions().setAutodetect(m_encodingAutodetect->isChecked());
}

void MainWindow::CB_YesCodePageClick()
{
    m_session->charsetOptions().setUseCodePage(m_yesCodePage->isChecked());
}

// ---------------------------------------------------------------------------------------------
// The record tree and the record view

void MainWindow::Tree_BRClick()
{
    if (isBusy())
        return;
    guarded([this] { showSelectedRecord(); });
}

void MainWindow::Tree_BRKeyUp()
{
    Tree_BRClick();
}

void MainWindow::SpeedButton_TreeExpandClick()
{
    m_tree->expandAll();
}

void MainWindow::SpeedButton_TreeCollapseClick()
{
    m_tree->collapseAll();
}

void MainWindow::CB_Tree_AutoExpandClick()
{
    setTreeAutoExpand(m_treeAutoExpandBox->isChecked());
    if (m_treeAutoExpandBox->isChecked())
        m_tree->expandAll();
}

void MainWindow::SG_BRClick()
{
    // The grid's current cell, set by the click or the key, is the record grid's current row.
    const QModelIndex current = m_grid->currentIndex();
    const QScopedValueRollback<bool> syncing(m_syncingGrid, true);
    m_session->setGridCurrentRow(current.isValid() ? RecordGridModel::gridRow(current.row()) : 0);
    m_session->view().SG_BRClick();
}

void MainWindow::gridCurrentChanged(const QModelIndex &)
{
    // Moves made by the program (a reset shrinking the grid, a show) are not the user's.
    if (m_syncingGrid || m_session->view().isBusy())
        return;
    SG_BRClick();
}

void MainWindow::showGridCurrentRow()
{
    if (m_syncingGrid)
        return;
    const QScopedValueRollback<bool> syncing(m_syncingGrid, true);
    const QModelIndex row = m_gridModel->index(RecordGridModel::modelRow(m_session->grid().currentRow()), 0);
    if (row.isValid() && row.row() != m_grid->currentIndex().row())
        m_grid->setCurrentIndex(row);
    else if (!row.isValid())
        m_grid->setCurrentIndex(QModelIndex());
}

void MainWindow::SpeedButton_BiblRefreshClick()
{
    if (isBusy())
        return;
    guarded([this] { showSelectedRecord(); });
}

void MainWindow::CB_FieldName_ShowClick()
{
    SpeedButton_BiblRefreshClick();
}

void MainWindow::CB_FieldName_ByFormatClick()
{
    SpeedButton_BiblRefreshClick();
}

void MainWindow::CB_SGBR_AutoSize1Click()
{
    // One way only: the settings tab's box does not move this one.
    m_autoSize->setChecked(m_autoSize1->isChecked());
}

void MainWindow::SpeedButton_BiblAutoResizeClick()
{
    guarded([this] { autoSizeRecordGrid(); });
}

void MainWindow::CB_SGBR_AutoSizeClick()
{
    if (!m_autoSize->isChecked())
        return;
    guarded([this] {
        autoSizeRecordGrid();
        applyNameColumnRule();
    });
}

// ---------------------------------------------------------------------------------------------
// Fonts

void MainWindow::showFontNames()
{
    m_treeFontName->setText(m_tree->font().family());
    m_treeFontSize->setValue(m_tree->font().pointSize());
    m_gridFontName->setText(m_grid->font().family());
    m_gridFontSize->setValue(m_grid->font().pointSize());
}

bool MainWindow::chooseFont(QWidget *target)
{
    // The target's whole font: name, size, style, effects and the colour of its text.
    m_fontDialog->setFont(target->font());
    m_fontDialog->setColour(target->palette().color(QPalette::Text));
    if (!m_fontDialog->execute(this))
        return false;
    target->setFont(m_fontDialog->font());
    SetTextColour(target, m_fontDialog->colour());
    return true;
}

void MainWindow::SpeedButton_Tree_FontSelectClick()
{
    if (!chooseFont(m_tree))
        return;
    showFontNames();
}

void MainWindow::SpeedButton_Bibl_FontSelectClick()
{
    if (!chooseFont(m_grid))
        return;
    showFontNames();
    m_fieldMemo->setFont(m_grid->font());
    SetTextColour(m_fieldMemo, m_grid->palette().color(QPalette::Text));
    if (m_autoSize->isChecked()) {
        guarded([this] {
            autoSizeRecordGrid();
            applyNameColumnRule();
        });
    }
}

void MainWindow::SpeedButton_FT_FontSelectClick()
{
    chooseFont(m_fileText);
}

// ---------------------------------------------------------------------------------------------
// Reference lists and translation

void MainWindow::RM_List_GClick()
{
    ReferenceLists &lists = m_session->referenceLists();
    lists.setSelectedGroup(selectedListRow(m_groups));
    // The group's file is read anew at every click; one that cannot be read is reported.
    guarded([&lists] { lists.RM_List_GClick(); });
    showListLines(m_fields, lists.fields());
}

void MainWindow::CB_TranslateChange()
{
    guarded([this] { ApplyTranslation(); });
}

void MainWindow::CB_YesTranslateClick()
{
    CB_TranslateChange();
}

// ---------------------------------------------------------------------------------------------
// Logic steps: each hands its work to the session and its libraries.

void MainWindow::setProgramFolders()
{
    m_places = findWindowPlaces();
    m_session->referenceLists().setDataFolders(m_places.DataFolders);
}

void MainWindow::bindSettings()
{
    using Step = WindowSettings::Step;
    // In the order start-up reads them.
    m_settings.bind(Step::TreeAndView, Setting::Tree_AutoExpand, m_treeAutoExpandBox);
    m_settings.bindFont(Step::TreeAndView, Setting::Tree_FontName, Setting::Tree_FontSize, m_tree);
    // The record tab's box takes the settings tab's state; from then on it has its own.
    m_settings.bind(Step::TreeAndView, Setting::SGBR_AutoSize, m_autoSize, m_autoSize1);
    m_settings.bind(Step::TreeAndView, Setting::SGBR_YesSorted_Code, m_sortedByCode);
    m_settings.bind(Step::TreeAndView, Setting::FieldName_MaxWidth, m_fieldNameMaxWidth);
    m_settings.bind(Step::TreeAndView, Setting::FieldName_MaxSize, m_fieldNameMaxSize);
    m_settings.bindFont(Step::TreeAndView, Setting::BR_FontName, Setting::BR_FontSize, m_grid);
    m_settings.bind(Step::TreeAndView, Setting::FieldName_ByFormat, m_fieldNameByFormat);
    m_settings.bindNumber(
        Step::TreeAndView, Setting::Problems_Height, [this] { return m_problemsHeight; },
        [this](int height) {
            if (height <= 0)
                return;
            // The tree keeps its height; the tabs below give the list its room.
            m_problemsHeight = height;
            showProblemsHeight();
        });
    m_settings.bind(Step::TreeAndView, Setting::Problems_InsteadOfBoxes, m_problemsInsteadOfBoxes);
    m_settings.bind(Step::TreeAndView, Setting::Tolerant_Reading, m_tolerantReading);
    m_settings.bind(Step::Language, Setting::YesTranslate, m_yesTranslate);
    m_settings.bind(Step::Language, Setting::Translate_Index, m_translate);
    // Before the file list is first filled (step 7 of the creation), so it is listed once.
    m_settings.bind(Step::TreeAndView, Setting::Filter_Index, m_filter);
    m_settings.bindTexts(
        Step::TreeAndView, {Setting::RecentFiles.begin(), Setting::RecentFiles.end()},
        [this] { return m_recentFiles.paths(); },
        [this](const QStringList &stored) {
            // A file that is not there now (on a stick not plugged in, a share not mounted) stays
            // listed, disabled, and is stored again at the close: it may well come back.
            m_recentFiles.setPaths(stored);
            showRecentFiles();
        });
}

void MainWindow::applyStoredViewSettings()
{
    m_settings.apply(WindowSettings::Step::TreeAndView, m_places.SettingsFile);
}

void MainWindow::applyStoredLanguageSettings()
{
    m_settings.apply(WindowSettings::Step::Language, m_places.SettingsFile);
}

void MainWindow::writeSettings()
{
    // Another copy of the program holds the file: its close may well write over this one's, but
    // the user must know that this window's choices are not kept.
    if (Corvella::writeSettings(m_places.SettingsFile, m_settings.gather()) == IniWriteResult::LockHeld)
        m_messageSink.showMessage(ShownText(this, UserTexts::SettingsNotSaved.with({QDir::toNativeSeparators(m_places.SettingsFile),
                                                                                    QDir::toNativeSeparators(IniLockPath(m_places.SettingsFile))})));
}

void MainWindow::ApplyTranslation()
{
    // The language the window speaks from now on, also where no translation line reaches (the
    // font chooser, Qt's own dialogs, the texts of errors), even when a bad line stops the run
    // half-way. Translation not allowed, the window speaks its own Russian.
    const bool allowed = m_yesTranslate->isChecked() && m_translate->currentIndex() >= 0;
    const QString language = allowed ? m_translate->currentText() : QStringLiteral("RUS");
    m_fontDialog->setLanguage(language);
    showQtTextsIn(language);
    // The texts the window writes itself follow also when a bad line stops the run half-way.
    const auto texts = qScopeGuard([this] {
        showProblemTexts();
        showOwnTexts();
    });
    const QString folder = FirstFolderHolding(m_places.DataFolders, TranslationFileName(objectName()));
    // Leaving a translation takes the window back to the file's Russian lines.
    const QString before = std::exchange(m_shownLanguage, language);
    if (allowed)
        applyWindowTranslation(this, folder);
    else if (before.compare(language, Qt::CaseInsensitive) != 0)
        TranslateForm(this, folder, language, WidgetPartAttributes());
}

void MainWindow::showQtTextsIn(const QString &language)
{
    const bool russian = language.trimmed().compare(u"RUS", Qt::CaseInsensitive) == 0;
    if (russian == bool(m_qtTranslator))
        return;
    if (!russian) {
        QCoreApplication::removeTranslator(m_qtTranslator.get());
        m_qtTranslator.reset();
        return;
    }
    // Qt's own dialogs (the file chooser, the buttons of message boxes) in Russian, where the
    // system has Qt's translations; without them they stay English.
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        m_qtTranslator = std::move(translator);
    }
}

void MainWindow::showOwnTexts()
{
    for (QLabel *label : {m_treeCount, m_gridCount, m_progressWhat})
        ShowLogicTextAgain(label);
    m_progressWhat->setToolTip(m_progressWhat->text());
    showRecordFormat();
    m_findBar->showTexts();
    // The grid's titles and leader row in the language now chosen.
    if (m_session->shownRecordNumber() > 0)
        SpeedButton_BiblRefreshClick();
    else if (!isBusy())
        guarded([this] { ResetRecordGrid(); });
}

void MainWindow::LoadReferenceLists()
{
    m_session->referenceLists().LoadReferenceLists();
    showReferenceLists(this, m_session->referenceLists());
}

void MainWindow::loadCodeTables()
{
    // The code tables of the first data folder that has them, read once the window is up. What
    // could not be read is told as a reference list that cannot be read is, in the error
    // report: the tables are the program's, not the open file's, so the problems list is no
    // place for them.
    const QString folder = FirstFolderHolding(m_places.DataFolders, u"codes");
    if (folder.isEmpty())
        return;
    QStringList problems;
    m_session->loadCodeTables(folder + QStringLiteral("codes"), &problems);
    if (problems.isEmpty())
        return;
    // A box shows a screenful; the dump prints every one.
    constexpr qsizetype ShownProblems = 20;
    QString lines;
    for (const QString &problem : problems.first(std::min(problems.size(), ShownProblems)))
        lines += u'\n' + problem;
    if (problems.size() > ShownProblems)
        lines += QStringLiteral("\n… (+%1)").arg(problems.size() - ShownProblems);
    ShowErrorReport(this, ShownText(this, UserTexts::CodeTablesFaults.with({lines})));
}

void MainWindow::ResetRecordGrid()
{
    applyViewOptions();
    m_session->view().ResetRecordGrid();
}

void MainWindow::clearTextBuffer()
{
    m_session->close();
}

void MainWindow::showSelectedRecord()
{
    BusyScope busy(*this);
    // The node the user selected in Tree_BR is the tree's selected node.
    m_session->selectNode(RecordTreeModel::nodeOf(m_tree->currentIndex()));
    m_session->showSelectedRecord();
}
void MainWindow::autoSizeRecordGrid()
{
    // The widths and the row height reach SG_BR through the grid's observer.
    applyViewOptions();
    m_session->view().SpeedButton_BiblAutoResizeClick();
}

void MainWindow::applyNameColumnRule()
{
    applyViewOptions();
    m_session->view().ApplyNameColumnRule();
}

void MainWindow::fileTextChanged()
{
    // What a query found belongs to the text it searched.
    m_findBar->clear();
    // An emptied buffer empties the pane at once; that costs nothing.
    if (m_session->fileText().isEmpty()) {
        m_fileTextStale = false;
        m_fileText->clear();
        return;
    }
    m_fileTextStale = true;
    // Opening a file pays for the text pane only when its tab is shown.
    if (m_pages2->currentWidget() == m_fileText->parentWidget())
        showFileText();
}

void MainWindow::showFileText()
{
    if (!m_fileTextStale)
        return;
    m_fileTextStale = false;
    // The view shares the buffer's text; it indexes its lines only while it is shown.
    m_fileText->setText(m_session->fileText());
}

// ---------------------------------------------------------------------------------------------
// Find, go to and copy

void MainWindow::N9_FindClick()
{
    m_findBar->field()->setFocus(Qt::ShortcutFocusReason);
    m_findBar->field()->selectAll();
}

void MainWindow::N10_FindNextClick()
{
    findStep(true);
}

void MainWindow::N11_FindPreviousClick()
{
    findStep(false);
}

void MainWindow::showFindResults()
{
    if (isBusy() || !m_findBar->isFiltering())
        return;
    const RecordTree &tree = m_session->tree();
    m_foundNodes.clear();
    for (const qsizetype record : m_findBar->records()) {
        const qint32 node = m_session->nodeOfRecord(record);
        if (node >= 0)
            m_foundNodes.push_back(node);
    }
    std::sort(m_foundNodes.begin(), m_foundNodes.end(),
              [&](qint32 a, qint32 b) { return tree.position(a) < tree.position(b); });
    m_treeModel->setFilter(m_foundNodes);
    m_tree->expandAll();
    const QModelIndex selected = m_treeModel->indexOfNode(m_session->selectedNode());
    if (selected.isValid()) {
        m_tree->setCurrentIndex(selected);
        m_tree->scrollTo(selected);
    } else if (!m_foundNodes.empty()) {
        // The record shown is not among those found: the first one found takes its place.
        m_tree->setCurrentIndex(m_treeModel->indexOfNode(m_foundNodes.front()));
        guarded([this] { showSelectedRecord(); });
    }
    m_grid->viewport()->update();
}

void MainWindow::showWholeTree()
{
    m_foundNodes.clear();
    if (!m_treeModel->isFiltered())
        return;
    m_treeModel->clearFilter();
    // The tree as it was, with the same node selected.
    const QModelIndex selected = m_treeModel->indexOfNode(m_session->selectedNode());
    if (selected.isValid()) {
        m_tree->setCurrentIndex(selected);
        m_tree->scrollTo(selected, QAbstractItemView::PositionAtCenter);
    }
    m_grid->viewport()->update();
}

void MainWindow::findStep(bool forward)
{
    if (isBusy() || m_foundNodes.empty())
        return;
    const RecordTree &tree = m_session->tree();
    const qint32 current = m_session->selectedNode();
    const qint32 at = current >= 0 ? tree.position(current) : -1;
    const auto byPosition = [&](qint32 node, qint32 position) { return tree.position(node) < position; };
    qint32 next = -1;
    if (forward) {
        const auto after = std::upper_bound(m_foundNodes.begin(), m_foundNodes.end(), at,
                                            [&](qint32 position, qint32 node) { return position < tree.position(node); });
        next = after != m_foundNodes.end() ? *after : m_foundNodes.front();
    } else {
        const auto before = std::lower_bound(m_foundNodes.begin(), m_foundNodes.end(), at, byPosition);
        next = before != m_foundNodes.begin() ? *std::prev(before) : m_foundNodes.back();
    }
    m_tree->setCurrentIndex(m_treeModel->indexOfNode(next));
    m_tree->scrollTo(m_tree->currentIndex());
    guarded([this] { showSelectedRecord(); });
}

void MainWindow::N12_GoToRecordClick()
{
    if (isBusy() || m_session->recordSpans().isEmpty())
        return;
    static QString last;
    const std::optional<QString> typed = GoToDialog::ask(this, last);
    if (!typed)
        return;
    last = *typed;
    const Session &session = *m_session;
    GoToFile file;
    file.recordCount = session.recordSpans().count();
    const qint64 end = QFileInfo(session.openPath()).size();
    file.recordAtByteOffset = [&](qint64 offset) {
        return RecordAtByteOffset(file.recordCount, [&](qsizetype n) { return session.recordByteOffset(n); }, end, offset);
    };
    file.recordOfIdentifier = [&](const QString &identifier) -> std::optional<qsizetype> {
        if (const qsizetype record = session.recordOfIdentifier(identifier); record > 0)
            return record;
        return std::nullopt;
    };
    const GoToResult result = ResolveGoTo(ParseGoTo(*typed), file);
    if (!result.record) {
        MessageBox::show(this, result.errorText);
        return;
    }
    goToRecord(*result.record);
}

void MainWindow::goToRecord(qsizetype recordNumber)
{
    const qint32 node = m_session->nodeOfRecord(recordNumber);
    if (node >= 0) {
        // A record the filter hides is shown in the whole tree.
        if (!m_treeModel->indexOfNode(node).isValid())
            m_findBar->clear();
        m_pages2->setCurrentIndex(0);
        m_tree->setCurrentIndex(m_treeModel->indexOfNode(node));
        m_tree->scrollTo(m_tree->currentIndex(), QAbstractItemView::PositionAtCenter);
        guarded([this] { showSelectedRecord(); });
        return;
    }
    // A record with no node is shown where it stands in the file's text.
    const Span span = m_session->recordSpans().span(recordNumber - 1);
    m_pages2->setCurrentWidget(m_fileText->parentWidget());
    guarded([this] { showFileText(); });
    m_fileText->setSelection(span.p, span.q + 1);
    m_fileText->scrollToOffset(span.p);
    m_fileText->setFocus(Qt::OtherFocusReason);
}

qsizetype MainWindow::recordLinkedAt(int position) const
{
    const RecordGrid &grid = m_session->grid();
    if (grid.readingText().isEmpty())
        return 0;
    // The pane shows the value, an empty line, then the reading.
    const qsizetype at = position - (grid.detailText().size() + 2);
    for (const ReadingLink &link : m_session->view().readingLinks()) {
        if (at >= link.start && at <= link.start + link.length)
            return m_session->recordOfIdentifier(link.identifier);
    }
    return 0;
}

void MainWindow::markReadingLinks()
{
    QList<QTextEdit::ExtraSelection> marks;
    const RecordGrid &grid = m_session->grid();
    if (!grid.readingText().isEmpty()) {
        const qsizetype base = grid.detailText().size() + 2;
        for (const ReadingLink &link : m_session->view().readingLinks()) {
            if (m_session->recordOfIdentifier(link.identifier) <= 0)
                continue;
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(m_fieldMemo->document());
            mark.cursor.setPosition(int(base + link.start));
            mark.cursor.setPosition(int(base + link.start + link.length), QTextCursor::KeepAnchor);
            mark.format.setForeground(m_fieldMemo->palette().color(QPalette::Link));
            mark.format.setFontUnderline(true);
            marks.append(mark);
        }
    }
    m_fieldMemo->setExtraSelections(marks);
}

bool MainWindow::followReadingLink(int position)
{
    if (isBusy())
        return false;
    const qsizetype record = recordLinkedAt(position);
    if (record <= 0)
        return false;
    goToRecord(record);
    return true;
}

void MainWindow::copyGridRow()
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return;
    const qsizetype row = RecordGridModel::gridRow(current.row());
    const RecordGrid &grid = m_session->grid();
    Record record;
    QString data;
    if (m_session->view().readRowField(row, record, data))
        QGuiApplication::clipboard()->setText(FieldCopyText(record.fields()[0]));
    else
        QGuiApplication::clipboard()->setText(GridRowCopyText(grid.cell(RecordGrid::Code, row).trimmed(),
                                                              grid.cell(RecordGrid::II, row), grid.cell(RecordGrid::Value, row)));
}

void MainWindow::copyGridValue()
{
    const QModelIndex current = m_grid->currentIndex();
    if (current.isValid())
        QGuiApplication::clipboard()->setText(WithControlSigns(m_session->grid().cell(RecordGrid::Value, RecordGridModel::gridRow(current.row()))));
}

void MainWindow::copyRecord()
{
    const qsizetype record = m_session->recordOfNode(m_session->selectedNode());
    if (record <= 0)
        return;
    const Span span = m_session->recordSpans().span(record - 1);
    QGuiApplication::clipboard()->setText(RecordCopyText(m_session->fileText().mid(span.p, span.q - span.p + 1)));
}

} // namespace Corvella
