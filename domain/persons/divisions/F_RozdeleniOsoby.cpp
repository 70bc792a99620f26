/*
 * Edits one membership of a person in a division, with look-up lists for type and division and a
 * history grid of the person's memberships of that type. The person comes from the master dataset
 * behind the main query, and reloadLists feeds its key and the record's type to the dependent
 * queries after each scroll, type choice or showing of the form. Posting a new membership runs
 * inside a transaction opened by postCurrentRecord, in which beforePostAction may first end the
 * open membership. Both share m_inTransaction, which tells whether that transaction still has to
 * be finished. Existing records post without this transaction.
 */
#include "domain/persons/divisions/F_RozdeleniOsoby.h"

#include "domain/persons/divisions/U_ClenstviRozdeleni.h"
#include "domain/persons/divisions/U_RozdeleniUtils.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GSysUtilUI.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

#include <cmath>

namespace {

// Keys of the form's own settings. They differ from the keys of the batch dates dialog, so the two
// places remember their options separately.
const QString KeyPokracovat = QStringLiteral("PokracovatVPoslednim");
const QString KeyPrvni = QStringLiteral("PrvniPodleNastupu");

// New parameter values take effect when the statement is run again, so an open query has to be
// closed first.
void reopen(TADOQuery* q)
{
    if (q->Active())
        q->Close();
    q->Open();
}

} // namespace

