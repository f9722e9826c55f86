#include "buildsession.h"
#include "recordbuilder.h"

#include "catalogue/recordtreemodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "support/modelwarnings.h"

#include <gtest/gtest.h>

using namespace Corvella;
using namespace Corvella::Testing;

namespace {

using Corvella::Test::WarningCollector;

QString fileOf(const std::vector<std::array<const char *, 3>> &records)
{
    QString text;
    for (const auto &[id, link, title] : records)
        text += MakeLinkedRecord(QString::fromUtf8(id), QString::fromUtf8(link), QString::fromUtf8(title));
    return text;
}

} // namespace

TEST(RecordTreeModel, PassesTheModelTesterAcrossBuilds)
{
    WarningCollector collector;
    BuildSession s;
    RecordTreeModel model(s.tree);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);

    s.build(fileOf({{"7", "", "S"}, {"7", "", "T"}, {"6", "7", "U"}, {"5", "6", "V"}, {"4", "7", "W"}, {"1", "", "A"}}));
    EXPECT_EQ(model.rowCount(), 3);
    s.build(fileOf({{"1", "", "A"}, {"2", "1", "B"}}));
    EXPECT_EQ(model.rowCount(), 1);
    s.build(QString());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(collector.warnings.isEmpty()) << collector.warnings;
    EXPECT_EQ(inserts.count(), 0);
    // One reset when the tree is emptied and one when the passes are laid out.
    EXPECT_EQ(resets.count(), 2 + 2 + 1);
}

TEST(RecordTreeModel, CellsParentsAndNodes)
{
    BuildSession s;
    RecordTreeModel model(s.tree);
    s.build(fileOf({{"7", "", "S"}, {"7", "", "T"}, {"6", "7", "U"}, {"5", "6", "V"}, {"4", "7", "W"}}));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 1);
    const QModelIndex s7 = model.index(0, 0);
    const QModelIndex t7 = model.index(1, 0);
    EXPECT_EQ(s7.data().toString(), "7=S");
    EXPECT_EQ(t7.data().toString(), "7=T");
    EXPECT_FALSE(model.parent(s7).isValid());
    ASSERT_EQ(model.rowCount(s7), 2);
    EXPECT_EQ(model.rowCount(t7), 0);
    const QModelIndex u6 = model.index(0, 0, s7);
    const QModelIndex w4 = model.index(1, 0, s7);
    EXPECT_EQ(u6.data().toString(), "6=U");
    EXPECT_EQ(w4.data().toString(), "4=W");
    EXPECT_EQ(model.parent(w4), s7);
    const QModelIndex v5 = model.index(0, 0, u6);
    EXPECT_EQ(v5.data().toString(), "5=V");
    EXPECT_EQ(model.parent(v5), u6);
    EXPECT_EQ(s.tree.position(RecordTreeModel::nodeOf(v5)), 2);
    EXPECT_EQ(model.indexOfNode(RecordTreeModel::nodeOf(w4)), w4);
    EXPECT_EQ(model.indexOfNode(s.log.selected), s7);
    EXPECT_FALSE(model.indexOfNode(-1).isValid());
    EXPECT_FALSE(model.index(2, 0).isValid());
    EXPECT_FALSE(model.index(0, 1).isValid());
    EXPECT_FALSE(model.data(s7, Qt::DecorationRole).isValid());
}

