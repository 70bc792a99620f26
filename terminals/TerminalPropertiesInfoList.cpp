/*
 * Reads the ordering and dispensing terminals into memory once and serves them by code. The
 * constructor walks the query row by row, loadFromDataSet turns the current row into an object
 * with nulls replaced by defaults, and the list owns these objects, so pointers from findByID are
 * good as long as the list lives.
 */
#include "terminals/TerminalPropertiesInfoList.h"

#include "terminals/TerminalDriverInterface.h"
#include "terminals/TerminalListSupport.h"

#include "platform/data/DataSet.h"

using namespace terminallists;

std::unique_ptr<TTerminalPropertiesInfo> TTerminalPropertiesInfo::loadFromDataSet(const TCustomADODataSet& _dataSet)
{
    auto info = std::make_unique<TTerminalPropertiesInfo>();
    const TCustomADODataSet& q = _dataSet;
    info->terminalID = textOf(q, QStringLiteral("Kod"));
    info->terminalName = textOf(q, QStringLiteral("Popis"));
    info->terminalText = textOf(q, QStringLiteral("TextNaTerminalu"));
    info->computerName = textOf(q, QStringLiteral("NazevPocitace"));
    info->lineCode = textOf(q, QStringLiteral("remoteBrokerLineCode"));
    info->driverName = textOf(q, QStringLiteral("Driver"));
    info->parameters = textOf(q, QStringLiteral("Parametry"));
    // A null KodUrceni reads as 0 and so becomes a dispensing terminal.
    info->kindOfTerminal
        = TTerminalDriverInterface::getKindOfTerminalFromDBValue(intOf(q, QStringLiteral("KodUrceni")));
    info->useKeyID2 = flagOf(q, QStringLiteral("PouzitKodKarty2"));
    info->useOnlyPrimaryKeyID = flagOf(q, QStringLiteral("PouzitJenPrimarniIDMedia"));
    info->generateWithoutDateTime = flagOf(q, QStringLiteral("GenerovatNastaveniBezCasu"));
    info->notGenerateTemplates = flagOf(q, QStringLiteral("NegenerovatSablony"));
    info->LOGFile = textOf(q, QStringLiteral("LOGSoubor"));
    // Uses LOGFile, so it has to follow the line that reads it; a file name of blanks counts as
    // none.
    info->writeToLOG = flagOf(q, QStringLiteral("ZapisovatDoLOGSouboru")) && !info->LOGFile.trimmed().isEmpty();
    info->canteenCode = textOf(q, QStringLiteral("KodRozdeleni"));
    info->generateDaysAhead = intOf(q, QStringLiteral("generovatMaxDnuDopredu"));
    return info;
}

TTerminalPropertiesInfoList::TTerminalPropertiesInfoList(TADOConnection* _connection)
{
    // ORDER BY Kod sets the order that getPropertiesItems indexes and in which findByID searches.
    auto q = openReadOnly(_connection, QStringLiteral("SELECT * FROM Terminal WHERE KodUrceni IN (3, 4) ORDER BY Kod"));
    while (!q->Eof()) {
        m_items.push_back(TTerminalPropertiesInfo::loadFromDataSet(*q));
        q->Next();
    }
}

TTerminalPropertiesInfoList::~TTerminalPropertiesInfoList() = default;

TTerminalPropertiesInfo* TTerminalPropertiesInfoList::findByID(const QString& _terminalID) const
{
    for (const auto& item : m_items)
        if (item->terminalID == _terminalID)
            return item.get();
    return nullptr;
}
