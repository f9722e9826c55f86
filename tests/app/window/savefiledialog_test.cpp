// The save dialogs of the export and of the problems list as Qt draws them: a name typed without
// an extension gets the chosen format's before the dialog asks whether to replace a file.
#include "app/window/exportfiledialog.h"
#include "app/window/problemsfiledialog.h"
#include "windowtestsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Corvella;

namespace {

// Types name into the dialog, chooses the filter at filterIndex as a user would (none: leaves
// it), and accepts; a question the dialog asks is answered No and its text returned.
struct Accepted
{
    QStringList files;
    bool accepted = false;
    QString question;
};

Accepted typeAndAccept(QFileDialog &dialog, const QString &name, int filterIndex = -1)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.selectFile(name);
    if (filterIndex >= 0) {
        auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        EXPECT_NE(types, nullptr);
        if (types) {
            // What a user's choice in the list sends.
            types->setCurrentIndex(filterIndex);
            emit types->activated(filterIndex);
            emit types->textActivated(types->itemText(filterIndex));
        }
    }
    Accepted result;
    result.files = dialog.selectedFiles();
    // The question is a modal box of its own: answered from the event loop it runs.
    QTimer::singleShot(0, &dialog, [&result] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            result.question = box->text();
            box->button(QMessageBox::No)->click();
        }
    });
    dialog.setResult(QDialog::Rejected);
    // QFileDialog's own accept, the one its Save button runs.
    static_cast<QDialog &>(dialog).accept();
    result.accepted = dialog.result() == QDialog::Accepted;
    return result;
}

void writeFile(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
}

} // namespace

TEST(SaveFileDialog, ATypedNameGetsTheChosenFormatsExtensionBeforeTheDialogAsksAboutReplacingAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir folder(dir.path());
    writeFile(folder.filePath(QStringLiteral("report.mrc")));
    writeFile(folder.filePath(QStringLiteral("report.csv")));
    writeFile(folder.filePath(QStringLiteral("records-problems.csv")));

    struct Case
    {
        const char *label;
        std::function<std::unique_ptr<QFileDialog>()> make;
        QString typed;
        int filterIndex;
        QString expected;
        bool asked;
    };
    const auto exportDialog = [&] {
        return ExportFileDialog::makeDialog(nullptr, ExportScope::AllRecords, dir.path(), QStringLiteral("records"));
    };
    const auto problemsDialog = [&] {
        return ProblemsFileDialog::makeDialog(nullptr, dir.path(), QStringLiteral("records-problems.csv"));
    };
    const Case cases[] = {
        {"export: the name proposed", exportDialog, QString(), -1, QStringLiteral("records.xml"), false},
        {"export: a new name typed", exportDialog, QStringLiteral("new"), -1, QStringLiteral("new.xml"), false},
        {"export: a name of an existing file once ISO 2709 is chosen", exportDialog, QStringLiteral("report"), 3,
         QStringLiteral("report.mrc"), true},
        {"export: the extension follows the format chosen", exportDialog, QStringLiteral("report.xml"), 3,
         QStringLiteral("report.mrc"), true},
        {"export: a name with an extension of its own", exportDialog, QStringLiteral("report.v2"), -1,
         QStringLiteral("report.v2"), false},
        {"problems: the name proposed", problemsDialog, QString(), -1, QStringLiteral("records-problems.csv"), true},
        {"problems: a name of an existing file typed", problemsDialog, QStringLiteral("report"), -1,
         QStringLiteral("report.csv"), true},
        {"problems: every file chosen", problemsDialog, QStringLiteral("report"), 1, QStringLiteral("report.csv"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const std::unique_ptr<QFileDialog> dialog = c.make();
        const Accepted result = typeAndAccept(*dialog, c.typed.isEmpty() ? dialog->selectedFiles().value(0) : c.typed,
                                              c.filterIndex);
        EXPECT_EQ(result.files, QStringList{folder.filePath(c.expected)});
        if (c.asked) {
            EXPECT_TRUE(result.question.startsWith(c.expected)) << result.question.toStdString();
            EXPECT_FALSE(result.accepted) << "answered No";
        } else {
            EXPECT_EQ(result.question, QString());
            EXPECT_TRUE(result.accepted);
        }
    }
    // Nothing was written by a dialog.
    QFile kept(folder.filePath(QStringLiteral("report.mrc")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");
}
