/*
 * Compares the record search with a plain reading of the same records: expected() reads each
 * record through its directory and asks ExpectMatch, while the search works on the whole text and
 * its spans. One generated file, held both as a string and as bytes, serves many of the tests, and
 * record numbers count from 1. Further tests cover the blocks of results, stopping, records a
 * regular expression gives up on, the parsing of queries and scopes, letter folding, identifiers
 * from field 001, and the files of a corpus folder.
 */
#include "searchtestdata.h"

#include "../corpusfolder.h"
#include "search/recordsearch.h"
#include "search/searchquery.h"
#include "support/testservices.h"

#include "catalogue/cataloguepass.h"
#include "core/spans.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <chrono>
#include <set>

using namespace Corvella;
using namespace Corvella::SearchTest;

namespace {

struct Case
{
    // UTF-8, turned into a QString with fromUtf8 where the case is used.
    const char *query;
    // Empty for any field, otherwise a tag in which X stands for any character, with an optional
    // subfield code after "$".
    const char *scope;
    bool regex;
    // Whether the generated file must hold at least one match (the case then shows something).
    bool someMatch;
};

// The plain queries include characters that mean something in a regular expression, such as "$5",
// "{скобки}" and "а. с."; they must be found literally. The spellings mix case and "ё" with "е" so
// that folding is exercised on the query as well as on the record.
const Case Cases[] = {
    {"пушкин", "", false, true},
    {"ПУШКИН", "700$a", false, true},
    {"королев", "", false, true},
    {"КОРОЛЁВ", "7XX$a", false, true},
    {"ёлка", "", false, true},
    {"ЕЛКА", "200", false, true},
    {"ёж", "200$e", false, true},
    {"history", "606$a", false, true},
    {"HiStOrY", "6XX", false, true},
    {"RU\\TEST\\12", "001", false, true},
    {"test\\9", "001", false, true},
    {"москва", "2X0", false, true},
    {"Повести Белкина", "", false, true},
    {"ести бел", "200$a", false, true},
    {"$5", "", false, true},
    {"{скобки}", "200", false, true},
    {"а. с.", "701$b", false, true},
    {"2023", "005", false, true},
    // Digits that every directory holds as well.
    {"00", "005", false, true},
    {"0", "", false, true},
    {"1921", "210$d", false, true},
    // Subfield codes and indicators are not part of any value.
    {"aПушкин", "", false, false},
    {"1 ", "200", false, false},
    {"щука", "7XX$b", false, false},
    {"^Пуш", "", true, true},
    {"кин$", "700$a", true, true},
    {"\\\\\\d{3}$", "001", true, true},
    {"^ru\\\\test\\\\1\\d$", "001", true, true},
    {"Р[аео]сск", "200$a", true, true},
    {"(ёлка|history)", "", true, true},
    {"^ё", "606$x", true, true},
    {"^$", "", true, false},
    {"(?<=Пуш)кин", "", true, true},
    {"\\Aист", "6XX", true, true},
};

// The same records in each form the tests need. Entry i of records is record number i + 1 of
// spans, so the two must count the empty spans alike.
struct Files
{
    QString text;
    FileText asString;
    FileText asBytes;
    SpanList spans;
    QStringList records;
};

// Built at the first call and shared from then on; it is constant, so no test can change it for
// the next.
const Files &generated()
{
    static const Files files = [] {
        Files f;
        // More than two blocks of the search, and empty spans between some records.
        f.text = GeneratedFile(9000, 2709);
        f.asString = FileText(f.text);
        // Windows-1251 takes one byte for each character, so the spans cut from the string fit the
        // bytes too. An encoding of varying width would need spans of its own.
        f.asBytes = HeldAsBytes(QStringEncoder("windows-1251").encode(f.text));
        SplitRecords(f.text, f.spans);
        f.records = RecordTexts(f.text);
        return f;
    }();
    return files;
}

// The reference answer, in rising order. A record that cannot be read through its directory counts
// as no match; its number goes into unread if the caller passes a set, so that the caller can
// leave it out of a comparison.
std::vector<qsizetype> expected(const QStringList &records, const Case &c, std::set<qsizetype> *unread = nullptr)
{
    std::vector<qsizetype> numbers;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const auto fields = ReadByDirectory(records[i]);
        if (!fields) {
            if (unread)
                unread->insert(i + 1);
            continue;
        }
        if (ExpectMatch(*fields, QString::fromUtf8(c.query), QString::fromUtf8(c.scope), c.regex))
            numbers.push_back(i + 1);
    }
    return numbers;
}

} // namespace

