/*
 * Checks how ReferenceLists turns folders of list files into groups, the fields of a chosen group
 * and a dictionary of all fields, and whether the data files in the Setting folder fit the same
 * loaders. The first tests write small files into a temporary folder, load them and compare what
 * the getters return; fields stay empty until setSelectedGroup is followed by RM_List_GClick. The
 * later tests load the Setting folder and look up in its dictionary the tags collected from the
 * directories of record files. Tests share helper functions but no state, since each builds its
 * own folders and lists.
 */
#include "reference/referencelists.h"
#include "../corpusfolder.h"
#include "reference/textlines.h"
#include "reference/translation.h"

#include "../withoutwaiting.h"
#include "core/error.h"
#include "core/record.h"
#include "core/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Corvella;

namespace {

// Writes the lines with CR LF after each, behind a UTF-8 byte-order mark unless mark is false. The
// function returns void because ASSERT_TRUE needs that; a failed open ends this helper and fails
// the test, yet the caller runs on.
void writeUtf8(const QTemporaryDir &dir, const QString &name, const QStringList &lines,
               bool mark = true)
{
    // WriteOnly by itself truncates, so writing a name a second time replaces the file. The
    // destructor closes it, which puts the bytes on disk before a caller loads them.
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    if (mark)
        file.write("\xEF\xBB\xBF");
    for (const QString &line : lines)
        file.write(line.toUtf8() + "\r\n");
}

// The dictionary's title of a tag: the first line whose code as written equals the tag.
QString titleOf(const QStringList &dictionary, QStringView tag)
{
    // The code is compared with its blanks, so a line coded " 700" is passed over for "700" and
    // the search goes on to later lines. The title is all that follows the first "=", further "="
    // included.
    for (const QString &line : dictionary) {
        if (ReferenceLineCode(line).compare(tag, Qt::CaseInsensitive) == 0)
            return line.sliced(line.indexOf(u'=') + 1);
    }
    // The null string compares equal to an empty one, so a tag that is not found fails a
    // comparison with any real title.
    return {};
}

} // namespace

TEST(ReferenceLists, DefaultGroupsAreTheTenBlocks)
{
    const QStringList groups = DefaultReferenceGroups();
    ASSERT_EQ(groups.size(), 10);
    EXPECT_EQ(groups[0], u"00=Блок идентификации");
    EXPECT_EQ(groups[1], u"01=Блок кодированной информации");
    EXPECT_EQ(groups[2], u"02=Блок описательной информации");
    EXPECT_EQ(groups[3], u"03=Блок примечаний");
    EXPECT_EQ(groups[4], u"04=Блок связи записей");
    EXPECT_EQ(groups[5], u"05=Блок взаимосвязанных заглавий");
    EXPECT_EQ(groups[6], u"06=Блок анализа содержания и библиографической истории");
    EXPECT_EQ(groups[7], u"07=Блок ответственности");
    EXPECT_EQ(groups[8], u"08=Блок международного использования");
    EXPECT_EQ(groups[9], u"09=Блок локального использования");
    // A list object built without a folder and without a load holds the default groups already.
    EXPECT_EQ(ReferenceLists().groups(), groups);
}

// An empty folder is a valid state, not an error: the load counts 0 lines, the built-in groups
// stand in for the group file and nothing is selected.
TEST(ReferenceLists, NoFilesLeaveTheDefaultsAndAnEmptyDictionary)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ReferenceLists lists(dir.path());
    EXPECT_EQ(lists.LoadReferenceLists(), 0);
    EXPECT_EQ(lists.groups(), DefaultReferenceGroups());
    EXPECT_TRUE(lists.dictionary().isEmpty());
    EXPECT_TRUE(lists.fields().isEmpty());
    EXPECT_EQ(lists.selectedGroup(), -1);
    // Every default group is clicked although its field file is missing; the click has to cope
    // with that and leave the fields empty.
    for (int i = 0; i < lists.groups().size(); ++i) {
        lists.setSelectedGroup(i);
        lists.RM_List_GClick();
        EXPECT_TRUE(lists.fields().isEmpty()) << i;
    }
}

