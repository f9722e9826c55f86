#pragma once

#include "app/settings/folders.h"
#include "app/settings/recentfiles.h"
#include "windowbusyindicator.h"
#include "windowstopsignal.h"
#include "windowmessagesink.h"
#include "windowprogresssink.h"
#include "windowsettings.h"

#include <QMainWindow>
#include <QScopeGuard>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QAbstractItemModel;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QModelIndex;
class QPlainTextEdit;
class QProgressBar;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTableView;
class QTimer;
class QTranslator;
class QToolButton;
class QTreeView;

namespace Corvella {

class DirectoryListBox;
class DriveComboBox;
class FileListBox;
class FileTextView;
class FilterComboBox;
class FindBar;
class FontDialog;
class FontMetricsMeasure;
class ProblemListModel;
class RecordGridModel;
class RecordTreeModel;
class Session;
class TreeViewRoom;

// The main window Form_Main: the file browser, the record tree, the record view grid, the
// file-text pane, the settings tab, the menu, the status clock and the timer that finishes the
// start-up. Every part carries its name as objectName. The handlers are the window's events;
// the steps that run the logic are the private members marked "logic" below.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int FirstTickMs = 100;
    static constexpr int ClockTickMs = 1000;

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Services the logic reports through.
    MessageSink &messageSink() { return m_messageSink; }
    StopSignal &stopSignal() { return m_stopSignal; }
    ProgressSink &progressSink() { return *m_progressSink; }
    BusyIndicator &busyIndicator() { return *m_busyIndicator; }

    // The working tables and the open-file road the window drives.
    Session &session() { return *m_session; }

    // True while a file opens, a build runs or the record view is being filled: commands that
    // would reset the working tables (a file choice, "Открыть", the refresh buttons, a tree
    // selection) are ignored meanwhile.
    bool isBusy() const;
    bool isStartupPending() const { return m_startupPending; }

    // Marks the window busy for a scope (a file open, a build).
    class BusyScope
    {
    public:
        explicit BusyScope(MainWindow &window) : m_window(window), m_was(window.m_busy) { window.m_busy = true; }
        ~BusyScope() { m_window.m_busy = m_was; }
        BusyScope(const BusyScope &) = delete;
        BusyScope &operator=(const BusyScope &) = delete;

    private:
        MainWindow &m_window;
        bool m_was;
    };

    // The record tree's automatic expansion: selecting a node expands it and the node that
    // loses the selection collapses.
    bool treeAutoExpand() const { return m_treeAutoExpand; }
    void setTreeAutoExpand(bool on) { m_treeAutoExpand = on; }

    // Opens what the command line names, once the start-up work of the first tick is done (at
    // once when it is): a file as a click on it in the file list would, its folder browsed and
    // the file filter on an entry that lists it; a folder by browsing there. A path that names
    // nothing is said in a message.
    void openOnStart(const QString &path);

