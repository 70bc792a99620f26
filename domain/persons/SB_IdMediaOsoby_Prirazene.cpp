/*
 * Shows and edits the identification media assigned to the person of a host form's working
 * relation, as a list nested in that form. The host's data source supplies the relation, and a
 * stored setting decides whether assignments of the person's other relations are listed too. That
 * setting reaches the query as a parameter, so it has to be written before the list is refreshed.
 * Returning a card just fills in its return date; the row is saved by a separate action.
 * beforePostAction checks the dates, the one-medium limit and overlaps of the card's periods
 * before the base class continues.
 */
#include "domain/persons/SB_IdMediaOsoby_Prirazene.h"

#include "client/mainDM.h"
#include "database/DBSecurity.h"
#include "domain/persons/U_PrirazeniIDMedia.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/ui/GMessags.h"
#include "frame/Formula.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QCheckBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kTable = QStringLiteral("PrirazeniKarty");

// Reads a field's old value, which comes as a QVariant and may be null for a date that was empty.
// It gives 0 in that case, the same mark for "no date" that fieldDate uses.
TDateTime dateOf(const QVariant& v)
{
    if (v.isNull() || !v.isValid() || !v.toDateTime().isValid())
        return 0;
    return DateTimeFromQDateTime(v.toDateTime());
}

TDateTime fieldDate(const TField& f)
{
    return f.IsNull() ? 0 : f.AsDateTime();
}

bool moreMediaAllowed()
{
    // Without a main data module of this type, or without its settings, the answer is false, so
    // the stricter rule of one open medium applies.
    const auto* dm = dynamic_cast<TMainDataModule*>(MainDataModule());
    return dm && dm->settings && dm->settings->povolitZamestnanciViceIDMedii();
}

} // namespace

TPrideleneMediaOsobyBrowser::TPrideleneMediaOsobyBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf,
    const QString& _IDParameter, void* _extraData, const TBrowserFormClass& _browserFormClass)
    : TAbstractNestedShiftBrowser(AOwner, _ccf, _IDParameter, _extraData, _browserFormClass)
{
    // The host must pass a TBrowserExtraData or null, as the cast cannot check it. The data source
    // is kept rather than its dataset, so workingRelation asks for the dataset anew at each use.
    if (_extraData)
        m_master = static_cast<TBrowserExtraData*>(_extraData)->dataSource;

    CB_VsechnyPP = new QCheckBox(QStringLiteral("Zobrazit média pro všechny pracovní poměry"), this);
    CB_VsechnyPP->setObjectName(QStringLiteral("CB_VsechnyPP"));
    // The stored state is set before the signal is connected. Qt sends clicked for the user's
    // action and not for setChecked, so setting the box from code does not reload the list.
    CB_VsechnyPP->setChecked(VsechnyPP());
    connect(CB_VsechnyPP, &QCheckBox::clicked, this, [this] { CB_VsechnyPPClick(); });
    ClientLayout->insertWidget(1, CB_VsechnyPP);

    // Makes an action that belongs to this browser. Adding it to the widget lets its shortcut work
    // while the focus is in the browser or in one of its children. A null handler gives an action
    // that does nothing.
    auto action = [this](const char* name, const QString& caption, const QString& hint,
                      void (TPrideleneMediaOsobyBrowser::*run)()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        if (run)
            connect(a, &QAction::triggered, this, [this, run] {
                // Exceptions must not leave a slot into Qt's event loop, so they end here. EAbort
                // stands first because handlers are tried in order: it stops the action silently,
                // while other errors are shown.
                try {
                    (this->*run)();
                } catch (const EAbort&) {
                } catch (const std::exception& e) {
                    ShowExceptionMessage(e);
                }
            });
        return a;
    };
    A_VraceniKarty = action("A_VraceniKarty", QStringLiteral("&Vrácení karty"),
        QStringLiteral("Označí kartu jako vrácenou."), &TPrideleneMediaOsobyBrowser::A_VraceniKartyExecute);
    // Kept for the menus that name it; it has no effect, so it is not shown.
    A_VymenaKarty = action(
        "A_VymenaKarty", QStringLiteral("Výměna &karty"), QStringLiteral("Provede výměnu karty za jinou"), nullptr);
    A_VymenaKarty->setVisible(false);
    A_VymenaKarty->setEnabled(false);
    A_ZapsatZmeny = action("A_ZapsatZmeny", QStringLiteral("Z&apsat změny"),
        QStringLiteral("Zapsat změny záznamu do databáze"), &TPrideleneMediaOsobyBrowser::A_ZapsatZmenyExecute);
    A_ZrusSmeny = action("A_ZrusSmeny", QStringLiteral("Zrušit z&měny"),
        QStringLiteral("Zruší provedené změny a vrátí záznam do předchozího stavu"),
        &TPrideleneMediaOsobyBrowser::A_ZrusSmenyExecute);
    ToolBarNested->addSeparator();
    for (QAction* a : { A_VraceniKarty, A_ZapsatZmeny, A_ZrusSmeny })
        ToolBarNested->addAction(a);
    // The returned handles are kept because the destructor needs them to remove these handlers
    // again.
    m_stateHandler = DataSource->OnStateChange.add([this](TDataSource&) { updateActions(); });
    m_dataHandler = DataSource->OnDataChange.add([this](TDataSource&, TField* f) {
        // A null field stands for a change of the whole record, such as a move to another row.
        // Edits of a single field are passed over, as they do not change which record is current.
        if (!f)
            updateActions();
    });
}

