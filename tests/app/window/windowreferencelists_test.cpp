// The RUSMARC reference lists on the settings tab of the real main window: loaded from the data
// folder at the first tick, the fields of a clicked group read anew at every click.
#include "app/session/session.h"
#include "app/window/directorylistbox.h"
#include "app/window/filelistbox.h"
#include "app/window/mainwindow.h"
#include "app/window/messagebox.h"
#include "programfolder.h"
#include "reference/referencelists.h"
#include "reference/textlines.h"
#include "view/recordgrid.h"
#include "windowtestsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <memory>

#include <sys/stat.h>

using namespace Corvella;
using Corvella::Testing::HookReset;
using Corvella::Testing::ProgramFolderScope;
using Corvella::Testing::copyFolderFiles;
using Corvella::Testing::part;

namespace {

QStringList itemsOf(const QListWidget *list)
{
    QStringList lines;
    for (int row = 0; row < list->count(); ++row)
        lines.append(list->item(row)->text());
    return lines;
}

// The window is made by start() and not with the fixture, because the lists are read while it
// starts: a test first puts its files into folder and then calls start().
class WindowReferenceListsTest : public ::testing::Test
{
protected:
    void SetUp() override { MessageBox::setDefaultAnswer(MessageBox::Answer::Ok); }

    void start()
    {
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isStartupPending(); }, 5000));
        // The lists stand on page 1, which has to be current before clicks can reach them. A test
        // that needs the records page switches back itself.
        part<QTabWidget>(window.get(), "PageControl1")->setCurrentIndex(1);
        // These pointers belong to the window. After window.reset() they dangle until the next
        // start() sets them again.
        groups = part<QListWidget>(window.get(), "RM_List_G");
        fields = part<QListWidget>(window.get(), "RM_List_F");
        dictionary = part<QListWidget>(window.get(), "RM_List_F_Buf");
    }

    // A click of the user on a line of the group list.
    void clickGroup(int row)
    {
        QListWidgetItem *item = groups->item(row);
        // item() gives null for a row outside the list; the assertion ends this helper, though not
        // the calling test.
        ASSERT_NE(item, nullptr);
        groups->scrollToItem(item);
        QTest::mouseClick(groups->viewport(), Qt::LeftButton, {}, groups->visualItemRect(item).center());
    }

    // The code goes into the name as it is, so "02" gives rm_fields_02.txt. The setting folder's
    // path must already end with a separator, as none is added.
    QString fieldFile(const QString &code) const
    {
        return folder.settingFolder() + QStringLiteral("rm_fields_") + code + QStringLiteral(".txt");
    }

    // Destruction runs in reverse, so the window goes before the program folder it reads from, and
    // hooks goes last.
    HookReset hooks;
    ProgramFolderScope folder;
    std::unique_ptr<MainWindow> window;
    QListWidget *groups = nullptr;
    QListWidget *fields = nullptr;
    QListWidget *dictionary = nullptr;
};

} // namespace

