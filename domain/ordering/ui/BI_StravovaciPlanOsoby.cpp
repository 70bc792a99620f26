/*
 * Shows the meal plans assigned to one employment relation, the current row of the master data
 * source, and edits their validity and canteen in a panel under the grid. One action creates an
 * individual plan through the plan form and then assigns it to the relation; the other opens the
 * selected assignment's plan if it is individual. The canteen list serves both the panel's combo
 * box and the grid's lookup field, so it is opened before the assignments.
 */
#include "domain/ordering/ui/BI_StravovaciPlanOsoby.h"

#include "domain/ordering/ui/F_StravovaciPlan.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kPlanFormContext = QStringLiteral("TStravovaciPlanFormular");

// Both actions get their form settings here and so share one child container; without a parent
// container the form receives null.
TGConfigurationContainer* planFormSettings(TGConfigurationContainer* ccf)
{
    return ccf ? NeedChildContainer(ccf, kPlanFormContext) : nullptr;
}

} // namespace

TStravovaciPlanOsobyCanteens::~TStravovaciPlanOsobyCanteens() = default;

TStravovaciPlanOsobyBrowser::TStravovaciPlanOsobyBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf,
    const QString& _IDParameter, void* _extraData, const TBrowserFormClass& _browserFormClass)
    : TAbstractNestedShiftBrowser(AOwner, _ccf, _IDParameter, _extraData, _browserFormClass)
{
    setWindowTitle(QStringLiteral("Přiřazené plány"));
    // The pointer is cast without a type check, so the caller must pass a TBrowserExtraData or
    // null. Its data source supplies the relation that workingRelation returns.
    if (_extraData)
        m_master = static_cast<TBrowserExtraData*>(_extraData)->dataSource;
    // The type 8 in this condition must agree with the KodTypuRozdeleni written by
    // A_NovyIndividualniExecute, as the new assignment takes its canteen from this list.
    m_canteens = mealsui::ListQuery("QL_Refekta",
        QStringLiteral("SELECT Kod, Popis FROM Rozdeleni WHERE KodTypuRozdeleni = 8 ORDER BY Popis"));
    QL_Refekta = m_canteens.get();
    m_canteenSource = std::make_unique<TDataSource>(QL_Refekta);

    auto action = [this](const char* name, const QString& caption, const QString& hint,
                      void (TStravovaciPlanOsobyBrowser::*run)()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        addAction(a);
        // The method pointer is captured by value because the connection outlives this local
        // lambda. Each run goes through RunGuarded, whether it starts from the action or from its
        // button.
        connect(a, &QAction::triggered, this, [this, run] { mealsui::RunGuarded([this, run] { (this->*run)(); }); });
        return a;
    };
    A_NovyIndividualni = action("A_NovyIndividualni", QStringLiteral("Nový individuální plán"),
        QStringLiteral("Vytvoří nový individuální plán"), &TStravovaciPlanOsobyBrowser::A_NovyIndividualniExecute);
    A_UpravitIndividualni = action("A_UpravitIndividualni", QStringLiteral("Upravit individuální plán"), QString(),
        &TStravovaciPlanOsobyBrowser::A_UpravitIndividualniExecute);

    PanelEdit = new QFrame(this);
    PanelEdit->setObjectName(QStringLiteral("PanelEdit"));
    auto* outer = new QVBoxLayout(PanelEdit);
    outer->setContentsMargins(2, 2, 2, 2);
    auto* buttons = new QHBoxLayout;
    // A button only triggers its action, so both lead to the same code. Text and tooltip are
    // copied once, here; later changes to the action do not reach the button.
    auto button = [this, buttons](const char* name, QAction* a) {
        auto* b = new QPushButton(a->text(), PanelEdit);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(a->toolTip());
        // Without this, Enter pressed in one of the panel's fields could trigger the button when
        // the browser stands in a dialog.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        buttons->addWidget(b);
        return b;
    };
    B_NovyIndividualni = button("B_NovyIndividualni", A_NovyIndividualni);
    B_UpravitIndividualni = button("B_UpravitIndividualni", A_UpravitIndividualni);
    buttons->addStretch(1);
    outer->addLayout(buttons);
    auto* grid = new QGridLayout;
    DBE_PlatnostOd = mealsui::BoundEdit(PanelEdit, DataSource, "DBE_PlatnostOd", QStringLiteral("PlatnostOd"), 110);
    DBE_PlatnostDo = mealsui::BoundEdit(PanelEdit, DataSource, "DBE_PlatnostDo", QStringLiteral("PlatnostDo"), 110);
    DBLCB_Refekta = new TDBLookupComboBox(PanelEdit);
    DBLCB_Refekta->setObjectName(QStringLiteral("DBLCB_Refekta"));
    DBLCB_Refekta->setDataSource(DataSource);
    // The combo box shows the canteen's Popis but stores its Kod in KodRefekty.
    DBLCB_Refekta->setDataField(QStringLiteral("KodRefekty"));
    DBLCB_Refekta->setListSource(m_canteenSource.get());
    DBLCB_Refekta->setKeyField(QStringLiteral("Kod"));
    DBLCB_Refekta->setListField(QStringLiteral("Popis"));
    DBLCB_Refekta->setMinimumWidth(180);
    grid->addWidget(new QLabel(QStringLiteral("Platnost od"), PanelEdit), 0, 0);
    grid->addWidget(DBE_PlatnostOd, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("do"), PanelEdit), 0, 2);
    grid->addWidget(DBE_PlatnostDo, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Refekta"), PanelEdit), 1, 0);
    grid->addWidget(DBLCB_Refekta, 1, 1, 1, 3);
    grid->setColumnStretch(4, 1);
    outer->addLayout(grid);
    ClientLayout->addWidget(PanelEdit);
}

