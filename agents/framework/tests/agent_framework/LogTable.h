#pragma once

#include <QString>
#include <QStringList>

// The application log of a test's SQLite file, as the agents write it.
namespace logtable {

QString connectionString(const QString& path);
// Creates the file with the tables the agents read and write (SYS_LOG, SYS_VAR).
void create(const QString& path);
// "application|user|category|description|comment" of every row, in the order written.
QStringList rows(const QString& path);

} // namespace logtable
