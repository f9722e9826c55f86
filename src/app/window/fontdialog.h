#pragma once

#include <QFont>
#include <QObject>

#include <optional>

class QWidget;

namespace Corvella {

// The one font chooser of the window (FontDialog1): offers scalable fonts only; each command
// seeds it with its target's font and takes the whole chosen font on confirmation.
class FontDialog : public QObject
{
    Q_OBJECT

public:
    explicit FontDialog(QObject *parent = nullptr);

    QFont font() const { return m_font; }
    void setFont(const QFont &font) { m_font = font; }

    // Shows the chooser seeded with font(); true and the choice in font() when the user
    // confirmed, false and font() unchanged when cancelled.
    bool execute(QWidget *parent);

    // Test hooks: queued answers replace the dialog; std::nullopt stands for Cancel.
    static void enqueueAnswer(std::optional<QFont> answer);
    static int pendingAnswers();
    static void resetTestHooks();

private:
    QFont m_font;
};

} // namespace Corvella
