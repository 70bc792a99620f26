/*
 * Keeps a browser's quick filters in memory as an ordered list with a shared parameter set, and
 * turns them into one SQL condition on request. Filters enter by hand or from a configuration
 * container, an exchange file or the common copy in the database, and the last three all end in
 * LoadFromCcf, which replaces the present set instead of merging. Saving runs the other way
 * through SaveToCcf, directly or by way of a temporary container. Edits therefore stay in memory
 * until a save is called. The free functions at the top do the file and database transfer for any
 * container of settings.
 */
#include "frame/DbGrFilterS.h"

#include "database/DBPublicVariables.h"
#include "database/DBSQLUtils.h"
#include "database/DBSecurity.h"
#include "database/DBUtils.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"

namespace {

const QString kFilters = QStringLiteral("Filters");
const QString kParams = QStringLiteral("Params");

// The unsorted flag is set only on a child made here; one that already exists keeps its own mode.
// Unsorted matters because the list order of the filters is the order in which they are stored.
TGConfigurationContainer* orderedChild(TGConfigurationContainer* parent, const QString& name)
{
    TGConfigurationContainer* c = parent->currentFindElement(name);
    if (!c) {
        c = NeedChildContainer(parent, name);
        c->SetisUnSortedContainer(true);
    }
    return c;
}

} // namespace

// ---------------------------------------------------------------- shared

namespace browsercustomisation {

void CheckStorableName(const QString& name)
{
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('|')))
        throw Exception(
            Format(QStringLiteral("Název \"%s\" nesmí obsahovat lomítko, zpětné lomítko ani svislou čáru!"), { name }));
}

// The question is asked only when the stored browser name differs, and a file without a name
// counts as having an empty one. On refusal the caller's settings pointer is left untouched.
bool ReadExchangeFile(const QString& filename, const QString& browsername, TGContainerPtr& settings)
{
    TGContainerPtr file = TGConfigurationContainer::Create();
    file->loadFromFile(filename);
    if (file->currentGetStringDefault(QStringLiteral("browsername"), QString()) != browsername
        && !QuestMsg(QStringLiteral("Nastavení nepatří k aktuálnímu seznamu. Je pravděpodobné, že nebude fungovat "
                                    "správně. Přejete si pokračovat?"),
            false))
        return false;
    // The node is taken out of the file container, not just looked up, because that container is
    // destroyed on return and the caller keeps the settings.
    settings = file->currentRemoveItem(QStringLiteral("filtersettings"));
    // A file without the node still succeeds with an empty container, so a caller that loads it
    // ends up with no filters.
    if (!settings)
        settings = TGConfigurationContainer::Create();
    return true;
}

void WriteExchangeFile(const QString& filename, const QString& browsername, const TGConfigurationContainer& settings)
{
    TGContainerPtr file = TGConfigurationContainer::Create();
    file->currentSetStringDefault(QStringLiteral("browsername"), browsername, QString());
    TGConfigurationContainer* target = NeedChildContainer(file.get(), QStringLiteral("filtersettings"));
    // The sorting mode is carried over before the items are copied, so that they go into a
    // container that already behaves like the source.
    target->SetisUnSortedContainer(settings.isUnSortedContainer());
    settings.currentCopyTo(target, true);
    file->saveToFile(filename);
}

void StoreCommonCopy(const QString& variable, const QString& comment, const QString& browsername,
    const TGConfigurationContainer& settings)
{
    TAbstractDataModule* m = MainDataModule();
    // The copy changes what every user sees: the check sits where it is written.
    if (!m || !m->security || !m->security->admin)
        throw Exception(QStringLiteral("Společné nastavení pro všechny uživatele může uložit jen administrátor!"));
    TDBPublicContextBlobVariables::DBStoreCCF(
        m->Connection.get(), TAbstractDataModule::getApplicationID(), browsername, variable, &settings, comment);
}

