/*
 * Opens files of records built in memory and checks which problems are reported, with what record
 * number, offset and text, and what the tree then holds. A test typically damages the bytes in one
 * known place, opens them in a ProblemsSession and picks the findings by kind. Several do so
 * strictly and tolerantly, because a record left out of the tree in the first case gets a node in
 * the second. Record numbers start at 1, and 0 marks a finding about the whole file. One test
 * drives RecordDecoder directly, and the last group tries very long and very many records.
 */
#include "problemsopen.h"

#include "core/recorddecoder.h"

#include <QStringEncoder>

using namespace Corvella;
using namespace Corvella::ProblemsTest;

namespace {

// A record whose field 200 holds a stray field terminator: the directory lists three fields,
// the terminators make four.
QByteArray damagedRecord(const QByteArray &id, const QByteArray &title = "Ti-tle")
{
    // The title must hold a '-', which marks the byte to damage. That byte is replaced and not
    // inserted, so the lengths and starts in the leader and the directory stay true and only the
    // count of terminators is off.
    QByteArray record = LinkedRecord(id, {}, title);
    const qsizetype at = record.indexOf(title) + title.indexOf('-');
    record[at] = Ft;
    return record;
}

// The codes of the shown record's rows (row 1, the leader, has none).
QStringList shownCodes(Session &session)
{
    // The leader's empty code is the first entry, so callers should look for a tag with contains()
    // and not by position.
    QStringList codes;
    for (qsizetype r = 1; r < session.grid().rowCount(); ++r)
        codes.append(session.grid().cell(RecordGrid::Code, r));
    return codes;
}

// One line a finding, as "2 text" with the record number first. It serves both as the value
// compared with the expected lists and as the output when a check fails.
QString texts(const QList<Problem> &problems)
{
    QStringList out;
    for (const Problem &p : problems)
        out.append(QString::number(p.record) + u' ' + p.text.text());
    return out.join(u'\n');
}

} // namespace

TEST(ProblemsList, ACleanFileHasNone)
{
    ProblemsSession s;
    // The second record links to the first by its identifier "A", so both get a node and no record
    // is left out. The code 89 stands for windows-1251, which agrees with the plain ASCII title.
    s.open(ByteRecord({{"001", "A"}, {"100", Data100("89")}, {"200", QByteArray("1#") + Sf + "aTitle"}}) + LinkedRecord("B", "A"));
    EXPECT_EQ(s.session.tree().count(), 2);
    EXPECT_TRUE(s.problems().isEmpty()) << texts(s.problems());
}

