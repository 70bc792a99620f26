#pragma once

#include <QHash>
#include <QString>

// The keys and values of one section of an ini file that people edit beside
// a program, keys in lower case (an ini file's names ignore case); the first
// of a repeated key holds. A missing file gives no values.
QHash<QString, QString> ReadIniSection(const QString& fileName, const QString& section);
