#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// The parameters of the program's command line after the program itself, as
// the login reads them; by default the application's own. Set by a program
// that is started with parameters of its own making, and by tests.
QStringList LoginCommandLine();
void SetLoginCommandLine(std::optional<QStringList> parameters);

// The login name of the process's real user, from the user database of the
// system and never from the environment; empty when it cannot be read.
QString CurrentSystemUserName();

// Asks for a new password without the old one (the change-password dialog of
// the administration); false when the user cancelled. The login needs it for
// an administrator who has no password yet.
using TNewPasswordPrompt
    = std::function<bool(QWidget* owner, const QString& caption, QString& newPassword, QString& verifyPassword)>;
void SetNewPasswordPrompt(TNewPasswordPrompt prompt);
TNewPasswordPrompt NewPasswordPrompt();
