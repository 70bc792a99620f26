/*
 * Fills a terminal's settings from a row of the terminal table or from a configuration container,
 * and writes them back as a container. For a row, the type code, address, port and card format are
 * parsed out of the parameter text; a container carries those derived values next to the text, so
 * loading one parses nothing. The constructors for a stream and for a memory block end in
 * loadFromCCF as well, and saveToCCF has to stay its mirror in keys and defaults.
 */
#include "terminal-agents/online/TerminalSettings.h"

#include "drivers/common/AbstractTerminalAPI.h"
#include "foundation/ConfigurationContainer.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QBuffer>

namespace {

// A null column counts as false, any number other than 0 as true.
bool flagOf(const TCustomADODataSet& ds, const char* column)
{
    const TField& f = ds.FieldByName(QString::fromLatin1(column));
    return !f.IsNull() && f.AsInteger() != 0;
}

QString textOf(const TCustomADODataSet& ds, const char* column)
{
    return ds.FieldByName(QString::fromLatin1(column)).AsString();
}

// The driver's integer reader raises on a value that is no number; here such
// a value (or none) only means the terminal listens on the usual port.
int portOf(const QStringList& lines)
{
    bool ok = false;
    // toInt clears ok for empty or non-numeric text, so "5000" gives 5000 while "" and "abc" give
    // 12346.
    const int port = TAbstractTerminalAPI::parameterValue(QStringLiteral("UDP port"), lines).trimmed().toInt(&ok);
    return ok ? port : TTerminalSettings::DefaultUDPPort;
}

// The driver's Boolean reader compares the value untrimmed; people write
// " ano " in the parameter editor.
bool acsLineFormatOf(const QStringList& lines)
{
    const QString value = TAbstractTerminalAPI::parameterValue(QStringLiteral("ACS-Line id format"), lines).trimmed();
    // Whole words are compared without regard to case: "ano" and "TRUE" turn the format on, "y"
    // and "2" leave it off.
    for (const char* yes : {"YES", "True", "ANO", "1"}) {
        if (value.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

TTerminalSettings::TTerminalSettings(const TCustomADODataSet& dataSet)
{
    reloadFromDataSet(dataSet);
}

TTerminalSettings::TTerminalSettings(const TGConfigurationContainer& cc)
{
    loadFromCCF(cc);
}

TTerminalSettings::TTerminalSettings(QIODevice* stream)
{
    loadFromStream(stream);
}

TTerminalSettings::TTerminalSettings(const void* settingsBuff, int settingsBuffSize)
{
    // QByteArray takes a negative length as a request to measure a zero-terminated string, so
    // sizes below 1 become 0 here. The array must outlive the QBuffer, which reads from it by
    // pointer.
    QByteArray bytes(static_cast<const char*>(settingsBuff), settingsBuffSize > 0 ? settingsBuffSize : 0);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    loadFromStream(&buffer);
}

// Replaces every field from the row the data set stands on and does not move the data set, so
// nothing of a former load remains.
void TTerminalSettings::reloadFromDataSet(const TCustomADODataSet& dataSet)
{
    FTerminalID = textOf(dataSet, "Kod");
    FTerminalName = textOf(dataSet, "Popis");
    FTerminalText = textOf(dataSet, "TextNaTerminalu");
    FComputerName = textOf(dataSet, "NazevPocitace");
    FLineCode = textOf(dataSet, "remoteBrokerLineCode");
    FDriverName = textOf(dataSet, "Driver");
    FParameters = textOf(dataSet, "Parametry");
    // The text is split once, after FParameters is set, and the four lookups below share the
    // lines.
    const QStringList lines = TAbstractTerminalAPI::parameterLines(FParameters);
    FTypeCode = TAbstractTerminalAPI::parameterValue(QStringLiteral("Type Code"), lines);
    FHost = TAbstractTerminalAPI::parameterValue(QStringLiteral("IP address"), lines);
    FPort = portOf(lines);
    const TField& kind = dataSet.FieldByName(QStringLiteral("KodUrceni"));
    // Only code 3 means an order terminal; null and all other codes, such as the 4 that
    // TTerminalSettingsList selects, give a dispense terminal.
    FKindOfTerminal = !kind.IsNull() && kind.AsInteger() == 3 ? ktOrderTerminal : ktDispenseTerminal;
    FUseACSLineIDFormat = acsLineFormatOf(lines);
    FUseKeyID2 = flagOf(dataSet, "PouzitKodKarty2");
    FUseOnlyPrimaryIDMediums = flagOf(dataSet, "PouzitJenPrimarniIDMedia");
    FGenerateWithoutDateTime = flagOf(dataSet, "GenerovatNastaveniBezCasu");
    FNotGenerateTemplates = flagOf(dataSet, "NegenerovatSablony");
    FLOGFile = textOf(dataSet, "LOGSoubor");
    // The flag counts only together with a path, so FLOGFile has to be read first: a set flag with
    // a path of blanks ends as false.
    FWriteToLOG = flagOf(dataSet, "ZapisovatDoLOGSouboru") && !FLOGFile.trimmed().isEmpty();
    FCanteenCode = textOf(dataSet, "KodRozdeleni");
}

void TTerminalSettings::loadFromCCF(const TGConfigurationContainer& cc)
{
    try {
        // ID and Name are read without a default, so a container that lacks one of them is
        // refused; the other entries fall back to a default.
        FTerminalID = cc.getString(QStringLiteral("ID"));
        FTerminalName = cc.getString(QStringLiteral("Name"));
        FTerminalText = cc.getStringDefault(QStringLiteral("TermText"), QString());
        FComputerName = cc.getStringDefault(QStringLiteral("CompName"), QString());
        FLineCode = cc.getStringDefault(QStringLiteral("LCode"), QString());
        FDriverName = cc.getStringDefault(QStringLiteral("Driver"), QString());
        FTypeCode = cc.getStringDefault(QStringLiteral("Type"), QString());
        FHost = cc.getStringDefault(QStringLiteral("Host"), QString());
        FPort = cc.getIntegerDefault(QStringLiteral("Port"), 0);
        FParameters = cc.getStringDefault(QStringLiteral("Params"), QString());
        // The container has a code of its own, unlike the table's: 0 or a missing entry is an
        // order terminal, other numbers are dispense terminals.
        FKindOfTerminal = cc.getIntegerDefault(QStringLiteral("Kind"), 0) == 0 ? ktOrderTerminal : ktDispenseTerminal;
        FUseACSLineIDFormat = cc.getBooleanDefault(QStringLiteral("UseACSLineIDFormat"), false);
        FUseKeyID2 = cc.getBooleanDefault(QStringLiteral("UseKeyID2"), false);
        FUseOnlyPrimaryIDMediums = cc.getBooleanDefault(QStringLiteral("UsePrimIDMediums"), false);
        FGenerateWithoutDateTime = cc.getBooleanDefault(QStringLiteral("NoGenDateTime"), false);
        FNotGenerateTemplates = cc.getBooleanDefault(QStringLiteral("NoTemplates"), false);
        FWriteToLOG = cc.getBooleanDefault(QStringLiteral("WriteToLOG"), false);
        FLOGFile = cc.getStringDefault(QStringLiteral("LOGFile"), QString());
        FCanteenCode = cc.getStringDefault(QStringLiteral("CanteenCode"), QString());
    } catch (const std::exception& e) {
        // Callers get one exception type with the cause appended. Only constructors reach this
        // method, so a failed load leaves no half-filled object behind.
        throw TTerminalSettingsException(QStringLiteral("Chyba při načtení nastavení terminálu z ccf kontejneru!\r") +
                                         ExceptionMessage(e));
    }
}

void TTerminalSettings::loadFromStream(QIODevice* stream)
{
    TGContainerPtr cc = TGConfigurationContainer::Create();
    try {
        cc->loadFromStream(stream);
    } catch (const std::exception& e) {
        throw TTerminalSettingsException(QStringLiteral("Chyba při načtení nastavení terminálu z ccf kontejneru!\r") +
                                         ExceptionMessage(e));
    }
    // Stands outside the try block because loadFromCCF wraps its own errors; inside it the message
    // would get the same prefix twice.
    loadFromCCF(*cc);
}

void TTerminalSettings::saveToCCF(TGConfigurationContainer& cc) const
{
    // Drops whatever the caller's container held, so no older entry mixes with these.
    cc.Clear();
    cc.setString(QStringLiteral("ID"), FTerminalID, true);
    cc.setString(QStringLiteral("Name"), FTerminalName, true);
    // From here on each default equals the one loadFromCCF uses for the same key, so an entry left
    // out for holding its default loads as the same value.
    cc.setStringDefault(QStringLiteral("TermText"), FTerminalText, QString());
    cc.setStringDefault(QStringLiteral("CompName"), FComputerName, QString());
    cc.setStringDefault(QStringLiteral("LCode"), FLineCode, QString());
    cc.setStringDefault(QStringLiteral("Driver"), FDriverName, QString());
    cc.setStringDefault(QStringLiteral("Type"), FTypeCode, QString());
    cc.setStringDefault(QStringLiteral("Host"), FHost, QString());
    cc.setIntegerDefault(QStringLiteral("Port"), FPort, 0);
    cc.setStringDefault(QStringLiteral("Params"), FParameters, QString());
    cc.setIntegerDefault(QStringLiteral("Kind"), FKindOfTerminal == ktOrderTerminal ? 0 : 1, 0);
    cc.setBooleanDefault(QStringLiteral("UseACSLineIDFormat"), FUseACSLineIDFormat, false);
    cc.setBooleanDefault(QStringLiteral("UseKeyID2"), FUseKeyID2, false);
    cc.setBooleanDefault(QStringLiteral("UsePrimIDMediums"), FUseOnlyPrimaryIDMediums, false);
    cc.setBooleanDefault(QStringLiteral("NoGenDateTime"), FGenerateWithoutDateTime, false);
    cc.setBooleanDefault(QStringLiteral("NoTemplates"), FNotGenerateTemplates, false);
    cc.setBooleanDefault(QStringLiteral("WriteToLOG"), FWriteToLOG, false);
    cc.setStringDefault(QStringLiteral("LOGFile"), FLOGFile, QString());
    cc.setStringDefault(QStringLiteral("CanteenCode"), FCanteenCode, QString());
}

void TTerminalSettings::saveToStream(QIODevice* stream) const
{
    TGContainerPtr cc = TGConfigurationContainer::Create();
    saveToCCF(*cc);
    cc->saveToStream(stream);
}