    // The compiled help file, Corvella.chm, among the program's shipped files (beside the
    // executable, or in the installed data folder).
    static QUrl helpFileUrl();

public slots:
    // Handlers of the window's events, one per line of its event table.
    void FormCreate();
    void FormCloseQuery();
    void Timer1Timer();
    void FileListBox1Click();
    void CB_EncodingAutodetectClick();
    void CB_YesCodePageClick();
    void Tree_BRClick();
    void Tree_BRKeyUp();
    void SpeedButton_TreeExpandClick();
    void SpeedButton_TreeCollapseClick();
    void CB_Tree_AutoExpandClick();
    void SG_BRClick();
    void SpeedButton_BiblRefreshClick();
    // Stops the open under way, if any.
    void SpeedButton_OpenCancelClick();
    // File → "Открыть файл…" (Ctrl+O): a file chosen in a dialog opens as one named on the
    // command line.
    void N4_OpenFileDialogClick();
    // File → "Экспорт записи…" / "Экспорт всех записей…": the shown record or every record of
    // the open file written to a file chosen in a dialog, in the format chosen there.
    void N5_ExportRecordClick();
    void N6_ExportAllRecordsClick();
    // File → "Последние файлы" → a file: opens it as one named on the command line.
    void N7_RecentFileClick(const QString &path);
    // Search → "Найти" (Ctrl+F): the search field, its query selected.
    void N9_FindClick();
    // Search → "Следующая найденная" (F3) / "Предыдущая найденная" (Shift+F3): the next or
    // previous record found, in tree order, selected and shown.
    void N10_FindNextClick();
    void N11_FindPreviousClick();
    // Search → "Перейти к записи…" (Ctrl+G): a record by its number in the file, its byte
    // offset or its identifier, selected and shown.
    void N12_GoToRecordClick();
    // The record grid's context menu: the selected row as "200 1#$aTitle", its value alone, the
    // whole record as mnemonic text.
    void copyGridRow();
    void copyGridValue();
    void copyRecord();
    void CB_FieldName_ShowClick();
    // The record shown again with its field names from the lists of its format, or not.
    void CB_FieldName_ByFormatClick();
    void CB_SGBR_AutoSize1Click();
    void SpeedButton_BiblAutoResizeClick();
    void CB_SGBR_AutoSizeClick();
    void SpeedButton_Tree_FontSelectClick();
    void SpeedButton_Bibl_FontSelectClick();
    void SpeedButton_FT_FontSelectClick();
    void RM_List_GClick();
    // The problems list: a click on a row (or a move of its current row by keyboard) shows the
    // problem's record, its node in the tree, or where no node or catalogue row has it, the
    // record selected on the tab "Текст файла".
    void SG_ProblemsClick();
    // The selected rows of the list onto the clipboard as tab-separated lines (also Ctrl+C in
    // the list).
    void SpeedButton_ProblemsCopyClick();
    // The whole list written as CSV to a file chosen in a dialog.
    void SpeedButton_ProblemsSaveClick();
    // "Открыть снова, читая всё": the open file opened again, once, with tolerant reading.
    void SpeedButton_ReadEverythingClick();
    void CB_TranslateChange();
    // «Разрешить» ticked shows the chosen language at once; cleared, the window's own Russian.
    void CB_YesTranslateClick();
    void Help1Click();

    // The application's help handler: command 0 with data 0 opens the help file's contents;
    // every request counts as handled.
    bool ApplicationHelp(int command, int data);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A file or folder dropped on the window opens as if named on the command line.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    class SessionBinding;
    friend class SessionBinding;

    void createParts();
    QWidget *createFilesGroup();
    QWidget *createTreeGroup();
    QWidget *createProblemsPane(QWidget *parent);
    QWidget *createReadingSettingsGroup(QWidget *parent);
    QWidget *createRecordPage();
    QWidget *createFileTextPage();
    QWidget *createSettingsPage();
    QWidget *createTreeSettingsGroup(QWidget *parent);
    QWidget *createRecordSettingsGroup(QWidget *parent);
    QWidget *createTranslateGroup(QWidget *parent);
    QWidget *createReferenceListPages(QWidget *parent);
    void createMenu();
    // Binds the parts that show stored values to their entries of the settings table.
    void bindSettings();
    void wireEvents();
    void bindFileBrowser();
    void bindCharsetOptions();
    void showCharsetOptions();
    void setTreeModel(QAbstractItemModel *model);
    void setRecordGridModel(QAbstractItemModel *model);
    // Copies the record view's options from their controls into the logic.
    void applyViewOptions();
    // Opens path as FileListBox1Click does; with tolerant, reading everything whatever the
    // setting says. The path is a copy: the open empties the session's own path first.
    void openFile(QString path, bool tolerant);
    // The problems of the last open into the list, in one reset, and the summary line.
    void showProblems();
    // The problems list at the height the user dragged it to, the tree above it keeping its own.
    void showProblemsHeight();
    // The list's column titles, kinds and texts in the interface language.
    void showProblemTexts();
    // Label_RecordPlace: the shown record's number in the file and its byte offset.
    void showRecordPlace();
    // Tells in Label_ProgressWhat what the last load found about the file's text.
    void showLoadFindings();
    // Label_RecordFormat: the format of the record shown, empty when none is.
    void showRecordFormat();
    void exportRecords(int scope);
    // The cancel button on and a fresh stop signal for the long operation that starts: an open
    // or an export. The button goes off again when the guard ends.
    QScopeGuard<std::function<void()>> cancellable();
    // Makes the tree's selected node the current one in Tree_BR, scrolled to the top.
    void showSelectedNodeAtTop();
    // Makes the record grid's current row the current row of SG_BR.
    void showGridCurrentRow();
    void gridCurrentChanged(const QModelIndex &current);

