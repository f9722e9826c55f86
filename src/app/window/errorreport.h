#pragma once

#include "core/recordformat.h"
#include "core/usertext.h"

#include <QString>

#include <exception>

class QLabel;
class QWidget;

namespace Corvella {

// The hidden part of the window, named so, that keeps the patterns of the user texts
// (UserTexts) as properties named by their keys, in the interface language: the translation
// file sets them as any part's attributes ("ErrorTexts.CannotOpenFile.ENG=...").
inline constexpr char ErrorTextsPartName[] = "ErrorTexts";
// Makes that part in window, each property holding the Russian pattern.
QWidget *CreateErrorTextsPart(QWidget *window);
// The same for the texts of the problems list (ProblemTexts): "ProblemTexts.ProblemListsDiffer.ENG=...".
inline constexpr char ProblemTextsPartName[] = "ProblemTexts";
QWidget *CreateProblemTextsPart(QWidget *window);

// The text in the interface language of the window that holds widget: the patterns its
// ErrorTexts part has; Russian where there is no such window, part or property.
QString ShownText(const QWidget *widget, const UserText &text);

// A text the logic writes for the window (a stage label, a counter) in the language of widget's
// window: the user text that stands for it, the logic's number put in and its trailing blanks
// kept; any other text as it is.
QString ShownLogicText(const QWidget *widget, const QString &text);
// Shows text on label as ShownLogicText has it; the logic's own text stays
// with the label, so that a change of language shows it again (ShowLogicTextAgain).
void ShowLogicText(QLabel *label, const QString &text);
void ShowLogicTextAgain(QLabel *label);
// The status line's name of a record format in the language of widget's window.
QString ShownFormatText(const QWidget *widget, RecordFormat format);

// The text of a failure for the user, in the language of widget's window as ShownText: a
// Corvella::Error's own text, else the exception's what() read as UTF-8; UnknownError when
// that is empty.
QString ErrorText(const std::exception &error, const QWidget *widget = nullptr);

// The general error report: a modal box captioned with the application title showing the
// failure's text, in the language of parent's window, with an OK button. Answered through
// MessageBox's test hooks in tests.
void ShowErrorReport(QWidget *parent, const std::exception &error);
void ShowErrorReport(QWidget *parent, const QString &text);

} // namespace Corvella
