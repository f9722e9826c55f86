// Times the record-reading core on a typical RUSMARC record: DecodeRecord in data order and
// sorted by tag (microseconds per record), and SplitRecords over a large file text.
#include "core/recorddecoder.h"
#include "core/spans.h"
#include "core/text.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

using namespace Corvella;

namespace {

using Clock = std::chrono::steady_clock;

// A record of about 1,500 characters with 25 fields in the usual RUSMARC layout: control
// fields, coded data, title, publication, notes, subjects and names; the directory lists
// the fields in data order.
QString typicalRecord()
{
    // Kept as a string rather than a QChar, so that adding the subfield code joins text.
    const QString sf{QChar(SubfieldDelimiter)};
    // Makes a field value of two indicators and then, for each subfield, the delimiter, its code
    // and its text. "0 " with subfield a "rus" gives 2 + 1 + 1 + 3 = 7 characters.
    const auto data = [&](const char *indicators, std::initializer_list<std::pair<char, const char *>> subfields) {
        QString value = QString::fromLatin1(indicators);
        for (const auto &[code, text] : subfields)
            value += sf + QChar::fromLatin1(code) + QString::fromUtf8(text);
        return value;
    };
    // The tags already ascend, with 606 twice, so the sorted timing works on ordered input. main
    // checks for exactly 25 fields, so adding or removing an entry here means changing that check
    // too.
    const std::vector<std::pair<QString, QString>> fields = {
        {"001", "RU\\NLR\\bibl\\1234567"},
        {"005", "20240115123045.0"},
        {"010", data("  ", {{'a', "978-5-17-123456-7"}, {'d', "500 р."}})},
        {"100", data("  ", {{'a', "20240115d2023    k  y0rusy0189    ca"}})},
        {"101", data("0 ", {{'a', "rus"}})},
        {"102", data("  ", {{'a', "RU"}})},
        {"105", data("  ", {{'a', "y   z   000yy"}})},
        {"106", data("  ", {{'a', "v"}})},
        {"200", data("1 ", {{'a', "Война и мир"}, {'e', "роман в четырёх томах"}, {'f', "Лев Толстой"}, {'h', "Т. 1"}})},
        {"210", data("  ", {{'a', "Москва"}, {'c', "АСТ"}, {'d', "2023"}})},
        {"215", data("  ", {{'a', "702, [2] с."}, {'c', "ил."}, {'d', "21 см"}})},
        {"225", data("1 ", {{'a', "Эксклюзивная классика"}, {'v', "Т. 1"}})},
        {"300", data("  ", {{'a', "Текст печатается по изданию: Полное собрание сочинений в 90 томах. Москва; Ленинград: Гослитиздат, 1928-1958"}})},
        {"320", data("  ", {{'a', "Библиография в примечаниях"}})},
        {"330", data("  ", {{'a', "Роман-эпопея описывает русское общество в эпоху войн против Наполеона в 1805-1812 годах. В центре повествования судьбы нескольких дворянских семей: Ростовых, Болконских, Безуховых и Курагиных; исторические события показаны через жизнь частных людей, а сражения при Шёнграбене, Аустерлице и Бородине описаны глазами их участников"}})},
        {"461", data(" 0", {{'1', "001RU\\NLR\\bibl\\1234500"}, {'1', "2001 "}, {'a', "Война и мир"}, {'v', "Т. 1"}})},
        {"606", data("1 ", {{'a', "Художественная литература"}, {'x', "Русская литература"}, {'y', "Россия"}, {'z', "19 в."}})},
        {"606", data("1 ", {{'a', "Отечественная война 1812 г."}, {'j', "Художественная литература"}})},
        {"608", data("  ", {{'a', "Романы"}, {'2', "local"}})},
        {"675", data("  ", {{'a', "821.161.1-31"}, {'v', "4"}, {'z', "rus"}})},
        {"686", data("  ", {{'a', "84(2Рос=Рус)1-44"}, {'2', "rubbk"}})},
        {"700", data(" 1", {{'a', "Толстой"}, {'b', "Л. Н."}, {'g', "Лев Николаевич"}, {'f', "1828-1910"}, {'4', "070"}})},
        {"702", data(" 1", {{'a', "Бочаров"}, {'b', "С. Г."}, {'4', "340"}})},
        {"801", data(" 0", {{'a', "RU"}, {'b', "NLR"}, {'c', "20240115"}, {'g', "RCR"}})},
        {"899", data("  ", {{'a', "NLR"}, {'b', "ОФ"}, {'j', "2023-1/1234"}, {'p', "0000123456789"}, {'x', "Поступление 2024"}})},
    };
    QString directory;
    QString dataArea;
    for (const auto &[tag, value] : fields) {
        // The length counts the field terminator, and the offset is the size of the data area
        // before this value joins it. The 19 characters of field 001 give the entry 001 0020
        // 00000, and field 005 then starts at 00020.
        const qsizetype length = value.size() + 1;
        directory += tag + PadLeft(QString::number(length), 4, u"0") + PadLeft(QString::number(dataArea.size()), 5, u"0");
        dataArea += value + QChar(FieldTerminator);
    }
    directory += QChar(FieldTerminator);
    // The data begins after the 24 characters of the leader, 25 entries of 12 characters and the
    // directory's terminator: 24 + 300 + 1 = 325. The total adds one more for the record
    // terminator.
    const qsizetype base = 24 + directory.size();
    const qsizetype total = base + dataArea.size() + 1;
    // The pieces must add up to 24 characters, 5 + 7 + 5 + 7, or the base address would point past
    // or short of the data.
    const QString leader = PadLeft(QString::number(total), 5, u"0") + QStringLiteral("nam0 22") + PadLeft(QString::number(base), 5, u"0") + QStringLiteral(" i 450 ");
    return leader + directory + dataArea + QChar(RecordTerminator);
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Best of several rounds, in microseconds per decode.
double timeDecode(RecordDecoder &decoder, const QString &record, bool noSort, qsizetype &rows)
{
    constexpr int rounds = 7;
    constexpr int perRound = 20000;
    // Larger than any real time, so the first round replaces it.
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        // The row counts go into the caller's total, which main tests at the end, so the decoding
        // has a used result and cannot be optimised away.
        for (int i = 0; i < perRound; ++i)
            rows += decoder.DecodeRecord(record, noSort);
        // The fastest round is kept because interruptions by other work can only lengthen a round.
        best = std::min(best, secondsSince(start) * 1e6 / perRound);
    }
    return best;
}

} // namespace

