#include "testparts.h"

namespace Corvella::Test {

TestControl::TestControl(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
}

TestGroup::TestGroup(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
}

} // namespace Corvella::Test
