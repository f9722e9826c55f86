#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QObject>

#include <memory>
#include <optional>

class QComboBox;
class QFontDialog;
class QTranslator;

namespace Corvella {

// The chooser a FontDialog shows: the platform's font lists (scalable fonts only, with
// underline and strike-out), a colour list and OK / Cancel, its texts in the interface language.
class FontChooser : public QDialog
{
    Q_OBJECT

public:
    // Starts on the font the target is drawn in and on its colour. russian: the texts in
    // Russian, else in English.
    FontChooser(const QFont &target, const QColor &colour, bool russian, QWidget *parent = nullptr);
    ~FontChooser() override;

    // The choice. OK without a change gives the target's font itself, so that a family the
    // system lacks (drawn in another) keeps its name.
    QFont chosenFont() const;
    QColor chosenColour() const;

    QFontDialog *fontLists() const { return m_fonts; }
    QComboBox *colourList() const { return m_colours; }

    // The installed font the target is drawn in, as the lists name it: its real family and
    // style name (an upright target never starts on "Oblique"), size, underline, strike-out.
    static QFont seedFont(const QFont &target);

private:
    void showColour();

    QFont m_target;
    QFont m_seed;
    std::unique_ptr<QTranslator> m_translator;
    QFontDialog *m_fonts = nullptr;
    QComboBox *m_colours = nullptr;
};

// The one font chooser of the window (FontDialog1): each command seeds it with its target's
// font and text colour and takes the whole choice on confirmation.
class FontDialog : public QObject
{
    Q_OBJECT

public:
    explicit FontDialog(QObject *parent = nullptr);

    QFont font() const { return m_font; }
    void setFont(const QFont &font) { m_font = font; }
    // The target's text colour; invalid when the command has none to give.
    QColor colour() const { return m_colour; }
    void setColour(const QColor &colour) { m_colour = colour; }
    // The interface language the chooser speaks: "RUS" Russian, any other English.
    QString language() const { return m_language; }
    void setLanguage(const QString &language) { m_language = language; }

    // Shows the chooser seeded with font() and colour(); true and the choice in font() and
    // colour() when the user confirmed, false and both unchanged when cancelled.
    bool execute(QWidget *parent);

    // Test hooks: queued answers replace the chooser; std::nullopt stands for Cancel. An answer
    // without a colour keeps colour().
    static void enqueueAnswer(std::optional<QFont> answer);
    static void enqueueAnswer(const QFont &font, const QColor &colour);
    static int pendingAnswers();
    static void resetTestHooks();

private:
    QFont m_font;
    QColor m_colour;
    QString m_language = QStringLiteral("RUS");
};

} // namespace Corvella
