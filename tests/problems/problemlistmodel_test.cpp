/*
 * Checks the table model that shows a list of problems, and the CSV file saved from it. Four
 * sample rows go into the model and come back by three paths: cell by cell through data(), as
 * tab-separated text for copying, and as CSV written to a device or a file. The rows hold the
 * awkward values on purpose: no record number, no offset, an offset past 32 bits, commas, quotes,
 * a tab and a line break. Separate lists cover formulas, long identifiers, a million rows and
 * lines that stand for a run of records.
 */
#include "core/error.h"
#include "problems/problemlistmodel.h"
#include "../writetargets.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSignalSpy>

#include "support/modelwarnings.h"

#include <gtest/gtest.h>

using namespace Corvella;

namespace {

using Corvella::Test::KindAt;
using Corvella::Test::SpecialTarget;
using Corvella::Test::SpecialTargets;
using Corvella::Test::WarningCollector;

// The key is what setTextPatterns goes by: a test that gives another pattern for "TestMismatch"
// changes the text of rows already in the model, because key, pattern and values are kept apart
// until a cell is read.
const UserTextPattern Mismatch{"TestMismatch", u"Поля справочника: %1, поля данных: %2"};
// Has no placeholders, but its comma forces quotes around the cell in CSV.
const UserTextPattern WholeFile{"TestWholeFile", u"Файл в UTF-8, прочитан как windows-1251"};

// Tests address these rows by index, so their order matters. Rows 0 and 2 belong to record 3, row
// 3 to record 7, and row 1, with record 0 and offset -1, to the file as a whole: two distinct
// records have problems. The last offset is 2^32, the first value that does not fit 32 bits.
ProblemList sampleList()
{
    return {
        {3, 1200, QStringLiteral("RU\\NLR\\1"), QStringLiteral("995"), ProblemKind::DirectoryMismatch, Mismatch.with({"12", "13"})},
        {0, -1, QString(), QString(), ProblemKind::CharacterSet, WholeFile.with()},
        {3, 1200, QStringLiteral("RU\\NLR\\1"), QString(), ProblemKind::NotInTree, Mismatch.with({"a,b", "say \"x\"\tand\nmore"})},
        {7, 0x1'0000'0000LL, QString(), QString(), ProblemKind::BytesBetweenRecords, WholeFile.with()},
    };
}

// Asks the model the way a view does. An invalid QVariant also turns into an empty string here, so
// an expected QString() covers both no value and an empty one.
QString cell(const ProblemListModel &model, int row, int column, int role = Qt::DisplayRole)
{
    return model.data(model.index(row, column), role).toString();
}

} // namespace

TEST(ProblemListModel, PassesTheModelTesterAcrossResetsAndTextChanges)
{
    // In Warning mode the tester logs what it finds and does not fail the test. The collector is
    // declared first so that it outlives the tester and is there for its first checks; the last
    // expectation turns a logged warning into a failure.
    WarningCollector collector;
    ProblemListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);

    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), ProblemListModel::ColumnCount);
    model.setProblems(sampleList());
    EXPECT_EQ(model.rowCount(), 4);
    // One name and one title are fewer than the model has kinds and columns, so short lists must
    // be accepted. None of these three setters may reset the model: the three resets counted below
    // are the three setProblems calls, the empty list included.
    model.setKindNames({QStringLiteral("Lists differ")});
    model.setTextPatterns({{QStringLiteral("TestMismatch"), QStringLiteral("directory %1, data %2")}});
    model.setColumnTitles({QStringLiteral("Record")});
    model.setProblems({});
    EXPECT_EQ(model.rowCount(), 0);
    model.setProblems(sampleList());

    // One reset a list, never single rows.
    EXPECT_EQ(resets.count(), 3);
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_TRUE(collector.warnings.isEmpty()) << collector.warnings.join(u'\n').toStdString();
}