TEST(ReferenceLists, LoadersWithoutAListOrFileDoNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ReferenceLists lists(dir.path());
    // A null output list is accepted by both loaders and gives 0.
    EXPECT_EQ(lists.LoadGroups(nullptr), 0);
    EXPECT_EQ(lists.LoadGroupFields(u"00", nullptr), 0);

    // The two loaders differ here: LoadGroups leaves the caller's list alone when there is no
    // file, while LoadGroupFields clears it first.
    QStringList kept = {u"x=y"_qs};
    EXPECT_EQ(lists.LoadGroups(&kept), 0);
    EXPECT_EQ(kept, QStringList{u"x=y"_qs}); // untouched without a group file

    QStringList emptied = {u"x=y"_qs};
    EXPECT_EQ(lists.LoadGroupFields(u"00", &emptied), 0);
    EXPECT_TRUE(emptied.isEmpty()); // emptied before the file is looked for
    // Filled again so that the next check proves the clearing for a code of blanks too, which
    // names no file.
    emptied = {u"x=y"_qs};
    EXPECT_EQ(lists.LoadGroupFields(u"   ", &emptied), 0);
    EXPECT_TRUE(emptied.isEmpty());
}

// The text before "=" is trimmed and put into rm_fields_<code>.txt. It is not padded or read as a
// number, so "5" and " 05 " lead to two different files.
TEST(ReferenceLists, GroupCodesNameTheFieldFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeUtf8(dir, "rm_groups.txt",
              {u"5=Пятая"_qs, u" 05 =С пробелами"_qs, u"без равно"_qs, u"=начинается с равно"_qs,
               u""_qs, u"07=Нет файла"_qs,
               // A code whose file name is too long for the system: no file, as for "07".
               QString(300, u'9') + u"=Слишком длинный код"_qs});
    writeUtf8(dir, "rm_fields_5.txt", {u"500=Унифицированное заглавие"_qs});
    writeUtf8(dir, "rm_fields_05.txt", {u"510=Параллельное заглавие"_qs, u"517=Другие"_qs});
    // Files that a line without a code must not reach.
    writeUtf8(dir, "rm_fields_.txt", {u"999=Не должно войти"_qs});
    writeUtf8(dir, "rm_fields_без равно.txt", {u"998=Не должно войти"_qs});

    ReferenceLists lists(dir.path());
    // One line from rm_fields_5.txt and two from rm_fields_05.txt; the other five groups add
    // nothing.
    EXPECT_EQ(lists.LoadReferenceLists(), 3);
    // All seven lines stay in the list, even the empty one and those without a code, so a line's
    // position in the file is also its group index.
    EXPECT_EQ(lists.groups().size(), 7);
    EXPECT_EQ(lists.groups()[1], u" 05 =С пробелами"); // shown as read
    EXPECT_EQ(lists.dictionary(),
              (QStringList{u"500=Унифицированное заглавие"_qs, u"510=Параллельное заглавие"_qs,
                           u"517=Другие"_qs}));
    // Loading fills the dictionary but not the fields, which wait for a click.
    EXPECT_TRUE(lists.fields().isEmpty());
    EXPECT_EQ(lists.selectedGroup(), -1);

    const struct
    {
        // Index into the seven group lines above. Only 0 and 1 have a field file; 2 to 4 have no
        // code, 5 has no file and 6 has a code too long for a file name.
        int group;
        qsizetype fields;
    } clicks[] = {{0, 1}, {1, 2}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}};
    for (const auto &click : clicks) {
        lists.setSelectedGroup(click.group);
        lists.RM_List_GClick();
        EXPECT_EQ(lists.fields().size(), click.fields) << click.group;
    }
    // A click with nothing selected is allowed and shows no fields.
    lists.setSelectedGroup(-1);
    lists.RM_List_GClick();
    EXPECT_TRUE(lists.fields().isEmpty());
}

