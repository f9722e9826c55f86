#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace Corvella {

// Colours of the window: option controls are white when enabled and silver when disabled;
// the tree and the record grid are silver while a file opens.
inline const QColor White(255, 255, 255);
inline const QColor Silver(192, 192, 192);
inline const QColor Navy(0, 0, 128);

// The font of the given family and size in points; a family the system lacks (the window was
// designed with "Arial Unicode MS" and Tahoma) is replaced by DejaVu Sans, which covers Cyrillic.
QFont WindowFont(const QString &family, int pointSize);

// The background of a box or list (palette role Base).
void SetBoxColour(QWidget *widget, const QColor &colour);
QColor BoxColour(const QWidget *widget);

// The colour of a part's text (roles WindowText and Text).
void SetTextColour(QWidget *widget, const QColor &colour);

// White when the widget is enabled, silver when it is not.
void ColourByEnabled(QWidget *widget);

} // namespace Corvella