TEST(ProblemListModel, CellsShowNumbersOffsetsKindsAndTextsInTheInterfaceLanguage)
{
    ProblemListModel model;
    model.setProblems(sampleList());

    EXPECT_EQ(cell(model, 0, ProblemListModel::Record), QStringLiteral("3"));
    EXPECT_EQ(cell(model, 0, ProblemListModel::ByteOffset), QStringLiteral("1200"));
    EXPECT_EQ(cell(model, 0, ProblemListModel::Identifier), QStringLiteral("RU\\NLR\\1"));
    EXPECT_EQ(cell(model, 0, ProblemListModel::Tag), QStringLiteral("995"));
    EXPECT_EQ(cell(model, 0, ProblemListModel::Kind), QStringLiteral("Списки не равны"));
    EXPECT_EQ(cell(model, 0, ProblemListModel::Text), QStringLiteral("Поля справочника: 12, поля данных: 13"));
    // A finding about the whole file has no record number and no offset.
    EXPECT_EQ(cell(model, 1, ProblemListModel::Record), QString());
    EXPECT_EQ(cell(model, 1, ProblemListModel::ByteOffset), QString());
    EXPECT_EQ(cell(model, 1, ProblemListModel::Kind), QStringLiteral("Кодировка"));
    // Offsets beyond 4 GiB are not cut to 32 bits.
    EXPECT_EQ(cell(model, 3, ProblemListModel::ByteOffset), QStringLiteral("4294967296"));
    EXPECT_EQ(model.headerData(ProblemListModel::Record, Qt::Horizontal).toString(), QStringLiteral("Запись"));
    EXPECT_EQ(model.recordsWithProblems(), 2);
    // In record order or not, each record counts once.
    ProblemList reversed = sampleList();
    // The record numbers now run 7, 3, 0, 3. A count that relied on rising numbers would go wrong
    // here.
    std::reverse(reversed.begin(), reversed.end());
    model.setProblems(reversed);
    EXPECT_EQ(model.recordsWithProblems(), 2);
    model.setProblems(sampleList());

    // An offset the problem does not tell comes from the open's record offsets, for a record.
    ProblemList unknown = sampleList();
    unknown[0].byteOffset = -1;
    model.setProblems(unknown);
    EXPECT_EQ(cell(model, 0, ProblemListModel::ByteOffset), QString());
    // A negative result means that the offset is not known. Row 1 has record 0, so its cell stays
    // empty with or without this lookup.
    model.setByteOffsetOf([](qsizetype record) { return record == 3 ? 777 : -1; });
    EXPECT_EQ(cell(model, 0, ProblemListModel::ByteOffset), QStringLiteral("777"));
    EXPECT_EQ(cell(model, 1, ProblemListModel::ByteOffset), QString()) << "a finding about the whole file has none";
    model.setByteOffsetOf({});
    model.setProblems(sampleList());

    // English texts where the translation gives them; the Russian ones stay where it does not.
    model.setTextPatterns({{QStringLiteral("TestMismatch"), QStringLiteral("directory %1, data %2")}});
    QStringList kinds = ProblemListModel::defaultKindNames();
    // The numeric value of a ProblemKind is the index of its name, so the enum and the list of
    // names must keep the same order. An empty entry, as for CharacterSet below, falls back to the
    // Russian default.
    kinds[int(ProblemKind::DirectoryMismatch)] = QStringLiteral("Directory and data differ");
    kinds[int(ProblemKind::CharacterSet)].clear();
    model.setKindNames(kinds);
    model.setColumnTitles({QStringLiteral("Record"), QStringLiteral("Offset")});
    EXPECT_EQ(cell(model, 0, ProblemListModel::Text), QStringLiteral("directory 12, data 13"));
    EXPECT_EQ(cell(model, 0, ProblemListModel::Kind), QStringLiteral("Directory and data differ"));
    EXPECT_EQ(cell(model, 1, ProblemListModel::Kind), QStringLiteral("Кодировка"));
    EXPECT_EQ(cell(model, 1, ProblemListModel::Text), QStringLiteral("Файл в UTF-8, прочитан как windows-1251"));
    EXPECT_EQ(model.headerData(ProblemListModel::ByteOffset, Qt::Horizontal).toString(), QStringLiteral("Offset"));
    EXPECT_EQ(model.headerData(ProblemListModel::Text, Qt::Horizontal).toString(), QStringLiteral("Описание"));
}