TEST(ProblemsList, ARecordWhoseDirectoryAndDataDisagreeIsNamedWithTheCountsAndReadThroughItsDirectoryTolerantly)
{
    // The damaged record stands between two sound ones, so the captions also show that reading
    // goes on after it.
    const QByteArray file = LinkedRecord("A", {}) + damagedRecord("B") + LinkedRecord("C", {});
    ProblemsSession s;
    s.open(file);
    EXPECT_TRUE(s.messages.messages.contains(QString::fromUtf16(MessageListsDiffer)));
    EXPECT_EQ(s.captions(), (QStringList{"A=Title", "C=Title"}));
    const QList<Problem> found = s.ofKind(ProblemKind::DirectoryMismatch);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].record, 2);
    // The identifier comes from the damaged record itself, read through its directory.
    EXPECT_EQ(found[0].identifier, QStringLiteral("B"));
    EXPECT_EQ(found[0].text.key, QStringLiteral("ProblemListsDiffer"));
    EXPECT_EQ(found[0].text.args, (QStringList{"3", "2"}));
    EXPECT_EQ(found[0].text.text(), QStringLiteral("Списки не равны: полей по разделителям 3, в справочнике 2"));

    // The list in place of the boxes: the same finding, no box.
    ProblemsSession quiet;
    OpenOptions options;
    options.problemsInsteadOfBoxes = true;
    quiet.open(file, options);
    EXPECT_FALSE(quiet.messages.messages.contains(QString::fromUtf16(MessageListsDiffer)));
    EXPECT_EQ(quiet.ofKind(ProblemKind::DirectoryMismatch).size(), 1);

    ProblemsSession tolerant;
    tolerant.openTolerant(file);
    EXPECT_FALSE(tolerant.messages.messages.contains(QString::fromUtf16(MessageListsDiffer)));
    // Read through its directory, the title runs to the field's own terminator.
    EXPECT_EQ(tolerant.captions(), (QStringList{"A=Title", QStringLiteral("B=Ti\u001Etle"), "C=Title"}));
    const RecordTree &tree = tolerant.session.tree();
    // nodeAt takes a position in the order the tree is laid out, not a record number: position 1
    // is record 2, "B".
    const qint32 damaged = tree.nodeAt(1);
    // Damage and placement are marked apart. This record's place in the tree is the ordinary one,
    // hence Placed; only its content is in doubt, and that is the single reason given.
    EXPECT_TRUE(tree.mark(damaged).damaged);
    EXPECT_EQ(tree.mark(damaged).placement, Placement::Placed);
    ASSERT_EQ(tree.markReasons(damaged).size(), 1);
    EXPECT_EQ(tree.markReasons(damaged)[0].key, QStringLiteral("ProblemDamaged"));
    EXPECT_FALSE(tree.isMarked(tree.nodeAt(0)));
    const QList<Problem> tolerantFound = tolerant.ofKind(ProblemKind::DirectoryMismatch);
    ASSERT_EQ(tolerantFound.size(), 1);
    // The finding has another key than in the strict open, because its text also tells that the
    // record was read by its directory.
    EXPECT_EQ(tolerantFound[0].text.key, QStringLiteral("ProblemListsDifferReadByDirectory"));
    // The node shows the damaged record's own fields.
    tolerant.session.selectNode(damaged);
    tolerant.session.showSelectedRecord();
    EXPECT_TRUE(shownCodes(tolerant.session).contains(QStringLiteral("200"))) << shownCodes(tolerant.session).join(u' ');
}

TEST(ProblemsList, AProblemGivesTheOffsetOfItsRecordsFirstByteNotItsCharacterPosition)
{
    // UTF-8: the first record's Cyrillic title takes two bytes a letter.
    const QByteArray first = ByteRecord({{"001", "A"}, {"100", Data100("50")}, {"200", QByteArray("1#") + Sf + "a" + QStringLiteral("Жизнь").toUtf8()}});
    // The second record links to "Z", which no record has. That gives one finding whose offset can
    // be checked.
    const QByteArray file = first + LinkedRecord("B", "Z");
    ProblemsSession s;
    s.open(file);
    const QList<Problem> left = s.ofKind(ProblemKind::NotInTree);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].record, 2);
    EXPECT_EQ(left[0].byteOffset, first.size());
    EXPECT_EQ(s.session.fileText().toString().indexOf(QChar(0x1D)) + 1, first.size() - 5);
}

TEST(ProblemsList, LeaderFlawsAreNamedWithWhatTheLeaderSays)
{
    struct Case
    {
        const char *what;
        // Counts from 0, while the messages count from 1: a change at 10 is reported as positions
        // 11-12.
        qsizetype at;
        QByteArray bytes;
        ProblemKind kind;
        // %1: the changed leader; %2: the record's length.
        QString text;
    };
    const QByteArray record = LinkedRecord("A", {});
    const Case cases[] = {
        {"letters in the record length", 1, "x", ProblemKind::LeaderNotNumeric,
         QStringLiteral("Маркер записи не числовой в позициях 1-5: \"%1\"")},
        {"a blank indicator length", 10, " ", ProblemKind::LeaderNotNumeric,
         QStringLiteral("Маркер записи не числовой в позициях 11-12: \"%1\"")},
        {"a base address beyond the record", 12, "99999", ProblemKind::BaseAddressBeyondRecord,
         QStringLiteral("Базовый адрес данных 99999 лежит за концом записи длиной %2")},
        {"a record length that is not the record's", 0, "00010", ProblemKind::RecordLengthMismatch,
         QStringLiteral("Длина записи в маркере 00010, а в файле %2 байт")},
    };
    for (const Case &c : cases) {
        QByteArray changed = record;
        // The new bytes replace as many old ones, so record.size() is still the true length that
        // the messages must give.
        changed.replace(c.at, c.bytes.size(), c.bytes);
        // fill must go by the number of the placeholder. The base address text has %2 but no %1,
        // and QString::arg would put its first value, the leader, there.
        const QString text = UserText::fill(c.text, {QString::fromLatin1(changed.first(24)), QString::number(record.size())});
        ProblemsSession s;
        // The sound record in front makes the flawed one number 2, so a finding tied to the file
        // or to the first record would not pass.
        s.open(LinkedRecord("0", {}) + changed);
        // Only the kind under test is looked at, since one wrong leader may bring findings of
        // other kinds as well.
        const QList<Problem> found = s.ofKind(c.kind);
        ASSERT_EQ(found.size(), 1) << c.what << "\n" << texts(s.problems());
        EXPECT_EQ(found[0].record, 2) << c.what;
        EXPECT_EQ(found[0].text.text(), text) << c.what;
    }
}

