/*
 * Adds user-defined lookup columns to a browser: each column runs a query of its own, becomes a
 * lookup field of the browser's data query and, where the grid has columns, a grid column. The
 * manager holds the definitions, keeps them as container children named by field, and exchanges
 * them through files and a copy common to all users. CreateFields does the building: it fills the
 * shared parameters first and then passes them to each enabled column. The fields point at queries
 * held by the column objects, so those have to outlive their use.
 */
#include "frame/DbGrUserColumns.h"

#include "database/DBUtils.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "frame/DbGrFilterS.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBGrids.h"

namespace {

const QString kVariable = QStringLiteral("BrowserUserColumns");
const QString kComment = QStringLiteral("Společné nastavení uživatelských sloupců");
// The width of a user column's text, as stored values are cut.
constexpr int kLookupSize = 20;

// Blanks around names and empty parts are dropped: " ID ;; CODE; " gives ID and CODE. The order is
// kept, since key fields are paired by position.
QStringList names(const QString& text)
{
    QStringList out;
    for (const QString& n : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty())
            out << n.trimmed();
    return out;
}

bool hasField(TCustomADODataSet& q, const QString& name)
{
    return q.FindField(name) || q.FieldDefs().Find(name);
}

} // namespace

// ---------------------------------------------------------------- TDBGridUserColumn

TDBGridUserColumn::TDBGridUserColumn() = default;

TDBGridUserColumn::~TDBGridUserColumn() = default;

// Replaces all stored properties; a missing entry falls back to its default. The name comes from
// the child container's own name, so Save does not write it inside. The default kind 2 is the one
// CreateField builds.
void TDBGridUserColumn::Load(const TGConfigurationContainer* ccf, const QString& name)
{
    FieldName = name;
    DisplayLabel = ccf->currentGetStringDefault(QStringLiteral("displaylabel"), QString());
    Enabled = ccf->currentGetBooleanDefault(QStringLiteral("enabled"), true);
    FieldKind = ccf->currentGetIntegerDefault(QStringLiteral("fieldkind"), 2);
    LookupSQL = ccf->currentGetStringDefault(QStringLiteral("lookupsql"), QString());
    KeyFields = ccf->currentGetStringDefault(QStringLiteral("keyfields"), QString());
    LookupKeyFields = ccf->currentGetStringDefault(QStringLiteral("flookupkeyfields"), QString());
    LookupResultField = ccf->currentGetStringDefault(QStringLiteral("flookupresultfield"), QString());
}

void TDBGridUserColumn::Save(TGConfigurationContainer* ccf) const
{
    ccf->currentSetStringDefault(QStringLiteral("displaylabel"), DisplayLabel, QString());
    ccf->currentSetBooleanDefault(QStringLiteral("enabled"), Enabled, true);
    ccf->currentSetIntegerDefault(QStringLiteral("fieldkind"), FieldKind, 2);
    ccf->currentSetStringDefault(QStringLiteral("lookupsql"), LookupSQL, QString());
    ccf->currentSetStringDefault(QStringLiteral("keyfields"), KeyFields, QString());
    ccf->currentSetStringDefault(QStringLiteral("flookupkeyfields"), LookupKeyFields, QString());
    ccf->currentSetStringDefault(QStringLiteral("flookupresultfield"), LookupResultField, QString());
}

void TDBGridUserColumn::CreateLookupQuery(TADOConnection* connection, const TGConfigurationContainer* ParameteresCcf)
{
    if (!fLookupQuery)
        fLookupQuery = std::make_unique<TADOQuery>();
    if (fLookupQuery->Active())
        fLookupQuery->Close();
    fLookupQuery->setConnection(connection);
    QString sql;
    ApplyCCFParamsToSQL(connection, ParameteresCcf, LookupSQL, sql, true);
    fLookupQuery->SQL().setText(sql);
    fLookupQuery->Open();
}

