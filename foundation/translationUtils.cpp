#include "translationUtils.h"

#include "platform/os/Translation.h"

#include <QCoreApplication>

void SetLanguageFromCommandLine(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& p = arguments.at(i);
        const QString head = p.left(6).toUpper();
        if (head != QLatin1String("/LANG:") && head != QLatin1String("-LANG:"))
            continue;
        const QString code = p.mid(6, 2);
        if (code.size() == 2)
            UseLanguage(code);
        return;
    }
}

void SetLanguageFromCommandLine()
{
    SetLanguageFromCommandLine(QCoreApplication::arguments());
}
