#pragma once

#include "drivers/common/DriverContract.h"
#include "foundation/Exceptions.h"
#include "foundation/TObject.h"

#include <QString>

class QIODevice;
class TCustomADODataSet;
class TGConfigurationContainer;

REFEKTA_DECLARE_EXCEPTION(TTerminalSettingsException, Exception)

// One Zelt dispensing terminal as the on-line agent knows it: its row of the
// terminal table and what its parameter text says of its address and card
// format.
class TTerminalSettings : public TObject {
public:
    static constexpr int DefaultUDPPort = 12346;

    // The current row of a terminal table data set.
    explicit TTerminalSettings(const TCustomADODataSet& dataSet);
    // The container form written by saveToCCF; raises
    // TTerminalSettingsException when ID or Name is missing.
    explicit TTerminalSettings(const TGConfigurationContainer& cc);
    // A container read from the stream, then as from a container.
    explicit TTerminalSettings(QIODevice* stream);
    TTerminalSettings(const void* settingsBuff, int settingsBuffSize);

    void reloadFromDataSet(const TCustomADODataSet& dataSet);
    void saveToCCF(TGConfigurationContainer& cc) const;
    void saveToStream(QIODevice* stream) const;

    QString FTerminalID;
    QString FTerminalName;
    QString FTerminalText;
    QString FComputerName;
    QString FLineCode;
    QString FDriverName;
    QString FTypeCode;
    QString FHost;
    int FPort = DefaultUDPPort;
    QString FParameters;
    TKindOfTerminal FKindOfTerminal = ktDispenseTerminal;
    bool FUseACSLineIDFormat = false;
    bool FUseKeyID2 = false;
    bool FUseOnlyPrimaryIDMediums = false;
    bool FGenerateWithoutDateTime = false;
    bool FNotGenerateTemplates = false;
    bool FWriteToLOG = false;
    QString FLOGFile;
    QString FCanteenCode;

private:
    void loadFromCCF(const TGConfigurationContainer& cc);
    void loadFromStream(QIODevice* stream);
};
