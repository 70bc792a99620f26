// Payroll export templates (they come with the export definitions): every
// line expanded through the canteen export's line syntax, the variable
// definitions parsed and their values formatted. Without an employment row
// only the built-in variables resolve.
#include "agents/expimp/RefektaExport.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString format = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TGContainerPtr definition = TGConfigurationContainer::Create();
    definition->currentSetString(QStringLiteral("Format"), format, true);
    TManagerExportu_Refekta manager(nullptr, QString(), EncodeDate(2024, 3, 1), definition.get(), QStringLiteral("f"),
        QStringLiteral("u"), QStringLiteral("REFEKTA"));
    for (int i = 0; i < manager.fmtList().size(); ++i) {
        QString text;
        try {
            if (manager.expandTemplateLine(i, i + 1, text) && text.contains(QLatin1Char('\n')))
                std::abort();
        } catch (const Exception&) {
        }
    }
    return 0;
}
