#include "clocktext.h"

namespace Corvella {

QString ClockText(const QDateTime &now, const QLocale &locale)
{
    const QString date = locale.toString(now.date(), QLocale::ShortFormat);
    if (now.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + locale.toString(now, locale.timeFormat(QLocale::LongFormat));
}

} // namespace Corvella