TPrideleneMediaOsobyBrowser::~TPrideleneMediaOsobyBrowser()
{
    // The handlers capture this, so they must be gone before the browser is, or a later event of
    // the data source would call into a destroyed object.
    if (DataSource) {
        DataSource->OnStateChange.remove(m_stateHandler);
        DataSource->OnDataChange.remove(m_dataHandler);
    }
}

bool TPrideleneMediaOsobyBrowser::VsechnyPP() const
{
    // The setting is the source of truth, not the check box. Without a configuration container the
    // list keeps to the current working relation.
    return ccf && ccf->currentGetBooleanDefault(QStringLiteral("VsechnyPP"), false);
}

TCustomADODataSet* TPrideleneMediaOsobyBrowser::workingRelation() const
{
    // Null when the host gave no data source, or one without a dataset; callers have to check for
    // it.
    return m_master ? m_master->DataSet() : nullptr;
}

TCustomADODataSet* TPrideleneMediaOsobyBrowser::getBrowserDataSet()
{
    TAbstractDataModule* dm = MainDataModule();
    // The unique_ptr members own the two queries; Q_AnoNe and Q_Prirazene are plain pointers to
    // the same objects and must not be deleted.
    m_anoNe = std::make_unique<TADOQuery>(QStringLiteral("Q_AnoNe"));
    Q_AnoNe = m_anoNe.get();
    Q_AnoNe->CursorLocation = clUseClient;
    Q_AnoNe->SQL().setText(QStringLiteral("select kod, popis from S_AnoNe order by kod"));
    m_query = std::make_unique<TADOQuery>(QStringLiteral("Q_Prirazene"));
    Q_Prirazene = m_query.get();
    if (dm) {
        Q_AnoNe->setConnection(dm->Connection.get());
        Q_Prirazene->setConnection(dm->Connection.get());
    }
    Q_Prirazene->SQL().Add(QStringLiteral("select PrirazeniKarty.*, Karta.OznaceniMedia"));
    // The left join keeps an assignment in the list even if its card has no row in Karta;
    // OznaceniMedia is then empty.
    Q_Prirazene->SQL().Add(
        QStringLiteral("from PrirazeniKarty left join Karta on (Karta.Kod = PrirazeniKarty.KodKarty)"));
    // RC applies in both modes. With ZobrazitVsechnyKarty = 1 the rest of the condition is true
    // for all the person's rows; with 0 the personal number and the entry date must match as well.
    Q_Prirazene->SQL().Add(QStringLiteral("where (PrirazeniKarty.RC = :RC) and ((:ZobrazitVsechnyKarty = 1) or"));
    Q_Prirazene->SQL().Add(QStringLiteral("  ((PrirazeniKarty.OsobniCislo = :OsobniCislo) and"));
    Q_Prirazene->SQL().Add(QStringLiteral("   (PrirazeniKarty.DatumNastupu = :DatumNastupu)))"));
    Q_Prirazene->SQL().Add(QStringLiteral("order by PrirazeniKarty.DatumPrideleni desc"));
    // The query joins two tables, so ADO has to be told that edits, inserts and deletes go to
    // PrirazeniKarty and not to Karta.
    Q_Prirazene->setUniqueTable(kTable);
    TParameter& all = Q_Prirazene->Parameters().ParamByName(QStringLiteral("ZobrazitVsechnyKarty"));
    // The type is set explicitly because the parameter is compared with a constant and not with a
    // column that would show its type.
    all.DataType = ftInteger;
    all.Value = VsechnyPP() ? 1 : 0;
    // Must come before the look-ups by field name below, which would otherwise find no fields to
    // label or protect.
    if (dm)
        dm->createPersistentFields(*Q_Prirazene, false);
    if (TField* f = Q_Prirazene->FindField(QStringLiteral("DatumPrideleni")))
        f->setDisplayLabel(QStringLiteral("Přidělena"));
    if (TField* f = Q_Prirazene->FindField(QStringLiteral("DatumVraceni")))
        f->setDisplayLabel(QStringLiteral("Vrácena"));
    if (TField* f = Q_Prirazene->FindField(QStringLiteral("OznaceniMedia"))) {
        f->setDisplayLabel(QStringLiteral("Označení média"));
        // The text comes from the joined Karta table and cannot be saved through this list.
        f->ReadOnly = true;
    }
    if (TField* f = Q_Prirazene->FindField(QStringLiteral("KodKarty")))
        f->ReadOnly = true;
    // Shows the text from S_AnoNe for the code in Primarni: the code is matched against "kod" and
    // "popis" is displayed.
    TField& look = Q_Prirazene->AddField(QStringLiteral("primarni_Look"), ftString, 10, fkLookup);
    look.setDisplayLabel(QStringLiteral("Primární"));
    look.KeyFields = QStringLiteral("Primarni");
    look.LookupDataSet = Q_AnoNe;
    look.LookupKeyFields = QStringLiteral("kod");
    look.LookupResultField = QStringLiteral("popis");
    // Opened just when a connection was set above; without a main data module both queries are
    // still returned to the base class's code, but unconnected.
    if (Q_AnoNe->Connection())
        Q_AnoNe->Open();
    return Q_Prirazene;
}

