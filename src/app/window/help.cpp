#include "help.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <optional>

namespace Corvella {

namespace {

constexpr int RegistryWaitMs = 3000;

// Whether the desktop's registry names a program for the type: nothing when it cannot be
// asked.
std::optional<bool> registryHasProgram(const QString &mimeType)
{
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(query, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!process.waitForFinished(RegistryWaitMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(RegistryWaitMs);
        return std::nullopt;
    }
    return process.exitCode() == 0 && !process.readAllStandardOutput().trimmed().isEmpty();
}

// The desktop's launcher opens a web page in one of these when its registry names none.
bool browserInstalled()
{
    if (!qEnvironmentVariableIsEmpty("BROWSER"))
        return true;
    for (const char *name : {"x-www-browser", "firefox", "firefox-esr", "chromium",
                             "chromium-browser", "google-chrome", "epiphany", "konqueror", "falkon"}) {
        if (!QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty())
            return true;
    }
    return false;
}

std::function<bool(const QString &)> &helpOpener()
{
    static std::function<bool(const QString &)> open;
    return open;
}

} // namespace

HelpFiles FindHelpFiles(const QString &shippedFolder)
{
    const QDir folder(shippedFolder);
    return {QDir::cleanPath(folder.filePath(QStringLiteral("Corvella.chm"))),
            QDir::cleanPath(folder.filePath(QStringLiteral("help/index.html")))};
}

QString ShowHelp(const HelpFiles &files, const std::function<bool(const QString &file)> &open)
{
    for (const QString &file : {files.Compiled, files.Pages}) {
        if (!file.isEmpty() && QFileInfo(file).isFile() && open(file))
            return file;
    }
    return QString();
}

QString HelpNotShownText(const QString &lead, const HelpFiles &files)
{
    QStringList lines{lead};
    for (const QString &file : {files.Compiled, files.Pages}) {
        if (QFileInfo(file).isFile())
            lines.append(QDir::toNativeSeparators(file));
    }
    if (lines.size() == 1)
        lines.append(QDir::toNativeSeparators(files.Compiled));
    return lines.join(u'\n');
}

bool OpenWithDesktop(const QString &file)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file);
    if (registryHasProgram(type.name()) == false) {
        if (!type.inherits(QStringLiteral("text/html")) || !browserInstalled())
            return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void setHelpOpener(std::function<bool(const QString &file)> open)
{
    helpOpener() = std::move(open);
}

bool OpenHelpFile(const QString &file)
{
    const auto &open = helpOpener();
    return open ? open(file) : OpenWithDesktop(file);
}

} // namespace Corvella
