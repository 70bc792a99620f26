// The code lists of the organisation's payments: company accounts, banks
// with their export formats, and constant symbols.

#include "domain/accounting/ui/tests/BankFixture.h"

#include "client/core/RefektaPeriod.h"
#include "client/mainDM.h"
#include "domain/accounting/ui/AccountingClasses.h"
#include "domain/accounting/ui/BankCodeLists.h"
#include "domain/testing/RefektaTestDatabase.h"
#include "foundation/ConnectionStringText.h"
#include "frame/ClassRegistry.h"
#include "frame/LookBrws.h"
#include "frame/VelAboutDialog.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

using refektatest::Engine;

namespace {

using namespace banktest;

// Checks the code lists for company accounts, banks and constant symbols, from the posted row to
// the texts, headers and dialogs shown for it. Tests seed a fresh fixture, open a browser or a
// form over a query, change fields through the data set and compare either the data set or the
// table itself. Dialogs are modal, so their answers are queued on the fixture before the key,
// click or call that opens them. The seed order matters too: KB comes before ABO and Brno before
// Praha, which lets the tests tell sorting and positioning from plain insertion order.
void seedBankCodes(TADOConnection& c)
{
    c.Execute(QStringLiteral("INSERT INTO Banka (kod, nazev) VALUES ('0800', 'Česká spořitelna')"));
    c.Execute(QStringLiteral("INSERT INTO Banka (kod, nazev) VALUES ('0100', 'Komerční banka')"));
    c.Execute(QStringLiteral("INSERT INTO Mena (KodMeny_ISO, PopisMeny) VALUES ('EUR', 'Euro')"));
    c.Execute(QStringLiteral("INSERT INTO S_TypExportuDoBanky (Kod, Popis) VALUES ('KB', 'Best KB')"));
    c.Execute(QStringLiteral("INSERT INTO S_TypExportuDoBanky (Kod, Popis) VALUES ('ABO', 'ABO formát')"));
    c.Execute(QStringLiteral("INSERT INTO Mesto (PSC, Mesto, Obec, Stat) VALUES ('60200', 'Brno', 'B1', 'CZ')"));
    c.Execute(QStringLiteral("INSERT INTO Mesto (PSC, Mesto, Obec, Stat) VALUES ('11000', 'Praha', 'P1', 'CZ')"));
}

// Leaves the calling test when the fixture does not open; being a macro, its return ends the test
// and not a helper.
#define OPEN_OR_SKIP(f)                                                                                                \
    if (!(f).open(seedBankCodes, QStringLiteral("bank_codes")))                                                       \
        return;

} // namespace