    // Runs a step; a failure goes to the general error report. Returns false on failure.
    bool guarded(const std::function<void()> &step);
    void updateClock();
    void setTablesBusyColour(bool busy);
    void showFontNames();
    // The font chooser on the target's font and text colour; true when a choice replaced them.
    bool chooseFont(QWidget *target);
    void treeCurrentChanged(const QModelIndex &current, const QModelIndex &previous);

    // Logic steps: each hands its work to the session and its libraries.
    void setProgramFolders();          // logic: ProgramDir and SettingDir
    void applyStoredViewSettings();    // logic: stored tree and record view settings
    void applyStoredLanguageSettings(); // logic: stored interface language
    void writeSettings();              // logic: settings at shut-down
    void ApplyTranslation();           // logic: interface translation
    // Qt's own texts in language: its Russian translation loaded for RUS, none for any other.
    void showQtTextsIn(const QString &language);
    // The texts the window writes itself (counters, stage, format, find row, grid titles) anew
    // in the interface language.
    void showOwnTexts();
    void LoadReferenceLists();         // logic: RUSMARC reference lists
    void loadCodeTables();             // logic: the code tables, their faults told
    void ResetRecordGrid();            // logic: empty record view
    void clearTextBuffer();            // logic: empty text buffer
    void showSelectedRecord();         // logic: ResetRecordGrid, SyncSelectedRecord, ShowRecord
    void autoSizeRecordGrid();         // logic: AutoSizeGridColumns on SG_BR
    void applyNameColumnRule();        // logic: the record view's name-column rule
    void showFileText();               // logic: the text buffer into Memo_Files
    void fileTextChanged();            // the text buffer holds another text
    void openFromOutside(const QString &path);
    // The recent files into the File menu; a file that is gone shows disabled.
    void showRecentFiles();
    // The tree shows the records the search found, or every record again.
    void showFindResults();
    void showWholeTree();
    void findStep(bool forward);
    // Selects and shows record number n: its node in the tree, or for a record without one
    // its text on the tab "Текст файла".
    void goToRecord(qsizetype recordNumber);
    // The detail pane's reading: the record each line that names one goes to, and the marks of
    // those lines. A click or Enter at position of the pane goes to the record its line names;
    // false when the line names none of the open file.
    qsizetype recordLinkedAt(int position) const;
    void markReadingLinks();
    bool followReadingLink(int position);

    WindowMessageSink m_messageSink;
    WindowStopSignal m_stopSignal;
    std::unique_ptr<WindowProgressSink> m_progressSink;
    std::unique_ptr<WindowBusyIndicator> m_busyIndicator;
    std::unique_ptr<FontMetricsMeasure> m_measure;
    std::unique_ptr<SessionBinding> m_binding;
    std::unique_ptr<Session> m_session;
    // ProgramDir and SettingDir, the settings file and the data folders, set once at creation.
    ProgramPlaces m_places;
    WindowSettings m_settings;
    // The interface language the window shows, and Qt's translation loaded for it.
    QString m_shownLanguage = QStringLiteral("RUS");
    std::unique_ptr<QTranslator> m_qtTranslator;
    // The files opened from outside the file browser, newest first.
    RecentFiles m_recentFiles{RecentFileCount};
    RecordTreeModel *m_treeModel = nullptr;
    TreeViewRoom *m_treeRoom = nullptr;
    RecordGridModel *m_gridModel = nullptr;
    ProblemListModel *m_problemsModel = nullptr;
    // The height of the problems list the user last dragged it to; 0 while the window's own.
    int m_problemsHeight = 0;
    // Memo_Files shows the text buffer; it is filled when its tab is shown.
    bool m_fileTextStale = false;
    // Set while the program moves the grid's or the options' widgets, so their signals are not
    // taken for the user's.
    bool m_syncingGrid = false;

    bool m_startupPending = false;
    // The path the command line named, until the first tick opens it.
    QString m_pathToOpen;
    bool m_busy = false;
    // The folder the last export was written to.
    QString m_exportFolder;
    // An export runs: closing the window asks first.
    bool m_exporting = false;
    bool m_treeAutoExpand = true;

