/*
 * Narrows a look-up combo's list at drop-down and puts it back at close-up. Each combo has one
 * entry in m_items, holding the wanted condition, the list's former state and the mark "applied".
 * OnComboDropDown sets that mark once the narrowing has succeeded, and OnComboCloseUp chooses the
 * way back by it, so a close-up after a refused condition has nothing to undo.
 */
#include "DBComboFilter.h"

#include "database/DBSQLUtils.h"
#include "foundation/Exceptions.h"
#include "foundation/ui/GMessags.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBCtrls.h"

namespace {
// Qt does not support exceptions leaving a slot called by a signal, so they end here. EAbort ends
// the operation without a message.
template <typename Fn>
void showingErrors(Fn fn)
{
    try {
        fn();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}
} // namespace

TDBComboFilterManager::TDBComboFilterManager(QObject* parent)
    : QObject(parent)
{
}

TDBComboFilterManager::~TDBComboFilterManager()
{
    RemoveAllFilters();
}

TDBComboFilterInfo* TDBComboFilterManager::find(const TDBLookupControl* Combo) const
{
    // combobox is a QPointer and turns null when its combo is destroyed, so an old entry cannot
    // match a new combo created at the same address.
    for (const auto& item : m_items)
        if (item->combobox == Combo)
            return item.get();
    return nullptr;
}

TDBComboFilterInfo* TDBComboFilterManager::entryFor(TDBLookupControl* Combo)
{
    if (TDBComboFilterInfo* existing = find(Combo))
        return existing;
    auto info = std::make_unique<TDBComboFilterInfo>();
    info->combobox = Combo;
    // The lambda may hold the bare Combo pointer because the connection ends when its sender is
    // destroyed.
    info->originalOnComboDropDown
        = connect(Combo, &TDBLookupControl::DropDown, this, [this, Combo] { showingErrors([&] { OnComboDropDown(Combo); }); });
    info->originalOnComboCloseUp
        = connect(Combo, &TDBLookupControl::CloseUpSignal, this, [this, Combo] { showingErrors([&] { OnComboCloseUp(Combo); }); });
    m_items.push_back(std::move(info));
    // info is empty after the move, so the pointer is taken from the vector. The entry lives on
    // the heap and keeps its address when the vector grows.
    return m_items.back().get();
}

void TDBComboFilterManager::AddFilterToCombo(TDBLookupControl* Combo, const QString& filter)
{
    TDBComboFilterInfo* info = entryFor(Combo);
    info->filter = filter;
    // Clears the other kind, so the combo is left with this condition alone.
    info->sqlfilter.clear();
}

void TDBComboFilterManager::AddSQLFilterToCombo(TDBLookupControl* Combo, const QString& filter)
{
    TDBComboFilterInfo* info = entryFor(Combo);
    info->sqlfilter = filter;
    info->filter.clear();
}

void TDBComboFilterManager::SetFilterToCombo(TDBLookupControl* Combo, const QString& filter)
{
    // On an existing entry this leaves sqlfilter alone, unlike AddFilterToCombo. If both are set,
    // OnComboDropDown uses filter; setting filter to an empty text lets sqlfilter apply again.
    if (TDBComboFilterInfo* info = find(Combo))
        info->filter = filter;
    else
        AddFilterToCombo(Combo, filter);
}

void TDBComboFilterManager::SetSQLFilterToCombo(TDBLookupControl* Combo, const QString& filter)
{
    if (TDBComboFilterInfo* info = find(Combo))
        info->sqlfilter = filter;
    else
        AddSQLFilterToCombo(Combo, filter);
}

void TDBComboFilterManager::RemoveFilterFromCombo(TDBLookupControl* Combo)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if ((*it)->combobox != Combo)
            continue;
        // A connection to a lambda can be cut only through its stored handle.
        disconnect((*it)->originalOnComboDropDown);
        disconnect((*it)->originalOnComboCloseUp);
        m_items.erase(it);
        // The erase has made the iterator invalid, and entryFor allows one entry per combo, so the
        // search ends here.
        return;
    }
}

