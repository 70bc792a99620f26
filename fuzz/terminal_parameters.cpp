// Parameter texts of terminal drivers, as the parameter editors and people
// write them into the terminal table ("key=value" lines).
#include "drivers/common/AbstractTerminalAPI.h"
#include "drivers/zelt/ZeltTerminalParameters.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = TAbstractTerminalAPI::parameterLines(text);
    // the lines, each ended again, split into the same lines
    QString again;
    for (const QString& line : lines) {
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            std::abort();
        again += line + QLatin1Char('\n');
    }
    if (TAbstractTerminalAPI::parameterLines(again) != lines)
        std::abort();
    QStringList names
        = { QStringLiteral("IPAddress"), QStringLiteral("UDPPort"), QStringLiteral("DateTimeOfTimeChange") };
    for (const QString& line : lines)
        if (line.contains(QLatin1Char('=')) && names.size() < 40)
            names << line.left(line.indexOf(QLatin1Char('=')));
    for (const QString& name : names) {
        (void)TAbstractTerminalAPI::parameterValue(name, lines);
        (void)TAbstractTerminalAPI::getBooleanParameter(name, lines, true);
        try {
            (void)TAbstractTerminalAPI::getIntegerParameter(name, lines, 7, -1, -1);
        } catch (const Exception&) {
        }
        try {
            const int v = TAbstractTerminalAPI::getIntegerParameter(name, lines, 7, 0, 100);
            if (v < 0 || v > 100)
                std::abort();
        } catch (const Exception&) {
        }
        try {
            (void)TAbstractTerminalAPI::getDateTimeParameter(name, lines, 0);
        } catch (const Exception&) {
        }
    }
    // The Zelt driver's own reading of every key.
    TTerminalParameters zelt;
    try {
        zelt.loadParameters(text);
    } catch (const Exception&) {
    }
    return 0;
}
