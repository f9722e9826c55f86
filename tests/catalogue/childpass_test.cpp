/*
 * Compares the real catalogue tree, order list and record tree with simple models fed the same
 * input, most of it random from fixed seeds. BuildSession turns generated record text into a
 * catalogue and a tree; scanPasses then works from the rows of that same catalogue, so the
 * comparison covers tree building rather than decoding. OrderList is matched against a std::list,
 * and a RecordTree laid out between additions against one laid out only at the end.
 */
#include "buildsession.h"
#include "recordbuilder.h"

#include "catalogue/orderlist.h"
#include "core/text.h"

#include <gtest/gtest.h>

#include <list>
#include <random>

using namespace Corvella;
using namespace Corvella::Testing;

namespace {

// The tree passes as a plain scan: every search walks the nodes in tree order from position 0.
struct ScanTree
{
    struct Node
    {
        QString caption;
        // -1 marks a top-level node; other values index ScanTree::nodes.
        qint32 parent = -1;
        qint32 depth = 0;
        std::vector<qint32> children;
    };
    // Nodes are only appended, so an index stays valid as a node's number while its position in
    // tree order shifts with later insertions.
    std::vector<Node> nodes;
    std::vector<qint32> topLevel;

    std::vector<qint32> treeOrder() const
    {
        std::vector<qint32> order;
        // Parents come before their children and siblings keep insertion order. The stack pops
        // from its back, so lists go on reversed: children {4, 7} are pushed as 7, 4, and 4 comes
        // off first with its whole subtree ahead of 7.
        std::vector<qint32> stack(topLevel.rbegin(), topLevel.rend());
        while (!stack.empty()) {
            const qint32 n = stack.back();
            stack.pop_back();
            order.push_back(n);
            const auto &c = nodes[size_t(n)].children;
            stack.insert(stack.end(), c.rbegin(), c.rend());
        }
        return order;
    }
    // Returns a view, so the caption must outlive the result.
    static QStringView keyOf(const QString &caption) { return Trim(NthToken(Trim(caption), 1, u"=", true)); }
    qint32 positionOf(qint32 node) const
    {
        const auto order = treeOrder();
        return qint32(std::find(order.begin(), order.end(), node) - order.begin());
    }
    qint32 add(qint32 parent, const QString &caption)
    {
        const qint32 n = qint32(nodes.size());
        // The depth is read from the parent before the vector grows. The children list is looked
        // up only after push_back, because growth may move the nodes and would leave an earlier
        // reference dangling.
        nodes.push_back({caption, parent, parent < 0 ? 0 : nodes[size_t(parent)].depth + 1, {}});
        (parent < 0 ? topLevel : nodes[size_t(parent)].children).push_back(n);
        return n;
    }
};

// Runs both passes over the catalogue by plain scans; returns the tree and fills "TreeIndex"
// values per row (-1 for none).
ScanTree scanPasses(const RecordCatalogue &catalogue, std::vector<qint32> &treeIndex)
{
    ScanTree tree;
    const qsizetype rows = catalogue.rowCount();
    // Row 0 is not read and keeps -1, as do rows without an identifier and rows whose link matches
    // no node.
    treeIndex.assign(size_t(rows), -1);
    const auto cellOf = [&](int column, qsizetype r) { return Trim(catalogue.textCell(column, r)).toString(); };
    // First pass: rows with an identifier and no link become top-level nodes, in row order. It
    // must finish before the linked rows are placed, so a link can name a top-level record that
    // stands further down the catalogue.
    for (qsizetype r = 1; r < rows; ++r) {
        const QString id = cellOf(RecordCatalogue::F001, r);
        if (id.isEmpty() || !cellOf(RecordCatalogue::F461, r).isEmpty())
            continue;
        const qint32 n = tree.add(-1, id + u'=' + cellOf(RecordCatalogue::F200, r));
        // The position is taken at the moment of insertion and not updated when later nodes push
        // this one along.
        treeIndex[size_t(r)] = tree.positionOf(n);
    }
    // Second pass: each linked row goes under the first node in tree order whose key equals its
    // link. Rows placed earlier in this pass count as candidates, but a linked parent in a later
    // row is not there yet to be found.
    for (qsizetype r = 1; r < rows; ++r) {
        const QString id = cellOf(RecordCatalogue::F001, r);
        const QString link = cellOf(RecordCatalogue::F461, r);
        if (id.isEmpty() || link.isEmpty())
            continue;
        // Taken afresh for each row, since the previous row may have added a node.
        const auto order = tree.treeOrder();
        for (qint32 candidate : order) {
            if (ScanTree::keyOf(tree.nodes[size_t(candidate)].caption) == link) {
                const qint32 n = tree.add(candidate, id + u'=' + cellOf(RecordCatalogue::F200, r));
                treeIndex[size_t(r)] = tree.positionOf(n);
                break;
            }
        }
    }
    return tree;
}

// Each line is depth, blank, caption, for example "1 c1=C" for a child of a top-level node.
QStringList scanLines(const ScanTree &tree)
{
    QStringList lines;
    for (qint32 n : tree.treeOrder())
        lines << QString::number(tree.nodes[size_t(n)].depth) + u' ' + tree.nodes[size_t(n)].caption;
    return lines;
}

} // namespace

