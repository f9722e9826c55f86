#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace Corvella {

// The dialog of Search → "Перейти к записи…": what the user types to name a record (see
// ParseGoTo), the last text proposed again.
class GoToDialog
{
public:
    // Shows the dialog; nothing when cancelled.
    static std::optional<QString> ask(QWidget *parent, const QString &proposed);

    // Test hooks: queued answers replace the dialog; nothing stands for Cancel.
    static void enqueueAnswer(const std::optional<QString> &answer);
    static void resetTestHooks();
};

} // namespace Corvella
