/*
 * Generates records from fixed seeds, damages some of them, and checks what splitting, directory
 * parsing and decoding return. Expected results come from the input itself, such as terminator
 * counts and positions, or from the fields a record was built from. Each test keeps one decoder
 * for all its iterations, so the table is refilled by every decode while messages add up, and
 * message checks compare against a count taken earlier.
 */
#include "core/recorddecoder.h"
#include "recordtext.h"

#include <gtest/gtest.h>

#include <random>

using namespace Corvella;
using namespace Corvella::Test;

// Arbitrary texts and records mangled in the ways real files are (cut short, stray terminators,
// wrong leader and directory digits, huge and negative numbers) must never crash the reading
// functions, and what they produce must keep the rules of the record format.
namespace {

// The same seed repeats the same engine sequence, so a failing iteration can be run again. The
// distribution's mapping is left to the standard library, so another library may produce other
// records.
class Random
{
public:
    explicit Random(unsigned seed) : m_engine(seed) {}
    // Gives 0 to n - 1, both included. n must be at least 1, because the distribution needs its
    // lower bound not above its upper one.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_engine); }
    // below(100) gives 0 to 99, so chance(30) holds for 0 to 29, chance(0) never and chance(100)
    // always.
    bool chance(int percent) { return below(100) < percent; }
    // Returns a reference into the given vector, which must not be empty. A temporary vector may
    // be passed only if the result is used within the same expression.
    template<typename T>
    const T &pick(const std::vector<T> &items) { return items[size_t(below(int(items.size())))]; }

private:
    std::mt19937 m_engine;
};

// "700" stands twice to make repeated tags likelier, which exercises the order of equal tags.
// "2;0" holds the separator of the directory's text lines, and " 1 " needs trimming.
const std::vector<QString> Tags = {"001", "005", "010", "100", "101", "200", "210", "215", "300", "461",
                                   "606", "700", "700", "701", "801", "a01", "A01", "99", " 1 ", "2;0"};
// These are cut or filled with spaces to the width of the place they overwrite: "99999" becomes
// "9999" in a four-character length.
const std::vector<QString> Numbers = {"99999", "00000", "-0001", "-9999", "$FFFF", "0x7FF", "00abc",
                                      "     ", "12345", "00024", "00025", "+0030", "9999",  "-1",    "x"};

QChar randomCharacter(Random &random)
{
    // The null character inside the literal is a wanted choice. Only the terminating null that the
    // compiler adds is left out, by the - 1 on the array size.
    static const char16_t alphabet[] = u"0123456789 ;_-$xaAbZ#\r\n\x1D\x1E\x1F\x00\u0416\u00DF";
    return QChar(alphabet[random.below(int(std::size(alphabet)) - 1)]);
}

QString randomText(Random &random, int maxLength)
{
    QString text;
    // The + 1 makes maxLength itself possible, and 0 gives an empty text.
    const int length = random.below(maxLength + 1);
    for (int i = 0; i < length; ++i)
        text += randomCharacter(random);
    return text;
}

// Makes 0 to 11 fields. About 70% get subfields or at least that shape, 24% a plain text such as
// "v3", and 6% stay empty. The index in the plain text tells repeated tags apart.
std::vector<TestField> randomFields(Random &random)
{
    std::vector<TestField> fields;
    const int count = random.below(12);
    for (int i = 0; i < count; ++i) {
        QString value;
        if (random.chance(70)) {
            // One in five of these values lacks the two leading characters, so with no subfields
            // drawn it is empty as well.
            value = random.chance(80) ? QStringLiteral("1 ") : QString();
            const int subfields = random.below(4);
            for (int s = 0; s < subfields; ++s)
                {
                value += QChar(SubfieldDelimiter);
                value += QChar(u'a' + random.below(3));
                value += QStringLiteral("x").repeated(random.below(6));
            }
        } else if (random.chance(80)) {
            value = QStringLiteral("v%1").arg(i);
        }
        fields.emplace_back(random.pick(Tags), value);
    }
    return fields;
}

// Shuffles 0 to n - 1 by swapping each place, from the last down, with one at or before it. For n
// = 3, place 2 swaps with 0 to 2, then place 1 with 0 or 1. n = 0 gives an empty order.
std::vector<int> randomOrder(Random &random, int n)
{
    std::vector<int> order;
    for (int i = 0; i < n; ++i)
        order.push_back(i);
    for (int i = n - 1; i > 0; --i)
        std::swap(order[size_t(i)], order[size_t(random.below(i + 1))]);
    return order;
}

// One of the ways real records go wrong.
void mangle(Random &random, QString &record)
{
    // An index of an existing character, or 0 for an empty record, which an earlier mangling can
    // leave behind. Evaluated anew at each call, so it follows the record's current size.
    const auto position = [&] { return record.isEmpty() ? 0 : random.below(int(record.size())); };
    switch (random.below(7)) {
    case 0: // cut short or cut in front
        if (random.chance(50))
            record.truncate(position());
        else
            record.remove(0, position());
        break;
    case 1: // a stray terminator or delimiter
        record.insert(position(), QChar(random.pick(std::vector<char16_t>{RecordTerminator, FieldTerminator, SubfieldDelimiter})));
        break;
    case 2: // leader positions 13 to 17
        // Index 12 is position 13. The size check keeps the replacement inside the record, and the
        // filled number is exactly 5 wide, so the record's length stays the same.
        if (record.size() >= 17)
            record.replace(12, 5, random.pick(Numbers).leftJustified(5, u' ', true));
        break;
    case 3: // a directory entry's length or start, or its tag
        // 36 is the 24-character leader plus one 12-character entry, so below() gets at least 1.
        // With 60 characters there are 3 choices, starting at 24, 36 or 48. The count comes from
        // the whole record, so the place may also lie in the field data.
        if (record.size() >= 36) {
            const int entry = 24 + 12 * random.below(int((record.size() - 24) / 12));
            const int part = random.below(3);
            // An entry is a tag of 3, a length of 4 and a start of 5 characters, hence the offsets
            // 0, 3 and 7.
            const int offset = part == 0 ? 0 : (part == 1 ? 3 : 7);
            const int width = part == 0 ? 3 : (part == 1 ? 4 : 5);
            if (entry + offset + width <= record.size())
                record.replace(entry + offset, width, random.pick(part == 0 ? Tags : Numbers).leftJustified(width, u' ', true));
        }
        break;
    case 4: // a character removed
        if (!record.isEmpty())
            record.remove(position(), 1);
        break;
    case 5: // a line break in front, as after the previous record
        record.prepend(QStringLiteral("\r\n"));
        break;
    default: // a random piece inserted
        record.insert(position(), randomText(random, 8));
        break;
    }
}

qsizetype countOf(QStringView text, char16_t c)
{
    return text.count(QChar(c));
}

// The span rules: a span covers P + 1 to Q, its terminator at Q + 1, P the previous one.
void checkSpans(QStringView text, const SpanList &list, char16_t terminator, bool records)
{
    // The first field terminator closes the directory, so field spans begin after it. In "ab^cd^",
    // with ^ as terminator, it is at index 2 and the only span has p = 3 and q = 5, covering
    // positions 4 to 5.
    qsizetype previous = records ? 0 : text.indexOf(QChar(terminator)) + 1;
    for (qsizetype i = 0; i < list.count(); ++i) {
        const Span &s = list.span(i);
        ASSERT_EQ(s.p, previous);
        ASSERT_LE(s.p, s.q);
        ASSERT_LT(s.q, text.size());
        ASSERT_EQ(text[s.q], QChar(terminator));
        ASSERT_EQ(CopyRange(text, s.p + 1, s.q).indexOf(QChar(terminator)), -1);
        const QString line = list.line(i);
        // The line for the first record shows "_" in place of its 0.
        ASSERT_EQ(line, ((records && i == 0) ? QStringLiteral("_") : QString::number(s.p)) + QStringLiteral(" ; ") + QString::number(s.q));
        previous = s.q + 1;
    }
}

void checkDirectory(QStringView record, const DirectoryList &list)
{
    const int base = BaseAddress(RecordLeader(record));
    // A base address of 24 or less leaves no room for entries after the leader, and one past the
    // record's end cannot be used, so both must give an empty list.
    if (base <= 24 || base > record.size()) {
        ASSERT_TRUE(list.isEmpty());
        return;
    }
    // The division drops the directory's terminator: base 61 leaves 37 characters, which make 3
    // entries.
    ASSERT_LE(list.count(), (base - 24) / 12);
    for (qsizetype i = 0; i < list.count(); ++i) {
        const DirectoryList::Entry &e = list.entry(i);
        ASSERT_FALSE(e.tag.isEmpty());
        ASSERT_EQ(Trim(e.tag), e.tag);
        ASSERT_LE(e.tag.size(), 3);
        const QString line = list.line(i);
        // Both numbers filled to 10 digits (a minus sign stands after the zeros), then the tag.
        ASSERT_EQ(line, PadLeft(QString::number(e.start), 10, u"0") + u';' + PadLeft(QString::number(e.length), 10, u"0")
                            + u';' + e.tag.toString());
        ASSERT_EQ(line.indexOf(u';'), 10);
        ASSERT_EQ(line.indexOf(u';', 11), 21);
        // A negative start is filled to a text like "00000000-1", which does not read back as a
        // number, so only the others are compared.
        if (e.start >= 0) {
            ASSERT_EQ(ToIntDef(NthToken(line, 1, u";", true), -99999), e.start);
        }
    }
}

// rows is what the decode returned, and messagesBefore the message count just before it. Call it
// right after that decode, since the table, spans and directory in d belong to the latest record.
void checkDecoded(QStringView record, Decoder &d, qsizetype rows, bool sorted, qsizetype messagesBefore)
{
    const FieldTable &table = d.table;
    ASSERT_EQ(table.fieldCount(), rows);
    // Row 0 holds the titles, and a table without fields still has one blank row.
    ASSERT_EQ(table.rowCount(), rows == 0 ? 2 : rows + 1);
    if (rows == 0) {
        // Rejected exactly when the record text was not empty and the counts differ.
        SpanList spans;
        DirectoryList directory;
        const bool differ = !record.isEmpty() && SplitFields(record, spans) != ParseDirectory(record, directory);
        ASSERT_EQ(d.messages.messages.size(), messagesBefore + (differ ? 1 : 0));
        return;
    }
    ASSERT_EQ(d.messages.messages.size(), messagesBefore);
    // As many rows as field spans, less the entries whose tag holds no token.
    qsizetype named = 0;
    // Token 3 of a line is the tag up to any ";" in it, so "2;0" counts by its "2". An entry with
    // a blank token has a span but no row.
    for (qsizetype i = 0; i < d.directory.count(); ++i)
        named += Trim(NthToken(d.directory.line(i), 3, u";", true)).isEmpty() ? 0 : 1;
    ASSERT_EQ(d.spans.count(), d.directory.count());
    ASSERT_EQ(rows, named);
    for (qsizetype r = 1; r <= rows; ++r) {
        const FieldTable::Row &row = table.row(r);
        // The value is exactly the text between its two field terminators.
        ASSERT_EQ(record[row.p - 1], QChar(FieldTerminator));
        ASSERT_LT(row.q, record.size());
        ASSERT_EQ(record[row.q], QChar(FieldTerminator));
        ASSERT_EQ(row.value, record.sliced(row.p, row.q - row.p));
        ASSERT_EQ(row.value.indexOf(QChar(FieldTerminator)), -1);
        ASSERT_EQ(table.cell(FieldTable::ValF, r), row.value.toString());
        ASSERT_EQ(table.cell(FieldTable::N1, r), QString::number(row.p));
        ASSERT_FALSE(Trim(table.cell(FieldTable::CodeF, r)).isEmpty());
        ASSERT_TRUE(table.cell(FieldTable::ValArtDir, r).isEmpty());
        if (r == 1)
            continue;
        const FieldTable::Row &previous = table.row(r - 1);
        // Unsorted rows count as equal, so the check below then demands data order for the whole
        // table. Sorted rows need it only among equal tags.
        const int order = sorted ? CompareText(previous.tag, row.tag, true) : 0;
        ASSERT_LE(order, 0);
        if (order == 0) {
            ASSERT_LT(previous.p, row.p) << "equal tags keep their data order";
        }
    }
}

} // namespace

