#pragma once

#include "catalogue/catalogue.h"
#include "catalogue/cataloguepass.h"
#include "catalogue/recordtree.h"
#include "core/host.h"
#include "core/recorddecoder.h"
#include "core/spans.h"

#include <QString>

#include <functional>

namespace Corvella {

// What building the record tree needs of the window and the record view.
class TreeBuildHost
{
public:
    virtual ~TreeBuildHost() = default;
    virtual void suspendTreeRedraw() = 0;
    virtual void resumeTreeRedraw() = 0;
    // The record counter Label_TreeCount.
    virtual void setRecordCounter(const QString &text) = 0;
    // Selects node, the one at position 0, and makes it the topmost visible node.
    virtual void selectFirstNodeAtTop(qint32 node) = 0;
    // Shows the record of the first node, selected now: ResetRecordGrid; the node's catalogue
    // row; ShowRecord when it has one.
    virtual void showFirstRecord() = 0;
    // Gives the tree the input focus; nothing when it cannot take it.
    virtual void focusTree() = 0;
    // The catalogue pass has ended and the tree passes begin (for the stage timings).
    virtual void cataloguePassDone() {}
    // The root pass has placed this many top-level nodes so far: every RootPassReportNodes of
    // them and when it ends, before the child pass. Called on the thread that builds, so it
    // must not wait for another.
    virtual void topLevelNodesPlaced(qsizetype /*nodes*/) {}
};

class NullTreeBuildHost final : public TreeBuildHost
{
public:
    void suspendTreeRedraw() override {}
    void resumeTreeRedraw() override {}
    void setRecordCounter(const QString &) override {}
    void selectFirstNodeAtTop(qint32) override {}
    void showFirstRecord() override {}
    void focusTree() override {}
};

inline constexpr char16_t StageStart[] = u"Start  ";
inline constexpr char16_t StageListCreate[] = u"List create  ";
inline constexpr char16_t StageTreeParents[] = u"Tree create (parents)  ";
inline constexpr char16_t StageTreeChilds[] = u"Tree create (childs)  ";
inline constexpr char16_t StageFinish[] = u"Finish  ";

// "Кол-во записей = " followed by the number of nodes.
QString RecordCounterText(qsizetype nodes);

// The root pass: a top-level node "id=title" for every catalogue row with an identifier and
// no link, in row order. placed, when given, hears the number of top-level nodes every
// RootPassReportNodes nodes and once at the end.
inline constexpr qsizetype RootPassReportNodes = 1 << 16;
void RootPass(RecordCatalogue &catalogue, RecordTree &tree, ProgressSink &progress, const StopSignal &stop,
              const std::function<void(qsizetype)> &placed = {});
// The child pass: every row with an identifier and a link becomes the last child of the first
// node in tree order, at that moment, whose record key equals the link; no node when none.
// Ends with FinishTreeLayout.
void ChildPass(RecordCatalogue &catalogue, RecordTree &tree, ProgressSink &progress, const StopSignal &stop);
// Lays the tree out and writes each node's position at insertion into column "TreeIndex" of
// its row.
void FinishTreeLayout(RecordCatalogue &catalogue, RecordTree &tree);

// A record row that the passes left without a node, and why.
struct UnplacedRow
{
    qint32 row = 0;
    Placement placement = Placement::Placed;
    // The first row with the identifier the record links to; -1 when none.
    qint32 parentRow = -1;
};

// After the child pass: every record row without a node, in row order, with the reason. When
// placeThem, each gets a top-level node after the tree's own nodes, marked with its reason, and
// the tree is laid out again. The nodes of damagedRows (ascending) are marked damaged.
// rowRecords, when not empty, gives each row's record span list index (by row - 1), for the
// parent's record number in the marks.
std::vector<UnplacedRow> PlaceLeftOverRows(RecordCatalogue &catalogue, RecordTree &tree, bool placeThem,
                                           const std::vector<qint32> &damagedRows,
                                           const std::vector<qint32> &rowRecords);

// The caption of a node with its title whole: the tree's own caption holds no more of a title
// than the catalogue's text of cells (see RecordCatalogue::CopiedTitleLimit).
QString WholeNodeCaption(const RecordTree &tree, const RecordCatalogue &catalogue, qint32 node);

// The catalogue row of the record node was made from; -1 for no node (-1) or a row that is not
// a record row.
qsizetype CatalogueRowOfNode(const RecordTree &tree, const RecordCatalogue &catalogue, qint32 node);

// BuildRecordTree: the catalogue pass over the record span list, the root and child passes,
// the end steps, the guard steps (also on a failure, which is then passed on) and the stage
// "Finish  ". The passes check for a stop after every record and throw Cancelled when one was
// asked for. A call made while a build runs does nothing.
class RecordTreeBuilder
{
public:
    RecordTreeBuilder(RecordCatalogue &catalogue, RecordTree &tree, RecordDecoder &decoder,
                      MessageSink &messages, ProgressSink &progress, const StopSignal &stop, TreeBuildHost &host);

    // spans: the record span list, nullptr when there is none; it must not change while the
    // build runs (the decoder's own span list, which every decode refills, is not one).
    void BuildRecordTree(const FileText &text, const SpanList *spans);
    void BuildRecordTree(const FileText &text, const SpanList &spans) { BuildRecordTree(text, &spans); }

    // BuildRecordTree in two parts, for a build whose passes run on another thread than the
    // one that shows their end. runPasses: the reset, the catalogue pass and the tree passes;
    // what it throws leaves the build to finishAfterFailure, or to abandon. finish: the end
    // steps, the guard steps and the last stage. finishAfterFailure: the guard steps of a failed
    // build. abandon: ends a stopped build without them, for a caller that empties the tables
    // next (showing what was built would only lay out and select a tree about to go). Each does
    // nothing when no build runs.
    void runPasses(const FileText &text, const SpanList *spans);
    void finish();
    void finishAfterFailure();
    void abandon() { m_building = false; }

    bool isBuilding() const { return m_building; }

    // What the next builds check beyond the passes (nullptr: nothing), and whether they place
    // the records left without a node at the top level and mark damaged ones (tolerant
    // reading). The checks are filled by the catalogue pass.
    void setChecks(CatalogueChecks *checks, bool tolerant)
    {
        m_checks = checks;
        m_tolerant = tolerant;
    }
    // The rows the last build's passes left without a node (with checks only).
    const std::vector<UnplacedRow> &unplacedRows() const { return m_unplaced; }

private:
    void guardSteps();

    RecordCatalogue &m_catalogue;
    RecordTree &m_tree;
    RecordDecoder &m_decoder;
    MessageSink &m_messages;
    ProgressSink &m_progress;
    const StopSignal &m_stop;
    TreeBuildHost &m_host;
    bool m_building = false;
    // The passes began (the tree's redraw suspended); they ended with complete tables.
    bool m_passesStarted = false;
    bool m_hasTables = false;
    CatalogueChecks *m_checks = nullptr;
    bool m_tolerant = false;
    std::vector<UnplacedRow> m_unplaced;
};

} // namespace Corvella