// The dictionary joins the field files in group order and keeps duplicates, so a lookup that takes
// the first match prefers the earlier group.
TEST(ReferenceLists, FirstGroupWinsAndBlanksBeforeTheTagNeverMatch)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeUtf8(dir, "rm_groups.txt", {u"a=Первая"_qs, u"b=Вторая"_qs});
    writeUtf8(dir, "rm_fields_a.txt", {u" 700=С пробелом"_qs, u"200=Из первой"_qs, u"нет кода"_qs});
    writeUtf8(dir, "rm_fields_b.txt", {u"200=Из второй"_qs, u"700=Из второй"_qs, u""_qs});

    ReferenceLists lists(dir.path());
    // Three lines from each file: the line without "=" in the first and the empty one in the
    // second are counted as well.
    EXPECT_EQ(lists.LoadReferenceLists(), 6); // every line, empty ones included
    EXPECT_EQ(lists.dictionary()[0], u" 700=С пробелом");
    EXPECT_EQ(ReferenceLineCode(lists.dictionary()[0]), u" 700");
    EXPECT_TRUE(ReferenceLineCode(u"нет кода").isEmpty());
    EXPECT_EQ(titleOf(lists.dictionary(), u"200"), u"Из первой");
    // The first group has this tag only as " 700", with a blank, so the match comes from the
    // second group.
    EXPECT_EQ(titleOf(lists.dictionary(), u"700"), u"Из второй");
}

// The dictionary is a snapshot taken by LoadReferenceLists, while a click reads the group's file
// from disk again. After an edit the two may differ until the next load.
TEST(ReferenceLists, ClickReadsTheFileAnewWhileTheDictionaryStays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeUtf8(dir, "rm_fields_00.txt", {u"001=Идентификатор записи"_qs});
    ReferenceLists lists(dir.path());
    // With no rm_groups.txt the default groups apply, and the first of them, "00", leads to this
    // field file.
    EXPECT_EQ(lists.LoadReferenceLists(), 1);
    writeUtf8(dir, "rm_fields_00.txt", {u"001=Новое"_qs, u"005=Версия"_qs});
    lists.setSelectedGroup(0);
    lists.RM_List_GClick();
    EXPECT_EQ(lists.fields(), (QStringList{u"001=Новое"_qs, u"005=Версия"_qs}));
    EXPECT_EQ(lists.dictionary(), QStringList{u"001=Идентификатор записи"_qs});
}