TEST(ProblemListModel, ALongIdentifierIsCutInItsCellAndWholeInTheTipAndTheCopies)
{
    const QString longId = QString(10000, u'Щ');
    ProblemList list = sampleList();
    list[0].identifier = longId;
    ProblemListModel model;
    model.setProblems(list);

    // Only the display role cuts. The ellipsis comes on top of the limit, so the cell is
    // ShownIdentifierLength + 1 characters long.
    const QString shown = cell(model, 0, ProblemListModel::Identifier);
    EXPECT_EQ(shown, longId.left(ProblemListModel::ShownIdentifierLength) + u'…');
    EXPECT_EQ(cell(model, 0, ProblemListModel::Identifier, Qt::ToolTipRole), longId);
    EXPECT_EQ(model.cellText(0, ProblemListModel::Identifier), longId);
    EXPECT_TRUE(model.rowsAsTabText({0}).contains(longId));
    // A short one is shown whole.
    EXPECT_EQ(cell(model, 2, ProblemListModel::Identifier), QStringLiteral("RU\\NLR\\1"));
}

// The tab and the line break inside row 2's text each become a space, since either would shift the
// columns or split the row when pasted. Quotes stay single because this is not CSV. An empty tag
// still leaves its two tabs side by side, so a line keeps six cells, and the last line ends with a
// break too.
TEST(ProblemListModel, CopiedRowsAreTabSeparatedLinesWithoutBreaksInsideCells)
{
    ProblemListModel model;
    model.setProblems(sampleList());
    // In the order asked for; rows outside the list are left out.
    EXPECT_EQ(model.rowsAsTabText({2, 0, 99}),
              QStringLiteral("3\t1200\tRU\\NLR\\1\t\tНет в дереве\tПоля справочника: a,b, поля данных: say \"x\" and more\n"
                             "3\t1200\tRU\\NLR\\1\t995\tСписки не равны\tПоля справочника: 12, поля данных: 13\n"));
    EXPECT_EQ(model.rowsAsTabText({}), QString());
}

TEST(ProblemListModel, CsvHasTitlesQuotesWhereNeededAndCrLfLines)
{
    ProblemListModel model;
    model.setProblems(sampleList());
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(model.writeCsv(buffer));
    const QByteArray bytes = buffer.data();
    // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding. It takes
    // three bytes, which mid(3) drops before the text is compared.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6) << text.toStdString(); // titles, four rows, the empty rest
    EXPECT_EQ(lines[0], QStringLiteral("Запись,Смещение,Идентификатор,Поле,Вид,Описание"));
    EXPECT_EQ(lines[1], QStringLiteral("3,1200,RU\\NLR\\1,995,Списки не равны,\"Поля справочника: 12, поля данных: 13\""));
    EXPECT_EQ(lines[2], QStringLiteral(",,,,Кодировка,\"Файл в UTF-8, прочитан как windows-1251\""));
    // A break inside a quoted cell stays: the CSV reader keeps it inside the cell.
    EXPECT_EQ(lines[3], QStringLiteral("3,1200,RU\\NLR\\1,,Нет в дереве,\"Поля справочника: a,b, поля данных: say \"\"x\"\"\tand\nmore\""));
    EXPECT_EQ(lines[4], QStringLiteral("7,4294967296,,,Байты между записями,\"Файл в UTF-8, прочитан как windows-1251\""));
    EXPECT_EQ(lines[5], QString());

    // A device that takes nothing fails the write.
    QBuffer closed;
    // This buffer was not opened, so its write() fails and writeCsv has to pass that on as false.
    EXPECT_FALSE(model.writeCsv(closed));
}

