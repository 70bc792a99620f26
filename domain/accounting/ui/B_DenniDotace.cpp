/*
 * Lists the daily subsidy claims of DenniDotace with the names joined from Osoba, and edits a
 * single claim in a form. The list composes its condition in getStaticFilter from the person and
 * division filters, the access groups, and either the period filter or the current day. Until
 * initializeBrowser has set up the filter frames, m_initialized keeps them out of that condition.
 * Both classes ask claimInClosedPeriod before a claim may change: the list ahead of a delete, the
 * form as soon as the row enters edit. Inserting is switched off in both.
 */
#include "domain/accounting/ui/B_DenniDotace.h"

#include "client/FM_FiltrObdobi.h"
#include "client/FM_FiltrOsoba.h"
#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/accounting/ui/AccountListHelpers.h"
#include "domain/accounting/ui/BankUi.h"
#include "domain/persons/divisions/FM_FiltrRozdeleni.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace accountlists;

namespace {

// Configuration key of the \"Akt. den\" box: written in the list's destructor, read back in
// initializeBrowser.
const QString KeyAktualniDen = QStringLiteral("F_AktualniDen");
const QString kClosed = QStringLiteral("Nelze provádět změny! Období je již uzavřené!");

// Serves both as the list's select and, with a condition on the key appended, as its resync
// command, so a row read again has the same columns. Being an inner join, it leaves out a claim
// whose RC has no row in Osoba.
const QString kListSelect = QStringLiteral(
    "SELECT DenniDotace.*, Osoba.jmeno, Osoba.prijmeni, Osoba.titul FROM DenniDotace JOIN Osoba ON "
    "(DenniDotace.RC = Osoba.RC)");

bool isOracle(TADOConnection* c)
{
    // A null connection counts as not Oracle.
    return c && GetConnectedDatabaseType(*c) == cdtOracle;
}

// The period of a claim is the one holding the first day of its month.
bool claimInClosedPeriod(TCustomADODataSet& ds)
{
    TField* den = ds.FindField(QStringLiteral("Den"));
    // A claim without a date, or a dataset without the field or a connection, counts as lying in
    // an open period.
    if (!den || den->IsNull() || !ds.Connection())
        return false;
    const QDate day = DateOf(den->AsDateTime());
    // A claim for the 17th is looked up as the 1st of the same month, so all days of one month get
    // the same answer.
    return JeUzavreneObdobi(ds.Connection(), EncodeDateTime(QDate(day.year(), day.month(), 1)));
}

} // namespace

// ---------------------------------------------------------------- the list

TCSB_DenniDotace::TCSB_DenniDotace(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Denní dotace"));
    HelpContext = 16800;
    auto* bar = new QHBoxLayout(PanelFastFilter);
    bar->setContentsMargins(4, 2, 4, 2);
    CB_AktualniDen = box(PanelFastFilter, "CB_AktualniDen", QStringLiteral("Akt. den"));
    // The frames start with the browser as parent; adding them to the bar's layout below moves
    // them under PanelFastFilter.
    FiltrObdobi = new TFiltrObdobi_Frame(this);
    FiltrOsoba = new TFiltrOsoba_Frame(this);
    FiltrRozdeleni = new TFiltrRozdeleni_Frame(this);
    for (QWidget* w : std::initializer_list<QWidget*> { CB_AktualniDen, FiltrObdobi, FiltrOsoba, FiltrRozdeleni })
        bar->addWidget(w);
    bar->addStretch(1);
    PanelFastFilter->setVisible(true);

    // The clicked signal comes from the user's action and not from setChecked, so clearing one box
    // from the other's handler does not start a loop between the two.
    connect(CB_AktualniDen, &QCheckBox::clicked, this, [this] { bankui::RunGuarded([this] { CB_AktualniDenClick(); }); });
    // "Jen období" and "Akt. den" exclude each other.
    connect(FiltrObdobi->CB_JenObdobi, &QCheckBox::clicked, this, [this](bool checked) {
        if (checked && CB_AktualniDen->isChecked()) {
            CB_AktualniDen->setChecked(false);
            // Clearing the box by setChecked does not run CB_AktualniDenClick, so the list has to
            // be filtered again from here.
            bankui::RunGuarded([this] { refilter(); });
        }
    });
}

