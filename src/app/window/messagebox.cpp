/*
 * Both show and ask first try hookedAnswer, and they build a real QMessageBox only when it yields
 * nothing. The answers come from one TestHooks object shared by the whole process, which the
 * static setters fill and resetTestHooks replaces with an empty one. What is queued or set
 * therefore carries over from one box to the next until it is used, changed or reset.
 */
#include "messagebox.h"

#include "application.h"
#include "errorreport.h"

#include <QMessageBox>
#include <QPushButton>
#include <QQueue>

namespace Corvella {

namespace {

struct TestHooks
{
    QQueue<MessageBox::Answer> answers;
    std::optional<MessageBox::Answer> defaultAnswer;
    QList<MessageBox::Shown> shown;
    std::function<void(const QString &)> whileShown;
};

TestHooks &hooks()
{
    static TestHooks instance;
    return instance;
}

// The answer the hooks give to a box of text, recorded as shown; nothing when no answer is set.
std::optional<MessageBox::Answer> hookedAnswer(const QString &text, bool offerSkip)
{
    TestHooks &h = hooks();
    if (h.answers.isEmpty() && !h.defaultAnswer)
        return std::nullopt;
    h.shown.append({text, offerSkip});
    // A queued answer is used up while the default stays: with Yes queued and No as default, the
    // first box gets Yes and later ones No. It is taken before the action runs, so a box opened
    // inside the action gets the next answer.
    const MessageBox::Answer answer = h.answers.isEmpty() ? *h.defaultAnswer : h.answers.dequeue();
    if (h.whileShown) {
        // A copy: the action may change the hooks.
        const auto action = h.whileShown;
        action(text);
    }
    return answer;
}

void setUp(QMessageBox &box, const QString &text)
{
    box.setWindowTitle(ApplicationTitle());
    box.setIcon(QMessageBox::NoIcon);
    box.setText(text);
    // Plain text keeps markup characters in a message, such as "<", from being read as rich text.
    box.setTextFormat(Qt::PlainText);
}

} // namespace

MessageBox::Answer MessageBox::show(QWidget *parent, const QString &text, bool offerSkip)
{
    if (const std::optional<Answer> answer = hookedAnswer(text, offerSkip)) {
        // A skip answer means nothing to a box that does not offer it.
        return offerSkip && *answer == Answer::SkipRest ? Answer::SkipRest : Answer::Ok;
    }

    QMessageBox box(parent);
    setUp(box, text);
    QPushButton *ok = box.addButton(QMessageBox::Ok);
    QPushButton *skip = nullptr;
    if (offerSkip)
        skip = box.addButton(ShownText(parent, UserTexts::DoNotShowAgain.with()), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    // The skip button is a custom one, with no standard value for exec() to return, so the
    // pointers are compared. Without the offer skip is null and the result is Ok.
    return skip && box.clickedButton() == skip ? Answer::SkipRest : Answer::Ok;
}

bool MessageBox::ask(QWidget *parent, const QString &text)
{
    if (const std::optional<Answer> answer = hookedAnswer(text, false))
        return *answer == Answer::Yes;

    QMessageBox box(parent);
    setUp(box, text);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void MessageBox::enqueueAnswer(Answer answer)
{
    hooks().answers.enqueue(answer);
}

void MessageBox::setDefaultAnswer(std::optional<Answer> answer)
{
    hooks().defaultAnswer = answer;
}

void MessageBox::setWhileShown(std::function<void(const QString &)> action)
{
    hooks().whileShown = std::move(action);
}

QList<MessageBox::Shown> MessageBox::shown()
{
    return hooks().shown;
}

void MessageBox::resetTestHooks()
{
    hooks() = TestHooks{};
}

} // namespace Corvella