TEST(ReferenceLists, MarkedUtf8AndUnmarkedWindows1251GiveTheSameLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeUtf8(dir, "rm_fields_00.txt", {u"200=Заглавие и сведения об ответственности"_qs});
    {
        // The inner scope destroys the QFile, and so flushes and closes it, before the loaders
        // open the same path.
        QFile file(dir.filePath("rm_fields_01.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // "200=Заглавие" in windows-1251.
        file.write("200=\xC7\xE0\xE3\xEB\xE0\xE2\xE8\xE5 \xE8 \xF1\xE2\xE5\xE4\xE5\xED\xE8\xFF "
                   "\xEE\xE1 \xEE\xF2\xE2\xE5\xF2\xF1\xF2\xE2\xE5\xED\xED\xEE\xF1\xF2\xE8");
    }
    const ReferenceLists lists(dir.path());
    QStringList a, b;
    EXPECT_EQ(lists.LoadGroupFields(u"00", &a), 1);
    // The blanks around the code are trimmed, so this reads rm_fields_01.txt. Its single line has
    // no line end and still counts as one.
    EXPECT_EQ(lists.LoadGroupFields(u" 01 ", &b), 1);
    EXPECT_EQ(a, b);
}

TEST(ReferenceLists, UnreadableGroupFileRaisesAnError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder under the list's name exists but cannot be read as a file. That must raise an
    // error, unlike a missing file, which quietly leaves the defaults.
    ASSERT_TRUE(QDir(dir.path()).mkdir("rm_groups.txt"));
    ReferenceLists lists(dir.path());
    EXPECT_THROW(lists.LoadReferenceLists(), Error);
}

TEST(ReferenceLists, FormatListsLoadBesideTheRusmarcListsAndAMissingOneStaysEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeUtf8(dir, QStringLiteral("rm_fields_02.txt"), {QStringLiteral("200=Заглавие")});
    writeUtf8(dir, QStringLiteral("marc21_bibliographic_fields.txt"),
              {QStringLiteral("Поля MARC 21"), QStringLiteral("245=Сведения о заглавии"), QStringLiteral("300=Физическая характеристика")});
    ReferenceLists lists(dir.path());
    // Selected before the load so that the check for -1 below shows that loading resets the
    // selection.
    lists.setSelectedGroup(2);
    // The count and the lists of the settings tab are the RUSMARC ones alone.
    EXPECT_EQ(lists.LoadReferenceLists(), 1);
    EXPECT_EQ(lists.groups(), DefaultReferenceGroups());
    EXPECT_TRUE(lists.fields().isEmpty());
    EXPECT_EQ(lists.selectedGroup(), -1);
    EXPECT_EQ(lists.dictionary(), QStringList{QStringLiteral("200=Заглавие")});

    const FieldNameDictionary &marc21 = lists.fieldNames(RecordFormat::Marc21Bibliographic);
    EXPECT_EQ(marc21.lines().size(), 3);
    EXPECT_EQ(marc21.firstLineWithCode(u"300"), 2);
    // Tag 200 is in the RUSMARC file alone; finding it here would mean that the formats' lists had
    // been mixed.
    EXPECT_EQ(marc21.firstLineWithCode(u"200"), -1);
    EXPECT_TRUE(lists.fieldNames(RecordFormat::Marc21Authority).lines().isEmpty());
    EXPECT_TRUE(lists.fieldNames(RecordFormat::UnimarcAuthority).lines().isEmpty());
    // UNIMARC bibliographic and unknown records have the RUSMARC lists.
    EXPECT_EQ(&lists.fieldNames(RecordFormat::UnimarcBibliographic), &lists.fieldNames());
    // Addresses are compared, not contents: these formats must return the very same dictionary
    // object, not an equal copy.
    EXPECT_EQ(&lists.fieldNames(RecordFormat::Unknown), &lists.fieldNames());
    // An empty file name tells that the format has no list file of its own and relies on the
    // RUSMARC lists.
    EXPECT_TRUE(FormatFieldListFile(RecordFormat::UnimarcBibliographic).isEmpty());
    EXPECT_TRUE(FormatFieldListFile(RecordFormat::Unknown).isEmpty());

    // Read again after the file is gone, the list is empty again, not the old one.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("marc21_bibliographic_fields.txt"))));
    lists.LoadReferenceLists();
    EXPECT_TRUE(lists.fieldNames(RecordFormat::Marc21Bibliographic).lines().isEmpty());
}

TEST(ReferenceLists, AnUnreadableFormatListRaisesAnErrorAfterTheRusmarcListsAreRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeUtf8(dir, QStringLiteral("rm_fields_02.txt"), {QStringLiteral("200=Заглавие")});
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("marc21_authority_fields.txt")));
    ReferenceLists lists(dir.path());
    // The order of loading matters here: the RUSMARC lists are read before the format lists, so
    // the dictionary checked next is filled even though the call throws.
    EXPECT_THROW(lists.LoadReferenceLists(), Error);
    EXPECT_EQ(lists.dictionary(), QStringList{QStringLiteral("200=Заглавие")});
    EXPECT_TRUE(lists.fieldNames(RecordFormat::Marc21Authority).lines().isEmpty());
}