// Without a main data module the result is null as well. Loading goes into a fresh container, so a
// failure halfway never hands partial content to the caller.
TGContainerPtr LoadCommonCopy(const QString& variable, const QString& browsername)
{
    TAbstractDataModule* m = MainDataModule();
    if (!m)
        return nullptr;
    try {
        TGContainerPtr copy = TGConfigurationContainer::Create();
        TDBPublicContextBlobVariables::DBLoadCCF(
            m->Connection.get(), TAbstractDataModule::getApplicationID(), browsername, variable, copy.get());
        return copy;
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace browsercustomisation

// ---------------------------------------------------------------- TUserFilter

TUserFilter::TUserFilter(const QString& AName)
    : filtername(AName)
{
}

void TUserFilter::LoadFromCcf(const QString& AName, const TGConfigurationContainer* ccf)
{
    filtername = AName;
    filtersql = ccf->currentGetStringDefault(QStringLiteral("filtersql"), QString());
}

// The name is not written here: it is the key of the child container, which the manager chooses
// before calling this.
void TUserFilter::SaveToCcf(TGConfigurationContainer* ccf) const
{
    ccf->currentSetStringDefault(QStringLiteral("filtersql"), filtersql, QString());
}

// ---------------------------------------------------------------- TUserFilterManager

TUserFilterManager::TUserFilterManager(TGConfigurationContainer* _ccf)
    : fCcf(_ccf)
    , fParameters(std::make_unique<TUserBrowserParameterList>())
{
    LoadFromCcf(fCcf);
}

TUserFilterManager::~TUserFilterManager() = default;

// The name is checked before the list changes, so a refused name leaves it as it was. The result
// is the new filter's index: with two filters present it is 2.
int TUserFilterManager::AddFilter(const QString& name)
{
    browsercustomisation::CheckStorableName(name);
    m_items.push_back(std::make_unique<TUserFilter>(name));
    return Count() - 1;
}

// An index out of range is ignored. Later filters move down by one, so after removing 1 the former
// 2 is found at 1, and pointers to the removed filter are no longer valid.
void TUserFilterManager::RemoveFilter(int index)
{
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

void TUserFilterManager::AddParametersFromSQL(const QString& sql)
{
    fParameters->AddParametersFromSQL(sql);
}

void TUserFilterManager::LoadParametersToListView(QTreeWidget* listview) const
{
    fParameters->LoadParametersToListView(listview);
}

// Null is accepted and empties the filters. The container is not const because a missing filters
// node is created in it, even when only reading.
void TUserFilterManager::LoadFromCcf(TGConfigurationContainer* accf)
{
    m_items.clear();
    if (!accf) {
        fParameters->LoadFromCcf(nullptr);
        return;
    }
    TGConfigurationContainer* filters = orderedChild(accf, kFilters);
    for (qint32 i = 0; i < filters->currentCount(); ++i) {
        const TGConfigurationContainer* f = filters->currentItems(i);
        // Plain values among the children are skipped; only a container can describe a filter.
        if (!f || !f->isContainer())
            continue;
        auto filter = std::make_unique<TUserFilter>(filters->currentNames(i));
        filter->LoadFromCcf(filters->currentNames(i), f);
        m_items.push_back(std::move(filter));
    }
    fParameters->LoadFromCcf(accf);
}

void TUserFilterManager::SaveToCcf(TGConfigurationContainer* accf) const
{
    if (!accf)
        throw Exception(QStringLiteral("Chyba v metodě TUserFilterManager.SaveToCcf!"));
    TGConfigurationContainer* filters = orderedChild(accf, kFilters);
    // Clearing first makes filters removed from the list disappear from the container too.
    filters->currentClear();
    for (const auto& f : m_items) {
        // Filters that share a name are written to the same child, in list order.
        TGConfigurationContainer* child = filters->currentFindElement(f->filtername);
        if (!child)
            child = NeedChildContainer(filters, f->filtername);
        f->SaveToCcf(child);
    }
    fParameters->SaveToCcf(accf);
}

void TUserFilterManager::SaveToFile(const QString& filename, const QString& browsername) const
{
    TGContainerPtr settings = TGConfigurationContainer::Create();
    settings->SetisUnSortedContainer(true);
    SaveToCcf(settings.get());
    browsercustomisation::WriteExchangeFile(filename, browsername, *settings);
}

bool TUserFilterManager::LoadFromFile(const QString& filename, const QString& browsername)
{
    TGContainerPtr settings;
    if (!browsercustomisation::ReadExchangeFile(filename, browsername, settings))
        return false;
    LoadFromCcf(settings.get());
    return true;
}

void TUserFilterManager::SaveAllUsersSettings(const QString& browsername) const
{
    TGContainerPtr settings = TGConfigurationContainer::Create();
    settings->SetisUnSortedContainer(true);
    SaveToCcf(settings.get());
    browsercustomisation::StoreCommonCopy(QStringLiteral("BrowserUserFilters"),
        QStringLiteral("Společné nastavení uživatelských rychlých filtrů"), browsername, *settings);
}

void TUserFilterManager::LoadAllUsersSettings(const QString& browsername)
{
    TGContainerPtr copy = browsercustomisation::LoadCommonCopy(QStringLiteral("BrowserUserFilters"), browsername);
    if (copy)
        LoadFromCcf(copy.get());
}

// Only the filter list decides: parameters without any filter do not prevent loading, and are then
// replaced along with it.
void TUserFilterManager::LoadAllUsersSettingsWhenEmpty(const QString& browsername)
{
    if (m_items.empty() && !browsername.isEmpty())
        LoadAllUsersSettings(browsername);
}

QString TUserFilterManager::GetActualSQLFilter(TADOConnection* connection) const
{
    if (m_items.empty())
        return QString();
    // A caller's own connection takes precedence; the main module's is only a fallback.
    if (!connection)
        if (TAbstractDataModule* m = MainDataModule())
            connection = m->Connection.get();
    // The values are gathered once, before the loop, so all filters are expanded against the same
    // set: the parameters' present values plus the main module's browser variables.
    TGContainerPtr values = TGConfigurationContainer::Create();
    values->SetisUnSortedContainer(true);
    fParameters->StoreActualParameterValuesToCcf(values.get());
    if (TAbstractDataModule* m = MainDataModule())
        m->addUserBrowserVariables(values.get());
    QString text;
    for (const auto& f : m_items) {
        QString part;
        try {
            ApplyCCFParamsToSQL(connection, values.get(), f->filtersql, part, true);
        } catch (const std::exception& e) {
            // Leaving the filter out would show more rows than the user asked for.
            throw Exception(
                Format(QStringLiteral("Rychlý filtr \"%s\" nelze použít:\n%s"), { f->filtername, ExceptionMessage(e) }));
        }
        // The result grows by one condition per round, in list order. A failure in any filter
        // leaves by exception, so a partly built condition is never returned.
        text = ConcatenateWherePartsOfSQL({ text, part });
    }
    return text;
}