TEST_F(WindowReferenceListsTest, ShippedListsFillTheGroupsAndTheDictionaryWithNoGroupSelected)
{
    folder.addShippedSetting();
    start();
    const QStringList shippedGroups = ReadTextLines(folder.settingFolder() + QStringLiteral("rm_groups.txt"));
    ASSERT_EQ(shippedGroups.size(), 10);
    EXPECT_EQ(itemsOf(groups), shippedGroups);

    QStringList joined;
    // The code is what stands before the first equals sign, trimmed. The field files are joined in
    // the order of the groups, which is the order the dictionary must have.
    for (const QString &group : shippedGroups)
        joined += ReadTextLines(fieldFile(group.section(u'=', 0, 0).trimmed()));
    // Keeps the comparisons below from passing on lists that are all empty.
    EXPECT_GT(joined.size(), 100);
    EXPECT_EQ(itemsOf(dictionary), joined);
    EXPECT_EQ(window->session().referenceLists().dictionary(), joined);
    EXPECT_TRUE(dictionary->isHidden());

    EXPECT_EQ(fields->count(), 0);
    EXPECT_TRUE(groups->selectedItems().isEmpty());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_F(WindowReferenceListsTest, AClickedGroupShowsItsFieldsReadAnewWhileTheDictionaryStays)
{
    folder.addShippedSetting();
    start();
    const QStringList dictionaryAtStart = itemsOf(dictionary);

    clickGroup(2);
    EXPECT_EQ(itemsOf(fields), ReadTextLines(fieldFile(QStringLiteral("02"))));
    const QStringList descriptive = itemsOf(fields);
    // Shows that the list compared above really holds fields, since two files that failed to read
    // would be equal too.
    EXPECT_TRUE(std::any_of(descriptive.begin(), descriptive.end(),
                            [](const QString &line) { return line.startsWith(QStringLiteral("200=")); }));

    clickGroup(7);
    EXPECT_EQ(itemsOf(fields), ReadTextLines(fieldFile(QStringLiteral("07"))));

    // The file changes while the window is open and another group is shown. The next click must
    // bring the new lines, without their CRLF but with the leading blank kept.
    Testing::writeFileBytes(fieldFile(QStringLiteral("02")), "200=Новое имя\r\n 201=с пробелом\r\n");
    clickGroup(2);
    EXPECT_EQ(itemsOf(fields), (QStringList{QStringLiteral("200=Новое имя"), QStringLiteral(" 201=с пробелом")}));
    EXPECT_EQ(itemsOf(dictionary), dictionaryAtStart);
}

TEST_F(WindowReferenceListsTest, WithoutReferenceFilesTheDefaultGroupsStayAndShowNoFields)
{
    start();
    ASSERT_TRUE(QFileInfo(folder.settingFolder()).isDir());
    EXPECT_EQ(itemsOf(groups), DefaultReferenceGroups());
    EXPECT_EQ(dictionary->count(), 0);
    for (int row : {0, 9}) {
        clickGroup(row);
        EXPECT_EQ(fields->count(), 0) << row;
    }
    // Absent files count as no lists at all, not as a failure to report.
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_F(WindowReferenceListsTest, GroupCodesNameTheirFieldFiles)
{
    // No shipped files are copied in this test, so the folder is made here if need be.
    QDir().mkpath(folder.settingFolder());
    // Four kinds of line: a one-digit code, a code with blanks around it, a line without an equals
    // sign, and an empty code.
    Testing::writeFileBytes(folder.settingFolder() + QStringLiteral("rm_groups.txt"),
                            "5=Пять\n 07 =Семь с пробелами\nбез знака\n=Без кода\n");
    Testing::writeFileBytes(fieldFile(QStringLiteral("5")), "100=Сто\n");
    // The literal is broken after the byte-order mark because the digits of 700 would otherwise be
    // taken into the last escape.
    Testing::writeFileBytes(fieldFile(QStringLiteral("07")), "\xef\xbb\xbf" "700=Семьсот\n");
    start();
    // Lines without a usable code stay in the group list, though they add nothing to the
    // dictionary.
    EXPECT_EQ(itemsOf(groups).size(), 4);
    EXPECT_EQ(itemsOf(dictionary), (QStringList{QStringLiteral("100=Сто"), QStringLiteral("700=Семьсот")}));
    // Row 1 is " 07 =…": its code is trimmed to "07" and leads to the file with the byte-order
    // mark, which must not appear in the text.
    clickGroup(1);
    EXPECT_EQ(itemsOf(fields), QStringList{QStringLiteral("700=Семьсот")});
    clickGroup(3);
    EXPECT_EQ(fields->count(), 0);
}

TEST_F(WindowReferenceListsTest, FieldNamesInTheRecordGridComeFromTheProgramFoldersLists)
{
    folder.addShippedSetting();
    // A field list of our own for the descriptive block, so that the names are known here.
    Testing::writeFileBytes(fieldFile(QStringLiteral("02")), "200=Заглавие (свой список)\n");
    start();
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVELLA_DATA_DIR "/samples/sample-utf8.iso"),
                            QDir(files.path()).filePath(QStringLiteral("sample-utf8.iso"))));
    // start() left the settings page current, and the file list can be clicked only on its own
    // page.
    part<QTabWidget>(window.get(), "PageControl1")->setCurrentIndex(0);
    part<DirectoryListBox>(window.get(), "DirectoryListBox1")->setDirectory(files.path());
    auto *list = part<FileListBox>(window.get(), "FileListBox1");
    const QList<QListWidgetItem *> found = list->findItems(QStringLiteral("sample-utf8.iso"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    list->scrollToItem(found.first());
    list->doItemsLayout();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());

    const QAbstractItemModel *grid = part<QTableView>(window.get(), "SG_BR")->model();
    QString name200;
    QString name001;
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QString code = grid->index(row, RecordGrid::Code).data().toString();
        if (code == QStringLiteral("200"))
            name200 = grid->index(row, RecordGrid::Name).data().toString();
        if (code == QStringLiteral("001"))
            name001 = grid->index(row, RecordGrid::Name).data().toString();
    }
    EXPECT_EQ(name200, QStringLiteral("Заглавие (свой список)"));
    const QStringList identification = ReadTextLines(fieldFile(QStringLiteral("00")));
    ASSERT_FALSE(identification.filter(QStringLiteral("001=")).isEmpty());
    // Everything after the first equals sign is the name, so a further sign inside it would be
    // kept.
    EXPECT_EQ(name001, identification.filter(QStringLiteral("001=")).first().section(u'=', 1).trimmed());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_F(WindowReferenceListsTest, AFailureIsToldInTheInterfaceLanguage)
{
    // English texts of the system and of the program stood beside Russian ones.
    folder.addShippedSetting();
    start();
    const QString unreadable = fieldFile(QStringLiteral("00"));
    ASSERT_TRUE(QFile::remove(unreadable));
    // A folder in the file's place cannot be read as a file by anyone, whereas removed permissions
    // would not stop a test run as root.
    ASSERT_TRUE(QDir().mkdir(unreadable));
    clickGroup(0);
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown().last().text, QStringLiteral("Не удаётся открыть файл \"%1\": это папка").arg(unreadable));

    part<QCheckBox>(window.get(), "CB_YesTranslate")->setChecked(true);
    auto *languages = part<QComboBox>(window.get(), "CB_Translate");
    languages->setCurrentIndex(1);
    // Changing the index from code does not emit activated, so the user's choice is imitated here.
    emit languages->activated(1);
    // Group 1 is read without trouble and adds no box, so the second message comes from the click
    // on group 0.
    clickGroup(1);
    clickGroup(0);
    ASSERT_EQ(MessageBox::shown().size(), 2);
    EXPECT_EQ(MessageBox::shown().last().text, QStringLiteral("Cannot open file \"%1\": Is a directory").arg(unreadable));
    const QString missing = folder.file(QStringLiteral("missing.iso"));
    window->openOnStart(missing);
    ASSERT_EQ(MessageBox::shown().size(), 3);
    EXPECT_EQ(MessageBox::shown().last().text, QStringLiteral("File \"%1\" not found.").arg(missing));

    languages->setCurrentIndex(0);
    emit languages->activated(0);
    window->openOnStart(missing);
    ASSERT_EQ(MessageBox::shown().size(), 4);
    EXPECT_EQ(MessageBox::shown().last().text, QStringLiteral("Файл \"%1\" не найден.").arg(missing));
}

