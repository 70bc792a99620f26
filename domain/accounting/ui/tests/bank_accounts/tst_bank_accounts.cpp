// Bank accounts of organisations and employees, and the dated payment
// methods of a working relation.

#include "domain/accounting/ui/tests/BankFixture.h"

#include "domain/accounting/ui/AccountingClasses.h"
#include "domain/accounting/ui/BankAccounts.h"
#include "frame/ClassRegistry.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>

using namespace banktest;

namespace {

// Runs the bank account screens against a seeded database and checks what they store, show and
// refuse. The payment tests build a PaymentList over the one seeded working relation, enter dated
// rows through its add(), and read the resulting periods straight from the table with history(),
// so the list's own view cannot hide a wrong row. The account tests open the browser or the form
// directly and queue answers for dialogs before the step that opens them. Counts and numbers in
// the expectations rest on this seed: accounts 1 (type 0) and 2 (type 1, owned by Novák), so the
// next account is 3.
void seed(TADOConnection& c)
{
    c.Execute(QStringLiteral("INSERT INTO Banka (kod, nazev) VALUES ('0800', 'Česká spořitelna')"));
    c.Execute(QStringLiteral("INSERT INTO KonstantniSymbol (kod, popis) VALUES ('0558', 'Mzdy')"));
    c.Execute(QStringLiteral("INSERT INTO Osoba (RC, Titul, Jmeno, Prijmeni) VALUES ('8001011234', 'Ing.', 'Jan', 'Novák')"));
    c.Execute(QStringLiteral("INSERT INTO Osoba (RC, Jmeno, Prijmeni) VALUES ('8502022345', 'Eva', 'Malá')"));
    c.Execute(QStringLiteral("INSERT INTO PracovniPomer (RC, OsobniCislo, DatumNastupu, ID) VALUES (?, ?, ?, ?)"),
        { QStringLiteral("8001011234"), QStringLiteral("1"), QDate(2020, 1, 1), 1 });
    c.Execute(QStringLiteral("INSERT INTO BankovniUcet (SerioveCislo, JmenoUctu, CisloUctu, KodBanky, TypUctu) VALUES "
                             "(1, 'Firma', '19-2000145399', '0800', 0)"));
    c.Execute(QStringLiteral("INSERT INTO BankovniUcet (SerioveCislo, JmenoUctu, CisloUctu, KodBanky, TypUctu, RC, "
                             "KonstantniSymbol, VariabilniSymbol) VALUES (2, 'Novák', '123-1234567', '0800', 1, "
                             "'8001011234', '0558', '77')"));
}

// Has to be a macro, because the return must leave the test function itself when the database
// cannot be opened. It therefore fits only functions returning void, and belongs before anything
// that touches the fixture's data.
#define OPEN_OR_SKIP(f)                                                                                                \
    if (!(f).open(seed, QStringLiteral("bank_accounts")))                                                             \
        return;

// The payment list nested under the working relation, as the person form makes it.
struct PaymentList {
    // The initialisers follow the order of the members: relation is declared before source, so
    // source gets a query that already exists. The list is then created under host, with source
    // passed in as its link to the relation. The cast gives null if another class comes back.
    explicit PaymentList(Fixture& f)
        : relation(f.query(QStringLiteral("select * from PracovniPomer")))
        , source(relation.get())
    {
        extra.dataSource = &source;
        list = qobject_cast<TPlatbaStravnehoBrowser*>(TAbstractNestedBrowser::CreateNestedBrowsers(nullptr,
            f.ccf.get(), { TNestedBrowserClass::of<TPlatbaStravnehoBrowser>() }, { &extra }, &host, false, QString()));
    }
    // Runs before the members are destroyed, so the nested browser goes away while the host, the
    // data source and the query it uses still exist.
    ~PaymentList() { TAbstractNestedBrowser::DestroyNestedBrowsers(&host); }
    TCustomADODataSet* ds() { return list->mainDataSet(); }
    // Enters one row the way a user would and returns the error text, or "none" when nothing was
    // thrown. A refused row is left pending in the data set, so a caller that goes on should
    // cancel it first. The default method 3 is one that needs no bank account panel.
    QString add(int y, int m, int d, int method = 3)
    {
        return errorOf([&] {
            list->newRecord();
            ds()->FieldByName(QStringLiteral("PlatnostOd")).setAsDateTime(EncodeDate(y, m, d));
            ds()->FieldByName(QStringLiteral("ZpusobPlatby")).setAsInteger(method);
            ds()->Post();
        });
    }
    // The order of these members matters: they are destroyed from the bottom up, so source must
    // stay below the relation it points to.
    std::unique_ptr<TADOQuery> relation;
    TDataSource source;
    TBrowserExtraData extra;
    QWidget host;
    TPlatbaStravnehoBrowser* list = nullptr;
};

// Writes the stored periods as from-to pairs, oldest first and separated by spaces. An open period
// has nothing after its last dash: a closed January to February row followed by an open one reads
// "2024-01-01-2024-02-29 2024-03-01-".
QString history(Fixture& f)
{
    auto q = f.query(QStringLiteral("select PlatnostOd, PlatnostDo from ZpusobPlatbyStravneho order by PlatnostOd"));
    QStringList rows;
    for (; !q->Eof(); q->Next())
        rows << DateOf(q->Fields()[0]->AsDateTime()).toString(Qt::ISODate) + QLatin1Char('-')
                + (q->Fields()[1]->IsNull() ? QString() : DateOf(q->Fields()[1]->AsDateTime()).toString(Qt::ISODate));
    return rows.join(QLatin1Char(' '));
}

} // namespace