TEST(ProblemsList, EveryRecordLeftOutOfTheTreeHasItsReasonAndTolerantlyStandsAtTheTopLevelInFileOrder)
{
    const QByteArray file = LinkedRecord("A", {})      // 1: a root
                            + LinkedRecord("B", "X")   // 2: parent not in the file
                            + LinkedRecord({}, {}, "Nameless") // 3: no identifier
                            + LinkedRecord("C", "C")   // 4: link to itself
                            + LinkedRecord("D", "E")   // 5: parent later and linked
                            + LinkedRecord("E", "A")   // 6: a child of A
                            + LinkedRecord("F", "G")   // 7: F and G link to each other
                            + LinkedRecord("G", "F")   // 8
                            + LinkedRecord("H", "B");  // 9: parent in the file, itself left out
    // In file order, each line led by its record number as texts() writes it. Records 1 and 6 are
    // missing here because they are in the tree: A is a root and E its child.
    const QStringList reasons = {
        "2 Запись не в дереве: родительской записи \"X\" нет в этом файле",
        "3 Запись не в дереве: нет идентификатора (поле 001)",
        "4 Запись не в дереве: ссылка на саму себя",
        "5 Запись не в дереве: родительская запись \"E\" стоит дальше в файле (запись 6) и сама связана",
        "7 Запись не в дереве: ссылки идут по кругу через \"G\"",
        "8 Запись не в дереве: ссылки идут по кругу через \"F\"",
        "9 Запись не в дереве: родительская запись \"B\" сама не в дереве",
    };
    ProblemsSession s;
    s.open(file);
    EXPECT_EQ(s.captions(), (QStringList{"A=Title", "E=Title"}));
    EXPECT_EQ(texts(s.ofKind(ProblemKind::NotInTree)), reasons.join(u'\n'));
    // The index counts findings, not records. Findings 0 to 3 belong to records 2, 3, 4 and 5, so
    // 3 is "D", 1 is the nameless record with the missing field 001 as its tag, and 0 is "B" with
    // its link field 461.
    EXPECT_EQ(s.ofKind(ProblemKind::NotInTree)[3].identifier, QStringLiteral("D"));
    EXPECT_EQ(s.ofKind(ProblemKind::NotInTree)[1].tag, QStringLiteral("001"));
    EXPECT_EQ(s.ofKind(ProblemKind::NotInTree)[0].tag, QStringLiteral("461"));

    ProblemsSession t;
    t.openTolerant(file);
    // The tree proper comes first, A with its child E. The records left out strictly follow in
    // file order, and the nameless one has nothing before the '='.
    EXPECT_EQ(t.captions(), (QStringList{"A=Title", "E=Title", "B=Title", "=Nameless", "C=Title", "D=Title",
                                         "F=Title", "G=Title", "H=Title"}));
    // Giving the records a node does not take their findings away: the list is the same as in the
    // strict open.
    EXPECT_EQ(texts(t.ofKind(ProblemKind::NotInTree)), reasons.join(u'\n'));
    // Each placed-late node tells why; the tree's own nodes are unmarked.
    const RecordTree &tree = t.session.tree();
    QStringList marks;
    for (qint32 pos = 0; pos < tree.laidOutCount(); ++pos) {
        const QList<UserText> why = tree.markReasons(tree.nodeAt(pos));
        marks.append(why.isEmpty() ? QString() : why[0].text());
    }
    // The two empty entries are for A and E. The marks carry no record number, so section() cuts
    // the first word off each reason: "4 Запись не в дереве: ..." loses its "4".
    QStringList expected = {QString(), QString()};
    for (const QString &reason : reasons)
        expected.append(reason.section(u' ', 1));
    EXPECT_EQ(marks, expected);
    // Nine nodes less E, which is below A.
    EXPECT_EQ(tree.topLevelCount(), 8);
}

