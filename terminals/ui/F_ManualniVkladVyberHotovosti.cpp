/*
 * Books one deposit, withdrawal or correction on a person's account through a modal form. An
 * action goes through spust and runOperation to ProvedOperaci, which checks the entry, has
 * ZapisPohyb write the row, prints a confirmation and then settles the balance. The row is
 * committed before print and settlement, so a failure in either leaves the movement in the
 * database. m_zapsano and m_rozepsaneID remember what became of the entry on the screen, and
 * zmenaZaznamu forgets it when the entry is edited.
 */
#include "terminals/ui/F_ManualniVkladVyberHotovosti.h"

#include "client/mainDM.h"
#include "database/DBUtils.h"
#include "domain/accounting/Mgr_UctovaniStravy.h"
#include "domain/accounting/ReadQuery.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/GDatutil.h"
#include "foundation/GNumbers.h"
#include "foundation/GStrUtil.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "frame/BoundSQL.h"
#include "frame/ReportingInterface.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataErrors.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Null when there is no main module or it is of another class, so both callers, FormShow and
// TiskPotvrzeni, test the result first.
TMainDataModule* mainModule()
{
    return dynamic_cast<TMainDataModule*>(MainDataModule());
}

// The codes match those QL_TypPohybu selects and the signs Castka applies, so a new kind has to be
// considered in all three places. An unknown code gives a null string, which leaves the info label
// empty.
QString vysvetleni(int kod)
{
    switch (kod) {
    case 21:
        return _(QStringLiteral("Částka bude připsána na účet strávníka"));
    case 22:
        return _(QStringLiteral("Částka bude odečtena z účtu strávníka"));
    case 23:
        return _(QStringLiteral("Kladná částka bude připsána na účet strávníka, záporná bude odečtena"));
    default:
        return QString();
    }
}

} // namespace