TCSB_DenniDotace::~TCSB_DenniDotace()
{
    // Saved only after initializeBrowser has finished; before that the box does not yet show the
    // stored choice, and writing it would replace that choice with the unchecked default. Failures
    // are swallowed, because an exception leaving a destructor would end the program.
    if (ccf && m_initialized) {
        try {
            ccf->currentSetBooleanDefault(KeyAktualniDen, CB_AktualniDen->isChecked(), false);
        } catch (...) {
        }
    }
}

TCustomADODataSet* TCSB_DenniDotace::getBrowserDataSet()
{
    if (!m_ownedQuery) {
        auto q = bankui::BrowserQuery(kListSelect);
        q->Name = QStringLiteral("Q_DenniDotace");
        // The names come from the person: the row is read again with them
        // after each post.
        q->AfterOpen.add([](TCustomADODataSet& ds) {
            // The select joins two tables; naming the unique one directs updates and deletes to
            // DenniDotace, so that deleting a claim leaves the person's row in Osoba alone.
            ds.setUniqueTable(QStringLiteral("DenniDotace"));
            if (!isOracle(ds.Connection()))
                ds.setResyncCommand(kListSelect
                    + QStringLiteral(" WHERE DenniDotace.RC = ? AND DenniDotace.OsobniCislo = ? AND "
                                     "DenniDotace.DatumNastupu = ? AND DenniDotace.Den = ?"));
        });
        m_ownedQuery = std::move(q);
    }
    return m_ownedQuery.get();
}

TBrowserFormClass TCSB_DenniDotace::getBrowserFormClass()
{
    return TBrowserFormClass::of<TForm_DenniDotace>();
}

void TCSB_DenniDotace::createDataSetFields()
{
    TAbstractClientServerBrowser::createDataSetFields();
    TCustomADODataSet* ds = mainDataSet();
    struct TCaption {
        const char* field;
        const char* caption;
        const char* format;
    };
    static const TCaption captions[] = { { "RC", "Rodné číslo", "" }, { "OSOBNICISLO", "Osobní číslo", "" },
        { "DATUMNASTUPU", "Datum nástupu", "" }, { "jmeno", "Jméno", "" }, { "prijmeni", "Příjmení", "" },
        { "titul", "Titul", "" }, { "DEN", "Datum", "dd/mm/yyyy" },
        { "narok_PocetDotaci", "Nárok - počet dotací", "" },
        { "narok_PocetDotaciUpraveny", "Nárok - počet dotací upravený", "" },
        { "pouzitUpravenyNarok", "Použít upravený nárok", "" }, { "Poznamka", "Poznámka", "" } };
    // A field the dataset does not have is skipped without an error. DEN is the one entry with a
    // display format; for the others the empty text leaves DisplayFormat untouched.
    for (const TCaption& c : captions)
        if (TField* f = ds->FindField(QString::fromLatin1(c.field))) {
            // Captions contain accented letters and are decoded as UTF-8, while the field names
            // are plain ASCII and can pass as Latin-1.
            f->setDisplayLabel(QString::fromUtf8(c.caption));
            if (*c.format)
                f->DisplayFormat = QString::fromLatin1(c.format);
        }
}

void TCSB_DenniDotace::createDBGridColumns()
{
    static const char* const fields[] = { "RC", "OSOBNICISLO", "DATUMNASTUPU", "jmeno", "prijmeni", "titul", "DEN",
        "narok_PocetDotaci", "narok_PocetDotaciUpraveny", "pouzitUpravenyNarok", "Poznamka" };
    SetCodeListColumns(DBGrid->Columns(), fields, int(std::size(fields)));
    TAbstractClientServerBrowser::createDBGridColumns();
}

void TCSB_DenniDotace::initializeBrowser()
{
    TAbstractClientServerBrowser::initializeBrowser();
    FiltrRozdeleni->SetCcf(ccf, true);
    FiltrObdobi->SetCcf(ccf, true);
    FiltrOsoba->NastavVyberOsob(false, true, periodFirstDay(), periodLastDay());
    FiltrOsoba->SetCcf(ccf, true);
    CB_AktualniDen->setChecked(ccf && ccf->currentGetBooleanDefault(KeyAktualniDen, false));
    // The two boxes are stored separately, so both may come back checked; the current day then
    // wins. The frame's click handler is called by hand because setChecked does not emit clicked.
    if (CB_AktualniDen->isChecked() && FiltrObdobi->CB_JenObdobi->isChecked()) {
        FiltrObdobi->CB_JenObdobi->setChecked(false);
        FiltrObdobi->CB_JenObdobiClick();
    }
    // Set last: a call of getStaticFilter made during the steps above still gets the access
    // condition alone, and the destructor may save the box only from here on.
    m_initialized = true;
}

