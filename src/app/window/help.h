#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The help: the compiled help file and the same pages as HTML, handed to the desktop's own
// programs; what to say when none of them shows either.
namespace Corvella {

struct HelpFiles
{
    // Corvella.chm in the folder of the shipped files.
    QString Compiled;
    // The first page of the help as HTML: help/index.html in the same folder.
    QString Pages;
};

// The help files of a folder of shipped files (ShippedFilesFolder).
HelpFiles FindHelpFiles(const QString &shippedFolder);

// Hands the help to open: the compiled help first, then the HTML pages; a file that does not
// exist is not offered. Returns the file that open took, or an empty text when it took none.
QString ShowHelp(const HelpFiles &files, const std::function<bool(const QString &file)> &open);

// The message when no help opened: lead, then the path of each help file on a line of its own
// (those that exist; the compiled help's when neither does).
QString HelpNotShownText(const QString &lead, const HelpFiles &files);

// Opens a file with the desktop's program for its type, as far as one can tell that there is
// one: the desktop's launcher starts even when it will find no program, so a file whose type
// the desktop's registry (xdg-mime) knows no program for is refused here. An HTML page is also
// offered when a web browser is installed. True when the file was handed on.
bool OpenWithDesktop(const QString &file);

// What OpenHelpFile uses: OpenWithDesktop, or the function given (tests); an empty function
// restores OpenWithDesktop.
void setHelpOpener(std::function<bool(const QString &file)> open);
bool OpenHelpFile(const QString &file);

} // namespace Corvella
