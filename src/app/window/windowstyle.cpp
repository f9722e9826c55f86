#include "windowstyle.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QWidget>

namespace Corvella {

QFont WindowFont(const QString &family, int pointSize)
{
    const QString fallback = QStringLiteral("DejaVu Sans");
    const bool present = QFontDatabase::families().contains(family, Qt::CaseInsensitive);
    QFont font(present ? family : fallback);
    font.setPointSize(pointSize);
    return font;
}

void SetBoxColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    // A drop-down list that is not editable paints its face with the button colour.
    if (qobject_cast<QComboBox *>(widget))
        palette.setColor(QPalette::Button, colour);
    // The style's pale disabled text vanishes on silver; a darker grey stays readable.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(112, 112, 112));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(112, 112, 112));
    widget->setPalette(palette);
}

QColor BoxColour(const QWidget *widget)
{
    return widget->palette().color(QPalette::Base);
}

void SetTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

void ColourByEnabled(QWidget *widget)
{
    // The part's own switch, not the effective state: a disabled file group must not repaint
    // the options inside it.
    SetBoxColour(widget, widget->testAttribute(Qt::WA_ForceDisabled) ? Silver : White);
}

} // namespace Corvella