// Needs the lookup query open, so CreateLookupQuery runs first. A data query that is still closed
// cannot be checked for KeyFields, and the field is then added without that test.
TField* TDBGridUserColumn::CreateLookupField(TCustomADODataSet& Q, const TGConfigurationContainer*)
{
    // The names are checked first: a field once added cannot be taken from an
    // open query again.
    if ((!Q.Active() || CheckKeyFields(Q, KeyFields, false)) && fLookupQuery && CheckFields(Q, *fLookupQuery)) {
        TField& f = Q.AddField(FieldName, ftWideString, kLookupSize, fkLookup);
        f.setDisplayLabel(DisplayLabel);
        f.KeyFields = KeyFields;
        f.LookupDataSet = fLookupQuery.get();
        f.LookupKeyFields = LookupKeyFields;
        f.LookupResultField = LookupResultField;
        f.LookupCache = true;
        f.ReadOnly = true;
        // Longer lookup results are cut for display: with size 20 a text of 25 characters shows
        // its first 20.
        f.OnGetText += [](TField& field, QString& text, bool) { text = text.left(field.Size); };
        return &f;
    }
    throw Exception(
        Format(QStringLiteral("Pole \"%s\", \"%s\" nebo \"%s\" v dotazech uživatelského sloupce neexistuje."),
            { KeyFields, LookupKeyFields, LookupResultField }));
}

// A grid column of the same name in any letter case is left as it is, so repeated calls add no
// second one.
void TDBGridUserColumn::AddFieldToGrid(TDBGrid* grid) const
{
    if (!grid)
        return;
    TDBGridColumns& columns = grid->Columns();
    for (int i = 0; i < columns.Count(); ++i)
        if (columns[i]->FieldName().compare(FieldName, Qt::CaseInsensitive) == 0)
            return;
    TColumn* c = columns.Add();
    c->setFieldName(FieldName);
    c->setTitleCaption(DisplayLabel);
    c->NoButton = true;
}

void TDBGridUserColumn::CreateField(TCustomADODataSet& Q, const TGConfigurationContainer* ParameteresCcf, TDBGrid* grid)
{
    try {
        // A field that exists already ends the work here, so CreateFields can run again on the
        // same query. The grid is not touched in that case either.
        if (hasField(Q, FieldName) || FieldKind != 2)
            return;
        // A failure here goes to the outer handler and stays silent, while a mismatch of field
        // names below is shown to the user. Neither stops the other columns.
        CreateLookupQuery(Q.Connection(), ParameteresCcf);
        TField* field = nullptr;
        try {
            field = CreateLookupField(Q, ParameteresCcf);
        } catch (const std::exception& e) {
            ErrorMsg(Format(_(QStringLiteral("Chyba při vytváření uživatelského pole %s:")), { DisplayLabel })
                + QLatin1Char('\n') + ExceptionMessage(e));
            return;
        }
        if (field && grid) {
            // A grid with no columns, or with a single one without a field name, is left alone;
            // adding there would make the user column its only bound one.
            const TDBGridColumns& columns = grid->Columns();
            if (columns.Count() >= 2 || (columns.Count() == 1 && !columns[0]->FieldName().isEmpty()))
                AddFieldToGrid(grid);
        }
    } catch (const std::exception&) {
        // A column whose query or parameters fail is left out of the browser.
    }
}

// With onlyonefield the text is taken whole: ID;CODE is then looked up as one name instead of two.
// An empty list fails.
bool TDBGridUserColumn::CheckKeyFields(const TCustomADODataSet& query, const QString& fields, bool onlyonefield)
{
    const QStringList list = onlyonefield ? QStringList { fields.trimmed() } : names(fields);
    if (list.isEmpty())
        return false;
    for (const QString& n : list)
        if (!query.FindField(n))
            return false;
    return true;
}

// Key fields match by position, so the counts must agree: A;B goes with X;Y but not with X alone.
bool TDBGridUserColumn::CheckFields(const TCustomADODataSet& DataQuery, const TCustomADODataSet& LookupQuery) const
{
    return (!DataQuery.Active() || CheckKeyFields(DataQuery, KeyFields, false))
        && CheckKeyFields(LookupQuery, LookupKeyFields, false) && CheckKeyFields(LookupQuery, LookupResultField, true)
        && names(KeyFields).size() == names(LookupKeyFields).size();
}

// ---------------------------------------------------------------- TDBGridUserColumnsManager

TDBGridUserColumnsManager::TDBGridUserColumnsManager(TGConfigurationContainer* _ccf)
    : fCcf(_ccf)
    , fParametersCcf(TGConfigurationContainer::Create())
{
    fParametersCcf->SetisUnSortedContainer(true);
    Load(fCcf, true);
}

