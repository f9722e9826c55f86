#pragma once

#include "app/session/openedfile.h"
#include "catalogue/recordtreebuild.h"
#include "codes/codetables.h"
#include "core/bigvector.h"
#include "core/host.h"
#include "core/record.h"
#include "core/recorddecoder.h"
#include "core/recordformat.h"
#include "core/spans.h"
#include "export/recordexport.h"
#include "loading/charsetoptions.h"
#include "loading/filetextloader.h"
#include "loading/textbuffer.h"
#include "problems/problem.h"
#include "reference/referencelists.h"
#include "view/recordgrid.h"
#include "view/recordview.h"

#include <QElapsedTimer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace Corvella {

// What opening a file needs of the window beyond messages, progress and the busy state. Every
// call has an empty default, so a host without a window (the command-line dump) overrides
// only what it reports.
class SessionHost
{
public:
    virtual ~SessionHost() = default;
    // Label_TreeCount.
    virtual void setRecordCounter(const QString & /*text*/) {}
    // The tree and the record grid painted silver during a full open, white afterwards.
    virtual void paintOpening(bool /*silver*/) {}
    virtual void suspendTreeRedraw() {}
    virtual void resumeTreeRedraw() {}
    // The tree's selected node changed from the program: select it in the view, on top.
    virtual void selectedNodeToTop() {}
    virtual void focusTree() {}
    // After a full open: the auto-expand mode, and expanding every node when it is on.
    virtual void setTreeAutoExpand(bool /*on*/) {}
    virtual void expandAllNodes() {}
    // The text-only view shows the tab "Текст файла".
    virtual void showFileTextTab() {}
    // The session took another opened file (see Session::file): what shows its text, tree or
    // records reads them anew, and lets go of the file it showed before.
    virtual void fileReplaced() {}
    // The open on the way loaded a file's text, and split it into records. Come from the thread
    // that opens; text, findings and spans belong to that open and last until the call returns.
    virtual void textLoaded(const FileText & /*text*/, const LoadFindings & /*findings*/) {}
    virtual void recordsSplit(const SpanList & /*spans*/) {}
    // The build has placed this many of the tree's top-level nodes so far (a tolerant build may
    // add a few at its end). Comes from the thread that builds and must not wait for the window.
    virtual void treeTopLevelNodesPlaced(qsizetype /*nodes*/) {}
    // The catalogue and the tree are complete and the session's file, before the first record
    // is shown.
    virtual void treePassesDone() {}
    // A record is about to be shown: the moment to hand the view and the decoder the options
    // as they stand now, also when the user changed them while the file opened.
    virtual void recordAboutToShow() {}
    // A record view show that a build or a command asked for has ended.
    virtual void recordShown() {}
    // An open was cancelled: the tables are empty again, as after a click on no file.
    virtual void openCancelled() {}
    // Runs the long part of an open (reading, splitting, the build's passes) and returns when
    // it has ended, passing on what it throws. The window runs it on a thread of its own and
    // keeps its event loop going; the calls above may then come from that thread.
    virtual void runOffWindow(const std::function<void()> &work) { work(); }
};

// How long the stages of the last full open took, in milliseconds: reading and decoding the
// file, splitting it into records, building (the catalogue pass and the tree passes, without
// the first show) and showing the first record.
struct OpenTimings
{
    qint64 load = 0;
    qint64 split = 0;
    qint64 build = 0;
    qint64 catalogue = 0;
    qint64 tree = 0;
    qint64 firstShow = 0;
};

// How a file opens: fully, or its text only.
struct OpenOptions
{
    // CB_YesAutoViewFile: the file's records are built and the first one shown; otherwise only
    // its text is loaded, and shown on the tab "Текст файла".
    bool showRecords = true;
    // CB_Tree_AutoExpand: after a full open the tree expands automatically, and every node is
    // expanded.
    bool treeAutoExpand = false;
    // Reads everything the file holds: records that cannot be placed in the tree stand at its
    // top level after its own nodes, marked; line breaks, NUL and 0x1A between records are
    // skipped; a record whose directory and data disagree is read through its directory and
    // marked damaged; a character set plainly wrong for the bytes gives way to one chosen from
    // them. Every such step goes to the problems list.
    bool tolerant = false;
    // No message box comes while the records are built: what the boxes would say goes to the
    // problems list only.
    bool problemsInsteadOfBoxes = false;
};