TEST(ChildPass, IndexFindsWhatThePlainScanFinds)
{
    // Identifiers collide, hold "=", carry blanks; links name them, their keys, or nothing.
    const QStringList ids{"1", "2", "3", "4", "5", "6", " 3", "4 ", "a=b", "a", "=x", "x", "==", "b", "A"};
    const QStringList links{"1", "2", "3", "4", "5", "6", " 2 ", "a", "a=b", "x", "=x", "zz", "b", "A", "T"};
    // The mt19937 sequence is fixed by the C++ standard, and plain remainders replace the library
    // distributions, whose results differ between implementations. A failing round number
    // therefore reproduces.
    std::mt19937 random(20240611);
    int cases = 0;
    for (int round = 0; round < 1500; ++round) {
        const int records = 1 + int(random() % 40);
        // Ranges from 0 to 100 inclusive. At 0 no record has a link and the tree is flat; at 100
        // all have one, so the first pass adds nothing, the tree stays empty and every index is
        // -1.
        const int linkPercent = int(random() % 101);
        QString text;
        for (int i = 0; i < records; ++i) {
            const bool noId = random() % 20 == 0;
            const QString id = noId ? QString() : ids[int(random() % ids.size())];
            const QString link = int(random() % 100) < linkPercent ? links[int(random() % links.size())] : QString();
            // A record needs one field at least to be decoded.
            const QString title = random() % 5 == 0 && !id.isEmpty() ? QString() : QStringLiteral("T") + QString::number(i);
            text += MakeLinkedRecord(id, link, title);
        }
        BuildSession s;
        s.build(text);
        ASSERT_EQ(s.catalogue.recordCount(), records);
        std::vector<qint32> expectedIndex;
        const ScanTree expected = scanPasses(s.catalogue, expectedIndex);
        ASSERT_EQ(s.treeLines(), scanLines(expected)) << "round " << round;
        for (qsizetype r = 1; r < s.catalogue.rowCount(); ++r)
            ASSERT_EQ(s.catalogue.treeIndex(r), expectedIndex[size_t(r)]) << "round " << round << " row " << r;
        // Parents and children lists agree with tree order.
        const auto order = expected.treeOrder();
        // The two trees are matched by position, not by node number. Captions can repeat, so an
        // equal parent caption is not enough and the parent's position is compared too. The child
        // lookup also runs for top-level nodes, with their negative parent.
        for (qint32 p = 0; p < qint32(order.size()); ++p) {
            const qint32 node = s.tree.nodeAt(p);
            const qint32 parent = s.tree.parent(node);
            const qint32 expectedParent = expected.nodes[size_t(order[size_t(p)])].parent;
            ASSERT_EQ(parent < 0, expectedParent < 0);
            if (parent >= 0) {
                ASSERT_EQ(s.tree.caption(parent), expected.nodes[size_t(expectedParent)].caption);
                ASSERT_EQ(s.tree.position(parent), qint32(std::find(order.begin(), order.end(), expectedParent) - order.begin()));
            }
            ASSERT_EQ(s.tree.child(parent, s.tree.rowInParent(node)), node);
        }
        ++cases;
    }
    EXPECT_EQ(cases, 1500);
}

TEST(ChildPass, LongChainsAndWideFamiliesMatchThePlainScan)
{
    // Deep chains and many children of one node force the order labels to be spread again.
    struct Case
    {
        int chain;
        int family;
    } cases[] = {{300, 0}, {0, 300}, {150, 150}};
    for (const Case &c : cases) {
        QString text = MakeLinkedRecord("r", {}, "Root");
        for (int i = 0; i < c.chain; ++i)
            text += MakeLinkedRecord(QStringLiteral("c") + QString::number(i + 1),
                                     i == 0 ? QStringLiteral("r") : QStringLiteral("c") + QString::number(i), "C");
        for (int i = 0; i < c.family; ++i)
            text += MakeLinkedRecord(QStringLiteral("f") + QString::number(i), "r", "F");
        // Shares its identifier with the root but comes later in tree order, so links to "r" still
        // resolve to the root. With chain 300 it is inserted at 1 and keeps that index, although
        // it ends at 302; "last" goes in at 301, after the whole chain.
        text += MakeLinkedRecord("r", {}, "Second");
        text += MakeLinkedRecord("last", "r", "L");
        BuildSession s;
        s.build(text);
        std::vector<qint32> expectedIndex;
        const ScanTree expected = scanPasses(s.catalogue, expectedIndex);
        EXPECT_EQ(s.treeLines(), scanLines(expected));
        for (qsizetype r = 1; r < s.catalogue.rowCount(); ++r)
            ASSERT_EQ(s.catalogue.treeIndex(r), expectedIndex[size_t(r)]) << r;
        // The 3 are the root, "Second" and "last"; a link that found no parent would make the
        // count fall short.
        EXPECT_EQ(s.tree.count(), qsizetype(c.chain + c.family + 3));
    }
}

