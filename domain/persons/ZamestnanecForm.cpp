/*
 * Ties a record to an employee through the three key fields RC, OsobniCislo and DatumNastupu. The
 * employee can be chosen by typing the number, from the drop-down list or in a lookup browser, and
 * each way ends in writeKey, which sets all three fields of the main data set. Changes of those
 * fields come back through OnDataChange to showEmployee, which moves Q_Zamestnanci to the matching
 * row, and the read-only texts follow that row. The list is opened in FormShow and closed in
 * FormHide; while it is closed, showEmployee does nothing.
 */
#include "domain/persons/ZamestnanecForm.h"

#include "client/mainDM.h"
#include "database/DBSecurity.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "frame/LookBrws.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The order matters: recordKey, writeKey and the result fields of the lookup browser all give
// their values in it.
const QString kKeyFields = QStringLiteral("RC;OsobniCislo;DatumNastupu");
const QString kNotFound = QStringLiteral("Zaměstnanec s tímto osobním číslem nebyl nalezen.");

TADOConnection* mainConnection()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->Connection.get() : nullptr;
}

// Null when there is no data module, no security object or no user settings; the lookup browser is
// then created without a settings container.
TGConfigurationContainer* lookupBrowserSettings()
{
    TAbstractDataModule* dm = MainDataModule();
    if (!dm || !dm->security || !dm->security->userSettingCCF)
        return nullptr;
    return NeedChildContainer(dm->security->userSettingCCF, QStringLiteral("LookupBrowsers"));
}

// A missing data set or field gives an invalid value and no exception, so recordKey has three
// entries in any case.
QVariant valueOf(TCustomADODataSet* ds, const QString& name)
{
    TField* f = ds ? ds->FindField(name) : nullptr;
    return f ? f->Value() : QVariant();
}

} // namespace

// One row per working relation: a person with two of them appears twice under the same RC, which
// is why the key needs the number and the entry date too. The access condition is appended as it
// stands, so one that contains OR has to bring its own brackets. An empty condition adds nothing.
QStringList ZamestnanciSQL(TConnectedDatabaseType db, const QString& accessGroupCondition)
{
    const QString concat = SQL_StrConcatOperator(db);
    QStringList sql { QStringLiteral("SELECT Osoba.RC, Osoba.Titul, Osoba.Jmeno, Osoba.Prijmeni, "),
        QStringLiteral("PracovniPomer.DatumNastupu, PracovniPomer.DatumUkonceni,"),
        QStringLiteral("PracovniPomer.OsobniCislo,"),
        QStringLiteral("(Osoba.Prijmeni %1 ' ' %1 Osoba.Jmeno) as ZamestnanecJP").arg(concat),
        QStringLiteral("FROM PracovniPomer, Osoba"),
        QStringLiteral("WHERE (Osoba.RC = PracovniPomer.RC) and (PracovniPomer.Zamestnanec = 1)") };
    if (!accessGroupCondition.isEmpty())
        sql << QStringLiteral(" AND ") + accessGroupCondition;
    sql << QStringLiteral("ORDER BY Osoba.prijmeni, Osoba.jmeno, Osoba.RC");
    return sql;
}