// Passes messages on, or holds them back while an open relies on the problems list instead.
class HeldMessageSink final : public MessageSink
{
public:
    explicit HeldMessageSink(MessageSink &sink) : m_sink(sink) {}
    void setHeld(bool held) { m_held = held; }
    bool isHeld() const { return m_held; }
    void showMessage(const QString &text) override
    {
        if (!m_held)
            m_sink.showMessage(text);
    }
    void beginBatch() override { m_sink.beginBatch(); }
    void endBatch() override { m_sink.endBatch(); }

private:
    MessageSink &m_sink;
    bool m_held = false;
};

// Which records an export takes.
enum class ExportScope { ShownRecord, AllRecords };

// Services a session reports through.
struct SessionServices
{
    MessageSink &messages;
    // Asked between records and chunks of an open whether to stop.
    const StopSignal &stop;
    ProgressSink &progress;
    BusyIndicator &busy;
    TextMeasure &measure;
    SessionHost &host;
};

// The road of one file from a click to the shown record, and the working tables of the record
// shown. An open makes an OpenedFile on the host's thread for long work and the session takes it
// in one step when it is complete; the window and the command-line dump run the same session.
class Session final : private TreeBuildHost
{
public:
    explicit Session(const SessionServices &services);
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // The open file as its last open made it; an empty one while no file is open. Never null.
    // The session lets go of it at the next open or emptying: keep the pointer to read it longer.
    const std::shared_ptr<const OpenedFile> &file() const { return m_file; }
    // Views of file(): like it, they last until the next open or emptying.
    const FileText &fileText() const { return m_file->text; }
    // The record span list of the open file; empty while no file's records are open.
    const SpanList &recordSpans() const { return m_file->recordSpans; }
    const RecordCatalogue &catalogue() const { return m_file->catalogue; }
    const RecordTree &tree() const { return m_file->tree; }
    // The file whose text is loaded; empty when none is.
    const QString &openPath() const { return m_file->path; }
    // What the last load of a file's text found about it; empty after the tables are emptied.
    const LoadFindings &loadFindings() const { return m_file->loadFindings; }
    // What the last open found wrong with the file and its records, or chose for them.
    const ProblemList &problems() const { return m_file->problems; }
    qsizetype recordNumberAt(qsizetype position) const { return m_file->recordNumberAt(position); }
    qint64 recordByteOffset(qsizetype recordNumber) const { return m_file->recordByteOffset(recordNumber); }
    // The node made from record number n, -1 when the record has none (it is not in the
    // catalogue or not in the tree).
    qint32 nodeOfRecord(qsizetype recordNumber) const;
    // The number of the record node was made from; 0 for no node.
    qsizetype recordOfNode(qint32 node) const;
    // The number of the record whose 001 is identifier: the one the tree finds first, else the
    // catalogue's first, as a record without a node has none; 0 when no record has it.
    qsizetype recordOfIdentifier(QStringView identifier) const;

    CharsetOptions &charsetOptions() { return m_charset; }
    const RecordDecoder &decoder() const { return m_decoder; }
    // Fields sorted by tag in the record shown next (the check box "Сортировать по коду").
    void setSortByTag(bool sorted) { m_decoder.setSortByTag(sorted); }
    const RecordGrid &grid() const { return m_grid; }
    RecordView &view() { return m_view; }
    const RecordView &view() const { return m_view; }
    ReferenceLists &referenceLists() { return m_reference; }
    // Reads the code tables of folder (Setting/codes) anew; the record view reads the selected
    // row's codes with them. Lines that cannot be read go to problems when given.
    void loadCodeTables(const QString &folder, QStringList *problems = nullptr);
    const CodeTables &codeTables() const { return m_codes; }
    const OpenTimings &timings() const { return m_timings; }
    // The number of the record shown (see recordSpans); 0 while none is.
    qsizetype shownRecordNumber() const;
    // The format of the record shown; none while no record is shown.
    std::optional<RecordFormat> shownRecordFormat() const { return m_shownFormat; }

    // True while a file loads or a build runs; the window holds its commands back meanwhile.
    bool isBusy() const { return m_busy; }

    // Opens the file at path: empties every table, then loads the file's text and, with
    // showRecords, splits it, builds the catalogue and the tree, takes them as the open file and
    // shows the first record. An empty path (no file selected) only empties the tables. Errors
    // propagate after the clean-up steps, the file read so far taken. An open cancelled on the
    // way (Cancelled) empties the tables again and tells the host. Called while an open runs (from
    // one of the host's calls), it asks that open to stop and opens path once it has: the
    // running open's result is dropped, whenever it arrives, and it reports nothing more.
    void open(const QString &path, const OpenOptions &options = {});
    // Empties every table, as a click on no file does.
    void close();
    // Tree_BRClick, Tree_BRKeyUp, SpeedButton_BiblRefreshClick: the record view rebuilt for
    // the selected node.
    void showSelectedRecord();
    // The tree's selected node (Tree_BR's current one), -1 for none.
    qint32 selectedNode() const { return m_selectedNode; }
    // Selects node; none for -1 or a node outside the tree.
    void selectNode(qint32 node);
    // Selects the first node in tree order whose record key is key (none when no node has it).
    void selectNodeWithKey(QStringView key);
    // The record grid's current row (1-based, the title row 0) and a column's width.
    void setGridCurrentRow(qsizetype row) { m_grid.setCurrentRow(row); }
    void setGridColumnWidth(int column, int width) { m_grid.setColumnWidth(column, width); }