int main()
{
    const QString record = typicalRecord();
    NullMessageSink messages;
    RecordDecoder decoder(messages);

    // An untimed decode comes first, to check that the record built above is well formed before
    // any time is spent on measuring it.
    qsizetype rows = decoder.DecodeRecord(record, true);
    std::printf("record: %lld characters, %lld fields\n", static_cast<long long>(record.size()),
                static_cast<long long>(rows));
    if (rows != 25) {
        std::fprintf(stderr, "the benchmark record did not decode into 25 fields\n");
        return 1;
    }

    qsizetype total = 0;
    const double noSort = timeDecode(decoder, record, true, total);
    // Sorting is switched on in the decoder only after the data-order run, and the second run also
    // passes noSort as false.
    decoder.setSortByTag(true);
    const double sorted = timeDecode(decoder, record, false, total);
    std::printf("DecodeRecord, data order:   %.3f us per record\n", noSort);
    std::printf("DecodeRecord, sorted by tag: %.3f us per record\n", sorted);

    // A file text of 200 million characters: the record repeated, with a line break after
    // each record terminator as many files have.
    constexpr qsizetype targetSize = 200'000'000;
    const QString unit = record + QStringLiteral("\r\n");
    QString text;
    // The loop can pass the target by less than one unit, so room for one more unit lets the text
    // grow without being copied to a larger block.
    text.reserve(targetSize + unit.size());
    // Only whole units are appended, so the text never ends in the middle of a record.
    while (text.size() < targetSize)
        text += unit;
    SpanList recordSpans;
    double best = 1e300;
    qsizetype lines = 0;
    for (int r = 0; r < 5; ++r) {
        const auto start = Clock::now();
        lines = SplitRecords(text, recordSpans);
        best = std::min(best, secondsSince(start));
    }
    // A QString holds two bytes per character, so 200 million characters count as 0.4 GB; a best
    // round of 100 ms would print as 4 GB/s.
    const double gigabytes = double(text.size()) * 2 / 1e9;
    std::printf("SplitRecords: %lld characters, %lld records: %.1f ms, %.2f GB/s (UTF-16 bytes)\n",
                static_cast<long long>(text.size()), static_cast<long long>(lines), best * 1e3,
                gigabytes / best);
    // The exit code depends on the summed rows, which keeps the timed decodes in use.
    return total > 0 ? 0 : 1;
}