    // Parts the handlers use.
    QMenuBar *m_mainMenu = nullptr;
    QAction *m_fileOpen = nullptr;
    QAction *m_openFileDialog = nullptr;
    QAction *m_exportRecord = nullptr;
    QAction *m_exportAllRecords = nullptr;
    QAction *m_find = nullptr;
    QAction *m_findNext = nullptr;
    QAction *m_findPrevious = nullptr;
    QAction *m_goToRecord = nullptr;
    QMenu *m_recentMenu = nullptr;
    QAction *m_version = nullptr;
    QAction *m_help = nullptr;
    QLabel *m_clock = nullptr;
    QLabel *m_recordFormat = nullptr;
    QLabel *m_recordPlace = nullptr;
    QTabWidget *m_pages1 = nullptr;
    QTabWidget *m_pages2 = nullptr;
    QTabWidget *m_pages3 = nullptr;
    QGroupBox *m_filesGroup = nullptr;
    DriveComboBox *m_drives = nullptr;
    DirectoryListBox *m_folders = nullptr;
    FilterComboBox *m_filter = nullptr;
    FileListBox *m_files = nullptr;
    QCheckBox *m_encodingAutodetect = nullptr;
    QComboBox *m_charSet = nullptr;
    QCheckBox *m_yesCodePage = nullptr;
    QSpinBox *m_codePage = nullptr;
    QCheckBox *m_yesAutoViewFile = nullptr;
    QToolButton *m_treeFontSelect = nullptr;
    QToolButton *m_treeRefresh = nullptr;
    QToolButton *m_treeExpand = nullptr;
    QToolButton *m_treeCollapse = nullptr;
    QLabel *m_progressWhat = nullptr;
    QProgressBar *m_gauge = nullptr;
    QToolButton *m_openCancel = nullptr;
    FindBar *m_findBar = nullptr;
    // The nodes of the records found, in tree order.
    std::vector<qint32> m_foundNodes;
    QTreeView *m_tree = nullptr;
    QLabel *m_treeCount = nullptr;
    QLabel *m_problemsSummary = nullptr;
    QSplitter *m_problemsSplit = nullptr;
    QTableView *m_problems = nullptr;
    QToolButton *m_problemsCopy = nullptr;
    QToolButton *m_problemsSave = nullptr;
    QToolButton *m_readEverything = nullptr;
    QCheckBox *m_problemsInsteadOfBoxes = nullptr;
    QCheckBox *m_tolerantReading = nullptr;
    QToolButton *m_biblFontSelect = nullptr;
    QToolButton *m_biblRefresh = nullptr;
    QToolButton *m_biblAutoResize = nullptr;
    QCheckBox *m_fieldNameShow = nullptr;
    QCheckBox *m_sortedByCode = nullptr;
    QCheckBox *m_autoSize1 = nullptr;
    QTableView *m_grid = nullptr;
    QLabel *m_gridCount = nullptr;
    QPlainTextEdit *m_fieldMemo = nullptr;
    QToolButton *m_fileTextFontSelect = nullptr;
    FileTextView *m_fileText = nullptr;
    QToolButton *m_treeSetFontSelect = nullptr;
    QLabel *m_treeFontName = nullptr;
    QSpinBox *m_treeFontSize = nullptr;
    QCheckBox *m_treeAutoExpandBox = nullptr;
    QToolButton *m_biblSetFontSelect = nullptr;
    QLabel *m_gridFontName = nullptr;
    QSpinBox *m_gridFontSize = nullptr;
    QCheckBox *m_autoSize = nullptr;
    QSpinBox *m_fieldNameMaxSize = nullptr;
    QSpinBox *m_fieldNameMaxWidth = nullptr;
    QCheckBox *m_fieldNameByFormat = nullptr;
    QComboBox *m_translate = nullptr;
    QCheckBox *m_yesTranslate = nullptr;
    QListWidget *m_groups = nullptr;
    QListWidget *m_fields = nullptr;
    QListWidget *m_fieldsBuf = nullptr;
    QTimer *m_timer = nullptr;
    FontDialog *m_fontDialog = nullptr;
};

} // namespace Corvella