TEST(ReferenceLists, FifosAndDevicesCountAsMissingListFilesAndAreNeverRead)
{
    // A list file that is a FIFO would hold the start until a writer came; one that is a link
    // to /dev/zero would be read until memory ran out. Each counts as a missing file: the
    // defaults stay, the other lists load.
    const struct
    {
        const char *name; // the list file made special
        bool toZero;      // a link to /dev/zero, else a FIFO (behind a link for field lists)
    } cases[] = {
        {"rm_groups.txt", false},
        {"rm_groups.txt", true},
        {"rm_fields_00.txt", false},
        {"rm_fields_00.txt", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.toZero ? " linked to /dev/zero" : " as a FIFO"));
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // Both field files are written in every case; when a field list is the special one, its
        // ordinary file is replaced below and rm_fields_01.txt shows that the other list still
        // loads.
        writeUtf8(dir, "rm_fields_00.txt", {u"100=Общие данные"_qs});
        writeUtf8(dir, "rm_fields_01.txt", {u"101=Язык"_qs});
        const QString special = dir.filePath(c.name);
        const bool groups = QByteArrayView(c.name) == "rm_groups.txt";
        // Neither mkfifo nor QFile::link replaces an existing entry, so the ordinary file has to
        // go first. For rm_groups.txt there is nothing to remove and the result does not matter.
        QFile::remove(special);
        // The group list is the FIFO itself, a field list a link to one.
        const QString fifo = groups ? special : dir.filePath("pipe");
        if (c.toZero) {
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), special));
        } else {
            // The mode lets the owner read and write, so opening it is not refused for lack of
            // permission.
            ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
            if (!groups) {
                ASSERT_TRUE(QFile::link(fifo, special));
            }
        }
        const QString waitedOn = fifo;

        ReferenceLists lists(dir.path());
        withoutWaitingOn(waitedOn, [&] { lists.LoadReferenceLists(); });
        EXPECT_EQ(lists.groups(), DefaultReferenceGroups());
        // A special group file costs nothing but the groups, and the defaults still lead to both
        // field files: two dictionary lines. A special rm_fields_00.txt loses its own line and
        // leaves "101" alone.
        const bool fieldsGone = !groups;
        EXPECT_EQ(lists.dictionary(), fieldsGone ? QStringList{u"101=Язык"_qs}
                                                 : QStringList({u"100=Общие данные"_qs, u"101=Язык"_qs}));
        // The click opens the field file by itself, apart from the load, so it needs the same
        // check.
        lists.setSelectedGroup(0);
        withoutWaitingOn(waitedOn, [&] { lists.RM_List_GClick(); });
        EXPECT_EQ(lists.fields().size(), fieldsGone ? 0 : 1);
    }

    // The translation file likewise.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("Form_Main_trn.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QObject window;
    window.setObjectName(QStringLiteral("Form_Main"));
    // Starts at a value other than the expected 0, so that the result is known to come from the
    // call.
    int applied = -1;
    withoutWaitingOn(fifo, [&] { applied = TranslateForm(&window, dir.path(), u"ENG"); });
    EXPECT_EQ(applied, 0);
}

// ---------------------------------------------------------------------------------------------
// The shipped files.