TEST(FindRecords, TableOfQueriesOverAGeneratedFileAgreesWithAPlainReading)
{
    const Files &f = generated();
    NeverStop stop;
    for (const Case &c : Cases) {
        const SearchQuery query = SearchQuery::parse(QString::fromUtf8(c.query), QString::fromUtf8(c.scope), c.regex);
        SCOPED_TRACE(std::string(c.query) + " in \"" + c.scope + (c.regex ? "\" regex" : "\""));
        ASSERT_TRUE(query.isValid()) << query.errorText().toStdString();
        const std::vector<qsizetype> want = expected(f.records, c);
        // Without this a case would also pass when both sides find nothing, and so prove nothing.
        if (c.someMatch) {
            EXPECT_FALSE(want.empty());
        }
        // Each case runs four times, over both ways of holding the text and with one and two
        // threads. The same numbers in the same order must come out each time.
        for (const FileText *text : {&f.asString, &f.asBytes}) {
            for (SearchThreads threads : {SearchThreads::One, SearchThreads::Two}) {
                SCOPED_TRACE(std::string(text->heldAsBytes() ? "bytes" : "string") + (threads == SearchThreads::Two ? ", two threads" : ", one thread"));
                EXPECT_EQ(FindAllRecords(query, *text, f.spans, stop, threads), want);
            }
        }
    }
}

TEST(FindRecordsByIdentifier, ReadsTheCatalogueAndFindsWhatTheRecordsHold)
{
    const Files &f = generated();
    for (const FileText *text : {&f.asString, &f.asBytes}) {
        RecordCatalogue catalogue;
        NullMessageSink messages;
        RecordDecoder decoder(messages);
        NullProgressSink progress;
        NeverStop stop;
        // Fills the catalogue from the records; it has to run before the search by identifier,
        // which is given the catalogue and the spans but not the text.
        CataloguePass(*text, f.spans, decoder, catalogue, progress, stop);
        for (const Case &c : Cases) {
            // The string_view makes this a comparison of characters; two const char pointers would
            // be compared by address.
            if (std::string_view(c.scope) != "001")
                continue;
            SCOPED_TRACE(c.query);
            const SearchQuery query = SearchQuery::parse(QString::fromUtf8(c.query), u"001", c.regex);
            std::vector<qsizetype> found;
            // Hits come in blocks, so each block is added to the end of those before.
            const qsizetype count = FindRecordsByIdentifier(query, catalogue, f.spans, stop, [&](const std::vector<qsizetype> &hits) {
                found.insert(found.end(), hits.begin(), hits.end());
            });
            EXPECT_EQ(found, expected(f.records, c));
            // The return value is the total over all the blocks, not the size of the last one.
            EXPECT_EQ(count, qsizetype(found.size()));
        }
        // Another scope reads the records.
        const SearchQuery title = SearchQuery::parse(QStringLiteral("ёлка"), u"200", false);
        std::vector<qsizetype> found;
        FindRecordsByIdentifier(title, catalogue, f.spans, stop, [&](const std::vector<qsizetype> &hits) {
            found.insert(found.end(), hits.begin(), hits.end());
        });
        // The last member only completes the Case; expected() does not look at it.
        EXPECT_EQ(found, expected(f.records, {"ёлка", "200", false, true}));
    }
}

TEST(FindRecords, ResultsComeInAscendingBlocksAsFound)
{
    const Files &f = generated();
    NeverStop stop;
    const SearchQuery query = SearchQuery::parse(QStringLiteral("ёлка"), u"", false);
    std::vector<std::vector<qsizetype>> blocks;
    const qsizetype count = FindRecords(query, f.asBytes, f.spans, stop,
                                        [&](const std::vector<qsizetype> &hits) { blocks.push_back(hits); });
    // More than one block shows that results are handed over on the way and not gathered until the
    // end.
    EXPECT_GT(blocks.size(), 1u);
    std::vector<qsizetype> all;
    for (const auto &block : blocks) {
        // A stretch of the file without hits must not cause a call with an empty list.
        EXPECT_FALSE(block.empty());
        all.insert(all.end(), block.begin(), block.end());
    }
    EXPECT_EQ(qsizetype(all.size()), count);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    // Sorted order alone would let a number through twice or leave one out; the comparison with
    // the reference rules out both.
    EXPECT_EQ(all, expected(f.records, {"ёлка", "", false, true}));
}