// Spreadsheet programs evaluate a cell that begins with one of these characters even when it is
// quoted. The apostrophe goes in front first, then the cell is quoted and its inner quotes are
// doubled: +1+1 becomes "'+1+1".
TEST(ProblemListModel, CsvCellsThatWouldStartAFormulaAreQuotedTextWithALeadingApostrophe)
{
    struct Case
    {
        QString identifier;
        QString cell;
    };
    // A case's index is its row in the model and, plus one for the titles, its line in the CSV.
    // The last check of the test relies on +1+1 being row 1.
    const Case cases[] = {
        {QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"), QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"")},
        {QStringLiteral("+1+1"), QStringLiteral("\"'+1+1\"")},
        {QStringLiteral("-2+3"), QStringLiteral("\"'-2+3\"")},
        {QStringLiteral("@SUM(A1:A9)"), QStringLiteral("\"'@SUM(A1:A9)\"")},
        {QStringLiteral("\t=1+1"), QStringLiteral("\"'\t=1+1\"")},
        {QStringLiteral("\r=1+1"), QStringLiteral("\"'\r=1+1\"")},
        // Inside the text, or after a blank, nothing starts a formula.
        {QStringLiteral("RU\\=1"), QStringLiteral("RU\\=1")},
        {QStringLiteral(" =1+1"), QStringLiteral(" =1+1")},
        {QStringLiteral("a,=b"), QStringLiteral("\"a,=b\"")},
    };
    ProblemList list;
    for (const Case &c : cases)
        list.append({1, -1, c.identifier, QString(), ProblemKind::NotInTree, WholeFile.with()});
    ProblemListModel model;
    model.setProblems(list);
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(model.writeCsv(buffer));
    const QString text = QString::fromUtf8(buffer.data().mid(3));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), qsizetype(std::size(cases)) + 2) << text.toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].identifier.toStdString());
        EXPECT_EQ(lines[qsizetype(i) + 1], QStringLiteral("1,,%1,,Нет в дереве,\"Файл в UTF-8, прочитан как windows-1251\"").arg(cases[i].cell));
    }
    // The copied rows are tab-separated text, not CSV: they keep the identifier as it is.
    EXPECT_EQ(model.rowsAsTabText({1}).section(u'\t', 2, 2), QStringLiteral("+1+1"));
}

TEST(SaveProblemsCsv, WritesARegularFileAndRefusesTheRecordsFileByAnyNameAndSpecialFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ProblemListModel model;
    model.setProblems(sampleList());
    const QString records = dir.filePath(QStringLiteral("records.iso"));
    {
        // The inner scope closes the file, so its bytes are on disk before the links are made and
        // the content is read back.
        QFile file(records);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("records");
    }
    const QString symlink = dir.filePath(QStringLiteral("symlink.iso"));
    ASSERT_TRUE(QFile::link(records, symlink));
    const QString hardLink = dir.filePath(QStringLiteral("hardlink.iso"));
    // A hard link is a second name for the same data and does not point back to the first path.
    // Resolving paths cannot reveal it; the files themselves have to be compared.
    ASSERT_TRUE(Corvella::Test::MakeHardLink(records, hardLink));
    const auto failure = [&](const QString &path) -> std::optional<Error> {
        try {
            SaveProblemsCsv(model, path, records);
        } catch (const Error &error) {
            return error;
        }
        return std::nullopt;
    };

    const QString saved = dir.filePath(QStringLiteral("records-problems.csv"));
    EXPECT_FALSE(failure(saved).has_value());
    QFile csv(saved);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().count("\r\n"), 5);

    for (const QString &path : {records, symlink, hardLink}) {
        SCOPED_TRACE(path.toStdString());
        const std::optional<Error> refused = failure(path);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->message().key, u"SaveOntoRecordsFile");
        EXPECT_EQ(refused->text(), QStringLiteral("Список замечаний не записывается поверх файла записей: \"%1\"").arg(path));
        // Read again after each refusal: a save that opened the target for writing before
        // comparing it would already have emptied the records.
        QFile file(records);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "records");
    }

    // The outer key is the same for these targets; the nested reason tells them apart.
    for (const SpecialTarget &target : SpecialTargets(dir.path())) {
        SCOPED_TRACE(target.label.toStdString());
        const std::optional<Error> refused = failure(target.path);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->message().key, u"CannotWriteFile");
        ASSERT_TRUE(refused->reason().has_value());
        EXPECT_EQ(refused->reason()->key, target.reason);
        // A special file replaced here stops the table before /dev/null's turn.
        ASSERT_EQ(KindAt(target.path), target.kind);
    }
}

