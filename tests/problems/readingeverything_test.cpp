#include "problemsopen.h"

#include <QStringEncoder>

using namespace Corvella;
using namespace Corvella::ProblemsTest;

namespace {

const QString Title = QStringLiteral("Война и мир");

// Record n of a UTF-8 file: identifier, field 100 declaring UTF-8, a Cyrillic title.
QByteArray Utf8Record(int n)
{
    return ByteRecord({{"001", "R" + QByteArray::number(n)},
                       {"100", Data100("50")},
                       {"200", QByteArray("1#") + Sf + "a" + Title.toUtf8() + ' ' + QByteArray::number(n)}});
}

QByteArray Utf8Records(int count)
{
    QByteArray bytes;
    for (int n = 1; n <= count; ++n)
        bytes += Utf8Record(n);
    return bytes;
}

// The records with a byte that no UTF-8 sequence has in the title of the middle one.
QByteArray OneBadByte(int count)
{
    QByteArray bytes = Utf8Records(count);
    const QByteArray title = Title.toUtf8() + ' ' + QByteArray::number(count / 2) + Ft;
    bytes[bytes.indexOf(title) + Title.toUtf8().size()] = '\xFF';
    return bytes;
}

// The records written the way the ISIS family exports them: lines of 80 bytes each followed by
// CR LF, "#" for the terminators, "^" for the subfield delimiter.
QByteArray IsisFramed(const QByteArray &records)
{
    QByteArray out;
    for (const QByteArray &record : records.split(Rt)) {
        if (record.isEmpty())
            continue;
        QByteArray framed = record + '#';
        framed.replace(Ft, '#');
        framed.replace(Sf, '^');
        for (qsizetype at = 0; at < framed.size(); at += 80)
            out += framed.mid(at, 80) + "\r\n";
    }
    return out;
}

const QByteArray Utf8Mark = "\xEF\xBB\xBF";

QByteArray EachWithAMark(const QByteArray &records)
{
    QByteArray out;
    for (const QByteArray &record : records.split(Rt)) {
        if (!record.isEmpty())
            out += Utf8Mark + record + Rt;
    }
    return out;
}

QString Texts(const ProblemList &problems)
{
    QStringList out;
    for (const Problem &p : problems)
        out.append(QString::number(p.record) + u' ' + ProblemKindName(p.kind) + u' ' + p.text.text());
    return out.join(u'\n');
}

} // namespace

// What reading everything makes of files whose records were hidden without a word, or read in
// the wrong character set, and what the default reading names in them.
TEST(ReadingEverything, EveryRecordIsReadOrNamedAndTheSetTheBytesSupportIsKept)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
        bool tolerant;
        // Records read into the catalogue.
        qsizetype records;
        // Keys of problem texts that must be there.
        QStringList keys;
        // The character-set list entry used; -1: any.
        int entry = -1;
    };
    const QByteArray thousand = Utf8Records(1000);
    // The last record's title long enough that the record keeps its directory and identifier
    // when its last 100 bytes are cut off.
    const QByteArray longLast = Utf8Records(999)
                                + ByteRecord({{"001", "R1000"}, {"200", QByteArray("1#") + Sf + "a" + Title.toUtf8().repeated(10)}});
    const QByteArray leaderAlone = QByteArray("00026     2200025   4500") + Ft + Rt;
    const Case cases[] = {
        {"one bad byte in UTF-8, reading everything", OneBadByte(1000), true, 1000, {"ProblemCharSetKeptUtf8"}, 1},
        {"one bad byte in UTF-8 declared windows-1251, reading everything",
         [] {
             QByteArray bytes = OneBadByte(100);
             bytes.replace(Data100("50"), Data100("89"));
             return bytes;
         }(),
         true, 100, {"ProblemCharSetChosenMostlyUtf8"}, 1},
        {"last record without its terminator", thousand.chopped(1), false, 999, {"ProblemUnterminatedRecordLeftOut"}},
        {"last record without its terminator, reading everything", thousand.chopped(1), true, 1000,
         {"ProblemUnterminatedRecordRead"}},
        {"last 100 bytes cut off", longLast.chopped(100), false, 999, {"ProblemUnterminatedRecordLeftOut"}},
        {"last 100 bytes cut off, reading everything", longLast.chopped(100), true, 1000,
         {"ProblemUnterminatedRecordRead", "ProblemRecordLengthDiffers"}},
        {"a record of a leader alone", Utf8Records(2) + leaderAlone + Utf8Record(3), false, 3, {"ProblemLeaderOnlyRecord"}},
        {"a record of a leader alone, reading everything", Utf8Records(2) + leaderAlone + Utf8Record(3), true, 3,
         {"ProblemLeaderOnlyRecord"}},
        {"an empty record", Utf8Records(2) + Rt + Utf8Record(3), false, 3, {"ProblemEmptyRecord"}},
        {"a run of empty records", Utf8Records(2) + QByteArray(5, Rt) + Utf8Record(3), true, 3, {"ProblemEmptyRecords"}},
        {"a stray byte after the last terminator", Utf8Records(3) + 'x', false, 3, {"ProblemStrayBytesAfterLastRecord"}},
        {"a stray byte after the last terminator, reading everything", Utf8Records(3) + 'x', true, 3,
         {"ProblemStrayBytesAfterLastRecord"}},
        {"exports put one after another, each with a byte-order mark, reading everything", EachWithAMark(Utf8Records(50)),
         true, 50, {"ProblemByteOrderMarksSkipped"}, 1},
        {"the ISIS framing, reading everything", IsisFramed(Utf8Records(52)), true, 52, {"ProblemIsisFramingRead"}},
    };
    for (const Case &c : cases) {
        ProblemsSession s;
        s.openTolerant(c.bytes, c.tolerant);
        const QString all = Texts(s.problems());
        EXPECT_EQ(s.session.file()->catalogue.recordCount(), c.records) << c.what << "\n" << all.toStdString();
        QStringList keys;
        for (const Problem &p : s.problems())
            keys.append(p.text.key);
        for (const QString &key : c.keys)
            EXPECT_TRUE(keys.contains(key)) << c.what << ": no " << key.toStdString() << "\n" << all.toStdString();
        if (c.entry >= 0) {
            EXPECT_EQ(s.session.charsetOptions().charSetIndex(), c.entry) << c.what;
        }
    }
}

