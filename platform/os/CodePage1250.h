#pragma once

#include <QByteArray>
#include <QString>

// The one converter for text the programs exchange in code page 1250 ("ANSI"
// text of stored streams, log files, terminals). Characters that the code page
// cannot hold become '?'.
QByteArray ToCP1250(const QString& text);
QString FromCP1250(const QByteArray& bytes);
QString FromCP1250(const char* data, qsizetype size);

// Text files that people edit beside the programs: UTF-8 when the bytes are
// valid UTF-8 (a leading byte-order mark dropped), otherwise code page 1250.
QString FromUtf8OrCP1250(const QByteArray& bytes);
