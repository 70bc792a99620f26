// The old payroll program's export definition (HOLVA.IMP) turned into format lines.
#include "client/settings/F_DefiniceFormatuExportu.h"

#include <QByteArray>
#include <QRegularExpression>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = ConvertOldHolvaImp(bytes);
    // One line at most for each line of the file, and every one whole.
    const qsizetype fileLines = bytes.count('\n') + bytes.count('\r') + 1;
    if (lines.size() > fileLines)
        std::abort();
    static const QRegularExpression whole(
        QStringLiteral("^V\\?[^ ;]*:%rc%;%osobniCislo%;%datumNastupu%;%mesic%;[^ ;]*;%PopisCasoveSlozkyMzdy%"
                       "(;0|;%hodiny%)(;0|;%dny%)(;0|;%kalendarniDny%)$"),
        QRegularExpression::DotMatchesEverythingOption);
    for (const QString& line : lines)
        if (!whole.match(line).hasMatch() || line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
            std::abort();
    return 0;
}
