#include "frame/SecurityDialogsInterface.h"

#include <QMutex>

namespace {

QMutex& factoryMutex()
{
    static QMutex m;
    return m;
}

TSecurityDialogsFactory& factory()
{
    static TSecurityDialogsFactory f;
    return f;
}

} // namespace

ISecurityDialogs::~ISecurityDialogs() = default;

void SetSecurityDialogsFactory(TSecurityDialogsFactory f)
{
    QMutexLocker lock(&factoryMutex());
    factory() = std::move(f);
}

bool HasSecurityDialogs()
{
    QMutexLocker lock(&factoryMutex());
    return bool(factory());
}

std::unique_ptr<ISecurityDialogs> CreateSecurityDialogs(TSecurity* security)
{
    TSecurityDialogsFactory f;
    {
        QMutexLocker lock(&factoryMutex());
        f = factory();
    }
    return f ? f(security) : nullptr;
}