TEST(ProblemsList, AnIdentifierSharedBySeveralRecordsIsNamedOnceWithTheirNumbers)
{
    ProblemsSession s;
    // "S" stands at records 1, 2 and 4 and "T" at 3 and 5. Each identifier gives one finding,
    // filed under the first record that has it.
    s.open(LinkedRecord("S", {}) + LinkedRecord("S", {}) + LinkedRecord("T", {}) + LinkedRecord("S", {}) + LinkedRecord("T", {}));
    EXPECT_EQ(texts(s.ofKind(ProblemKind::SharedIdentifier)),
              QStringLiteral("1 Идентификатор \"S\" у нескольких записей: 1, 2, 4\n"
                             "3 Идентификатор \"T\" у нескольких записей: 3, 5"));
}

TEST(ProblemsList, CharactersBetweenRecordsAreNamedAndTolerantlySkipped)
{
    struct Case
    {
        const char *what;
        QByteArray between;
        // What the message puts in brackets. A lone line feed goes under the same name as the pair
        // CR LF.
        QString names;
    };
    const Case cases[] = {
        {"a line feed", "\n", "CR LF"},
        {"CR LF", "\r\n", "CR LF"},
        {"0x1A", "\x1A", "0x1A"},
    };
    for (const Case &c : cases) {
        const QByteArray file = LinkedRecord("A", {}) + c.between + LinkedRecord("B", {}) + c.between + LinkedRecord("C", {}) + c.between;
        ProblemsSession s;
        s.open(file);
        // Strictly, only the first record has nothing in front of it, and only that one gets a
        // node.
        EXPECT_EQ(s.captions(), QStringList{"A=Title"}) << c.what;
        const QList<Problem> between = s.ofKind(ProblemKind::BytesBetweenRecords);
        // The same characters follow each of the three records: two findings for those before
        // records 2 and 3, and one for the end of the file. That last one has record 0 and comes
        // first in the list.
        ASSERT_EQ(between.size(), 3) << c.what << texts(s.problems());
        // The characters after the last record concern the file; those before a record, it.
        EXPECT_EQ(between[0].record, 0) << c.what;
        EXPECT_TRUE(between[0].text.text().startsWith(QStringLiteral("После последней записи"))) << c.what;
        EXPECT_EQ(between[1].record, 2) << c.what;
        // The offset is that of the first character between the records, not that of the leader of
        // "B" behind it.
        EXPECT_EQ(between[1].byteOffset, LinkedRecord("A", {}).size()) << c.what;
        EXPECT_EQ(between[1].identifier, QStringLiteral("B")) << c.what;
        EXPECT_TRUE(between[1].text.text().endsWith(u'(' + c.names + u')')) << c.what << between[1].text.text();

        ProblemsSession t;
        t.openTolerant(file);
        EXPECT_EQ(t.captions(), (QStringList{"A=Title", "B=Title", "C=Title"})) << c.what;
        EXPECT_FALSE(t.kinds().contains(ProblemKind::DirectoryMismatch)) << c.what;
        EXPECT_EQ(t.ofKind(ProblemKind::BytesBetweenRecords)[1].text.key, QStringLiteral("ProblemBytesBeforeRecordSkipped")) << c.what;
        // The record shown starts at its leader.
        t.session.selectNode(t.session.tree().nodeAt(2));
        t.session.showSelectedRecord();
        // Grid row 1 is the leader, and its first five characters are the record length. Had the
        // skipped characters stayed in the shown text, the value would start with one of them.
        EXPECT_TRUE(t.session.grid().cell(RecordGrid::Value, 1).startsWith(QString::fromLatin1(LinkedRecord("C", {}).first(5))))
            << c.what;
    }
}

