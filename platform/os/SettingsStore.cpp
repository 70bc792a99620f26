/*
 * Opens the INI settings of an application by its ID and keeps the process's default ID, which is
 * copied in and out under a mutex.
 */
#include "SettingsStore.h"

#include <QMutex>

namespace {

QMutex& idMutex()
{
    static QMutex m;
    return m;
}

QString& currentID()
{
    static QString id = QStringLiteral("REFEKTA");
    return id;
}

} // namespace

std::unique_ptr<QSettings> OpenSettingsStore(const QString& applicationID)
{
    // Each call makes a new object, which the caller owns.
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tarnel"),
                                       applicationID);
}

QString SettingsApplicationID()
{
    QMutexLocker lock(&idMutex());
    return currentID();
}

void SetSettingsApplicationID(const QString& applicationID)
{
    QMutexLocker lock(&idMutex());
    currentID() = applicationID;
}