TRozdeleniOsobyFormular::TRozdeleniOsobyFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(_(QStringLiteral("Rozdělení osoby")));
    TAbstractDataModule* dm = MainDataModule();
    TADOConnection* connection = dm ? dm->Connection.get() : nullptr;
    // Makes a query together with the data source the controls bind to. Each call needs its own
    // slot from 0 to 3: reusing one would destroy the earlier source while its DS_ pointer and the
    // controls still refer to it.
    auto query = [&](const char* name, const QString& sql, TDataSource*& source, int slot) {
        auto* q = createDataSet<TADOQuery>(QString::fromLatin1(name));
        q->setConnection(connection);
        q->SQL().setText(sql);
        m_ownedSources[slot] = std::make_unique<TDataSource>(q);
        source = m_ownedSources[slot].get();
        return q;
    };
    Q_TypRozdeleni = query("Q_TypRozdeleni", QStringLiteral("select kod, popis from TypRozdeleni"), DS_TypRozdeleni, 0);
    // The same statement serves two queries, so that the combo listing by description and the one
    // listing by code each have a dataset with its own current row.
    const QString divisions
        = QStringLiteral("select kod, popis from Rozdeleni where (KodTypuRozdeleni = :KodTypuRozdeleni)");
    Q_RozdeleniPopis = query("Q_RozdeleniPopis", divisions, DS_RozdeleniPopis, 1);
    Q_RozdeleniKod = query("Q_RozdeleniKod", divisions, DS_RozdeleniKod, 2);
    for (TADOQuery* q : { Q_RozdeleniPopis, Q_RozdeleniKod })
        q->Parameters().ParamByName(QStringLiteral("KodTypuRozdeleni")).DataType = ftSmallint;
    // The history is limited to one type and one employment, identified by RC, OsobniCislo and
    // DatumNastupu together, newest start first. The inner join matches type and code, so a
    // membership whose division no longer exists is not listed.
    Q_AktualniRozdeleniOsoby = query("Q_AktualniRozdeleniOsoby",
        QStringLiteral("select RozdeleniOsob.PlatnostOd, RozdeleniOsob.PlatnostDo, RozdeleniOsob.Rozdeleni, "
                       "Rozdeleni.Popis\n"
                       "from RozdeleniOsob join Rozdeleni on Rozdeleni.KodTypuRozdeleni = "
                       "RozdeleniOsob.KodTypuRozdeleni and Rozdeleni.Kod = RozdeleniOsob.Rozdeleni\n"
                       "where RozdeleniOsob.KodTypuRozdeleni = :KodTypuRozdeleni and RozdeleniOsob.RC = :RC and "
                       "RozdeleniOsob.OsobniCislo = :OsobniCislo and RozdeleniOsob.DatumNastupu = :DatumNastupu\n"
                       "order by RozdeleniOsob.PlatnostOd desc"),
        DS_AktualniRozdeleniOsoby, 3);
    {
        TParameters& p = Q_AktualniRozdeleniOsoby->Parameters();
        p.ParamByName(QStringLiteral("KodTypuRozdeleni")).DataType = ftSmallint;
        p.ParamByName(QStringLiteral("RC")).DataType = ftString;
        p.ParamByName(QStringLiteral("OsobniCislo")).DataType = ftString;
        p.ParamByName(QStringLiteral("DatumNastupu")).DataType = ftDate;
        NastavPolePlatnosti(Q_AktualniRozdeleniOsoby->AddField(QStringLiteral("PlatnostOd"), ftDateTime),
            _(QStringLiteral("Platnost od")));
        NastavPolePlatnosti(Q_AktualniRozdeleniOsoby->AddField(QStringLiteral("PlatnostDo"), ftDateTime),
            _(QStringLiteral("Platnost do")));
        Q_AktualniRozdeleniOsoby->AddField(QStringLiteral("Rozdeleni"), ftString, 30)
            .setDisplayLabel(_(QStringLiteral("Kód rozdělení")));
        Q_AktualniRozdeleniOsoby->AddField(QStringLiteral("Popis"), ftString, 80);
    }

    auto* grid = new QGridLayout(DataPanel);
    int row = 0;
    // Places a label and its control on the current row and then moves row on, so the order of the
    // calls below is the order on the panel.
    auto label = [&](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, DataPanel);
        l->setBuddy(buddy);
        grid->addWidget(l, row, 0);
        grid->addWidget(buddy, row++, 1);
    };
    // The list source supplies the choices, while the chosen kod goes into the given field of the
    // main record. The first name in listField is the leading column of the list.
    auto lookup = [&](const char* name, const QString& field, TDataSource* list, const QString& listField) {
        auto* c = new TDBLookupComboBox(DataPanel);
        c->setObjectName(QString::fromLatin1(name));
        c->setDataSource(DataSource);
        c->setDataField(field);
        c->setListSource(list);
        c->setKeyField(QStringLiteral("kod"));
        c->setListField(listField);
        return c;
    };
    DBLCB_TypRozdeleni = lookup(
        "DBLCB_TypRozdeleni", QStringLiteral("KodTypuRozdeleni"), DS_TypRozdeleni, QStringLiteral("popis;kod"));
    label(_(QStringLiteral("Typ rozdělení")), DBLCB_TypRozdeleni);
    DBLCB_Rozdeleni
        = lookup("DBLCB_Rozdeleni", QStringLiteral("Rozdeleni"), DS_RozdeleniPopis, QStringLiteral("popis;kod"));
    label(_(QStringLiteral("Rozdělení")), DBLCB_Rozdeleni);
    // Both division combos write the same field, Rozdeleni, so a choice made in one is also the
    // value of the other.
    DBLCB_KodRozdeleni
        = lookup("DBLCB_KodRozdeleni", QStringLiteral("Rozdeleni"), DS_RozdeleniKod, QStringLiteral("kod;popis"));
    label(_(QStringLiteral("Kód rozdělení")), DBLCB_KodRozdeleni);
    auto edit = [&](const char* name, const QString& field, const QString& text) {
        auto* e = new TDBEdit(DataPanel);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(DataSource);
        e->setDataField(field);
        label(text, e);
        return e;
    };
    DBE_PlatnostOd = edit("DBE_PlatnostOd", QStringLiteral("PlatnostOd"), _(QStringLiteral("Platnost od")));
    DBE_PlatnostDo = edit("DBE_PlatnostDo", QStringLiteral("PlatnostDo"), _(QStringLiteral("Platnost do")));
    CB_PokracovatVPoslednim = new QCheckBox(_(QStringLiteral("Pokračovat v posledním záznamu")), DataPanel);
    CB_PokracovatVPoslednim->setObjectName(QStringLiteral("CB_PokracovatVPoslednim"));
    grid->addWidget(CB_PokracovatVPoslednim, row++, 0, 1, 2);
    CB_PrvniPodleNastupu = new QCheckBox(_(QStringLiteral("První záznam podle datumu nástupu")), DataPanel);
    CB_PrvniPodleNastupu->setObjectName(QStringLiteral("CB_PrvniPodleNastupu"));
    grid->addWidget(CB_PrvniPodleNastupu, row++, 0, 1, 2);
    L_Historie = new QLabel(_(QStringLiteral("Historie přiřazení rozdělení")), DataPanel);
    L_Historie->setObjectName(QStringLiteral("L_Historie"));
    grid->addWidget(L_Historie, row++, 0, 1, 2);
    DBG_Historie = new TDBGrid(DataPanel);
    DBG_Historie->setObjectName(QStringLiteral("DBG_Historie"));
    DBG_Historie->setDataSource(DS_AktualniRozdeleniOsoby);
    DBG_Historie->setReadOnly(true);
    grid->addWidget(DBG_Historie, row++, 0, 1, 2);

    connect(CB_PrvniPodleNastupu, &QCheckBox::clicked, this, [this] { enableControls(); });
    // Choosing a type does not scroll the main dataset, so afterScrollAction would not run; the
    // divisions and the history are reloaded when the list closes.
    connect(DBLCB_TypRozdeleni, &TDBLookupControl::CloseUpSignal, this, [this] { typeChosen(); });
}

TRozdeleniOsobyFormular::~TRozdeleniOsobyFormular() = default;

