#include "fontdialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QQueue>
#include <QTranslator>
#include <QVBoxLayout>

#include <utility>

namespace Corvella {

namespace {

struct Answer
{
    QFont font;
    std::optional<QColor> colour;
};

QQueue<std::optional<Answer>> &answers()
{
    static QQueue<std::optional<Answer>> queue;
    return queue;
}

// Russian for the texts of Qt's font lists, which Qt itself has only in English here.
class RussianFontTexts final : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        static const std::pair<const char *, const char *> texts[] = {
            {"&Font", "&Шрифт"},
            {"Font st&yle", "&Начертание"},
            {"&Size", "&Размер"},
            {"Effects", "Эффекты"},
            {"Stri&keout", "&Зачёркнутый"},
            {"&Underline", "&Подчёркнутый"},
            {"Sample", "Образец"},
            {"Wr&iting System", "&Набор символов"},
            {"Select Font", "Шрифт"},
            // Writing systems.
            {"Any", "Любой"},
            {"Latin", "Латиница"},
            {"Cyrillic", "Кириллица"},
            {"Greek", "Греческий"},
            {"Symbol", "Символы"},
        };
        const QLatin1StringView scope(context);
        // The buttons take their texts from the platform theme, anew at every change of the
        // application's translators.
        if (scope == QLatin1StringView("QPlatformTheme")) {
            if (qstrcmp(sourceText, "OK") == 0)
                return QStringLiteral("ОК");
            if (qstrcmp(sourceText, "Cancel") == 0)
                return QStringLiteral("Отмена");
            return {};
        }
        if (scope != QLatin1StringView("QFontDialog") && scope != QLatin1StringView("QFontDatabase"))
            return {};
        for (const auto &[english, russian] : texts) {
            if (qstrcmp(sourceText, english) == 0)
                return QString::fromUtf8(russian);
        }
        return {};
    }

    bool isEmpty() const override { return false; }
};

// The colours of the list, as the classic font dialog offers them.
struct NamedColour
{
    QColor colour;
    const char *russian;
    const char *english;
};

const NamedColour Colours[] = {
    {QColor(0, 0, 0), "Чёрный", "Black"},
    {QColor(128, 0, 0), "Бордовый", "Maroon"},
    {QColor(0, 128, 0), "Зелёный", "Green"},
    {QColor(128, 128, 0), "Оливковый", "Olive"},
    {QColor(0, 0, 128), "Тёмно-синий", "Navy"},
    {QColor(128, 0, 128), "Фиолетовый", "Purple"},
    {QColor(0, 128, 128), "Сине-зелёный", "Teal"},
    {QColor(128, 128, 128), "Серый", "Gray"},
    {QColor(192, 192, 192), "Серебристый", "Silver"},
    {QColor(255, 0, 0), "Красный", "Red"},
    {QColor(0, 255, 0), "Салатовый", "Lime"},
    {QColor(255, 255, 0), "Жёлтый", "Yellow"},
    {QColor(0, 0, 255), "Синий", "Blue"},
    {QColor(255, 0, 255), "Фуксия", "Fuchsia"},
    {QColor(0, 255, 255), "Голубой", "Aqua"},
    {QColor(255, 255, 255), "Белый", "White"},
};

QIcon swatch(const QColor &colour)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

bool sameChoice(const QFont &a, const QFont &b)
{
    return a.family() == b.family() && a.styleName() == b.styleName() && a.pointSizeF() == b.pointSizeF()
        && a.underline() == b.underline() && a.strikeOut() == b.strikeOut();
}

} // namespace

QFont FontChooser::seedFont(const QFont &target)
{
    // The lists know installed families and their own style names only: seeded with a family
    // the system lacks, or with the generic style "Normal", they fall on their first entries
    // (for DejaVu Sans the style "Oblique").
    const QFontInfo drawn(target);
    QFont seed(drawn.family());
    seed.setStyleName(drawn.styleName());
    seed.setWeight(QFont::Weight(drawn.weight()));
    seed.setItalic(drawn.italic());
    if (target.pointSizeF() > 0)
        seed.setPointSizeF(target.pointSizeF());
    else
        seed.setPointSizeF(drawn.pointSizeF());
    seed.setUnderline(target.underline());
    seed.setStrikeOut(target.strikeOut());
    return seed;
}

