// The scheduler service's ini file beside the program, which people edit,
// and its list of permitted peers.
#include "scheduler/model/SchedulerIniFile.h"
#include "scheduler/service/SCH_ServiceServerModule.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    if (!folder.isValid())
        std::abort();
    const QString fileName = folder.filePath(QStringLiteral("Refekta_Service.ini"));
    {
        QFile f(fileName);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const QHash<QString, QString> setup = ReadIniSection(fileName, QStringLiteral("Setup"));
    for (auto it = setup.begin(); it != setup.end(); ++it)
        if (it.key() != it.key().toLower() || it.key().isEmpty())
            std::abort();
    // The peers of the file and the whole text read as a peer list.
    for (const QString& text : { setup.value(QStringLiteral("permittedpeers")),
             QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)) }) {
        TSchedulerPeerRules rules;
        rules.permittedPeers = TSchedulerPeerRules::parsePeers(text);
        // a list never ends empty: nothing readable keeps the default
        if (rules.permittedPeers.isEmpty())
            std::abort();
        for (const QHostAddress& a : rules.permittedPeers)
            if (!rules.addressPermitted(a))
                std::abort();
        (void)rules.allLoopback();
        (void)rules.addressPermitted(QHostAddress(QStringLiteral("::ffff:127.0.0.1")));
    }
    return 0;
}
