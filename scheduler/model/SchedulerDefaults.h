#pragma once

#include <QString>

// The sender of the scheduler's e-mail notices when the settings name none;
// the service and the manager read and write the settings against it.
inline const QString DefaultSMTPSender = QStringLiteral("refekta-scheduler@localhost");
inline constexpr int DefaultSMTPPort = 25;
