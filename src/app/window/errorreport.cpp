#include "errorreport.h"

#include "core/error.h"
#include "messagebox.h"
#include "problems/problemtexts.h"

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

} // namespace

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
