#pragma once

#include "catalogue/recordtree.h"
#include "core/bigvector.h"

#include <QAbstractItemModel>

#include <functional>
#include <memory>
#include <vector>

namespace Corvella {

// The record tree for a tree view: one column, the node's caption. A model index's internal
// id is the node number. The model shows the tree as of its last layout and is reset whenever
// the tree is cleared or laid out, never told of single rows.
//
// A tree view lays out expanded items by recursing once per level, so a chain of records
// thousands deep would run it out of stack. The model therefore nests nodes only down to a
// fixed depth: every node deeper than that is shown, in tree order, as a child of its ancestor
// at that depth, its caption marked with its real level. Trees no deeper keep their shape
// exactly.
class RecordTreeModel : public QAbstractItemModel, private RecordTreeObserver
{
    Q_OBJECT

public:
    enum Column { Caption, ColumnCount };
    // Whether a filtered tree shows the node only for a match below it (a bool).
    static constexpr int ContextRole = Qt::UserRole + 1;
    // The mark of a node that a tolerant build placed or read as it could (NodeMark): 0 for an
    // unmarked node, else MarkNotPlaced, MarkDamaged or both; the view draws it.
    static constexpr int MarkRole = Qt::UserRole + 2;
    enum Mark { MarkNotPlaced = 1, MarkDamaged = 2 };

    // Nodes down to this depth (0 for a top-level node) are shown as the tree has them; a node
    // at this depth lists all its descendants directly below it. Real catalogues nest three or
    // four levels. The view indents 20 pixels a level and cannot scroll sideways, so in the
    // window at its first size (a tree some 450 pixels wide) rows nested much deeper than this
    // would start beyond its edge; and the view's recursion stays thousands of times short of
    // the main thread's stack.
    static constexpr qint32 DefaultFlattenDepth = 8;

    explicit RecordTreeModel(const RecordTree &tree, QObject *parent = nullptr, qint32 flattenDepth = DefaultFlattenDepth);
    ~RecordTreeModel() override;

    // Shows tree from now on instead of the one shown (or followed once follow() comes); resets
    // the model when it follows. The tree shown before may go once this returns.
    void setTree(const RecordTree &tree);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    // A node without children says so (Qt::ItemNeverHasChildren): a tree view expanding
    // everything then neither lays out nor remembers it as expanded.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The tree's caption; a flattened node's carries "[уровень N] " after its identifier and
    // "=", N its real level counted from 1, so the record key before the first "=" reads as ever.
    // A marked node's tool tip gives its reasons, one a line (see MarkRole).
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // How a reason reads in the interface language; Russian (UserText::text) until given.
    void setReasonText(std::function<QString(const UserText &)> text);

    // The index of a node (column 0), invalid for -1 or a node outside the layout.
    QModelIndex indexOfNode(qint32 node) const;
    // The node of an index, -1 for an invalid one.
    static qint32 nodeOf(const QModelIndex &index);

    // Shows only the nodes matches names (any order; numbers outside the tree are passed over)
    // and the nodes they are shown under, up to the top, each in its place; the nodes shown only
    // for a match below them are context (shown grey). An empty list shows no node.
    // clearFilter() shows the whole tree again. Both reset the model; a change of the tree
    // clears the filter.
    void setFilter(const std::vector<qint32> &matches);
    void clearFilter();
    bool isFiltered() const { return m_filter != nullptr; }
    // Whether the filter shows node only for a match below it.
    bool isContext(qint32 node) const;

    // Shows no nodes and stops reading the tree until follow(): another thread may then build
    // it. follow() shows the tree as it stands and follows it again. Both reset the model.
    void stopFollowing();
    void follow();
    bool isFollowing() const { return m_following; }

    // While the model does not follow the tree, shows count top-level rows with no node behind
    // them (nothing to show, not selectable, no children); follow() drops them. A view that
    // lays them out while another thread builds a tree of about that many top-level nodes
    // gets its table of rows ready then: tree views keep that table's memory from one layout
    // to the next, and laying out a tree of a million nodes over fresh memory costs several
    // times the layout itself. Resets the model; nothing happens while it follows.
    void showBlankRows(qint32 count);
    qint32 blankRowCount() const { return m_blankRows; }

private:
    void treeAboutToChange() override;
    void treeChanged() override;
    // Fills m_anchor and m_flattenedCount for the tree's current layout.
    void findFlattenedNodes();
    bool isFlattened(qint32 node) const { return shown().depth(node) > m_flattenDepth; }
    // The tree followed, or an empty one while the model does not follow it.
    const RecordTree &shown() const { return *m_shown; }
    // The node a node is shown under: its parent, or for a flattened node its ancestor at
    // m_flattenDepth; -1 for a top-level node or a node outside the layout.
    qint32 shownParent(qint32 node) const;
    int shownChildCount(qint32 node) const;

    struct Filter;
    // The children of node (-1: the top level) as the filter shows them.
    const qint32 *filteredChildren(qint32 node, qint32 &count) const;
    void dropFilter();

    const RecordTree *m_tree;
    const RecordTree *m_shown;
    std::unique_ptr<const Filter> m_filter;
    bool m_following = true;
    qint32 m_blankRows = 0;
    const qint32 m_flattenDepth;
    // Filled only when the tree has nodes deeper than m_flattenDepth: for such a node, its
    // ancestor at m_flattenDepth; for a node at m_flattenDepth, the number of its descendants.
    BigVector<qint32> m_anchor;
    BigVector<qint32> m_flattenedCount;
    std::function<QString(const UserText &)> m_reasonText;
};

} // namespace Corvella
