#pragma once

#include <QString>

// The sender of the scheduler's e-mail notices when the settings name none;
// the service and the manager read and write the settings against it.
inline const QString DefaultSMTPSender = QStringLiteral("refekta-scheduler@localhost");
inline constexpr int DefaultSMTPPort = 25;

// What the service sends in place of a stored SMTP password; sent back
// unchanged, it keeps the stored one.
inline const QString SMTPPasswordPlaceholder = QStringLiteral("\u2022\u2022\u2022uloženo\u2022\u2022\u2022");