TForm_ManualniVkladVyberHotovosti::TForm_ManualniVkladVyberHotovosti(
    QWidget* AOwner, const QString& ARC, const QString& AOsobniCislo, TDateTime ADatumNastupu)
    : TManualniOperaceForm(AOwner, ARC, AOsobniCislo, ADatumNastupu)
{
    setWindowTitle(_(QStringLiteral("Manuální vklad/výběr hotovosti")));
    HeaderPanel->setText(_(QStringLiteral("Manuální vklad / výběr hotovosti, bezhotovostní převod")));
    HelpContext = 15800;

    TADOConnection* c = MainDataModule() ? MainDataModule()->Connection.get() : nullptr;
    QL_TypPohybu = createDataSet<TADOQuery>(QStringLiteral("QL_TypPohybu"));
    QL_TypPohybu->CursorLocation = clUseClient;
    QL_TypPohybu->CursorType = ctStatic;
    QL_TypPohybu->LockType = ltReadOnly;
    QL_TypPohybu->setConnection(c);
    // Ordered by Kod, so the row FormShow preselects is 21 whenever the table holds it.
    QL_TypPohybu->SQL().setText(
        QStringLiteral("SELECT Kod, Popis FROM TypPohybu WHERE Kod IN (21, 22, 23) ORDER BY Kod"));
    // Its SQL text is set in ZapisPohyb, once the ID of the row to confirm is known.
    Q_Pohyb = createDataSet<TADOQuery>(QStringLiteral("Q_Pohyb"));
    Q_Pohyb->CursorLocation = clUseClient;
    Q_Pohyb->LockType = ltReadOnly;
    Q_Pohyb->setConnection(c);
    // The form owns this source, while the combo box below is handed a plain pointer to it; the
    // destructor has to part the two.
    m_typ = std::make_unique<TDataSource>(QL_TypPohybu);

    // The inputs are children of ClientPanel, so Qt deletes them with it and the form's raw
    // pointers own nothing.
    DTP_DatumPohybu = new TDateTimePicker(ClientPanel);
    DTP_DatumPohybu->setObjectName(QStringLiteral("DTP_DatumPohybu"));
    DBLCB_TypPohybu = new TDBLookupComboBox(ClientPanel);
    DBLCB_TypPohybu->setObjectName(QStringLiteral("DBLCB_TypPohybu"));
    DBLCB_TypPohybu->setListSource(m_typ.get());
    DBLCB_TypPohybu->setKeyField(QStringLiteral("Kod"));
    DBLCB_TypPohybu->setListField(QStringLiteral("Popis"));
    L_TypPohybuInfo = new QLabel(ClientPanel);
    L_TypPohybuInfo->setObjectName(QStringLiteral("L_TypPohybuInfo"));
    ME_Castka = new QLineEdit(ClientPanel);
    ME_Castka->setObjectName(QStringLiteral("ME_Castka"));
    E_Popis = new QLineEdit(ClientPanel);
    E_Popis->setObjectName(QStringLiteral("E_Popis"));
    E_Popis->setMaxLength(80);
    L_AktualniObdobiCaption = new QLabel(_(QStringLiteral("Aktuální období:")), ClientPanel);
    L_AktualniObdobiCaption->setObjectName(QStringLiteral("L_AktualniObdobiCaption"));
    L_AktualniObdobi = new QLabel(ClientPanel);
    L_AktualniObdobi->setObjectName(QStringLiteral("L_AktualniObdobi"));
    L_InfoTisk = new QLabel(_(QStringLiteral("Sestavu pro tisk potvrzení můžete zvolit v nastavení programu.")), ClientPanel);
    L_InfoTisk->setObjectName(QStringLiteral("L_InfoTisk"));
    L_InfoTisk2 = new QLabel(
        _(QStringLiteral("(menu Systém -> Nastavení -> Nastavení aplikace -> Společné nastavení -> Tisk)")), ClientPanel);
    L_InfoTisk2->setObjectName(QStringLiteral("L_InfoTisk2"));

    auto* layout = new QVBoxLayout(ClientPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new QFormLayout;
    form->addRow(_(QStringLiteral("Datum")), DTP_DatumPohybu);
    form->addRow(_(QStringLiteral("Typ pohybu")), DBLCB_TypPohybu);
    form->addRow(QString(), L_TypPohybuInfo);
    form->addRow(_(QStringLiteral("Částka")), ME_Castka);
    form->addRow(_(QStringLiteral("Popis")), E_Popis);
    form->addRow(L_AktualniObdobiCaption, L_AktualniObdobi);
    layout->addLayout(form);
    layout->addWidget(L_InfoTisk);
    layout->addWidget(L_InfoTisk2);
    layout->addStretch(1);

    // Both run through spust: the log record of an entry without closing
    // belongs to the movement's transaction.
    auto action = [this](const char* name, const QString& caption, const QKeySequence& key, bool zavrit) {
        // addAction ties the shortcut to the form itself, so the key works while this window is
        // active, wherever the focus is in it. zavrit is captured by value because the connection
        // outlives this call.
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(_(QStringLiteral("Vložit/vybrat zvolenou částku")));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, zavrit] { spust(zavrit); });
        return a;
    };
    // F12 passes true for closing and F11 false. spust stores the opposite in m_bezUzavreni, so
    // F11 is the way that adds the extra log record.
    A_OK = action("A_OK", _(QStringLiteral("&Zapsat")), QKeySequence(Qt::Key_F12), true);
    A_OKBezUzavreni = action("A_OKBezUzavreni", _(QStringLiteral("Zapsat &bez uzavření")), QKeySequence(Qt::Key_F11), false);
    addActionButtons(layout, { A_OK, A_OKBezUzavreni, A_Cancel });

    connect(DBLCB_TypPohybu, &TDBLookupControl::Click, this, [this] {
        DBLCB_TypPohybuClick();
        zmenaZaznamu();
    });
    connect(DTP_DatumPohybu, &QDateTimeEdit::dateChanged, this, [this] {
        // FormShow sets the day under m_loading and calls ZmenaDne itself, so the signal must not
        // do that work as well.
        if (m_loading)
            return;
        // Reset before the day is handled, so the entry counts as changed even if ZmenaDne throws.
        zmenaZaznamu();
        // An exception must not leave a slot and run through Qt's signal delivery, so it is shown
        // here.
        try {
            DTP_DatumPohybuClick();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    });
    connect(ME_Castka, &QLineEdit::textChanged, this, [this] { zmenaZaznamu(); });
    connect(E_Popis, &QLineEdit::textChanged, this, [this] { zmenaZaznamu(); });
    // The person is part of the entry too: without this reset a movement for somebody else would
    // be questioned as a repeat of the last one.
    connect(DBLCB_Osoba, &TDBLookupControl::Click, this, [this] { zmenaZaznamu(); });
    connect(DBLCB_Osoba_osc, &TDBLookupControl::Click, this, [this] { zmenaZaznamu(); });
}

