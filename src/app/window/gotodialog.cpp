#include "gotodialog.h"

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
        parent, QStringLiteral("Перейти к записи"),
        QStringLiteral("Номер записи в файле (125), смещение в байтах (@4096, 0x1000) или идентификатор (=RU\\...):"),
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
