#pragma once

#include "reference/translation.h"

#include <QString>

class QWidget;

// Interface translation of the main window: how the names of a translation file's attributes
// meet the window's widgets, and the language choice of the settings tab.
namespace Corvella {

// The window's parts for the translation:
// - Caption is the text a part shows: a tab page's tab text, a button's or check box's text, a
//   label's text, a group box's title, a menu's title, a menu item's (QAction's) text. Other
//   parts (panels, lists, grids, spin boxes) have none. The window's own title is not a part.
// - Hint is the tool tip of a widget or a menu item.
// - Kinds: menu items (QAction) and menus (QMenu) are menu items; the menu bar is the main
//   menu; the timer, the font chooser and any other object that is not a widget are left
//   alone; every other widget, hidden ones included, is a control.
// - The main menu's own drawing (MainMenu1.OwnerDraw): on, the window draws the menu bar's
//   menus in the window's own font instead of the platform's menu font; off, they go back to
//   the platform's font. The state is kept as the menu bar's property "ownerDraw".
class WidgetPartAttributes final : public PartAttributes
{
public:
    PartKind kind(const QObject *part) const override;
    bool hasCaption(const QObject *part) const override;
    bool setCaption(QObject *part, const QString &text) const override;
    bool hasHint(const QObject *part) const override;
    bool setHint(QObject *part, const QString &text) const override;
    void setMenuOwnerDraw(QObject *menu, bool on) const override;
};

// Whether the menu bar draws its menus itself (see WidgetPartAttributes).
bool isMenuOwnerDraw(const QObject *menu);

// ApplyTranslation for the window: when CB_YesTranslate is checked and an item of CB_Translate
// is selected, the translation file of the window (its object name followed by "_trn.ini") in
// dataFolder is applied with that item's text. Returns the number of attributes set; throws
// Corvella::Error on a value that cannot be set or a file that cannot be read, leaving what
// earlier lines set.
int applyWindowTranslation(QWidget *window, const QString &dataFolder);

} // namespace Corvella
