// One language at a time in the real main window: the texts the window writes itself (counters,
// stage label, grid titles, the record's format, the find row) and Qt's own dialog texts follow
// the interface language, as the translation file's captions do.
#include "app/session/session.h"
#include "app/window/findbar.h"
#include "app/window/mainwindow.h"
#include "app/window/messagebox.h"
#include "view/recordgrid.h"
#include "programfolder.h"
#include "windowtestsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace Corvella;
using Corvella::Testing::HookReset;
using Corvella::Testing::ProgramFolderScope;
using Corvella::Testing::part;

namespace {

// The counts expected below belong to this sample: 12 records, and 20 grid rows for the record
// shown once it is open.
const QString Sample = QStringLiteral(CORVELLA_DATA_DIR "/samples/sample-cp1251.iso");

// Each test gets a new window over its own program folder and changes language through the same
// widgets a user would. Nothing shows the window here, so the tests read the texts from widgets
// and models and do not ask what is visible.
class WindowLanguageTest : public ::testing::Test
{
protected:
    // The shipped settings go into the folder before the window is constructed, and the wait lets
    // the deferred startup end before a test touches the window. If the wait fails, ASSERT makes
    // GoogleTest skip the test body.
    void SetUp() override
    {
        MessageBox::setDefaultAnswer(MessageBox::Answer::Ok);
        folder.addShippedSetting();
        window = std::make_unique<MainWindow>();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isStartupPending(); }, 5000));
    }

    template <typename T>
    T *find(const char *name) { return part<T>(window.get(), name); }

    // The user picks a language in CB_Translate with «Разрешить» ticked.
    void speak(const QString &language)
    {
        // click() toggles the box, so it is called only when the box is unticked; a second call of
        // speak() would otherwise switch translation off.
        auto *allowed = find<QCheckBox>("CB_YesTranslate");
        if (!allowed->isChecked())
            allowed->click();
        auto *languages = find<QComboBox>("CB_Translate");
        // findText gives -1 for a language missing from the list. The ASSERT then leaves only this
        // function, and the calling test runs on in the old language.
        const int index = languages->findText(language);
        ASSERT_GE(index, 0);
        languages->setCurrentIndex(index);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is
        // sent by hand.
        emit languages->activated(index);
    }

    // Members are destroyed in reverse order: the window goes first, while its folder and the
    // message box hooks still exist.
    HookReset hooks;
    ProgramFolderScope folder;
    std::unique_ptr<MainWindow> window;
};

QStringList gridTitles(const QAbstractItemModel *model)
{
    QStringList titles;
    for (int column = 0; column < model->columnCount(); ++column)
        titles.append(model->headerData(column, Qt::Horizontal).toString());
    return titles;
}

} // namespace