// The controls are children of PanelEdit and are deleted only with the base widget, so they are
// detached from their sources while those still exist. The combo box has two links, to its list
// and to the edited record.
TStravovaciPlanOsobyBrowser::~TStravovaciPlanOsobyBrowser()
{
    if (DBLCB_Refekta) {
        DBLCB_Refekta->setListSource(nullptr);
        DBLCB_Refekta->setDataSource(nullptr);
    }
    for (TDBEdit* e : { DBE_PlatnostOd, DBE_PlatnostDo })
        if (e)
            e->setDataSource(nullptr);
}

// Returns the master's data set, not a copy, so its current row is the relation being worked on.
// The result is null without a master, and callers must test it.
TCustomADODataSet* TStravovaciPlanOsobyBrowser::workingRelation() const
{
    return m_master ? m_master->DataSet() : nullptr;
}

TCustomADODataSet* TStravovaciPlanOsobyBrowser::getBrowserDataSet()
{
    // The early return also keeps the fields and event handlers below from being added a second
    // time.
    if (m_ownedQuery)
        return m_ownedQuery.get();
    m_ownedQuery = std::make_unique<TADOQuery>(QStringLiteral("Q_Prirazene"));
    Q_Prirazene = m_ownedQuery.get();
    if (TAbstractDataModule* dm = MainDataModule())
        Q_Prirazene->setConnection(dm->Connection.get());
    // The three parameters together identify the relation, since the same person may have several
    // with different numbers or starting dates. Popis is the only column taken from the plan
    // itself.
    Q_Prirazene->SQL().setText(
        QStringLiteral("SELECT StravovaciPlan.Popis, StravovaciPlanOsoby.*\n"
                       "FROM StravovaciPlanOsoby\n"
                       "JOIN StravovaciPlan ON StravovaciPlan.Id = StravovaciPlanOsoby.IdPlanu\n"
                       "WHERE (StravovaciPlanOsoby.RC = :RC) AND (StravovaciPlanOsoby.OsobniCislo = :OsobniCislo) AND "
                       "(StravovaciPlanOsoby.DatumNastupu = :DatumNastupu)"));
    // The type and size are given explicitly and match the RC and OsobniCislo fields defined
    // below.
    for (const char* name : { "RC", "OsobniCislo" }) {
        TParameter& p = Q_Prirazene->Parameters().ParamByName(QString::fromLatin1(name));
        p.DataType = ftString;
        p.Size = 15;
    }
    Q_Prirazene->Parameters().ParamByName(QStringLiteral("DatumNastupu")).DataType = ftDateTime;
    auto field = [this](const char* name, TFieldType type, const QString& label, int size = 0) -> TField& {
        TField& f = Q_Prirazene->AddField(QString::fromLatin1(name), type, size);
        f.setDisplayLabel(label);
        return f;
    };
    field("PlatnostOd", ftDateTime, QStringLiteral("Platnost od"));
    field("PlatnostDo", ftDateTime, QStringLiteral("Platnost do"));
    field("KodRefekty", ftString, QStringLiteral("Refekta"), 10);
    // The description belongs to the joined plan, not to the assignment, so it cannot be edited
    // here.
    field("Popis", ftString, QStringLiteral("Popis plánu"), 80).ReadOnly = true;
    field("IdPlanu", ftInteger, QStringLiteral("Id plánu"));
    // The lookup field is not part of the query: KodRefekty is matched with Kod in the canteen
    // list and the Popis found there is shown.
    TField& lookup = Q_Prirazene->AddField(QStringLiteral("RefektaLookup"), ftString, 80, fkLookup);
    lookup.setDisplayLabel(QStringLiteral("Popis refekty"));
    lookup.KeyFields = QStringLiteral("KodRefekty");
    lookup.LookupDataSet = QL_Refekta;
    lookup.LookupKeyFields = QStringLiteral("Kod");
    lookup.LookupResultField = QStringLiteral("Popis");
    // The fields from here on are hidden but must exist, because A_NovyIndividualniExecute fills
    // them in a new assignment.
    field("RC", ftString, QStringLiteral("Rodné číslo"), 15).Visible = false;
    field("OsobniCislo", ftString, QStringLiteral("Osobní číslo"), 15).Visible = false;
    field("DatumNastupu", ftDateTime, QStringLiteral("Datum nástupu")).Visible = false;
    field("KodTypuRozdeleni", ftSmallint, QStringLiteral("Typ rozdělení")).Visible = false;
    // The query joins two tables; naming the unique one directs edits and deletions to the
    // assignment and leaves the plan alone.
    Q_Prirazene->AfterOpen += [](TCustomADODataSet& ds) { ds.setUniqueTable(QStringLiteral("StravovaciPlanOsoby")); };
    // RefektaLookup needs an open canteen list when the rows are read, so the list is opened
    // first, provided that it has a connection.
    Q_Prirazene->BeforeOpen += [this](TCustomADODataSet&) {
        if (QL_Refekta->Connection() && !QL_Refekta->Active())
            QL_Refekta->Open();
    };
    return Q_Prirazene;
}

