#pragma once

#include "catalogue/catalogue.h"
#include "catalogue/keyindex.h"
#include "catalogue/orderlist.h"
#include "core/usertext.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <string>
#include <vector>

namespace Corvella {

// Why a record could not be placed in the tree by the passes.
enum class Placement : quint8 {
    Placed,
    // No identifier (field 001).
    NoIdentifier,
    // No record of the file has the identifier the link names.
    ParentNotInFile,
    // The parent stands later in the file and is itself linked, so it had no node yet.
    ParentLaterAndLinked,
    // The record links to its own identifier.
    LinkToItself,
    // Following the links from the record comes back to it.
    LinksInCircle,
    // The parent is in the file but has no node itself, for one of the reasons above.
    ParentNotPlaced,
};

// What marks a node of a tolerant build: its record was not placed (the node stands at the top
// level after the tree's own nodes), or was read through its directory (damaged), or both.
struct NodeMark
{
    Placement placement = Placement::Placed;
    bool damaged = false;
    // The identifier the record links to (a piece of the tree's text), for the reasons that
    // name a parent.
    RecordCatalogue::TextRef link;
    // The parent's record number in the file, for ParentLaterAndLinked; 0 otherwise.
    qint32 parentRecord = 0;

    bool isMarked() const { return damaged || placement != Placement::Placed; }
};

// The readable reason of a placement: a text of the problems list (empty for Placed). link is
// the identifier the record links to.
UserText PlacementReason(Placement placement, QStringView link, qint32 parentRecord);

// Told by a RecordTree before and after its shape, as the layout queries see it, changes.
class RecordTreeObserver
{
public:
    virtual ~RecordTreeObserver() = default;
    virtual void treeAboutToChange() = 0;
    virtual void treeChanged() = 0;
};

// The record tree: nodes captioned "identifier=title", each a top-level node or the last child
// of its parent when it was added. Nodes live in one vector, numbered 0, 1, ... in the order
// they were added; captions are offsets into the file text, which the tree keeps (setText).
//
// While nodes are added only count(), the node data and firstNodeWithKey() are meaningful; the
// layout queries (tree order, positions, children) answer for the tree as it stood at the last
// finishLayout() and show an empty tree after clear() or an addition.
class RecordTree
{
public:
    using TextRef = RecordCatalogue::TextRef;

    // Removes all nodes and the selection; releases the text and the memory of the tables.
    void clear();
    // The memory the tables hold, in bytes (the text not counted).
    std::size_t capacityBytes() const;
    // The file text that captions point into.
    void setText(const QString &text) { m_text = text; }
    const QString &text() const { return m_text; }
    // Room for this many nodes.
    void reserve(qsizetype nodes);

    // Adds a top-level node (the last one) or the last child of parent, captioned with the
    // pieces id and title of the text, for catalogue row row. Returns the new node.
    qint32 addTopLevel(TextRef id, TextRef title, qint32 row);
    qint32 addChild(qint32 parent, TextRef id, TextRef title, qint32 row);

    // The first node in tree order, among the nodes there are now, whose record key equals key
    // (exact comparison); -1 when none or when key is empty.
    qint32 firstNodeWithKey(QStringView key) const;

    qsizetype count() const { return qsizetype(m_nodes.size()); }
    // "identifier=title".
    QString caption(qint32 node) const;
    // The part of the caption a one-line view lays out (ShownLinePart): a title of millions of
    // characters is not copied whole each time a view paints it.
    QString shownCaption(qint32 node) const;
    // The caption trimmed, its text before the first "=", trimmed: for the passes' captions the
    // identifier unless that holds "=".
    QStringView recordKey(qint32 node) const
    {
        const Node &n = m_nodes[size_t(node)];
        return view(n.ownKey ? m_otherKeys.value(node) : n.id);
    }
    QStringView identifier(qint32 node) const { return view(m_nodes[size_t(node)].id); }
    QStringView title(qint32 node) const { return view(m_nodes[size_t(node)].title); }
    qint32 parent(qint32 node) const { return m_nodes[size_t(node)].parent; }
    // 0 for a top-level node.
    qint32 depth(qint32 node) const { return qint32(m_nodes[size_t(node)].depth); }
    // The greatest depth of a node; -1 without nodes.
    qint32 maxDepth() const { return m_maxDepth; }
    // The catalogue row the node was made from.
    qint32 catalogueRow(qint32 node) const { return m_nodes[size_t(node)].row; }