// The file is opened once and the same table of texts is checked three times, in Russian, English
// and Russian again, so the switch must rewrite texts already on display, in both directions.
TEST_F(WindowLanguageTest, TheTextsTheWindowWritesItselfFollowTheInterfaceLanguage)
{
    window->openOnStart(Sample);
    ASSERT_EQ(window->session().recordSpans().count(), 12);
    const QAbstractItemModel *grid = find<QTableView>("SG_BR")->model();
    auto *findBar = window->findChild<FindBar *>();
    ASSERT_NE(findBar, nullptr);
    // A regular expression that cannot compile says why under the find row.
    findBar->regexBox()->setChecked(true);
    // The group in "(x" is never closed; the last row of the table reads the resulting error.
    findBar->field()->setText(QStringLiteral("(x"));
    findBar->runNow();

    struct Shown
    {
        const char *what;
        // A function and not a stored string, so that each round reads the widget as it is then.
        std::function<QString()> text;
        QString russian;
        QString english;
    };
    // Of the error only the first four words are compared (section 0 to 3), which leaves the
    // reason after them open. The two blanks ending the stage text are part of the comparison.
    const Shown texts[] = {
        {"grid titles", [&] { return gridTitles(grid).join(u'|'); }, QStringLiteral("№|Название|Код|Инд|Значение"),
         QStringLiteral("N|Name|Tag|Ind|Value")},
        {"leader row", [&] { return grid->index(0, 1).data().toString(); }, QStringLiteral("Маркер"), QStringLiteral("Leader")},
        {"tree counter", [&] { return find<QLabel>("Label_TreeCount")->text(); }, QStringLiteral("Кол-во записей = 12"),
         QStringLiteral("Records: 12")},
        {"grid counter", [&] { return find<QLabel>("SG_BR_Count")->text(); }, QStringLiteral("Кол-во строк = 20"),
         QStringLiteral("Rows: 20")},
        {"stage", [&] { return find<QLabel>("Label_ProgressWhat")->text(); }, QStringLiteral("Готово  "),
         QStringLiteral("Done  ")},
        {"format", [&] { return find<QLabel>("Label_RecordFormat")->text(); },
         QStringLiteral("RUSMARC/UNIMARC, библиографическая запись"), QStringLiteral("RUSMARC/UNIMARC, bibliographic record")},
        {"scope", [&] { return findBar->scopeBox()->lineEdit()->placeholderText(); }, QStringLiteral("все поля"),
         QStringLiteral("all fields")},
        {"regular expression", [&] { return findBar->errorLabel()->text().section(u' ', 0, 3); },
         QStringLiteral("Ошибка в регулярном выражении"), QStringLiteral("Error in the regular")},
    };
    const auto expectTexts = [&](bool english, const char *when) {
        for (const Shown &t : texts)
            EXPECT_EQ(t.text(), english ? t.english : t.russian) << t.what << " " << when;
    };
    expectTexts(false, "at start");
    speak(QStringLiteral("ENG"));
    expectTexts(true, "in English");
    speak(QStringLiteral("RUS"));
    expectTexts(false, "back in Russian");
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

// Two formats are tried, the sample with tag 200 and a MARC 21 record with tag 245. Each round
// ends in Russian, which is the language the next file's first check expects.
TEST_F(WindowLanguageTest, FieldNamesFollowTheInterfaceLanguage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString marc21 = dir.filePath(QStringLiteral("marc21.iso"));
    {
        // The inner block closes the file, and so flushes it, before the window opens it.
        QFile file(marc21);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The literal is split after \x1F because the "a" that follows is a hex digit and would be
        // read as part of the escape.
        file.write(Corvella::Testing::IsoRecordBytes({{"001", "ocm00000001"},
                                                      {"008", "970602s1954    xx            000 0 eng d"},
                                                      {"245", "10\x1F" "aTitle"}}));
    }
    // The pointer is taken once, so the view has to keep this model through both opens and every
    // language change.
    const QAbstractItemModel *grid = find<QTableView>("SG_BR")->model();
    // Gives the name in the first row with that tag. "<no row>" tells a missing field apart from a
    // field with an empty name.
    const auto nameOf = [grid](const QString &tag) {
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (grid->index(row, RecordGrid::Code).data().toString() == tag)
                return grid->index(row, RecordGrid::Name).data().toString();
        }
        return QStringLiteral("<no row>");
    };
    const struct
    {
        QString file;
        QString tag;
        QString russian;
        QString english;
    } files[] = {
        {Sample, u"200"_qs, u"Заглавие и сведения об ответственности"_qs, u"Title and statement of responsibility"_qs},
        {marc21, u"245"_qs, u"Сведения о заглавии"_qs, u"Title statement"_qs},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.file.toStdString());
        window->openOnStart(f.file);
        EXPECT_EQ(nameOf(f.tag), f.russian);
        speak(QStringLiteral("ENG"));
        EXPECT_EQ(nameOf(f.tag), f.english);
        speak(QStringLiteral("RUS"));
        EXPECT_EQ(nameOf(f.tag), f.russian);
    }
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_F(WindowLanguageTest, QtsOwnDialogTextsFollowTheInterfaceLanguage)
{
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm")))
        GTEST_SKIP() << "Qt's Russian translation (qt6-translations-l10n) is not installed";
    // translate returns the source text when no installed translator knows it. "Look in:" coming
    // back unchanged therefore means English, and anything else means that a translation is
    // loaded.
    const auto cancel = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
    EXPECT_NE(cancel(), QStringLiteral("Look in:")) << "the Russian interface";
    speak(QStringLiteral("ENG"));
    EXPECT_EQ(cancel(), QStringLiteral("Look in:"));
    // speak() left the box ticked, so this click unticks it. The interface must then return to
    // Russian although ENG was the last language chosen.
    find<QCheckBox>("CB_YesTranslate")->click();
    EXPECT_NE(cancel(), QStringLiteral("Look in:")) << "translation no longer allowed: Russian again";
}
