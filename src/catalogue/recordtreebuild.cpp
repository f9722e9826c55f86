/*
 * Turns the rows of a filled catalogue into a tree of records and drives the whole build from
 * reset to final display. Rows without a link become top-level nodes first, linked rows are then
 * hung under nodes that already exist, and whatever is left can be listed with a reason or added
 * at the top level. Nodes hold offsets into one text, so the tree must share the catalogue's
 * buffer. The builder runs these steps in that order, and its state flags tell the end steps how
 * far a build came. Layout must follow the last addition, because positions and children can only
 * be read after it.
 */
#include "recordtreebuild.h"

#include <QScopeGuard>

#include "catalogue/cataloguepass.h"
#include "core/text.h"

#include <algorithm>

namespace Corvella {

namespace {

// Trimmed cells are still views into the file text that the catalogue and the tree share.
RecordTree::TextRef refOf(const QString &text, QStringView piece)
{
    // An empty piece may point nowhere in the text, so it gets the default reference instead of a
    // pointer difference.
    if (piece.isEmpty())
        return {};
    // The offset counts UTF-16 units from the start of text: a piece of 4 units that begins at
    // unit 10 gives {10, 4}. The piece must therefore be a view into this very buffer.
    return {qint32(piece.utf16() - QStringView(text).utf16()), qint32(piece.size())};
}

void startTreeStage(const char16_t *stage, ProgressSink &progress, const StopSignal &stop)
{
    progress.setStage(QString::fromUtf16(stage));
    progress.setGauge(0);
    stop.checkpoint();
}

void reportRow(qsizetype row, qsizetype rows, ProgressSink &progress, const StopSignal &stop)
{
    progress.setGauge(GaugeValue(row, rows));
    stop.checkpoint();
}

// Both passes add nodes only after the tree has taken the catalogue's text.
void shareText(const RecordCatalogue &catalogue, RecordTree &tree)
{
    // Existing nodes hold offsets into the text they were added with, so it is only set while the
    // tree is empty. The assertion compares addresses, not contents: equal text in another buffer
    // would not do.
    if (tree.count() == 0)
        tree.setText(catalogue.text());
    Q_ASSERT(tree.text().constData() == catalogue.text().constData());
}

} // namespace

QString RecordCounterText(qsizetype nodes)
{
    return QStringLiteral("Кол-во записей = ") + QString::number(nodes);
}

void RootPass(RecordCatalogue &catalogue, RecordTree &tree, ProgressSink &progress, const StopSignal &stop,
              const std::function<void(qsizetype)> &placed)
{
    startTreeStage(StageTreeParents, progress, stop);
    shareText(catalogue, tree);
    const QString &text = catalogue.text();
    const qsizetype rows = catalogue.rowCount();
    // A row gets at most one node, so the row count is enough room for both passes.
    tree.reserve(rows);
    for (qsizetype r = 1; r < rows; ++r) {
        const QStringView id = Trim(catalogue.textCell(RecordCatalogue::F001, r));
        const QStringView link = Trim(catalogue.textCell(RecordCatalogue::F461, r));
        if (!id.isEmpty() && link.isEmpty()) {
            const QStringView title = Trim(catalogue.textCell(RecordCatalogue::F200, r));
            tree.addTopLevel(refOf(text, id), refOf(text, title), qint32(r));
            // Tested only after an addition; outside this block, each following row that adds
            // nothing would report the same count again. With 70000 top-level nodes the callback
            // hears 65536 here and 70000 at the end.
            if (placed && tree.count() % RootPassReportNodes == 0)
                placed(tree.count());
        }
        reportRow(r, rows, progress, stop);
    }
    if (placed)
        placed(tree.count());
}

// Must run after RootPass: a row can only join a parent that already has a node. If row 5 links to
// "A" and "A" stands unlinked in row 9, the root pass has already made that node. If row 9 is
// linked itself, its turn comes after row 5, which then finds no parent unless another node has
// that key.
void ChildPass(RecordCatalogue &catalogue, RecordTree &tree, ProgressSink &progress, const StopSignal &stop)
{
    startTreeStage(StageTreeChilds, progress, stop);
    shareText(catalogue, tree);
    const QString &text = catalogue.text();
    const qsizetype rows = catalogue.rowCount();
    tree.reserve(rows);
    for (qsizetype r = 1; r < rows; ++r) {
        const QStringView id = Trim(catalogue.textCell(RecordCatalogue::F001, r));
        const QStringView link = Trim(catalogue.textCell(RecordCatalogue::F461, r));
        if (!id.isEmpty() && !link.isEmpty()) {
            // The index gives what a scan of the nodes in tree order would find first.
            const qint32 parent = tree.firstNodeWithKey(link);
            // A row without a parent is passed over silently; PlaceLeftOverRows later finds it by
            // its negative tree index.
            if (parent >= 0) {
                const QStringView title = Trim(catalogue.textCell(RecordCatalogue::F200, r));
                tree.addChild(parent, refOf(text, id), refOf(text, title), qint32(r));
            }
        }
        reportRow(r, rows, progress, stop);
    }
    FinishTreeLayout(catalogue, tree);
}

// The index written is the position at the moment of insertion, not the final one. With A and B
// added at positions 0 and 1 and then a child C under A, C gets 1 and B keeps 1, although B now
// stands at 2.
void FinishTreeLayout(RecordCatalogue &catalogue, RecordTree &tree)
{
    tree.finishLayout();
    const BigVector<qint32> positions = tree.insertionPositions();
    for (qint32 node = 0; node < qint32(positions.size()); ++node)
        catalogue.setTreeIndex(tree.catalogueRow(node), positions[size_t(node)]);
}

namespace {

// Why row, which has no node, could not be placed.
UnplacedRow placementOf(const RecordCatalogue &catalogue, qint32 row)
{
    const QStringView id = Trim(catalogue.textCell(RecordCatalogue::F001, row));
    const QStringView link = Trim(catalogue.textCell(RecordCatalogue::F461, row));
    if (id.isEmpty())
        return {row, Placement::NoIdentifier};
    // Tested before the walk below, which would report a record that reaches itself through its
    // own link as a circle.
    if (link == id)
        return {row, Placement::LinkToItself};
    const auto rowWithId = [&](QStringView key) -> qint32 {
        if (key.isEmpty())
            return -1;
        const qsizetype found = catalogue.firstRowWithId(key);
        // Anything outside the record rows, 1 to recordCount(), counts as not found.
        return found >= 1 && found <= catalogue.recordCount() ? qint32(found) : -1;
    };
    const qint32 parent = rowWithId(link);
    if (parent < 0)
        return {row, Placement::ParentNotInFile};
    // A short walk up the links: a circle of real files is a few records long, and a walk
    // bounded so keeps a file of a million linked records from costing a million steps each.
    qint32 at = parent;
    // Step 0 looks at the parent itself. If row 3 links to row 7 and row 7 back to row 3, the walk
    // sees 7, then 3, and reports the circle. The bound also ends a walk that enters a circle the
    // starting row is not part of.
    for (int step = 0; step < 16 && at >= 0; ++step) {
        if (at == row)
            return {row, Placement::LinksInCircle, parent};
        at = rowWithId(Trim(catalogue.textCell(RecordCatalogue::F461, at)));
    }
    if (parent > row)
        return {row, Placement::ParentLaterAndLinked, parent};
    return {row, Placement::ParentNotPlaced, parent};
}

} // namespace

// The rows are collected before any node is added, since the new layout gives the added rows a
// tree index and they would no longer be recognised. The returned list still names them after they
// are placed.
std::vector<UnplacedRow> PlaceLeftOverRows(RecordCatalogue &catalogue, RecordTree &tree, bool placeThem,
                                           const std::vector<qint32> &damagedRows,
                                           const std::vector<qint32> &rowRecords)
{
    std::vector<UnplacedRow> unplaced;
    const qsizetype rows = catalogue.recordCount();
    for (qsizetype r = 1; r <= rows; ++r) {
        if (catalogue.treeIndex(r) < 0)
            unplaced.push_back(placementOf(catalogue, qint32(r)));
    }
    // Without placeThem the tree stays untouched, and damagedRows is not looked at either.
    if (!placeThem)
        return unplaced;
    const QString &text = catalogue.text();
    const auto recordOf = [&](qint32 row) {
        // rowRecords counts from 0 and record numbers from 1: for row 3 with rowRecords[2] equal
        // to 4 the result is 5. A row outside the list gives 0.
        return row >= 1 && size_t(row) <= rowRecords.size() ? rowRecords[size_t(row - 1)] + 1 : 0;
    };
    if (!unplaced.empty()) {
        shareText(catalogue, tree);
        tree.reserve(tree.count() + qsizetype(unplaced.size()));
        // These nodes stay flat: a row whose parent was also left over is not hung under it.
        for (const UnplacedRow &left : unplaced) {
            const qint32 r = left.row;
            const QStringView id = Trim(catalogue.textCell(RecordCatalogue::F001, r));
            const QStringView title = Trim(catalogue.textCell(RecordCatalogue::F200, r));
            const qint32 node = tree.addTopLevel(refOf(text, id), refOf(text, title), r);
            NodeMark mark;
            mark.placement = left.placement;
            mark.link = refOf(text, Trim(catalogue.textCell(RecordCatalogue::F461, r)));
            if (left.placement == Placement::ParentLaterAndLinked)
                mark.parentRecord = recordOf(left.parentRow);
            tree.setMark(node, mark);
        }
        // The additions dropped the earlier layout, so without this the tree would appear empty to
        // the layout queries.
        FinishTreeLayout(catalogue, tree);
    }
    // Comes after the additions so that nodes just placed are checked too.
    if (!damagedRows.empty()) {
        for (qint32 node = 0; node < qint32(tree.count()); ++node) {
            const qint32 row = tree.catalogueRow(node);
            if (std::binary_search(damagedRows.begin(), damagedRows.end(), row)) {
                // Starts from the mark already there, so a row that was both left over and damaged
                // keeps its placement reason.
                NodeMark mark = tree.mark(node);
                mark.damaged = true;
                tree.setMark(node, mark);
            }
        }
    }
    return unplaced;
}

QString WholeNodeCaption(const RecordTree &tree, const RecordCatalogue &catalogue, qint32 node)
{
    const qsizetype row = tree.catalogueRow(node);
    if (!catalogue.isTitleCut(row))
        return tree.caption(node);
    // Kept in a local string because the trimmed view below points into it.
    const QString title = catalogue.cell(RecordCatalogue::F200, row);
    const QStringView id = tree.identifier(node);
    const QStringView trimmed = Trim(title);
    QString caption;
    caption.reserve(id.size() + 1 + trimmed.size());
    caption.append(id).append(u'=').append(trimmed);
    return caption;
}

qsizetype CatalogueRowOfNode(const RecordTree &tree, const RecordCatalogue &catalogue, qint32 node)
{
    if (node < 0 || node >= tree.count())
        return -1;
    // The node's own record, also when another record has the same identifier or the
    // identifier holds "=".
    const qsizetype row = tree.catalogueRow(node);
    return row >= 1 && row <= catalogue.recordCount() ? row : -1;
}

// Only references are kept, so everything passed here must outlive the builder.
RecordTreeBuilder::RecordTreeBuilder(RecordCatalogue &catalogue, RecordTree &tree, RecordDecoder &decoder,
                                     MessageSink &messages, ProgressSink &progress, const StopSignal &stop,
                                     TreeBuildHost &host)
    : m_catalogue(catalogue), m_tree(tree), m_decoder(decoder), m_messages(messages), m_progress(progress),
      m_stop(stop), m_host(host)
{
}

void RecordTreeBuilder::BuildRecordTree(const FileText &text, const SpanList *spans)
{
    // This check is needed besides the one in runPasses: a nested call would return from there
    // quietly and go on to finish(), ending the outer build too early.
    if (m_building)
        return;
    try {
        runPasses(text, spans);
    } catch (...) {
        finishAfterFailure();
        throw;
    }
    // Outside the try block, because finish() runs the guard steps itself when one of its steps
    // throws.
    finish();
}

// Leaves m_building set on return, even when there is nothing to build; finish(),
// finishAfterFailure() or abandon() must follow before another build can start.
void RecordTreeBuilder::runPasses(const FileText &text, const SpanList *spans)
{
    if (m_building)
        return;
    m_building = true;
    m_passesStarted = false;
    m_hasTables = false;

    m_progress.setGauge(0);
    m_progress.setStage(QString::fromUtf16(StageStart));
    m_tree.clear();
    m_host.setRecordCounter(RecordCounterText(m_tree.count()));
    ResetRecordCatalogue(m_catalogue);
    m_unplaced.clear();
    if (text.isEmpty() || !spans)
        return;
    m_progress.setStage(QString::fromUtf16(StageListCreate));
    const SpanList &records = *spans;
    m_host.suspendTreeRedraw();
    // Set right after redraw is suspended: from here on the end steps know that they have to
    // resume it.
    m_passesStarted = true;
    {
        MessageBatch batch(m_messages);
        CataloguePass(text, records, m_decoder, m_catalogue, m_progress, m_stop, CatalogueThreads::Two,
                      m_checks);
    }
    m_host.cataloguePassDone();
    RootPass(m_catalogue, m_tree, m_progress, m_stop, [this](qsizetype nodes) { m_host.topLevelNodesPlaced(nodes); });
    ChildPass(m_catalogue, m_tree, m_progress, m_stop);
    if (m_checks) {
        std::vector<qint32> damaged;
        if (m_tolerant) {
            for (const CatalogueChecks::Flawed &flawed : m_checks->flawed) {
                // The order of the flawed list is kept, and PlaceLeftOverRows searches these rows
                // by halving, so they must come in ascending order.
                if (flawed.row >= 1 && (flawed.flaws & FlawListsDiffer))
                    damaged.push_back(flawed.row);
            }
        }
        m_unplaced = PlaceLeftOverRows(m_catalogue, m_tree, m_tolerant, damaged, m_checks->rowRecords);
    }
    // The tables are complete and the build's own (the order list, the decoding blocks)
    // released: their memory serves the tree view's items instead of staying beside them.
    GiveFreedMemoryBack();
    m_hasTables = true;
}

void RecordTreeBuilder::finish()
{
    if (!m_building)
        return;
    // Clears the flag on each way out, including an exception from the host.
    const auto notBuilding = qScopeGuard([this] { m_building = false; });
    if (!m_passesStarted) {
        m_progress.setStage(QString::fromUtf16(StageFinish));
        return;
    }
    // The first node is selected before its record is shown, as showFirstRecord() works on the
    // selection. If a step throws, redraw is still resumed, but the last stage is not announced.
    try {
        if (m_hasTables && m_tree.count() > 0) {
            m_host.selectFirstNodeAtTop(m_tree.nodeAt(0));
            m_host.showFirstRecord();
            m_host.focusTree();
        }
    } catch (...) {
        guardSteps();
        throw;
    }
    guardSteps();
    m_progress.setStage(QString::fromUtf16(StageFinish));
}

void RecordTreeBuilder::finishAfterFailure()
{
    if (!m_building)
        return;
    const auto notBuilding = qScopeGuard([this] { m_building = false; });
    // Before the passes start, redraw was never suspended, so there is nothing to restore.
    if (m_passesStarted)
        guardSteps();
}

// Brings the window back to a usable state after success and failure alike. A stop during the root
// pass leaves nodes without a layout; they are laid out first, since nodeAt(0) has no node to give
// until then.
void RecordTreeBuilder::guardSteps()
{
    // A failure may have come before the child pass laid the tree out.
    if (!m_tree.hasLayout())
        FinishTreeLayout(m_catalogue, m_tree);
    m_host.resumeTreeRedraw();
    m_host.setRecordCounter(RecordCounterText(m_tree.count()));
    if (m_tree.count() > 0) {
        m_host.selectFirstNodeAtTop(m_tree.nodeAt(0));
    }
}

} // namespace Corvella
