#pragma once

#include <QByteArray>
#include <QString>

// The one converter for text the programs exchange in code page 1250 ("ANSI"
// text of stored streams, log files, terminals). Characters that the code page
// cannot hold become '?'.
QByteArray ToCP1250(const QString& text);
QString FromCP1250(const QByteArray& bytes);
QString FromCP1250(const char* data, qsizetype size);
