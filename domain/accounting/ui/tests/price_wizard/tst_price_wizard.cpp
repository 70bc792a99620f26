/*
 * Drives the price-category wizard as a user would, against a database that is set up again for
 * each test. A test opens the category list, a category's form, the property browser nested in it
 * and the wizard over that browser's dataset, then steps with Dále and Zpět. Values go straight
 * into the wizard's property record and meal-type rule; the tests then compare fields, controls,
 * messages and table rows. The central rule is that the pages change data in memory and the tables
 * change at "Dokončit", in one go or not at all. The objects borrow from one another, so they must
 * be released from the wizard outwards.
 */
#include "../AccountingUiFixture.h"

#include "domain/accounting/CenoveKategorie.h"
#include "domain/accounting/ui/AccountingClasses.h"
#include "domain/accounting/ui/BI_VlastnostCenoveKategorie.h"
#include "domain/accounting/ui/B_CenoveKategorie.h"
#include "domain/accounting/ui/F_CenovaKategorie.h"
#include "domain/accounting/ui/F_Pruvodce_NastaveniCenoveKategorie.h"
#include "foundation/ConfigurationContainer.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

using namespace accuitest;

namespace {

using TProps = TCSBI_VlastnostCenoveKategorie_CenovaKategorie;
using TWizard = TPruvodce_NastaveniCenoveKategorie_Form;

// Expected whenever a limit is switched on while its count is null. The comparison is exact, so
// the wording must match the wizard's own text to the letter.
const QString LimitMissing
    = QStringLiteral("Počet objednávek nebo dotací musí být vyplněný, pokud je nastaveno omezení.");
// As shown: the box breaks the line where the text has '\r'.
const QString LaterStart = QStringLiteral("Platnost od akt. záznamu musí být až od následujícího dne \"platnosti od\", "
                                          "posledního záznamu !\nTzn. že hodnota platnosti musí být od data: ");

// Takes the test hook out again when the scope ends, also if an exception leaves it. A hook that
// stays in would hit the next write in the same test and keep a reference to a local counter that
// is gone.
struct SeamGuard {
    ~SeamGuard() { SetPriceCategorySeamForTests(nullptr); }
};

} // namespace

// Holds the chain of objects a test needs. The program is declared first and the wizard last, so
// even plain destruction takes the wizard down first and the program, whose factory the others
// were given, at the end.
class TestPriceWizard : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> p;
    // The category list; the form is created over this list's dataset, so the list must outlive
    // the form.
    std::unique_ptr<TCSB_CenoveKategorie> list;
    // The category's form, which contains the property browser that the wizard works on.
    std::unique_ptr<TFormMP_CenovaKategorie> form;
    // The wizard under test. It shares the property browser's dataset and therefore has to go
    // before the form.
    std::unique_ptr<TWizard> w;

    // Brings up the category's form on its property tab and returns the browser nested there, or
    // null when the category is not in the list. The pointer belongs to the form's contents and is
    // dead after the next call, which replaces the form.
    TProps* openProperties(const QString& category)
    {
        // Released in the order of dependence: the wizard uses the form's dataset and the form
        // uses the list's. Replacing the list first would leave both with a dataset that no longer
        // exists.
        w.reset();
        form.reset();
        list.reset(TAbstractBrowser::Create<TCSB_CenoveKategorie>(nullptr, p->ccf.get(), QString(), nullptr));
        if (!list->mainDataSet()->Locate(QStringLiteral("Kod"), category))
            return nullptr;
        form.reset(TAbstractBrowserForm::Create<TFormMP_CenovaKategorie>(list.get(), p->ccf.get(), list->mainDataSet()));
        form->show();
        form->PageControl->userChange([&] { form->PageControl->setCurrentWidget(form->TabSheetVlastnosti); });
        return qobject_cast<TProps*>(form->findFirstNestedBrowser(form->PanelVlastnosti));
    }
    // The wizard over the category's property rows, shown in the mode; in
    // mode 2 and 3 over the row that starts on `row`.
    TWizard* open(const QString& category, int mode, const QDate& row = {})
    {
        // The modes are 1 for a new row, 2 for a copy and 3 for an edit, the same numbers the
        // three buttons of the property browser produce. A null result means that the category or
        // the row was not found, which the callers turn into a failure with QVERIFY.
        TProps* props = openProperties(category);
        if (!props)
            return nullptr;
        // The start is stored as a date with time, so the key is built at midnight. Without a date
        // the default QDate is invalid and the cursor stays where the browser left it, which is
        // enough for mode 1.
        if (row.isValid() && !props->mainDataSet()->Locate(QStringLiteral("PlatnostOd"), QDateTime(row, QTime(0, 0))))
            return nullptr;
        w.reset(TWizard::CreateCustom(props, props->mainDataSet(), p->ccf.get()));
        // The mode has to be known before show(), because the tests read the record's state and
        // the start date as soon as the wizard is up.
        w->browserFormInitialOperation = TTypeOfBrowserFormInitialOperation(mode);
        w->show();
        // Delivers what show() may have queued, so that a test does not look at a half-prepared
        // page.
        QCoreApplication::sendPostedEvents();
        return w.get();
    }
    // The property record, shared with the browser behind the wizard.
    TCustomADODataSet* rec() { return w->mainDataSet(); }
    // The rule of the meal type now on the page. Its content changes with each step to another
    // type, so a value must be set or read while that type is current.
    TADOQuery* rule() { return w->Q_PravidlaCenoveKategorie; }
    // Changes a field the way a bound control would, so the wizard's field handlers run. Nothing
    // is posted here.
    void set(TCustomADODataSet* ds, const char* field, const QVariant& value)
    {
        // A record already being inserted or edited stays as it is; a further Edit() is needed
        // just from browse state.
        if (ds->State() != dsEdit && ds->State() != dsInsert)
            ds->Edit();
        ds->FieldByName(QString::fromLatin1(field)).setValue(value);
    }
    // Gives an invalid QVariant for null, which a test can compare with QVariant(). Where a test
    // goes on with toInt(), null and a stored 0 both read as 0.
    QVariant value(TCustomADODataSet* ds, const char* field)
    {
        const TField& f = ds->FieldByName(QString::fromLatin1(field));
        return f.IsNull() ? QVariant() : f.Value();
    }
    // Dále until the page; the meal-type page is the first type's.
    void forwardTo(int page)
    {
        // The bound ends the loop when a page refuses to be left; the caller's next comparison
        // then fails instead of the test hanging. On the wanted page already, nothing moves.
        for (int i = 0; i < 20 && w->aktualniStranka() != page; ++i)
            w->A_DaleExecute();
    }
    // Reads the code from the current row of the meal-type query, which the wizard moves along
    // with its page.
    QString mealType() { return w->Q_TypDennihoJidla->FieldByName(QStringLiteral("kod")).AsString(); }
    // Dále over the meal types until the type's page.
    void toMealType(const QString& type)
    {
        // The walk goes forward, in the order PO, OB, VE, ZB, so the wanted type must not lie
        // behind the current one. From PO to VE the loop takes two steps; for a type that does not
        // turn up it gives up after ten.
        forwardTo(TWizard::stTypJidla);
        for (int i = 0; i < 10 && mealType() != type; ++i)
            w->A_DaleExecute();
    }
    // The category's validity periods, oldest first, as "from|to". An open end leaves the second
    // part empty, as in "2020-01-01|".
    QStringList chain(const QString& category)
    {
        return p->rows(QStringLiteral("SELECT PlatnostOd, PlatnostDo FROM VlastnostCenoveKategorie WHERE "
                                      "CenovaKategorie = :p0 ORDER BY PlatnostOd"),
            { category });
    }
    // The category's stored rules, one string for each row with null as an empty part.
    // "2020-01-01|OB|1|40|||1|2" reads as calculation 1 at a fixed price of 40, no subsidy group
    // in either column, and an order limit switched on with a count of 2.
    QStringList rules(const QString& category)
    {
        return p->rows(QStringLiteral("SELECT PlatnostOd, TypDennihoJidla, PravidloVypoctuDotace, PevnaCenaJidla, "
                                      "IDDotacniSkup_OmezeniDot, IDDotacniSkup_DotaceNe, Omezit_PocetObjDen, "
                                      "MaxPocetObjNaDen FROM PravidlaCenoveKategorie WHERE CenovaKategorie = :p0 ORDER "
                                      "BY PlatnostOd, TypDennihoJidla"),
            { category });
    }
    // A snapshot of the three tables the wizard writes to, over all categories, taken before and
    // after an action to show that nothing was written. The fixed sort order makes two snapshots
    // comparable.
    QStringList everything()
    {
        QStringList all;
        for (const char* sql : { "SELECT CenovaKategorie, PlatnostOd, PlatnostDo, ZpusobUctovani, PravidloDotace FROM "
                                 "VlastnostCenoveKategorie ORDER BY 1, 2",
                 "SELECT ID, CenovaKategorie, PlatnostOd FROM DotacniSkupina ORDER BY ID",
                 "SELECT CenovaKategorie, PlatnostOd, TypDennihoJidla, PravidloVypoctuDotace, "
                 "IDDotacniSkup_OmezeniDot, MaxPocetObjNaDen FROM PravidlaCenoveKategorie ORDER BY 1, 2, 3" })
            all << p->rows(QString::fromLatin1(sql)) << QStringLiteral("--");
        return all;
    }
    // The text of the latest message box, or an empty string when none was shown, so a missing
    // message fails the comparison rather than reading past an empty list.
    QString lastMessage() const { return p->dialogs->messages.isEmpty() ? QString() : p->dialogs->messages.constLast().text; }

