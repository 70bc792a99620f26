/*
 * Works out the background and text colour of grid cells from an ordered list of rules, and moves
 * that list to and from configuration containers, files, a shared database value and Pascal source
 * text. Loaded rules carry no evaluator; InitExpressions has to run after loading before formula
 * rules can match. During painting the hook set by AttachToGrid calls DrawColumnCell, which takes
 * the colours from SelectColors, and that asks EvaluateCondition about one rule after another.
 * Replacing, moving or deleting rules clears m_cachedGrid, so colours kept from the old list are
 * not painted.
 */
#include "frame/DbGrRowS.h"

#include "database/DBPublicVariables.h"
#include "database/DBSecurity.h"
#include "foundation/DateTimeValue.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"

#include <algorithm>

namespace {

const QString kVariableName = QStringLiteral("BrowserRowColors");

// A rule's colour: an RGB value or a system colour. System colours are
// negative as 32-bit numbers, so "negative" alone would drop them; every
// other negative value (-1 above all) means none.
bool hasColor(TColor color)
{
    return color >= 0 || (quint32(color) & 0xFFFFFF00u) == quint32(clSystemColor);
}

QString constantText(const QString& text)
{
    // Doubled apostrophes keep the text one Pascal string constant.
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return out;
}

QString colorText(TColor color)
{
    const QString name = ColorConstantName(color);
    if (!name.isEmpty())
        return name;
    return QStringLiteral("$%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper();
}

TDBGridRowSettingsRec readRule(const TGConfigurationContainer* c)
{
    TDBGridRowSettingsRec r;
    r.description = c->currentGetStringDefault(QStringLiteral("description"), QString());
    r.ignorecolumns = c->currentGetBooleanDefault(QStringLiteral("ignorecolumns"), false);
    r.backgroundcolor = c->currentGetIntegerDefault(QStringLiteral("background"), -1);
    r.textcolor = c->currentGetIntegerDefault(QStringLiteral("textcolor"), -1);
    const int rowtype = c->currentGetIntegerDefault(QStringLiteral("rowtype"), 0);
    // Numbers other than 1 and 2 fall back to rrtALL, so a stored 7 is treated like 0.
    // SettingsToSourceString uses the enum as an array index and relies on it staying within
    // range.
    r.rowtype = rowtype == 1 ? rrtODD : rowtype == 2 ? rrtEVEN : rrtALL;
    const int condition = c->currentGetIntegerDefault(QStringLiteral("conditiontype"), 0);
    r.conditiontype = condition == 1 ? rctVALUES : condition == 2 ? rctFORMULA : rctNONE;
    r.fieldname = c->currentGetStringDefault(QStringLiteral("fieldname"), QString());
    r.values = c->currentGetStringDefault(QStringLiteral("values"), QString());
    r.formulastr = c->currentGetStringDefault(QStringLiteral("formula"), QString());
    return r;
}

void writeRule(TGConfigurationContainer* c, const TDBGridRowSettingsRec& r)
{
    c->currentSetStringDefault(QStringLiteral("description"), r.description, QString());
    c->currentSetBooleanDefault(QStringLiteral("ignorecolumns"), r.ignorecolumns, false);
    c->currentSetIntegerDefault(QStringLiteral("background"), r.backgroundcolor, -1);
    c->currentSetIntegerDefault(QStringLiteral("textcolor"), r.textcolor, -1);
    // The enums are stored by their numeric value, so their order is part of the stored format:
    // reordering them would change the meaning of rules already saved.
    c->currentSetIntegerDefault(QStringLiteral("rowtype"), int(r.rowtype), 0);
    c->currentSetIntegerDefault(QStringLiteral("conditiontype"), int(r.conditiontype), 0);
    c->currentSetStringDefault(QStringLiteral("fieldname"), r.fieldname, QString());
    c->currentSetStringDefault(QStringLiteral("values"), r.values, QString());
    c->currentSetStringDefault(QStringLiteral("formula"), r.formulastr, QString());
}

} // namespace

TDBGridRowSettingsManager::TDBGridRowSettingsManager(
    TGConfigurationContainer* _ccf, QObject* AOwner, TCustomADODataSet* _dataSet)
    : QObject(AOwner)
    , ccf(_ccf)
    , dataSet(_dataSet)
{
    if (ccf)
        LoadSettingsFromCCF(ccf);
}

TDBGridRowSettingsManager::~TDBGridRowSettingsManager()
{
    ClearAll();
}

void TDBGridRowSettingsManager::ClearAll()
{
    settings.clear();
    // DrawColumnCell compares the grid of the request with this pointer, so null makes the next
    // request from a grid start over.
    m_cachedGrid = nullptr;
}

TDBGridRowSettingsRec TDBGridRowSettingsManager::GetGridRowSettings(int index) const
{
    return settings.at(size_t(index));
}

// The evaluator of the given rule comes along with it. After a change of formulastr or
// conditiontype InitExpressions has to run again, because the evaluator still holds the formula it
// was last given.
void TDBGridRowSettingsManager::SetGridRowSettings(int index, const TDBGridRowSettingsRec& rule)
{
    settings.at(size_t(index)) = rule;
    m_cachedGrid = nullptr;
}

// The new rule goes last. It matches any row but has no colours, so the cached colours stay right
// and m_cachedGrid is left alone.
void TDBGridRowSettingsManager::NewSettings()
{
    TDBGridRowSettingsRec r;
    r.description = _(QStringLiteral("Nové nastavení"));
    settings.push_back(r);
}

void TDBGridRowSettingsManager::DeleteSettings(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    settings.erase(settings.begin() + index);
    m_cachedGrid = nullptr;
}

// Takes the rule out and puts it back, so it ends up at newindex of the final list. With A, B, C,
// D, moving 0 to 2 leaves B, C, D and then gives B, C, A, D.
void TDBGridRowSettingsManager::MoveSettings(int oldindex, int newindex)
{
    if (oldindex < 0 || oldindex >= GetCount())
        return;
    newindex = qBound(0, newindex, GetCount() - 1);
    if (oldindex == newindex)
        return;
    TDBGridRowSettingsRec r = settings[size_t(oldindex)];
    settings.erase(settings.begin() + oldindex);
    settings.insert(settings.begin() + newindex, r);
    m_cachedGrid = nullptr;
}

QString TDBGridRowSettingsManager::GetConditionText(int index) const
{
    const TDBGridRowSettingsRec& r = settings.at(size_t(index));
    QString text;
    if (r.rowtype == rrtODD)
        text = _(QStringLiteral("Liché řádky"));
    else if (r.rowtype == rrtEVEN)
        text = _(QStringLiteral("Sudé řádky"));
    if (r.conditiontype == rctVALUES)
        text += r.fieldname + QStringLiteral(" = [") + r.values + QStringLiteral("]");
    else if (r.conditiontype == rctFORMULA)
        text += r.formulastr;
    return text;
}

void TDBGridRowSettingsManager::StoreSettingsToCCF(TGConfigurationContainer* target) const
{
    if (!target)
        return;
    // Clearing first removes the children of rules that are gone; with five stored and three left,
    // 3 and 4 would otherwise come back on the next load.
    target->currentClear();
    for (size_t i = 0; i < settings.size(); ++i)
        writeRule(NeedChildContainer(target, QString::number(i)), settings[i]);
}

TDBGridRowSettingsArray TDBGridRowSettingsManager::ReadSettings(const TGConfigurationContainer* source)
{
    TDBGridRowSettingsArray rules;
    if (!source)
        return rules;
    // By number, whatever order the container keeps ("10" may sort before "2").
    std::vector<std::pair<qint64, const TGConfigurationContainer*>> children;
    for (qint32 i = 0; i < source->currentCount(); ++i) {
        const TGConfigurationContainer* c = source->currentItems(i);
        if (!c->isContainer())
            continue;
        bool ok = false;
        const qint64 n = source->currentNames(i).toLongLong(&ok);
        // A name that is not a number gets the largest key and goes last. Children named 10, x and
        // 2 come out as 2, 10, x.
        children.emplace_back(ok ? n : std::numeric_limits<qint64>::max(), c);
    }
    std::stable_sort(children.begin(), children.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& child : children)
        rules.push_back(readRule(child.second));
    return rules;
}

void TDBGridRowSettingsManager::LoadSettingsFromCCF(const TGConfigurationContainer* source)
{
    // Reading goes into a local list first, so an exception leaves the old rules in place. A null
    // source gives an empty list and thereby clears the rules.
    TDBGridRowSettingsArray rules = ReadSettings(source);
    ClearAll();
    settings = std::move(rules);
}

void TDBGridRowSettingsManager::StoreSettingsToFile(const QString& filename, const QString& browsername) const
{
    auto root = TGConfigurationContainer::Create();
    root->currentSetString(QStringLiteral("browsername"), browsername, true);
    // The rules get a child of their own because StoreSettingsToCCF clears its target, which would
    // wipe the browser name from the root.
    StoreSettingsToCCF(NeedChildContainer(root.get(), QStringLiteral("rowsettings")));
    root->saveToFile(filename);
}

bool TDBGridRowSettingsManager::LoadSettingsFromFile(const QString& filename, const QString& browsername)
{
    auto root = TGConfigurationContainer::Create();
    root->loadFromFile(filename);
    const QString owner = root->currentGetStringDefault(QStringLiteral("browsername"), QString());
    // An empty browsername skips the question. The names are compared exactly, and a file without
    // a name counts as foreign, since its owner reads as empty. Declining returns before the rules
    // are touched.
    if (!browsername.isEmpty() && browsername != owner
        && !WarnQuestMsg(_(QStringLiteral("Nastavení nepatří k aktuálnímu seznamu. Je pravděpodobné, že nebude "
                                          "fungovat správně. Přejete si pokračovat?")),
            false))
        return false;
    LoadSettingsFromCCF(ChildContainer(root.get(), QStringLiteral("rowsettings")));
    return true;
}

void TDBGridRowSettingsManager::StoreAllUsersSettings(const QString& browsername) const
{
    TAbstractDataModule* dm = MainDataModule();
    if (!dm || !dm->security || !dm->security->admin)
        throw Exception(
            _(QStringLiteral("Společné nastavení řádků pro všechny uživatele může uložit jen administrátor!")));
    auto c = TGConfigurationContainer::Create();
    StoreSettingsToCCF(c.get());
    TDBPublicContextBlobVariables::DBStoreCCF(dm->Connection.get(), TAbstractDataModule::getApplicationID(),
        browsername, kVariableName, c.get(), _(QStringLiteral("Společné nastavení řádků")));
}

void TDBGridRowSettingsManager::LoadAllUsersSettings(const QString& browsername)
{
    try {
        TAbstractDataModule* dm = MainDataModule();
        if (!dm || !dm->Connection)
            return;
        auto c = TGConfigurationContainer::Create();
        TDBPublicContextBlobVariables::DBLoadCCF(
            dm->Connection.get(), TAbstractDataModule::getApplicationID(), browsername, kVariableName, c.get());
        LoadSettingsFromCCF(c.get());
    } catch (...) {
        // Shared rules are optional: without them the list keeps its own.
    }
}

void TDBGridRowSettingsManager::LoadSettingsFromArray(const TDBGridRowSettingsArray& rules)
{
    ClearAll();
    AppendSettingsFromArray(rules);
}

void TDBGridRowSettingsManager::AppendSettingsFromArray(const TDBGridRowSettingsArray& rules)
{
    for (TDBGridRowSettingsRec r : rules) {
        // The loop works on a copy. Its evaluator is dropped because it would be shared with the
        // source rule and tied to the variables of the manager that built it.
        r.evaluator.reset();
        settings.push_back(std::move(r));
    }
    m_cachedGrid = nullptr;
}

bool TDBGridRowSettingsManager::LoadSettingsFromCCFOrArray(
    const TGConfigurationContainer* source, const TDBGridRowSettingsArray& rules)
{
    LoadSettingsFromCCF(source);
    if (GetCount() > 0)
        return true;
    LoadSettingsFromArray(rules);
    return false;
}

// Builds an evaluator with the names a formula may use: the dataset's fields, today, then what the
// data module and the owner add. Without a dataset it comes back with no variables, and neither
// module nor owner is asked.
std::unique_ptr<TExpressionEvaluator> TDBGridRowSettingsManager::CreateEvaluator() const
{
    auto e = std::make_unique<TExpressionEvaluator>();
    if (!dataSet)
        return e;
    // Only a plain ADO dataset lends its connection: the queries of the
    // client/server browsers give none, so SQL blocks in their rules fail.
    if (dynamic_cast<TADODataSet*>(dataSet) && dataSet->Connection())
        e->setADOConnection(dataSet->Connection());
    for (TField* f : dataSet->Fields())
        e->addVariable(f->FieldName(), f->DisplayLabel(), QVariant(), f);
    // The date is taken when the evaluator is built, not once per row; CreateEvaluators renews it.
    e->addVariable(QStringLiteral("today"), _(QStringLiteral("Aktuální datum")), QVariant::fromValue(DateOf(Now())));
    if (TAbstractDataModule* dm = MainDataModule())
        dm->addBrowserRowSettingVariables(e.get());
    if (auto* browser = dynamic_cast<IRowSettingsVariables*>(parent()))
        browser->AddRowSettingsVariables(e.get());
    return e;
}

void TDBGridRowSettingsManager::CreateEvaluators()
{
    for (TDBGridRowSettingsRec& r : settings) {
        // Resetting comes before the type check so that a rule changed from a formula to another
        // condition loses its old evaluator.
        r.evaluator.reset();
        if (r.conditiontype == rctFORMULA)
            r.evaluator = CreateEvaluator();
    }
    m_cachedGrid = nullptr;
}

void TDBGridRowSettingsManager::ParseExpressions()
{
    for (TDBGridRowSettingsRec& r : settings) {
        if (!r.evaluator)
            continue;
        try {
            r.evaluator->setFormula(r.formulastr);
        } catch (...) {
            // Evaluating it later says the formula is wrong; painting shows nothing.
        }
    }
}

// Parsing follows creation because ParseExpressions skips rules without an evaluator. Run it again
// when the rules or the dataset's fields change.
void TDBGridRowSettingsManager::InitExpressions()
{
    CreateEvaluators();
    ParseExpressions();
}

// Reaches only evaluators that exist already, so it belongs after CreateEvaluators; running that
// again discards what was added here.
void TDBGridRowSettingsManager::addVariable(
    const QString& name, const QString& description, const QVariant& value, TField* field)
{
    for (TDBGridRowSettingsRec& r : settings) {
        if (!r.evaluator)
            continue;
        try {
            r.evaluator->addVariable(name, description, value, field);
        } catch (...) {
        }
    }
}

void TDBGridRowSettingsManager::setVariableValue(const QString& name, const QVariant& value)
{
    for (TDBGridRowSettingsRec& r : settings) {
        if (!r.evaluator)
            continue;
        try {
            r.evaluator->setValueOfVariable(name, value);
        } catch (...) {
        }
    }
}

bool TDBGridRowSettingsManager::EvaluateCondition(int index, TCustomADODataSet* dataset, bool odd) const
{
    const TDBGridRowSettingsRec& r = settings.at(size_t(index));
    // The row type is tested first, so a formula for odd rows is not run, and cannot raise, on an
    // even one.
    if ((r.rowtype == rrtODD && !odd) || (r.rowtype == rrtEVEN && odd))
        return false;
    switch (r.conditiontype) {
    case rctNONE:
        return true;
    case rctVALUES:
        try {
            // Errors and unknown fields mean no match here, whereas the formula branch lets
            // exceptions out to the caller.
            const TField* f = dataset ? dataset->FindField(r.fieldname) : nullptr;
            if (!f)
                return false;
            const QString token = r.values.trimmed();
            if (token.compare(QLatin1String("!NULL"), Qt::CaseInsensitive) == 0)
                return !f->IsNull();
            if (token.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
                return f->IsNull();
            return TSecurity::checkFieldValueAccordingToRestrictionToken(*f, r.fieldname, QString(), token);
        } catch (...) {
            return false;
        }
    case rctFORMULA:
        if (!r.evaluator)
            throw Exception(_(QStringLiteral("Není zadán správný vzorec")));
        // The formula reads the dataset its evaluator was built on, not the dataset argument.
        return r.evaluator->EvaluateAsBoolean();
    }
    return false;
}

// Applies the matching rules in turn, keeping the two colours apart: if rule 0 sets a yellow
// background and red text and rule 1 only blue text, the result is yellow with blue. An output of
// -1 tells the caller that no rule set that colour.
void TDBGridRowSettingsManager::SelectColors(
    bool odd, bool columncolordefined, TColor& backgroundcolor, TColor& textcolor) const
{
    backgroundcolor = -1;
    textcolor = -1;
    for (int i = 0; i < GetCount(); ++i) {
        const TDBGridRowSettingsRec& r = settings[size_t(i)];
        if (!r.ignorecolumns && columncolordefined)
            continue;
        bool match = false;
        try {
            // An exception ends the whole search, so the rules after the failing one are not
            // applied.
            match = EvaluateCondition(i, dataSet, odd);
        } catch (...) {
            return; // the colours found so far stay
        }
        if (!match)
            continue;
        if (hasColor(r.backgroundcolor))
            backgroundcolor = r.backgroundcolor;
        if (hasColor(r.textcolor))
            textcolor = r.textcolor;
    }
}

// Colours left at -1 by the rules do not overwrite what the caller passed in. In a row of five
// cells, two of them in coloured columns, SelectColors runs twice instead of five times.
void TDBGridRowSettingsManager::DrawColumnCell(
    const TDBGridCellColorRequest& request, TColor& backgroundcolor, TColor& textcolor)
{
    // The grid asks for a row's cells in order, its first column first.
    const bool rowStarts = !request.grid || request.grid->gridModel().column(0) == request.column;
    // The first column forces a new calculation even for the same record number, so changed data
    // shows when the row is painted again.
    if (rowStarts || request.grid != m_cachedGrid || request.recNo != m_cachedRecNo) {
        m_cachedGrid = request.grid;
        m_cachedRecNo = request.recNo;
        m_cached[0].valid = m_cached[1].valid = false;
    }
    // The flag picks the slot, since SelectColors may give columns with a colour of their own a
    // different result from the rest.
    RowColors& c = m_cached[request.columnColorDefined ? 1 : 0];
    if (!c.valid || !request.grid) {
        SelectColors(request.odd, request.columnColorDefined, c.background, c.text);
        c.valid = true;
    }
    if (c.background != -1)
        backgroundcolor = c.background;
    if (c.text != -1)
        textcolor = c.text;
}

void TDBGridRowSettingsManager::AttachToGrid(TDBGrid* grid)
{
    // The grid may outlive this object. QPointer turns null when it is destroyed, and the hook
    // then leaves the colours alone.
    QPointer<TDBGridRowSettingsManager> self(this);
    grid->setRowColorHook([self](const TDBGridCellColorRequest& r, TColor& background, TColor& text) {
        if (self)
            self->DrawColumnCell(r, background, text);
    });
}

QStringList TDBGridRowSettingsManager::GetSourceStrings() const
{
    QStringList lines;
    // Without rules the array bounds would read 0..-1, so nothing is written. Three rules give
    // array[0..2].
    if (settings.empty())
        return lines;
    lines << QStringLiteral("const");
    lines << QStringLiteral("   NewDBGridRowSet : array[0..%1] of TDBGridRowSettingsRec =").arg(GetCount() - 1);
    lines << QStringLiteral("   (");
    for (size_t i = 0; i < settings.size(); ++i)
        lines << SettingsToSourceString(settings[i], i + 1 == settings.size());
    lines << QStringLiteral("   );");
    return lines;
}

QString TDBGridRowSettingsManager::SettingsToSourceString(const TDBGridRowSettingsRec& r, bool last)
{
    QString s = QStringLiteral("      (description:'") + constantText(r.description) + QStringLiteral("'; ");
    s += !hasColor(r.backgroundcolor)
        ? QStringLiteral(" backgroundcolor:-1; ")
        : QStringLiteral(" backgroundcolor:") + colorText(r.backgroundcolor) + QStringLiteral("; ");
    s += !hasColor(r.textcolor) ? QStringLiteral(" textcolor:-1; ")
                                : QStringLiteral(" textcolor:") + colorText(r.textcolor) + QStringLiteral("; ");
    // Both tables are indexed by the enum value and must follow the order of the enums.
    static const char* const rowtypes[] = { "rowtype:rrtALL; ", "rowtype:rrtODD; ", "rowtype:rrtEVEN; " };
    static const char* const conditions[]
        = { "conditiontype:rctNONE; ", "conditiontype:rctVALUES; ", "conditiontype:rctFORMULA; " };
    s += QString::fromLatin1(rowtypes[r.rowtype]);
    s += QString::fromLatin1(conditions[r.conditiontype]);
    s += QStringLiteral("fieldname:'") + constantText(r.fieldname) + QStringLiteral("'; ");
    s += QStringLiteral("values:'") + constantText(r.values) + QStringLiteral("'; ");
    s += QStringLiteral("formulastr:'") + constantText(r.formulastr) + QStringLiteral("'; ");
    s += r.ignorecolumns ? QStringLiteral("ignorecolumns:true)") : QStringLiteral("ignorecolumns:false)");
    if (!last)
        s += QLatin1Char(',');
    return s;
}
