#include "errorreport.h"

#include "core/error.h"
#include "messagebox.h"

namespace Corvella {

QString ErrorText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Error *>(&error))
        return own->text();
    const QString text = QString::fromUtf8(error.what());
    return text.isEmpty() ? QStringLiteral("Unknown error") : text;
}

void ShowErrorReport(QWidget *parent, const std::exception &error)
{
    ShowErrorReport(parent, ErrorText(error));
}

void ShowErrorReport(QWidget *parent, const QString &text)
{
    MessageBox::show(parent, text, false);
}

} // namespace Corvella
