/*
 * Shows the assignments of one card in a nested browser with editable dates and a primary mark,
 * and checks a change before it is posted. The master's data source names the card; the main query
 * joins the person and the card to the assignment row, and two radio buttons can narrow the list
 * to assignments still held. That choice lives in the configuration, from which the filter reads
 * it. Returning a card only puts the record into edit state with a date; the rules in
 * beforePostAction then stand between it and the table.
 */
#include "terminals/ui/SB_PrirazeniKarty.h"

#include "database/DBSecurity.h"
#include "domain/persons/U_PrirazeniIDMedia.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Names the table that receives the edits of the joined query and whose edit right the actions ask
// for.
const QString kTable = QStringLiteral("PrirazeniKarty");
const QString kRadioGroup = QStringLiteral("RadioGroup_ItemIndex");

TDateTime dateOf(const QVariant& v)
{
    // A null or unreadable value becomes 0, the mark for no date that the rules in
    // beforePostAction test for.
    if (v.isNull() || !v.isValid() || !v.toDateTime().isValid())
        return 0;
    return DateTimeFromQDateTime(v.toDateTime());
}

TDateTime fieldDate(const TField& f)
{
    return f.IsNull() ? 0 : f.AsDateTime();
}

void bindDateTime(TADOQuery& q, const QString& name, TDateTime value)
{
    TParameter& p = q.Parameters().ParamByName(name);
    p.DataType = ftDateTime;
    p.Value = QDateTimeFromDateTime(value);
}

} // namespace