TZamestnanecRecordForm::TZamestnanecRecordForm(
    QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData, bool employeeReadOnly)
    : TAbstractBrowserForm(AOwner, _ccf, _extraData)
{
    Q_Zamestnanci = std::make_unique<TADOQuery>(QStringLiteral("Q_Zamestnanci"));
    // The connection may be null here; FormShow tests for it and then leaves the list closed.
    Q_Zamestnanci->setConnection(mainConnection());
    Q_Zamestnanci->CursorLocation = clUseClient;
    Q_Zamestnanci->LockType = ltReadOnly;
    DS_Zamestnanci = std::make_unique<TDataSource>(Q_Zamestnanci.get());

    auto* outer = qobject_cast<QVBoxLayout*>(DataPanel->layout());
    if (!outer) {
        outer = new QVBoxLayout(DataPanel);
        outer->setContentsMargins(8, 8, 8, 8);
    }
    DataLayout = new QFormLayout;
    outer->addLayout(DataLayout);

    A_Zamestnanec = new QAction(QStringLiteral("Zaměstnanec"), this);
    A_Zamestnanec->setObjectName(QStringLiteral("A_Zamestnanec"));
    addAction(A_Zamestnanec);
    connect(A_Zamestnanec, &QAction::triggered, this, [this] {
        // Exceptions must not leave a slot that Qt calls, so each handler of this form shows them
        // itself.
        try {
            A_ZamestnanecExecute();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    });
    B_Zamestnanec = new QPushButton(A_Zamestnanec->text(), DataPanel);
    B_Zamestnanec->setObjectName(QStringLiteral("B_Zamestnanec"));
    connect(B_Zamestnanec, &QPushButton::clicked, A_Zamestnanec, &QAction::trigger);

    DBEditOsobniCislo = new TDBEdit(DataPanel);
    DBEditOsobniCislo->setObjectName(QStringLiteral("DBEditOsobniCislo"));
    DBEditOsobniCislo->setDataSource(DataSource);
    DBEditOsobniCislo->setDataField(QStringLiteral("OsobniCislo"));
    connect(DBEditOsobniCislo, &QLineEdit::editingFinished, this, [this] {
        try {
            DBEditOsobniCisloExit();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    });
    DBLCB_Zamestnanec = new TDBLookupComboBox(DataPanel);
    DBLCB_Zamestnanec->setObjectName(QStringLiteral("DBLCB_Zamestnanec"));
    // The combo box has a list source but no data field of its own: showEmployee sets its key, and
    // a click writes the key back through writeKey.
    DBLCB_Zamestnanec->setListSource(DS_Zamestnanci.get());
    DBLCB_Zamestnanec->setKeyField(kKeyFields);
    DBLCB_Zamestnanec->setListField(QStringLiteral("ZamestnanecJP"));
    connect(DBLCB_Zamestnanec, &TDBLookupControl::Click, this, [this] {
        try {
            DBLCB_ZamestnanecClick();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    });
    auto* row = new QHBoxLayout;
    row->addWidget(DBEditOsobniCislo);
    row->addWidget(DBLCB_Zamestnanec, 1);
    row->addWidget(B_Zamestnanec);
    DataLayout->addRow(QStringLiteral("Zaměstnanec"), row);

    auto text = [this](const char* name, const QString& caption, const QString& field) {
        auto* t = new TDBText(DataPanel);
        t->setObjectName(QString::fromLatin1(name));
        // The texts read the employee list and not the record, so they show the row that
        // showEmployee has located.
        t->setDataSource(DS_Zamestnanci.get());
        t->setDataField(field);
        DataLayout->addRow(caption, t);
        return t;
    };
    DBText_OsobniCislo = text("DBText_OsobniCislo", QStringLiteral("Osobní číslo"), QStringLiteral("OsobniCislo"));
    DBText_Prijmeni = text("DBText_Prijmeni", QStringLiteral("Příjmení"), QStringLiteral("Prijmeni"));
    DBText_Jmeno = text("DBText_Jmeno", QStringLiteral("Jméno"), QStringLiteral("Jmeno"));
    DBText_Titul = text("DBText_Titul", QStringLiteral("Titul"), QStringLiteral("Titul"));
    DBText_DatumNastupu = text("DBText_DatumNastupu", QStringLiteral("Datum nástupu"), QStringLiteral("DatumNastupu"));

    if (employeeReadOnly) {
        DBEditOsobniCislo->setReadOnly(true);
        DBLCB_Zamestnanec->setReadOnly(true);
        A_Zamestnanec->setEnabled(false);
        // The button is merely connected to the action and does not follow its enabled state, so
        // it is disabled separately.
        B_Zamestnanec->setEnabled(false);
    }
    // A null field is treated as a change of the whole record. writeKey sets the key fields one
    // after another, so showEmployee may run on a mix of old and new values; the change of
    // DatumNastupu comes last and brings the complete key.
    m_dataChangeHandler = DataSource->OnDataChange.add([this](TDataSource&, TField* f) {
        if (!f || kKeyFields.split(QLatin1Char(';')).contains(f->FieldName(), Qt::CaseInsensitive))
            showEmployee();
    });
}

TZamestnanecRecordForm::~TZamestnanecRecordForm()
{
    // The handler captures this form, so it has to be gone before the form is.
    if (DataSource && m_dataChangeHandler >= 0)
        DataSource->OnDataChange.remove(m_dataChangeHandler);
    // The controls are children of DataPanel and outlive this body, while DS_Zamestnanci is
    // destroyed with the members. Without the detaching they would keep a pointer to a source that
    // no longer exists.
    for (TDBControl* c : std::initializer_list<TDBControl*> {
             DBText_OsobniCislo, DBText_Prijmeni, DBText_Jmeno, DBText_Titul, DBText_DatumNastupu })
        c->setDataSource(nullptr);
    DBLCB_Zamestnanec->setListSource(nullptr);
}

// Adds one labelled row bound to the record. DataPanel owns the edit, so the returned pointer is
// for further setup and not for deletion.
TDBEdit* TZamestnanecRecordForm::addEdit(const QString& caption, const QString& field, bool readOnly, const char* name)
{
    auto* e = new TDBEdit(DataPanel);
    e->setObjectName(QString::fromLatin1(name));
    e->setDataSource(DataSource);
    e->setDataField(field);
    if (readOnly)
        e->setReadOnly(true);
    DataLayout->addRow(caption, e);
    return e;
}

void TZamestnanecRecordForm::FormShow()
{
    {
        TWaitCursor hourglass;
        // The query is closed first because its text is set anew at each showing, with the access
        // condition that holds at that time.
        if (Q_Zamestnanci->Active())
            Q_Zamestnanci->Close();
        if (TADOConnection* c = Q_Zamestnanci->Connection()) {
            TMainDataModule* dm = MainDM();
            const QString access
                = dm ? dm->FiltrPodlePravaNaPristupoveSkupiny(QStringLiteral("PracovniPomer"), false) : QString();
            Q_Zamestnanci->SQL().setText(ZamestnanciSQL(GetConnectedDatabaseType(*c), access).join(QLatin1Char('\n')));
            Q_Zamestnanci->Open();
        }
        // Called once the employee list is loaded, still under the hourglass and before the base
        // class shows the form.
        openLists();
    }
    TAbstractBrowserForm::FormShow();
    // Data changes that arrived before the list was open were ignored by showEmployee, so the
    // current record is shown once more here.
    showEmployee();
}

void TZamestnanecRecordForm::FormHide()
{
    TAbstractBrowserForm::FormHide();
    if (Q_Zamestnanci->Active())
        Q_Zamestnanci->Close();
}

QVariant TZamestnanecRecordForm::recordKey() const
{
    TCustomADODataSet* ds = mainDataSet();
    return QVariantList { valueOf(ds, QStringLiteral("RC")), valueOf(ds, QStringLiteral("OsobniCislo")),
        valueOf(ds, QStringLiteral("DatumNastupu")) };
}

void TZamestnanecRecordForm::showEmployee()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!Q_Zamestnanci->Active() || !ds || !ds->Active())
        return;
    const QVariant key = recordKey();
    Q_Zamestnanci->Locate(kKeyFields, key);
    DBLCB_Zamestnanec->setKeyValue(key);
}

// Opens an edit only if none is running, so an insert under way is kept. Nothing is posted here;
// the values wait for the post of the record. The main data set has to exist.
void TZamestnanecRecordForm::writeKey(const QVariant& rc, const QVariant& osobniCislo, const QVariant& datumNastupu)
{
    TCustomADODataSet* ds = mainDataSet();
    if (ds->State() != dsEdit && ds->State() != dsInsert)
        ds->Edit();
    ds->FieldByName(QStringLiteral("RC")).setValue(rc);
    ds->FieldByName(QStringLiteral("OsobniCislo")).setValue(osobniCislo);
    ds->FieldByName(QStringLiteral("DatumNastupu")).setValue(datumNastupu);
}

void TZamestnanecRecordForm::A_ZamestnanecExecute()
{
    // The record's key is remembered so that the browser can open on the present employee.
    const QVariant current = recordKey();
    if (Q_Zamestnanci->Active())
        Q_Zamestnanci->Close();
    QVariant chosen;
    {
        // The browser works on Q_Zamestnanci itself, so the list is closed before, and the end of
        // this block destroys the browser before the list is opened again. The result has to be
        // read inside the block.
        std::unique_ptr<TLookUpClientServerBrowser> browser(
            TLookUpClientServerBrowser::createCustom(this, lookupBrowserSettings(), Q_Zamestnanci.get(), QString(),
                TBrowserFormClass(), QStringLiteral("RC;OsobniCislo;DatumNastupu;Prijmeni;Jmeno;Titul")));
        if (TCustomADODataSet* list = browser->mainDataSet(); list && list->Active())
            list->Locate(kKeyFields, current);
        const int result = DialogService().execDialog(browser.get(), mrCancel, browser->windowTitle());
        if (result == mrOk)
            chosen = browser->resultFieldsValues();
    }
    if (!Q_Zamestnanci->Active() && Q_Zamestnanci->Connection())
        Q_Zamestnanci->Open();
    const QVariantList values = chosen.toList();
    // After a cancel the chosen value is still invalid and gives an empty list, so the record
    // stays untouched. After OK the first three values are the key; the names behind them are not
    // used here.
    if (values.size() >= 3)
        writeKey(values[0], values[1], values[2]);
    // The list was closed and reopened, so it has to be put back on the record's employee even
    // when nothing was chosen.
    showEmployee();
}

void TZamestnanecRecordForm::DBLCB_ZamestnanecClick()
{
    if (DBLCB_Zamestnanec->ReadOnly())
        return;
    const QVariantList key = DBLCB_Zamestnanec->KeyValue().toList();
    // Fewer than three values mean that no complete key is selected, and the record keeps its
    // employee.
    if (key.size() < 3)
        return;
    writeKey(key[0], key[1], key[2]);
}

void TZamestnanecRecordForm::DBEditOsobniCisloExit()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || (ds->State() != dsEdit && ds->State() != dsInsert))
        return;
    // Moves the typed text into the field first, since the checks below read the field and not the
    // control.
    DBEditOsobniCislo->UpdateRecord();
    TField& field = ds->FieldByName(QStringLiteral("OsobniCislo"));
    const QString number = field.AsString().trimmed();
    // An empty number or one equal to the stored value needs no search, so leaving the control
    // unchanged keeps the employee.
    if (number.isEmpty() || field.Value() == field.OldValue())
        return;
    TADOQuery q;
    q.setConnection(ds->Connection());
    q.CursorLocation = clUseClient;
    q.SQL().setText(QStringLiteral("select * from PracovniPomer where OsobniCislo = :OsobniCislo"));
    q.Parameters().ParseSQL(q.SQL().Text());
    q.Parameters().ParamByName(QStringLiteral("OsobniCislo")).Value = field.AsString();
    q.Open();
    bool found = !q.IsEmpty();
    QVariantList key;
    if (found) {
        q.First();
        key = { q.FieldByName(QStringLiteral("RC")).Value(), q.FieldByName(QStringLiteral("OsobniCislo")).Value(),
            q.FieldByName(QStringLiteral("DatumNastupu")).Value() };
        // The number must also be in the employee list, which holds just relations with
        // Zamestnanec = 1 that pass the access condition. A number found in PracovniPomer but
        // absent from the list is therefore reported as not found.
        found = Q_Zamestnanci->Active() && Q_Zamestnanci->Locate(kKeyFields, QVariant(key));
    }
    if (!found) {
        field.Clear();
        InfoMsg(kNotFound);
        return;
    }
    // Reached only with a filled key. It completes the typed number with the RC and the entry date
    // of the relation found.
    writeKey(key[0], key[1], key[2]);
}

// After the base class has finished, the posted record is resynchronised with the database, except
// on Oracle or without a connection.
void TZamestnanecRecordForm::afterPostAction()
{
    TAbstractBrowserForm::afterPostAction();
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Connection() || GetConnectedDatabaseType(*ds->Connection()) == cdtOracle)
        return;
    ds->Resync();
}