TEST(FindRecords, AStopEndsTheSearchWithCancelled)
{
    const Files &f = generated();
    for (bool regex : {false, true}) {
        // With two threads how often the stop is asked depends on how the threads are
        // scheduled; the stop asked for from the results, below, covers them.
        for (SearchThreads threads : {SearchThreads::One}) {
            Corvella::Test::CountingStopSignal stop;
            // Lets three questions pass, so the fourth is the one answered with a stop.
            stop.stopAfter = 3;
            qsizetype reported = 0;
            const SearchQuery query = SearchQuery::parse(QStringLiteral("а"), u"", regex);
            EXPECT_THROW(FindRecords(query, f.asBytes, f.spans, stop,
                                     [&](const std::vector<qsizetype> &hits) { reported += qsizetype(hits.size()); }, threads),
                         Cancelled);
            // Exactly one more than stopAfter: once told to stop, the search does not ask again.
            EXPECT_EQ(stop.calls, 4);
            // Every record holds an "а": far fewer than all were reported.
            EXPECT_LT(reported, f.spans.count() / 2);
        }
    }
}

// Differs from the test before in where the stop comes from: here the callback that receives the
// results asks for it, which gives a fixed point in the search with two threads as well.
TEST(FindRecords, NothingIsReportedAfterAStop)
{
    const Files &f = generated();
    for (bool regex : {false, true}) {
        for (SearchThreads threads : {SearchThreads::One, SearchThreads::Two}) {
            SCOPED_TRACE(std::string(regex ? "regex" : "plain") + (threads == SearchThreads::Two ? ", two threads" : ", one thread"));
            Corvella::Test::CountingStopSignal stop;
            int blocks = 0;
            const SearchQuery query = SearchQuery::parse(QStringLiteral("а"), u"", regex);
            // The first block of results asks for the stop: no other block may follow it.
            EXPECT_THROW(FindRecords(query, f.asBytes, f.spans, stop,
                                     [&](const std::vector<qsizetype> &) {
                                         ++blocks;
                                         // Lowers the limit to the number of questions already
                                         // asked, so the next one is answered with a stop.
                                         stop.stopAfter = stop.calls;
                                     },
                                     threads),
                         Cancelled);
            // The file spans several blocks and "а" occurs in all of its records that hold data,
            // so a second call would follow if the stop were not heeded.
            EXPECT_EQ(blocks, 1);
        }
    }
}

TEST(FindRecords, ARegularExpressionThatBacktracksWithoutEndStaysCancellable)
{
    // Values on which (a+)+$ tries every way of cutting 40 letters "a".
    std::vector<Field> fields;
    // The closing "!" keeps "$" from matching after the letters, so no cut succeeds. A run of 40
    // letters can be cut in 2^39 ways, which is why a single value is already costly.
    for (int i = 0; i < 50; ++i)
        fields.push_back({QStringLiteral("300"), QStringLiteral("  ") + Sf + u'a' + QString(40, u'a') + u'!'});
    QString text;
    for (int i = 0; i < 20; ++i)
        text += MakeRecord(fields);
    SpanList spans;
    SplitRecords(text, spans);
    // The same pattern with a capturing and a non-capturing group; both have to stay cancellable.
    for (const char *pattern : {"(a+)+$", "(?:a+)+$"}) {
        const SearchQuery query = SearchQuery::parse(QString::fromUtf8(pattern), u"", true);
        ASSERT_TRUE(query.isValid());
        Corvella::Test::CountingStopSignal stop;
        stop.stopAfter = 2;
        // One thread, so that the number of questions checked below does not depend on scheduling.
        EXPECT_THROW(FindAllRecords(query, FileText(text), spans, stop, SearchThreads::One), Cancelled);
        // Asked between records, or between the values of a record, not only at the end.
        EXPECT_EQ(stop.calls, 3);
    }
}

