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

} // namespace

Session::Session(const SessionServices &services)
    : m_host(services.host),
      m_messages(services.messages),
      m_progress(services.progress),
      m_busyIndicator(services.busy),
      m_stop(services.stop),
      m_decoder(m_listBuf, m_directoryList, m_fieldTable, m_messages),
      m_loader(m_buffer, m_charset, m_decoder, m_messages, services.busy, services.stop),
      m_builder(m_catalogue, m_tree, m_decoder, m_messages, services.progress, services.stop, *this),
      m_view(m_grid, m_decoder, m_listBuf, services.measure)
{
    m_view.setDictionary(&m_reference.fieldNames());
    for (RecordFormat format : {RecordFormat::UnimarcAuthority, RecordFormat::Marc21Bibliographic, RecordFormat::Marc21Authority})
        m_view.setFormatDictionary(format, &m_reference.fieldNames(format));
    m_view.setCodeTables(&m_codes);
}

void Session::loadCodeTables(const QString &folder, QStringList *problems)
{
    m_codes = CodeTables();
    m_codes.loadFolder(folder, problems);
}

void Session::resetTables()
{
    m_listBuf.clear();
    m_recordSpans.clear();
    ReleaseVector(m_nodeOfRecord);
    m_tree.clear();
    m_host.setRecordCounter(RecordCounterText(m_tree.count()));
    m_buffer.clear();
    m_openPath.clear();
    m_loadFindings = {};
    m_problems = {};
    m_checks = {};
    m_host.bufferChanged();
}

void Session::emptyAll()
{
    resetTables();
    m_catalogue.reset();
    m_selectedNode = -1;
    m_view.ResetRecordGrid();
    m_shownRow = 0;
    m_shownFormat.reset();
    GiveFreedMemoryBack();
}

void Session::loadText(const QString &path)
{
    m_loadFindings = m_loader.LoadFileText(path);
    // A file that vanished before it was read leaves nothing open.
    if (!IsMissingError(PathError(path)))
        m_openPath = path;
    m_host.bufferChanged();
    m_host.textLoaded();
}

void Session::open(const QString &path, const OpenOptions &options)
{
    if (m_busy)
        return;
    emptyAll();
    if (path.isEmpty())
        return;
    m_tolerant = options.tolerant;
    m_decoder.setTolerant(options.tolerant);
    m_loader.setTolerant(options.tolerant);
    m_builder.setChecks(&m_checks, options.tolerant);
    // The boxes of this open go to the list instead; later ones (a record shown) come again.
    m_messages.setHeld(options.problemsInsteadOfBoxes);
    const auto release = qScopeGuard([this] { m_messages.setHeld(false); });
    // A cancelled open leaves the tables as a click on no file does.
    const auto cancelled = [this] {
        emptyAll();
        m_host.openCancelled();
    };
    if (!options.showRecords) {
        try {
            const QScopedValueRollback busy(m_busy, true);
            m_host.runOffWindow([&] {
                loadText(path);
                collectProblems(false);
            });
        } catch (const Cancelled &) {
            cancelled();
            return;
        }
        m_host.showFileTextTab();
        return;
    }
    m_host.paintOpening(true);
    const auto white = qScopeGuard([this] { m_host.paintOpening(false); });
    try {
        OpenRecordFile(path);
    } catch (const Cancelled &) {
        cancelled();
        return;
    }
    m_host.setTreeAutoExpand(options.treeAutoExpand);
    if (options.treeAutoExpand) {
        m_host.expandAllNodes();
        if (m_selectedNode >= 0)
            m_host.selectedNodeToTop();
    }
}

void Session::OpenRecordFile(const QString &path)
{
    if (m_busy)
        return;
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
    // on a thread of their own). The tree's view reads no tree meanwhile; the end of the build,
    // which shows the first record, runs back here.
    m_host.suspendTreeRedraw();
    const auto redraw = qScopeGuard([this] { m_host.resumeTreeRedraw(); });
    std::optional<QScopeGuard<std::function<void()>>> notBusy;
    try {
        m_host.runOffWindow([&] {
            loadText(path);
            m_timings.load = m_clock.restart();
            const CharSetFindings &charSet = m_loadFindings.charSet;
            m_checks.utf8 = charSet.usedEntry == 1 || (charSet.usedEntry < 0 && charSet.usedCodePage == 65001);
            m_checks.skipBytesBetween = m_tolerant;
            m_decoder.setUtf8Offsets(m_checks.utf8);
            // The build decodes every record anew, so the first record that the detection
            // decoded need not stay beside the file's text while it runs (in a file of one
            // record: all of it).
            m_fieldTable.clear();
            m_loader.releaseFirstRecord();

            m_busyIndicator.setBusy(true);
            notBusy.emplace([this] { m_busyIndicator.setBusy(false); });
            m_listBuf.clear();
            // A single-byte decoding notes the record terminators as it goes: the split need
            // not look for them again, and takes them as they are.
            RecordEnds recordEnds = m_buffer.takeRecordEnds();
            SplitRecords(m_buffer.text(), m_recordSpans, recordEnds ? &*recordEnds : nullptr);
            recordEnds.reset();
            m_timings.split = m_clock.restart();
            m_host.recordsSplit();
            // The split of a big file takes a while: a stop asked for meanwhile holds here.
            m_stop.checkpoint();
            m_treePassesReported = false;
            m_builder.runPasses(m_buffer.text(), &m_recordSpans);
            mapRecordsToNodes();
            collectProblems(true);
        });
    } catch (const Cancelled &) {
        // The tables are emptied next.
        m_builder.abandon();
        throw;
    } catch (...) {
        m_builder.finishAfterFailure();
        throw;
    }
    m_builder.finish();
    if (!m_treePassesReported)
        m_host.treePassesDone();
    m_timings.build = m_clock.restart() - m_timings.firstShow;
    m_timings.tree = m_timings.build - m_timings.catalogue;
    m_progress.setGauge(100);
}

