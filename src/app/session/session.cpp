#include "session.h"
#include "problems/openproblems.h"

#include "core/bigvector.h"
#include "core/regularfile.h"

#include <QScopeGuard>
#include <QScopedValueRollback>

#include <functional>
#include <optional>

namespace Corvella {

namespace {

inline constexpr char16_t StageFileOpen[] = u"File Open  ";

// Fills file.recordOfRow and file.nodeOfRow from its built catalogue and tree.
void MapRecordsToNodes(OpenedFile &file)
{
    const SpanList &recordSpans = file.recordSpans;
    const RecordCatalogue &catalogue = file.catalogue;
    const qsizetype rows = catalogue.recordCount();
    file.recordOfRow.assign(size_t(rows), -1);
    file.nodeOfRow.assign(size_t(rows), -1);
    // The catalogue's rows stand in file order, so one walk along the record spans finds them.
    SpanList::Reader spans(recordSpans, 0);
    qsizetype record = 0;
    Span span = recordSpans.isEmpty() ? Span{} : spans.next();
    for (qsizetype row = 1; row <= rows; ++row) {
        const qint32 p = catalogue.row(row).p;
        while (record < recordSpans.count() && span.q < p) {
            if (++record < recordSpans.count())
                span = spans.next();
        }
        if (record < recordSpans.count() && span.p <= p)
            file.recordOfRow[size_t(row - 1)] = qint32(record);
    }
    for (qint32 node = 0; node < qint32(file.tree.count()); ++node) {
        const qint32 row = file.tree.catalogueRow(node);
        if (row >= 1 && row <= rows)
            file.nodeOfRow[size_t(row - 1)] = node;
    }
}

} // namespace

Session::Session(const SessionServices &services)
    : m_host(services.host),
      m_messages(services.messages),
      m_progress(services.progress),
      m_busyIndicator(services.busy),
      m_stop(services.stop),
      m_openStop(services.stop, m_latest),
      m_file(std::make_shared<const OpenedFile>()),
      m_decoder(m_messages),
      m_loader(m_buffer, m_charset, m_decoder, m_messages, services.busy, m_openStop),
      m_view(m_grid, m_decoder, services.measure)
{
    m_view.setDictionary(&m_reference.fieldNames());
    for (RecordFormat format : {RecordFormat::UnimarcAuthority, RecordFormat::Marc21Bibliographic, RecordFormat::Marc21Authority})
        m_view.setFormatDictionary(format, &m_reference.fieldNames(format));
    for (std::size_t i = 0; i <= std::size_t(RecordFormat::Unknown); ++i)
        m_view.setEnglishDictionary(RecordFormat(i), &m_reference.englishFieldNames(RecordFormat(i)));
    m_view.setCodeTables(&m_codes);
}

void Session::loadCodeTables(const QString &folder, QStringList *problems)
{
    m_codes = CodeTables();
    m_codes.loadFolder(folder, problems);
}

bool Session::take(std::shared_ptr<const OpenedFile> file)
{
    if (file->generation != m_latest.load())
        return false;
    // The file shown before goes only once the host has let go of it.
    const std::shared_ptr<const OpenedFile> before = std::exchange(m_file, std::move(file));
    m_selectedNode = -1;
    m_shownRow = 0;
    m_shownFormat.reset();
    m_host.fileReplaced();
    return true;
}

void Session::emptyAll(quint64 generation)
{
    m_decoder.forgetRecord();
    m_buffer.clear();
    m_view.ResetRecordGrid();
    auto empty = std::make_shared<OpenedFile>();
    empty->generation = generation;
    m_host.setRecordCounter(RecordCounterText(0));
    take(std::move(empty));
    GiveFreedMemoryBack();
}

void Session::close()
{
    if (!m_busy)
        emptyAll(++m_latest);
}

void Session::loadText(OpenedFile &file, const QString &path)
{
    file.loadFindings = m_loader.LoadFileText(path);
    // A file that vanished before it was read leaves nothing open.
    if (!IsMissingError(PathError(path)))
        file.path = path;
    file.text = m_buffer.text();
    m_host.textLoaded(file.text, file.loadFindings);
}

void Session::open(const QString &path, const OpenOptions &options)
{
    if (m_busy) {
        // The running open stops at its next check, or drops its result when it has passed the
        // last one.
        m_nextOpen = OpenRequest{path, options};
        ++m_latest;
        return;
    }
    std::optional<OpenRequest> request = OpenRequest{path, options};
    while (request) {
        try {
            openOne(request->path, request->options);
        } catch (...) {
            // What an open that was replaced meets is no longer of interest.
            if (!m_nextOpen)
                throw;
        }
        request = std::exchange(m_nextOpen, std::nullopt);
    }
}

void Session::openOne(const QString &path, const OpenOptions &options)
{
    const quint64 generation = ++m_latest;
    m_openStop.setGeneration(generation);
    emptyAll(generation);
    if (path.isEmpty())
        return;
    m_tolerant = options.tolerant;
    m_decoder.setTolerant(options.tolerant);
    m_loader.setTolerant(options.tolerant);
    // The boxes of this open go to the list instead; later ones (a record shown) come again.
    m_messages.setHeld(options.problemsInsteadOfBoxes);
    const auto release = qScopeGuard([this] { m_messages.setHeld(false); });
    // A cancelled open leaves the tables as a click on no file does; one that a later open
    // replaced leaves them to that open.
    const auto cancelled = [this, generation] {
        if (m_latest.load() != generation)
            return;
        emptyAll(generation);
        m_host.openCancelled();
    };
    if (!options.showRecords) {
        auto next = std::make_shared<OpenedFile>();
        next->generation = generation;
        try {
            const QScopedValueRollback busy(m_busy, true);
            m_host.runOffWindow([&] {
                loadText(*next, path);
                collectProblems(*next, nullptr);
            });
        } catch (const Cancelled &) {
            cancelled();
            return;
        }
        if (take(std::move(next)))
            m_host.showFileTextTab();
        return;
    }
    m_host.paintOpening(true);
    const auto white = qScopeGuard([this] { m_host.paintOpening(false); });
    try {
        OpenRecordFile(path, generation);
    } catch (const Cancelled &) {
        cancelled();
        return;
    }
    if (m_latest.load() != generation)
        return;
    m_host.setTreeAutoExpand(options.treeAutoExpand);
    if (options.treeAutoExpand) {
        m_host.expandAllNodes();
        if (m_selectedNode >= 0)
            m_host.selectedNodeToTop();
    }
}

void Session::OpenRecordFile(const QString &path, quint64 generation)
{
    const QScopedValueRollback busy(m_busy, true);
    m_timings = {};
    m_progress.setGauge(0);
    m_progress.setStage(QString::fromUtf16(StageFileOpen));
    // A folder counts as existing: reading it fails with an error that names it. So does a
    // path the system cannot look up (a name too long).
    if (IsMissingError(PathError(path)))
        return;
    m_clock.start();
    // Reading, splitting and the build's passes run where the host runs long work (the window:
    // on a thread of their own), into a file of their own. The session takes it back here, and
    // the end of the build, which shows the first record, runs here too.
    m_host.suspendTreeRedraw();
    const auto redraw = qScopeGuard([this] { m_host.resumeTreeRedraw(); });
    auto next = std::make_shared<OpenedFile>();
    next->generation = generation;
    RecordTreeBuilder builder(next->catalogue, next->tree, m_decoder, m_messages, m_progress, m_openStop, *this);
    builder.setChecks(&m_checks, m_tolerant);
    m_checks = {};
    std::optional<QScopeGuard<std::function<void()>>> notBusy;
    // The decoder's tables point into the record the catalogue pass decoded last (in a file of
    // one record: all of it), which need not stay beside the file.
    const auto releaseScratch = [&] {
        m_decoder.forgetRecord();
        next->catalogue.sharedRecordScratch() = QString();
    };
    try {
        m_host.runOffWindow([&] {
            loadText(*next, path);
            m_timings.load = m_clock.restart();
            const CharSetFindings &charSet = next->loadFindings.charSet;
            m_checks.utf8 = charSet.usedEntry == 1 || (charSet.usedEntry < 0 && charSet.usedCodePage == 65001);
            m_checks.lengthsUnknown = charSet.usedEntry == EntryMarc8 || charSet.usedEntry == EntryIso5426;
            m_checks.skipBytesBetween = m_tolerant;
            m_decoder.setUtf8Offsets(m_checks.utf8);
            // The build decodes every record anew, so the first record that the detection
            // decoded need not stay beside the file's text while it runs (in a file of one
            // record: all of it).
            m_decoder.ResetFieldTable();
            m_loader.releaseFirstRecord();

            m_busyIndicator.setBusy(true);
            notBusy.emplace([this] { m_busyIndicator.setBusy(false); });
            m_decoder.forgetRecord();
            // A single-byte decoding notes the record terminators as it goes: the split need
            // not look for them again, and takes them as they are.
            RecordEnds recordEnds = m_buffer.takeRecordEnds();
            m_buffer.clear();
            SplitRecords(next->text, next->recordSpans, recordEnds ? &*recordEnds : nullptr);
            recordEnds.reset();
            m_timings.split = m_clock.restart();
            m_host.recordsSplit(next->recordSpans);
            // The split of a big file takes a while: a stop asked for meanwhile holds here.
            m_openStop.checkpoint();
            m_treePassesReported = false;
            builder.runPasses(next->text, &next->recordSpans);
            releaseScratch();
            MapRecordsToNodes(*next);
            collectProblems(*next, &builder.unplacedRows());
        });
    } catch (const Cancelled &) {
        // The tables are emptied next.
        builder.abandon();
        throw;
    } catch (...) {
        // What was read and built before the failure is shown.
        releaseScratch();
        if (take(next))
            builder.finishAfterFailure();
        else
            builder.abandon();
        throw;
    }
    if (!take(next)) {
        builder.abandon();
        return;
    }
    builder.finish();
    if (!m_treePassesReported)
        m_host.treePassesDone();
    m_timings.build = m_clock.restart() - m_timings.firstShow;
    m_timings.tree = m_timings.build - m_timings.catalogue;
    m_progress.setGauge(100);
}

void Session::collectProblems(OpenedFile &file, const std::vector<UnplacedRow> *unplaced)
{
    const bool built = unplaced != nullptr;
    const OpenFacts facts{file.text,
                          file.recordSpans,
                          file.catalogue,
                          built ? &m_checks : nullptr,
                          unplaced,
                          file.loadFindings,
                          m_tolerant,
                          [&file](qsizetype record) { return file.recordByteOffset(record); }};
    file.problems = CollectOpenProblems(facts);
    // What the checks found is in the list now.
    m_checks = {};
}

void Session::selectFirstNodeAtTop(qint32 node)
{
    m_selectedNode = node;
    // The end steps run this before the first show, the guard steps again after it.
    if (!m_treePassesReported) {
        m_treePassesReported = true;
        m_host.treePassesDone();
    }
    m_host.selectedNodeToTop();
}

void Session::showFirstRecord()
{
    QElapsedTimer clock;
    clock.start();
    showRecordOfSelectedNode();
    m_timings.firstShow = clock.elapsed();
}

void Session::showSelectedRecord()
{
    if (!m_busy)
        showRecordOfSelectedNode();
}

void Session::showRecordOfSelectedNode()
{
    m_host.recordAboutToShow();
    m_view.ResetRecordGrid();
    m_shownRow = 0;
    m_shownFormat.reset();
    const RecordCatalogue &catalogue = m_file->catalogue;
    if (const qsizetype row = CatalogueRowOfNode(m_file->tree, catalogue, m_selectedNode); row >= 0) {
        m_shownRow = row;
        QString record = catalogue.recordText(row);
        m_shownFormat = DetectRecordFormat(record);
        // The record is handed over: its longest value keeps its storage, so a record of 40 MiB
        // is held once. The field table no longer holds the record's fields after that.
        m_view.ShowRecord(std::move(record));
        m_decoder.ResetFieldTable();
    }
    m_host.recordShown();
}

void Session::selectNode(qint32 node)
{
    m_selectedNode = node >= 0 && node < m_file->tree.count() ? node : -1;
}

void Session::selectNodeWithKey(QStringView key)
{
    selectNode(m_file->tree.firstNodeWithKey(key));
}

qsizetype Session::shownRecordNumber() const
{
    return m_shownRow > 0 ? recordNumberAt(m_file->catalogue.row(m_shownRow).p) : 0;
}

qint32 Session::nodeOfRecord(qsizetype recordNumber) const
{
    return m_file->nodeOfRecord(recordNumber);
}

qsizetype Session::recordOfNode(qint32 node) const
{
    const qsizetype row = CatalogueRowOfNode(m_file->tree, m_file->catalogue, node);
    return row >= 1 ? recordNumberAt(m_file->catalogue.row(row).p) : 0;
}

qsizetype Session::recordOfIdentifier(QStringView identifier) const
{
    if (const qsizetype record = recordOfNode(m_file->tree.firstNodeWithKey(identifier)); record > 0)
        return record;
    const RecordCatalogue &catalogue = m_file->catalogue;
    const qsizetype row = catalogue.firstRowWithId(identifier);
    if (row < 1 || row > catalogue.recordCount())
        return 0;
    return recordNumberAt(catalogue.row(row).p);
}

bool Session::canExport(ExportScope scope) const
{
    if (m_file->path.isEmpty())
        return false;
    return scope == ExportScope::AllRecords || m_shownRow > 0;
}

ExportOutcome Session::exportRecords(ExportFormat format, const QString &path, ExportScope scope)
{
    if (m_busy || !canExport(scope))
        return {};
    const QScopedValueRollback busy(m_busy, true);
    ExportSelection selection;
    // The records are read as the open read them: reading everything, the records the tree
    // shows are written, not only those a strict reading takes.
    selection.reading = m_decoder.readOptions();
    if (scope == ExportScope::ShownRecord)
        selection.recordStart = m_file->catalogue.row(m_shownRow).p;
    // The worker reads the file as it is now, whatever the window does meanwhile.
    const std::shared_ptr<const OpenedFile> file = m_file;
    ExportOutcome outcome;
    m_host.runOffWindow([&] {
        // The records as the open cut them; a file whose open failed before its split is cut
        // here.
        outcome = file->recordSpans.isEmpty()
                      ? ExportRecords(file->text, format, path, file->path, selection, m_progress, m_stop)
                      : ExportRecords(file->text, file->recordSpans, format, path, file->path, selection, m_progress, m_stop);
    });
    return outcome;
}

} // namespace Corvella
