#pragma once

#include <QString>

#include <exception>

class QWidget;

namespace Corvella {

// The text of a failure for the user: Corvella::Error's own text, else the exception's what()
// read as UTF-8; "Unknown error" when that is empty.
QString ErrorText(const std::exception &error);

// The general error report: a modal box captioned with the application title showing the
// failure's text with an OK button. Answered through MessageBox's test hooks in tests.
void ShowErrorReport(QWidget *parent, const std::exception &error);
void ShowErrorReport(QWidget *parent, const QString &text);

} // namespace Corvella