TEST(RandomInput, ReadingFunctionsKeepTheirRules)
{
    // All draws come from this one generator, so an added or removed draw changes every record
    // after it.
    Random random(20240115);
    Decoder d;
    for (int iteration = 0; iteration < 4000; ++iteration) {
        SCOPED_TRACE("iteration " + std::to_string(iteration));
        // Well-formed records, some mangled, joined into a file text; or random text.
        QString text;
        std::vector<QString> records;
        if (random.chance(15)) {
            text = randomText(random, 200);
            // Random text also goes to the field checks whole, even when it holds no record
            // terminator.
            records.push_back(text);
        } else {
            const int count = 1 + random.below(3);
            for (int i = 0; i < count; ++i) {
                const std::vector<TestField> fields = randomFields(random);
                QString record = WellFormedRecord(fields, randomOrder(random, int(fields.size())), random.chance(80));
                const int mangles = random.chance(60) ? 1 + random.below(3) : 0;
                for (int m = 0; m < mangles; ++m)
                    mangle(random, record);
                records.push_back(record);
                text += record;
                if (random.chance(30))
                    text += QStringLiteral("\r\n");
            }
        }

        SpanList recordSpans;
        // Text after the last terminator is no record, so the count equals the number of
        // terminators.
        ASSERT_EQ(SplitRecords(text, recordSpans), countOf(text, RecordTerminator));
        checkSpans(text, recordSpans, RecordTerminator, true);
        ASSERT_EQ(FirstRecordText(text).toString(),
                  text.indexOf(QChar(RecordTerminator)) > 0 ? text.left(text.indexOf(QChar(RecordTerminator))) : QString());

        // Each record as the catalogue cuts it, and as it was built.
        for (qsizetype i = 0; i < recordSpans.count(); ++i)
            records.push_back(CopyRange(text, recordSpans.span(i).p + 1, recordSpans.span(i).q + 1).toString());
        for (const QString &record : records) {
            SpanList fieldSpans;
            // The first terminator ends the directory and each later one a field: three give 2
            // spans. With none the difference would be -1, hence the lower limit.
            ASSERT_EQ(SplitFields(record, fieldSpans), std::max<qsizetype>(0, countOf(record, FieldTerminator) - 1));
            checkSpans(record, fieldSpans, FieldTerminator, false);
            DirectoryList directory;
            ParseDirectory(record, directory);
            checkDirectory(record, directory);
            for (bool noSort : {true, false}) {
                // Taken before each decode, because messages from earlier records stay in the
                // list.
                const qsizetype before = d.messages.messages.size();
                const qsizetype rows = d.decoder.DecodeRecord(record, noSort);
                checkDecoded(record, d, rows, !noSort, before);
            }
        }
    }
    // The generator made both decodable and rejected records.
    EXPECT_GT(d.messages.messages.size(), 100);
}

