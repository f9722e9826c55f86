#pragma once

#include <QComboBox>

namespace Corvella {

// The file-type filter of the file browser, made from a filter text of pairs
// "description|mask|description|mask", a mask holding one or more patterns separated by ";".
// Choosing an entry, by the user or the program, raises maskChanged with its mask. The filter
// text is the property Filter, so the translation file can give the entries their captions.
class FilterComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QString Filter READ filter WRITE setFilter)

public:
    // ISO files, the MARC extensions seen in the wild, and every file.
    static QString defaultFilter()
    {
        return QStringLiteral("Файлы ISO|*.iso|Файлы MARC|*.iso;*.mrc;*.marc;*.dat;*.001|Все файлы|*.*");
    }

    explicit FilterComboBox(QWidget *parent = nullptr);

    // The entries of the filter text; the chosen entry stays chosen when the new text has it
    // (new captions for the same entries), else the first is chosen. Raises maskChanged when
    // the chosen mask changes.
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