void Session::collectProblems(bool built)
{
    const OpenFacts facts{m_buffer.text(),
                          m_recordSpans,
                          m_catalogue,
                          built ? &m_checks : nullptr,
                          built ? &m_builder.unplacedRows() : nullptr,
                          m_loadFindings,
                          m_tolerant,
                          [this](qsizetype record) { return recordByteOffset(record); }};
    m_problems = CollectOpenProblems(facts);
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
    // With the field table empty, the record that the catalogue pass decoded last (in a file of
    // one record: all of it) need not stay.
    m_catalogue.sharedRecordScratch() = QString();
    m_shownRow = 0;
    m_shownFormat.reset();
    if (const qsizetype row = CatalogueRowOfNode(m_tree, m_catalogue, m_selectedNode); row >= 0) {
        m_shownRow = row;
        QString record = m_catalogue.recordText(row);
        m_shownFormat = DetectRecordFormat(record);
        // The record is handed over: its longest value keeps its storage, so a record of 40 MiB
        // is held once. The field table no longer holds the record's fields after that.
        m_view.ShowRecord(std::move(record));
        m_fieldTable.clear();
    }
    m_host.recordShown();
}

void Session::selectNode(qint32 node)
{
    m_selectedNode = node >= 0 && node < m_tree.count() ? node : -1;
}

void Session::selectNodeWithKey(QStringView key)
{
    selectNode(m_tree.firstNodeWithKey(key));
}

qsizetype Session::recordNumberAt(qsizetype position) const
{
    const qsizetype count = m_recordSpans.count();
    if (position < 0 || count == 0 || position > m_recordSpans.span(count - 1).q)
        return 0;
    // The first record whose terminator stands at or after the position.
    qsizetype low = 0;
    qsizetype high = count - 1;
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (m_recordSpans.span(middle).q < position)
            low = middle + 1;
        else
            high = middle;
    }
    return low + 1;
}

void Session::mapRecordsToNodes()
{
    m_nodeOfRecord.assign(size_t(m_recordSpans.count()), -1);
    const qsizetype rows = m_catalogue.recordCount();
    // The catalogue's rows stand in file order, so one walk along the record spans finds them.
    BigVector<qint32> recordOfRow(size_t(rows) + 1, -1);
    SpanList::Reader spans(m_recordSpans, 0);
    qsizetype record = 0;
    Span span = m_recordSpans.isEmpty() ? Span{} : spans.next();
    for (qsizetype row = 1; row <= rows; ++row) {
        const qint32 p = m_catalogue.row(row).p;
        while (record < m_recordSpans.count() && span.q < p) {
            if (++record < m_recordSpans.count())
                span = spans.next();
        }
        if (record < m_recordSpans.count() && span.p <= p)
            recordOfRow[size_t(row)] = qint32(record);
    }
    for (qint32 node = 0; node < qint32(m_tree.count()); ++node) {
        const qint32 row = m_tree.catalogueRow(node);
        if (row >= 1 && row <= rows && recordOfRow[size_t(row)] >= 0)
            m_nodeOfRecord[size_t(recordOfRow[size_t(row)])] = node;
    }
}

qsizetype Session::shownRecordNumber() const
{
    return m_shownRow > 0 ? recordNumberAt(m_catalogue.row(m_shownRow).p) : 0;
}

qint32 Session::nodeOfRecord(qsizetype recordNumber) const
{
    if (recordNumber < 1 || recordNumber > qsizetype(m_nodeOfRecord.size()))
        return -1;
    return m_nodeOfRecord[size_t(recordNumber - 1)];
}

qsizetype Session::recordOfNode(qint32 node) const
{
    if (node < 0 || node >= m_tree.count())
        return 0;
    const qint32 row = m_tree.catalogueRow(node);
    if (row < 1 || row > m_catalogue.recordCount())
        return 0;
    return recordNumberAt(m_catalogue.row(row).p);
}

qint64 Session::recordByteOffset(qsizetype recordNumber) const
{
    if (recordNumber < 1 || recordNumber > m_recordSpans.count())
        return -1;
    return RecordByteOffset(m_loadFindings, recordNumber - 1, m_recordSpans.span(recordNumber - 1).p);
}

bool Session::canExport(ExportScope scope) const
{
    if (m_openPath.isEmpty())
        return false;
    return scope == ExportScope::AllRecords || m_shownRow > 0;
}

ExportOutcome Session::exportRecords(ExportFormat format, const QString &path, ExportScope scope)
{
    if (m_busy || !canExport(scope))
        return {};
    const QScopedValueRollback busy(m_busy, true);
    ExportSelection selection;
    if (scope == ExportScope::ShownRecord)
        selection.recordStart = m_catalogue.row(m_shownRow).p;
    // The worker reads its own copy of the text: copies share the storage.
    const FileText text = m_buffer.text();
    ExportOutcome outcome;
    m_host.runOffWindow([&] { outcome = ExportRecords(text, format, path, m_openPath, selection, m_progress, m_stop); });
    return outcome;
}

} // namespace Corvella
