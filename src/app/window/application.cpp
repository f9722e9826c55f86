#include "application.h"

#include <QApplication>

namespace Corvella {

QString ApplicationTitle()
{
    return QStringLiteral("Corvel");
}

QString VersionLine()
{
    return QStringLiteral("Версия 1.01  (01.09.2010)  © Corvella developers");
}

void InitApplication()
{
    // The application name, not the display name: Qt appends a display name to every window
    // caption, and the main window's caption is "Corvella" alone. Boxes set "Corvel" themselves.
    QCoreApplication::setApplicationName(ApplicationTitle());
    QCoreApplication::setApplicationVersion(QStringLiteral("1.01"));
}

} // namespace Corvella