class TestBankAccounts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The seam is static and would outlive the test that set it. Qt Test calls cleanup after every
    // test function and data row, also when a check has failed and returned early, so a throwing
    // seam cannot reach the next test.
    void cleanup() { TPlatbaStravnehoBrowser::setChainUpdateSeam({}); }

    // The (+) is Oracle's outer join mark: accounts without an owner, such as the company's own,
    // stay in the result with empty name columns.
    void selectText()
    {
        QCOMPARE(BankovniUctySelect(true),
            QStringLiteral("select BankovniUcet.*, Osoba.Titul, Osoba.Prijmeni, Osoba.Jmeno from BankovniUcet,Osoba "
                           "where (BankovniUcet.RC = Osoba.RC(+))"));
    }

    // The second row is entered on 15 March but is expected from 1 March, so the earlier one must
    // end on the last day of February: the 29th in 2024, the 28th in 2023.
    void newRowClosesThePrevious_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("expected");
        QTest::newRow("leap") << 2024 << "2024-01-01-2024-02-29 2024-03-01-";
        QTest::newRow("common") << 2023 << "2023-01-01-2023-02-28 2023-03-01-";
    }
    void newRowClosesThePrevious()
    {
        QFETCH(int, year);
        QFETCH(QString, expected);
        Fixture f;
        OPEN_OR_SKIP(f);
        PaymentList p(f);
        QVERIFY(p.list);
        QCOMPARE(p.add(year, 1, 1), QStringLiteral("none"));
        QCOMPARE(p.add(year, 3, 15), QStringLiteral("none"));
        QCOMPARE(history(f), expected);
        // Two rows are inserted but only one update is logged: the first row has no predecessor to
        // close, and the second closes the first.
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from SYS_DB_LOG where upper(GEventType) = 'UPDATE' and "
                                         "GSrcDescription = '%1'").arg(p.list->getDBLogSrcDescription())),
            QStringLiteral("1"));
    }

    // 10 January counts as 1 January, because starts move to the first of the month. That equals
    // the start already stored, while the earliest allowed is the day after it, 2 January, which
    // is the date the message gives.
    void secondRowInAMonthIsRefused()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        PaymentList p(f);
        QCOMPARE(p.add(2024, 1, 1), QStringLiteral("none"));
        QCOMPARE(p.add(2024, 1, 10),
            QStringLiteral("Platnost od akt. záznamu musí být až od následujícího dne \"platnosti od\", posledního "
                           "záznamu !\rTzn. že hodnota platnosti musí být od data: 2.1.2024!"));
        // The refused row is still being inserted; cancelling drops it before the table is read.
        p.ds()->Cancel();
        QCOMPARE(history(f), QStringLiteral("2024-01-01-"));
    }

    // Only the newest period may go, since removing an earlier one would leave a gap in the chain.
    // The rule is checked twice: on the action, which is disabled, and on the data set, which
    // refuses a Delete that bypasses the action.
    void deleteOnlyTheLatest()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        PaymentList p(f);
        p.add(2024, 1, 1);
        p.add(2024, 3, 1);
        QVERIFY(p.ds()->Locate(QStringLiteral("PlatnostOd"), DateOf(EncodeDate(2024, 1, 1))));
        QVERIFY(!p.list->A_DeleteRecord->isEnabled());
        QCOMPARE(errorOf([&] { p.ds()->Delete(); }), QStringLiteral("Zrušit lze jen časově poslední záznam!"));
        QCOMPARE(history(f), QStringLiteral("2024-01-01-2024-02-29 2024-03-01-"));
        // The list runs from newest to oldest, so First lands on the March row.
        p.ds()->First();
        QVERIFY(p.list->A_DeleteRecord->isEnabled());
        QCOMPARE(errorOf([&] { p.ds()->Delete(); }), QStringLiteral("none"));
        // Deleting March also clears the end date of January, which becomes the open period again.
        QCOMPARE(history(f), QStringLiteral("2024-01-01-"));
    }

    // Saving or deleting a row also changes the end date of its neighbour. The seam makes that
    // second write throw, and both changes must then be undone together, or the periods would
    // overlap or break off.
    void failedChainUpdateRollsTheRowBack()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        PaymentList p(f);
        p.add(2024, 1, 1);
        TPlatbaStravnehoBrowser::setChainUpdateSeam([](const QString&) { throw Exception(QStringLiteral("disk full")); });
        QCOMPARE(p.add(2024, 3, 1),
            QStringLiteral("\rChyba při zápisu pole: \"Platnost do\" předcházejícího záznamu!\rdisk full"));
        // The March row is gone and January is still open, so neither half of the change was kept.
        QCOMPARE(history(f), QStringLiteral("2024-01-01-"));
        // The error record stays in the log although the row itself was rolled back. Its text has
        // no carriage returns and puts "Chyba" before the cause.
        QCOMPARE(f.scalar(QStringLiteral("select GComment from SYS_DB_LOG where GEventType = 'ERROR'")).contains(
                     QStringLiteral("Chyba při zápisu pole: \"Platnost do\" předcházejícího záznamu!Chyba disk full")),
            true);
        // The seam has to be lifted here, as the March row needed for the delete case would
        // otherwise fail again.
        TPlatbaStravnehoBrowser::setChainUpdateSeam({});
        p.add(2024, 3, 1);
        TPlatbaStravnehoBrowser::setChainUpdateSeam([](const QString&) { throw Exception(QStringLiteral("locked")); });
        p.ds()->First();
        QCOMPARE(errorOf([&] { p.ds()->Delete(); }),
            QStringLiteral("\rChyba při mazání pole: \"Platnost do\" posledního záznamu!\rlocked"));
        QCOMPARE(history(f), QStringLiteral("2024-01-01-2024-02-29 2024-03-01-"));
    }

    void addressFromResidence_data()
    {
        QTest::addColumn<QString>("application");
        QTest::addColumn<QString>("addressee");
        QTest::newRow("payroll") << "HOLVA"
                                 << "Ing. Jan Novák";
        QTest::newRow("none") << ""
                              << "";
    }
    // Choosing payment method 2 fills the address from the person's permanent residence, but only
    // when the application is set. The addressee is joined from title, first name and surname of
    // the relation's owner, giving "Ing. Jan Novák".
    void addressFromResidence()
    {
        QFETCH(QString, application);
        QFETCH(QString, addressee);
        Fixture f;
        OPEN_OR_SKIP(f);
        f.data().Execute(QStringLiteral("CREATE TABLE AdresaOsoby (RC VARCHAR(15), TrvaleBydliste SMALLINT, PlatnostOd "
                                        "DATE, PlatnostDo DATE, Ulice VARCHAR(40), Mesto VARCHAR(40), PSC VARCHAR(10))"));
        // Two residences follow each other: the first ended on 1 January 2001, the second starts a
        // day later and is open. Expecting Brno and not Ostrava proves that the validity dates
        // decide.
        f.data().Execute(QStringLiteral("INSERT INTO AdresaOsoby VALUES ('8001011234', 1, ?, ?, "
                                        "'Stará 1', 'Ostrava', '70030')"), { QDate(2000, 1, 1), QDate(2001, 1, 1) });
        f.data().Execute(QStringLiteral("INSERT INTO AdresaOsoby VALUES ('8001011234', 1, ?, NULL, "
                                        "'Nová 2', 'Brno', '60200')"), { QDate(2001, 1, 2) });
        // The row goes in before the list is built, because the visibility of the action is
        // checked right after that.
        if (!application.isEmpty())
            f.data().Execute(QStringLiteral("INSERT INTO SYS_DDEF (applicationID) VALUES ('%1')").arg(application));
        PaymentList p(f);
        QCOMPARE(p.list->A_NaplnitDleBydliste->isVisible(), !application.isEmpty());
        p.list->newRecord();
        p.ds()->FieldByName(QStringLiteral("ZpusobPlatby")).setAsInteger(2);
        QCOMPARE(p.ds()->FieldByName(QStringLiteral("Adresat")).AsString(), addressee);
        QCOMPARE(p.ds()->FieldByName(QStringLiteral("Mesto")).AsString(), application.isEmpty() ? "" : "Brno");
        QCOMPARE(p.ds()->FieldByName(QStringLiteral("PSC")).AsString(), application.isEmpty() ? "" : "60200");
        QCOMPARE(p.ds()->FieldByName(QStringLiteral("Ulice")).AsString(), application.isEmpty() ? "" : "Nová 2");
        p.ds()->Cancel();
    }

    void bankPanelForBankMethods()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        PaymentList p(f);
        p.list->newRecord();
        // The start date can be typed while the row is new; once posted, the column becomes
        // read-only.
        QCOMPARE(p.list->DBGrid->Columns().FindColumn(QStringLiteral("PlatnostOd"))->ReadOnly(), false);
        p.ds()->FieldByName(QStringLiteral("ZpusobPlatby")).setAsInteger(1);
        p.ds()->FieldByName(QStringLiteral("SerioveCisloUctu")).setAsInteger(2);
        p.ds()->Post();
        QCOMPARE(p.list->DBGrid->Columns().FindColumn(QStringLiteral("PlatnostOd"))->ReadOnly(), true);
        // isHidden is used because the host is never shown: isVisible would be false for its
        // children in either case.
        QVERIFY(!p.list->PanelBankovniUcet->isHidden());
        QCOMPARE(p.list->LabelCisloUctu->text(), QStringLiteral("Číslo účtu: 123-1234567"));
        QCOMPARE(p.list->LabelKodBanky->text(), QStringLiteral("Kód banky: 0800"));
        p.ds()->Edit();
        p.ds()->FieldByName(QStringLiteral("ZpusobPlatby")).setAsInteger(3);
        // The panel follows the field at once, without waiting for a post.
        QVERIFY(p.list->PanelBankovniUcet->isHidden());
        p.ds()->Cancel();
    }

    // The first browser is destroyed at the end of the inner block, so the second can know the
    // employee filter only from what was stored. The filter cuts the two seeded accounts to
    // Novák's one.
    void accountFilterIsRemembered()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        {
            std::unique_ptr<TCSB_BankovniUcty> list(
                TAbstractBrowser::Create<TCSB_BankovniUcty>(nullptr, f.ccf.get(), QString(), nullptr));
            QCOMPARE(list->mainDataSet()->RecordCount(), 2);
            list->RB_Zamestnanci->click();
            QCOMPARE(list->mainDataSet()->RecordCount(), 1);
            QCOMPARE(list->mainDataSet()->FieldByName(QStringLiteral("Prijmeni")).AsString(), QStringLiteral("Novák"));
        }
        std::unique_ptr<TCSB_BankovniUcty> again(
            TAbstractBrowser::Create<TCSB_BankovniUcty>(nullptr, f.ccf.get(), QString(), nullptr));
        QVERIFY(again->RB_Zamestnanci->isChecked());
        QCOMPARE(again->mainDataSet()->RecordCount(), 1);
        // A changed owner shows in the name columns after the post.
        TCustomADODataSet* ds = again->mainDataSet();
        ds->Edit();
        ds->FieldByName(QStringLiteral("RC")).setAsString(QStringLiteral("8502022345"));
        // The surname comes from the joined person table, not from the account row, so it must be
        // read anew after the post to turn from Novák into Malá.
        again->postCurrentRecord();
        QCOMPARE(ds->FieldByName(QStringLiteral("Prijmeni")).AsString(), QStringLiteral("Malá"));
        // A new account takes the next number.
        ds->Insert();
        ds->FieldByName(QStringLiteral("JmenoUctu")).setAsString(QStringLiteral("Nový"));
        ds->FieldByName(QStringLiteral("TypUctu")).setAsInteger(1);
        again->postCurrentRecord();
        QCOMPARE(f.scalar(QStringLiteral("select SerioveCislo from BankovniUcet where JmenoUctu = 'Nový'")),
            QStringLiteral("3"));
    }

    // The query is declared before the form and so outlives it. Account 1 is of type 0 and starts
    // with the owner and IBAN editors locked; setting the type and the foreign payment flag
    // unlocks them before any post.
    void accountFormChecksAndControls()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        auto accounts = f.query(BankovniUctySelect(false) + QStringLiteral(" where SerioveCislo = 1"));
        std::unique_ptr<TForm_BankovniUcty> form(
            TAbstractBrowserForm::Create<TForm_BankovniUcty>(nullptr, f.ccf.get(), accounts.get()));
        form->show();
        QVERIFY(form->Q_Banka->Active());
        QVERIFY(!form->DBEditRC->isEnabled());
        QVERIFY(!form->DBEditIBAN->isEnabled());
        accounts->Edit();
        accounts->FieldByName(QStringLiteral("TypUctu")).setAsInteger(1);
        accounts->FieldByName(QStringLiteral("ZahranicniPlatba")).setAsInteger(1);
        QVERIFY(form->DBEditRC->isEnabled());
        QVERIFY(form->DBEditIBAN->isEnabled());
        // The answer is queued first, because the check opens its message from within
        // CisloUctuExit.
        f.dialogs->answerMessage(mrOk);
        form->DBEditCisloUctu->setText(QStringLiteral("123-1231"));
        form->CisloUctuExit();
        QCOMPARE(f.dialogs->messages.size(), 1);
        QVERIFY(f.dialogs->messages.constFirst().text.startsWith(QStringLiteral("123-1231")));
        // An empty number is not checked: the message count stays at one.
        form->DBEditCisloUctu->clear();
        form->CisloUctuExit();
        QCOMPARE(f.dialogs->messages.size(), 1);
        f.dialogs->answerMessage(mrOk);
        // An IBAN must leave remainder 1 when divided by 97. Here the letters and check digits
        // give 123500, which leaves 19, so a second message is due.
        form->DBEditIBAN->setText(QStringLiteral("CZ0000000000000000000000"));
        form->IBANExit();
        QCOMPARE(f.dialogs->messages.size(), 2);
        QStringList captions;
        f.dialogs->answerDialog(choose(captions, QStringLiteral("RC"), QStringLiteral("8502022345")));
        QVERIFY(form->OsobaLookup());
        QCOMPARE(accounts->FieldByName(QStringLiteral("RC")).AsString(), QStringLiteral("8502022345"));
        form->B_ZrusitPrirazeni->click();
        // Removing the assignment stores null, not an empty text, so the account has no owner at
        // all.
        QVERIFY(accounts->FieldByName(QStringLiteral("RC")).IsNull());
        QCOMPARE(captions, QStringList { QStringLiteral("Volba zaměstnance k číslu účtu") });
        accounts->Cancel();
        form->hide();
        // Hiding the form closes the lookup query that showing it had opened.
        QVERIFY(!form->Q_Banka->Active());
    }

    void registeredClasses()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        TFrameClassRegistry registry;
        registerAccountingClasses(registry);
        // The factory is found by the class name as text, so the registered name must match the
        // class exactly.
        std::unique_ptr<TAbstractNonModalForm> form(
            registry.nonModalFormFactory(QStringLiteral("TCSB_BankovniUcty"))(nullptr, f.ccf.get(), QString(), nullptr));
        auto* browser = qobject_cast<TCSB_BankovniUcty*>(form.get());
        QVERIFY(browser);
        QCOMPARE(browser->windowTitle(), QStringLiteral("Bankovní účty"));
        QCOMPARE(browser->HelpContext, 1530);
        QVERIFY(registry.isRegistered(QStringLiteral("TPlatbaStravnehoBrowser")));
    }
};

QTEST_MAIN(TestBankAccounts)
#include "tst_bank_accounts.moc"
