/*
 * Sets the language from the command line, then brings Qt's default locale and its own texts into
 * line with it. ApplyQtLocale may run any number of times: it keeps track of the one translator it
 * installed and takes that out before it looks for the next.
 */
#include "translationUtils.h"

#include "platform/os/Translation.h"

#include "foundation/RegionalSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

void SetLanguageFromCommandLine(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& p = arguments.at(i);
        const QString head = p.left(6).toUpper();
        if (head != QLatin1String("/LANG:") && head != QLatin1String("-LANG:"))
            continue;
        // "/lang:de" gives the code "de" and "/LANG:deu" gives it too; "/LANG:d" gives one
        // character and leaves the language alone, yet still ends the search.
        const QString code = p.mid(6, 2);
        if (code.size() == 2)
            UseLanguage(code);
        break;
    }
    ApplyQtLocale();
}

void SetLanguageFromCommandLine()
{
    SetLanguageFromCommandLine(QCoreApplication::arguments());
}

QStringList QtTranslationFolders()
{
    QStringList folders;
    if (QCoreApplication::instance())
        folders << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"));
    folders << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    return folders;
}

void ApplyQtLocale()
{
    QLocale::setDefault(QLocale(FormatSettings().LocaleName));
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    // The application owns the translator, so QPointer turns null if the application deletes it
    // first.
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    // Qt's source texts are English: the English catalogue is no catalogue.
    const QString language = GetCurrentLanguage();
    // The previous translator is gone by now, so a switch to English falls back to Qt's built-in
    // texts.
    if (language.isEmpty() || language == QLatin1String("en"))
        return;
    auto* translator = new QTranslator(app);
    for (const QString& folder : QtTranslationFolders())
        if (translator->load(QStringLiteral("qtbase_") + language, folder)) {
            QCoreApplication::installTranslator(translator);
            installed = translator;
            return;
        }
    delete translator;
}