// Members are destroyed before the QWidget base deletes its children. m_typ would therefore be
// gone while the combo box still pointed to it, so the link is cut first.
TForm_ManualniVkladVyberHotovosti::~TForm_ManualniVkladVyberHotovosti()
{
    DBLCB_TypPohybu->setListSource(nullptr);
}

int TForm_ManualniVkladVyberHotovosti::Execute(
    QWidget* AOwner, const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu)
{
    TForm_ManualniVkladVyberHotovosti form(AOwner, RC, OsobniCislo, DatumNastupu);
    return DialogService().execDialog(&form, mrCancel, form.windowTitle());
}

void TForm_ManualniVkladVyberHotovosti::FormShow()
{
    TWaitCursor hourglass;
    TManualniOperaceForm::FormShow();
    // Holds back the dateChanged handler while the picker gets its first value.
    m_loading = true;
    DTP_DatumPohybu->setDate(DateOf(VychoziDen(0)));
    m_loading = false;
    // Without the right to edit this field the day set above stands and the operator cannot change
    // it.
    DTP_DatumPohybu->setEnabled(PravoEditovatPole(QStringLiteral("PohybNaUctu"), QStringLiteral("DatumCasPohybu")));
    // Called by hand because the handler was held back; dateChanged would not come at all if the
    // picker already stood on that day.
    ZmenaDne(EncodeDateTime(DTP_DatumPohybu->date()));
    TMainDataModule* dm = mainModule();
    L_AktualniObdobi->setText(dm && dm->period && dm->period->loaded() ? dm->period->description() : QString());
    QL_TypPohybu->Open();
    if (!QL_TypPohybu->IsEmpty()) {
        QL_TypPohybu->First();
        DBLCB_TypPohybu->setKeyValue(QL_TypPohybu->FieldByName(QStringLiteral("Kod")).Value());
    }
    // Brings the info text in line with the kind preselected above, or clears it when the list is
    // empty.
    DBLCB_TypPohybuClick();
    zmenaZaznamu();
}

// An open drop-down list shows rows of QL_TypPohybu, so it is closed before the query is.
void TForm_ManualniVkladVyberHotovosti::FormHide()
{
    if (DBLCB_TypPohybu->ListVisible())
        DBLCB_TypPohybu->CloseUp(false);
    QL_TypPohybu->Close();
    TManualniOperaceForm::FormHide();
}

void TForm_ManualniVkladVyberHotovosti::DBLCB_TypPohybuClick()
{
    const QVariant kod = DBLCB_TypPohybu->KeyValue();
    L_TypPohybuInfo->setText(kod.isValid() && !kod.isNull() ? vysvetleni(kod.toInt()) : QString());
}

void TForm_ManualniVkladVyberHotovosti::DTP_DatumPohybuClick()
{
    ZmenaDne(EncodeDateTime(DTP_DatumPohybu->date()));
}

// Makes the entry count as new. With m_zapsano false ProvedOperaci does not ask about a repeat,
// and with m_rozepsaneID at 0 ZapisPohyb skips the search for an earlier row and inserts. Call it
// whenever something that defines the movement changes.
void TForm_ManualniVkladVyberHotovosti::zmenaZaznamu()
{
    m_zapsano = false;
    m_rozepsaneID = 0;
    m_rozepsanePoradi = 0;
}

