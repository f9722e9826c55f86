#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace Corvella {

// The status-line clock: the date in the locale's short format, a blank and the time in its long
// format; at midnight exactly (00:00:00.000) the time is left out, as the date alone stands for it.
QString ClockText(const QDateTime &now, const QLocale &locale);

} // namespace Corvella
