#include "errorreport.h"

#include "catalogue/recordtreebuild.h"
#include "core/error.h"
#include "core/text.h"
#include "export/recordexport.h"
#include "messagebox.h"
#include "problems/problemtexts.h"
#include "view/recordgrid.h"

#include <QLabel>
#include <QVariant>
#include <QWidget>

namespace Corvella {

namespace {

// The pattern of the text's key in the ErrorTexts part of widget's window; empty when none.
QString shownPattern(const QWidget *widget, const UserText &text)
{
    if (!widget || text.key.isEmpty())
        return {};
    const QWidget *window = widget->window();
    const auto *texts = window ? window->findChild<const QWidget *>(QLatin1StringView(ErrorTextsPartName)) : nullptr;
    return texts ? texts->property(text.key.toLatin1().constData()).toString() : QString();
}

// The logic's stage labels and counters, each with the user text that shows it; a "%1" of the
// logic's text is the number the user text takes.
struct LogicText
{
    const char16_t *logic;
    UserTextPattern shown;
};

const LogicText LogicTexts[] = {
    {u"File Open", UserTexts::StageFileOpen},
    {StageStart, UserTexts::StageStart},
    {StageListCreate, UserTexts::StageListCreate},
    {StageTreeParents, UserTexts::StageTreeParents},
    {StageTreeChilds, UserTexts::StageTreeChilds},
    {StageFinish, UserTexts::StageFinish},
    {StageExport, UserTexts::StageExport},
    {u"Кол-во записей = %1", UserTexts::RecordCounter},
    {u"Количество записей=0", UserTexts::InitialRecordCounter},
    {u"Кол-во строк = %1", UserTexts::RowCounter},
    {InitialCounterText, UserTexts::InitialRowCounter},
};

} // namespace

QString ShownLogicText(const QWidget *widget, const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    const QStringView body = QStringView(text).first(end);
    for (const LogicText &entry : LogicTexts) {
        if (const auto values = UserText::valuesIn(Trim(QStringView(entry.logic)).toString(), body))
            return ShownText(widget, entry.shown.with(*values)) + text.sliced(end);
    }
    return text;
}

namespace {
constexpr char LogicTextProperty[] = "logicText";
}

void ShowLogicText(QLabel *label, const QString &text)
{
    label->setProperty(LogicTextProperty, text);
    label->setText(ShownLogicText(label, text));
}

void ShowLogicTextAgain(QLabel *label)
{
    const QVariant text = label->property(LogicTextProperty);
    if (text.isValid())
        ShowLogicText(label, text.toString());
}

QString ShownFormatText(const QWidget *widget, RecordFormat format)
{
    switch (format) {
    case RecordFormat::UnimarcBibliographic:
        return ShownText(widget, UserTexts::FormatUnimarcBibliographic.with());
    case RecordFormat::UnimarcAuthority:
        return ShownText(widget, UserTexts::FormatUnimarcAuthority.with());
    case RecordFormat::Marc21Bibliographic:
        return ShownText(widget, UserTexts::FormatMarc21Bibliographic.with());
    case RecordFormat::Marc21Authority:
        return ShownText(widget, UserTexts::FormatMarc21Authority.with());
    case RecordFormat::Unknown:
        break;
    }
    return ShownText(widget, UserTexts::FormatUnknown.with());
}

QWidget *CreateErrorTextsPart(QWidget *window)
{
    auto *texts = new QWidget(window);
    texts->setObjectName(QLatin1StringView(ErrorTextsPartName));
    texts->hide();
    for (const UserTextPattern &pattern : UserTexts::all())
        texts->setProperty(pattern.key, QString::fromUtf16(pattern.pattern));
    return texts;
}

QWidget *CreateProblemTextsPart(QWidget *window)
{
    auto *texts = new QWidget(window);
    texts->setObjectName(QLatin1StringView(ProblemTextsPartName));
    texts->hide();
    for (const UserTextPattern &pattern : ProblemTexts::all())
        texts->setProperty(pattern.key, QString::fromUtf16(pattern.pattern));
    return texts;
}

QString ShownText(const QWidget *widget, const UserText &text)
{
    const QString pattern = shownPattern(widget, text);
    return UserText::fill(pattern.isEmpty() ? text.pattern : pattern, text.args);
}

QString ErrorText(const std::exception &error, const QWidget *widget)
{
    if (const auto *own = dynamic_cast<const Error *>(&error))
        return own->textWith([widget](const UserText &part) { return shownPattern(widget, part); });
    const QString text = QString::fromUtf8(error.what());
    return text.isEmpty() ? ShownText(widget, UserTexts::UnknownError.with()) : text;
}

void ShowErrorReport(QWidget *parent, const std::exception &error)
{
    ShowErrorReport(parent, ErrorText(error, parent));
}

void ShowErrorReport(QWidget *parent, const QString &text)
{
    MessageBox::show(parent, text, false);
}

} // namespace Corvella
