/*
 * Answers which menu type a terminal serves at a time of day, from presets read out of one table.
 * The constructor loads the rows once and groups them by terminal code; a look-up first finds the
 * terminal's group, then scans its presets in load order, where the first match wins. findTerminal
 * serves both the loading and the look-ups and keeps its last hit in foundTerminal, so even a
 * query changes the list.
 */
#include "terminals/DispenseTimeList.h"

#include "terminals/TerminalListSupport.h"

#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/DataSet.h"
#include "platform/os/Translation.h"

using namespace terminallists;

namespace {

QString errorTitle()
{
    return _(QStringLiteral("Chyba při zpětném mapování času výdeje na typ denního jídla na terminálu!"));
}

} // namespace

bool TDispenseTime::covers(TDateTime moment) const
{
    const int t = timeOfDayMs(moment);
    // The test of t itself keeps a negative time out of a window whose own start came out negative
    // as well.
    return t >= 0 && timeOfDayMs(timeFrom) <= t && t <= timeOfDayMs(timeTo);
}

int TTerminalDispenseTimes::getTerminalMenuType(TDateTime _dispenseTime) const
{
    // Windows may overlap; load order, by start and then end, decides. With 10:00-14:00 and
    // 11:00-12:00, a dispense at 11:30 gets the type of the first.
    for (const TDispenseTime& item : items)
        if (item.covers(_dispenseTime))
            return item.terminalMenuType;
    throw Exception(twoLines(errorTitle(),
        twoLines(_(QStringLiteral("Nenalezena položka mapování!")),
            Format(_(QStringLiteral("Čas výdeje na terminálu: %s !")), { TimeToStr(_dispenseTime) }))));
}

bool TTerminalDispenseTimes::terminalMenuTypeUsesMenuFromPrevoiusDay(int _terminalMenuType) const
{
    for (const TDispenseTime& item : items)
        if (item.terminalMenuType == _terminalMenuType || item.sideDish1 == _terminalMenuType
            || item.sideDish2 == _terminalMenuType)
            return item.useMenuFromPreviousDay;
    return false;
}

TDispenseTimeList::TDispenseTimeList(TADOConnection* _connection)
{
    auto q = openReadOnly(
        _connection, QStringLiteral("SELECT * FROM CasovaPredvolbaVydeje ORDER BY Terminal, CasOd, CasDo"));
    TTerminalDispenseTimes* group = nullptr;
    while (!q->Eof()) {
        const QString terminal = textOf(*q, QStringLiteral("Terminal"));
        // A collation that ignores letter case could interleave "T1" and
        // "t1": rows of one exact code stay together in their read order.
        if (!group || group->terminalID != terminal) {
            // Rows read as T1, t1, T1 make two groups: the third row finds the first group again
            // instead of opening another.
            group = findTerminal(terminal);
            if (!group) {
                // The groups are held by pointer, so group and foundTerminal stay valid when the
                // vector grows.
                m_terminals.push_back(std::make_unique<TTerminalDispenseTimes>(terminal));
                group = m_terminals.back().get();
            }
        }
        TDispenseTime item;
        item.timeFrom = dateTimeOf(*q, QStringLiteral("CasOd"));
        item.timeTo = dateTimeOf(*q, QStringLiteral("CasDo"));
        item.terminalMenuType = intOf(*q, QStringLiteral("kodTypuVTerminalu"));
        item.sideDish1 = intOf(*q, QStringLiteral("Priloha1"));
        item.sideDish2 = intOf(*q, QStringLiteral("Priloha2"));
        item.useMenuFromPreviousDay = flagOf(*q, QStringLiteral("JidelnicekZPredchozihoDne"));
        group->items.push_back(item);
        q->Next();
    }
    foundTerminal = nullptr;
}

TDispenseTimeList::~TDispenseTimeList() = default;

TTerminalDispenseTimes* TDispenseTimeList::findTerminal(const QString& _terminalID)
{
    if (foundTerminal && foundTerminal->terminalID == _terminalID)
        return foundTerminal;
    // Cleared before the search, so a miss returns null rather than the terminal found last time.
    foundTerminal = nullptr;
    for (const auto& terminal : m_terminals)
        if (terminal->terminalID == _terminalID) {
            foundTerminal = terminal.get();
            break;
        }
    return foundTerminal;
}

int TDispenseTimeList::getTerminalMenuType(const QString& _terminalID, TDateTime _dispenseTime)
{
    // An unknown terminal raises here; a known one without a fitting window raises in its own
    // group.
    TTerminalDispenseTimes* terminal = findTerminal(_terminalID);
    if (!terminal)
        throw Exception(twoLines(errorTitle(), Format(_(QStringLiteral("Terminál %s nenalezen!")), { _terminalID })));
    return terminal->getTerminalMenuType(_dispenseTime);
}

bool TDispenseTimeList::terminalMenuTypeUsesMenuFromPrevoiusDay(const QString& _terminalID, int _terminalMenuType)
{
    TTerminalDispenseTimes* terminal = findTerminal(_terminalID);
    return terminal && terminal->terminalMenuTypeUsesMenuFromPrevoiusDay(_terminalMenuType);
}