class TestBankCodes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every row leaves out exactly one of the three required columns, so a refusal can be put down
    // to that column.
    void companyAccountRequiredColumns_data()
    {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("values");
        QTest::newRow("no code") << "hotovostniUcet,popis"
                                 << "1,Pokladna";
        QTest::newRow("no description") << "kod,hotovostniUcet"
                                        << "P1,1";
        QTest::newRow("no cash flag") << "kod,popis"
                                      << "P1,Pokladna";
    }
    // Columns and values are parallel lists split at commas, so both need the same number of items
    // and no value may hold a comma itself. Any error counts as a refusal; its wording is not
    // compared.
    void companyAccountRequiredColumns()
    {
        QFETCH(QString, columns);
        QFETCH(QString, values);
        Fixture f;
        OPEN_OR_SKIP(f);
        std::unique_ptr<TFiremniUcetBrowser> list(
            TAbstractBrowser::Create<TFiremniUcetBrowser>(nullptr, f.ccf.get(), QString(), nullptr));
        TCustomADODataSet* ds = list->mainDataSet();
        ds->Insert();
        const QStringList names = columns.split(QLatin1Char(','));
        const QStringList given = values.split(QLatin1Char(','));
        for (qsizetype i = 0; i < names.size(); ++i)
            ds->FieldByName(names.at(i)).setAsString(given.at(i));
        QVERIFY(errorOf([&] { ds->Post(); }) != QStringLiteral("none"));
        // The failed post leaves the new row pending. It is cancelled before the count, which then
        // shows that nothing reached the table.
        ds->Cancel();
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from FiremniUcet")), QStringLiteral("0"));
    }

    // The rows are written by SQL before the browser opens, so its first read already has them.
    // The flag 1 must read "Ano" and 0 "Ne", and bank codes turn into bank names.
    void companyAccountListShowsTexts()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        f.data().Execute(QStringLiteral("INSERT INTO FiremniUcet (kod, hotovostniUcet, popis, kodBanky) VALUES "
                                        "('P1', 1, 'Pokladna', '0800')"));
        f.data().Execute(QStringLiteral("INSERT INTO FiremniUcet (kod, hotovostniUcet, popis, kodBanky) VALUES "
                                        "('U1', 0, 'Běžný účet', '0100')"));
        std::unique_ptr<TFiremniUcetBrowser> list(
            TAbstractBrowser::Create<TFiremniUcetBrowser>(nullptr, f.ccf.get(), QString(), nullptr));
        TCustomADODataSet* ds = list->mainDataSet();
        QVERIFY(ds->Locate(QStringLiteral("kod"), QStringLiteral("P1")));
        QCOMPARE(ds->FieldByName(QStringLiteral("HotovostniUcetLook")).AsString(), QStringLiteral("Ano"));
        QCOMPARE(ds->FieldByName(QStringLiteral("BankaLook")).AsString(), QStringLiteral("Česká spořitelna"));
        QVERIFY(ds->Locate(QStringLiteral("kod"), QStringLiteral("U1")));
        QCOMPARE(ds->FieldByName(QStringLiteral("HotovostniUcetLook")).AsString(), QStringLiteral("Ne"));
        QCOMPARE(ds->FieldByName(QStringLiteral("BankaLook")).AsString(), QStringLiteral("Komerční banka"));
        // The order of columns is part of the expectation. The raw flag and bank code are absent,
        // as their text columns stand in for them.
        QStringList shown;
        for (int i = 0; i < list->DBGrid->Columns().Count(); ++i)
            shown << list->DBGrid->Columns()[i]->FieldName();
        QCOMPARE(shown, (QStringList { "kod", "HotovostniUcetLook", "cisloUctu", "IBAN", "BankaLook", "SWIFT", "popis",
                            "mena", "serioveCisloFM" }));
    }

    // Covers two ways into a lookup, F5 in the combo box and a click on the label, and checks that
    // the chosen codes land in the account being entered.
    void companyAccountFormLookupsAndHeader()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        auto accounts = f.query(QStringLiteral("select * from FiremniUcet"));
        std::unique_ptr<TFiremniUcetFormular> form(
            TAbstractBrowserForm::Create<TFiremniUcetFormular>(nullptr, f.ccf.get(), accounts.get()));
        form->show();
        QVERIFY(form->Q_Banka->Active());
        QVERIFY(form->Q_Mena->Active());
        accounts->Insert();
        accounts->FieldByName(QStringLiteral("kod")).setAsString(QStringLiteral("U2"));
        accounts->FieldByName(QStringLiteral("popis")).setAsString(QStringLiteral("Provozní"));
        accounts->FieldByName(QStringLiteral("hotovostniUcet")).setAsInteger(0);
        accounts->FieldByName(QStringLiteral("cisloUctu")).setAsString(QStringLiteral("19-2000145399"));
        QStringList captions;
        // An answer is queued right before each lookup, so the bank dialog and the currency dialog
        // get their own choice. The captions list records the order in which they opened.
        f.dialogs->answerDialog(choose(captions, QStringLiteral("kod"), QStringLiteral("0800")));
        QTest::keyClick(form->DBLookupComboBoxBanka, Qt::Key_F5);
        f.dialogs->answerDialog(choose(captions, QStringLiteral("KodMeny_ISO"), QStringLiteral("EUR")));
        QTest::mouseClick(form->LabelMena, Qt::LeftButton);
        QCOMPARE(captions, (QStringList { "Volba bankovního ústavu", "Volba měny" }));
        QCOMPARE(accounts->FieldByName(QStringLiteral("kodBanky")).AsString(), QStringLiteral("0800"));
        QCOMPARE(accounts->FieldByName(QStringLiteral("mena")).AsString(), QStringLiteral("EUR"));
        // The header is built from the row before it is posted: description, account number and
        // the bank code just chosen, as in "Provozní - 19-2000145399/0800".
        QCOMPARE(form->HeaderText->text(), QStringLiteral("Provozní - 19-2000145399/0800"));
        accounts->Post();
        QCOMPARE(f.scalar(QStringLiteral("select kodBanky || mena from FiremniUcet where kod = 'U2'")),
            QStringLiteral("0800EUR"));
        // The lookup queries are open only while the form is shown.
        form->hide();
        QVERIFY(!form->Q_Banka->Active());
        QVERIFY(!form->Q_Mena->Active());
    }

    // Adding a record from within the bank lookup must open the full bank form. Two dialogs are
    // nested here, so the answer for the inner one is queued inside the handler of the outer one,
    // before newRecord opens it.
    void bankLookupOffersTheBankForm()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        auto accounts = f.query(QStringLiteral("select * from FiremniUcet"));
        std::unique_ptr<TFiremniUcetFormular> form(
            TAbstractBrowserForm::Create<TFiremniUcetFormular>(nullptr, f.ccf.get(), accounts.get()));
        form->show();
        accounts->Insert();
        QString opened;
        f.dialogs->answerDialog([&](QDialog* d) {
            auto* b = qobject_cast<TLookUpClientServerBrowser*>(d);
            f.dialogs->answerDialog([&](QDialog* record) {
                opened = QString::fromLatin1(record->metaObject()->className());
                return int(mrCancel);
            });
            b->newRecord();
            return int(mrCancel);
        });
        // Both dialogs are cancelled, so the lookup reports that no bank was chosen.
        QVERIFY(form->BankaLookup() == false);
        QCOMPARE(opened, QStringLiteral("TBankaFormular"));
        accounts->Cancel();
    }

    // Follows a new bank from its own page to the export page. The bank has to be stored before
    // export rows can refer to it, which is why changing the page posts it.
    void exportsOfABank()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        auto banks = f.query(QStringLiteral("select * from Banka"));
        std::unique_ptr<TBankaFormular> form(TAbstractBrowserForm::Create<TBankaFormular>(nullptr, f.ccf.get(), banks.get()));
        form->show();
        banks->Insert();
        banks->FieldByName(QStringLiteral("kod")).setAsString(QStringLiteral("2010"));
        banks->FieldByName(QStringLiteral("nazev")).setAsString(QStringLiteral("Fio banka"));
        // The page is switched as if by the user, and the form's handler is then called directly.
        form->PageControl->userChange([&] { form->PageControl->setActivePage(form->TabSheetPouzityExport); });
        form->PageControlChange();
        QCOMPARE(banks->State(), dsBrowse); // leaving the record page posted the bank
        // The nested list is looked up under the tab, where exactly one is expected after the page
        // change.
        const QList<TAbstractNestedBrowser*> nested
            = TAbstractNestedBrowser::DirectNestedBrowsers(form->TabSheetPouzityExport);
        QCOMPARE(nested.size(), 1);
        auto* exports = qobject_cast<TCSBI_PouzityTypExportuDoBanky*>(nested.constFirst());
        QVERIFY(exports);
        TCustomADODataSet* ds = exports->mainDataSet();
        QVERIFY(ds->IsEmpty());
        QCOMPARE(exports->HelpContext, 26800);
        ds->Insert();
        // The new export row takes the bank code from its master; the test fills in only the
        // format.
        QCOMPARE(ds->FieldByName(QStringLiteral("kod")).AsString(), QStringLiteral("2010"));
        ds->FieldByName(QStringLiteral("PouzityTypExportu")).setAsString(QStringLiteral("ABO"));
        ds->Post();
        // The description is available after the post, although only the code ABO was entered.
        QCOMPARE(ds->FieldByName(QStringLiteral("PopisTypuExportu")).AsString(), QStringLiteral("ABO formát"));
        // The key columns are not edited in the grid.
        for (const char* key : { "kod", "PouzityTypExportu" })
            if (TColumn* c = exports->DBGrid->Columns().FindColumn(QString::fromLatin1(key)))
                QVERIFY2(c->ReadOnly(), key);
        QCOMPARE(f.scalar(QStringLiteral("select kod || '/' || PouzityTypExportu from PouzityExportDoBanky")),
            QStringLiteral("2010/ABO"));

        // The row's own form: the bank in its header, the formats by description.
        std::unique_ptr<TForm_PouzityExportDoBanky> row(
            TAbstractBrowserForm::Create<TForm_PouzityExportDoBanky>(nullptr, f.ccf.get(), ds));
        row->show();
        QCOMPARE(row->HeaderText->text(), QStringLiteral("2010 - Fio banka"));
        QStringList offered;
        // KB was seeded first, so getting ABO before KB shows that the query sorts: "ABO formát"
        // comes before "Best KB".
        for (row->Q_TypExportu->First(); !row->Q_TypExportu->Eof(); row->Q_TypExportu->Next())
            offered << row->Q_TypExportu->FieldByName(QStringLiteral("kod")).AsString();
        QCOMPARE(offered, (QStringList { "ABO", "KB" }));
        row->hide();
        QVERIFY(!row->Q_TypExportu->Active());
    }

    // Picking a town must replace only the town and postcode of the bank. The street, BANIS and
    // name are there to show that the other fields keep their values.
    void bankTownLookup()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        f.data().Execute(QStringLiteral("UPDATE Banka SET Ulice = 'Olbrachtova 1929', Mesto = 'Praha', PSC = '11000', "
                                        "BANIS = 'X1' WHERE kod = '0800'"));
        auto banks = f.query(QStringLiteral("select * from Banka where kod = '0800'"));
        std::unique_ptr<TBankaFormular> form(TAbstractBrowserForm::Create<TBankaFormular>(nullptr, f.ccf.get(), banks.get()));
        form->show();
        QStringList captions;
        QString openedOn;
        f.dialogs->answerDialog([&](QDialog* d) {
            captions << d->windowTitle();
            auto* b = qobject_cast<TLookUpClientServerBrowser*>(d);
            // The lookup should open on the bank's present town. Brno was seeded before Praha, so
            // finding Praha means the row was located and not merely the first one inserted.
            openedOn = b->mainDataSet()->FieldByName(QStringLiteral("Mesto")).AsString();
            b->mainDataSet()->Locate(QStringLiteral("PSC"), QStringLiteral("60200"));
            b->A_OKExecute();
            return int(mrOk);
        });
        QTest::keyClick(form->DBEditPSC, Qt::Key_F5);
        QCOMPARE(captions.size(), 1);
        QCOMPARE(openedOn, QStringLiteral("Praha"));
        // The query was only being browsed, so the lookup itself has switched it to editing in
        // order to write the town.
        QCOMPARE(banks->State(), dsEdit);
        QCOMPARE(banks->FieldByName(QStringLiteral("Mesto")).AsString(), QStringLiteral("Brno"));
        QCOMPARE(banks->FieldByName(QStringLiteral("PSC")).AsString(), QStringLiteral("60200"));
        for (const auto& [field, value] : QList<std::pair<QString, QString>> {
                 { "Ulice", "Olbrachtova 1929" }, { "BANIS", "X1" }, { "nazev", "Česká spořitelna" } })
            QCOMPARE(banks->FieldByName(field).AsString(), value);
        // The button does the same.
        f.dialogs->answerDialog([&](QDialog* d) {
            captions << d->windowTitle();
            return int(mrCancel);
        });
        QCOMPARE(form->B_Mesto->toolTip(), QStringLiteral("Výběr města a PSČ"));
        // This time the dialog is cancelled; a second caption is enough to show that the button
        // opens the same lookup.
        form->B_Mesto->click();
        QCOMPARE(captions.size(), 2);
        banks->Cancel();
    }

    void bankInternet_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << ""
                               << ""
                               << "Není zadána internetová adresa stránek firmy";
        QTest::newRow("bare") << "www.banka.cz"
                              << "http://www.banka.cz"
                              << "none";
        QTest::newRow("https") << "https://banka.cz"
                               << "https://banka.cz"
                               << "none";
        QTest::newRow("file") << "file:///etc/passwd"
                              << ""
                              << "Adresu \"file:///etc/passwd\" nelze otevřít: internetová adresa musí být webová "
                                 "stránka (http nebo https).";
    }
    void bankInternet()
    {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        QFETCH(QString, error);
        Fixture f;
        OPEN_OR_SKIP(f);
        QStringList urls;
        // The replaced opener records the address and reports success, so no real web browser is
        // started.
        SetUrlOpener([&](const QUrl& url) {
            urls << url.toString();
            return true;
        });
        auto banks = f.query(QStringLiteral("select * from Banka where kod = '0800'"));
        std::unique_ptr<TBankaFormular> form(TAbstractBrowserForm::Create<TBankaFormular>(nullptr, f.ccf.get(), banks.get()));
        form->show();
        banks->Edit();
        // The empty case is stored as null, not as an empty text.
        banks->FieldByName(QStringLiteral("Internet")).setValue(address.isEmpty() ? QVariant() : QVariant(address));
        // Called directly, the handler throws, so the refusal is caught here as text.
        QCOMPARE(errorOf([&] { form->InternetClick(); }), error);
        QCOMPARE(urls, opened.isEmpty() ? QStringList() : QStringList { opened });
        // A click on the label shows the refusal instead of raising it.
        f.dialogs->messages.clear();
        f.dialogs->answerMessage(mrOk);
        QTest::mouseClick(form->LabelInternet, Qt::LeftButton);
        if (error != QStringLiteral("none")) {
            QCOMPARE(f.dialogs->messages.size(), 1);
            QCOMPARE(f.dialogs->messages.constFirst().text, error);
        }
        // An accepted address is opened twice, once by the direct call and once by the click; a
        // refused one is never opened.
        QCOMPARE(urls.size(), opened.isEmpty() ? 0 : 2);
        banks->Cancel();
    }

    // The form works on the browser's own data set, so it is declared after the list and destroyed
    // before it.
    void constantSymbols()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        std::unique_ptr<TKonstantniSymbolBrowser> list(
            TAbstractBrowser::Create<TKonstantniSymbolBrowser>(nullptr, f.ccf.get(), QString(), nullptr));
        TCustomADODataSet* ds = list->mainDataSet();
        ds->Insert();
        ds->FieldByName(QStringLiteral("kod")).setAsString(QStringLiteral("0379"));
        // A symbol without a description is refused, yet the row stays in insert mode. Filling in
        // the description and posting again is enough, with no need to enter the code a second
        // time.
        QVERIFY(errorOf([&] { ds->Post(); }) != QStringLiteral("none"));
        ds->FieldByName(QStringLiteral("popis")).setAsString(QStringLiteral("Ostatní bezhotovostní platby"));
        ds->Post();
        std::unique_ptr<TKonstantniSymbolFormular> form(
            TAbstractBrowserForm::Create<TKonstantniSymbolFormular>(nullptr, f.ccf.get(), ds));
        form->show();
        QCOMPARE(form->HeaderText->text(), QStringLiteral("KS : 0379 - Ostatní bezhotovostní platby"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Konstantní Symbol"));
        QCOMPARE(form->HelpContext, 1900);
    }

    // The first column is the class name used as the key in the registry, followed by the window
    // title and help number that its browser must carry.
    void browsersByClassName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("help");
        QTest::newRow("company accounts") << "TFiremniUcetBrowser"
                                          << "Seznam firemních účtů" << 2780;
        QTest::newRow("constant symbols") << "TKonstantniSymbolBrowser"
                                          << "Seznam konstantních symbolů" << 1900;
    }
    // Creates browsers purely from their names, as a caller without the concrete types would.
    void browsersByClassName()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(int, help);
        Fixture f;
        OPEN_OR_SKIP(f);
        TFrameClassRegistry registry;
        registerAccountingClasses(registry);
        const TNonModalFormFactory factory = registry.nonModalFormFactory(name);
        // Checked before use, since calling an empty factory would end the test with an exception.
        QVERIFY(factory);
        std::unique_ptr<TAbstractNonModalForm> form(factory(nullptr, f.ccf.get(), QString(), nullptr));
        auto* browser = qobject_cast<TAbstractBrowser*>(form.get());
        QVERIFY(browser);
        // The object must report the very name it was asked for, which would expose two classes
        // registered under swapped names.
        QCOMPARE(browser->ClassName(), name);
        QCOMPARE(browser->windowTitle(), caption);
        QCOMPARE(browser->HelpContext, help);
        // The data set is already open when the factory returns; the caller does not have to open
        // it.
        QVERIFY(browser->mainDataSet()->Active());
    }
};

QTEST_MAIN(TestBankCodes)
#include "tst_bank_codes.moc"
