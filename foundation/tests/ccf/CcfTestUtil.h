#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"

#include <QStringList>

#include <functional>

// The class and text of the failure a call raises ("none" when it succeeds).
struct Failure {
    QString className;
    QString message;
};

inline Failure failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return { QString::fromLatin1(e.ClassName()), e.Message() };
    }
    return { QStringLiteral("none"), {} };
}

inline QStringList childNames(const TGConfigurationContainer& n)
{
    QStringList names;
    for (int i = 0; i < n.currentGetCountOfElements(); ++i)
        names << n.currentGetNameOfElement(i);
    return names;
}