// Reads the amount as it will be stored. Bad input puts the focus in the field before the
// exception is thrown, so the operator can correct it at once.
double TForm_ManualniVkladVyberHotovosti::Castka() const
{
    double castka = 0;
    try {
        castka = StrToFloatTolerant(ME_Castka->text());
    } catch (const std::exception&) {
        ME_Castka->setFocus();
        throw Exception(_(QStringLiteral("Chybně zadaná částka")));
    }
    // NaN or infinity would pass through the rounding and the sign rules below, so it is refused
    // like unreadable text.
    if (!std::isfinite(castka)) {
        ME_Castka->setFocus();
        throw Exception(_(QStringLiteral("Chybně zadaná částka")));
    }
    // Rounded once, as stored: a third decimal would stay in the balance,
    // shown nowhere.
    castka = FltRound(castka, 2);
    // The kind decides the sign, whatever was typed: -150.456 is rounded to -150.46 and becomes
    // 150.46 for kind 21, while 150.46 becomes -150.46 for kind 22. Kind 23 keeps the typed sign.
    switch (DBLCB_TypPohybu->KeyValue().toInt()) {
    case 21:
        return std::fabs(castka);
    case 22:
        return -std::fabs(castka);
    default:
        return castka;
    }
}

void TForm_ManualniVkladVyberHotovosti::spust(bool zavrit)
{
    // A press while an operation runs (from a print dialog, say) books nothing.
    if (m_probiha)
        return;
    // Set after the m_probiha test, so a refused press cannot change the flag that the running
    // write still reads in ZapisPohyb.
    m_bezUzavreni = !zavrit;
    runOperation(zavrit);
}

// Checks come first and throw before anything is written: period, person, kind, amount. Only then
// is a repeat questioned, so the operator is not asked about an entry that would be refused
// anyway.
void TForm_ManualniVkladVyberHotovosti::ProvedOperaci()
{
    const TDateTime den = EncodeDateTime(DTP_DatumPohybu->date());
    ZkontrolujObdobi(
        den, _(QStringLiteral("Na den %s nelze vložit záznam o vkladu/výběru hotovosti, období %s je uzavřené!")));
    QString RC, OsobniCislo;
    TDateTime DatumNastupu = 0;
    if (!zvolenyZamestnanec(RC, OsobniCislo, DatumNastupu)) {
        DBLCB_Osoba->setFocus();
        throw Exception(_(QStringLiteral("Není zadána osoba!")));
    }
    const QVariant typ = DBLCB_TypPohybu->KeyValue();
    if (!typ.isValid() || typ.isNull()) {
        DBLCB_TypPohybu->setFocus();
        throw Exception(_(QStringLiteral("Není zadán typ pohybu!")));
    }
    const double castka = Castka();
    // Still set when the same entry is sent again without an edit, as after F11. Declining ends
    // the operation through EAbort with nothing written.
    if (m_zapsano) {
        if (!QuestMsg(_(QStringLiteral("Tento pohyb již byl zapsán. Opravdu ho chcete zapsat znovu?")), false))
            throw EAbort();
        // Drops the ID of the row already written; otherwise ZapisPohyb would find that row and
        // take it for this entry instead of inserting a second one.
        zmenaZaznamu();
    }

    m_probiha = true;
    A_OK->setEnabled(false);
    A_OKBezUzavreni->setEnabled(false);
    // The destructor frees the form again on each way out, exceptions included. It runs at the end
    // of the method, so the actions stay disabled while the result messages are shown.
    struct Restore {
        TForm_ManualniVkladVyberHotovosti* f;
        ~Restore()
        {
            f->m_probiha = false;
            f->A_OK->setEnabled(true);
            f->A_OKBezUzavreni->setEnabled(true);
        }
    } restore { this };

    QString chybaTisku;
    QStringList chyby;
    {
        TWaitCursor hourglass;
        ZapisPohyb(castka, den);
        // Set as soon as the row is written and before print and settlement, so if either fails,
        // the next press asks before it books the amount again.
        m_zapsano = true;
        // The movement is written: a failed print must not send the operator
        // to book it again, so it is told after the outcome.
        try {
            TiskPotvrzeni(*Q_Pohyb);
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            chybaTisku = QString::fromUtf8(e.what());
        }
        // Closed whether the print succeeded or not; the settlement works on the account and does
        // not need this row.
        Q_Pohyb->Close();
        VyuctujSaldo(chyby);
    }
    // chyby holds what the settlement reported. The movement is committed in either case, so the
    // errors are offered as a list and the operation is not failed.
    if (chyby.isEmpty())
        InfoMsg(_(QStringLiteral("Záznam pohybu na účtu úspěšně vložen do databáze.")));
    else if (QuestMsg(_(QStringLiteral("Při vyúčtování salda zaměstnance došlo k chybám!")) + QLatin1Char('\r')
                 + _(QStringLiteral("Přejete si zobrazit seznam chyb?")),
                 true))
        ShowStringListViewer(_(QStringLiteral("Chyby")), chyby);
    if (!chybaTisku.isEmpty())
        ErrorMsg(_(QStringLiteral("Pohyb na účtu je zapsán, tisk potvrzení se však nezdařil:")) + QStringLiteral("\r\n")
            + chybaTisku);
}