void TPrideleneMediaOsobyBrowser::createDBGridColumns()
{
    TDBGridColumns& columns = DBGrid->Columns();
    // Columns that were already customized stay as they are, so the defaults below do not
    // overwrite them.
    if (columns.State() == TDBGridColumns::csCustomized)
        return;
    columns.BeginUpdate();
    columns.Clear();
    for (const char* name : { "datumPrideleni", "datumVraceni", "OznaceniMedia", "primarni_Look", "PIN", "kodKarty" }) {
        TColumn* column = columns.Add();
        column->setFieldName(QString::fromLatin1(name));
        if (qstrcmp(name, "kodKarty") == 0 || qstrcmp(name, "OznaceniMedia") == 0)
            column->setReadOnly(true);
    }
    // Marks the set as finished, so that a second call leaves it alone.
    columns.setState(TDBGridColumns::csCustomized);
    columns.EndUpdate();
}

QString TPrideleneMediaOsobyBrowser::getStaticFilter()
{
    // Besides returning the base filter, this copies the current setting into the query. The test
    // covers a call made before getBrowserDataSet has created the query.
    if (Q_Prirazene)
        Q_Prirazene->Parameters().ParamByName(QStringLiteral("ZobrazitVsechnyKarty")).Value = VsechnyPP() ? 1 : 0;
    return TAbstractNestedShiftBrowser::getStaticFilter();
}

