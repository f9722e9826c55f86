#include "fontdialog.h"

#include <QFontDialog>
#include <QQueue>

namespace Corvella {

namespace {

QQueue<std::optional<QFont>> &answers()
{
    static QQueue<std::optional<QFont>> queue;
    return queue;
}

} // namespace

FontDialog::FontDialog(QObject *parent) : QObject(parent) {}

bool FontDialog::execute(QWidget *parent)
{
    std::optional<QFont> chosen;
    if (!answers().isEmpty()) {
        chosen = answers().dequeue();
    } else {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, m_font, parent, QString(),
                                                QFontDialog::ScalableFonts);
        if (ok)
            chosen = font;
    }
    if (!chosen)
        return false;
    m_font = *chosen;
    return true;
}

void FontDialog::enqueueAnswer(std::optional<QFont> answer)
{
    answers().enqueue(std::move(answer));
}

int FontDialog::pendingAnswers()
{
    return int(answers().size());
}

void FontDialog::resetTestHooks()
{
    answers().clear();
}

} // namespace Corvella
