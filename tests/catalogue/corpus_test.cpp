#include "buildsession.h"
#include "../corpusfolder.h"
#include "recordbuilder.h"

#include <QFile>
#include <QStringDecoder>

#include <gtest/gtest.h>

using namespace Corvella;
using namespace Corvella::Testing;

namespace {

QString readCorpus(const char *name, const char *charset)
{
    QFile file(QStringLiteral(CORVELLA_CORPUS_DIR "/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder decoder(charset);
    return decoder(file.readAll());
}

} // namespace

// The National Library of Russia test file: 81 records, 39 volumes linking through 461 $1 001
// to 13 set records of the same file.
TEST(BuildRecordTree, BuildsTheTreeOfARealFile)
{
    CORVELLA_SKIP_WITHOUT_CORPUS();
    const QString text = readCorpus("rusmarc-cp1251-nlr-test1-81rec.iso", "windows-1251");
    ASSERT_EQ(text.size(), 78096);
    BuildSession s;
    s.build(text);
    EXPECT_TRUE(s.log.messages.isEmpty());
    ASSERT_EQ(s.catalogue.rowCount(), 83);
    EXPECT_EQ(s.catalogue.cell(RecordCatalogue::N1, 1), "0");
    EXPECT_EQ(s.catalogue.cell(RecordCatalogue::N2, 1), "561");
    EXPECT_EQ(s.catalogue.cell(RecordCatalogue::N1, 81), "77519");
    EXPECT_EQ(s.catalogue.cell(RecordCatalogue::N2, 81), "78095");
    EXPECT_EQ(s.catalogue.cell(RecordCatalogue::F001, 1), "RU\\NLR\\bibl\\3415");
    EXPECT_EQ(s.catalogue.cell(RecordCatalogue::F461, 1), "RU\\NLR\\bibl\\5996");
    EXPECT_EQ(s.catalogue.cell(RecordCatalogue::F200, 1), "Вып. 13.");
    EXPECT_EQ(s.catalogue.cell(RecordCatalogue::Marker, 1), "00562nam2 2200217 i 450 ");
    EXPECT_EQ(s.catalogue.cell(RecordCatalogue::F200, 2), "Задачи и этюды");
    EXPECT_TRUE(s.catalogue.cell(RecordCatalogue::F461, 2).isEmpty());

    EXPECT_EQ(s.log.counter, "Кол-во записей = 81");
    ASSERT_EQ(s.tree.count(), 81);
    EXPECT_EQ(s.tree.topLevelCount(), 42);
    EXPECT_EQ(s.tree.caption(s.tree.nodeAt(0)), "RU\\NLR\\bibl\\5996=Задачи и этюды");
    EXPECT_EQ(s.tree.childCount(s.tree.nodeAt(0)), 15);
    EXPECT_EQ(s.tree.caption(s.tree.nodeAt(1)), "RU\\NLR\\bibl\\3415=Вып. 13.");
    EXPECT_EQ(s.tree.caption(s.tree.nodeAt(2)), "RU\\NLR\\bibl\\15544=Вып. 15");
    EXPECT_EQ(s.tree.caption(s.tree.nodeAt(80)), "RU\\NLR\\bibl\\340107=... в 1994 году");
    EXPECT_EQ(s.tree.catalogueRow(s.tree.nodeAt(80)), 31);
    EXPECT_EQ(s.catalogue.cell(RecordCatalogue::TreeIndex, 2), "0");
    EXPECT_EQ(s.catalogue.cell(RecordCatalogue::TreeIndex, 1), "1");
    EXPECT_EQ(s.catalogue.cell(RecordCatalogue::TreeIndex, 3), "2");
    EXPECT_EQ(s.catalogue.cell(RecordCatalogue::TreeIndex, 81), "15");

    // The first node is selected and its record, row 2, shown.
    EXPECT_EQ(s.shownRow, 2);
    EXPECT_EQ(s.shownRecord, s.catalogue.cell(RecordCatalogue::RecVal, 2));
    EXPECT_TRUE(s.shownRecord.startsWith(u"00605nam1"));
}
