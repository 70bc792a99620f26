#pragma once

// Shared by the database tests: what a call raises, and containers written
// as text.

#include "database/ContainerText.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"

#include <QString>

#include <functional>

namespace testdb {

// The message of the exception the call raises, "none" when it raises nothing.
inline QString failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("none");
}

// The same with the messages of the exceptions it wraps, one a line.
inline QString failureChainOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        QString all = e.Message();
        for (const Exception* inner = e.inner(); inner; inner = inner->inner())
            all += QStringLiteral("\n") + inner->Message();
        return all;
    }
    return QStringLiteral("none");
}

inline TGContainerPtr text(const QString& t)
{
    return ReadContainerText(t, QStringLiteral("test"));
}

} // namespace testdb