TEST(ProblemsList, ANulBetweenRecordsCutsTheTextStrictlyAndIsLeftOutTolerantly)
{
    // Strictly the text ends at the NUL: the list says where and how much is not shown.
    // Tolerantly the NUL is left out and the record after it is read: the list says how many
    // were left out and where the first one stands.
    const qint64 nulAt = LinkedRecord("A", {}).size();
    // The NUL comes straight after the first record, so its offset equals that record's length.
    const QByteArray file = LinkedRecord("A", {}) + '\0' + LinkedRecord("B", {});
    const struct
    {
        bool tolerant;
        QStringList captions;
        const char *key;
        // The two texts take their values in opposite order. Strictly the offset comes first, then
        // the number of bytes not shown, which counts the NUL itself; tolerantly the number of
        // NULs left out comes first, then the offset.
        QStringList args;
    } cases[] = {
        {false, {"A=Title"}, ProblemTexts::TextCutAtNul.key, {QString::number(nulAt), QString::number(file.size() - nulAt)}},
        {true, {"A=Title", "B=Title"}, ProblemTexts::NulsBetweenRecordsSkipped.key, {"1", QString::number(nulAt)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tolerant);
        ProblemsSession s;
        s.openTolerant(file, c.tolerant);
        EXPECT_EQ(s.captions(), c.captions);
        const QList<Problem> between = s.ofKind(ProblemKind::BytesBetweenRecords);
        ASSERT_EQ(between.size(), 1);
        EXPECT_EQ(between[0].record, 0);
        EXPECT_EQ(between[0].byteOffset, nulAt);
        EXPECT_EQ(between[0].text.key, QString::fromLatin1(c.key));
        EXPECT_EQ(between[0].text.args, c.args);
    }
}

TEST(ProblemsList, TheCharacterSetDeclaredUsedAndWhatTheBytesSay)
{
    const QString cyrillic = QStringLiteral("война и мир, или повесть о жизни");
    // The declaration in field 100 and the encoding of the title are given separately, so a file
    // can claim one character set and be written in another.
    const auto file = [&](const QByteArray &codes, const char *charset) {
        QStringEncoder encode(charset);
        const QByteArray title = encode(cyrillic);
        return ByteRecord({{"001", "A"}, {"100", Data100(codes)}, {"200", QByteArray("1#") + Sf + "a" + title}});
    };
    struct Case
    {
        const char *what;
        QByteArray bytes;
        // The index in the list of character sets: in these cases 0 is windows-1251, 1 is UTF-8
        // and 2 is dos-866.
        int strictEntry;
        // Keys in the order of the findings: what was declared, then an unknown code if there is
        // one, then how the set was chosen. Empty when the declaration and the bytes agree.
        QStringList strictKeys;
        int tolerantEntry;
        QStringList tolerantKeys;
    };
    // The detection checks the declaration against the bytes, reading everything or not.
    const Case cases[] = {
        {"declared windows-1251 and so written", file("89", "windows-1251"), 0, {}, 0, {}},
        {"UTF-8 declared as windows-1251", file("89", "UTF-8"), 1, {"ProblemCharSetDeclaredIn100a", "ProblemCharSetChosenUtf8"},
         1, {"ProblemCharSetDeclaredIn100a", "ProblemCharSetChosenUtf8"}},
        {"windows-1251 declared as UTF-8", file("50", "windows-1251"), 0,
         {"ProblemCharSetDeclaredIn100a", "ProblemCharSetChosenByLetters"}, 0,
         {"ProblemCharSetDeclaredIn100a", "ProblemCharSetChosenByLetters"}},
        {"dos-866 declared as windows-1251", file("89", "IBM866"), 2,
         {"ProblemCharSetDeclaredIn100a", "ProblemCharSetChosenByLetters"}, 2,
         {"ProblemCharSetDeclaredIn100a", "ProblemCharSetChosenByLetters"}},
        {"windows-1251 declaring a code the list lacks", file("0102", "windows-1251"), 0,
         {"ProblemCharSetDeclaredIn100a", "ProblemCharSetCodeUnknown", "ProblemCharSetChosenByLetters"}, 0,
         {"ProblemCharSetDeclaredIn100a", "ProblemCharSetCodeUnknown", "ProblemCharSetChosenByLetters"}},
    };
    for (const Case &c : cases) {
        for (const bool tolerant : {false, true}) {
            ProblemsSession s;
            s.openTolerant(c.bytes, tolerant);
            QStringList keys;
            for (const Problem &p : s.ofKind(ProblemKind::CharacterSet)) {
                keys.append(p.text.key);
                EXPECT_EQ(p.record, 0) << c.what;
            }
            EXPECT_EQ(s.session.charsetOptions().charSetIndex(), tolerant ? c.tolerantEntry : c.strictEntry) << c.what << tolerant;
            EXPECT_EQ(keys, tolerant ? c.tolerantKeys : c.strictKeys) << c.what << tolerant;
            if (tolerant) {
                // The index alone would not show that the text was read with the chosen set; the
                // caption must give back the letters that were encoded.
                EXPECT_EQ(s.captions(), QStringList{QStringLiteral("A=") + cyrillic}) << c.what;
            }
        }
    }
    // The replacements: how many, and the byte where the first one is (UTF-8 chosen by hand).
    ProblemsSession s;
    const QByteArray bytes = file("50", "windows-1251");
    // With detection on, this file would be read as windows-1251, as the table above shows for
    // code 50, and nothing would be replaced. It has to be off before the set is chosen and the
    // file opened.
    s.session.charsetOptions().setAutodetect(false);
    s.session.charsetOptions().setCharSetIndex(1);
    s.open(bytes);
    const QList<Problem> found = s.ofKind(ProblemKind::CharacterSet);
    ASSERT_EQ(found.size(), 2);
    // The declared code is reported as it stands in the field, padded with blanks to four
    // characters.
    EXPECT_EQ(found[0].text.args, (QStringList{"50  ", "UTF-8", "UTF-8"}));
    // All bytes before the title are ASCII and so valid UTF-8. The title starts with 0xE2 0xEE in
    // windows-1251: the first byte opens a three-byte sequence that the second cannot continue, so
    // the first replacement falls on the title's first byte.
    EXPECT_EQ(found[1].text.args[1], QString::number(bytes.indexOf(QByteArray(QStringEncoder("windows-1251")(cyrillic)))));
    EXPECT_GT(found[1].text.args[0].toInt(), 0);
}

TEST(ProblemsList, TolerantReadingSkipsADirectoryEntryOutsideTheRecordAndMakesUpNoTag)
{
    // Field 300's entry starts past the record's end; a stray terminator in 200 makes the lists
    // differ, so the record is read through its directory.
    QByteArray record = ByteRecord({{"001", "A"}, {"200", QByteArray("1#") + Sf + "aTi-tle"}, {"300", "Note"}});
    // The search starts at 24, behind the leader, and meets the directory before the data. An
    // entry is a tag of 3 digits, a length of 4 and a start of 5, so the start is at entry + 7.
    // Five digits replace five and nothing else moves.
    const qsizetype entry = record.indexOf("300", 24);
    record.replace(entry + 7, 5, "90000");
    record[record.indexOf("Ti-tle") + 2] = Ft;
    ProblemsSession s;
    s.openTolerant(record);
    const QList<Problem> outside = s.ofKind(ProblemKind::DirectoryMismatch);
    // The first finding is about the lists that differ, the second about the skipped entry. Its
    // length of 5 is "Note" and the terminator.
    ASSERT_EQ(outside.size(), 2) << texts(s.problems());
    EXPECT_EQ(outside[1].tag, QStringLiteral("300"));
    EXPECT_EQ(outside[1].text.text(), QStringLiteral("Поле 300 по справочнику лежит вне записи (начало 90000, длина 5) и пропущено"));
    ASSERT_EQ(s.session.tree().count(), 1);
    s.session.selectNode(0);
    s.session.showSelectedRecord();
    const QStringList tags = shownCodes(s.session);
    EXPECT_FALSE(tags.contains(QStringLiteral("300"))) << tags.join(u' ').toStdString();
    EXPECT_TRUE(tags.contains(QStringLiteral("200"))) << tags.join(u' ').toStdString();
}

TEST(ThroughDirectory, AFieldRunsToItsOwnTerminatorOrItsLengthAndUtf8PositionsCountBytes)
{
    struct Case
    {
        const char *what;
        QString record;
        bool utf8;
        QStringList values;
    };
    // Leader, directory (tag, length, start), data from the base address 61 on.
    const auto record = [](const QString &directory, const QString &data) {
        // Two entries of 12 characters and the terminator make 25, so the base address is 24 + 25
        // = 49, written as 00049.
        const QString dir = directory + QChar(0x1E);
        const QString base = QString::number(24 + dir.size()).rightJustified(5, u'0');
        return QStringLiteral("00000nam2 22") + base + QStringLiteral("   450 ") + dir + data + QChar(0x1D);
    };
    const QChar ft(0x1E);
    // In the first case field 200 starts at 2 with length 6, which ends on the last terminator, so
    // the stray one stays in the value. In the second, field 001 claims 9 characters where the
    // data has fewer, so it stops at the next terminator and gives "A". In the third, "Жук" is six
    // bytes and a terminator, 7 in all, and the next field starts at 7; counted in characters it
    // would start at 4.
    const Case cases[] = {
        {"a stray terminator inside a field", record(QStringLiteral("001000200000200000600002"), QStringLiteral("A") + ft + QStringLiteral("ab") + ft + QStringLiteral("cd") + ft),
         false, {QStringLiteral("A"), QStringLiteral("ab\u001Ecd")}},
        {"a length too long ends at the next terminator",
         record(QStringLiteral("001000900000200000300002"), QStringLiteral("A") + ft + QStringLiteral("xy") + ft + ft), false,
         {QStringLiteral("A"), QStringLiteral("xy")}},
        {"UTF-8 starts and lengths count bytes",
         record(QStringLiteral("001000700000200000300007"), QStringLiteral("Жук") + ft + QStringLiteral("ё") + ft + ft), true,
         {QStringLiteral("Жук"), QStringLiteral("ё")}},
    };
    for (const Case &c : cases) {
        Corvella::Test::RecordingMessageSink messages;
        RecordDecoder decoder(messages);
        // A reference into the decoder: it is taken before the record is decoded and shows the
        // fields afterwards, so the decoder must outlive it.
        const FieldTable &table = decoder.fieldTable();
        // Both settings have to be made before DecodeRecord, which reads the directory by them.
        decoder.setTolerant(true);
        decoder.setUtf8Offsets(c.utf8);
        decoder.DecodeRecord(c.record, true);
        QStringList values;
        for (qsizetype r = 1; r <= table.fieldCount(); ++r)
            values.append(table.row(r).value.toString());
        EXPECT_EQ(values, c.values) << c.what;
        EXPECT_TRUE(messages.messages.isEmpty()) << c.what;
    }
}

TEST(ProblemsBadInput, ALongRecordAndLongIdentifiersKeepTheirWholeText)
{
    // A record of exactly 99,999 bytes (fields of 9,000 bytes and one to fill it up), and two
    // of 10,000-character identifiers, one a link.
    const QByteArray longId(10000, 'I');
    std::vector<ByteField> fields = {{"001", "L"}, {"200", QByteArray("1#") + Sf + "aBig"}};
    for (int i = 0; i < 10; ++i)
        fields.push_back({"300", QByteArray(9000, 'n')});
    // The length in the leader takes a sixth digit while the record is longer than 99,999.
    fields.back().second = QByteArray(fields.back().second.size() - (ByteRecord(fields).size() - 99999), 'n');
    const QByteArray big = ByteRecord(fields);
    // The largest length that the leader's five digits can hold.
    ASSERT_EQ(big.size(), 99999);
    ProblemsSession s;
    // The two records with the same long identifier must give one shared finding. "K" links to
    // that identifier with one more character at the end, so a lookup that cut identifiers short
    // would wrongly find it a parent.
    s.open(big + LinkedRecord(longId, {}) + LinkedRecord(longId, {}) + LinkedRecord("K", longId + "X"));
    // The big record and the two with the shared identifier; "K" is left out.
    EXPECT_EQ(s.session.tree().count(), 3) << texts(s.problems());
    const QList<Problem> shared = s.ofKind(ProblemKind::SharedIdentifier);
    ASSERT_EQ(shared.size(), 1);
    EXPECT_EQ(shared[0].identifier.size(), 10000);
    const QList<Problem> left = s.ofKind(ProblemKind::NotInTree);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].text.args[0].size(), 10001);
    EXPECT_FALSE(s.kinds().contains(ProblemKind::RecordLengthMismatch));
}

