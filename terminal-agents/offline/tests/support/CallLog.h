#pragma once

// The call log that the scripted test driver writes: one line per call,
// "name(arg|arg|...)".

#include <QString>
#include <QStringList>

namespace offlinetest {

QStringList readCallLog(const QString& file);
// The lines equal, arguments that both read as numbers compared within a
// millionth (times of day and dates cross the driver boundary as doubles).
bool sameCalls(const QStringList& actual, const QStringList& expected, QString& why);
// The calls of one name, in order.
QStringList callsOf(const QStringList& log, const QString& name);
// Waits, woken by the file system, until the file exists.
void waitForFile(const QString& path);

} // namespace offlinetest
