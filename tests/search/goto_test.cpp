/*
 * Follows what a user types into "go to" until it names a record. ParseGoTo sorts the text into a
 * record number, a byte offset or an identifier without knowing the file; ResolveGoTo then checks
 * that request against a GoToFile, which answers through callbacks. RecordAtByteOffset is the
 * search by offset that such a callback can rest on. Record numbers count from 1, and an absent
 * record is an empty optional.
 */
#include "search/goto.h"

#include <gtest/gtest.h>

#include <map>

using namespace Corvella;

TEST(ParseGoTo, ReadsNumbersOffsetsAndIdentifiers)
{
    struct Row
    {
        const char16_t *typed;
        GoToRequest::Kind kind;
        qint64 number;
        const char16_t *identifier;
    };
    // Plain digits, "#" and "№" give a record number, "@" and "0x" a byte offset, and "=" forces
    // an identifier even for digits. Other text is taken as an identifier, including a number of
    // 22 digits, which does not fit in qint64. Record 0 passes here; ResolveGoTo is what refuses
    // it.
    const Row rows[] = {
        {u"125", GoToRequest::RecordNumber, 125, u""},
        {u"  125 ", GoToRequest::RecordNumber, 125, u""},
        {u"#7", GoToRequest::RecordNumber, 7, u""},
        {u"№ 7", GoToRequest::RecordNumber, 7, u""},
        {u"0", GoToRequest::RecordNumber, 0, u""},
        {u"@4096", GoToRequest::ByteOffset, 4096, u""},
        {u"@ 4096", GoToRequest::ByteOffset, 4096, u""},
        {u"@0x1000", GoToRequest::ByteOffset, 4096, u""},
        {u"0x1f", GoToRequest::ByteOffset, 31, u""},
        {u"0XFF", GoToRequest::ByteOffset, 255, u""},
        {u"=125", GoToRequest::Identifier, 0, u"125"},
        {u"= RU\\CVL\\10 ", GoToRequest::Identifier, 0, u"RU\\CVL\\10"},
        {u"RU\\CVL\\bibl\\10000", GoToRequest::Identifier, 0, u"RU\\CVL\\bibl\\10000"},
        {u"12a", GoToRequest::Identifier, 0, u"12a"},
        {u"-5", GoToRequest::Identifier, 0, u"-5"},
        {u"+5", GoToRequest::Identifier, 0, u"+5"},
        {u"0x", GoToRequest::Identifier, 0, u"0x"},
        {u"1234567890123456789012", GoToRequest::Identifier, 0, u"1234567890123456789012"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.typed).toStdString());
        const GoToRequest request = ParseGoTo(QStringView(row.typed));
        EXPECT_EQ(request.kind, row.kind);
        // The part that does not belong to the kind keeps its empty value: number is 0 for an
        // identifier, and identifier is empty for a number or an offset.
        EXPECT_EQ(request.number, row.number);
        EXPECT_EQ(request.identifier, QString::fromUtf16(row.identifier));
        EXPECT_TRUE(request.errorText.isEmpty());
    }
    // A prefix promises a certain kind, so "@12z" is an error where "12a" without a prefix is an
    // identifier. The last entry is refused for the tab inside it.
    for (const char16_t *bad : {u"", u"   ", u"#", u"#x1", u"@", u"@12z", u"@-1", u"0xfg", u"=", u"= ", u"12\t3"}) {
        SCOPED_TRACE(QString::fromUtf16(bad).toStdString());
        const GoToRequest request = ParseGoTo(QStringView(bad));
        EXPECT_EQ(request.kind, GoToRequest::Invalid);
        EXPECT_FALSE(request.errorText.isEmpty());
    }
}

TEST(ResolveGoTo, NamesTheRecordOrSaysWhyNot)
{
    // Three records of 100 bytes, identifiers A, B, C.
    const std::map<QString, qsizetype> identifiers = {{QStringLiteral("A"), 1}, {QStringLiteral("B"), 2}, {QStringLiteral("C"), 3}};
    GoToFile file;
    file.recordCount = 3;
    // Offset 199 gives 199 / 100 + 1 = 2. Offset 300 is the first past the end and belongs to no
    // record.
    file.recordAtByteOffset = [](qint64 offset) -> std::optional<qsizetype> {
        return offset >= 0 && offset < 300 ? std::optional<qsizetype>(offset / 100 + 1) : std::nullopt;
    };
    file.recordOfIdentifier = [&](const QString &id) -> std::optional<qsizetype> {
        const auto it = identifiers.find(id);
        return it == identifiers.end() ? std::nullopt : std::optional<qsizetype>(it->second);
    };
    // "0x12B" is 299, the last byte of record 3. "#" is already invalid when parsed, and
    // ResolveGoTo must still answer it with an error text.
    const std::pair<const char16_t *, std::optional<qsizetype>> rows[] = {
        {u"1", 1}, {u"3", 3}, {u"0", std::nullopt}, {u"4", std::nullopt}, {u"@0", 1}, {u"@199", 2},
        {u"0x12B", 3}, {u"@300", std::nullopt}, {u"B", 2}, {u"=C", 3}, {u"D", std::nullopt}, {u"#", std::nullopt},
    };
    for (const auto &[typed, record] : rows) {
        SCOPED_TRACE(QString::fromUtf16(typed).toStdString());
        const GoToResult result = ResolveGoTo(ParseGoTo(QStringView(typed)), file);
        EXPECT_EQ(result.record, record);
        // Either a record or an error text comes back, not both and not neither.
        EXPECT_EQ(result.errorText.isEmpty(), record.has_value());
    }
    // The message for a number that is too high names the highest one, here 3.
    EXPECT_TRUE(ResolveGoTo(ParseGoTo(u"4"), file).errorText.contains(u"3"));
}

TEST(RecordAtByteOffset, TakesTheLastRecordStartingAtOrBeforeTheOffset)
{
    // Records starting at 10, 20, 20 (an empty record) and 45; the file's records end at 60.
    const qint64 starts[] = {10, 20, 20, 45};
    const auto startOf = [&](qsizetype n) { return starts[n - 1]; };
    // Offset 20 gives record 3, not 2: of the records that share a start the last is taken, which
    // steps over the empty one. The end is exclusive, so 59 is still in record 4 and 60 in none.
    const std::pair<qint64, std::optional<qsizetype>> rows[] = {
        {0, std::nullopt}, {9, std::nullopt}, {10, 1}, {19, 1}, {20, 3}, {44, 3}, {45, 4}, {59, 4}, {60, std::nullopt},
    };
    for (const auto &[offset, record] : rows) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(RecordAtByteOffset(4, startOf, 60, offset), record);
    }
    // With no records there is no start to compare, although offset 10 lies before the end.
    EXPECT_EQ(RecordAtByteOffset(0, startOf, 60, 10), std::nullopt);
    // A load that cannot tell where records start (UTF-7).
    EXPECT_EQ(RecordAtByteOffset(4, [](qsizetype) { return qint64(-1); }, 60, 30), std::nullopt);
}