    // Whether there is something to export: a file open (its text loaded, be it empty), and for
    // ShownRecord a record shown.
    bool canExport(ExportScope scope) const;
    // Writes records of the open file to path in format (see ExportRecords), where the host
    // runs long work; the tables stay as they are. Does nothing while the session is busy or
    // when canExport is false. Errors and a stop (Cancelled) propagate.
    ExportOutcome exportRecords(ExportFormat format, const QString &path, ExportScope scope);

private:
    // The stop the long part of an open checks: the services' stop, or a later open asked for.
    class OpenStop final : public StopSignal
    {
    public:
        OpenStop(const StopSignal &stop, const std::atomic<quint64> &latest) : m_stop(stop), m_latest(latest) {}
        void setGeneration(quint64 generation) { m_generation = generation; }
        bool isStopRequested() const override
        {
            return m_stop.isStopRequested() || m_latest.load(std::memory_order_relaxed) != m_generation;
        }

    private:
        const StopSignal &m_stop;
        const std::atomic<quint64> &m_latest;
        quint64 m_generation = 0;
    };
    struct OpenRequest
    {
        QString path;
        OpenOptions options;
    };

    // One open. A stop empties the tables again and tells the host, unless a later open was
    // asked for: that one takes the tables over.
    void openOne(const QString &path, const OpenOptions &options);
    // Takes file as the open file when it comes from the latest open; the selection and the
    // shown record's place go with the file before. False (file dropped) otherwise.
    bool take(std::shared_ptr<const OpenedFile> file);
    // Takes an empty file of generation: every table empty, the record view reset.
    void emptyAll(quint64 generation);
    // OpenRecordFile on the emptied tables: load, split, build the catalogue and the tree, take
    // them, show the first record.
    void OpenRecordFile(const QString &path, quint64 generation);
    void loadText(OpenedFile &file, const QString &path);
    void showRecordOfSelectedNode();
    // The problems list of an open whose build has just ended (with unplaced), or of a
    // text-only open.
    void collectProblems(OpenedFile &file, const std::vector<UnplacedRow> *unplaced);

    // Building the tree, as the builder asks.
    void suspendTreeRedraw() override { m_host.suspendTreeRedraw(); }
    void resumeTreeRedraw() override { m_host.resumeTreeRedraw(); }
    void setRecordCounter(const QString &text) override { m_host.setRecordCounter(text); }
    void selectFirstNodeAtTop(qint32 node) override;
    void showFirstRecord() override;
    void focusTree() override { m_host.focusTree(); }
    void cataloguePassDone() override { m_timings.catalogue = m_clock.elapsed(); }
    void topLevelNodesPlaced(qsizetype nodes) override { m_host.treeTopLevelNodesPlaced(nodes); }

    SessionHost &m_host;
    HeldMessageSink m_messages;
    ProgressSink &m_progress;
    BusyIndicator &m_busyIndicator;
    const StopSignal &m_stop;
    // The generation of the latest open asked for; an open stops once it is not its own.
    std::atomic<quint64> m_latest = 0;
    OpenStop m_openStop;
    std::optional<OpenRequest> m_nextOpen;

    std::shared_ptr<const OpenedFile> m_file;

    RecordDecoder m_decoder;
    // Where the loader puts the text it reads, until the open takes it.
    TextBuffer m_buffer;
    CharsetOptions m_charset;
    FileTextLoader m_loader;
    RecordGrid m_grid;
    RecordView m_view;
    ReferenceLists m_reference;
    CodeTables m_codes;

    qint32 m_selectedNode = -1;
    // The catalogue row of the record shown, 0 while none is.
    qsizetype m_shownRow = 0;
    std::optional<RecordFormat> m_shownFormat;
    // What the catalogue pass of the running build checks and finds.
    CatalogueChecks m_checks;
    bool m_tolerant = false;
    OpenTimings m_timings;
    QElapsedTimer m_clock;
    bool m_busy = false;
    bool m_treePassesReported = false;
};

} // namespace Corvella
