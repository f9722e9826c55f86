#pragma once

#include <QString>

class QWidget;

namespace Corvella {

// The dialog of the problems list's "Сохранить список…": where to write the list as CSV.
class ProblemsFileDialog
{
public:
    // A path without an extension gets ".csv".
    static QString withExtension(const QString &path);
    // Shows the dialog in folder, proposing name; the chosen path, or an empty text when
    // cancelled.
    static QString choose(QWidget *parent, const QString &folder, const QString &name);

    // Test hooks: queued answers replace the dialog; an empty text stands for Cancel.
    static void enqueueAnswer(const QString &path);
    static void resetTestHooks();
};

} // namespace Corvella
