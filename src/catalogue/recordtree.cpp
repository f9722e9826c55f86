#include "recordtree.h"

#include "core/text.h"
#include "problems/problemtexts.h"

#include <algorithm>

namespace Corvella {

QStringView RecordTree::view(TextRef ref) const
{
    if (ref.length <= 0 || ref.offset < 0 || qsizetype(ref.offset) + ref.length > m_text.size())
        return {};
    return QStringView(m_text).sliced(ref.offset, ref.length);
}

void RecordTree::clear()
{
    if (m_observer)
        m_observer->treeAboutToChange();
    m_text = QString();
    ReleaseVector(m_nodes);
    m_otherKeys = {};
    m_order.release();
    m_keyIndex.release();
    m_keyIndexCapacity = 0;
    m_maxDepth = -1;
    m_marks = {};
    m_hasLayout = false;
    ReleaseVector(m_position);
    ReleaseVector(m_nodeAt);
    ReleaseVector(m_childStart);
    ReleaseVector(m_children);
    if (m_observer)
        m_observer->treeChanged();
}

UserText PlacementReason(Placement placement, QStringView link, qint32 parentRecord)
{
    switch (placement) {
    case Placement::Placed:
        return {};
    case Placement::NoIdentifier:
        return ProblemTexts::NoIdentifier.with();
    case Placement::ParentNotInFile:
        return ProblemTexts::ParentNotInFile.with({link.toString()});
    case Placement::ParentLaterAndLinked:
        return ProblemTexts::ParentLaterAndLinked.with({link.toString(), QString::number(parentRecord)});
    case Placement::LinkToItself:
        return ProblemTexts::LinkToItself.with();
    case Placement::LinksInCircle:
        return ProblemTexts::LinksInCircle.with({link.toString()});
    case Placement::ParentNotPlaced:
        return ProblemTexts::ParentNotPlaced.with({link.toString()});
    }
    return {};
}

void RecordTree::setMark(qint32 node, const NodeMark &mark)
{
    if (node < 0 || node >= count())
        return;
    if (mark.isMarked())
        m_marks.insert(node, mark);
    else
        m_marks.remove(node);
}

QList<UserText> RecordTree::markReasons(qint32 node) const
{
    const auto found = m_marks.constFind(node);
    if (found == m_marks.cend())
        return {};
    QList<UserText> reasons;
    if (found->placement != Placement::Placed)
        reasons.append(PlacementReason(found->placement, view(found->link), found->parentRecord));
    if (found->damaged)
        reasons.append(ProblemTexts::Damaged.with());
    return reasons;
}

std::size_t RecordTree::capacityBytes() const
{
    return m_nodes.capacity() * sizeof(Node) + size_t(m_otherKeys.capacity()) * (sizeof(qint32) + sizeof(TextRef)) + m_order.capacityBytes() + m_keyIndex.capacityBytes() +
           (m_position.capacity() + m_nodeAt.capacity() + m_childStart.capacity() +
            m_children.capacity()) *
               sizeof(qint32);
}

void RecordTree::reserve(qsizetype nodes)
{
    m_nodes.reserve(size_t(nodes));
    m_order.reserve(2 * nodes);
    if (nodes > m_keyIndexCapacity)
        rebuildKeyIndex(nodes);
}

namespace {

// A MARC 21 title (CollectRecordCells) as one line: each $b, $n or $p after a blank, any other
// subfield among them left out. RUSMARC titles hold no subfield marks and stay as they are.
QString readableTitle(QStringView title)
{
    const qsizetype mark = title.indexOf(SubfieldDelimiter);
    QString text = title.first(mark).toString();
    for (const QStringView part : title.sliced(mark + 1).split(SubfieldDelimiter)) {
        if (part.isEmpty() || !QStringView(u"bnp").contains(part.front()))
            continue;
        if (!text.endsWith(u' '))
            text += u' ';
        text += part.sliced(1).trimmed();
    }
    return text;
}

} // namespace

QString RecordTree::caption(qint32 node) const
{
    const Node &n = m_nodes[size_t(node)];
    const QStringView id = view(n.id);
    const QStringView stored = view(n.title);
    const QString marc21 = stored.contains(SubfieldDelimiter) ? readableTitle(stored) : QString();
    const QStringView title = marc21.isNull() ? stored : QStringView(marc21);
    QString text;
    text.reserve(id.size() + 1 + title.size());
    text.append(id);
    text.append(u'=');
    text.append(title);
    return text;
}

QString RecordTree::shownCaption(qint32 node) const
{
    const Node &n = m_nodes[size_t(node)];
    const QStringView id = view(n.id);
    const QStringView title = view(n.title);
    if (title.contains(SubfieldDelimiter))
        return ShownLinePart(caption(node)).toString();
    if (id.size() + 1 + title.size() <= LongestShownLine)
        return caption(node);
    // One unit more than shown, so that the cut can see a surrogate pair it would split.
    QString text;
    text.reserve(LongestShownLine + 1);
    text.append(id.first(std::min(id.size(), LongestShownLine + 1)));
    if (text.size() <= LongestShownLine)
        text.append(u'=');
    text.append(title.first(std::clamp<qsizetype>(LongestShownLine + 1 - text.size(), 0, title.size())));
    return ShownLinePart(text).toString();
}

qint32 RecordTree::addTopLevel(TextRef id, TextRef title, qint32 row)
{
    return addNode(-1, id, title, row);
}

qint32 RecordTree::addChild(qint32 parent, TextRef id, TextRef title, qint32 row)
{
    Q_ASSERT(parent >= 0 && parent < count());
    return addNode(parent, id, title, row);
}

qint32 RecordTree::addNode(qint32 parent, TextRef id, TextRef title, qint32 row)
{
    if (m_order.count() < 2 * count())
        restoreOrder();
    dropLayout();
    const qint32 node = qint32(m_nodes.size());
    Node n;
    n.id = id;
    n.title = title;
    n.parent = parent;
    n.row = row;
    const qint32 depth = parent < 0 ? 0 : qint32(m_nodes[size_t(parent)].depth) + 1;
    n.depth = quint32(depth);
    m_maxDepth = std::max(m_maxDepth, depth);

    // The key is taken from the caption as it would be written, then mapped back into the
    // identifier or the title: "=" separates tokens, so no token spans both. An identifier
    // without "=" and without blanks at its ends is the caption's first token as it stands.
    const QStringView idText = view(id);
    if (idText.isEmpty() || idText.front().unicode() <= 32 || idText.back().unicode() <= 32 || idText.contains(u'=')) {
        n.ownKey = 1;
        m_otherKeys.insert(node, keyFromCaption(id, title));
    }
    m_nodes.push_back(n);

    if (parent < 0) {
        m_order.append();
        m_order.append();
    } else {
        const qint32 start = m_order.insertAfter(m_order.previous(2 * parent + 1));
        m_order.insertAfter(start);
    }
    indexKey(node);
    return node;
}

RecordTree::TextRef RecordTree::keyFromCaption(TextRef id, TextRef title)
{
    const QStringView idText = view(id);
    const QStringView titleText = view(title);
    m_captionBuffer.clear();
    m_captionBuffer.append(idText.utf16(), size_t(idText.size()));
    m_captionBuffer.push_back(u'=');
    m_captionBuffer.append(titleText.utf16(), size_t(titleText.size()));
    const QStringView caption(m_captionBuffer);
    const QStringView key = Trim(NthToken(Trim(caption), 1, u"=", true));
    if (key.isEmpty())
        return {};
    const qsizetype at = key.utf16() - caption.utf16();
    if (at < idText.size())
        return {qint32(id.offset + at), qint32(key.size())};
    return {qint32(title.offset + (at - idText.size() - 1)), qint32(key.size())};
}

void RecordTree::indexKey(qint32 node)
{
    if (count() > m_keyIndexCapacity) {
        rebuildKeyIndex(std::max<qsizetype>(2 * m_keyIndexCapacity, 1024));
        return; // the rebuild placed every node, this one included
    }
    placeKey(node);
}

void RecordTree::placeKey(qint32 node)
{
    const QStringView key = recordKey(node);
    if (key.isEmpty())
        return;
    qint32 &first = m_keyIndex.insert(key, node, [this](qint32 n) { return recordKey(n); });
    if (first != node && m_order.precedes(2 * node, 2 * first))
        first = node;
}

void RecordTree::rebuildKeyIndex(qsizetype capacity)
{
    m_keyIndex.reset(capacity);
    m_keyIndexCapacity = capacity;
    for (qint32 node = 0; node < qint32(m_nodes.size()); ++node)
        placeKey(node);
}

qint32 RecordTree::firstNodeWithKey(QStringView key) const
{
    if (key.isEmpty())
        return -1;
    return m_keyIndex.find(key, [this](qint32 n) { return recordKey(n); });
}

void RecordTree::dropLayout()
{
    if (!m_hasLayout)
        return;
    if (m_observer)
        m_observer->treeAboutToChange();
    m_hasLayout = false;
    if (m_observer)
        m_observer->treeChanged();
}

void RecordTree::restoreOrder()
{
    // The layout still holds the tree as it stood when the order list was released: walk it in
    // tree order, closing the nodes that the next one does not descend from.
    BigVector<qint32> items;
    items.reserve(2 * size_t(count()));
    std::vector<qint32> open;
    for (const qint32 node : m_nodeAt) {
        const qint32 parent = m_nodes[size_t(node)].parent;
        while (!open.empty() && open.back() != parent) {
            items.push_back(2 * open.back() + 1);
            open.pop_back();
        }
        items.push_back(2 * node);
        open.push_back(node);
    }
    while (!open.empty()) {
        items.push_back(2 * open.back() + 1);
        open.pop_back();
    }
    m_order.assign(items);
}

void RecordTree::finishLayout()
{
    if (m_hasLayout)
        return;
    if (m_observer)
        m_observer->treeAboutToChange();
    const qint32 n = qint32(m_nodes.size());

    m_position.assign(size_t(n), -1);
    m_nodeAt.clear();
    m_nodeAt.reserve(size_t(n));
    for (qint32 item = m_order.first(); item >= 0; item = m_order.next(item)) {
        if (item % 2 == 0) {
            m_position[size_t(item / 2)] = qint32(m_nodeAt.size());
            m_nodeAt.push_back(item / 2);
        }
    }

    m_order.release();

    // Children lists in one array, grouped by parent (top-level nodes first); children were
    // always added last, so the order of addition is the order among siblings.
    m_childStart.assign(size_t(n) + 2, 0);
    for (const Node &node : m_nodes)
        ++m_childStart[size_t(node.parent + 2)];
    for (size_t k = 1; k < m_childStart.size(); ++k)
        m_childStart[k] += m_childStart[k - 1];
    m_children.assign(size_t(n), -1);
    std::vector<qint32> fill(m_childStart.begin(), m_childStart.end() - 1);
    for (qint32 node = 0; node < n; ++node) {
        const size_t group = size_t(m_nodes[size_t(node)].parent + 1);
        m_children[size_t(fill[group]++)] = node;
    }

    m_hasLayout = true;
    if (m_observer)
        m_observer->treeChanged();
}

qint32 RecordTree::rowInParent(qint32 node) const
{
    if (!m_hasLayout || node < 0 || node >= count())
        return -1;
    // A search among the siblings instead of a table of 4 bytes a node.
    const size_t group = size_t(m_nodes[size_t(node)].parent + 1);
    const auto first = m_children.begin() + m_childStart[group];
    const auto last = m_children.begin() + m_childStart[group + 1];
    return qint32(std::lower_bound(first, last, node) - first);
}

qint32 RecordTree::position(qint32 node) const
{
    if (!m_hasLayout || node < 0 || node >= count())
        return -1;
    return m_position[size_t(node)];
}

qint32 RecordTree::nodeAt(qint32 position) const
{
    if (!m_hasLayout || position < 0 || position >= count())
        return -1;
    return m_nodeAt[size_t(position)];
}

BigVector<qint32> RecordTree::insertionPositions() const
{
    if (!m_hasLayout)
        return {};
    // A node's position when it was added counts the nodes added before it that stand before
    // it now: their order among themselves never changed. A Fenwick tree over the final
    // positions, filled in the order of addition, counts them.
    const qint32 n = qint32(m_nodes.size());
    BigVector<qint32> fenwick(size_t(n) + 1, 0);
    BigVector<qint32> positions(size_t(n), 0);
    for (qint32 node = 0; node < n; ++node) {
        const qint32 p = m_position[size_t(node)];
        qint32 before = 0;
        for (qint32 i = p; i > 0; i -= i & -i)
            before += fenwick[size_t(i)];
        positions[size_t(node)] = before;
        for (qint32 i = p + 1; i <= n; i += i & -i)
            ++fenwick[size_t(i)];
    }
    return positions;
}

} // namespace Corvella
