#include "filtercombobox.h"

#include <QSignalBlocker>

namespace Corvella {

FilterComboBox::FilterComboBox(QWidget *parent) : QComboBox(parent)
{
    setFilter(defaultFilter());
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) { emit maskChanged(mask()); });
}

void FilterComboBox::setFilter(const QString &filter)
{
    const QString maskBefore = mask();
    const int chosen = currentIndex();
    m_filter = filter;
    {
        const QSignalBlocker blocker(this);
        clear();
        const QStringList parts = filter.split(QLatin1Char('|'));
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
            addItem(parts[i], parts[i + 1]);
        setCurrentIndex(chosen >= 0 && chosen < count() ? chosen : (count() > 0 ? 0 : -1));
    }
    if (mask() != maskBefore)
        emit maskChanged(mask());
}

QString FilterComboBox::mask() const
{
    const QString chosen = currentData().toString();
    return chosen.isEmpty() ? QStringLiteral("*") : chosen;
}

} // namespace Corvella
