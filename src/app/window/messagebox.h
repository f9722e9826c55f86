#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace Corvella {

// Modal message boxes captioned with the application title, with one place where tests answer
// them instead of a user: while an answer is queued or a default answer is set, no box is shown
// and each request is recorded.
class MessageBox
{
public:
    enum class Answer {
        Ok,       // the OK button (also Escape and closing the box)
        SkipRest, // "Больше не показывать": skip the remaining messages of the batch
        Yes,      // a question's Yes
        No,       // a question's No (also Escape and closing the box)
    };

    struct Shown
    {
        QString text;
        bool offeredSkip = false;
    };

    // Shows text with an OK button, and with the button "Больше не показывать" when offerSkip.
    static Answer show(QWidget *parent, const QString &text, bool offerSkip = false);

    // Asks text with the buttons Yes and No, No the default; true for Yes. An answer through the
    // hooks other than Yes is No.
    static bool ask(QWidget *parent, const QString &text);

    // Test hooks. Queued answers are used first, in order; then the default answer, if set.
    static void enqueueAnswer(Answer answer);
    static void setDefaultAnswer(std::optional<Answer> answer);
    // Runs while a box answered through the hooks would be up, as the user's actions can run
    // inside a real box's own event loop.
    static void setWhileShown(std::function<void(const QString &text)> action);
    // The boxes answered through the hooks since the last reset, oldest first.
    static QList<Shown> shown();
    static void resetTestHooks();
};

} // namespace Corvella