TEST_F(WindowReferenceListsTest, CodeTablesAreReadFromTheFolderCodesOfTheDataFolder)
{
    // Without the folder the window reads no codes; with the shipped one it has every reading.
    start();
    EXPECT_TRUE(window->session().codeTables().isEmpty());
    // The old window goes first. Assigning in start() alone would build the new one while the old
    // one still existed.
    window.reset();

    copyFolderFiles(QStringLiteral(CORVELLA_DATA_DIR "/Setting/codes"), folder.settingFolder() + QStringLiteral("codes"));
    start();
    // Loaded straight from the shipped folder, as the measure for what the window read from its
    // copy.
    CodeTables shipped;
    shipped.loadFolder(QStringLiteral(CORVELLA_DATA_DIR "/Setting/codes"));
    // Without this, two empty tables would agree on zero readings.
    ASSERT_FALSE(shipped.isEmpty());
    EXPECT_EQ(window->session().codeTables().readingCount(), shipped.readingCount());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_F(WindowReferenceListsTest, CodeTablesThatCannotBeReadAreToldOnceTheWindowIsUp)
{
    // A table in UTF-16 with its byte-order mark reads as any other; one without the mark and a
    // FIFO are named, in one report, as an unreadable reference list is reported.
    const QString codes = folder.settingFolder() + QStringLiteral("codes/");
    ASSERT_TRUE(QDir().mkpath(codes));
    const QString table = QStringLiteral("reading Пробное поле\nformat unimarc-bibliographic\nfield 999\n");
    QByteArray marked("\xFF\xFE");
    QByteArray unmarked;
    // Low byte first, as the mark FF FE announces: r, U+0072, becomes 72 00 and П, U+041F, becomes
    // 1F 04.
    for (const QChar c : table) {
        unmarked.append(char(c.unicode() & 0xFF));
        unmarked.append(char(c.unicode() >> 8));
    }
    marked += unmarked;
    Corvella::Testing::writeFileBytes(codes + QStringLiteral("a-marked.txt"), marked);
    Corvella::Testing::writeFileBytes(codes + QStringLiteral("b-unmarked.txt"), unmarked);
    // mkfifo returns 0 when it succeeds. Its path is a byte string, hence encodeName.
    ASSERT_EQ(::mkfifo(QFile::encodeName(codes + QStringLiteral("c-fifo.txt")).constData(), 0600), 0);
    start();
    EXPECT_EQ(window->session().codeTables().readingCount(), 1);
    // Two tables fail and still only one box is shown: a heading and one line for each, in the
    // order of their names.
    ASSERT_EQ(MessageBox::shown().size(), 1);
    const QStringList lines = MessageBox::shown().first().text.split(u'\n');
    // Checked before the lines are taken by index; the message text is printed if the count is
    // off.
    ASSERT_EQ(lines.size(), 3) << MessageBox::shown().first().text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Таблицы кодов прочитаны не полностью:"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("b-unmarked.txt: таблица не прочитана")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("UTF-16 без метки порядка байтов")));
    EXPECT_EQ(lines[2], QStringLiteral("Не удаётся открыть файл \"%1c-fifo.txt\": это не обычный файл, а канал, устройство или сокет").arg(codes));
}
