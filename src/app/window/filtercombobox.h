#pragma once

#include <QComboBox>

namespace Corvella {

// The file-type filter of the file browser, made from a filter text of pairs
// "description|mask|description|mask"; choosing an entry raises maskChanged with its mask.
class FilterComboBox : public QComboBox
{
    Q_OBJECT

public:
    static QString defaultFilter() { return QStringLiteral("ISO-Files|*.iso|All Files|*.*"); }

    explicit FilterComboBox(QWidget *parent = nullptr);

    void setFilter(const QString &filter);
    QString filter() const { return m_filter; }
    // The mask of the chosen entry; "*" when none is chosen.
    QString mask() const;

signals:
    void maskChanged(const QString &mask);

private:
    QString m_filter;
};

} // namespace Corvella