TEST(ProblemsBadInput, AMillionDamagedRecordsGiveAMillionProblemsThatShareTheirTexts)
{
    constexpr qsizetype Records = 1000000;
    const QByteArray one = damagedRecord("D", "x-y");
    QByteArray file;
    file.reserve(one.size() * Records);
    for (qsizetype i = 0; i < Records; ++i)
        file += one;
    ProblemsSession s;
    OpenOptions options;
    // Without this the open would report through message boxes; the check that no message arrived
    // relies on it.
    options.problemsInsteadOfBoxes = true;
    s.open(file, options);
    // Lets go of this test's hold on the large buffer. What follows is read from the session
    // alone.
    file = QByteArray();
    EXPECT_TRUE(s.messages.messages.isEmpty());
    const QList<Problem> problems = s.ofKind(ProblemKind::DirectoryMismatch);
    ASSERT_EQ(problems.size(), Records);
    // Numbers start at 1, so the last record's number equals the count.
    EXPECT_EQ(problems.back().record, Records);
    // One key, one pattern and one value list for all of them, not a million copies.
    EXPECT_EQ(problems.front().text.pattern.constData(), problems.back().text.pattern.constData());
    EXPECT_EQ(problems.front().text.args.constData(), problems.back().text.args.constData());
    EXPECT_EQ(problems.front().identifier, QStringLiteral("D"));
}

