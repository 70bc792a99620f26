#pragma once

// Shared by the database tests: a fresh Firebird database made by the
// program's own creation routine, and the rule for an absent server.

#include "database/DBUtils.h"

#include <QDir>
#include <QString>
#include <QTest>
#include <QUuid>

namespace testdb {

// The connection text of a new database in FB_WORKDIR, or empty with the reason.
inline QString createFirebirdDatabase(const QString& prefix, QString& why)
{
    const QString host = qEnvironmentVariable("FB_HOST"), work = qEnvironmentVariable("FB_WORKDIR");
    if (host.isEmpty() || work.isEmpty()) {
        why = QStringLiteral("Firebird is not available (FB_HOST and FB_WORKDIR are not set)");
        return {};
    }
    const QString port = qEnvironmentVariable("FB_PORT");
    const QString location = host + (port.isEmpty() ? QString() : QLatin1Char('/') + port) + QLatin1Char(':')
                             + QDir(work).filePath(prefix + QUuid::createUuid().toString(QUuid::Id128)
                                                   + QStringLiteral(".fdb"));
    try {
        CreateFirebirdDatabase(location, qEnvironmentVariable("FB_USER"), qEnvironmentVariable("FB_PASSWORD"));
    } catch (const Exception& e) {
        why = QStringLiteral("cannot create a Firebird database: ") + e.Message();
        return {};
    }
    return QStringLiteral("Provider=LCPI.IBProvider.3;Location=%1;User ID=%2;Password=\"%3\"")
        .arg(location, qEnvironmentVariable("FB_USER"), qEnvironmentVariable("FB_PASSWORD"));
}

// Outside CI an absent server skips the test row; with CI=true it fails it.
inline void skipOrFail(const QString& why, const char* file, int line)
{
    if (qEnvironmentVariable("CI") == QLatin1String("true"))
        QTest::qFail(qPrintable(why), file, line);
    else
        QTest::qSkip(qPrintable(why), file, line);
}

} // namespace testdb