void TPrideleneMediaOsobyBrowser::CB_VsechnyPPClick()
{
    // Stored first, since getStaticFilter reads the setting and not the check box.
    if (ccf)
        ccf->currentSetBooleanDefault(QStringLiteral("VsechnyPP"), CB_VsechnyPP->isChecked(), false);
    // Called for its side effect on the query parameter; the returned filter is not needed. The
    // refresh then runs with the new value.
    getStaticFilter();
    refreshDataSet(true);
}

void TPrideleneMediaOsobyBrowser::updateActions()
{
    TCustomADODataSet* ds = DataSource->DataSet();
    const bool active = ds && ds->Active();
    const bool editing = active && (ds->State() == dsEdit || ds->State() == dsInsert);
    // The order of the tests matters: the return date is read just when the dataset is open and
    // has a row. An empty return date means that the person still has the card.
    const bool held = active && !ds->IsEmpty() && ds->FieldByName(QStringLiteral("DatumVraceni")).IsNull();
    TAbstractDataModule* dm = MainDataModule();
    // Without a main data module or its security object the edit right is taken as given.
    const bool editRight = !dm || !dm->security || dm->security->getRightTableEdit(kTable);
    // A return starts from an unedited row. Saving and cancelling work the other way round and
    // need a row that is being edited.
    A_VraceniKarty->setEnabled(held && editRight && !editing);
    A_ZapsatZmeny->setEnabled(editing);
    A_ZrusSmeny->setEnabled(editing);
}

void TPrideleneMediaOsobyBrowser::A_VraceniKartyExecute()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    // A row already being edited or inserted keeps its state, and with it the values the user has
    // entered.
    if (ds->State() == dsBrowse)
        ds->Edit();
    // Sets today's date but does not save. The date still has to pass beforePostAction, which
    // refuses it for a card whose assignment starts tomorrow.
    ds->FieldByName(QStringLiteral("DatumVraceni")).setAsDateTime(Date());
    updateActions();
}

void TPrideleneMediaOsobyBrowser::A_ZapsatZmenyExecute()
{
    postCurrentRecord();
}

void TPrideleneMediaOsobyBrowser::A_ZrusSmenyExecute()
{
    // Drops the unsaved values of the current row; nothing has been written to the database at
    // that point.
    if (TCustomADODataSet* ds = mainDataSet(); ds && ds->Active())
        ds->Cancel();
}

void TPrideleneMediaOsobyBrowser::AddRowSettingsVariables(TExpressionEvaluator* evaluator)
{
    TAbstractNestedShiftBrowser::AddRowSettingsVariables(evaluator);
    TCustomADODataSet* relation = workingRelation();
    // Lets row formatting expressions compare a listed assignment with the relation open in the
    // host form, which matters when all relations are shown. Without a relation the variable is
    // still defined, but with no field behind it.
    evaluator->addVariable(QStringLiteral("AktualniOsobniCislo"),
        QStringLiteral("Aktuálni pracovní poměr - osobní číslo"), QVariant(),
        relation ? relation->FindField(QStringLiteral("OsobniCislo")) : nullptr);
    evaluator->addVariable(QStringLiteral("AktualniDatumNastupu"),
        QStringLiteral("Aktuálni pracovní poměr - datum nástupu"), QVariant(),
        relation ? relation->FindField(QStringLiteral("DatumNastupu")) : nullptr);
}