void TStravovaciPlanOsobyBrowser::createDBGridColumns()
{
    TDBGridColumns& columns = DBGrid->Columns();
    // Columns that are already customized stay as they are, and the default set is not built over
    // them.
    if (columns.State() == TDBGridColumns::csCustomized)
        return;
    columns.BeginUpdate();
    columns.Clear();
    for (const char* name : { "Popis", "PlatnostOd", "PlatnostDo", "KodRefekty", "RefektaLookup", "IdPlanu" }) {
        TColumn* column = columns.Add();
        column->setFieldName(QString::fromLatin1(name));
        // The plan's description, the looked-up canteen name and the plan's number are not typed
        // in by hand. The validity dates and the canteen code remain editable in the grid.
        if (qstrcmp(name, "Popis") == 0 || qstrcmp(name, "IdPlanu") == 0 || qstrcmp(name, "RefektaLookup") == 0)
            column->setReadOnly(true);
    }
    columns.setState(TDBGridColumns::csCustomized);
    columns.EndUpdate();
}

// Creates the plan first and the assignment second, because the assignment needs the plan's
// number. Without a current relation, a data module or the query it returns with no change.
void TStravovaciPlanOsobyBrowser::A_NovyIndividualniExecute()
{
    TCustomADODataSet* relation = workingRelation();
    TAbstractDataModule* dm = MainDataModule();
    if (!relation || !relation->Active() || relation->IsEmpty() || !dm || !Q_Prirazene)
        return;
    const QString RC = relation->FieldByName(QStringLiteral("RC")).AsString();
    TADOQuery osoba(QStringLiteral("Q_Osoba"));
    osoba.setConnection(dm->Connection.get());
    osoba.SQL().setText(QStringLiteral("SELECT Prijmeni, Jmeno FROM Osoba WHERE RC = :RC"));
    osoba.Parameters().ParamByName(QStringLiteral("RC")).Value = RC;
    osoba.Open();
    // The new plan's suggested description is the fixed prefix followed by surname and first name,
    // separated by a space.
    const QString popis = QStringLiteral("Individuální plán - ")
        + osoba.FieldByName(QStringLiteral("Prijmeni")).AsString() + QLatin1Char(' ')
        + osoba.FieldByName(QStringLiteral("Jmeno")).AsString();
    osoba.Close();
    const int id = TStravovaciPlanFormular::NovyIndividualniPlan(this, popis, planFormSettings(ccf));
    // No positive number means that there is no plan to assign, so nothing is appended.
    if (id <= 0)
        return;
    if (!QL_Refekta->Active())
        QL_Refekta->Open();
    // The list is ordered by Popis, so a freshly opened list offers its first canteen by
    // description; an empty list gives a null value.
    const QVariant refekta = QL_Refekta->IsEmpty() ? QVariant() : QL_Refekta->FieldByName(QStringLiteral("Kod")).Value();
    Q_Prirazene->Append();
    // The three key values are copied from the relation, so that the row meets the query's
    // condition and appears again after the refresh. Validity starts today and its end is not
    // filled in.
    Q_Prirazene->FieldByName(QStringLiteral("RC")).setValue(RC);
    Q_Prirazene->FieldByName(QStringLiteral("OsobniCislo")).setValue(relation->FieldByName(QStringLiteral("OsobniCislo")).Value());
    Q_Prirazene->FieldByName(QStringLiteral("DatumNastupu")).setValue(relation->FieldByName(QStringLiteral("DatumNastupu")).Value());
    Q_Prirazene->FieldByName(QStringLiteral("PlatnostOd")).setAsDateTime(Date());
    Q_Prirazene->FieldByName(QStringLiteral("IdPlanu")).setAsInteger(id);
    Q_Prirazene->FieldByName(QStringLiteral("KodRefekty")).setValue(refekta);
    Q_Prirazene->FieldByName(QStringLiteral("KodTypuRozdeleni")).setAsInteger(8);
    Q_Prirazene->Post();
    // The appended row has no plan description, as that comes from the join, so the data are read
    // again.
    refreshDataSet(true);
}

