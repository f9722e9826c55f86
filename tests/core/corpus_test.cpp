#include "core/recorddecoder.h"
#include "recordtext.h"
#include "../corpusfolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Corvella;
using namespace Corvella::Test;

namespace {

// A corpus file read one character per byte: 8-bit files keep their positions that way.
QString corpusText(const char *name)
{
    QFile file(QStringLiteral(CORVELLA_CORPUS_DIR "/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll());
}

// The fields of every record of a file, each record's fields sorted by tag and value.
std::vector<std::vector<TestField>> decodeAll(const QString &text, Decoder &d)
{
    SpanList records;
    SplitRecords(text, records);
    std::vector<std::vector<TestField>> result;
    for (qsizetype i = 0; i < records.count(); ++i) {
        const Span span = records.span(i);
        const QStringView record = CopyRange(text, span.p + 1, span.q + 1);
        std::vector<TestField> fields;
        d.decoder.DecodeRecord(record, true);
        for (qsizetype r = 1; r <= d.table.fieldCount(); ++r)
            fields.emplace_back(d.table.row(r).tag.toString(), d.table.row(r).value.toString());
        std::sort(fields.begin(), fields.end());
        result.push_back(std::move(fields));
    }
    return result;
}

} // namespace

TEST(Corpus, RusmarcFileDecodesEveryRecord)
{
    CORVELLA_SKIP_WITHOUT_CORPUS();
    const QString text = corpusText("rusmarc-cp1251-nlr-test1-81rec.iso");
    ASSERT_FALSE(text.isEmpty());
    Decoder d;
    const auto records = decodeAll(text, d);
    ASSERT_EQ(records.size(), 81u);
    EXPECT_TRUE(d.messages.messages.isEmpty());
    for (const auto &fields : records) {
        ASSERT_FALSE(fields.empty());
        EXPECT_TRUE(std::any_of(fields.begin(), fields.end(), [](const TestField &f) { return f.first == "001"; }));
        EXPECT_TRUE(std::any_of(fields.begin(), fields.end(), [](const TestField &f) { return f.first == "200"; }));
    }
    EXPECT_EQ(FirstRecordText(text).size(), text.indexOf(QChar(RecordTerminator)));
}

TEST(Corpus, DataLaidOutInAnotherOrderPairsTheSameTagsWithTheSameValues)
{
    // The same records with the data area in another order than the directory: pairing by
    // starting position gives each tag its own value in both files.
    CORVELLA_SKIP_WITHOUT_CORPUS();
    const QString ordered = corpusText("rusmarc-cp1251-nlr-test1-81rec.iso");
    const QString shuffled = corpusText("rusmarc-cp1251-nlr-test1-dir-order-differs.iso");
    ASSERT_FALSE(ordered.isEmpty());
    ASSERT_FALSE(shuffled.isEmpty());
    Decoder a;
    Decoder b;
    const auto first = decodeAll(ordered, a);
    const auto second = decodeAll(shuffled, b);
    EXPECT_TRUE(b.messages.messages.isEmpty());
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i], second[i]) << "record " << i + 1;
}