TEST(RecordTreeModel, OnlyNodesWithChildrenMayHaveThem)
{
    BuildSession s;
    RecordTreeModel model(s.tree);
    s.build(fileOf({{"7", "", "S"}, {"7", "", "T"}, {"6", "7", "U"}, {"5", "6", "V"}, {"4", "7", "W"}}));
    const QModelIndex s7 = model.index(0, 0);
    const QModelIndex t7 = model.index(1, 0);
    const QModelIndex u6 = model.index(0, 0, s7);
    const QModelIndex w4 = model.index(1, 0, s7);
    const QModelIndex v5 = model.index(0, 0, u6);
    struct Case
    {
        const char *name;
        QModelIndex index;
        bool children;
    };
    const Case cases[] = {
        {"top-level with children", s7, true},
        {"top-level without children", t7, false},
        {"child with children", u6, true},
        {"last child without children", w4, false},
        {"grandchild", v5, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.index.isValid());
        EXPECT_EQ(model.hasChildren(c.index), c.children);
        EXPECT_EQ(model.flags(c.index).testFlag(Qt::ItemNeverHasChildren), !c.children);
        EXPECT_TRUE(model.flags(c.index).testFlag(Qt::ItemIsSelectable));
        EXPECT_TRUE(model.flags(c.index).testFlag(Qt::ItemIsEnabled));
    }
    EXPECT_TRUE(model.hasChildren());
    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);

    // An emptied tree has nothing under the root, and an index kept from before no flags.
    s.build(QString());
    EXPECT_FALSE(model.hasChildren());
    EXPECT_EQ(model.flags(s7), Qt::NoItemFlags);
}

TEST(RecordTreeModel, BlankRowsStandInOnlyWhileTheTreeIsNotFollowed)
{
    WarningCollector collector;
    BuildSession s;
    RecordTreeModel model(s.tree);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    s.build(fileOf({{"7", "", "S"}, {"6", "7", "U"}, {"1", "", "A"}}));
    ASSERT_EQ(model.rowCount(), 2);

    // Following the tree, the model shows it and nothing else.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.showBlankRows(5);
    EXPECT_EQ(model.blankRowCount(), 0);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(resets.count(), 0);

    model.stopFollowing();
    model.showBlankRows(3);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.blankRowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const QModelIndex blank = model.index(row, 0);
        ASSERT_TRUE(blank.isValid());
        EXPECT_EQ(RecordTreeModel::nodeOf(blank), -1);
        EXPECT_FALSE(model.parent(blank).isValid());
        EXPECT_EQ(model.rowCount(blank), 0);
        EXPECT_FALSE(model.hasChildren(blank));
        EXPECT_FALSE(model.index(0, 0, blank).isValid());
        EXPECT_EQ(model.flags(blank), Qt::ItemNeverHasChildren) << "neither selectable nor enabled";
        for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), RecordTreeModel::MarkRole, RecordTreeModel::ContextRole})
            EXPECT_FALSE(model.data(blank, role).isValid()) << role;
    }
    EXPECT_FALSE(model.index(3, 0).isValid());
    EXPECT_FALSE(model.index(0, 1).isValid());
    EXPECT_FALSE(model.indexOfNode(0).isValid()) << "no node is shown";
    model.showBlankRows(0);
    EXPECT_EQ(model.rowCount(), 0);

    // Following again shows the tree, without the blank rows.
    model.showBlankRows(4);
    model.follow();
    EXPECT_EQ(model.blankRowCount(), 0);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 0).data().toString(), "7=S");
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 1);
    EXPECT_TRUE(collector.warnings.isEmpty()) << collector.warnings;
}

namespace {

// One line per row the model shows, in the model's order: two blanks per shown level, then the
// caption.
QStringList shownLines(const QAbstractItemModel &model, const QModelIndex &parent = {}, int level = 0)
{
    QStringList lines;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        lines << QString(level * 2, u' ') + index.data().toString();
        lines << shownLines(model, index, level + 1);
    }
    return lines;
}

// Records 1 .. count, each linked to the one before.
QString chainFile(int count)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += MakeLinkedRecord(QString::number(i), i > 1 ? QString::number(i - 1) : QString(), QStringLiteral("T"));
    return text;
}