TEST(ProblemListModel, AMillionRowsAreSharedNotCopiedAndCountedOnce)
{
    ProblemList list;
    list.reserve(1'000'000);
    const UserText text = Mismatch.with({"1", "2"});
    // Two rows for each record: rows 0 and 1 give record 1, and row 999,999 gives 999,999 / 2 + 1
    // = 500,000 with offset 9,999,990.
    for (qsizetype i = 0; i < 1'000'000; ++i)
        list.append({i / 2 + 1, i * 10, QString(), QString(), ProblemKind::DirectoryMismatch, text});
    ProblemListModel model;
    // QList shares its data until someone writes to it. From here on the list is read through
    // constData() only; a non-const access such as list[0] would detach it and the two pointers
    // would differ.
    model.setProblems(list);
    EXPECT_EQ(model.rowCount(), 1'000'000);
    EXPECT_EQ(model.recordsWithProblems(), 500'000);
    // The model holds the caller's rows, not a copy of them.
    EXPECT_EQ(model.problems().constData(), list.constData());
    EXPECT_EQ(cell(model, 999'999, ProblemListModel::Record), QStringLiteral("500000"));
    EXPECT_EQ(cell(model, 999'999, ProblemListModel::ByteOffset), QStringLiteral("9999990"));
}

TEST(ProblemListModel, ALineForARunOfRecordsShowsTheRunAndCountsEachRecordOnce)
{
    const UserText text = Mismatch.with({"1", "2"});
    struct Case
    {
        const char *what;
        ProblemList list;
        qsizetype recordsWithProblems;
        QString firstRecordCell;
    };
    // The run covers records 5 to 5 + 1,000,000 - 1 = 1,000,004, and the cell shows both ends.
    Problem run{5, 100, QString(), QString(), ProblemKind::LeaderNotNumeric, text};
    run.records = 1'000'000;
    // Record 7 lies within the run and adds nothing to the count. Record 1,000,005 is the first
    // one past its end and record 2 lies before it, so each adds one: 1,000,002 with both.
    Problem inside{7, 104, QString(), QString(), ProblemKind::RecordLengthMismatch, text};
    Problem after{1'000'005, -1, QStringLiteral("A"), QString(), ProblemKind::NotInTree, text};
    Problem before{2, 10, QStringLiteral("B"), QString(), ProblemKind::NotInTree, text};
    const Case cases[] = {
        {"a run alone", {run}, 1'000'000, QStringLiteral("5–1000004")},
        {"a run and a record inside it and one after it", {run, inside, after}, 1'000'001, QStringLiteral("5–1000004")},
        {"out of order", {after, run, before, inside}, 1'000'002, QStringLiteral("1000005")},
    };
    for (const Case &c : cases) {
        ProblemListModel model;
        model.setProblems(c.list);
        EXPECT_EQ(model.recordsWithProblems(), c.recordsWithProblems) << c.what;
        EXPECT_EQ(cell(model, 0, ProblemListModel::Record), c.firstRecordCell) << c.what;
    }
}
