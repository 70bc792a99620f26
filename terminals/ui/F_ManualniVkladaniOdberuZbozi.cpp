/*
 * Lets an operator record by hand the goods a diner took, as one row of PuvodniOdber. The base
 * form supplies the choice of person and the action buttons, and its ProvedOperaci hook leads here
 * to VlozOdberZbozi. FormShow must run first, since it sets the day and opens the goods query that
 * the insert later searches. The insert checks period, person, goods, quantity and price in that
 * order, and a failed check leaves as an exception before anything is written.
 */
#include "terminals/ui/F_ManualniVkladaniOdberuZbozi.h"

#include "database/DBUtils.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "frame/BoundSQL.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

// The goods query is only prepared here; FormShow opens it and FormHide closes it, so the list is
// read afresh each time the form is shown.
TForm_ManualniVkladaniOdberuZbozi::TForm_ManualniVkladaniOdberuZbozi(QWidget* AOwner, TDateTime ADatum,
    const QString& ARC, const QString& AOsobniCislo, TDateTime ADatumNastupu, const QString& ATypDennihoJidla)
    : TManualniOperaceForm(AOwner, ARC, AOsobniCislo, ADatumNastupu)
    , fDatum(ADatum)
    , fTypDennihoJidla(ATypDennihoJidla)
{
    setWindowTitle(_(QStringLiteral("Manuální vložení odběru zboží")));
    HeaderPanel->setText(windowTitle());
    HelpContext = 15950;

    QL_Zbozi = createDataSet<TADOQuery>(QStringLiteral("QL_Zbozi"));
    QL_Zbozi->CursorLocation = clUseClient;
    QL_Zbozi->CursorType = ctStatic;
    QL_Zbozi->LockType = ltReadOnly;
    if (TAbstractDataModule* dm = MainDataModule())
        QL_Zbozi->setConnection(dm->Connection.get());
    // Goods tied to a meal type are kept out of the list. DotovatVRefekte is not displayed, but
    // VlozOdberZbozi copies it into the new row.
    QL_Zbozi->SQL().setText(QStringLiteral(
        "SELECT Kod, Popis, DotovatVRefekte FROM Zbozi WHERE TypDennihoJidla IS NULL ORDER BY Popis"));
    m_zbozi = std::make_unique<TDataSource>(QL_Zbozi);

    DTP_Date = new TDateTimePicker(ClientPanel);
    DTP_Date->setObjectName(QStringLiteral("DTP_Date"));
    DBC_Zbozi = new TDBLookupComboBox(ClientPanel);
    DBC_Zbozi->setObjectName(QStringLiteral("DBC_Zbozi"));
    DBC_Zbozi->setListSource(m_zbozi.get());
    DBC_Zbozi->setKeyField(QStringLiteral("kod"));
    DBC_Zbozi->setListField(QStringLiteral("kod;popis"));
    // The index counts from zero within "kod;popis", so 1 makes the description the main text
    // while the code remains the key.
    DBC_Zbozi->setListFieldIndex(1);
    DBC_Zbozi->setDropDownRows(25);
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(ClientPanel);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(120);
        return e;
    };
    E_Mnozstvi = edit("E_Mnozstvi");
    E_Cena = edit("E_Cena");
    E_Poznamka = edit("E_Poznamka");

    auto* layout = new QVBoxLayout(ClientPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new QFormLayout;
    form->addRow(_(QStringLiteral("Datum")), DTP_Date);
    form->addRow(_(QStringLiteral("Zboží")), DBC_Zbozi);
    form->addRow(_(QStringLiteral("Množství")), E_Mnozstvi);
    form->addRow(_(QStringLiteral("Cena")), E_Cena);
    form->addRow(_(QStringLiteral("Poznámka")), E_Poznamka);
    layout->addLayout(form);
    layout->addStretch(1);

    A_Vlozit = addOperationAction("A_Vlozit", _(QStringLiteral("&Vložit")), QString(), QKeySequence(Qt::Key_F12), true);
    A_VlozitBezUzavreni = addOperationAction("A_VlozitBezUzavreni", _(QStringLiteral("Vložit &bez uzavření")),
        QString(), QKeySequence(Qt::Key_F11), false);
    addActionButtons(layout, { A_Vlozit, A_VlozitBezUzavreni, A_Cancel });

    // m_loading mutes the handler while FormShow puts in the starting day. Exceptions are shown
    // here because they must not pass through Qt's signal delivery.
    connect(DTP_Date, &QDateTimeEdit::dateChanged, this, [this] {
        if (m_loading)
            return;
        try {
            DTP_DateClick();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    });
}

// m_zbozi is a member and dies right after this body, while the combo is a child widget deleted
// later by the QWidget destructor. Without detaching, the combo would point to a destroyed source
// in between.
TForm_ManualniVkladaniOdberuZbozi::~TForm_ManualniVkladaniOdberuZbozi()
{
    DBC_Zbozi->setListSource(nullptr);
}

int TForm_ManualniVkladaniOdberuZbozi::Execute(QWidget* AOwner)
{
    // The zero day and empty identity mean that nothing is preset; FormShow hands the zero day to
    // VychoziDen.
    return Execute(AOwner, 0, QString(), QString(), 0, QString());
}

int TForm_ManualniVkladaniOdberuZbozi::Execute(QWidget* AOwner, TDateTime Datum, const QString& RC,
    const QString& OsobniCislo, TDateTime DatumNastupu, const QString& typDennihoJidla)
{
    TForm_ManualniVkladaniOdberuZbozi form(AOwner, Datum, RC, OsobniCislo, DatumNastupu, typDennihoJidla);
    return DialogService().execDialog(&form, mrCancel, form.windowTitle());
}

void TForm_ManualniVkladaniOdberuZbozi::FormShow()
{
    TWaitCursor hourglass;
    TManualniOperaceForm::FormShow();
    m_loading = true;
    // The signal is muted and ZmenaDne is called explicitly below, because dateChanged is not
    // emitted when the picker already holds this date. This way the day is handled exactly once in
    // either case.
    DTP_Date->setDate(DateOf(VychoziDen(fDatum)));
    m_loading = false;
    ZmenaDne(EncodeDateTime(DTP_Date->date()));
    // The picked date ends up in PuvodniOdber.DatumCasOperace, so the right to edit that field
    // decides whether the day can be changed. Without it the entry goes to the starting day.
    DTP_Date->setEnabled(PravoEditovatPole(QStringLiteral("PuvodniOdber"), QStringLiteral("DatumCasOperace")));
    QL_Zbozi->Open();
    E_Mnozstvi->setText(QStringLiteral("1"));
}

void TForm_ManualniVkladaniOdberuZbozi::FormHide()
{
    // An open drop-down is closed without accepting its highlighted row, and before the query that
    // feeds it is closed.
    if (DBC_Zbozi->ListVisible())
        DBC_Zbozi->CloseUp(false);
    QL_Zbozi->Close();
    TManualniOperaceForm::FormHide();
}

void TForm_ManualniVkladaniOdberuZbozi::DTP_DateClick()
{
    ZmenaDne(EncodeDateTime(DTP_Date->date()));
}

// A check of the person, goods, quantity or price that fails moves the focus to the field
// concerned before throwing, so the operator can correct it and repeat the action.
void TForm_ManualniVkladaniOdberuZbozi::VlozOdberZbozi()
{
    const TDateTime ted = Now();
    const TDateTime den = EncodeDateTime(DTP_Date->date());
    ZkontrolujObdobi(den, _(QStringLiteral("Na den %s nelze vložit odběr stravy, období %s je uzavřené!")));
    QString RC, OsobniCislo;
    TDateTime DatumNastupu = 0;
    if (!zvolenyZamestnanec(RC, OsobniCislo, DatumNastupu)) {
        DBLCB_Osoba->setFocus();
        throw Exception(_(QStringLiteral("Není zadána osoba!")));
    }
    const QVariant kod = DBC_Zbozi->KeyValue();
    // Locate does two jobs: it confirms that the key is still in the list, and it moves the query
    // to that row, from which Popis and DotovatVRefekte are read below.
    if (!kod.isValid() || kod.isNull() || kod.toString().isEmpty()
        || !QL_Zbozi->Locate(QStringLiteral("Kod"), kod)) {
        DBC_Zbozi->setFocus();
        throw Exception(_(QStringLiteral("Není vybrána položka zboží!")));
    }
    double mnozstvi = 0, cena = 0;
    if (!TryStrToFloat(E_Mnozstvi->text(), mnozstvi)) {
        E_Mnozstvi->setFocus();
        throw Exception(_(QStringLiteral("Špatně zadané množství! Opravte zadanou hodnotu.")));
    }
    if (!TryStrToFloat(E_Cena->text(), cena)) {
        E_Cena->setFocus();
        throw Exception(_(QStringLiteral("Špatně zadaná cena! Opravte zadanou hodnotu.")));
    }
    const TField& dotovat = QL_Zbozi->FieldByName(QStringLiteral("DotovatVRefekte"));
    // The flag is reduced to 0 or 1: NULL and 0 give 0, while 1 or any other number gives 1.
    const int jeDotovano = !dotovat.IsNull() && dotovat.AsInteger() != 0 ? 1 : 0;
    const QString popis = QL_Zbozi->FieldByName(QStringLiteral("Popis")).AsString();
    const QString poznamka = E_Poznamka->text();
    {
        TWaitCursor hourglass;
        TAbstractDataModule* dm = MainDataModule();
        const QString sql = QStringLiteral(
            "INSERT INTO PuvodniOdber (ID, DatumCasOperace, RC, OsobniCislo, DatumNastupu, Terminal, Karta, "
            "VlozenoManualne, KodZbozi, Popis, Mnozstvi, Cena, JeDotovano, Zpracovano, OdberBezObjednavky, "
            "DatumCasVlozeniZaznamu, Poznamka, Uzivatel) VALUES (:ID, :DatumCasOperace, :RC, :OsobniCislo, "
            ":DatumNastupu, :Terminal, :Karta, :VlozenoManualne, :KodZbozi, :Popis, :Mnozstvi, :Cena, :JeDotovano, "
            ":Zpracovano, :OdberBezObjednavky, :DatumCasVlozeniZaznamu, :Poznamka, :Uzivatel)");
        // The ID is known only inside the callback, so the row's values are put together there.
        InsertWithNextSerialNumber(
            *dm->Connection, QStringLiteral("PuvodniOdber"), QStringLiteral("ID"), QString(), [&](int id) {
                // The row has no terminal and no card, and is flagged as entered by hand and
                // without an order. DatumCasOperace holds the picked day at midnight, while the
                // actual time of entry goes to DatumCasVlozeniZaznamu. An empty note is stored as
                // NULL.
                const QVariantMap values {
                    { QStringLiteral("ID"), id },
                    { QStringLiteral("DatumCasOperace"), QDateTime(DTP_Date->date(), QTime(0, 0)) },
                    { QStringLiteral("RC"), RC },
                    { QStringLiteral("OsobniCislo"), OsobniCislo },
                    { QStringLiteral("DatumNastupu"), DateOf(DatumNastupu) },
                    { QStringLiteral("Terminal"), QVariant() },
                    { QStringLiteral("Karta"), QVariant() },
                    { QStringLiteral("VlozenoManualne"), 1 },
                    { QStringLiteral("KodZbozi"), kod.toString() },
                    { QStringLiteral("Popis"), popis },
                    { QStringLiteral("Mnozstvi"), mnozstvi },
                    { QStringLiteral("Cena"), cena },
                    { QStringLiteral("JeDotovano"), jeDotovano },
                    { QStringLiteral("Zpracovano"), 0 },
                    { QStringLiteral("OdberBezObjednavky"), 1 },
                    { QStringLiteral("DatumCasVlozeniZaznamu"), QDateTimeFromDateTime(ted) },
                    { QStringLiteral("Poznamka"), poznamka.isEmpty() ? QVariant() : QVariant(poznamka) },
                    { QStringLiteral("Uzivatel"), dm->userName() },
                };
                ExecuteSQL(*dm, sql, values, getDBLogSrcDescription(), true);
            });
    }
    // Reached only when the insert did not throw. The block above has ended by now, so the wait
    // cursor is gone before the message waits for the operator.
    InfoMsg(_(QStringLiteral("Záznam odberu jídla úspěšně vložen do databáze.")));
}