TCSBI_PrirazeniKarty::TCSBI_PrirazeniKarty(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter,
    void* _extraData, const TBrowserFormClass& _browserFormClass)
    : TAbstractNestedShiftBrowser(AOwner, _ccf, _IDParameter, _extraData, _browserFormClass)
{
    if (_extraData)
        m_master = static_cast<TBrowserExtraData*>(_extraData)->dataSource;

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("RadioGroupPanel"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    RadioGroup = new QButtonGroup(panel);
    RB_Vsechny = new QRadioButton(_(QStringLiteral("Všechny")), panel);
    RB_Vsechny->setObjectName(QStringLiteral("RB_Vsechny"));
    RB_JenPrirazene = new QRadioButton(_(QStringLiteral("Jen přiřazené")), panel);
    RB_JenPrirazene->setObjectName(QStringLiteral("RB_JenPrirazene"));
    RadioGroup->addButton(RB_Vsechny, 0);
    RadioGroup->addButton(RB_JenPrirazene, 1);
    row->addWidget(RB_Vsechny);
    row->addWidget(RB_JenPrirazene);
    row->addStretch(1);
    (RadioGroupItemIndex() == 1 ? RB_JenPrirazene : RB_Vsechny)->setChecked(true);
    // idClicked reports clicks only, not setChecked, so restoring the stored choice above starts
    // no filtering.
    connect(RadioGroup, &QButtonGroup::idClicked, this, [this] { RadioGroupClick(); });
    ClientLayout->insertWidget(1, panel);

    // Builds an action whose shortcut works while the focus is in this browser or a child of it.
    // EAbort is a quiet cancel and ends without a message; other standard exceptions are shown
    // here, so they do not escape into the event loop. A null method gives an action with no
    // handler.
    auto action
        = [this](const char* name, const QString& caption, const QString& hint, void (TCSBI_PrirazeniKarty::*run)()) {
              auto* a = new QAction(caption, this);
              a->setObjectName(QString::fromLatin1(name));
              a->setToolTip(hint);
              a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
              addAction(a);
              if (run)
                  connect(a, &QAction::triggered, this, [this, run] {
                      try {
                          (this->*run)();
                      } catch (const EAbort&) {
                      } catch (const std::exception& e) {
                          ShowExceptionMessage(e);
                      }
                  });
              return a;
          };
    A_VraceniKarty = action("A_VraceniKarty", _(QStringLiteral("&Vrácení karty")),
        _(QStringLiteral("Označí kartu jako vrácenou.")), &TCSBI_PrirazeniKarty::A_VraceniKartyExecute);
    // Kept for the menus that name it; it has no effect, so it is not shown.
    A_VymenaKarty = action("A_VymenaKarty", _(QStringLiteral("Výměna &karty")),
        _(QStringLiteral("Provede výměnu karty za jinou")), nullptr);
    A_VymenaKarty->setVisible(false);
    A_VymenaKarty->setEnabled(false);
    A_ZapsatZmeny = action("A_ZapsatZmeny", _(QStringLiteral("Z&apsat změny")),
        _(QStringLiteral("Zapsat změny záznamu do databáze")), &TCSBI_PrirazeniKarty::A_ZapsatZmenyExecute);
    A_ZrusSmeny = action("A_ZrusSmeny", _(QStringLiteral("Zrušit z&měny")),
        _(QStringLiteral("Zruší provedené změny a vrátí záznam do předchozího stavu")),
        &TCSBI_PrirazeniKarty::A_ZrusSmenyExecute);
    ToolBarNested->addSeparator();
    for (QAction* a : { A_VraceniKarty, A_ZapsatZmeny, A_ZrusSmeny })
        ToolBarNested->addAction(a);
    // Both handlers hold this browser, so their tokens are kept for removal in the destructor.
    m_stateHandler = DataSource->OnStateChange.add([this](TDataSource&) { updateActions(); });
    m_dataHandler = DataSource->OnDataChange.add([this](TDataSource&, TField* f) {
        if (!f)
            updateActions();
    });
}

TCSBI_PrirazeniKarty::~TCSBI_PrirazeniKarty()
{
    if (DataSource) {
        DataSource->OnStateChange.remove(m_stateHandler);
        DataSource->OnDataChange.remove(m_dataHandler);
    }
}

TShiftBrowserClass TCSBI_PrirazeniKarty::shiftBrowserClass()
{
    return { [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra,
                 const TBrowserFormClass& formClass) -> TAbstractNestedShiftBrowser* {
        auto* browser
            = TAbstractNestedShiftBrowser::CreateCustom<TCSBI_PrirazeniKarty>(owner, ccf, id, extra, formClass);
        // The actions this list does not offer are switched off on the finished browser. The
        // constructor does not do it, so a browser made another way needs this call too.
        browser->hideUnofferedActions();
        return browser;
    } };
}

// Assignments are made and removed by the two-list editor and printed from
// the card: the list itself neither adds, copies, deletes nor exports.
void TCSBI_PrirazeniKarty::hideUnofferedActions()
{
    for (QAction* a : { A_NewRecord, A_NewRecordFromCopy, A_DeleteRecord, A_Refresh, A_Reports, A_Exports,
             A_ExportToXMLFile, A_ImportFromXMLFile, A_ImportFromCSVFile }) {
        if (!a)
            continue;
        a->setEnabled(false);
        a->setVisible(false);
    }
    updateActions();
}

TCustomADODataSet* TCSBI_PrirazeniKarty::masterMedium() const
{
    return m_master ? m_master->DataSet() : nullptr;
}

QString TCSBI_PrirazeniKarty::masterKod() const
{
    // The master card decides the code. The list's current row stands in when the master has none,
    // and an empty string comes back when neither has a row.
    TCustomADODataSet* medium = masterMedium();
    if (medium && medium->Active() && !medium->IsEmpty())
        return medium->FieldByName(QStringLiteral("Kod")).AsString();
    if (ADOQuery && ADOQuery->Active() && !ADOQuery->IsEmpty())
        return ADOQuery->FieldByName(QStringLiteral("KodKarty")).AsString();
    return {};
}

int TCSBI_PrirazeniKarty::RadioGroupItemIndex() const
{
    return ccf ? ccf->currentGetIntegerDefault(kRadioGroup, 0) : 0;
}

void TCSBI_PrirazeniKarty::setRadioGroupItemIndex(int index)
{
    QAbstractButton* button = RadioGroup->button(index);
    if (!button)
        return;
    button->setChecked(true);
    // A checked state set from code sends no click, so the choice is stored and the filter applied
    // by hand.
    RadioGroupClick();
}

TCustomADODataSet* TCSBI_PrirazeniKarty::getBrowserDataSet()
{
    // The steps depend on each other: the text first, then the parameter type and the fields, then
    // the labels and flags that need those fields. The two datasets belong to m_query and m_anoNe;
    // the caller gets a plain pointer and must not delete it. The main query gets no value for Kod
    // here.
    TAbstractDataModule* dm = MainDataModule();
    m_anoNe = std::make_unique<TADOQuery>(QStringLiteral("Q_AnoNe"));
    Q_AnoNe = m_anoNe.get();
    Q_AnoNe->CursorLocation = clUseClient;
    Q_AnoNe->SQL().setText(QStringLiteral("select kod, popis from S_AnoNe order by kod"));
    m_query = std::make_unique<TADOQuery>(QStringLiteral("ADOQuery"));
    ADOQuery = m_query.get();
    if (dm) {
        Q_AnoNe->setConnection(dm->Connection.get());
        ADOQuery->setConnection(dm->Connection.get());
    }
    ADOQuery->SQL().Add(
        QStringLiteral("select PrirazeniKarty.*, Osoba.Titul, Osoba.Prijmeni, Osoba.Jmeno, Karta.OznaceniMedia"));
    ADOQuery->SQL().Add(QStringLiteral("from PrirazeniKarty"));
    // Left joins keep an assignment in the list even when its person or card row is absent.
    ADOQuery->SQL().Add(QStringLiteral("left join Osoba on (Osoba.RC = PrirazeniKarty.RC)"));
    ADOQuery->SQL().Add(QStringLiteral("left join Karta on (Karta.Kod = PrirazeniKarty.KodKarty)"));
    ADOQuery->SQL().Add(QStringLiteral("where (PrirazeniKarty.KodKarty = :Kod)"));
    // The query joins three tables; this names the only one that edits are written to.
    ADOQuery->setUniqueTable(kTable);
    ADOQuery->Parameters().ParamByName(QStringLiteral("Kod")).DataType = ftString;
    if (dm)
        dm->createPersistentFields(*ADOQuery, false);
    const struct {
        const char* field;
        const char* label;
    } labels[] = { { "DatumPrideleni", "Přiděleno" }, { "DatumVraceni", "Vráceno" }, { "OsobniCislo", "Os. číslo" },
        { "DatumNastupu", "Nástup" }, { "OznaceniMedia", "Označení média" }, { "KodKarty", "Identifikační kód" } };
    for (const auto& l : labels)
        if (TField* f = ADOQuery->FindField(QString::fromLatin1(l.field)))
            f->setDisplayLabel(_(QString::fromUtf8(l.label)));
    // The holder is chosen by the two-list editor, never typed in.
    for (const char* name :
        { "RC", "OsobniCislo", "DatumNastupu", "KodKarty", "Titul", "Prijmeni", "Jmeno", "OznaceniMedia" })
        if (TField* f = ADOQuery->FindField(QString::fromLatin1(name)))
            f->ReadOnly = true;
    // Shows the Primarni code as its text: the code is looked up in kod of Q_AnoNe and popis is
    // displayed. A choice made in this field is stored back as the code.
    TField& look = ADOQuery->AddField(QStringLiteral("primarni_Look"), ftString, 10, fkLookup);
    look.setDisplayLabel(_(QStringLiteral("Primární")));
    look.KeyFields = QStringLiteral("Primarni");
    look.LookupDataSet = Q_AnoNe;
    look.LookupKeyFields = QStringLiteral("kod");
    look.LookupResultField = QStringLiteral("popis");
    if (Q_AnoNe->Connection())
        Q_AnoNe->Open();
    return ADOQuery;
}

void TCSBI_PrirazeniKarty::createDBGridColumns()
{
    TDBGridColumns& columns = DBGrid->Columns();
    // A layout already customised is left alone. The state set at the end makes a repeated call
    // stop here, so it does not overwrite the columns.
    if (columns.State() == TDBGridColumns::csCustomized)
        return;
    columns.BeginUpdate();
    columns.Clear();
    const struct {
        const char* field;
        bool editable;
    } shown[] = { { "datumPrideleni", true }, { "datumVraceni", true }, { "primarni_Look", true },
        { "Prijmeni", false }, { "Jmeno", false }, { "osobniCislo", false }, { "datumNastupu", false }, { "RC", false },
        { "Titul", false } };
    for (const auto& s : shown) {
        TColumn* column = columns.Add();
        column->setFieldName(QString::fromLatin1(s.field));
        column->setReadOnly(!s.editable);
    }
    columns.setState(TDBGridColumns::csCustomized);
    columns.EndUpdate();
}

QString TCSBI_PrirazeniKarty::getStaticFilter()
{
    QString filter = TAbstractNestedShiftBrowser::getStaticFilter();
    TAbstractDataModule* dm = MainDataModule();
    if (RadioGroupItemIndex() == 1 && dm) {
        // An assignment counts as held without a return date or with one after today; a card
        // returned today is no longer held.
        const QString held
            = QStringLiteral("((PrirazeniKarty.DatumVraceni is null) or (PrirazeniKarty.DatumVraceni > %1))")
                  .arg(dm->dateTimeToSQLConst(Date(), false));
        // An inherited filter is bracketed so that an "or" inside it cannot escape the added
        // condition. Both texts go into one arg call, which leaves a percent sign with a digit
        // inside the filter untouched.
        filter = filter.isEmpty() ? held : QStringLiteral("(%1) and %2").arg(filter, held);
    }
    return filter;
}

void TCSBI_PrirazeniKarty::RadioGroupClick()
{
    // Stored before the filter runs, because getStaticFilter reads the stored choice and not the
    // buttons. With no button checked, checkedId is -1 and 0 is stored.
    if (ccf)
        ccf->currentSetIntegerDefault(kRadioGroup, qMax(0, RadioGroup->checkedId()), 0);
    activateCurrentFilter();
}

void TCSBI_PrirazeniKarty::updateActions()
{
    TCustomADODataSet* ds = DataSource->DataSet();
    const bool active = ds && ds->Active();
    const bool editing = active && (ds->State() == dsEdit || ds->State() == dsInsert);
    // Stricter than the filter: a row with a future return date still counts as held there, but it
    // has its date already and is not offered for return.
    const bool held = active && !ds->IsEmpty() && ds->FieldByName(QStringLiteral("DatumVraceni")).IsNull();
    TAbstractDataModule* dm = MainDataModule();
    const bool editRight = !dm || !dm->security || dm->security->getRightTableEdit(kTable);
    A_VraceniKarty->setEnabled(held && editRight && !editing);
    A_ZapsatZmeny->setEnabled(editing);
    A_ZrusSmeny->setEnabled(editing);
}

void TCSBI_PrirazeniKarty::A_VraceniKartyExecute()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    // A record already being edited keeps its other changes. Only the date is set here; it reaches
    // the table when the record is posted, and cancelling takes it back.
    if (ds->State() == dsBrowse)
        ds->Edit();
    ds->FieldByName(QStringLiteral("DatumVraceni")).setAsDateTime(Date());
    updateActions();
}