// Writes the movement, or recognises it as written by an earlier attempt, and leaves Q_Pohyb open
// on its row for the print. castka already carries its sign and rounding from Castka.
void TForm_ManualniVkladVyberHotovosti::ZapisPohyb(double castka, TDateTime den)
{
    TAbstractDataModule* dm = MainDataModule();
    TADOConnection* c = dm->Connection.get();
    QString RC, OsobniCislo;
    TDateTime DatumNastupu = 0;
    zvolenyZamestnanec(RC, OsobniCislo, DatumNastupu);
    const int typ = DBLCB_TypPohybu->KeyValue().toInt();
    // A description of blanks becomes a null string and is stored as NULL below; other text is
    // stored as typed, outer blanks included.
    const QString popis = E_Popis->text().trimmed().isEmpty() ? QString() : E_Popis->text();
    const QDateTime datum(DateOf(den), QTime(0, 0));

    // Stays 0 until a row is known to hold this entry; 0 is what leads to the insert below.
    int id = 0;
    if (m_rozepsaneID > 0) {
        // The last commit's answer was lost: the row it took counts as
        // written when it is there as this entry would write it.
        auto q = OpenReadOnlyQuery(c,
            QStringLiteral("SELECT * FROM PohybNaUctu WHERE (ID = :ID) AND (RC = :RC) AND (OsobniCislo = :OsobniCislo) "
                           "AND (TypPohybu = :TypPohybu)"),
            { { "ID", m_rozepsaneID }, { "RC", RC }, { "OsobniCislo", OsobniCislo }, { "TypPohybu", typ } });
        // The ID alone proves nothing, as another writer may have taken it if the commit failed,
        // so day and amount are compared as well. Amounts are rounded to cents, so real
        // differences are at least 0.01 and 1e-8 absorbs just the floating-point noise. If row 501
        // holds the same 200.00, id becomes 501 and the insert is skipped.
        if (!q->IsEmpty() && DateOf(q->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime()) == DateOf(DatumNastupu)
            && DateOf(q->FieldByName(QStringLiteral("DatumCasPohybu")).AsDateTime()) == DateOf(den)
            && std::fabs(q->FieldByName(QStringLiteral("Castka")).AsFloat() - castka) < 1e-8)
            id = m_rozepsaneID;
    }
    if (id == 0) {
        const QString src = getDBLogSrcDescription();
        // The running cash number, the row and the log record stand or fall together.
        c->BeginTrans();
        try {
            id = InsertWithNextSerialNumber(*c, QStringLiteral("PohybNaUctu"), QStringLiteral("ID"), QString(), [&](int newId) {
                const int poradi
                    = getNextRecordSerialNumber(*c, QStringLiteral("PohybNaUctu"), QStringLiteral("PoradiHotovostiOperace"));
                // Noted before the INSERT and the commit, so the ID is known even if the
                // connection drops during either. A further attempt with another ID overwrites it.
                m_rozepsaneID = newId;
                m_rozepsanePoradi = poradi;
                ExecuteSQL(*dm,
                    QStringLiteral("INSERT INTO PohybNaUctu (ID, DatumCasPohybu, TypPohybu, Castka, Mnozstvi, RC, "
                                   "OsobniCislo, DatumNastupu, PopisPohybu, PoradiHotovostiOperace) VALUES (:ID, "
                                   ":DatumCasPohybu, :TypPohybu, :Castka, :Mnozstvi, :RC, :OsobniCislo, :DatumNastupu, "
                                   ":PopisPohybu, :PoradiHotovostiOperace)"),
                    { { QStringLiteral("ID"), newId }, { QStringLiteral("DatumCasPohybu"), datum },
                        { QStringLiteral("TypPohybu"), typ }, { QStringLiteral("Castka"), castka },
                        { QStringLiteral("Mnozstvi"), 1 }, { QStringLiteral("RC"), RC },
                        { QStringLiteral("OsobniCislo"), OsobniCislo },
                        { QStringLiteral("DatumNastupu"), DateOf(DatumNastupu) },
                        { QStringLiteral("PopisPohybu"), popis.isNull() ? QVariant() : QVariant(popis) },
                        { QStringLiteral("PoradiHotovostiOperace"), poradi } },
                    src, true);
                if (m_bezUzavreni)
                    dm->DBLogAddRecord(QStringLiteral("PohybNaUctu"), QStringLiteral("INSERT"),
                        _(QStringLiteral("Proběhlo vložení hotovosti bez uzavření formuláře!")), src);
            });
            c->CommitTrans();
        } catch (const std::exception& e) {
            // A failed rollback is swallowed so that the caller gets the error that started it.
            if (c->InTransaction()) {
                try {
                    c->RollbackTrans();
                } catch (...) {
                }
            }
            // A lost answer may hide a commit: the entry keeps the row it took.
            if (ErrorKindOf(e) != TDBErrorKind::ConnectionLost)
                zmenaZaznamu();
            // After a lost connection m_zapsano is still false and m_rozepsaneID is kept, so the
            // next press asks nothing and goes straight to the search above.
            throw;
        }
    }
    // Outside the try block on purpose of order: if this read fails, the row is committed and
    // m_rozepsaneID still names it, so the next press finds it and does not insert again.
    if (Q_Pohyb->Active())
        Q_Pohyb->Close();
    Q_Pohyb->SQL().setText(QStringLiteral("SELECT * FROM PohybNaUctu WHERE ID = :ID"));
    Q_Pohyb->Parameters().ParamByName(QStringLiteral("ID")).Value = id;
    Q_Pohyb->Open();
}