void TCSB_DenniDotace::CreateCustom()
{
    TAbstractClientServerBrowser::CreateCustom();
    // Claims come only from the settlement's import.
    A_NewRecord->setEnabled(false);
    A_NewRecordFromCopy->setEnabled(false);
}

void TCSB_DenniDotace::refilter()
{
    activateCurrentFilter();
}

void TCSB_DenniDotace::CB_AktualniDenClick()
{
    // Checking the box takes \"Jen období\" off, with the frame's handler called directly for the
    // same reason as in initializeBrowser. Unchecking it skips this block, and the period frame's
    // condition applies again after the refilter.
    if (CB_AktualniDen->isChecked() && FiltrObdobi->CB_JenObdobi->isChecked()) {
        FiltrObdobi->CB_JenObdobi->setChecked(false);
        FiltrObdobi->CB_JenObdobiClick();
    }
    refilter();
}

QString TCSB_DenniDotace::getStaticFilter()
{
    // The access condition is returned even this early, so a read before the filters are ready is
    // still held to the user's groups.
    if (!m_initialized)
        return accessGroupCondition(QStringLiteral("DenniDotace"));
    const TConnectedDatabaseType db = engine();
    QStringList parts;
    parts << FiltrOsoba->GetSQLFilterText(QStringLiteral("DenniDotace.RC"));
    parts << FiltrRozdeleni->GetSQLFilterText(false, periodFirstDay(), QStringLiteral("DenniDotace"), false);
    if (CB_AktualniDen->isChecked()) {
        // The current day is a half-open range, and adding 1 to a TDateTime moves it by one day.
        // On the 5th the condition covers everything from the 5th at midnight up to, but not
        // including, the 6th at midnight, so a Den with a time part matches too.
        const TDateTime today = EncodeDateTime(DateOf(Date()));
        parts << QStringLiteral("DenniDotace.Den >= %1 AND DenniDotace.Den < %2")
                     .arg(DB_DateToSQLConst(db, false, today), DB_DateToSQLConst(db, false, today + 1));
    } else {
        parts << FiltrObdobi->GetSQLFilterText(QStringLiteral("DenniDotace.den"), QString());
    }
    // A user confined to access groups reads only their diners' claims.
    parts << accessGroupCondition(QStringLiteral("DenniDotace"));
    return joined(parts);
}

bool TCSB_DenniDotace::deleteRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    // Without an active row there is no claim to check, and the base method decides what happens.
    if (ds && ds->Active() && !ds->IsEmpty()) {
        try {
            if (claimInClosedPeriod(*ds)) {
                ErrorMsg(kClosed);
                return false;
            }
        } catch (const std::exception& e) {
            // When the check itself fails, the delete is refused as well, since it is then unknown
            // whether the period is closed.
            ShowExceptionMessage(e);
            return false;
        }
    }
    return TAbstractClientServerBrowser::deleteRecord();
}

// ---------------------------------------------------------------- the editor

