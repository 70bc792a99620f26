#include "SchedulerIniFile.h"

#include "platform/os/CodePage1250.h"

#include <QFile>
#include <QStringList>

// Read by hand: ";" separates values of the service's permitted peers, and
// Qt's ini format would take it for the start of a comment.
QHash<QString, QString> ReadIniSection(const QString& fileName, const QString& section)
{
    QHash<QString, QString> values;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return values;
    bool inSection = false;
    for (const QString& raw : FromUtf8OrCP1250(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inSection = line.mid(1, line.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inSection || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        if (!values.contains(key))
            values.insert(key, line.mid(eq + 1).trimmed());
    }
    return values;
}
