#include "windowtranslation.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QVariant>

#include <optional>

namespace Corvella {

namespace {

constexpr char OwnerDrawProperty[] = "ownerDraw";

// The tab widget and index of a tab page: the nearest tab widget above the part that holds it
// as a page.
struct TabPage
{
    QTabWidget *tabs = nullptr;
    int index = -1;
};

TabPage tabPageOf(const QObject *part)
{
    const auto *widget = qobject_cast<const QWidget *>(part);
    if (!widget)
        return {};
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(up)) {
            const int index = tabs->indexOf(const_cast<QWidget *>(widget));
            return index >= 0 ? TabPage{tabs, index} : TabPage{};
        }
    }
    return {};
}

} // namespace

PartKind WidgetPartAttributes::kind(const QObject *part) const
{
    if (qobject_cast<const QAction *>(part) || qobject_cast<const QMenu *>(part))
        return PartKind::MenuItem;
    if (qobject_cast<const QMenuBar *>(part))
        return PartKind::MainMenu;
    if (qobject_cast<const QWidget *>(part))
        return PartKind::Control;
    return PartKind::Other;
}

bool WidgetPartAttributes::hasCaption(const QObject *part) const
{
    return tabPageOf(part).tabs || qobject_cast<const QAction *>(part)
        || qobject_cast<const QMenu *>(part) || qobject_cast<const QAbstractButton *>(part)
        || qobject_cast<const QLabel *>(part) || qobject_cast<const QGroupBox *>(part);
}

bool WidgetPartAttributes::setCaption(QObject *part, const QString &text) const
{
    if (const TabPage page = tabPageOf(part); page.tabs) {
        page.tabs->setTabText(page.index, text);
        return true;
    }
    if (auto *action = qobject_cast<QAction *>(part)) {
        action->setText(text);
        return true;
    }
    if (auto *menu = qobject_cast<QMenu *>(part)) {
        menu->setTitle(text);
        return true;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(part)) {
        button->setText(text);
        return true;
    }
    if (auto *label = qobject_cast<QLabel *>(part)) {
        label->setText(text);
        return true;
    }
    if (auto *group = qobject_cast<QGroupBox *>(part)) {
        group->setTitle(text);
        return true;
    }
    return false;
}

bool WidgetPartAttributes::hasHint(const QObject *part) const
{
    return qobject_cast<const QWidget *>(part) || qobject_cast<const QAction *>(part);
}

bool WidgetPartAttributes::setHint(QObject *part, const QString &text) const
{
    if (auto *widget = qobject_cast<QWidget *>(part)) {
        widget->setToolTip(text);
        return true;
    }
    if (auto *action = qobject_cast<QAction *>(part)) {
        action->setToolTip(text);
        return true;
    }
    return false;
}

void WidgetPartAttributes::setMenuOwnerDraw(QObject *menu, bool on) const
{
    auto *bar = qobject_cast<QMenuBar *>(menu);
    if (!bar)
        return;
    bar->setProperty(OwnerDrawProperty, on);
    // Popup menus are windows of their own and do not inherit the window's font: give it to
    // them, or take it back so that they follow the platform's menu font again.
    QWidget *window = bar->window();
    const QList<QMenu *> menus = bar->findChildren<QMenu *>();
    for (QMenu *popup : menus)
        popup->setFont(on && window ? window->font() : QFont());
}

bool isMenuOwnerDraw(const QObject *menu)
{
    return menu && menu->property(OwnerDrawProperty).toBool();
}

int applyWindowTranslation(QWidget *window, const QString &dataFolder)
{
    if (!window)
        return 0;
    const auto *allowed = window->findChild<QCheckBox *>(QStringLiteral("CB_YesTranslate"));
    const auto *languages = window->findChild<QComboBox *>(QStringLiteral("CB_Translate"));
    std::optional<QString> language;
    if (languages && languages->currentIndex() >= 0)
        language = languages->currentText();
    static const WidgetPartAttributes attributes;
    return ApplyTranslation(window, dataFolder, allowed && allowed->isChecked(), language, attributes);
}

} // namespace Corvella
