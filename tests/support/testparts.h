#pragma once

#include <QChar>
#include <QObject>
#include <QString>
#include <QStringList>

// Small window parts with the kinds of properties a translation file can address, for the
// translation's tests and its fuzz target.
namespace Corvella::Test {

class TestControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text MEMBER m_text)
    Q_PROPERTY(QString toolTip MEMBER m_toolTip)
    Q_PROPERTY(int width MEMBER m_width)
    Q_PROPERTY(uint maxLength MEMBER m_maxLength)
    Q_PROPERTY(short indent MEMBER m_indent)
    Q_PROPERTY(qlonglong big MEMBER m_big)
    Q_PROPERTY(bool checked MEMBER m_checked)
    Q_PROPERTY(double ratio MEMBER m_ratio)
    Q_PROPERTY(Align align MEMBER m_align)
    Q_PROPERTY(Borders borders READ borders WRITE setBorders)
    Q_PROPERTY(QStringList items MEMBER m_items)
    Q_PROPERTY(QChar mark MEMBER m_mark)
    Q_PROPERTY(QString version READ version)

public:
    enum Align { AlignLeft, AlignCenter, AlignRight };
    Q_ENUM(Align)
    enum Border { NoBorder = 0, TopBorder = 1, BottomBorder = 2, LeftBorder = 4 };
    Q_DECLARE_FLAGS(Borders, Border)
    Q_FLAG(Borders)

    explicit TestControl(const QString &name, QObject *parent = nullptr);
    QString version() const { return QStringLiteral("1.0"); }
    Borders borders() const { return m_borders; }
    void setBorders(Borders borders) { m_borders = borders; }

    QString m_text;
    QString m_toolTip;
    int m_width = 10;
    uint m_maxLength = 5;
    short m_indent = 0;
    qlonglong m_big = 0;
    bool m_checked = false;
    double m_ratio = 0;
    Align m_align = AlignLeft;
    Borders m_borders = NoBorder;
    QStringList m_items;
    QChar m_mark;
};

// A framed group: its caption is a title.
class TestGroup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title MEMBER m_title)

public:
    explicit TestGroup(const QString &name, QObject *parent = nullptr);
    QString m_title;
};

} // namespace Corvella::Test
