/*
 * Reads the table of meal mappings into one group per terminal and then translates meals in both
 * directions from memory. The constructor fills the groups in query order. Each lookup that takes
 * a terminal code gets its group from findTerminal, raises when there is none, and leaves the
 * search for the meal to that group, which scans its items linearly. A lookup by time first asks
 * dtList for the terminal's menu type and then continues as an ordinary reverse lookup.
 */
#include "terminals/MenuItemMappingList.h"

#include "terminals/TerminalListSupport.h"

#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "platform/data/DataSet.h"
#include "platform/os/Translation.h"

using namespace terminallists;

namespace {

QString mapTitle()
{
    return _(QStringLiteral("Chyba při mapování položky jídelníčku do terminálu!"));
}

QString remapTitle()
{
    return _(QStringLiteral("Chyba při zpětném mapování položky jídelníčku z terminálu!"));
}

QString notFound()
{
    return _(QStringLiteral("Nenalezena položka mapování!"));
}

// The noreturn mark matters to the callers: they dereference their terminal pointer right after
// the null test, so this function must not come back.
[[noreturn]] void terminalNotFound(const QString& title, const QString& terminalID)
{
    throw Exception(twoLines(title, Format(_(QStringLiteral("Terminál %s nenalezen!")), { terminalID })));
}

} // namespace

// _terminalMenuType is written just before the return of a match, so when the lookup raises the
// caller's variable keeps its old value.
int TTerminalMenu::mapMenuItem(const QString& _menuType, int _menuItem, int& _terminalMenuType) const
{
    for (const TMenuItemMapping& item : items)
        if (item.menuType == _menuType && item.menuItem == _menuItem) {
            _terminalMenuType = item.terminalMenuType;
            return item.terminalMenuItem;
        }
    throw Exception(twoLines(mapTitle(),
        twoLines(
            notFound(), Format(_(QStringLiteral("Typ jídla: %s, číslo nabídky: %d !")), { _menuType, _menuItem }))));
}

int TTerminalMenu::remapMenuItem(int _terminalMenuType, int _terminalMenuItem, QString& _menuType) const
{
    for (const TMenuItemMapping& item : items)
        if (item.terminalMenuItem == _terminalMenuItem && item.terminalMenuType == _terminalMenuType) {
            _menuType = item.menuType;
            return item.menuItem;
        }
    throw Exception(twoLines(remapTitle(),
        twoLines(notFound(),
            Format(_(QStringLiteral("Typ nabídky v terminálu: %d, číslo nabídky v terminálu: %d !")),
                { _terminalMenuType, _terminalMenuItem }))));
}

QString TTerminalMenu::remapMenuType(int _terminalMenuType) const
{
    QString result;
    // Several items can share a terminal menu type, and load order decides: if type 1 has item 3
    // mapped to "A" and item 5 mapped to "B", item 3 was loaded first and the result is "A".
    for (const TMenuItemMapping& item : items)
        if (item.terminalMenuType == _terminalMenuType) {
            result = item.menuType;
            break;
        }
    // A matching item whose menuType is empty ends up here too, because an empty result stands for
    // no match.
    if (result.isEmpty())
        throw Exception(twoLines(_(QStringLiteral("Chyba při zpětném mapování typu jídla z terminálu!")),
            twoLines(_(QStringLiteral("Nenalezena žádna položka mapování s dným typem jídla v terminálu!")),
                Format(_(QStringLiteral("Typ jídla v terminálu: %d!")), { _terminalMenuType }))));
    return result;
}

TMenuItemMappingList::TMenuItemMappingList(TADOConnection* _connection)
    : dtList(std::make_unique<TDispenseTimeList>(_connection))
{
    // The offer decides between meals of one terminal item and type, so that
    // the first of them is the same on every engine.
    auto q = openReadOnly(_connection,
        QStringLiteral("SELECT * FROM MapovaniJidlaVTerminalu ORDER BY Terminal, kodVTerminalu, TypDennihoJidla, "
                       "CisloNabidky"));
    TTerminalMenu* group = nullptr;
    while (!q->Eof()) {
        const QString terminal = textOf(*q, QStringLiteral("Terminal"));
        // Rows of one terminal normally follow each other, so the group is looked up just when the
        // code changes. The search still has to precede the creation: a database that sorts
        // without regard to case may mix "a1" with "A1", and a code that returns must join its
        // earlier group.
        if (!group || group->terminalID != terminal) {
            group = findTerminal(terminal);
            if (!group) {
                m_terminals.push_back(std::make_unique<TTerminalMenu>(terminal));
                // The raw pointer stays valid while m_terminals grows, since the vector moves the
                // unique_ptrs and not the groups.
                group = m_terminals.back().get();
            }
        }
        TMenuItemMapping item;
        item.menuItem = intOf(*q, QStringLiteral("CisloNabidky"));
        item.terminalMenuType = intOf(*q, QStringLiteral("kodTypuVTerminalu"));
        item.terminalMenuItem = intOf(*q, QStringLiteral("kodVTerminalu"));
        item.menuType = textOf(*q, QStringLiteral("TypDennihoJidla"));
        group->items.push_back(item);
        q->Next();
    }
    foundTerminal = nullptr;
}

TMenuItemMappingList::~TMenuItemMappingList() = default;

// Remembers the last hit, so a run of calls for one terminal skips the scan; a miss clears the
// memory. This write is why the lookups are not const.
TTerminalMenu* TMenuItemMappingList::findTerminal(const QString& _terminalID)
{
    if (foundTerminal && foundTerminal->terminalID == _terminalID)
        return foundTerminal;
    foundTerminal = nullptr;
    for (const auto& terminal : m_terminals)
        if (terminal->terminalID == _terminalID) {
            foundTerminal = terminal.get();
            break;
        }
    return foundTerminal;
}

int TMenuItemMappingList::mapMenuItem(
    const QString& _terminalID, const QString& _menuType, int _menuItem, int& _terminalMenuType)
{
    TTerminalMenu* terminal = findTerminal(_terminalID);
    if (!terminal)
        terminalNotFound(mapTitle(), _terminalID);
    return terminal->mapMenuItem(_menuType, _menuItem, _terminalMenuType);
}

int TMenuItemMappingList::remapMenuItem(
    const QString& _terminalID, int _terminalMenuType, int _terminalMenuItem, QString& _menuType)
{
    TTerminalMenu* terminal = findTerminal(_terminalID);
    if (!terminal)
        terminalNotFound(remapTitle(), _terminalID);
    return terminal->remapMenuItem(_terminalMenuType, _terminalMenuItem, _menuType);
}

int TMenuItemMappingList::remapMenuItemByDispenseTime(
    const QString& _terminalID, TDateTime _dispenseTime, int _terminalMenuItem, QString& _menuType)
{
    const int terminalMenuType = dtList->getTerminalMenuType(_terminalID, _dispenseTime);
    return remapMenuItem(_terminalID, terminalMenuType, _terminalMenuItem, _menuType);
}

QString TMenuItemMappingList::remapMenuType(const QString& _terminalID, int _terminalMenuType)
{
    TTerminalMenu* terminal = findTerminal(_terminalID);
    if (!terminal)
        terminalNotFound(remapTitle(), _terminalID);
    return terminal->remapMenuType(_terminalMenuType);
}