// Finds the master through the main query's own data source, from which the person's key is taken.
// The result is null when the main dataset is not a TADOQuery or has no master source, and callers
// must also check that it is open and not empty.
TCustomADODataSet* TRozdeleniOsobyFormular::workingRelation() const
{
    auto* q = dynamic_cast<TADOQuery*>(mainDataSet());
    TDataSource* source = q ? q->DataSource() : nullptr;
    return source ? source->DataSet() : nullptr;
}

// The types are reopened on each showing, so that changes to the code list appear. A failure is
// shown to the user instead of leaving this method, and the form stays open.
void TRozdeleniOsobyFormular::FormShow()
{
    TAbstractBrowserForm::FormShow();
    if (!mainDataSet())
        return;
    try {
        TWaitCursor hourglass;
        reopen(Q_TypRozdeleni);
        CB_PokracovatVPoslednim->setChecked(ccf->currentGetBooleanDefault(KeyPokracovat, true));
        CB_PrvniPodleNastupu->setChecked(ccf->currentGetBooleanDefault(KeyPrvni, true));
        enableControls();
        reloadLists();
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}

void TRozdeleniOsobyFormular::FormHide()
{
    TAbstractBrowserForm::FormHide();
    for (TADOQuery* q : { Q_TypRozdeleni, Q_RozdeleniPopis, Q_RozdeleniKod, Q_AktualniRozdeleniOsoby })
        if (q->Active())
            q->Close();
}

// The type, the division and the two options are open while a record is being inserted. The date
// edits are deliberately absent from this list, because they stay usable for an existing
// membership.
void TRozdeleniOsobyFormular::enableControls()
{
    TCustomADODataSet* ds = mainDataSet();
    const bool inserting = ds && ds->State() == dsInsert;
    for (QWidget* w : std::initializer_list<QWidget*> {
             DBLCB_TypRozdeleni, DBLCB_Rozdeleni, DBLCB_KodRozdeleni, CB_PokracovatVPoslednim, CB_PrvniPodleNastupu })
        w->setEnabled(inserting);
}

// Passes the record's current type to the history and to both division lists and runs them again.
// While no type is chosen the parameter is null, and since equality with NULL never holds in SQL,
// all three come back empty.
void TRozdeleniOsobyFormular::reloadLists()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active())
        return;
    TWaitCursor hourglass;
    const QVariant typ = ds->FieldByName(QStringLiteral("KodTypuRozdeleni")).Value();
    TParameters& h = Q_AktualniRozdeleniOsoby->Parameters();
    h.ParamByName(QStringLiteral("KodTypuRozdeleni")).Value = typ;
    if (TCustomADODataSet* pp = workingRelation(); pp && pp->Active() && !pp->IsEmpty()) {
        h.ParamByName(QStringLiteral("RC")).Value = pp->FieldByName(QStringLiteral("RC")).Value();
        h.ParamByName(QStringLiteral("OsobniCislo")).Value = pp->FieldByName(QStringLiteral("OsobniCislo")).Value();
        h.ParamByName(QStringLiteral("DatumNastupu")).Value = pp->FieldByName(QStringLiteral("DatumNastupu")).Value();
    } else {
        // Without a master row the key is cleared, otherwise the grid would go on showing the
        // history of the previous person.
        for (const char* name : { "RC", "OsobniCislo", "DatumNastupu" })
            h.ParamByName(QString::fromLatin1(name)).Value = QVariant();
    }
    reopen(Q_AktualniRozdeleniOsoby);
    for (TADOQuery* q : { Q_RozdeleniPopis, Q_RozdeleniKod }) {
        q->Parameters().ParamByName(QStringLiteral("KodTypuRozdeleni")).Value = typ;
        reopen(q);
    }
}

void TRozdeleniOsobyFormular::typeChosen()
{
    reloadLists();
}

void TRozdeleniOsobyFormular::afterScrollAction()
{
    TAbstractBrowserForm::afterScrollAction();
    reloadLists();
}

// Beginning, posting or cancelling an insert changes the state without the form being shown again,
// so the controls are switched here too.
void TRozdeleniOsobyFormular::DataSourceStateChange()
{
    TAbstractBrowserForm::DataSourceStateChange();
    enableControls();
}

// Copies the person's key from the master row into the new record, since the panel has no controls
// for it. Type and division stay for the user to choose, and beforePostAction insists on both.
void TRozdeleniOsobyFormular::onNewRecordAction()
{
    TAbstractBrowserForm::onNewRecordAction();
    TCustomADODataSet* ds = mainDataSet();
    if (TCustomADODataSet* pp = workingRelation(); pp && pp->Active() && !pp->IsEmpty())
        for (const char* name : { "RC", "OsobniCislo", "DatumNastupu" })
            ds->FieldByName(QString::fromLatin1(name)).setValue(pp->FieldByName(QString::fromLatin1(name)).Value());
}