namespace {

// CORVELLA_DATA_DIR has to be defined as a string literal, because it is joined with "/Setting" at
// compile time.
QString shippedFolder()
{
    return QStringLiteral(CORVELLA_DATA_DIR "/Setting");
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A file that does
// not open is recorded as a failure and gives an empty array, and the caller goes on.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

struct RecordFile
{
    const char *name;
    bool utf8; // else windows-1251
};

// The tags that the directories of the records of files name, and how many records they are.
struct UsedTags
{
    // Counts the records whose directory could be parsed, not all pieces between terminators.
    qsizetype records = 0;
    QSet<QString> tags;
};

// Decodes each file whole, splits it at the record terminators and gathers the tags from the
// directories, without looking at the fields themselves. A tag that is repeated within a record or
// across files is held once.
UsedTags tagsOfRecords(const QString &folder, std::initializer_list<RecordFile> files)
{
    UsedTags used;
    for (const RecordFile &file : files) {
        const QByteArray bytes = readBytes(folder + u'/' + QLatin1String(file.name));
        EXPECT_FALSE(bytes.isEmpty()) << file.name;
        const QString text = file.utf8 ? QStringDecoder(QStringConverter::Utf8).decode(bytes) : DecodeWindows1251(bytes);
        // The pieces are views into text, so text must live through the loop; the tags are copied
        // into strings before they go into the set.
        for (QStringView record : QStringView(text).split(RecordTerminator)) {
            DirectoryList directory;
            // A piece without a usable directory is skipped, uncounted. Splitting also yields an
            // empty piece after the last terminator of a file.
            if (ParseDirectory(record, directory) == 0)
                continue;
            ++used.records;
            for (qsizetype i = 0; i < directory.count(); ++i)
                used.tags.insert(directory.entry(i).tag.toString());
        }
    }
    return used;
}

// Collects the codes of the dictionary into a set first, then tests each tag with EXPECT, so one
// run reports all tags without a name and not just the first.
void expectShippedNamesFor(const QSet<QString> &tags)
{
    ReferenceLists lists(shippedFolder());
    lists.LoadReferenceLists();
    QSet<QString> named;
    for (const QString &line : lists.dictionary())
        named.insert(ReferenceLineCode(line).toString());
    for (const QString &tag : tags)
        EXPECT_TRUE(named.contains(tag)) << "no name for tag " << tag.toStdString();
}

} // namespace

TEST(ReferenceLists, EachFileComesFromTheFirstFolderThatHoldsIt)
{
    // The user's folder overrides the shipped lists file by file.
    QTemporaryDir user, shipped;
    ASSERT_TRUE(user.isValid() && shipped.isValid());
    writeUtf8(shipped, u"rm_groups.txt"_qs, {u"00=Shipped block 0"_qs, u"01=Shipped block 1"_qs});
    writeUtf8(shipped, u"rm_fields_00.txt"_qs, {u"001=Shipped 001"_qs});
    writeUtf8(shipped, u"rm_fields_01.txt"_qs, {u"100=Shipped 100"_qs});
    writeUtf8(user, u"rm_fields_01.txt"_qs, {u"100=Own 100"_qs, u"101=Own 101"_qs});

    ReferenceLists lists;
    // One folder is given without a closing slash and the other with it; both forms must work. The
    // order is the priority, and dataFolder returns the first.
    lists.setDataFolders({user.path(), shipped.path() + u'/'});
    EXPECT_EQ(lists.dataFolder(), user.path() + u'/');
    // One line for group 00 from the shipped folder and two for group 01 from the user's. A user's
    // file replaces the shipped one whole; the lines are not merged, so "Shipped 100" is gone.
    EXPECT_EQ(lists.LoadReferenceLists(), 3);
    EXPECT_EQ(lists.groups(), (QStringList{u"00=Shipped block 0"_qs, u"01=Shipped block 1"_qs}));
    EXPECT_EQ(lists.dictionary(), (QStringList{u"001=Shipped 001"_qs, u"100=Own 100"_qs, u"101=Own 101"_qs}));
    EXPECT_EQ(lists.dataFile(u"rm_fields_09.txt"), user.path() + u"/rm_fields_09.txt"_qs)
        << "a file that no folder holds is missing from the first";

    // What the user's folder holds under the name is read as it is, even when it cannot be:
    // a folder of that name is an error, not a reason to take the shipped file.
    ASSERT_TRUE(QDir().mkdir(user.filePath(u"rm_groups.txt"_qs)));
    EXPECT_THROW(lists.LoadReferenceLists(), Error);
}

TEST(FirstFolderHolding, CountsAnyEntryAndAddsTheSeparator)
{
    QTemporaryDir first, second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    writeUtf8(second, u"Form_Main_trn.ini"_qs, {u"[Form_Main]"_qs});
    const QStringList folders{first.path(), second.path()};
    EXPECT_EQ(FirstFolderHolding(folders, u"Form_Main_trn.ini"), second.path() + u'/');
    // When no folder holds the name the answer is the first folder, not an empty string; only an
    // empty list of folders gives that.
    EXPECT_EQ(FirstFolderHolding(folders, u"missing.txt"), first.path() + u'/');
    EXPECT_EQ(FirstFolderHolding({}, u"missing.txt"), QString());
    // The target does not exist. QFile::exists follows links and would deny this entry, so the
    // lookup has to regard the link itself.
    ASSERT_TRUE(QFile::link(first.filePath(u"nowhere"_qs), first.filePath(u"Form_Main_trn.ini"_qs)));
    EXPECT_EQ(FirstFolderHolding(folders, u"Form_Main_trn.ini"), first.path() + u'/')
        << "a dangling link is what the first folder holds";
}

TEST(ShippedReferenceFiles, AreMarkedUtf8AndLoad)
{
    const QString folder = shippedFolder();
    QStringList names = {u"rm_groups.txt"_qs, u"Form_Main_trn.ini"_qs};
    // Pads the number to two digits, from rm_fields_00.txt to rm_fields_09.txt.
    for (int i = 0; i < 10; ++i)
        names.append(QStringLiteral("rm_fields_%1.txt").arg(i, 2, 10, QLatin1Char('0')));
    for (const QString &name : names) {
        const QByteArray bytes = readBytes(folder + u'/' + name);
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << name.toStdString();
        QStringDecoder decoder(QStringConverter::Utf8);
        decoder.decode(bytes);
        EXPECT_FALSE(decoder.hasError()) << name.toStdString();
    }

    ReferenceLists lists(folder);
    const qsizetype count = lists.LoadReferenceLists();
    EXPECT_EQ(lists.groups(), DefaultReferenceGroups());
    EXPECT_EQ(count, lists.dictionary().size());
    // Every line is a three-digit tag of its own block, "=" and a name; no tag twice.
    QSet<QString> tags;
    for (int group = 0; group < 10; ++group) {
        QStringList fields;
        // Reads each group's file on its own, as a click would, so that a line can be tied to its
        // block. An empty or missing file stops the test.
        ASSERT_GT(lists.LoadGroupFields(QStringLiteral("0%1").arg(group), &fields), 0) << group;
        for (const QString &line : fields) {
            const QStringView code = ReferenceLineCode(line);
            ASSERT_EQ(code.size(), 3) << line.toStdString();
            // The first digit of a tag is its block number: 461 belongs in group 04.
            EXPECT_EQ(code[0], QChar(u'0' + group)) << line.toStdString();
            // Rejects codes that are not numbers: for "4a1" toInt gives 0, which differs from the
            // fallback -1.
            EXPECT_EQ(ToIntDef(code, -1), code.toInt()) << line.toStdString();
            // Skips the three digits and the "=". The size check above guarantees that these four
            // characters are there.
            EXPECT_FALSE(Trim(line.sliced(4)).isEmpty()) << line.toStdString();
            // The set lives across all ten groups, so a tag repeated in another block's file is
            // caught too.
            EXPECT_FALSE(tags.contains(code.toString())) << line.toStdString();
            tags.insert(code.toString());
        }
    }
    EXPECT_EQ(titleOf(lists.dictionary(), u"200"), u"Заглавие и сведения об ответственности");
    EXPECT_EQ(titleOf(lists.dictionary(), u"461"), u"Уровень набора (набор)");
}

TEST(ShippedReferenceFiles, EnglishListsNameInEnglishEveryTagTheRussianListOfTheirFormatNames)
{
    ReferenceLists lists(shippedFolder());
    lists.LoadReferenceLists();
    // One known tag and name for each format shows that the right English list is attached to it;
    // tag 200, for example, has different names in the bibliographic and authority lists.
    const struct
    {
        RecordFormat format;
        const char16_t *tag;
        const char16_t *name;
    } formats[] = {
        {RecordFormat::UnimarcBibliographic, u"200", u"Title and statement of responsibility"},
        {RecordFormat::UnimarcAuthority, u"200", u"Authorized access point – personal name"},
        {RecordFormat::Marc21Bibliographic, u"245", u"Title statement"},
        {RecordFormat::Marc21Authority, u"100", u"Heading – personal name"},
        {RecordFormat::Unknown, u"200", u"Title and statement of responsibility"},
    };
    for (const auto &f : formats) {
        SCOPED_TRACE(EnglishFieldListFile(f.format).toStdString());
        const FieldNameDictionary &english = lists.englishFieldNames(f.format);
        EXPECT_EQ(titleOf(english.lines(), f.tag), QString::fromUtf16(f.name));
        // The range is the Unicode Cyrillic block, so a single letter left in Russian fails the
        // line.
        for (const QString &line : english.lines())
            EXPECT_FALSE(line.contains(QRegularExpression(u"[\\x{0400}-\\x{04FF}]"_qs))) << line.toStdString();
        // The check goes one way: the English list may name more tags than the Russian one. Lines
        // without a code, such as the heading, are passed over.
        for (const QString &line : lists.fieldNames(f.format).lines()) {
            const QStringView tag = ReferenceLineCode(line);
            EXPECT_TRUE(tag.isEmpty() || english.firstLineWithCode(tag) >= 0) << "no English name for " << line.toStdString();
        }
    }
}

TEST(ShippedReferenceFiles, NameEveryTagOfTheCorpusRusmarcRecords)
{
    // Stands before any reading, since readBytes fails the test for a file that does not open.
    CORVELLA_SKIP_WITHOUT_CORPUS();
    // The RUSMARC bibliographic files of the corpus and their character sets. The two VINITI
    // files (indicator length 0, tags of their own) and the authority file are not
    // bibliographic RUSMARC and are left out.
    const UsedTags used = tagsOfRecords(QStringLiteral(CORVELLA_CORPUS_DIR),
                                        {
                                            {"rusmarc-cp1251-nlr-test1-81rec.iso", false},
                                            {"rusmarc-cp1251-nlr-test1-dir-order-differs.iso", false},
                                            {"rusmarc-cp1251-nlr-test2.iso", false},
                                            {"rusmarc-cp1251-tounb-1.iso", false},
                                            {"rusmarc-cp1251-tounb-2-badleader-461.iso", false},
                                            {"rusmarc-utf8-declares89-urait.iso", true},
                                            {"rusmarc-utf8-marc4s-example.iso", true},
                                            {"rusmarc-utf8-marc4s-galsworthy-36rec.iso", true},
                                        });
    // These lower bounds keep the test from passing on nothing: with an empty set of tags the name
    // check below would have no work to do.
    EXPECT_GT(used.records, 100);
    EXPECT_GT(used.tags.size(), 50);
    expectShippedNamesFor(used.tags);
}

TEST(ShippedReferenceFiles, NameEveryTagOfTheSampleRecords)
{
    // Our generator writes the fields a bibliographic record commonly has, sets and volumes too.
    const UsedTags used = tagsOfRecords(QStringLiteral(CORVELLA_DATA_DIR "/samples"),
                                        {{"sample-cp1251.iso", false}, {"sample-utf8.iso", true}});
    // An exact count over both files together, so it has to change whenever the samples gain or
    // lose records.
    EXPECT_EQ(used.records, 24);
    EXPECT_GT(used.tags.size(), 20);
    expectShippedNamesFor(used.tags);
}

TEST(ShippedReferenceFiles, FormatListsHaveAHeaderAndOneNameATagInTagOrder)
{
    ReferenceLists lists(shippedFolder());
    lists.LoadReferenceLists();
    const RecordFormat formats[] = {RecordFormat::UnimarcAuthority, RecordFormat::Marc21Bibliographic,
                                    RecordFormat::Marc21Authority};
    // The format lists and the English lists of all four formats.
    std::vector<std::pair<QString, const FieldNameDictionary *>> shipped;
    // The stored pointers refer to dictionaries owned by lists, which therefore has to outlive
    // this vector.
    for (const RecordFormat format : formats)
        shipped.emplace_back(FormatFieldListFile(format), &lists.fieldNames(format));
    // UNIMARC bibliographic appears here but not above: it has an English list file, while
    // FormatFieldListFile gives no name for it.
    for (const RecordFormat format : {RecordFormat::UnimarcBibliographic, RecordFormat::UnimarcAuthority,
                                      RecordFormat::Marc21Bibliographic, RecordFormat::Marc21Authority})
        shipped.emplace_back(EnglishFieldListFile(format), &lists.englishFieldNames(format));
    for (const auto &[name, dictionary] : shipped) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = readBytes(shippedFolder() + u'/' + name);
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        QStringDecoder decoder(QStringConverter::Utf8);
        decoder.decode(bytes);
        EXPECT_FALSE(decoder.hasError());

        const QStringList &lines = dictionary->lines();
        // Must stop the test when it fails, because lines[0] and sliced(1) below need at least one
        // line.
        ASSERT_GT(lines.size(), 100);
        // The header says what the list covers and names no tag.
        EXPECT_TRUE(ReferenceLineCode(lines[0]).isNull()) << lines[0].toStdString();
        QString previous;
        for (const QString &line : lines.sliced(1)) {
            const QStringView code = ReferenceLineCode(line);
            ASSERT_EQ(code.size(), 3) << line.toStdString();
            EXPECT_EQ(ToIntDef(code, -1), code.toInt()) << line.toStdString();
            // Codes of three digits sort as text just as they do as numbers. The strict comparison
            // also finds duplicates: a second "245" is not greater than the first. The empty start
            // value lets the first code pass.
            EXPECT_GT(code.toString(), previous) << "in tag order, each once: " << line.toStdString();
            EXPECT_FALSE(Trim(line.sliced(4)).isEmpty()) << line.toStdString();
            previous = code.toString();
        }
    }
    // Each block of its format has names.
    const auto blocksNamed = [&](RecordFormat format) {
        // Gathers the distinct first characters of the lines after the heading, so the result is
        // the number of blocks with at least one name, however many names each has.
        QSet<QChar> blocks;
        for (const QString &line : lists.fieldNames(format).lines().sliced(1))
            blocks.insert(line[0]);
        return blocks.size();
    };
    EXPECT_EQ(blocksNamed(RecordFormat::UnimarcAuthority), 9);
    EXPECT_EQ(blocksNamed(RecordFormat::Marc21Bibliographic), 9);
    EXPECT_EQ(blocksNamed(RecordFormat::Marc21Authority), 9);
}
