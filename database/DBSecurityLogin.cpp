/*
 * Provides the parts of the login that need no window: its parameters, the system user's name, the
 * prompt for a new password, the password policy and the remembered user name. The parameters and
 * the prompt are process-wide, kept under one mutex and handed out as copies, so callers use them
 * without the lock.
 */
#include "database/DBSecurityLogin.h"

#include "database/DBPasswordPolicyManager.h"
#include "database/DBSecurity.h"
#include "platform/os/SettingsStore.h"

#include <QCoreApplication>
#include <QMutex>

#include <memory>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace {

const QString LastLoggedUserName = QStringLiteral("LastLoggedUserName");

struct THooks {
    QMutex mutex;
    std::optional<QStringList> commandLine;
    TNewPasswordPrompt newPasswordPrompt;
};

THooks& hooks()
{
    // Built on first use, so a setter may run even while other static objects are still being
    // initialised.
    static THooks h;
    return h;
}

} // namespace

QStringList LoginCommandLine()
{
    {
        QMutexLocker lock(&hooks().mutex);
        if (hooks().commandLine)
            return *hooks().commandLine;
    }
    // Without an override the program's own arguments serve, less the first, which is the program
    // itself.
    return QCoreApplication::arguments().mid(1);
}

void SetLoginCommandLine(std::optional<QStringList> parameters)
{
    QMutexLocker lock(&hooks().mutex);
    hooks().commandLine = std::move(parameters);
}

QString CurrentSystemUserName()
{
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit; the buffer then takes 16384 bytes.
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd pw {};
    passwd* result = nullptr;
    // A user without an entry also returns 0, so result has to be tested as well.
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_name)
        return QString::fromLocal8Bit(result->pw_name);
    return {};
}

void SetNewPasswordPrompt(TNewPasswordPrompt prompt)
{
    QMutexLocker lock(&hooks().mutex);
    hooks().newPasswordPrompt = std::move(prompt);
}

TNewPasswordPrompt NewPasswordPrompt()
{
    QMutexLocker lock(&hooks().mutex);
    return hooks().newPasswordPrompt;
}

// ---- TSecurity: policy and remembered user

std::shared_ptr<TPasswordPolicyManager> TSecurity::createPasswordPolicyManager()
{
    return std::make_shared<TPasswordPolicyManager>();
}

void TSecurity::loadPasswordPolicy(const ISecurityVariables& variables)
{
    passwordPolicyManager->Connection = connection;
    passwordPolicyManager->ApplicationID = applicationID();
    passwordPolicyManager->LoadFromText(variables.value(QStringLiteral("PP"), QStringLiteral("0;0;0")));
}

void TSecurity::storeLastLoggedUserNameToRegistry(const QString& _userName)
{
    // A store that fails costs only the remembered name; the login itself goes on.
    try {
        auto store = OpenSettingsStore(applicationID());
        if (store->isWritable())
            store->setValue(LastLoggedUserName, _userName);
    } catch (...) {
    }
}

QString TSecurity::loadLastLoggedUserNameFromRegistry()
{
    try {
        auto store = OpenSettingsStore(applicationID());
        const QVariant v = store->value(LastLoggedUserName);
        return v.typeId() == QMetaType::QString ? v.toString() : QString();
    } catch (...) {
        return {};
    }
}