    // Computes tree order, positions and children lists of the nodes added so far.
    void finishLayout();
    bool hasLayout() const { return m_hasLayout; }

    // Layout queries (see the class comment).
    qsizetype laidOutCount() const { return m_hasLayout ? count() : 0; }
    qint32 topLevelCount() const { return childCount(-1); }
    qint32 topLevel(qint32 i) const { return child(-1, i); }
    // Children of node, or the top-level nodes for node -1. A tree view asks for them once a
    // row at every layout.
    qint32 childCount(qint32 node) const
    {
        if (!m_hasLayout || node < -1 || node >= count())
            return 0;
        return m_childStart[size_t(node + 2)] - m_childStart[size_t(node + 1)];
    }
    qint32 child(qint32 node, qint32 i) const
    {
        if (i < 0 || i >= childCount(node))
            return -1;
        return m_children[size_t(m_childStart[size_t(node + 1)] + i)];
    }
    // The node's index among its parent's children (or among the top-level nodes); -1 without
    // a layout.
    qint32 rowInParent(qint32 node) const;
    // The 0-based index of node in tree order over all nodes; -1 without a layout.
    qint32 position(qint32 node) const;
    // The node at a position in tree order, or -1.
    qint32 nodeAt(qint32 position) const;
    // Each node's position at the moment it was added, by node; empty without a layout.
    BigVector<qint32> insertionPositions() const;

    // One observer hears of every change; a model that shows a tree it never changes may still
    // follow it.
    void setObserver(RecordTreeObserver *observer) const { m_observer = observer; }

    // Marks of nodes (see NodeMark); an unmarked node reads the default mark.
    void setMark(qint32 node, const NodeMark &mark);
    NodeMark mark(qint32 node) const { return m_marks.value(node); }
    bool isMarked(qint32 node) const { return m_marks.contains(node); }
    qsizetype markedCount() const { return m_marks.size(); }
    // Why the node is marked, in the problems list's words: the placement's reason, then the
    // damage; empty for an unmarked node.
    QList<UserText> markReasons(qint32 node) const;

private:
    struct Node
    {
        TextRef id;
        TextRef title;
        qint32 parent = -1;
        qint32 row = 0;
        quint32 depth : 31 = 0;
        // The record key is not the identifier as it stands but m_otherKeys holds it.
        quint32 ownKey : 1 = 0;
    };

    QStringView view(TextRef ref) const;
    qint32 addNode(qint32 parent, TextRef id, TextRef title, qint32 row);
    // The key of a node whose identifier is not its own first token: from the caption as written.
    TextRef keyFromCaption(TextRef id, TextRef title);
    void indexKey(qint32 node);
    void placeKey(qint32 node);
    void rebuildKeyIndex(qsizetype capacity);
    void dropLayout();
    // Gives the order list back its items from the layout, which it was released for.
    void restoreOrder();

    QString m_text;
    BigVector<Node> m_nodes;
    // The record keys of the nodes whose key is not their identifier as it stands (blanks at
    // its ends, "=" within, or none): few in real files, so a node spends no room on its key.
    QHash<qint32, TextRef> m_otherKeys;
    // Two items per node, the node's start (2 n) and its end (2 n + 1); its descendants lie
    // between them, so a new last child goes right before its parent's end. Only additions
    // need it: a layout releases it (16 bytes a node, held while a tree view lays out a
    // million rows) and an addition after a layout restores it from the layout.
    OrderList m_order;
    // Record key -> the first node in tree order with that key. Tree order among existing
    // nodes never changes when nodes are added, so the first one only changes when a new node
    // with the key precedes it.
    KeyIndex m_keyIndex;
    qsizetype m_keyIndexCapacity = 0;
    std::u16string m_captionBuffer;
    qint32 m_maxDepth = -1;

    bool m_hasLayout = false;
    BigVector<qint32> m_position;
    BigVector<qint32> m_nodeAt;
    // Children of node n are m_children[m_childStart[n + 1] .. m_childStart[n + 2]); the
    // top-level nodes come first (n = -1).
    BigVector<qint32> m_childStart;
    // Siblings stand in the order they were added, so each group is sorted by node number.
    BigVector<qint32> m_children;

    mutable RecordTreeObserver *m_observer = nullptr;
    // Marked nodes only: a tree of a clean file holds none.
    QHash<qint32, NodeMark> m_marks;
};

} // namespace Corvella