void TStravovaciPlanOsobyBrowser::A_UpravitIndividualniExecute()
{
    TAbstractDataModule* dm = MainDataModule();
    if (!dm || !Q_Prirazene || !Q_Prirazene->Active() || Q_Prirazene->IsEmpty())
        return;
    // The plan is read by its own query because the assignment's query carries only its
    // description, not the Individualni flag.
    TADOQuery q(QStringLiteral("Q_Plan"));
    q.setConnection(dm->Connection.get());
    q.SQL().setText(QStringLiteral("SELECT * FROM StravovaciPlan WHERE Id = :IdPlanu"));
    q.Parameters().ParamByName(QStringLiteral("IdPlanu")).DataType = ftInteger;
    q.Parameters().ParamByName(QStringLiteral("IdPlanu")).Value
        = Q_Prirazene->FieldByName(QStringLiteral("IdPlanu")).AsInteger();
    dm->openWithReference(q);
    // Pairs openWithReference with closeWithReference on every way out: both returns, the
    // exception below and one thrown by the form. It is declared after the query and so is
    // destroyed first, while the query still exists. Exceptions are swallowed because one leaving
    // a destructor would end the program.
    struct TRelease {
        TAbstractDataModule* dm;
        TADOQuery& q;
        ~TRelease()
        {
            try {
                dm->closeWithReference(q);
            } catch (...) {
            }
        }
    } release { dm, q };
    if (q.IsEmpty())
        return;
    // Only a plan marked with 1 is edited from here; for others the message sends the user to the
    // list of plans.
    if (q.FieldByName(QStringLiteral("Individualni")).AsInteger() != 1)
        throw Exception(_(QStringLiteral("Plán není individuální! Upravte jej v seznamu stravovacích plánů (menu "
                                         "Seznamy - Stravovací plány).")));
    TStravovaciPlanFormular::EditujPlan(this, planFormSettings(ccf), &q);
    // The form may have changed the plan's description, which the grid shows through the join.
    refreshDataSet(true);
}