// The rules of an assignment, in the order the user meets them. The
// overlap of a card's periods is tested whatever the media setting says: a
// card held by two diners on one day would charge one for the other's meals.
void TPrideleneMediaOsobyBrowser::beforePostAction()
{
    TCustomADODataSet* ds = mainDataSet();
    TCustomADODataSet* relation = workingRelation();
    TAbstractDataModule* dm = MainDataModule();
    // Without a dataset being edited, a host relation or a main data module, these rules are
    // passed over and the base class's step alone runs.
    if (ds && relation && dm && (ds->State() == dsEdit || ds->State() == dsInsert)) {
        const TDateTime A = fieldDate(ds->FieldByName(QStringLiteral("DatumPrideleni")));
        const TDateTime R = fieldDate(ds->FieldByName(QStringLiteral("DatumVraceni")));
        const TDateTime entry = fieldDate(relation->FieldByName(QStringLiteral("DatumNastupu")));
        const TDateTime leave = fieldDate(relation->FieldByName(QStringLiteral("DatumUkonceni")));
        // A return date of 0 means not returned and passes. Returning the card on the day it was
        // assigned is allowed, unless the time part makes R smaller.
        if (R != 0 && R < A)
            throw Exception(QStringLiteral("Datum vrácení nemůže být menší než datum přiřazení!"));
        // An empty assignment date counts as 0 and so fails here too, as long as the relation has
        // an entry date.
        if (A < entry)
            throw Exception(QStringLiteral("Datum přidělení nemůže být menší než datum nástupu zaměstnance!"));
        // A relation without an end date sets no upper limit; an assignment on the last day itself
        // is accepted.
        if (leave != 0 && A > leave)
            throw Exception(QStringLiteral("Datum přidělení nemůže být větší než datum výstupu zaměstnance!"));

        const QString RC = ds->FieldByName(QStringLiteral("RC")).AsString();
        const QString OsobniCislo = ds->FieldByName(QStringLiteral("OsobniCislo")).AsString();
        const TDateTime DatumNastupu = fieldDate(ds->FieldByName(QStringLiteral("DatumNastupu")));
        const QString card = ds->FieldByName(QStringLiteral("KodKarty")).AsString();
        const bool inserting = ds->State() == dsInsert;
        // The assignment date as the database still holds it. It identifies the stored row after
        // the user has typed another date; 0 marks a row that is not stored yet.
        const TDateTime storedA = inserting ? 0 : dateOf(ds->FieldByName(QStringLiteral("DatumPrideleni")).OldValue());
        TADOConnection& c = *dm->Connection;

        // Just an assignment left open can break the limit of one medium, so a row that gets a
        // return date skips this query.
        if (!moreMediaAllowed() && R == 0) {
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
            // The entry date is compared as a plain date, with its time cut off, while the
            // assignment date below keeps its time.
            dn.Value = DateOf(DatumNastupu);
            q.Parameters().ParamByName(QStringLiteral("KodKarty")).Value = card;
            TParameter& dp = q.Parameters().ParamByName(QStringLiteral("DatumPrideleni"));
            dp.DataType = ftDateTime;
            // If the user moves the date from 1 March to 5 March, the database still has 1 March,
            // so the stored value is used. A new row has none and uses the entered date.
            dp.Value = QDateTimeFromDateTime(storedA != 0 ? storedA : A);
            q.Open();
            if (!q.IsEmpty())
                throw Exception(QStringLiteral("Nelze přiřadit více než jedno identifikační médium.\r\nUkončete "
                                               "platnost aktuálního přiřazení!"));
        }

        // A stored open period counts as held until today; a new open one
        // as open-ended, so that reopening a returned card is tested too.
        bool narrows = false;
        // A period that stays within the stored one cannot create a new overlap, so returning a
        // card works even if an overlap already exists. With 1 March stored as open and today 20
        // March, a return on 20 March narrows it. A stored end of 10 March moved to 15 March does
        // not and is tested.
        if (!inserting) {
            const TDateTime storedR = dateOf(ds->FieldByName(QStringLiteral("DatumVraceni")).OldValue());
            const TDateTime oldEnd = storedR != 0 ? storedR : Date();
            narrows = A >= storedA && R != 0 && R <= oldEnd;
        }
        // A new row is always tested, since narrows stays false for it.
        if (!narrows && CardAssignmentOverlaps(c, card, RC, OsobniCislo, DatumNastupu, storedA, A, R))
            throw Exception(kOverlapMessage);
    }
    // Comes last, so a broken rule throws before the base class does its part.
    TAbstractNestedShiftBrowser::beforePostAction();
}
