#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// What QAbstractItemModelTester (in its warning mode) and Qt report while a collector lives,
// for a model test to check that none came.
namespace Corvella::Test {

class WarningCollector
{
public:
    WarningCollector()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(collect);
    }
    ~WarningCollector()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    WarningCollector(const WarningCollector &) = delete;
    WarningCollector &operator=(const WarningCollector &) = delete;

    QStringList warnings;

private:
    static void collect(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (s_current && type != QtDebugMsg && type != QtInfoMsg)
            s_current->warnings << text;
    }

    static inline WarningCollector *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

} // namespace Corvella::Test
