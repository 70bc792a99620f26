/*
 * Loads the Zelt_R terminals of kind 4 into an owning vector and finds them by code or address
 * with a linear search. The order of the query is kept, which decides who wins among equal
 * addresses; the pointers handed out still belong to the list.
 */
#include "terminal-agents/online/TerminalSettingsList.h"

#include "foundation/GSysUtil.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Parameters.h"

TTerminalSettingsList::TTerminalSettingsList() = default;

TTerminalSettingsList::TTerminalSettingsList(TADOConnection* connection)
{
    TWaitCursor wait;
    TADOQuery q;
    q.setConnection(connection);
    q.CursorLocation = clUseClient;
    q.LockType = ltReadOnly;
    q.SQL().Add(QStringLiteral("select * from Terminal where KodUrceni = 4 and Driver = :driver order by Kod"));
    q.Parameters().ParamByName(QStringLiteral("driver")).Value = QStringLiteral("Zelt_R");
    q.Open();
    // The TTerminalSettings constructor reads the row the query stands on, so each object has to
    // be built before Next.
    for (q.First(); !q.Eof(); q.Next())
        m_items.push_back(std::make_unique<TTerminalSettings>(q));
    q.Close();
}

void TTerminalSettingsList::add(std::unique_ptr<TTerminalSettings> settings)
{
    m_items.push_back(std::move(settings));
}

TTerminalSettings* TTerminalSettingsList::findByID(const QString& terminalID) const
{
    for (const auto& s : m_items) {
        // The comparison is exact and case counts: "a1" does not find "A1".
        if (s->FTerminalID == terminalID)
            return s.get();
    }
    return nullptr;
}

TTerminalSettings* TTerminalSettingsList::findByIP(const QString& IPAddress) const
{
    // A terminal without an address is reached by nobody.
    if (IPAddress.isEmpty())
        return nullptr;
    for (const auto& s : m_items) {
        if (s->FHost == IPAddress)
            return s.get();
    }
    return nullptr;
}