TDBGridUserColumnsManager::~TDBGridUserColumnsManager() = default;

TDBGridUserColumn* TDBGridUserColumnsManager::FieldByName(const QString& name) const
{
    for (const auto& c : m_items)
        if (c->FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

int TDBGridUserColumnsManager::AddColumn(const QString& fieldname)
{
    // The name is checked before anything is added, because Save uses it to name a child
    // container.
    browsercustomisation::CheckStorableName(fieldname);
    auto c = std::make_unique<TDBGridUserColumn>();
    c->FieldName = fieldname;
    m_items.push_back(std::move(c));
    return Count() - 1;
}

void TDBGridUserColumnsManager::RemoveColumn(int index)
{
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

// With clearbeforeload the list is replaced, even by nothing when ccf is null. Otherwise it is
// merged: with A and B present, loading b and C asks about b and appends C. A refusal keeps the
// old column and goes on with the next child.
void TDBGridUserColumnsManager::Load(const TGConfigurationContainer* ccf, bool clearbeforeload)
{
    if (clearbeforeload)
        m_items.clear();
    if (!ccf)
        return;
    for (qint32 i = 0; i < ccf->currentCount(); ++i) {
        const TGConfigurationContainer* child = ccf->currentItems(i);
        if (!child || !child->isContainer())
            continue;
        const QString name = ccf->currentNames(i);
        TDBGridUserColumn* column = clearbeforeload ? nullptr : FieldByName(name);
        if (column) {
            if (!QuestMsg(Format(QStringLiteral("Pole s názvem \"%s\" už existuje! Chcete jej přepsat?"),
                              { column->FieldName }),
                    false))
                continue;
        } else {
            m_items.push_back(std::make_unique<TDBGridUserColumn>());
            column = m_items.back().get();
        }
        column->Load(child, name);
    }
}

void TDBGridUserColumnsManager::Save(TGConfigurationContainer* ccf) const
{
    if (!ccf)
        return;
    ccf->currentClear();
    for (const auto& c : m_items)
        c->Save(NeedChildContainer(ccf, c->FieldName));
}

void TDBGridUserColumnsManager::SaveToFile(const QString& filename, const QString& browsername) const
{
    TGContainerPtr settings = TGConfigurationContainer::Create();
    Save(settings.get());
    browsercustomisation::WriteExchangeFile(filename, browsername, *settings);
}

// Merges into the present columns. False means the file was not taken over; true is returned even
// if the user refused some columns.
bool TDBGridUserColumnsManager::LoadFromFile(const QString& filename, const QString& browsername)
{
    TGContainerPtr settings;
    if (!browsercustomisation::ReadExchangeFile(filename, browsername, settings))
        return false;
    Load(settings.get(), false);
    return true;
}

void TDBGridUserColumnsManager::StoreAllUsersSettings(const QString& browsername) const
{
    TGContainerPtr settings = TGConfigurationContainer::Create();
    Save(settings.get());
    browsercustomisation::StoreCommonCopy(kVariable, kComment, browsername, *settings);
}

void TDBGridUserColumnsManager::LoadAllUsersSettings(const QString& browsername)
{
    // Without a common copy the present columns stay; otherwise they are replaced without
    // questions.
    TGContainerPtr copy = browsercustomisation::LoadCommonCopy(kVariable, browsername);
    if (copy)
        Load(copy.get(), true);
}

void TDBGridUserColumnsManager::LoadAllUsersSettingsWhenEmpty(const QString& browsername)
{
    if (m_items.empty() && !browsername.isEmpty())
        LoadAllUsersSettings(browsername);
}

void TDBGridUserColumnsManager::CreateFields(TCustomADODataSet& Q, TDBGrid* grid)
{
    // The variables are refreshed before the loop, as each lookup SQL is filled from this
    // container. Disabled columns stay in the list and are saved, but get no field.
    if (TAbstractDataModule* m = MainDataModule())
        m->addUserBrowserVariables(fParametersCcf.get());
    for (const auto& c : m_items)
        if (c->Enabled)
            c->CreateField(Q, fParametersCcf.get(), grid);
}
