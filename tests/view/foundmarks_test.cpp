#include "view/recordview.h"
#include "view/recordgrid.h"

#include "core/recorddecoder.h"
#include "core/spans.h"
#include "search/recordsearch.h"
#include "search/searchquery.h"

#include "viewtestsupport.h"

#include <gtest/gtest.h>

using namespace Corvella;
using namespace Corvella::Test;

// The grid marks the rows of the fields in which the search finds the query, read as the record
// holds them: the "$" and "#" the grid shows are not searched, and a subfield scope looks in that
// subfield.
TEST(FoundMarks, AreTheFieldsInWhichTheSearchFindsTheQuery)
{
    const QString record = BuildRecord({{QStringLiteral("001"), QStringLiteral("RU$1")},
                                        {QStringLiteral("010"), Data(u"  |a5-02-0|d$5")},
                                        {QStringLiteral("200"), Data(u"1 |aWord|ePrice")}});
    RecordingMessageSink messages;
    RecordDecoder decoder(messages);
    RecordGrid grid;
    FixedTextMeasure measure;
    RecordView view(grid, decoder, measure);
    view.ShowRecord(record);
    SpanList spans;
    SplitRecords(record, spans);

    struct Case
    {
        const char *query;
        const char16_t *scope;
        QStringList marked; // tags of the rows marked
    };
    const Case cases[] = {
        {"word", u"200$a", {"200"}},
        {"word", u"", {"200"}},
        {"price", u"200$e", {"200"}},
        {"aPrice", u"", {}},
        {"1#", u"", {}},
        {"$a", u"", {}},
        {"$5", u"010$d", {"010"}},
        {"$1", u"001", {"001"}},
        {"5-02", u"0XX", {"010"}},
    };
    for (const Case &c : cases) {
        const SearchQuery query = SearchQuery::parse(QString::fromUtf8(c.query), c.scope, false);
        ASSERT_TRUE(query.isValid()) << c.query;
        QStringList marked;
        for (qsizetype row = 2; row < grid.rowCount(); ++row) {
            Record field;
            QString data;
            ASSERT_TRUE(view.readRowField(row, field, data));
            if (query.matchesField(field, field.fields()[0]))
                marked << grid.cell(RecordGrid::Code, row);
        }
        EXPECT_EQ(marked, c.marked) << c.query;
        NeverStop stop;
        const std::vector<qsizetype> found = FindAllRecords(query, FileText(record), spans, stop);
        EXPECT_EQ(found.size(), c.marked.isEmpty() ? 0u : 1u) << c.query;
    }
}
