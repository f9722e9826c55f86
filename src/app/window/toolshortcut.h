#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class QAbstractButton;

namespace Corvella {

// Keys that click a tool button while it is shown and enabled; the first is told in the
// button's hint. The hint's text itself (toolTip, which the translation file sets) stays as
// it is: the keys are added when the hint shows.
void SetToolShortcut(QAbstractButton *button, const QList<QKeySequence> &keys);

// The keys given to the button; none when it has none.
QList<QKeySequence> ToolShortcuts(const QAbstractButton *button);

// The hint the button shows: its toolTip, then its first key in brackets, "Обновить ... (F5)".
QString ShownToolHint(const QAbstractButton *button);

} // namespace Corvella