TEST(ReadingEverything, TheKeptSetShowsTheTitlesAndNamesWhereTheBadSequenceIs)
{
    const QByteArray bytes = OneBadByte(1000);
    ProblemsSession s;
    s.openTolerant(bytes);
    const QStringList captions = s.captions();
    ASSERT_EQ(captions.size(), 1000);
    EXPECT_EQ(captions[0], QStringLiteral("R1=") + Title + QStringLiteral(" 1"));
    const Problem *kept = nullptr;
    for (const Problem &p : s.problems()) {
        if (p.text.key == QLatin1String("ProblemCharSetKeptUtf8"))
            kept = &p;
    }
    ASSERT_NE(kept, nullptr);
    // The share of well-formed sequences, the faults and the byte where the first one begins.
    EXPECT_EQ(kept->text.args[1], QStringLiteral("1"));
    EXPECT_EQ(kept->text.args[2], QString::number(bytes.indexOf('\xFF')));
}

TEST(ReadingEverything, TheRecordsMadeWholeReadTheSameAsTheFileWithoutTheFlaw)
{
    const QByteArray clean = Utf8Records(3);
    const QByteArray flawed[] = {
        clean.chopped(1),
        EachWithAMark(clean),
        IsisFramed(clean),
    };
    ProblemsSession expected;
    expected.openTolerant(clean);
    for (const QByteArray &bytes : flawed) {
        ProblemsSession s;
        s.openTolerant(bytes);
        EXPECT_EQ(s.captions(), expected.captions());
        EXPECT_EQ(s.session.file()->text.toString(), expected.session.file()->text.toString());
    }
}

TEST(ReadingEverything, EachRecordOfTheIsisFramingGivesTheOffsetOfItsFirstByteInTheFile)
{
    const QByteArray bytes = IsisFramed(Utf8Records(3));
    ProblemsSession s;
    s.openTolerant(bytes);
    const OpenedFile &file = *s.session.file();
    ASSERT_EQ(file.recordSpans.count(), 3);
    // Each record's leader begins with its length: the offsets are where the leaders stand.
    qsizetype at = 0;
    for (qsizetype record = 1; record <= 3; ++record) {
        EXPECT_EQ(file.recordByteOffset(record), at);
        const qsizetype length = bytes.mid(at, 5).toLongLong();
        at += length + (length + 79) / 80 * 2;
    }
}

TEST(ReadingEverything, AMillionEmptyRecordsAreOneLine)
{
    const QByteArray bytes = Utf8Records(1) + QByteArray(1000000, Rt) + Utf8Record(2);
    for (const bool tolerant : {false, true}) {
        ProblemsSession s;
        s.openTolerant(bytes, tolerant);
        const QList<Problem> empty = s.ofKind(ProblemKind::EmptyRecord);
        ASSERT_EQ(empty.size(), 1);
        EXPECT_EQ(empty[0].record, 2);
        EXPECT_EQ(empty[0].text.args, (QStringList{"2", "1000001", "1000000"}));
    }
}
