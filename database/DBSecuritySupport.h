#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"

#include <QString>

// Shared by the security object's rights and its adjusting of windows.
namespace DBSecuritySupport {

const QString crlf = QStringLiteral("\r\n");

inline QString methodLine(const QString& method)
{
    return MethodErrorText(method) + crlf;
}

// Only a Boolean True grants; anything absent or of another type does not.
inline bool granted(const TGConfigurationContainer* cc, const QString& name)
{
    if (!cc || !cc->isContainer())
        return false;
    const TGConfigurationContainer* item = cc->currentFindElement(name);
    return item && item->isBoolean() && item->asBoolean();
}

} // namespace DBSecuritySupport
