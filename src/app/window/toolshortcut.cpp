#include "toolshortcut.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHelpEvent>
#include <QShortcut>
#include <QToolTip>

namespace Corvella {

namespace {

constexpr char KeysProperty[] = "toolShortcuts";

// Shows the button's hint with its key, whatever text the hint has by then.
class HintWithKeys final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || event->type() != QEvent::ToolTip)
            return false;
        const QString hint = ShownToolHint(button);
        if (hint.isEmpty())
            return false;
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), hint, button);
        return true;
    }
};

} // namespace

void SetToolShortcut(QAbstractButton *button, const QList<QKeySequence> &keys)
{
    if (!button || keys.isEmpty())
        return;
    button->setProperty(KeysProperty, QVariant::fromValue(keys));
    // A shortcut of the button's own: it works in the window while the button is shown.
    auto *shortcut = new QShortcut(button);
    shortcut->setKeys(keys);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isEnabled())
            button->click();
    });
    button->installEventFilter(new HintWithKeys(button));
}

QList<QKeySequence> ToolShortcuts(const QAbstractButton *button)
{
    return button ? button->property(KeysProperty).value<QList<QKeySequence>>() : QList<QKeySequence>();
}

QString ShownToolHint(const QAbstractButton *button)
{
    if (!button)
        return {};
    const QList<QKeySequence> keys = ToolShortcuts(button);
    if (keys.isEmpty() || button->toolTip().isEmpty())
        return button->toolTip();
    return button->toolTip() + QStringLiteral(" (") + keys.first().toString(QKeySequence::NativeText) + u')';
}

} // namespace Corvella