// Builds records without damage and expects the exact fields back, first in data order, then
// sorted by tag.
TEST(RandomInput, WellFormedRecordsDecodeIntoTheirFields)
{
    Random random(7);
    Decoder d;
    for (int iteration = 0; iteration < 2000; ++iteration) {
        SCOPED_TRACE("iteration " + std::to_string(iteration));
        std::vector<TestField> fields = randomFields(random);
        // Tags that make no directory line or split at ";" are for the mangling test.
        std::erase_if(fields, [](const TestField &f) { return f.first.contains(u';') || f.first.trimmed().isEmpty(); });
        // Directory tags are trimmed when read, so " 1 " must be expected as "1".
        for (auto &f : fields)
            f.first = f.first.trimmed();
        const QString record = WellFormedRecord(fields, randomOrder(random, int(fields.size())), random.chance(50));
        ASSERT_EQ(d.decoder.DecodeRecord(record, true), qsizetype(fields.size()));
        std::vector<TestField> decoded;
        for (qsizetype r = 1; r <= d.table.fieldCount(); ++r)
            decoded.emplace_back(d.table.row(r).tag.toString(), d.table.row(r).value.toString());
        // Unsorted rows follow the data, so the fields return in their own order whatever order
        // was drawn for the record.
        ASSERT_EQ(decoded, fields);

        ASSERT_EQ(d.decoder.DecodeRecord(record, false), qsizetype(fields.size()));
        // The expected list needs a stable sort: two "700" fields must keep their data order, as
        // the decoder's rows do.
        std::stable_sort(fields.begin(), fields.end(), [](const TestField &a, const TestField &b) {
            return CompareText(a.first, b.first, true) < 0;
        });
        decoded.clear();
        for (qsizetype r = 1; r <= d.table.fieldCount(); ++r)
            decoded.emplace_back(d.table.row(r).tag.toString(), d.table.row(r).value.toString());
        ASSERT_EQ(decoded, fields);
    }
    EXPECT_TRUE(d.messages.messages.isEmpty());
}