private slots:
    // Runs before each test and each data row, so changes to the tables do not carry over through
    // the program object.
    void init()
    {
        p = std::make_unique<Program>();
        // The registry is shared by the whole process. It is emptied and filled again before the
        // program opens, so the frame classes found by name are this module's.
        FrameClassRegistry().clear();
        registerAccountingClasses(FrameClassRegistry());
        if (!p->open())
            QSKIP("no database");
        // The fixture's group-limited rules carry no count, which the
        // meal-type page refuses; the walks need pages that can be left.
        p->c().Execute(QStringLiteral("UPDATE PravidlaCenoveKategorie SET MaxPocetDotNaDen = 1 WHERE "
                                      "Omezit_PocetDot_Skupina = 1"));
    }
    void aGroupLimitWithoutACountStopsTheWalk()
    {
        // Undoes the count that init() has just filled in, which leaves OB's group limit switched
        // on with nothing to limit by.
        p->c().Execute(QStringLiteral("UPDATE PravidlaCenoveKategorie SET MaxPocetDotNaDen = NULL"));
        QVERIFY(open(QStringLiteral("ZAL"), 3, QDate(2024, 4, 1)));
        toMealType(QStringLiteral("OB"));
        // Shows that PO could still be left; without this, a walk that stuck earlier could pass
        // for the refusal tested below.
        QCOMPARE(mealType(), QStringLiteral("OB"));
        w->A_DaleExecute();
        QCOMPARE(mealType(), QStringLiteral("OB"));
        QCOMPARE(lastMessage(), LimitMissing);
    }
    // Runs after a failed test too, so it repeats the removal of the hook. The windows go before
    // the program because they were created with its factory.
    void cleanup()
    {
        w.reset();
        form.reset();
        list.reset();
        SetPriceCategorySeamForTests(nullptr);
        p.reset();
        FrameClassRegistry().clear();
    }

    // ---- navigation

    void navigationWalksTheMealTypes()
    {
        // Mode 3 is used because an existing row needs no check of a new start date, so the walk
        // can be followed page by page.
        QVERIFY(open(QStringLiteral("ZAL"), 3, QDate(2024, 4, 1)));
        QCOMPARE(w->windowTitle(), QStringLiteral("Průvodce nastavením cenové kategorie"));
        QCOMPARE(w->HelpContext, 14600);
        QCOMPARE(w->aktualniStranka(), int(TWizard::stZpusobUctovani));
        QVERIFY(!w->B_Zpet->isVisible());
        QCOMPARE(w->B_Dale->text(), QStringLiteral("Další"));
        QVERIFY(w->B_Dale->isVisible());
        QVERIFY(!w->B_Dokoncit->isVisible());
        QVERIFY(!w->BottomPanel->isVisible());
        // Eight steps cover the whole way. The meal-type page appears four times under one page
        // number, so its entries are recorded as code and label, the others as the bare number.
        QStringList walked;
        for (int i = 0; i < 8; ++i) {
            w->A_DaleExecute();
            walked << (w->aktualniStranka() == TWizard::stTypJidla ? mealType() + QLatin1Char(':') + w->L_TypJidla->text()
                                                                   : QString::number(w->aktualniStranka()));
        }
        QCOMPARE(walked, (QStringList { "1", "2", "3", "PO:Polévka", "OB:Oběd", "VE:Večeře", "ZB:Zboží", "5" }));
        QVERIFY(w->B_Zpet->isVisible());
        QVERIFY(!w->B_Dale->isVisible());
        QVERIFY(w->B_Dokoncit->isVisible());
        QCOMPARE(w->B_Dokoncit->text(), QStringLiteral("Dokončit"));
        // Going back from the end must land on the last meal type, ZB, not on the first; the
        // position in the meal-type query is kept while the end page is shown.
        w->A_ZpetExecute();
        QCOMPARE(w->aktualniStranka(), int(TWizard::stTypJidla));
        QCOMPARE(mealType(), QStringLiteral("ZB"));
        w->A_ZpetExecute();
        QCOMPARE(mealType(), QStringLiteral("VE"));
        // Nothing was written on the way.
        QVERIFY(!p->c().InTransaction());
    }

    void withoutMealTypesTheTerminalPageLeadsToTheEnd()
    {
        QVERIFY(open(QStringLiteral("ZAL"), 3, QDate(2024, 4, 1)));
        w->Q_TypDennihoJidla->Close();
        // The condition 1 = 0 gives an empty result with the same columns, so the wizard meets a
        // database without meal types. The query is closed first, since its text is replaced.
        w->Q_TypDennihoJidla->SQL().setText(QStringLiteral("SELECT kod, popis FROM TypDennihoJidla WHERE 1 = 0"));
        w->Q_TypDennihoJidla->Open();
        forwardTo(TWizard::stStravovani);
        w->A_DaleExecute();
        QCOMPARE(w->aktualniStranka(), int(TWizard::stKonec));
        // The empty meal-type page is skipped on the way back as well.
        w->A_ZpetExecute();
        QCOMPARE(w->aktualniStranka(), int(TWizard::stStravovani));
    }

    // ---- the property record's rules

    void prepaidBillingRefusesTheDailyAmountRule()
    {
        // ZAL's April row is prepaid, so the list of subsidy rules starts without rule 3.
        QVERIFY(open(QStringLiteral("ZAL"), 3, QDate(2024, 4, 1)));
        QStringList offered;
        for (w->Q_TypPravidlaDotovani->First(); !w->Q_TypPravidlaDotovani->Eof(); w->Q_TypPravidlaDotovani->Next())
            offered << w->Q_TypPravidlaDotovani->FieldByName(QStringLiteral("Kod")).AsString();
        QCOMPARE(offered, (QStringList { "1", "2", "21", "22" }));
        // Billing afterwards clears the minimum balance and offers every rule.
        set(rec(), "MinimalniZustatek", 100.0);
        set(rec(), "ZpusobUctovani", 0);
        // A minimum balance has a meaning for prepaid accounts, so the 100 goes when billing
        // changes to 0. The list grows from four rules to five, now with rule 3.
        QCOMPARE(value(rec(), "MinimalniZustatek"), QVariant());
        QCOMPARE(w->Q_TypPravidlaDotovani->RecordCount(), 5);
        set(rec(), "PravidloDotace", 3);
        set(rec(), "DenDotace_Castka", 40.0);
        // Prepaid again: the rule 3 is cleared, the balance starts at 0.
        set(rec(), "ZpusobUctovani", 1);
        // Rule 3 is not on offer for prepaid billing, so it becomes null rather than stay as a
        // choice the list does not contain. The daily amount of 40 belonged to that rule and goes
        // with it, while the balance gets 0 and not null.
        QCOMPARE(value(rec(), "PravidloDotace"), QVariant());
        QCOMPARE(value(rec(), "MinimalniZustatek").toDouble(), 0.0);
        QCOMPARE(value(rec(), "DenDotace_Castka"), QVariant());
    }

    void aDailyLimitSwitchedOnGetsOne()
    {
        // A switch and its count move together: switching on puts 1 into an empty count, switching
        // off sets the count to null.
        QVERIFY(open(QStringLiteral("ZAL"), 3, QDate(2024, 4, 1)));
        set(rec(), "Omezit_PocetDotDenCelkem", 1);
        QCOMPARE(value(rec(), "MaxPocetDotNaDenCelkem").toInt(), 1);
        set(rec(), "Omezit_PocetDotDenCelkem", 0);
        QCOMPARE(value(rec(), "MaxPocetDotNaDenCelkem"), QVariant());
        // A number already there stays.
        set(rec(), "Omezit_PocetObjDenCelkem", 0);
        // The count is emptied first, so the 4 set next is known to come from the test and not
        // from the stored row.
        QCOMPARE(value(rec(), "MaxPocetObjNaDenCelkem"), QVariant());
        set(rec(), "MaxPocetObjNaDenCelkem", 4);
        set(rec(), "Omezit_PocetObjDenCelkem", 1);
        QCOMPARE(value(rec(), "MaxPocetObjNaDenCelkem").toInt(), 4);
    }

    void ruleThreeSwitchesTheDailySubsidyLimitOffOnTheLimitsPage()
    {
        // The limit is switched on after rule 3 is chosen, so the record holds a combination that
        // rule 3 does not allow. Reaching the limits page must turn the 1 back into 0 and lock the
        // box, or the user could not correct it there.
        QVERIFY(open(QStringLiteral("SRA"), 3, QDate(2020, 1, 1)));
        set(rec(), "PravidloDotace", 3);
        set(rec(), "Omezit_PocetDotDenCelkem", 1);
        forwardTo(TWizard::stLimity);
        QCOMPARE(value(rec(), "Omezit_PocetDotDenCelkem").toInt(), 0);
        QVERIFY(!w->DBCB_Omezit_PocetDotDenCelkem->isEnabled());
    }

    void ruleTwentyTwoClearsEveryCalculation()
    {
        QVERIFY(open(QStringLiteral("ZAL"), 3, QDate(2024, 1, 1)));
        set(rec(), "PravidloDotace", 22);
        // In this row OB is stored with a money subsidy and VE with a percentage. With rule 22
        // both read as calculation 0 with their value null, and the picker is left with a single
        // entry.
        toMealType(QStringLiteral("OB"));
        QCOMPARE(value(rule(), "PravidloVypoctuDotace").toInt(), 0);
        QCOMPARE(value(rule(), "Dotace_Castka"), QVariant());
        QCOMPARE(w->Q_PravidloVypoctuDotace->RecordCount(), 1);
        w->A_DaleExecute();
        QCOMPARE(mealType(), QStringLiteral("VE"));
        QCOMPARE(value(rule(), "PravidloVypoctuDotace").toInt(), 0);
        QCOMPARE(value(rule(), "Dotace_Procentni"), QVariant());
        // Kept in memory: the table is unchanged until "Dokončit".
        QCOMPARE(p->scalar(QStringLiteral("SELECT PravidloVypoctuDotace FROM PravidlaCenoveKategorie WHERE "
                                          "CenovaKategorie = 'ZAL' AND PlatnostOd = '2024-01-01 00:00:00' AND "
                                          "TypDennihoJidla = 'VE'"))
                     .toInt(),
            3);
    }

    // Each row names a switch, the count it needs and the page where both are checked. The two
    // subsidy limits of a meal type share one count, MaxPocetDotNaDen, so either switch alone must
    // demand it.
    void validationKeepsThePage_data()
    {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("page");
        QTest::newRow("subsidies a day") << "Omezit_PocetDotDenCelkem" << "MaxPocetDotNaDenCelkem" << int(TWizard::stLimity);
        QTest::newRow("orders a day") << "Omezit_PocetObjDenCelkem" << "MaxPocetObjNaDenCelkem" << int(TWizard::stLimity);
        QTest::newRow("subsidised meals of the type") << "Omezit_PocetDotDen" << "MaxPocetDotNaDen" << int(TWizard::stTypJidla);
        QTest::newRow("subsidies in the group") << "Omezit_PocetDot_Skupina" << "MaxPocetDotNaDen" << int(TWizard::stTypJidla);
        QTest::newRow("orders of the type") << "Omezit_PocetObjDen" << "MaxPocetObjNaDen" << int(TWizard::stTypJidla);
    }
    // A switched-on limit without a count holds the page in both directions, Dále and Zpět; a
    // count of 2 releases it.
    void validationKeepsThePage()
    {
        QFETCH(QString, limit);
        QFETCH(QString, count);
        QFETCH(int, page);
        QVERIFY(open(QStringLiteral("ZAL"), 3, QDate(2024, 4, 1)));
        forwardTo(page);
        // Daily limits live in the property record, those of a meal type in its rule. The switch
        // is set before the count because switching on fills in 1; the null that follows removes
        // it and creates the missing count.
        TCustomADODataSet* ds = page == TWizard::stLimity ? rec() : static_cast<TCustomADODataSet*>(rule());
        set(ds, limit.toLatin1().constData(), 1);
        set(ds, count.toLatin1().constData(), QVariant());
        // Kept because successive meal types share one page number: a step from PO to OB would
        // look like staying if just the page were compared.
        const QString type = page == TWizard::stTypJidla ? mealType() : QString();
        w->A_DaleExecute();
        QCOMPARE(lastMessage(), LimitMissing);
        QCOMPARE(w->aktualniStranka(), page);
        if (page == TWizard::stTypJidla)
            QCOMPARE(mealType(), type);
        w->A_ZpetExecute();
        QCOMPARE(w->aktualniStranka(), page);
        set(ds, count.toLatin1().constData(), 2);
        w->A_DaleExecute();
        QVERIFY(w->aktualniStranka() != page || mealType() != type);
    }

    // ---- the meal-type rules

    void aNewRuleAndItsHandlers()
    {
        QVERIFY(open(QStringLiteral("SRA"), 3, QDate(2020, 1, 1)));
        toMealType(QStringLiteral("VE"));
        // SRA has no stored rule for VE, which is the case that must lead to an insert.
        QVERIFY(rule()->IsEmpty());
        // Edit() on the empty rule starts a new record. The wizard fills in its key from the
        // property record and the current meal type, sets the three switches to 0 and the price
        // display to 3.
        rule()->Edit();
        QCOMPARE(rule()->State(), dsInsert);
        QCOMPARE(value(rule(), "KodTypuRozdeleni").toInt(), 10);
        QCOMPARE(value(rule(), "CenovaKategorie").toString(), QStringLiteral("SRA"));
        QCOMPARE(DateOf(rule()->FieldByName(QStringLiteral("PlatnostOd")).AsDateTime()), QDate(2020, 1, 1));
        QCOMPARE(value(rule(), "TypDennihoJidla").toString(), QStringLiteral("VE"));
        for (const char* f : { "Omezit_PocetObjDen", "Omezit_PocetDotDen", "Omezit_PocetDot_Skupina" })
            QCOMPARE(value(rule(), f).toInt(), 0);
        QCOMPARE(value(rule(), "TypZobrazeniCenObjednavek").toInt(), 3);
        // With the switch at 0 the count cannot be typed; the enabled state follows the switch
        // from here on.
        QVERIFY(!w->DBE_MaxPocetObjNaDen->isEnabled());
        // Ticking the order limit gives 1 and a count that can be typed.
        set(rule(), "Omezit_PocetObjDen", 1);
        QCOMPARE(value(rule(), "MaxPocetObjNaDen").toInt(), 1);
        QVERIFY(w->DBE_MaxPocetObjNaDen->isEnabled());
        // One subsidy limit unticks the other, keeping the count.
        set(rule(), "Omezit_PocetDotDen", 1);
        QCOMPARE(value(rule(), "MaxPocetDotNaDen").toInt(), 1);
        QVERIFY(w->DBE_MaxPocetDotNaDen->isEnabled());
        set(rule(), "Omezit_PocetDot_Skupina", 1);
        // Both subsidy limits use the same count, so they exclude each other. Changing from one to
        // the other keeps the 1, since the count is still needed.
        QCOMPARE(value(rule(), "Omezit_PocetDotDen").toInt(), 0);
        QCOMPARE(value(rule(), "MaxPocetDotNaDen").toInt(), 1);
        set(rule(), "Omezit_PocetDot_Skupina", 0);
        // Now neither subsidy limit is on, so the count has no owner and becomes null.
        QCOMPARE(value(rule(), "MaxPocetDotNaDen"), QVariant());
        QVERIFY(!w->DBE_MaxPocetDotNaDen->isEnabled());
    }

    // The calculation decides which field the single value edit is bound to: 1 the fixed price, 2
    // the amount, 3 the percentage. For 0 there is no value, so the label and field columns stay
    // empty and are not compared.
    void theValueFieldFollowsTheCalculation_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("explanation");
        QTest::newRow("0") << 0 << "" << "" << "";
        QTest::newRow("1") << 1 << "účtovaná cena =" << "PevnaCenaJidla"
                           << "[Kč] ---> je účtována pevná cena bez ohledu na cenu v jídelníčku)";
        QTest::newRow("2") << 2 << "výše dotace =" << "Dotace_Castka"
                           << "[Kč] ---> účtovaná cena = ( cena jídla - peněžní dotace )";
        QTest::newRow("3") << 3 << "výše dotace =" << "Dotace_Procentni"
                           << "[%] ---> účtovaná cena = ( cena jídla - % z ceny jídla )";
    }
    void theValueFieldFollowsTheCalculation()
    {
        QFETCH(int, kind);
        QFETCH(QString, label);
        QFETCH(QString, field);
        QFETCH(QString, explanation);
        QVERIFY(open(QStringLiteral("ZAL"), 3, QDate(2024, 4, 1)));
        toMealType(QStringLiteral("OB"));
        set(rule(), "PravidloVypoctuDotace", kind);
        // isVisibleTo() asks whether the edit would show inside the wizard. It needs the meal-type
        // page to be the current one, which is why the walk to OB comes first.
        QCOMPARE(w->DBE_Hodnota->isVisibleTo(w.get()), kind != 0);
        QCOMPARE(w->L_Vysvetleni->text(), explanation);
        if (kind != 0) {
            QCOMPARE(w->L_Hodnota->text(), label);
            QCOMPARE(w->DBE_Hodnota->DataField(), field);
        }
    }

    // Prepaid billing with rule 3 is absent because that rule is not offered there. The pattern:
    // the balance needs prepaid billing, the daily amount needs rule 3, the strict box needs rule
    // 2 or 3, and the subsidy boxes are locked by rule 3.
    void enabledStates_data()
    {
        QTest::addColumn<int>("billing");
        QTest::addColumn<int>("rule");
        // minimum balance, daily amount, strict, daily subsidy box, type subsidy boxes
        QTest::addColumn<QString>("states");
        QTest::newRow("prepaid 1") << 1 << 1 << "1 0 0 1 1";
        QTest::newRow("prepaid 2") << 1 << 2 << "1 0 1 1 1";
        QTest::newRow("prepaid 21") << 1 << 21 << "1 0 0 1 1";
        QTest::newRow("prepaid 22") << 1 << 22 << "1 0 0 1 1";
        QTest::newRow("afterwards 1") << 0 << 1 << "0 0 0 1 1";
        QTest::newRow("afterwards 2") << 0 << 2 << "0 0 1 1 1";
        QTest::newRow("afterwards 3") << 0 << 3 << "0 1 1 0 0";
        QTest::newRow("afterwards 21") << 0 << 21 << "0 0 0 1 1";
        QTest::newRow("afterwards 22") << 0 << 22 << "0 0 0 1 1";
    }
    // Billing is set before the rule, because a change of billing can clear the rule. For
    // "afterwards 3" the five controls then read 0 1 1 0 0: daily amount and strict box open, the
    // rest locked.
    void enabledStates()
    {
        QFETCH(int, billing);
        QFETCH(int, rule);
        QFETCH(QString, states);
        QVERIFY(open(QStringLiteral("SRA"), 3, QDate(2020, 1, 1)));
        set(rec(), "ZpusobUctovani", billing);
        set(rec(), "PravidloDotace", rule);
        toMealType(QStringLiteral("OB"));
        // isEnabled() does not depend on the page being shown, so controls of earlier pages can be
        // read from the meal-type page.
        auto bit = [](const QWidget* c) { return c->isEnabled() ? QStringLiteral("1") : QStringLiteral("0"); };
        const QStringList got { bit(w->DBE_MinimalniZustatek), bit(w->DBE_DenDotace_Castka),
            bit(w->DBCB_DenDotace_Striktne), bit(w->DBCB_Omezit_PocetDotDenCelkem), bit(w->DBCB_Omezit_PocetDotDen) };
        QCOMPARE(got.join(QLatin1Char(' ')), states);
        // A disabled edit shows the button face, an enabled one the window colour.
        const QPalette standard = QApplication::palette();
        for (const QWidget* e : { static_cast<const QWidget*>(w->DBE_MinimalniZustatek),
                 static_cast<const QWidget*>(w->DBE_DenDotace_Castka) })
            QCOMPARE(e->palette().color(QPalette::Base),
                e->isEnabled() ? standard.color(QPalette::Base) : standard.color(QPalette::Button));
        // The picker is locked together with the subsidy boxes: under rule 3 the daily amount
        // governs.
        QCOMPARE(w->DBLCB_TypDennihoJidla_DotaceAno->isEnabled(), rule != 3);
    }

    void theLists()
    {
        // The static lookups turn a stored number into a list position. A step that is not in the
        // list, such as 0.25, and null both give -1, which is a combo box without a selection.
        QCOMPARE(TWizard::indexZaokrouhleni(0.5), 1);
        // Off by 0.0000000001 and still found as 0.1: steps are matched with a tolerance, since
        // stored decimals need not come back bit for bit.
        QCOMPARE(TWizard::indexZaokrouhleni(0.1000000001), 2);
        QCOMPARE(TWizard::indexZaokrouhleni(0.25), -1);
        QCOMPARE(TWizard::indexZaokrouhleni(QVariant()), -1);
        QCOMPARE(TWizard::indexDoLimitu(5), 1);
        QCOMPARE(TWizard::indexDoLimitu(QVariant()), -1);
        QVERIFY(open(QStringLiteral("ZAL"), 3, QDate(2024, 4, 1)));
        set(rec(), "CastkaZaokrouhleni", 0.5);
        // From here the other direction is shown: a change of the field moves the combo box.
        QCOMPARE(w->CB_CastkaZaokrouhleni->currentText(), QStringLiteral("Na poloviny"));
        set(rec(), "CastkaZaokrouhleni", 0.1000000001);
        QCOMPARE(w->CB_CastkaZaokrouhleni->currentText(), QStringLiteral("Na desetiny"));
        set(rec(), "CastkaZaokrouhleni", 0.25);
        QCOMPARE(w->CB_CastkaZaokrouhleni->currentIndex(), -1);
        set(rec(), "Pokladna_DoLimituVse", 5);
        QCOMPARE(w->CB_DoLimituVse->currentIndex(), 1);
        // Choosing an item writes its step.
        w->CB_CastkaZaokrouhleni->setCurrentIndex(3);
        // Qt sends activated() for a choice by the user and not for setCurrentIndex(), so the test
        // sends it itself. Position 3 must write 0.01.
        emit w->CB_CastkaZaokrouhleni->activated(3);
        QCOMPARE(value(rec(), "CastkaZaokrouhleni").toDouble(), 0.01);
    }

    // ---- modes and the validity

    void modesAndTheValidity()
    {
        // No row is named: a new record does not depend on the one the cursor is on.
        QVERIFY(open(QStringLiteral("SRA"), 1));
        QCOMPARE(rec()->State(), dsInsert);
        // The proposed start is the first day of the current period, here March 2024.
        QCOMPARE(DateOf(rec()->FieldByName(QStringLiteral("PlatnostOd")).AsDateTime()), QDate(2024, 3, 1));
        QCOMPARE(value(rec(), "CenovaKategorie").toString(), QStringLiteral("SRA"));
        QVERIFY(!w->DBE_PlatnostOd->ReadOnly());
        w->A_DaleExecute();
        // The start can be edited up to the first Dále, which checks it. Afterwards it is locked,
        // so the rules entered on later pages keep the date they were made for.
        QVERIFY(w->DBE_PlatnostOd->ReadOnly());
        w->A_StornoExecute();
        QVERIFY(open(QStringLiteral("SRA"), 3, QDate(2020, 1, 1)));
        // Opening for an edit does not put the record into edit state; that happens with the first
        // change. The start is part of the row's key here and stays locked from the beginning.
        QCOMPARE(rec()->State(), dsBrowse);
        QVERIFY(w->DBE_PlatnostOd->ReadOnly());
    }

    void theFirstDaleChecksTheStart()
    {
        // ZAL's latest row starts in April, after the current period.
        QVERIFY(open(QStringLiteral("ZAL"), 1));
        // The proposed 1 March 2024 lies before the latest start, 1 April 2024. The earliest start
        // allowed is the day after that, hence 2.4.2024 in the message, and the wizard stays on
        // its first page.
        w->A_DaleExecute();
        QCOMPARE(lastMessage(), LaterStart + QStringLiteral("2.4.2024!"));
        QCOMPARE(w->aktualniStranka(), int(TWizard::stZpusobUctovani));
        // Entered as text, as a user would type it: month and year are enough, and May lies after
        // the limit.
        rec()->FieldByName(QStringLiteral("PlatnostOd")).setText(QStringLiteral("5.2024"));
        w->A_DaleExecute();
        QCOMPARE(w->aktualniStranka(), int(TWizard::stDotace));
    }

    // ---- the write at "Dokončit"

    void stornoWritesNothingAndDokoncitWritesEverything()
    {
        // The same entries are made twice, first dropped with Storno on the last page and then
        // written, so the difference in the tables comes from the way the wizard is left.
        const QStringList before = everything();
        QVERIFY(open(QStringLiteral("SRA"), 1));
        set(rec(), "ZpusobUctovani", 0);
        set(rec(), "PravidloDotace", 1);
        toMealType(QStringLiteral("OB"));
        set(rule(), "PravidloVypoctuDotace", 1);
        set(rule(), "PevnaCenaJidla", 35.0);
        forwardTo(TWizard::stKonec);
        w->A_StornoExecute();
        QCOMPARE(everything(), before);
        QCOMPARE(chain(QStringLiteral("SRA")), (QStringList { "2020-01-01|" }));

        QVERIFY(open(QStringLiteral("SRA"), 1));
        set(rec(), "ZpusobUctovani", 0);
        set(rec(), "PravidloDotace", 1);
        toMealType(QStringLiteral("OB"));
        set(rule(), "PravidloVypoctuDotace", 1);
        set(rule(), "PevnaCenaJidla", 35.0);
        // Moves from OB to VE. The switch set next creates a rule there, and its handler supplies
        // the count of 1.
        w->A_DaleExecute();
        set(rule(), "Omezit_PocetObjDen", 1);
        forwardTo(TWizard::stKonec);
        w->A_OKExecute();
        QCOMPARE(w->result(), int(mrOk));
        // Writing the new row also closes the previous one on the day before: 1 March minus one
        // day is 29 February, 2024 being a leap year.
        QCOMPARE(chain(QStringLiteral("SRA")), (QStringList { "2020-01-01|2024-02-29", "2024-03-01|" }));
        // Two rules are new. OB has the fixed price 35 and no limit; VE has no calculation but its
        // limit and count. PO and ZB were passed without a change and get no row.
        QCOMPARE(rules(QStringLiteral("SRA")),
            (QStringList { "2020-01-01|OB|1|40|||1|2", "2024-03-01|OB|1|35|||0|", "2024-03-01|VE|||||1|1" }));
        QVERIFY(!p->c().InTransaction());
    }

    void theDatabaseStaysFreeWhileThePagesAreFilled()
    {
        QVERIFY(open(QStringLiteral("SRA"), 1));
        // A connection of its own, since a write through the wizard's connection would not run
        // into a lock held by that same connection.
        TADOConnection other;
        other.setConnectionString(p->canteen->database().connectionString());
        other.Open();
        // Eight steps reach the end page; the ninth Dále is pressed there and must leave the
        // wizard where it is.
        for (int page = 0; page < 9; ++page) {
            // Puts a pending rule into memory for each meal type, the situation in which a lock
            // would be most likely to be held.
            if (w->aktualniStranka() == TWizard::stTypJidla)
                set(rule(), "Omezit_PocetObjDen", 0);
            // A second writer is not held back by the wizard.
            QCOMPARE(failureOf([&] {
                other.Execute(QStringLiteral("UPDATE Rozdeleni SET Popis = ? WHERE Kod = 'J1'"), { QString::number(page) });
            }),
                QStringLiteral("none"));
            w->A_DaleExecute();
        }
        QCOMPARE(w->aktualniStranka(), int(TWizard::stKonec));
        const QStringList before = everything();
        // The wizard is destroyed without Storno or "Dokončit"; the pending data must go with it
        // and not reach the tables.
        w.reset();
        QCOMPARE(everything(), before);
        // The handlers went with the wizard.
        TCustomADODataSet* ds = form->findFirstNestedBrowser(form->PanelVlastnosti)->mainDataSet();
        // The dataset belongs to the property browser and lives on, so the wizard must leave it in
        // browse state.
        QCOMPARE(ds->State(), dsBrowse);
        ds->Edit();
        // With the wizard's handler still attached, billing 0 would set the balance to null, as in
        // the prepaid test. The 7 stays, so the handler is gone.
        ds->FieldByName(QStringLiteral("MinimalniZustatek")).setValue(7.0);
        ds->FieldByName(QStringLiteral("ZpusobUctovani")).setValue(0);
        QCOMPARE(ds->FieldByName(QStringLiteral("MinimalniZustatek")).AsFloat(), 7.0);
        ds->Cancel();
    }

    void aFailureAtTheSecondRuleWritesNothing()
    {
        // Two rules and the property record are changed, so that the failure comes when part of
        // the writing is already done and has to be taken back.
        QVERIFY(open(QStringLiteral("ZAL"), 3, QDate(2024, 4, 1)));
        toMealType(QStringLiteral("PO"));
        set(rule(), "PravidloVypoctuDotace", 1);
        set(rule(), "PevnaCenaJidla", 12.0);
        // Steps on to OB, whose rule has calculation 1 already; setting the price is enough to
        // make it the second rule to write.
        w->A_DaleExecute();
        set(rule(), "PevnaCenaJidla", 33.0);
        set(rec(), "MaximalniDenniDotace", 80.0);
        forwardTo(TWizard::stKonec);
        const QStringList before = everything();
        int written = 0;
        {
            // The guard sits in an inner scope so that the hook is gone before the second attempt
            // below, and before the counter it refers to.
            SeamGuard guard;
            // The hook is called with the name of each step. It lets the first "rule" pass and
            // throws at the second.
            SetPriceCategorySeamForTests([&written](const char* step) {
                if (QLatin1String(step) == QLatin1String("rule") && ++written == 2)
                    throw Exception(QStringLiteral("disk plný"));
            });
            w->A_OKExecute();
        }
        QCOMPARE(lastMessage(), QStringLiteral("disk plný"));
        // The tables are as before although one rule had gone through: the whole write is rolled
        // back. Joining the lines makes a difference readable in the test's output.
        QCOMPARE(everything().join(QLatin1Char('\n')), before.join(QLatin1Char('\n')));
        QVERIFY(w->isVisible());
        QVERIFY(!p->c().InTransaction());
        // What the user entered survives the failure, so the same window can try again; the next
        // call to "Dokončit" succeeds without entering anything anew.
        QCOMPARE(value(rec(), "MaximalniDenniDotace").toDouble(), 80.0);
        w->A_OKExecute();
        QVERIFY(!w->isVisible());
        QCOMPARE(p->scalar(QStringLiteral("SELECT MaximalniDenniDotace FROM VlastnostCenoveKategorie WHERE "
                                          "CenovaKategorie = 'ZAL' AND PlatnostOd = '2024-04-01 00:00:00'"))
                     .toDouble(),
            80.0);
        // OB keeps group 2 and its order limit of 2 next to the new price of 33, so the edit did
        // not overwrite columns it had not touched.
        QCOMPARE(rules(QStringLiteral("ZAL")).filter(QStringLiteral("2024-04-01")),
            (QStringList { "2024-04-01|OB|1|33|2||1|2", "2024-04-01|PO|1|12|||0|" }));
    }

    void aNewerRowMeanwhileRefusesTheWrite()
    {
        QVERIFY(open(QStringLiteral("SRA"), 1));
        // At this point SRA's latest row starts in 2020, so the proposed 1 March 2024 passes the
        // check on the first page.
        forwardTo(TWizard::stKonec);
        TADOConnection other;
        other.setConnectionString(p->canteen->database().connectionString());
        other.Open();
        // A second user adds a row starting 1 April 2024 while the wizard is open. The first
        // page's check is out of date by now, so it must be repeated at the write.
        other.Execute(QStringLiteral("INSERT INTO VlastnostCenoveKategorie (KodTypuRozdeleni, CenovaKategorie, "
                                     "PlatnostOd, ZpusobUctovani, PravidloDotace) VALUES (10, 'SRA', "
                                     "'2024-04-01 00:00:00', 0, 1)"));
        // Taken after the other user's insert, so that the row is part of the expected state.
        const QStringList before = everything();
        w->A_OKExecute();
        QCOMPARE(lastMessage(), LaterStart + QStringLiteral("2.4.2024!"));
        QCOMPARE(everything(), before);
        QVERIFY(w->isVisible());
    }

    void theCopyOfAnOldRow()
    {
        // The period must be set before the wizard opens, because the copy's start is taken from
        // it: March 2014 gives 1 March 2014.
        gPeriodMonth = QDate(2014, 3, 1);
        TCanteenFixture& f = *p->canteen;
        f.insert(QStringLiteral("Rozdeleni"),
            { { "KodTypuRozdeleni", 10 }, { "Kod", QStringLiteral("K2") }, { "Popis", QStringLiteral("Kategorie 2") },
                { "DatumVytvoreni", QDate(2013, 1, 1) } });
        f.insert(QStringLiteral("VlastnostCenoveKategorie"),
            { { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", QStringLiteral("K2") }, { "PlatnostOd", QDate(2013, 1, 1) },
                { "ZpusobUctovani", 0 }, { "PravidloDotace", 1 } });
        // Two groups with a gap between their numbers, to show that the copies keep the gap.
        for (int id : { 5, 7 })
            f.insert(QStringLiteral("DotacniSkupina"),
                { { "ID", id }, { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", QStringLiteral("K2") },
                    { "PlatnostOd", QDate(2013, 1, 1) }, { "kod", QStringLiteral("G%1").arg(id) } });
        // A group of another category with a higher number. It shows that new numbers have to be
        // free in the whole table and not just within K2.
        f.insert(QStringLiteral("DotacniSkupina"),
            { { "ID", 40 }, { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", QStringLiteral("ZAL") },
                { "PlatnostOd", QDate(2024, 4, 1) }, { "kod", QStringLiteral("G40") } });
        // Both rules refer to group 5, a reference that has to lead to the copied group
        // afterwards.
        for (const char* type : { "PO", "OB" })
            f.insert(QStringLiteral("PravidlaCenoveKategorie"),
                { { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", QStringLiteral("K2") },
                    { "PlatnostOd", QDate(2013, 1, 1) }, { "TypDennihoJidla", QString::fromLatin1(type) },
                    { "PravidloVypoctuDotace", 0 }, { "IDDotacniSkup_OmezeniDot", 5 }, { "Omezit_PocetObjDen", 0 },
                    { "TypZobrazeniCenObjednavek", 3 } });
        QVERIFY(open(QStringLiteral("K2"), 2, QDate(2013, 1, 1)));
        QVERIFY(w->RezimKopie);
        // The copy remembers the start of its source, which is needed to find the source's rules
        // and groups while the new row is not in the tables.
        QCOMPARE(DateOf(w->PuvodniDatumOd), QDate(2013, 1, 1));
        QCOMPARE(DateOf(rec()->FieldByName(QStringLiteral("PlatnostOd")).AsDateTime()), QDate(2014, 3, 1));
        // The copy is open-ended, whatever the source's end.
        QVERIFY(rec()->FieldByName(QStringLiteral("PlatnostDo")).IsNull());
        // The pages show the source's rules and groups.
        toMealType(QStringLiteral("OB"));
        QVERIFY(!rule()->IsEmpty());
        // Groups 5 and 7 of the source. Their copies do not exist yet, so the pages work with the
        // old numbers.
        QCOMPARE(w->Q_DotSkupNe->RecordCount(), 2);
        set(rule(), "IDDotacniSkup_DotaceNe", 7);
        forwardTo(TWizard::stKonec);
        w->A_OKExecute();
        QCOMPARE(w->result(), int(mrOk));
        // The source is closed the day before the copy starts: 28 February 2014, not a leap year.
        QCOMPARE(chain(QStringLiteral("K2")), (QStringList { "2013-01-01|2014-02-28", "2014-03-01|" }));
        // The copies start right above 40: 5 becomes 41 and 7 becomes 43, both moved by 36.
        QCOMPARE(p->rows(QStringLiteral("SELECT ID, kod FROM DotacniSkupina WHERE CenovaKategorie = 'K2' AND "
                                        "PlatnostOd = '2014-03-01 00:00:00' ORDER BY ID")),
            (QStringList { "41|G5", "43|G7" }));
        // References follow the same shift: the limiting group 5 is now 41 in both rules, and the
        // 7 chosen on OB's page is 43. PO had no second group, and null stays null.
        QCOMPARE(rules(QStringLiteral("K2")).filter(QStringLiteral("2014-03-01")),
            (QStringList { "2014-03-01|OB|0||41|43|0|", "2014-03-01|PO|0||41||0|" }));
    }

    // ---- the property browser's buttons

    void theButtonsOpenTheWizardInTheirModes()
    {
        TProps* props = openProperties(QStringLiteral("ZAL"));
        QVERIFY(props);
        QList<int> modes;
        QStringList titles;
        // Stands in for the user: it notes the title and the mode and then cancels. A dialog of
        // another class is recorded as -1, which makes the comparison of modes fail.
        auto answer = [&](QDialog* d) {
            auto* wizard = qobject_cast<TWizard*>(d);
            titles << d->windowTitle();
            modes << (wizard ? int(wizard->browserFormInitialOperation) : -1);
            return int(mrCancel);
        };
        for (QAction* a : { props->A_NewRecord, props->A_NewRecordFromCopy, props->A_EditRecord }) {
            QVERIFY(a->isVisible());
            QVERIFY(a->isEnabled());
            // The answer must be ready before the trigger, since the button opens its dialog
            // within that call.
            p->dialogs->answerDialog(answer);
            a->trigger();
        }
        QCOMPARE(modes, (QList<int> { 1, 2, 3 }));
        QCOMPARE(titles.size(), 3);
        // Three cancelled dialogs leave the two rows as they were; neither the new record nor the
        // copy stays behind in the shared dataset.
        QCOMPARE(props->mainDataSet()->RecordCount(), 2);
        // New and copy both insert a row, so they depend on the insert right; editing has its own
        // right and stays available until that is taken away too.
        p->security->noInsert << QStringLiteral("VlastnostCenoveKategorie");
        props->updateControls();
        QVERIFY(!props->A_NewRecord->isEnabled());
        QVERIFY(!props->A_NewRecordFromCopy->isEnabled());
        QVERIFY(props->A_EditRecord->isEnabled());
        p->security->noEdit << QStringLiteral("VlastnostCenoveKategorie");
        props->updateControls();
        QVERIFY(!props->A_EditRecord->isEnabled());
    }

    void theRulePickerShowsTheStoredRule()
    {
        // The picker must show the stored calculation on entering the page and again after each
        // step, though PO and OB have the same one; VE, with another text, shows that the display
        // really follows the rule.
        QVERIFY(open(QStringLiteral("ZAL"), 3, QDate(2024, 1, 1)));
        toMealType(QStringLiteral("PO"));
        QCOMPARE(w->DBLCB_PravidloVypoctuDotace->Text(), QStringLiteral("Peněžní dotace"));
        w->A_DaleExecute();
        QCOMPARE(mealType(), QStringLiteral("OB"));
        QCOMPARE(w->DBLCB_PravidloVypoctuDotace->Text(), QStringLiteral("Peněžní dotace"));
        w->A_DaleExecute();
        QCOMPARE(w->DBLCB_PravidloVypoctuDotace->Text(), QStringLiteral("Procentní dotace"));
    }

    void screenshotOfAMealTypePage()
    {
        const QString target = qEnvironmentVariable("REFEKTA_SCREENSHOT_DIR");
        // Skipped unless a target directory is given, so an ordinary run writes no files.
        if (target.isEmpty())
            QSKIP("REFEKTA_SCREENSHOT_DIR is not set");
        QVERIFY(open(QStringLiteral("ZAL"), 3, QDate(2024, 1, 1)));
        toMealType(QStringLiteral("PO"));
        // A fixed size keeps pictures from different runs comparable. The events are processed
        // before the grab so that the new layout is in it.
        w->resize(760, 560);
        QCoreApplication::processEvents();
        // save() returns false when the file cannot be written, for instance if the directory does
        // not exist, and the test then fails.
        QVERIFY(w->grab().save(target + QStringLiteral("/price_wizard_meal_type.png")));
    }
};

// Supplies main() with an application object, which the widgets need. The class with Q_OBJECT is
// declared in a source file, so the generated moc code has to be included below it.
QTEST_MAIN(TestPriceWizard)
#include "tst_price_wizard.moc"
