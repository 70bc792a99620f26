// Message catalogues (default.mo) that installations put beside the programs.
#include "platform/os/Translation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader takes catalogues only from the locale folder.
    static QTemporaryDir folder;
    static const bool ready = folder.isValid() && QDir(folder.path()).mkpath(QStringLiteral("xx/LC_MESSAGES"));
    if (!ready)
        std::abort();
    {
        QFile f(folder.filePath(QStringLiteral("xx/LC_MESSAGES/default.mo")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    SetLocaleFolder(folder.path());
    UseLanguage(QStringLiteral("xx"));
    if (GetCurrentLanguage() != QLatin1String("xx"))
        std::abort();
    // Texts of the programs and pieces of the file itself as keys.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList keys = { QStringLiteral("Soubor"), QStringLiteral("Uložit"), QString() };
    for (const QByteArray& piece : bytes.split('\0'))
        if (!piece.isEmpty() && keys.size() < 64)
            keys << QString::fromUtf8(piece);
    for (const QString& key : keys)
        (void)_(key);
    // Czech again is the program's own texts, whatever was read.
    UseLanguage(QStringLiteral("cs"));
    if (_(QStringLiteral("Soubor")) != QLatin1String("Soubor"))
        std::abort();
    return 0;
}
