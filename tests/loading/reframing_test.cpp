/*
 * Checks how raw record bytes are reframed before decoding. Synthetic records are joined, damaged
 * or wrapped into lines, passed to ReframeForTolerantReading, and the resulting bytes and findings
 * are compared with a table. A separate test covers the run list in which records with byte-order
 * marks are reported.
 */
#include "loading/reframing.h"

#include "core/host.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Corvella;

namespace {

// A record of the given length: a leader that says it, a directory of one field 200 whose
// subfield delimiter is sub, the field and record terminators term and end.
QByteArray Record(qsizetype length, char term = '\x1E', char end = '\x1D', char sub = '\x1F')
{
    const qsizetype base = 24 + 12 + 1;
    // The field's length counts its own terminator, and the last 1 is the record terminator: for
    // length 100, 100 - 37 - 1 = 62.
    const qsizetype field = length - base - 1;
    const QByteArray lengthText = QByteArray::number(length).rightJustified(5, '0');
    QByteArray value = QByteArray("1#") + sub + "a";
    // Four bytes of value already stand, so length 100 adds 57 of x. A length under 43 leaves no
    // room for them, and the record would be longer than its leader says.
    value += QByteArray(field - 1 - value.size(), 'x');
    return lengthText + "nam  22" + QByteArray::number(base).rightJustified(5, '0') + "   4500" + "200"
           + QByteArray::number(field).rightJustified(4, '0') + "00000" + term + value + term + end;
}

QByteArray Lines80(const QByteArray &bytes)
{
    QByteArray out;
    // The short last line gets a line break too, so 100 bytes become 80 + 2 + 20 + 2 = 104 and the
    // next record starts on a new line.
    for (qsizetype at = 0; at < bytes.size(); at += 80)
        out += bytes.mid(at, 80) + "\r\n";
    return out;
}

} // namespace

TEST(Reframing, TolerantReadingMakesEveryRecordOfTheBytesOneOfTheText)
{
    const QByteArray a = Record(100);
    const QByteArray b = Record(170);
    const QByteArray mark = "\xEF\xBB\xBF";
    struct Case
    {
        const char *what;
        QByteArray bytes;
        // The bytes to decode; empty: unchanged.
        QByteArray made;
        // Runs are first record, counted from 1, and how many: {1, 3} is records 1 to 3.
        RecordRuns marks;
        // Offset of the record that lacks its terminator; a.size() is the second record's start.
        std::optional<qint64> unterminatedStart;
        // Stays -1 where no ISIS framing is expected.
        qsizetype isisRecords = -1;
    };
    const Case cases[] = {
        {"records as they should be", a + b, {}, {}, std::nullopt},
        {"line breaks after the last record", a + b + "\r\n", {}, {}, std::nullopt},
        {"a stray byte after the last record", a + b + "x", {}, {}, std::nullopt},
        {"a byte-order mark at the start alone", mark + a + b, {}, {}, std::nullopt},
        {"the last record without its terminator", a + b.chopped(1), a + b, {}, a.size()},
        {"the last record cut, then a line break", a + b.chopped(40) + "\r\n", a + b.chopped(40) + '\x1D' + "\r\n", {}, a.size()},
        {"no terminator at all", b.chopped(1), b, {}, 0},
        {"a mark before every record", mark + a + mark + b + mark + a, a + b + a, {{1, 3}}, std::nullopt},
        {"a mark after a line break between records", a + "\r\n" + mark + b, a + "\r\n" + b, {{2, 1}}, std::nullopt},
        {"the ISIS framing", Lines80(Record(100, '#', '#', '^')) + Lines80(Record(170, '#', '#', '^')), a + b, {}, std::nullopt, 2},
        {"the ISIS framing, the last line without its line break",
         Lines80(Record(100, '#', '#', '^')) + Lines80(Record(170, '#', '#', '^')).chopped(2), a + b, {}, std::nullopt, 2},
        {"hashes without the line breaks are not the ISIS framing", Record(100, '#', '#', '^'), Record(100, '#', '#', '^') + '\x1D', {}, 0},
    };
    const NeverStop stop;
    for (const Case &c : cases) {
        const ReframedBytes reframed = ReframeForTolerantReading(c.bytes, stop);
        EXPECT_EQ(reframed.changed, !c.made.isEmpty()) << c.what;
        if (!c.made.isEmpty()) {
            EXPECT_EQ(reframed.bytes, c.made) << c.what;
        }
        EXPECT_EQ(reframed.byteOrderMarks, c.marks) << c.what;
        EXPECT_EQ(reframed.unterminatedStart, c.unterminatedStart) << c.what;
        EXPECT_EQ(reframed.isis.has_value(), c.isisRecords >= 0) << c.what;
        // A failed EXPECT does not end the test, so an empty optional must not be read here.
        if (reframed.isis) {
            EXPECT_EQ(reframed.isis->records, c.isisRecords) << c.what;
            EXPECT_EQ(reframed.isis->lineLength, 80) << c.what;
            // Starts are offsets in the framed input: the first record's 100 bytes plus two line
            // breaks give 104, not 100.
            EXPECT_EQ(reframed.recordStarts, (std::vector<qint64>{0, 100 + 2 * 2})) << c.what;
        }
    }
}

TEST(Reframing, RunsJoinConsecutiveRecordsOnly)
{
    RecordRuns runs;
    for (const qsizetype record : {2, 3, 4, 7, 9, 10})
        AddToRuns(runs, record);
    // 2, 3, 4 join into {2, 3}; the gap before 7 and the one before 9 each start a new run.
    EXPECT_EQ(runs, (RecordRuns{{2, 3}, {7, 1}, {9, 2}}));
}