// Every node's index leads back to it through its shown parent and row.
void expectEveryNodeFindsItsIndex(const RecordTreeModel &model, const RecordTree &tree)
{
    for (qint32 node = 0; node < tree.count(); ++node) {
        const QModelIndex index = model.indexOfNode(node);
        ASSERT_TRUE(index.isValid()) << node;
        ASSERT_EQ(RecordTreeModel::nodeOf(index), node);
        ASSERT_EQ(model.index(index.row(), 0, model.parent(index)), index) << node;
    }
}

} // namespace

// Guards the tree view against a chain deeper than its recursive layout survives: below the
// flattening depth nodes hang under their ancestor at that depth, in tree order, marked with
// their level; down to it the tree keeps its shape.
TEST(RecordTreeModel, NodesBelowTheFlatteningDepthHangUnderTheirAncestorThere)
{
    struct Case
    {
        const char *name;
        std::vector<std::array<const char *, 3>> records;
        QStringList shown;
    };
    const Case cases[] = {
        {"no deeper than the limit: the tree as it is",
         {{"1", "", "A"}, {"2", "1", "B"}, {"3", "2", "C"}, {"4", "", "D"}},
         {"1=A", "  2=B", "    3=C", "4=D"}},
        {"one level deeper",
         {{"1", "", "A"}, {"2", "1", "B"}, {"3", "2", "C"}, {"4", "3", "D"}},
         {"1=A", "  2=B", "    3=C", "      4=[уровень 4] D"}},
        {"branches below the limit in tree order",
         {{"1", "", "A"}, {"2", "1", "B"}, {"3", "2", "C"}, {"4", "3", "D"}, {"5", "4", "E"}, {"6", "3", "F"},
          {"7", "2", "G"}, {"8", "7", "H"}, {"9", "8", "I"}, {"10", "", "J"}, {"11", "5", "K"}},
         {"1=A", "  2=B", "    3=C", "      4=[уровень 4] D", "      5=[уровень 5] E", "      11=[уровень 6] K",
          "      6=[уровень 4] F", "    7=G", "      8=[уровень 4] H", "      9=[уровень 5] I", "10=J"}},
        {"an identifier holding \"=\" keeps its key before the first one",
         {{"1", "", "A"}, {"2", "1", "B"}, {"3", "2", "C"}, {"x=y", "3", "D"}},
         {"1=A", "  2=B", "    3=C", "      x=y=[уровень 4] D"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WarningCollector collector;
        BuildSession s;
        RecordTreeModel model(s.tree, nullptr, 2);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        s.build(fileOf(c.records));
        EXPECT_EQ(shownLines(model), c.shown);
        EXPECT_TRUE(collector.warnings.isEmpty()) << collector.warnings;
        expectEveryNodeFindsItsIndex(model, s.tree);
        // Shown captions keep the tree's record key before their first "=".
        for (qint32 node = 0; node < s.tree.count(); ++node)
            EXPECT_EQ(model.indexOfNode(node).data().toString().section(u'=', 0, 0), s.tree.recordKey(node));
    }
}

TEST(RecordTreeModel, ChainOfHundredThousandShowsEveryNodeWithinTheFlatteningDepth)
{
    constexpr int Count = 100000;
    constexpr int Depth = RecordTreeModel::DefaultFlattenDepth;
    WarningCollector collector;
    BuildSession s;
    RecordTreeModel model(s.tree);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    s.build(chainFile(Count));
    ASSERT_EQ(s.tree.count(), Count);
    EXPECT_TRUE(collector.warnings.isEmpty()) << collector.warnings;

    // Nested down to the limit, then the rest of the chain in one list under the node there.
    QModelIndex anchor = model.index(0, 0);
    for (int level = 1; level <= Depth; ++level) {
        ASSERT_EQ(model.rowCount(anchor), 1);
        anchor = model.index(0, 0, anchor);
    }
    EXPECT_EQ(anchor.data().toString(), QStringLiteral("%1=T").arg(Depth + 1));
    ASSERT_EQ(model.rowCount(anchor), Count - Depth - 1);
    const QModelIndex last = model.index(Count - Depth - 2, 0, anchor);
    EXPECT_EQ(last.data().toString(), QStringLiteral("%1=[уровень %1] T").arg(Count));
    EXPECT_FALSE(model.hasChildren(last));
    EXPECT_TRUE(model.flags(last).testFlag(Qt::ItemNeverHasChildren));
    EXPECT_EQ(model.parent(last), anchor);
    EXPECT_EQ(model.indexOfNode(s.tree.firstNodeWithKey(QString::number(Count))), last);
    expectEveryNodeFindsItsIndex(model, s.tree);
}

namespace {

// The shown lines, a context node's (shown only for a match below it) in brackets.
QStringList filteredLines(const QAbstractItemModel &model, const QModelIndex &parent = {}, int level = 0)
{
    QStringList lines;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        const QString caption = index.data().toString();
        lines << QString(level * 2, u' ') + (index.data(RecordTreeModel::ContextRole).toBool() ? "(" + caption + ")" : caption);
        lines << filteredLines(model, index, level + 1);
    }
    return lines;
}

} // namespace

TEST(RecordTreeModel, AFilterShowsTheMatchesUnderTheNodesAboveThem)
{
    struct Case
    {
        const char *name;
        QStringList matches; // record keys
        QStringList shown;
    };
    // 1 > 2 > 3 > 4 > 5 and 3 > 6, 2 > 7, 10 alone; flattened below depth 2.
    const std::vector<std::array<const char *, 3>> records = {{"1", "", "A"}, {"2", "1", "B"}, {"3", "2", "C"},
                                                             {"4", "3", "D"}, {"5", "4", "E"}, {"6", "3", "F"},
                                                             {"7", "2", "G"}, {"10", "", "J"}};
    const Case cases[] = {
        {"no match", {}, {}},
        {"a top-level node alone", {"10"}, {"10=J"}},
        {"a deep match keeps the path to it", {"3"}, {"(1=A)", "  (2=B)", "    3=C"}},
        {"a flattened match hangs under its ancestor at the limit, its own parents left out",
         {"5"},
         {"(1=A)", "  (2=B)", "    (3=C)", "      5=[уровень 5] E"}},
        {"matches above matches stay matches, siblings keep their order",
         {"7", "2", "6", "10"},
         {"(1=A)", "  2=B", "    (3=C)", "      6=[уровень 4] F", "    7=G", "10=J"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WarningCollector collector;
        BuildSession s;
        RecordTreeModel model(s.tree, nullptr, 2);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        s.build(fileOf(records));
        const QStringList whole = shownLines(model);
        std::vector<qint32> matches;
        for (const QString &key : c.matches)
            matches.push_back(s.tree.firstNodeWithKey(key));
        matches.push_back(-1);
        matches.push_back(qint32(s.tree.count()));
        model.setFilter(matches);
        EXPECT_TRUE(model.isFiltered());
        EXPECT_EQ(filteredLines(model), c.shown);
        for (qint32 node = 0; node < s.tree.count(); ++node) {
            const QModelIndex index = model.indexOfNode(node);
            if (!index.isValid())
                continue;
            EXPECT_EQ(RecordTreeModel::nodeOf(index), node);
            EXPECT_EQ(model.index(index.row(), 0, model.parent(index)), index) << node;
        }
        EXPECT_EQ(model.indexOfNode(s.tree.firstNodeWithKey(QStringLiteral("4"))).isValid(), c.matches.contains("4"));
        model.clearFilter();
        EXPECT_FALSE(model.isFiltered());
        EXPECT_EQ(shownLines(model), whole);
        // A new build shows its whole tree, whatever was filtered before.
        model.setFilter({0});
        s.build(fileOf(records));
        EXPECT_FALSE(model.isFiltered());
        EXPECT_EQ(shownLines(model), whole);
        EXPECT_TRUE(collector.warnings.isEmpty()) << collector.warnings;
    }
}
