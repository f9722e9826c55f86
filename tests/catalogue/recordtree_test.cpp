#include "buildsession.h"
#include "recordbuilder.h"

#include "catalogue/recordtreebuild.h"
#include "core/error.h"

#include <gtest/gtest.h>

using namespace Corvella;
using namespace Corvella::Testing;

namespace {

// A record written as identifier / link / title; a null title leaves out field 200.
struct Rec
{
    QString id;
    QString link;
    QString title;
};

QString fileOf(const std::vector<Rec> &records)
{
    QString text;
    for (const Rec &r : records)
        text += MakeLinkedRecord(r.id, r.link, r.title);
    return text;
}

} // namespace

TEST(BuildRecordTree, ShapesOfLinkedRecords)
{
    struct Case
    {
        const char *name;
        std::vector<Rec> records;
        QStringList tree; // "depth caption" in tree order
    };
    const std::vector<Case> cases = {
        {"chain in order", {{"1", "", "A"}, {"2", "1", "B"}, {"3", "2", "C"}}, {"0 1=A", "1 2=B", "2 3=C"}},
        {"chain reversed", {{"3", "2", "C"}, {"2", "1", "B"}, {"1", "", "A"}}, {"0 1=A", "1 2=B"}},
        {"self link", {{"5", "5", "X"}}, {}},
        {"self link beside a record 5", {{"5", "", "A"}, {"5", "5", "X"}}, {"0 5=A", "1 5=X"}},
        {"cycle", {{"8", "9", "P"}, {"9", "8", "Q"}}, {}},
        {"link to nothing", {{"4", "77", "D"}}, {}},
        {"duplicate parents", {{"7", "", "S"}, {"7", "", "T"}, {"6", "7", "U"}}, {"0 7=S", "1 6=U", "0 7=T"}},
        {"no title", {{"12", "", QString()}}, {"0 12="}},
        {"identifier holding =", {{"a=b", "", "Title"}, {"c", "a=b", "X"}}, {"0 a=b=Title"}},
        {"link to the key before =", {{"a=b", "", "Title"}, {"c", "a", "X"}}, {"0 a=b=Title", "1 c=X"}},
        {"blanks around cells", {{" 5 ", "", " A "}, {"6", " 5 ", "B"}}, {"0 5=A", "1 6=B"}},
        {"no identifier", {{"", "", "A"}, {"", "1", "B"}, {"1", "", "C"}}, {"0 1=C"}},
        {"letter case counts", {{"ab", "", "A"}, {"c", "AB", "B"}}, {"0 ab=A"}},
        {"children in row order",
         {{"1", "", "A"}, {"2", "", "B"}, {"x", "1", "X"}, {"y", "2", "Y"}, {"z", "1", "Z"}, {"w", "x", "W"}},
         {"0 1=A", "1 x=X", "2 w=W", "1 z=Z", "0 2=B", "1 y=Y"}},
        {"child of a child found in the same pass",
         {{"1", "", "A"}, {"2", "1", "B"}, {"2", "", "C"}, {"3", "2", "D"}},
         {"0 1=A", "1 2=B", "2 3=D", "0 2=C"}},
    };
    for (const Case &c : cases) {
        BuildSession s;
        s.build(fileOf(c.records));
        EXPECT_EQ(s.treeLines(), c.tree) << c.name;
        EXPECT_EQ(s.log.counter, QStringLiteral("Кол-во записей = ") + QString::number(c.tree.size())) << c.name;
        EXPECT_EQ(s.catalogue.recordCount(), qsizetype(c.records.size())) << c.name;
    }
}

TEST(BuildRecordTree, RecordKeyIsTheCaptionBeforeTheFirstEquals)
{
    struct Case
    {
        QString id;
        QString title;
        QString caption;
        QString key;
    } cases[] = {
        {"12", QString(), "12=", "12"},
        {"RU a\\1", "T=U", "RU a\\1=T=U", "RU a\\1"},
        {"a=b", "Title", "a=b=Title", "a"},
        {"a =b", "T", "a =b=T", "a"},
        {"=x", "T", "=x=T", "x"},
        {"=", "T", "==T", "T"},
        {"=", "", "==", ""},
        {" id ", " Title ", "id=Title", "id"},
    };
    for (const Case &c : cases) {
        BuildSession s;
        s.build(MakeLinkedRecord(c.id, {}, c.title));
        ASSERT_EQ(s.tree.count(), 1) << c.caption;
        EXPECT_EQ(s.tree.caption(0), c.caption);
        EXPECT_EQ(s.tree.recordKey(0), c.key) << c.caption;
    }
}