TForm_DenniDotace::TForm_DenniDotace(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserHeaderForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(QStringLiteral("Denní dotace"));
    Q_Osoba = std::make_unique<TADOQuery>(QStringLiteral("Q_Osoba"));
    TMainDataModule* dm = MainDM();
    if (dm)
        Q_Osoba->setConnection(dm->Connection.get());
    // The operator that joins strings depends on the database; without the data module the
    // standard || is used. The single arg call below fills both %1 places, giving Prijmeni || ' '
    // || Jmeno.
    const QString concat = dm ? dm->SQLStrConcatOperator() : QStringLiteral("||");
    Q_Osoba->LockType = ltReadOnly;
    Q_Osoba->SQL().setText(QStringLiteral("SELECT Osoba.*, Osoba.Prijmeni %1 ' ' %1 Osoba.Jmeno AS ZamestnanecJP "
                                          "FROM Osoba WHERE Osoba.RC = :RC")
                               .arg(concat));
    // The RC parameter takes its value from the current claim behind DataSource, so the person
    // follows the row being edited.
    Q_Osoba->setDataSource(DataSource);
    DS_Osoba = std::make_unique<TDataSource>(Q_Osoba.get());

    // Creates one read-only text bound to a field. Fields of the claim use DataSource and those of
    // the person DS_Osoba, so the latter stay blank until FormShow has opened Q_Osoba.
    auto text = [](QWidget* parent, const char* name, TDataSource* source, const char* field) {
        auto* t = new TDBText(parent);
        t->setObjectName(QString::fromLatin1(name));
        t->setDataSource(source);
        t->setDataField(QString::fromLatin1(field));
        return t;
    };
    auto* header = new QHBoxLayout(HeaderPanel);
    DBT_Den = text(HeaderPanel, "DBT_Den", DataSource, "Den");
    DBT_Zamestnanec = text(HeaderPanel, "DBT_Zamestnanec", DS_Osoba.get(), "ZamestnanecJP");
    header->addWidget(DBT_Den);
    header->addSpacing(12);
    header->addWidget(DBT_Zamestnanec);
    header->addStretch(1);

    auto* form = new QFormLayout(DataPanel);
    DBT_Datum = text(DataPanel, "DBT_Datum", DataSource, "Den");
    form->addRow(QStringLiteral("Datum"), DBT_Datum);
    DBT_OsobniCislo = text(DataPanel, "DBT_OsobniCislo", DataSource, "OsobniCislo");
    form->addRow(QStringLiteral("Osobní číslo"), DBT_OsobniCislo);
    DBT_Prijmeni = text(DataPanel, "DBT_Prijmeni", DS_Osoba.get(), "Prijmeni");
    form->addRow(QStringLiteral("Příjmení"), DBT_Prijmeni);
    DBT_Jmeno = text(DataPanel, "DBT_Jmeno", DS_Osoba.get(), "Jmeno");
    form->addRow(QStringLiteral("Jméno"), DBT_Jmeno);
    DBT_Titul = text(DataPanel, "DBT_Titul", DS_Osoba.get(), "Titul");
    form->addRow(QStringLiteral("Titul"), DBT_Titul);
    DBT_DatumNastupu = text(DataPanel, "DBT_DatumNastupu", DataSource, "DatumNastupu");
    form->addRow(QStringLiteral("Datum nástupu"), DBT_DatumNastupu);

    auto* claim = new QHBoxLayout;
    claim->addWidget(new QLabel(QStringLiteral("Původní"), DataPanel));
    // The imported count is shown as plain text and cannot be edited; the edit beside it writes to
    // a separate field, so the original number survives a correction.
    DBT_Puvodni = text(DataPanel, "DBT_Puvodni", DataSource, "narok_PocetDotaci");
    claim->addWidget(DBT_Puvodni);
    claim->addWidget(new QLabel(QStringLiteral("-->"), DataPanel));
    claim->addWidget(new QLabel(QStringLiteral("Použitý"), DataPanel));
    DBE_Pouzity = new TDBEdit(DataPanel);
    DBE_Pouzity->setObjectName(QStringLiteral("DBE_Pouzity"));
    DBE_Pouzity->setDataSource(DataSource);
    DBE_Pouzity->setDataField(QStringLiteral("narok_PocetDotaciUpraveny"));
    claim->addWidget(DBE_Pouzity);
    claim->addStretch(1);
    form->addRow(QStringLiteral("Nárok na počet dotací"), claim);

    DBCB_Nemenit = new TDBCheckBox(DataPanel);
    DBCB_Nemenit->setObjectName(QStringLiteral("DBCB_Nemenit"));
    DBCB_Nemenit->setText(QStringLiteral("Neměnit"));
    // The flag is kept as 1 or 0, the same 1 that DBE_PouzityChange writes when the user types a
    // different count.
    DBCB_Nemenit->setValueChecked(QStringLiteral("1"));
    DBCB_Nemenit->setValueUnchecked(QStringLiteral("0"));
    DBCB_Nemenit->setDataSource(DataSource);
    DBCB_Nemenit->setDataField(QStringLiteral("pouzitUpravenyNarok"));
    auto* note = new QLabel(QStringLiteral("V případě zatržení již nebude zadaná hodnota měněna."), DataPanel);
    note->setWordWrap(true);
    auto* keep = new QVBoxLayout;
    keep->addWidget(DBCB_Nemenit);
    keep->addWidget(note);
    form->addRow(QString(), keep);

    DBE_Poznamka = new TDBEdit(DataPanel);
    DBE_Poznamka->setObjectName(QStringLiteral("DBE_Poznamka"));
    DBE_Poznamka->setDataSource(DataSource);
    DBE_Poznamka->setDataField(QStringLiteral("Poznamka"));
    form->addRow(QStringLiteral("Poznámka"), DBE_Poznamka);

    // After the control's own handler, which has put the row into edit.
    connect(DBE_Pouzity, &QLineEdit::textEdited, this, [this] { bankui::RunGuarded([this] { DBE_PouzityChange(); }); });
}