namespace {

// The records found and those the search could not tell about.
struct Outcome
{
    std::vector<qsizetype> found;
    std::vector<UncheckedRecord> unchecked;
};

// Runs one search and gathers both of its outputs. The limits are taken by value because the
// unchecked callback is replaced here; one set by the caller would not be called, while the other
// limits stay in force.
Outcome findWithLimits(const SearchQuery &query, const QString &text, SearchThreads threads, SearchLimits limits = {})
{
    SpanList spans;
    SplitRecords(text, spans);
    NeverStop stop;
    Outcome outcome;
    // The callback writes into the local outcome by reference, which holds because FindRecords has
    // returned before outcome does.
    limits.unchecked = [&](const std::vector<UncheckedRecord> &records) {
        outcome.unchecked.insert(outcome.unchecked.end(), records.begin(), records.end());
    };
    FindRecords(query, FileText(text), spans, stop,
                [&](const std::vector<qsizetype> &hits) { outcome.found.insert(outcome.found.end(), hits.begin(), hits.end()); },
                threads, limits);
    return outcome;
}

} // namespace

// A record on whose values PCRE2 gave up (its match limit) is not lost in silence: it is told
// as unchecked, with the limit, beside the records found.
TEST(FindRecords, ARecordWhoseMatchHitPCRE2sLimitIsToldAsUnchecked)
{
    // "(a+)+b" tries every way of cutting 40 letters "a" before it could come to the "X".
    const QString backtracking = QString(40, u'a') + u'X';
    QString text;
    for (const QString &title : {QStringLiteral("ab"), backtracking, QStringLiteral("дуб"), QStringLiteral("X")})
        text += MakeRecord({{QStringLiteral("200"), QStringLiteral("1 ") + Sf + u'a' + title}});
    // Hides the Case at the top of the file inside this test; here the expected numbers are
    // written out instead of computed.
    struct Case
    {
        const char *pattern;
        const char16_t *scope;
        std::vector<qsizetype> found;
        std::vector<UncheckedRecord> unchecked;
    };
    // For "(a+)+b|X", record 1 matches through its "b" and record 4 through "X", while record 3
    // has neither. Record 2 ends in "X", but matching starts at its first "a" and gives up there.
    // "(a+)+X" takes all 40 letters at once and meets the "X", so the same record is found.
    const Case cases[] = {
        {"(a+)+b|X", u"", {1, 4}, {{2, SearchLimit::Match}}},
        {"(a+)+b|X", u"200$a", {1, 4}, {{2, SearchLimit::Match}}},
        // The same groups that match at their first try leave nothing unchecked.
        {"(a+)+X", u"", {2}, {}},
    };
    for (const Case &c : cases) {
        for (SearchThreads threads : {SearchThreads::One, SearchThreads::Two}) {
            SCOPED_TRACE(std::string(c.pattern) + (threads == SearchThreads::Two ? ", two threads" : ", one thread"));
            const SearchQuery query = SearchQuery::parse(QString::fromUtf8(c.pattern), QStringView(c.scope), true);
            ASSERT_TRUE(query.isValid());
            const Outcome outcome = findWithLimits(query, text, threads);
            EXPECT_EQ(outcome.found, c.found);
            // The limit is compared along with the number, and two threads must report the same
            // list as one.
            EXPECT_EQ(outcome.unchecked, c.unchecked);
        }
    }
    // The same outcomes asked of single values, without a file: a match, no match, and a value on
    // which matching gave up.
    const SearchQuery query = SearchQuery::parse(QStringLiteral("(a+)+b|X"), u"", true);
    EXPECT_EQ(query.matchValue(backtracking), ValueMatch::GaveUp);
    EXPECT_EQ(query.matchValue(u"ab"), ValueMatch::Yes);
    EXPECT_EQ(query.matchValue(u"дуб"), ValueMatch::No);
    // matchesValue has only yes and no, so giving up reads as no. A caller that must tell the two
    // apart needs matchValue.
    EXPECT_FALSE(query.matchesValue(backtracking));
}

