#include "gotodialog.h"

#include "errorreport.h"

#include <QInputDialog>
#include <QQueue>

namespace Corvella {

namespace {

QQueue<std::optional<QString>> &answers()
{
    static QQueue<std::optional<QString>> queue;
    return queue;
}

} // namespace

std::optional<QString> GoToDialog::ask(QWidget *parent, const QString &proposed)
{
    if (!answers().isEmpty())
        return answers().dequeue();
    bool ok = false;
    const QString text = QInputDialog::getText(
        parent, ShownText(parent, UserTexts::GoToTitle.with()), ShownText(parent, UserTexts::GoToPrompt.with()),
        QLineEdit::Normal, proposed, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

void GoToDialog::enqueueAnswer(const std::optional<QString> &answer)
{
    answers().enqueue(answer);
}

void GoToDialog::resetTestHooks()
{
    answers().clear();
}

} // namespace Corvella
