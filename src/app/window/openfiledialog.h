#pragma once

#include <QString>

class QWidget;

namespace Corvella {

// The dialog of File → "Открыть файл…": a file chosen anywhere, offered with the MARC
// extensions seen in the wild and with all files.
class OpenFileDialog
{
public:
    // The dialog's filters: "MARC (*.iso *.mrc *.marc *.dat *.001)" and all files.
    static QString nameFilters(const QWidget *parent = nullptr);
    // Shows the dialog in folder; the chosen file, or an empty text when cancelled.
    static QString choose(QWidget *parent, const QString &folder);

    // Test hooks: queued answers replace the dialog; an empty text stands for Cancel.
    static void enqueueAnswer(const QString &path);
    static void resetTestHooks();
};

} // namespace Corvella
