#pragma once

#include <QString>

#include <memory>

class QFileDialog;
class QWidget;

namespace Corvella {

// The dialog of the problems list's "Сохранить список…": where to write the list as CSV.
class ProblemsFileDialog
{
public:
    // A path without an extension gets ".csv".
    static QString withExtension(const QString &path);
    // The dialog choose shows, in folder, proposing name; a name typed without an extension gets
    // ".csv" before the dialog asks about replacing a file (see MakeSaveFileDialog).
    static std::unique_ptr<QFileDialog> makeDialog(QWidget *parent, const QString &folder, const QString &name);
    // Shows the dialog in folder, proposing name; the chosen path, or an empty text when
    // cancelled, or when the path got ".csv" after the dialog and the user would not replace the
    // file there (see ConfirmedSavePath).
    static QString choose(QWidget *parent, const QString &folder, const QString &name);

    // Test hooks: queued answers stand for what the dialog gave (".csv" is added after it as
    // after a dialog); an empty text stands for Cancel.
    static void enqueueAnswer(const QString &path);
    static void resetTestHooks();
};

} // namespace Corvella