TForm_DenniDotace::~TForm_DenniDotace()
{
    // Unlinks the person query from the claim's source first, so it does not try to follow that
    // source while the form is being destroyed.
    Q_Osoba->setDataSource(nullptr);
}

int TForm_DenniDotace::Execute(QWidget* AOwner, TGConfigurationContainer* _ccf, TCustomADODataSet* dataSet)
{
    // The unique_ptr owns the form, so it is destroyed on return even if showing it throws. The
    // form works over the caller's dataset and opens in edit mode.
    std::unique_ptr<TForm_DenniDotace> form(TAbstractBrowserForm::Create<TForm_DenniDotace>(AOwner, _ccf, dataSet));
    return form->showBrowserForm(bfEditRecord);
}

void TForm_DenniDotace::adjustActionsAccordingToRights()
{
    // The base goes first, so that whatever it enables for the user's rights is switched off again
    // below.
    TAbstractBrowserHeaderForm::adjustActionsAccordingToRights();
    A_NewRecord->setEnabled(false);
    A_NewRecordFromCopy->setEnabled(false);
    if (A_NewRecord_F4)
        A_NewRecord_F4->setEnabled(false);
}

void TForm_DenniDotace::FormShow()
{
    TAbstractBrowserHeaderForm::FormShow();
    try {
        TWaitCursor hourglass;
        A_NewRecord->setEnabled(false);
        A_NewRecordFromCopy->setEnabled(false);
        // Opened when the form is shown and closed in FormHide, so each showing reads the person
        // afresh. Without a connection the names stay blank instead of raising an error.
        if (Q_Osoba->Connection() && !Q_Osoba->Active())
            Q_Osoba->Open();
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}

void TForm_DenniDotace::FormHide()
{
    TAbstractBrowserHeaderForm::FormHide();
    TWaitCursor hourglass;
    Q_Osoba->Close();
}

void TForm_DenniDotace::DataSourceStateChange()
{
    TAbstractBrowserHeaderForm::DataSourceStateChange();
    TCustomADODataSet* ds = mainDataSet();
    // Runs on each state change but acts only on the move into edit, so a claim of a closed period
    // can be viewed. Should the cancel below cause a further state change, the test on dsEdit
    // keeps this from repeating.
    if (ds && ds->State() == dsEdit && claimInClosedPeriod(*ds)) {
        // The edit is cancelled before the exception is thrown, so the row is not left open for a
        // later post. The caption and navigation actions are put back here because the base has
        // already reacted to the edit state.
        cancelCurrentRecord();
        setWindowTitle(originalCaption);
        updateNavigationActions();
        throw Exception(kClosed);
    }
}

// Reached through textEdited, which Qt emits for the user's typing and not for setText, so showing
// another row does not touch the flag.
void TForm_DenniDotace::DBE_PouzityChange()
{
    TCustomADODataSet* ds = mainDataSet();
    const QString typed = DBE_Pouzity->text().trimmed();
    // The row must already be in edit or insert, because a field cannot be assigned in another
    // state. An emptied edit leaves the flag as it is.
    if (!ds || typed.isEmpty() || (ds->State() != dsEdit && ds->State() != dsInsert))
        return;
    bool number = false;
    const int value = typed.toInt(&number);
    // A text that is no whole number yet (a lone minus while typing) says nothing.
    if (!number)
        return;
    // The flag is set when the typed count differs from the imported one or nothing was imported.
    // With 2 imported, typing 3 sets it to 1, while typing 2 leaves it unchanged.
    TField& imported = ds->FieldByName(QStringLiteral("Narok_PocetDotaci"));
    if (imported.IsNull() || imported.AsInteger() != value)
        ds->FieldByName(QStringLiteral("PouzitUpravenyNarok")).setAsInteger(1);
}
