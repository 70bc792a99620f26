/*
 * Converts the terminal parameters between their fields and lines of key=value. Reading is
 * lenient: a missing or unreadable value falls back to a default instead of raising an error.
 * Writing leaves out empty values, so text written by GetParamsText can lack the address line.
 */
#include "drivers/skalda/RefektaTouchscreenParams.h"

#include "drivers/common/AbstractTerminalAPI.h"
#include "foundation/RegionalSettings.h"

namespace {

void AddLine(QString& text, const char* key, const QString& value)
{
    if (value.isEmpty())
        return;
    text += QLatin1String(key) + QLatin1Char('=') + value + QStringLiteral("\r\n");
}

// Never raises: "18x" as a port gives the fallback 18000.
int IntegerOr(const QString& value, int fallback)
{
    int result = 0;
    return TryStrToInt(value, result) ? result : fallback;
}

// "-1", "1" and any other non-zero number, and "True", are true; "0" and
// "False" false; anything else keeps the default.
bool TruthOr(const QString& value, bool fallback)
{
    int number = 0;
    if (TryStrToInt(value, number))
        return number != 0;
    if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return fallback;
}

} // namespace

QString TRefektaTouchscreenParameters::GetParamsText() const
{
    QString text;
    AddLine(text, "Type Code", TypeCode);
    AddLine(text, "IP address", IPAddress);
    AddLine(text, "Port", IntToStr(Port));
    AddLine(text, "Automatic logout", IntToStr(AutomaticLogout));
    AddLine(text, "Default screen", IntToStr(DefaultScreen));
    // Written as -1 or 0, both of which TruthOr reads back as numbers.
    AddLine(text, "Provest vyuctovani", ProvestVyuctovani ? QStringLiteral("-1") : QStringLiteral("0"));
    return text;
}

// Assigns every field, so nothing survives from an earlier text. The fallbacks here repeat the
// initial values in the class declaration; change both together, or a default object and a parsed
// empty text will differ.
void TRefektaTouchscreenParameters::SetParams(const QString& paramsstr)
{
    const QStringList list = TAbstractTerminalAPI::parameterLines(paramsstr);
    const auto value = [&](const char* key) { return TAbstractTerminalAPI::parameterValue(QLatin1String(key), list); };
    TypeCode = value("Type Code");
    if (TypeCode.isEmpty())
        TypeCode = QStringLiteral("OT");
    IPAddress = value("IP address");
    Port = IntegerOr(value("Port"), 18000);
    AutomaticLogout = IntegerOr(value("Automatic logout"), 30);
    DefaultScreen = IntegerOr(value("Default screen"), 0);
    ProvestVyuctovani = TruthOr(value("Provest vyuctovani"), true);
}

QString TRefektaTouchscreenParameters::GetDefaultParams()
{
    return TRefektaTouchscreenParameters().GetParamsText();
}
