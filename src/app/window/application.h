#pragma once

#include <QString>

namespace Corvella {

// The application title: the caption of every message box and error report.
QString ApplicationTitle();

// The version line shown in the menu item nVersion after start.
QString VersionLine();

// Program entry, steps before the window is made: the application's name and title. Call once
// after the QApplication exists.
void InitApplication();

} // namespace Corvella