void TCSBI_PrirazeniKarty::A_ZapsatZmenyExecute()
{
    postCurrentRecord();
}

void TCSBI_PrirazeniKarty::A_ZrusSmenyExecute()
{
    if (TCustomADODataSet* ds = mainDataSet(); ds && ds->Active())
        ds->Cancel();
}

bool TCSBI_PrirazeniKarty::JePrirazenaNejakaKarta()
{
    TAbstractDataModule* dm = MainDataModule();
    if (!dm)
        return false;
    TADOQuery q;
    q.setConnection(dm->Connection.get());
    q.SQL().setText(QStringLiteral("select KodKarty from PrirazeniKarty where (KodKarty = :Kod) and "
                                   "((DatumVraceni is null) or (DatumVraceni > :Ted))"));
    q.Parameters().ParamByName(QStringLiteral("Kod")).Value = masterKod();
    // Compared with the present moment, not the day: a return at 15:00 today still blocks at
    // 14:00, while one stored as today's midnight does not.
    bindDateTime(q, QStringLiteral("Ted"), Now());
    q.Open();
    if (q.IsEmpty())
        return false;
    WarnInfoMsg(_(QStringLiteral("Nelze přiřadit identifikační médium, dokuď je platné jiné přiřazení!")));
    return true;
}