void TDBComboFilterManager::RemoveAllFilters()
{
    while (!m_items.empty()) {
        TDBComboFilterInfo& first = *m_items.front();
        disconnect(first.originalOnComboDropDown);
        disconnect(first.originalOnComboCloseUp);
        m_items.erase(m_items.begin());
    }
}

void TDBComboFilterManager::OnComboDropDown(QObject* Sender)
{
    auto* combo = qobject_cast<TDBLookupControl*>(Sender);
    TDBComboFilterInfo* info = combo ? find(combo) : nullptr;
    if (!info)
        return;
    TDataSource* source = combo->ListSource();
    if (!source)
        throw Exception(QStringLiteral(
            "Chyba v metodě TDBComboFilterManager.OnComboDropDown - combobox nemá přiřazen ListSource!"));
    TCustomADODataSet* ds = source->DataSet();
    if (!ds)
        throw Exception(QStringLiteral(
            "Chyba v metodě TDBComboFilterManager.OnComboDropDown - combobox nemá přiřazen ListSource.DataSet!"));
    if (!info->filter.isEmpty()) {
        const bool wasFiltered = ds->Filtered();
        const QString wasFilter = ds->Filter();
        try {
            ds->setFilter(info->filter);
            ds->setFiltered(true);
        } catch (...) {
            // The expression may be refused by either setter, so both properties go back before
            // the error travels on.
            ds->setFilter(wasFilter);
            ds->setFiltered(wasFiltered);
            throw;
        }
        // Written only after both setters have succeeded; a failure leaves the entry's saved state
        // and mark untouched.
        info->originalfiltered = wasFiltered;
        info->original = wasFilter;
        info->applied = 1;
    } else if (!info->sqlfilter.isEmpty()) {
        ActivateSQLFilter(*info);
    }
}

void TDBComboFilterManager::ActivateSQLFilter(TDBComboFilterInfo& info)
{
    auto* query = dynamic_cast<TADOQuery*>(info.combobox->ListSource()->DataSet());
    if (!query)
        throw Exception(QStringLiteral(
            "Chyba v metodě TDBComboFilterManager.ActivateSQLFilter. Přiřazený LookupDataSet není TADOQuery!"));
    // The whole text is saved before it is changed, since the added condition is not taken out
    // again but the old text put back.
    const QString original = query->SQL().Text();
    const bool wasActive = query->Active();
    query->Close();
    QStringList lines = query->SQL().lines();
    AppendToWherePartOfSQLSelectClause(lines, info.sqlfilter);
    query->SQL().setText(lines.join(QLatin1Char('\n')));
    try {
        query->Open();
    } catch (...) {
        // A condition the engine refuses leaves the list as it was.
        query->SQL().setText(original);
        // A list that was closed before the attempt stays closed.
        if (wasActive)
            query->Open();
        throw;
    }
    info.original = original;
    info.applied = 2;
}

void TDBComboFilterManager::OnComboCloseUp(QObject* Sender)
{
    auto* combo = qobject_cast<TDBLookupControl*>(Sender);
    TDBComboFilterInfo* info = combo ? find(combo) : nullptr;
    if (!info || info->applied == 0 || !combo->ListSource() || !combo->ListSource()->DataSet())
        return;
    const int applied = info->applied;
    // Cleared before the restoring starts, so an error in it is not followed by a second attempt
    // at the next close-up.
    info->applied = 0;
    TCustomADODataSet* ds = combo->ListSource()->DataSet();
    if (applied == 1) {
        // Filtering goes back first: if it was off, the old expression returns to a dataset that
        // is no longer filtered.
        ds->setFiltered(info->originalfiltered);
        ds->setFilter(info->original);
    } else if (auto* query = dynamic_cast<TADOQuery*>(ds)) {
        query->Close();
        query->SQL().setText(info->original);
        query->Open();
    }
}