// A record whose values take a regular expression past the record's matching time is told as
// unchecked; the clock is read between values, so the first value is always tried. A time of
// zero makes the outcome independent of the machine's speed.
TEST(FindRecords, ARecordPastItsMatchingTimeIsToldAsUnchecked)
{
    // Record 1 matches in its first value, record 2 only in its second, and record 3 in none.
    QString text;
    text += MakeRecord({{QStringLiteral("200"), QStringLiteral("1 ") + Sf + QStringLiteral("aЁлка")}});
    text += MakeRecord({{QStringLiteral("200"), QStringLiteral("1 ") + Sf + QStringLiteral("aДуб")},
                        {QStringLiteral("606"), QStringLiteral("  ") + Sf + QStringLiteral("aЁлка")}});
    text += MakeRecord({{QStringLiteral("200"), QStringLiteral("1 ") + Sf + QStringLiteral("aСосна")},
                        {QStringLiteral("606"), QStringLiteral("  ") + Sf + QStringLiteral("aДуб")}});
    struct Case
    {
        const char *what;
        const char *pattern;
        std::chrono::nanoseconds time;
        std::vector<qsizetype> found;
        std::vector<UncheckedRecord> unchecked;
    };
    // With no time, record 1 is still found, because its first value is tried before the clock is
    // read. In record 2 that first value is "Дуб"; the time is then over before "Ёлка" is reached,
    // so the record is unchecked and not a miss.
    const Case cases[] = {
        {"the usual time", "^ёлка$", RecordMatchTime, {1, 2}, {}},
        // Record 3 holds no "ёлка" in all its values joined: nothing is left to try.
        {"no time", "^ёлка$", std::chrono::nanoseconds(0), {1}, {{2, SearchLimit::Time}}},
        // What reads differently over joined values is tried value by value from the start.
        {"no time, no joined match", "\\Aёлка", std::chrono::nanoseconds(0), {1}, {{2, SearchLimit::Time}, {3, SearchLimit::Time}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const SearchQuery query = SearchQuery::parse(QString::fromUtf8(c.pattern), u"", true);
        ASSERT_TRUE(query.isValid());
        SearchLimits limits;
        // The only limit that varies here; findWithLimits adds the callback for unchecked records.
        limits.recordTime = c.time;
        const Outcome outcome = findWithLimits(query, text, SearchThreads::One, limits);
        EXPECT_EQ(outcome.found, c.found);
        EXPECT_EQ(outcome.unchecked, c.unchecked);
    }
}

// Each kind of bad input has its own problem and a message for the user. A position in a message
// counts from 1: in "ab)" the stray bracket is the third character, so the text says 3.
TEST(SearchQuery, BadInputGivesAProblemAndFindsNothing)
{
    struct Bad
    {
        QString text;
        const char16_t *scope;
        bool regex;
        QueryProblem problem;
    };
    // Blanks alone count as empty even with a valid scope. A scope needs a tag of three
    // characters, and after "$" exactly one code, so "200$" and "200$ab" both fail.
    const Bad bad[] = {
        {QString(), u"", false, QueryProblem::Empty},
        {QStringLiteral("   "), u"200", false, QueryProblem::Empty},
        {QString(100000, u'ж'), u"", false, QueryProblem::TooLong},
        {QString(100000, u'ж'), u"", true, QueryProblem::TooLong},
        {QStringLiteral("a\tb"), u"", false, QueryProblem::ControlCharacter},
        {QStringLiteral("a") + QChar(0x1F) + u'b', u"", false, QueryProblem::ControlCharacter},
        {QStringLiteral("(ёлка"), u"", true, QueryProblem::BadRegularExpression},
        {QStringLiteral("[а-"), u"200$a", true, QueryProblem::BadRegularExpression},
        {QStringLiteral("ёлка"), u"20", false, QueryProblem::BadScope},
        {QStringLiteral("ёлка"), u"200$", false, QueryProblem::BadScope},
        {QStringLiteral("ёлка"), u"200$ab", false, QueryProblem::BadScope},
        {QStringLiteral("ёлка"), u"2 0", false, QueryProblem::BadScope},
    };
    const Files &f = generated();
    NeverStop stop;
    for (const Bad &b : bad) {
        const SearchQuery query = SearchQuery::parse(b.text, QStringView(b.scope), b.regex);
        SCOPED_TRACE(b.text.left(20).toStdString());
        EXPECT_FALSE(query.isValid());
        EXPECT_EQ(query.problem(), b.problem);
        EXPECT_FALSE(query.errorText().isEmpty());
        // A query that is not valid can still be passed to a search: it finds nothing and does not
        // throw. Without such a rule an empty text, which is contained in any value, would match
        // the whole file.
        EXPECT_TRUE(FindAllRecords(query, f.asBytes, f.spans, stop).empty());
        EXPECT_FALSE(query.matchesValue(QStringLiteral("ёлка")));
    }
    const SearchQuery regex = SearchQuery::parse(QStringLiteral("(ёлка"), u"", true);
    EXPECT_TRUE(regex.errorText().contains(QStringLiteral("регулярном выражении")));
    // The position is the one in what the user typed.
    EXPECT_TRUE(SearchQuery::parse(QStringLiteral("ab)"), u"", true).errorText().startsWith(QStringLiteral("Ошибка в регулярном выражении (позиция 3)")))
        << SearchQuery::parse(QStringLiteral("ab)"), u"", true).errorText().toStdString();
    // A query of 100,000 characters is refused before it is compiled or folded.
    EXPECT_TRUE(SearchQuery::parse(QString(100000, u'('), u"", true).errorText().contains(QStringLiteral("длиннее")));
}

TEST(SearchQuery, ScopesReadAsTheUserWritesThem)
{
    // The written form is what text() gives back after parsing. The last two are a tag inside the
    // scope and one outside it, null where the scope leaves no tag out.
    struct Row
    {
        const char16_t *text;
        SearchScope::Kind kind;
        const char16_t *written;
        const char16_t *takes;
        const char16_t *leaves;
    };
    // "001" alone is the Identifier kind, but "001$a" is an ordinary field scope. Letters are
    // raised to capitals in the written form and compared without regard to case, so "abc" is
    // written "ABC" and takes the tag "abc". In "2X0" the last digit is fixed: 210 fits and 215
    // does not.
    const Row rows[] = {
        {u"", SearchScope::AnyField, u"", u"999", nullptr},
        {u"*", SearchScope::AnyField, u"", u"001", nullptr},
        {u"001", SearchScope::Identifier, u"001", u"001", u"005"},
        {u" 200 ", SearchScope::Fields, u"200", u"200", u"201"},
        {u"200$a", SearchScope::Fields, u"200$a", u"200", u"210"},
        {u"7xx$a", SearchScope::Fields, u"7XX$a", u"701", u"601"},
        {u"2X0", SearchScope::Fields, u"2X0", u"210", u"215"},
        {u"001$a", SearchScope::Fields, u"001$a", u"001", u"002"},
        {u"abc", SearchScope::Fields, u"ABC", u"abc", u"abd"},
    };
    for (const Row &row : rows) {
        const std::optional<SearchScope> scope = SearchScope::parse(QStringView(row.text));
        SCOPED_TRACE(QString::fromUtf16(row.text).toStdString());
        ASSERT_TRUE(scope.has_value());
        EXPECT_EQ(scope->kind, row.kind);
        EXPECT_EQ(scope->text(), QString::fromUtf16(row.written));
        EXPECT_TRUE(scope->takesTag(QStringView(row.takes)));
        // Scopes for any field have no tag to refuse, so their null must not be passed on as a
        // tag.
        if (row.leaves) {
            EXPECT_FALSE(scope->takesTag(QStringView(row.leaves)));
        }
    }
}

TEST(SearchQuery, FoldsCyrillicAndLatinCaseAndYo)
{
    // Query and value are folded alike: "ЁЖИК Hello" and "Ёжик HELLO" both come down to "ежик
    // hello". Plain text is looked for inside the value, so words before it do no harm.
    const SearchQuery plain = SearchQuery::parse(QStringLiteral("ЁЖИК Hello"), u"", false);
    EXPECT_TRUE(plain.matchesValue(QStringLiteral("маленький ежик hello")));
    EXPECT_TRUE(plain.matchesValue(QStringLiteral("Ёжик HELLO")));
    EXPECT_FALSE(plain.matchesValue(QStringLiteral("ежи hello")));
    EXPECT_FALSE(plain.matchesValue(QStringLiteral("ежик hell")));
    // Needs \w to take Cyrillic letters: in "ЕЖИК" it has to cover "ИК". The blank in "ёж ик" is
    // no word character, so that value fails.
    const SearchQuery regex = SearchQuery::parse(QStringLiteral("^ёж\\w+$"), u"", true);
    EXPECT_TRUE(regex.matchesValue(QStringLiteral("ЕЖИК")));
    EXPECT_TRUE(regex.matchesValue(QStringLiteral("Ёжики")));
    EXPECT_FALSE(regex.matchesValue(QStringLiteral("ёж ик")));
    // What a view highlights: a field with a matching value in scope.
    const SearchQuery subfield = SearchQuery::parse(QStringLiteral("пушкин"), u"700$a", false);
    // The same data is read under two tags below, so only the tag can make the difference between
    // the two fields.
    const QString data = QStringLiteral(" 1") + Sf + QStringLiteral("aПушкин") + Sf + QStringLiteral("bА. С.");
    Record r700;
    Record r701;
    RecordReader::readField(u"700", data, 2, 2, r700);
    RecordReader::readField(u"701", data, 2, 2, r701);
    EXPECT_TRUE(subfield.matchesField(r700, r700.fields()[0]));
    EXPECT_FALSE(subfield.matchesField(r701, r701.fields()[0]));
    EXPECT_FALSE(SearchQuery::parse(QStringLiteral("пушкин"), u"700$b", false).matchesField(r700, r700.fields()[0]));
    // The only "1" in this field is its second indicator, which is not part of a value.
    EXPECT_FALSE(SearchQuery::parse(QStringLiteral("1"), u"", false).matchesField(r700, r700.fields()[0]));
}

TEST(RecordIdentifier, IsTheDataOfField001)
{
    const Files &f = generated();
    // The generated identifiers count from 0, so record 1 holds number 0.
    EXPECT_EQ(RecordIdentifier(f.asBytes, f.spans, 1), QStringLiteral("RU\\TEST\\0"));
    EXPECT_EQ(RecordIdentifier(f.asString, f.spans, 1), QStringLiteral("RU\\TEST\\0"));
    // Record 7 is the empty span after record 6.
    EXPECT_EQ(RecordIdentifier(f.asBytes, f.spans, 7), QString());
    // The empty span took a record number but no identifier: record 6 holds number 5 and record 8
    // number 6.
    EXPECT_EQ(RecordIdentifier(f.asBytes, f.spans, 8), QStringLiteral("RU\\TEST\\6"));
    // Numbers outside 1 .. count give an empty string, the same answer as for an empty record.
    EXPECT_EQ(RecordIdentifier(f.asBytes, f.spans, 0), QString());
    EXPECT_EQ(RecordIdentifier(f.asBytes, f.spans, f.spans.count() + 1), QString());
}

// Real files: words taken from their own records, searched in every field, in 200 $a and in the
// 7XX names, plain and as regular expressions, against the plain reading of the records the
// directory describes.
TEST(FindRecords, CorpusFilesAgreeWithAPlainReading)
{
    CORVELLA_SKIP_WITHOUT_CORPUS();
    const QDir dir(QStringLiteral(CORVELLA_CORPUS_DIR));
    int files = 0;
    qsizetype compared = 0;
    for (const QString &name : dir.entryList(QDir::Files)) {
        // Markdown files in the folder hold no records.
        if (name.endsWith(u".md"))
            continue;
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The encoding is told by the file's name; names without "cp1251" are read as UTF-8.
        const bool cp1251 = name.contains(u"cp1251");
        const QString text = cp1251 ? QStringDecoder("windows-1251").decode(bytes) : QStringDecoder(QStringDecoder::Utf8).decode(bytes);
        SpanList spans;
        SplitRecords(text, spans);
        const QStringList records = RecordTexts(text);
        // Words of four letters and more from the first readable records.
        QStringList words;
        for (const QString &record : records) {
            const auto fields = ReadByDirectory(record);
            if (!fields)
                continue;
            for (const Field &field : *fields) {
                // The Unicode option makes \W see Cyrillic letters as letters; without it they
                // would act as separators and no Russian word would be left. The words are stored
                // in capitals, so the search has to fold them to find them again.
                for (const QString &word : field.data.split(QRegularExpression(QStringLiteral("[\\W\\d_]+"), QRegularExpression::UseUnicodePropertiesOption)))
                    if (word.size() >= 4 && words.size() < 4 && !words.contains(word))
                        words.append(word.toUpper());
            }
            if (words.size() >= 4)
                break;
        }
        // Added for each file, so that one without suitable words is still searched at least for
        // this.
        words.append(QStringLiteral("the"));
        ++files;
        const FileText asBytes = HeldAsBytes(bytes);
        NeverStop stop;
        for (const QString &word : std::as_const(words)) {
            // The cases below hold bare pointers into query and pattern, so both arrays must be
            // named variables that live as long as the cases.
            const QByteArray query = word.toUtf8();
            // The first three letters at a word boundary, so the regular expression also finds
            // longer words with the same beginning.
            const QByteArray pattern = QStringLiteral("\\b%1").arg(word.left(3)).toUtf8();
            const Case cases[] = {{query.constData(), "", false, false}, {query.constData(), "200$a", false, false},
                                  {query.constData(), "7XX$a", false, false}, {pattern.constData(), "", true, false}};
            for (const Case &c : cases) {
                SCOPED_TRACE(name.toStdString() + ": " + c.query + " in \"" + c.scope + "\"");
                // Records the plain reading could not follow have no reference answer. Hits among
                // them are dropped below before the comparison, while a hit in a readable record
                // still has to agree.
                std::set<qsizetype> unread;
                const std::vector<qsizetype> want = expected(records, c, &unread);
                const SearchQuery searchQuery = SearchQuery::parse(QString::fromUtf8(c.query), QString::fromUtf8(c.scope), c.regex);
                ASSERT_TRUE(searchQuery.isValid());
                std::vector<qsizetype> found;
                for (qsizetype number : FindAllRecords(searchQuery, FileText(text), spans, stop)) {
                    if (!unread.count(number))
                        found.push_back(number);
                }
                EXPECT_EQ(found, want);
                // Counts the records that were really compared, so the check at the end fails if
                // nothing in the folder could be read.
                compared += qsizetype(records.size() - unread.size());
                // The bytes held with the windows-1251 table: what a cp1251 file's text is.
                if (cp1251 && !c.regex) {
                    EXPECT_EQ(FindAllRecords(searchQuery, asBytes, spans, stop), FindAllRecords(searchQuery, FileText(text), spans, stop));
                }
            }
        }
    }
    // An empty folder would otherwise pass without a single search.
    EXPECT_GT(files, 0);
    EXPECT_GT(compared, 0);
}

// The options given to a search decide which records it can read, and RecordIdentifier has to
// follow the same options, or a record would be found without its identifier, or the other way
// round.
TEST(FindRecords, ReadsEachRecordAsTheOpenReadIt)
{
    // The second record holds a stray field terminator inside 200: its directory and its
    // terminators disagree, and only reading everything reads it, through its directory. A line
    // break stands before the third, which only reading everything skips.
    const QString good = MakeRecord({{"001", "1"}, {"200", QStringLiteral("1 ") + Sf + QStringLiteral("aЁлка")}});
    const QString damaged = MakeRecord({{"001", "2"}, {"200", QStringLiteral("1 ") + Sf + QStringLiteral("aёлка") + Ft + QStringLiteral("x")}});
    const QString afterBreak = QStringLiteral("\r\n") + MakeRecord({{"001", "3"}, {"200", QStringLiteral("1 ") + Sf + QStringLiteral("aелка")}});
    const QString text = good + damaged + afterBreak;
    SpanList spans;
    SplitRecords(text, spans);
    // Fits the title in all three records, spelled "Ёлка", "ёлка" and "елка", so a record missing
    // from the result was not read.
    const SearchQuery query = SearchQuery::parse(QStringLiteral("елка"), u"200$a", false);
    NeverStop stop;
    EXPECT_EQ(FindAllRecords(query, FileText(text), spans, stop), (std::vector<qsizetype>{1}));
    const ReadOptions everything{.tolerant = true};
    // The extra parentheses keep the commas of the list from being taken as separate macro
    // arguments.
    EXPECT_EQ(FindAllRecords(query, FileText(text), spans, stop, SearchThreads::Two, everything), (std::vector<qsizetype>{1, 2, 3}));
    // Without the tolerant option the damaged record gives an empty identifier, although its field
    // 001 is intact.
    EXPECT_EQ(RecordIdentifier(FileText(text), spans, 2), QString());
    EXPECT_EQ(RecordIdentifier(FileText(text), spans, 2, everything), QStringLiteral("2"));
    EXPECT_EQ(RecordIdentifier(FileText(text), spans, 3, everything), QStringLiteral("3"));
}