// The rules of a changed assignment, in the order the user meets them.
void TCSBI_PrirazeniKarty::beforePostAction()
{
    TCustomADODataSet* ds = mainDataSet();
    TAbstractDataModule* dm = MainDataModule();
    if (ds && dm && (ds->State() == dsEdit || ds->State() == dsInsert)) {
        // From here on 0 means no date, and an R of 0 is an assignment with an open end.
        const TDateTime A = fieldDate(ds->FieldByName(QStringLiteral("DatumPrideleni")));
        const TDateTime R = fieldDate(ds->FieldByName(QStringLiteral("DatumVraceni")));
        const QString RC = ds->FieldByName(QStringLiteral("RC")).AsString();
        const QString OsobniCislo = ds->FieldByName(QStringLiteral("OsobniCislo")).AsString();
        const TDateTime DatumNastupu = fieldDate(ds->FieldByName(QStringLiteral("DatumNastupu")));
        const QString card = ds->FieldByName(QStringLiteral("KodKarty")).AsString();
        // Equal values pass, so a card can be given and returned on the same date.
        if (R != 0 && R < A)
            throw Exception(_(QStringLiteral("Datum vrácení nemůže být menší než datum přiřazení!")));
        if (DatumNastupu > A)
            throw Exception(_(QStringLiteral("Datum přidělení nemůže být menší než datum nástupu zaměstnance!")));

        const bool inserting = ds->State() == dsInsert;
        // The start as the table still has it, since the user may have changed A. The query below
        // must recognise the row by this old value; an inserted row has none.
        const TDateTime storedA = inserting ? 0 : dateOf(ds->FieldByName(QStringLiteral("DatumPrideleni")).OldValue());
        TADOConnection& c = *dm->Connection;
        // An assignment without an end is refused while the same employment has another open one
        // with a different card and start. With an end set, only the overlap test further down
        // applies.
        if (R == 0) {
            // The row itself is told apart by another card and another start.
            TADOQuery q;
            q.setConnection(&c);
            q.SQL().setText(
                QStringLiteral("select KodKarty from PrirazeniKarty where RC = :RC and OsobniCislo = :OsobniCislo and "
                               "DatumNastupu = :DatumNastupu and DatumVraceni is null and KodKarty <> :KodKarty and "
                               "DatumPrideleni <> :DatumPrideleni"));
            q.Parameters().ParamByName(QStringLiteral("RC")).Value = RC;
            q.Parameters().ParamByName(QStringLiteral("OsobniCislo")).Value = OsobniCislo;
            TParameter& dn = q.Parameters().ParamByName(QStringLiteral("DatumNastupu"));
            dn.DataType = ftDate;
            dn.Value = DateOf(DatumNastupu);
            const QString master = masterKod();
            q.Parameters().ParamByName(QStringLiteral("KodKarty")).Value = master.isEmpty() ? card : master;
            bindDateTime(q, QStringLiteral("DatumPrideleni"), storedA != 0 ? storedA : A);
            q.Open();
            if (!q.IsEmpty())
                throw Exception(_(QStringLiteral(
                    "Nelze přiřadit více než jednoho zaměstnance.\r\nUkončete platnost aktuálního přiřazení.")));
        }

        // A period that only narrows cannot meet another one; an open end
        // reaches without bound.
        bool narrows = false;
        if (!inserting) {
            const TDateTime storedR = dateOf(ds->FieldByName(QStringLiteral("DatumVraceni")).OldValue());
            // With 1 to 31 March stored, a change to 5 to 20 March narrows and skips the overlap
            // test; 5 March to 10 April does not narrow, and neither does removing the end. When
            // the stored end was open, only an earlier start widens the period.
            narrows = A >= storedA && (storedR == 0 || (R != 0 && R <= storedR));
        }
        if (!narrows && CardAssignmentOverlaps(c, card, RC, OsobniCislo, DatumNastupu, storedA, A, R))
            throw Exception(_(QStringLiteral("Přiřazení zaměstnanci se překrývá s přiřazením jiné karty.\r\nZměňte "
                                             "platnost aktuálního přiřazení o menší rozdíl!")));
    }
    // The inherited step comes last: a broken rule throws, and then it does not run.
    TAbstractNestedShiftBrowser::beforePostAction();
}