// Prints the row that ZapisPohyb left open. With no report named in the settings, or no reporting
// available, it returns quietly and the operation goes on.
void TForm_ManualniVkladVyberHotovosti::TiskPotvrzeni(TCustomADODataSet& pohyb)
{
    TMainDataModule* dm = mainModule();
    const QString sestava = dm && dm->settings ? dm->settings->SestavaProPotvrzeniPlatby() : QString();
    if (sestava.isEmpty())
        return;
    std::unique_ptr<IReporting> reporting = CreateReporting();
    if (!reporting)
        return;
    TGContainerPtr variables = TGConfigurationContainer::Create();
    // dm needs no test here: sestava can be non-empty only when dm was found.
    dm->addReportVariables(variables.get());
    reporting->printReportByName(QStringLiteral("TCSB_PohybNaUctu"), sestava, &pohyb, nullptr, false,
        reporting->fastReportGenerator(), variables.get(), false, -1, 1, false);
}

// Settles the chosen employment after the movement is committed, so that the new row can be
// counted. Problems are collected in chyby for ProvedOperaci to show.
void TForm_ManualniVkladVyberHotovosti::VyuctujSaldo(QStringList& chyby)
{
    QString RC, OsobniCislo;
    TDateTime DatumNastupu = 0;
    zvolenyZamestnanec(RC, OsobniCislo, DatumNastupu);
    TMgr_UctovaniStravy::Vyuctuj_PracovniPomer(MainDataModule()->Connection.get(), RC, OsobniCislo, DatumNastupu, chyby);
}