FontChooser::FontChooser(const QFont &target, const QColor &colour, bool russian, QWidget *parent)
    : QDialog(parent), m_target(target), m_seed(seedFont(target))
{
    // Installed while the lists are made, so that they take their texts from it.
    if (russian) {
        m_translator = std::make_unique<RussianFontTexts>();
        QCoreApplication::installTranslator(m_translator.get());
    }
    setWindowTitle(russian ? QStringLiteral("Шрифт") : QStringLiteral("Font"));

    auto *layout = new QVBoxLayout(this);
    m_fonts = new QFontDialog(this);
    m_fonts->setWindowFlags(Qt::Widget);
    m_fonts->setOptions(QFontDialog::ScalableFonts | QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    m_fonts->setCurrentFont(m_seed);
    // The records are mostly Cyrillic: the sample shows whether the font has its letters.
    if (auto *sample = m_fonts->findChild<QLineEdit *>(QStringLiteral("qt_fontDialog_sampleEdit")))
        sample->setText(QStringLiteral("AaBbYyZz АаБбЮюЯя"));
    layout->addWidget(m_fonts);

    auto *colourRow = new QHBoxLayout;
    auto *colourLabel = new QLabel(russian ? QStringLiteral("&Цвет:") : QStringLiteral("&Colour:"), this);
    m_colours = new QComboBox(this);
    m_colours->setObjectName(QStringLiteral("FontColour"));
    colourLabel->setBuddy(m_colours);
    for (const NamedColour &named : Colours)
        m_colours->addItem(swatch(named.colour), QString::fromUtf8(russian ? named.russian : named.english), named.colour);
    const QColor start = colour.isValid() ? colour : QColor(Qt::black);
    int index = m_colours->findData(start);
    if (index < 0) {
        // A colour of the target's own that the list lacks stays choosable.
        m_colours->addItem(swatch(start), start.name(), start);
        index = m_colours->count() - 1;
    }
    m_colours->setCurrentIndex(index);
    connect(m_colours, &QComboBox::currentIndexChanged, this, &FontChooser::showColour);
    colourRow->addWidget(colourLabel);
    colourRow->addWidget(m_colours);
    colourRow->addStretch(1);
    layout->addLayout(colourRow);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    showColour();
}

FontChooser::~FontChooser()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

QFont FontChooser::chosenFont() const
{
    const QFont chosen = m_fonts->currentFont();
    return sameChoice(chosen, m_seed) ? m_target : chosen;
}

QColor FontChooser::chosenColour() const
{
    return m_colours->currentData().value<QColor>();
}

void FontChooser::showColour()
{
    // The sample shows the colour too.
    if (auto *sample = m_fonts->findChild<QLineEdit *>(QStringLiteral("qt_fontDialog_sampleEdit"))) {
        QPalette palette = sample->palette();
        palette.setColor(QPalette::Text, chosenColour());
        sample->setPalette(palette);
    }
}

FontDialog::FontDialog(QObject *parent) : QObject(parent) {}

bool FontDialog::execute(QWidget *parent)
{
    std::optional<Answer> chosen;
    if (!answers().isEmpty()) {
        chosen = answers().dequeue();
    } else {
        FontChooser chooser(m_font, m_colour, m_language.trimmed().compare(u"RUS", Qt::CaseInsensitive) == 0, parent);
        if (chooser.exec() == QDialog::Accepted)
            chosen = Answer{chooser.chosenFont(), chooser.chosenColour()};
    }
    if (!chosen)
        return false;
    m_font = chosen->font;
    if (chosen->colour)
        m_colour = *chosen->colour;
    return true;
}

void FontDialog::enqueueAnswer(std::optional<QFont> answer)
{
    if (answer)
        answers().enqueue(Answer{*answer, std::nullopt});
    else
        answers().enqueue(std::nullopt);
}

void FontDialog::enqueueAnswer(const QFont &font, const QColor &colour)
{
    answers().enqueue(Answer{font, colour});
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