// For a new membership the order matters: required fields first, then the ending of the open
// membership, then a possible change of the start, and last the check of the final dates. An
// exception here stops the post, and postCurrentRecord rolls back what was done.
void TRozdeleniOsobyFormular::beforePostAction()
{
    TAbstractBrowserForm::beforePostAction();
    TCustomADODataSet* ds = mainDataSet();
    if (ds->State() != dsInsert)
        return; // the dataset's own check judges edited dates
    TField& typField = ds->FieldByName(QStringLiteral("KodTypuRozdeleni"));
    TField& rozdeleniField = ds->FieldByName(QStringLiteral("Rozdeleni"));
    if (typField.IsNull()) {
        // The focus is moved before raising, so the user lands on the control that has to be
        // filled.
        DBLCB_TypRozdeleni->setFocus();
        throw Exception(_(QStringLiteral("Není zadán typ rozdělení!")));
    }
    if (rozdeleniField.IsNull() || rozdeleniField.AsString().isEmpty()) {
        DBLCB_Rozdeleni->setFocus();
        throw Exception(_(QStringLiteral("Není zadáno rozdělení!")));
    }
    // The options are remembered once the required fields are filled, even if a later step stops
    // the post.
    ccf->currentSetBooleanDefault(KeyPokracovat, CB_PokracovatVPoslednim->isChecked(), true);
    ccf->currentSetBooleanDefault(KeyPrvni, CB_PrvniPodleNastupu->isChecked(), true);
    const QString typ = typField.AsString();
    const QString RC = ds->FieldByName(QStringLiteral("RC")).AsString();
    const QString oc = ds->FieldByName(QStringLiteral("OsobniCislo")).AsString();
    const TDateTime dn = ds->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime();
    TField& od = ds->FieldByName(QStringLiteral("PlatnostOd"));
    if (CB_PokracovatVPoslednim->isChecked()) {
        TADOConnection* connection = MainDataModule()->Connection.get();
        // The open membership ends on the day before the new one starts. The floor removes the
        // time of day first: a start of 45200.5 becomes 45200, and the end passed on is 45199. The
        // callback lets the called function roll back the form's transaction, and clears the flag
        // first so that postCurrentRecord does not roll back again.
        const bool ended = UkonciOtevreneRozdeleniVTransakci(typ, RC, oc, dn, std::floor(od.AsDateTime()) - 1, [&] {
            if (m_inTransaction) {
                m_inTransaction = false;
                connection->RollbackTrans();
            }
        });
        // Abort raises the silent exception, so the new membership is not posted after its
        // predecessor could not be ended.
        if (!ended)
            Abort();
    }
    // A person without any membership of this type starts on the entry date instead of the day
    // typed in. The floor stores it as a whole day.
    if (CB_PrvniPodleNastupu->isChecked() && NemaZaznamTypuRozdeleni(typ, RC, oc, dn))
        od.setAsDateTime(std::floor(dn));
    const TField& dO = ds->FieldByName(QStringLiteral("PlatnostDo"));
    // Comes after the start may have been replaced, so the limits of the type are checked against
    // the dates about to be stored. An end left empty is passed as 0.
    KontrolaOmezeniTypuRozdeleni(typ, RC, oc, dn, od.AsDateTime(), dO.IsNull() ? 0 : dO.AsDateTime());
}

// Wraps the posting of a new membership in a transaction, so that the ending of the old one is not
// kept without it. Edits, and a form without a dataset or connection, go straight to the inherited
// post.
void TRozdeleniOsobyFormular::postCurrentRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    TAbstractDataModule* dm = MainDataModule();
    if (!ds || ds->State() != dsInsert || !dm || !dm->Connection)
        return TAbstractBrowserForm::postCurrentRecord();
    TADOConnection& connection = *dm->Connection;
    connection.BeginTrans();
    m_inTransaction = true;
    // Does nothing once the callback in beforePostAction has already rolled back. An error from
    // the rollback itself is swallowed, so that the exception that caused it is the one that
    // reaches the caller.
    auto rollback = [&] {
        if (m_inTransaction) {
            m_inTransaction = false;
            try {
                connection.RollbackTrans();
            } catch (...) {
            }
        }
    };
    try {
        TAbstractBrowserForm::postCurrentRecord();
    } catch (...) {
        rollback();
        throw;
    }
    // The inherited post can return without an exception and still leave the record unposted. A
    // dataset still in insert state shows this, and committing then would keep the ended old
    // membership without its successor.
    if (ds->State() == dsInsert) {
        rollback();
        return;
    }
    // Commits if the transaction is still open. The flag is cleared beforehand, so a failing
    // commit does not leave the form believing that a transaction is running.
    if (m_inTransaction) {
        m_inTransaction = false;
        connection.CommitTrans();
    }
}