TEST(ProblemsBadInput, RecordsTooShortForALeaderInARowWithTheSameFindingAreOneLineThatCountsThem)
{
    const QByteArray a = LinkedRecord("A", {});
    const QByteArray b = LinkedRecord("B", {});
    struct Case
    {
        const char *what;
        QByteArray file;
        // Each line of the leader finding: its first record and how many it stands for.
        std::vector<std::pair<qsizetype, qsizetype>> lines;
        // Record numbers whose records give a node.
        std::vector<qsizetype> withNodes;
    };
    // A run needs neighbours with the same finding. In the second case "A" is record 1, the five
    // are 2 to 6 and "B" is 7. In the third the "y" splits the "x" records, and the last one
    // starts a new line at 4. A hex escape takes in every hex digit that follows, so a letter from
    // a to f could not stand after \x1D in these literals.
    const Case cases[] = {
        {"a million records of one byte", QByteArray("x\x1D").repeated(1'000'000), {{1, 1'000'000}}, {}},
        {"five of them between two records", a + QByteArray("x\x1D").repeated(5) + b, {{2, 5}}, {1, 7}},
        {"records of other bytes are other findings", QByteArray("x\x1Dx\x1Dy\x1Dx\x1D"), {{1, 2}, {3, 1}, {4, 1}}, {}},
    };
    for (const Case &c : cases) {
        ProblemsSession s;
        OpenOptions options;
        options.problemsInsteadOfBoxes = true;
        s.open(c.file, options);
        const QList<Problem> found = s.ofKind(ProblemKind::LeaderNotNumeric);
        ASSERT_EQ(size_t(found.size()), c.lines.size()) << c.what << "\n" << texts(s.problems());
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(found[qsizetype(i)].record, c.lines[i].first) << c.what;
            EXPECT_EQ(found[qsizetype(i)].records, c.lines[i].second) << c.what;
        }
        // Works for the second case as long as the record before the run has no 'x' in it.
        EXPECT_EQ(found[0].byteOffset, c.file.indexOf('x')) << c.what;
        // The records with a node are found by their numbers, the others have none.
        for (qsizetype n = 1; n <= s.session.recordSpans().count(); ++n) {
            // The spans count each record, also those that share one line in the list, so n runs
            // to 7 in the second case.
            const bool withNode = std::find(c.withNodes.begin(), c.withNodes.end(), n) != c.withNodes.end();
            // A negative node means that the record has none. Where there is one, the way back
            // from the node must give the same record number.
            EXPECT_EQ(s.session.nodeOfRecord(n) >= 0, withNode) << c.what << ": record " << n;
            if (withNode) {
                EXPECT_EQ(s.session.recordOfNode(s.session.nodeOfRecord(n)), n) << c.what;
            }
        }
    }
}