TEST(BuildRecordTree, TreeIndexIsThePositionAtInsertion)
{
    struct Case
    {
        std::vector<Rec> records;
        QStringList treeIndex; // column "TreeIndex" of rows 1 and on
    };
    const std::vector<Case> cases = {
        {{{"R1", "", "A"}, {"R2", "", "B"}, {"C", "R1", "C"}}, {"0", "1", "1"}},
        {{{"R1", "", "A"}, {"R2", "", "B"}, {"C", "R2", "C"}, {"D", "R1", "D"}}, {"0", "1", "2", "1"}},
        {{{"1", "", "A"}, {"2", "1", "B"}, {"3", "2", "C"}, {"4", "1", "D"}, {"5", "", "E"}}, {"0", "1", "2", "3", "1"}},
        {{{"3", "2", "C"}, {"2", "1", "B"}, {"1", "", "A"}}, {"", "1", "0"}},
        {{{"", "", "A"}, {"8", "9", "P"}, {"9", "8", "Q"}, {"1", "", "A"}}, {"", "", "", "0"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        BuildSession s;
        s.build(fileOf(cases[i].records));
        QStringList column;
        for (qsizetype r = 1; r <= s.catalogue.recordCount(); ++r)
            column << s.catalogue.cell(RecordCatalogue::TreeIndex, r);
        EXPECT_EQ(column, cases[i].treeIndex) << i;
        EXPECT_TRUE(s.catalogue.cell(RecordCatalogue::TreeIndex, s.catalogue.rowCount() - 1).isEmpty());
    }
    // The later child moved R2 on without changing R2's cell.
    BuildSession s;
    s.build(fileOf(cases[0].records));
    EXPECT_EQ(s.treeLines(), QStringList({"0 R1=A", "1 C=C", "0 R2=B"}));
    EXPECT_EQ(s.tree.position(1), 2);
    EXPECT_EQ(s.catalogue.cell(RecordCatalogue::TreeIndex, 2), "1");
}

TEST(CatalogueRowOfNode, ANodeShowsTheRecordItWasMadeFrom)
{
    // Two records share identifier 7; one identifier holds "=", another is "=" alone.
    BuildSession s;
    s.build(fileOf({{"7", "", "S"}, {"7", "", "T"}, {"6", "7", "U"}, {"a=b", "", "Title"}, {"=", "", ""}, {"", "", "NoId"}}));
    ASSERT_EQ(s.treeLines(), QStringList({"0 7=S", "1 6=U", "0 7=T", "0 a=b=Title", "0 =="}));
    struct Case
    {
        qint32 position;
        qsizetype row;
    } cases[] = {
        {0, 1},
        {1, 3},
        {2, 2}, // 7=T, not the first record with identifier 7
        {3, 4}, // "a=b", whose caption's text before the first "=" is "a"
        {4, 5}, // "=", not the record without an identifier
    };
    for (const Case &c : cases)
        EXPECT_EQ(CatalogueRowOfNode(s.tree, s.catalogue, s.tree.nodeAt(c.position)), c.row) << c.position;
    // No node, or one outside the tree: no row.
    EXPECT_EQ(CatalogueRowOfNode(s.tree, s.catalogue, -1), -1);
    EXPECT_EQ(CatalogueRowOfNode(s.tree, s.catalogue, qint32(s.tree.count())), -1);
}

TEST(BuildRecordTree, RunsStagesAndEndStepsInOrder)
{
    BuildSession s;
    s.build(fileOf({{"1", "", "A"}, {"2", "1", "B"}}));
    EXPECT_EQ(s.log.calls, QStringList({"stage Start  ", "counter Кол-во записей = 0", "stage List create  ",
                                        "suspend", "beginBatch", "endBatch", "stage Tree create (parents)  ",
                                        "placed 1", "stage Tree create (childs)  ", "selectFirst", "show", "focus", "resume",
                                        "counter Кол-во записей = 2", "selectFirst", "stage Finish  "}));
    EXPECT_EQ(s.log.selected, s.tree.nodeAt(0));
    EXPECT_EQ(s.shownRow, 1);
    EXPECT_EQ(s.shownRecord, s.catalogue.cell(RecordCatalogue::RecVal, 1));
    // Gauges: 0 at each tree stage, then r * 100 / R for rows 1 to R - 1 (R = 4).
    EXPECT_EQ(s.log.gaugesDuring("Tree create (parents)  "), (std::vector<int>{0, 25, 50, 75}));
    EXPECT_EQ(s.log.gaugesDuring("Tree create (childs)  "), (std::vector<int>{0, 25, 50, 75}));
    EXPECT_EQ(s.log.gaugesDuring("Start  "), (std::vector<int>{}));
    EXPECT_EQ(s.log.gauges.front(), (std::pair<QString, int>(QString(), 0)));
}

TEST(BuildRecordTree, ASetAfterItsFirstVolumeLeadsTheTreeAndItsRecordIsShownFirst)
{
    // As catalogues export multi-volume sets: a volume, then its set, then the other volumes.
    BuildSession s;
    s.build(fileOf({{"RU\\v1", "RU\\set", "Вып. 1"},
                    {"RU\\set", "", "Собрание"},
                    {"RU\\v2", "RU\\set", "Вып. 2"},
                    {"RU\\book", "", "Книга"}}));
    EXPECT_TRUE(s.log.messages.isEmpty());
    EXPECT_EQ(s.treeLines(), QStringList({"0 RU\\set=Собрание", "1 RU\\v1=Вып. 1", "1 RU\\v2=Вып. 2",
                                          "0 RU\\book=Книга"}));
    EXPECT_EQ(s.log.counter, "Кол-во записей = 4");
    EXPECT_EQ(s.catalogue.cell(RecordCatalogue::F461, 1), "RU\\set");
    QStringList treeIndex;
    for (qsizetype r = 1; r <= s.catalogue.recordCount(); ++r)
        treeIndex << s.catalogue.cell(RecordCatalogue::TreeIndex, r);
    EXPECT_EQ(treeIndex, QStringList({"1", "0", "2", "1"}));
    EXPECT_EQ(s.shownRow, 2);
    EXPECT_EQ(s.shownRecord, s.catalogue.cell(RecordCatalogue::RecVal, 2));
}

TEST(BuildRecordTree, EmptyCatalogueShowsNothingAndTakesNoFocus)
{
    BuildSession s;
    s.build(fileOf({{"", "", "A"}, {"4", "77", "D"}}));
    EXPECT_EQ(s.tree.count(), 0);
    EXPECT_FALSE(s.log.calls.contains("show"));
    EXPECT_FALSE(s.log.calls.contains("focus"));
    EXPECT_FALSE(s.log.calls.contains("selectFirst"));
    EXPECT_EQ(s.log.counter, "Кол-во записей = 0");
    EXPECT_EQ(s.log.stage, "Finish  ");
    EXPECT_EQ(s.log.selected, -1);
}

TEST(BuildRecordTree, FailureRunsTheGuardStepsAndPassesTheErrorOn)
{
    BuildSession s;
    const QString text = fileOf({{"1", "", "A"}, {"2", "", "B"}, {"3", "1", "C"}, {"4", "2", "D"}});
    // Fail at the first check after the child pass placed its first node.
    s.log.onCheck = [&s](qsizetype) -> bool {
        if (s.log.stage == "Tree create (childs)  " && s.tree.count() == 3)
            throw Error(QStringLiteral("stop"));
        return false;
    };
    EXPECT_THROW(s.build(text), Error);
    EXPECT_EQ(s.log.stage, "Tree create (childs)  ");
    EXPECT_EQ(s.log.calls.mid(s.log.calls.indexOf("stage Tree create (childs)  ")),
              QStringList({"stage Tree create (childs)  ", "resume", "counter Кол-во записей = 3", "selectFirst"}));
    EXPECT_EQ(s.treeLines(), QStringList({"0 1=A", "1 3=C", "0 2=B"}));
    EXPECT_EQ(s.log.selected, 0);
    EXPECT_EQ(s.catalogue.cell(RecordCatalogue::TreeIndex, 3), "1");
    EXPECT_TRUE(s.catalogue.cell(RecordCatalogue::TreeIndex, 4).isEmpty());
    EXPECT_FALSE(s.builder.isBuilding());

    // A failure in the catalogue pass keeps the rows made so far and an empty tree.
    BuildSession t;
    t.log.onCheck = [&t](qsizetype) -> bool {
        if (t.catalogue.recordCount() == 2)
            throw Error(QStringLiteral("stop"));
        return false;
    };
    EXPECT_THROW(t.build(text), Error);
    EXPECT_EQ(t.catalogue.rowCount(), 4);
    EXPECT_EQ(t.log.calls.mid(t.log.calls.indexOf("beginBatch")),
              QStringList({"beginBatch", "endBatch", "resume", "counter Кол-во записей = 0"}));

    // A stop asked for in the tree passes ends the build the same way, with Cancelled.
    BuildSession u;
    u.log.onCheck = [&u](qsizetype) { return u.log.stage == "Tree create (parents)  " && u.tree.count() == 1; };
    EXPECT_THROW(u.build(text), Cancelled);
    EXPECT_EQ(u.log.calls.mid(u.log.calls.indexOf("stage Tree create (parents)  ")),
              QStringList({"stage Tree create (parents)  ", "resume", "counter Кол-во записей = 1", "selectFirst"}));
    EXPECT_FALSE(u.log.calls.contains("show"));
    EXPECT_FALSE(u.builder.isBuilding());
}

TEST(BuildRecordTree, CallDuringABuildDoesNothing)
{
    BuildSession s;
    const QString text = fileOf({{"1", "", "A"}, {"2", "1", "B"}});
    const QString other = fileOf({{"9", "", "Z"}});
    bool tried = false;
    s.log.onCheck = [&](qsizetype) {
        if (!tried && s.log.stage == "Tree create (parents)  ") {
            tried = true;
            EXPECT_TRUE(s.builder.isBuilding());
            s.builder.BuildRecordTree(other, s.spanList);
        }
        return false;
    };
    s.build(text);
    EXPECT_TRUE(tried);
    EXPECT_EQ(s.treeLines(), QStringList({"0 1=A", "1 2=B"}));
    EXPECT_EQ(s.log.calls.count("stage Start  "), 1);
}

TEST(BuildRecordTree, Marc21CaptionsTakeTheirTitleFrom245AndRusmarcOnesFrom200)
{
    struct Case
    {
        const char *name;
        std::vector<Field> fields; // after field 001 "1"
        QString caption;
    };
    const QString a = Sf + QStringLiteral("a");
    const QString b = Sf + QStringLiteral("b");
    const QString c = Sf + QStringLiteral("c");
    const QString h = Sf + QStringLiteral("h");
    const QString n = Sf + QStringLiteral("n");
    const QString p = Sf + QStringLiteral("p");
    const Case cases[] = {
        {"245 $a alone", {{"245", "10" + a + "Moby Dick."}}, "1=Moby Dick."},
        {"the punctuation before $c goes", {{"245", "10" + a + "Moby Dick /" + c + "Herman Melville."}}, "1=Moby Dick"},
        {"$b", {{"245", "10" + a + "The pragmatic programmer :" + b + "from journeyman to master /" + c + "Hunt."}},
         "1=The pragmatic programmer : from journeyman to master"},
        {"$n and $p, $h left out",
         {{"245", "00" + a + "Annals." + h + "[microform]." + n + "Part 2," + p + "Letters /" + c + "ed."}},
         "1=Annals. Part 2, Letters"},
        {"245 without $a", {{"245", "10" + b + "only a subtitle"}}, "1="},
        {"200 before 245 wins", {{"200", "1#" + a + "Заглавие" + b + "текст"}, {"245", "10" + a + "Title"}}, "1=Заглавие"},
        {"200 after 245 wins", {{"245", "10" + a + "Title"}, {"200", "1#" + a + "Заглавие /"}}, "1=Заглавие /"},
    };
    for (const Case &t : cases) {
        std::vector<Field> fields = {{"001", "1"}};
        fields.insert(fields.end(), t.fields.begin(), t.fields.end());
        BuildSession s;
        s.build(MakeRecord(fields));
        EXPECT_EQ(s.treeLines(), QStringList{"0 " + t.caption}) << t.name;
    }
}