TEST(OrderList, KeepsTheOrderOfAListUnderRandomInsertions)
{
    std::mt19937 random(7);
    for (int pattern = 0; pattern < 4; ++pattern) {
        OrderList list;
        std::list<qint32> reference;
        // Maps an item number to its place in the reference. This relies on std::list iterators
        // staying valid across insertions, and on items being numbered 0, 1, 2 in order of
        // creation, which is asserted after each step.
        std::vector<std::list<qint32>::iterator> where;
        for (int i = 0; i < 4000; ++i) {
            qint32 item;
            // The first item has nothing to follow, so it is appended in every pattern; only
            // pattern 0 appends again. Pattern 1 ends as 0, 3999, 3998, down to 1, and pattern 2
            // as 0, 1, up to 3999.
            if (where.empty() || (pattern == 0 && random() % 3 == 0)) {
                item = list.append();
                where.push_back(reference.insert(reference.end(), item));
            } else {
                // pattern 1: always after item 0 (one gap halved again and again); 2: after the
                // newest; 3 and 0: after a random item.
                const qint32 after = pattern == 1 ? 0 : pattern == 2 ? qint32(where.size() - 1)
                                                                     : qint32(random() % where.size());
                item = list.insertAfter(after);
                where.push_back(reference.insert(std::next(where[size_t(after)]), item));
            }
            ASSERT_EQ(item, qint32(where.size() - 1));
        }
        std::vector<qint32> walked;
        for (qint32 it = list.first(); it >= 0; it = list.next(it))
            walked.push_back(it);
        ASSERT_EQ(walked, std::vector<qint32>(reference.begin(), reference.end())) << pattern;
        for (size_t k = 0; k + 1 < walked.size(); ++k) {
            ASSERT_TRUE(list.precedes(walked[k], walked[k + 1])) << pattern << ' ' << k;
            ASSERT_EQ(list.previous(walked[k + 1]), walked[k]);
        }
        // Neighbours were compared above; random pairs test distant items. When a equals b the
        // answer must be false, so the order is strict.
        for (int k = 0; k < 2000; ++k) {
            const size_t a = random() % walked.size();
            const size_t b = random() % walked.size();
            ASSERT_EQ(list.precedes(walked[a], walked[b]), a < b);
        }
    }
}

TEST(RecordTree, AdditionsAfterALayoutContinueTheTreeAsIfNoneCameBetween)
{
    // A layout releases the order list; the next addition restores it from the layout. Both
    // trees take the same additions, one laid out at random moments between them; parents are
    // found by key in each, so a wrong restored order would part them.
    const QStringList pieces{"k1", "k2", "k3", " k1", "k2 ", "a=b", "a", "", "=k3", "T"};
    QString text;
    std::vector<RecordTree::TextRef> refs;
    for (const QString &p : pieces) {
        // Start and length within the joined text: "k1" gives {0, 2} and " k1" gives {6, 3}. Both
        // trees receive the text only once it is complete.
        refs.push_back({qint32(text.size()), qint32(p.size())});
        text += p;
    }
    std::mt19937 random(31);
    for (int round = 0; round < 200; ++round) {
        RecordTree plain;
        RecordTree laidOut;
        plain.setText(text);
        laidOut.setText(text);
        const int additions = 1 + int(random() % 60);
        for (int i = 0; i < additions; ++i) {
            const auto id = refs[random() % refs.size()];
            const auto title = refs[random() % refs.size()];
            const QStringView link = QStringView(pieces[int(random() % pieces.size())]);
            // The parent found in one tree is used in both, which works only while they number
            // their nodes alike; the next assertion checks this for the node found. A negative
            // result makes the record top-level.
            const qint32 found = plain.firstNodeWithKey(link);
            ASSERT_EQ(laidOut.firstNodeWithKey(link), found) << round << ' ' << i;
            const qint32 parent = random() % 3 == 0 ? -1 : found;
            if (parent < 0) {
                plain.addTopLevel(id, title, i);
                laidOut.addTopLevel(id, title, i);
            } else {
                plain.addChild(parent, id, title, i);
                laidOut.addChild(parent, id, title, i);
            }
            if (random() % 4 == 0)
                laidOut.finishLayout();
        }
        plain.finishLayout();
        // May directly follow a layout made in the last loop step, so a second layout with no
        // addition between must leave the same result.
        laidOut.finishLayout();
        for (qint32 p = 0; p < qint32(plain.count()); ++p)
            ASSERT_EQ(laidOut.nodeAt(p), plain.nodeAt(p)) << round << ' ' << p;
        ASSERT_EQ(laidOut.insertionPositions(), plain.insertionPositions()) << round;
        for (qint32 n = 0; n < qint32(plain.count()); ++n) {
            ASSERT_EQ(laidOut.rowInParent(n), plain.rowInParent(n));
            ASSERT_EQ(laidOut.recordKey(n), plain.recordKey(n));
        }
        // Keys are looked up once more after the final layout, including pieces that no record in
        // this round used.
        for (const QString &p : pieces)
            ASSERT_EQ(laidOut.firstNodeWithKey(p), plain.firstNodeWithKey(p)) << round;
    }
}
