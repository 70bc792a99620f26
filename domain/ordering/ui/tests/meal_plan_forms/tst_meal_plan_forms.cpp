// The meal plan list and the plan form with its grid of cycle days and meal
// types on the canteen fixture.
#include "../OrderingUiFixture.h"

#include "client/mainWin.h"
#include "domain/ordering/ui/F_StravovaciPlan.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace orderinguitest;

namespace {

// The item rights that a case takes away.
class ItemRights : public FakeSecurity {
public:
    using FakeSecurity::FakeSecurity;
    // Both rights are granted until a case sets a flag. The flags are read at each call, so a
    // change after start() takes effect.
    bool noInsert = false, noDelete = false;
    bool getRightTableInsert(const QString& t) const override
    {
        // Tables other than the item table are always allowed, whatever the base class would say;
        // the name is compared without regard to case.
        return !(noInsert && t.compare(QLatin1String("PolozkaStravovacihoPlanu"), Qt::CaseInsensitive) == 0);
    }
    bool getRightTableDelete(const QString& t) const override
    {
        return !(noDelete && t.compare(QLatin1String("PolozkaStravovacihoPlanu"), Qt::CaseInsensitive) == 0);
    }
};

// One plan for each kind: Typ 0 with its fixed two weeks, Typ 1 repeating after 2 weeks and Typ 2
// after 5 days. Only plan 3 gets items.
void seed(TCanteenFixture& f)
{
    f.insert(QStringLiteral("StravovaciPlan"),
        { { "Id", 1 }, { "Popis", QStringLiteral("Dva týdny") }, { "Typ", 0 }, { "Perioda", 0 }, { "Individualni", 0 } });
    f.insert(QStringLiteral("StravovaciPlan"),
        { { "Id", 2 }, { "Popis", QStringLiteral("Po týdnech") }, { "Typ", 1 }, { "Perioda", 2 }, { "Individualni", 0 } });
    f.insert(QStringLiteral("StravovaciPlan"),
        { { "Id", 3 }, { "Popis", QStringLiteral("Pět dní") }, { "Typ", 2 }, { "Perioda", 5 }, { "Individualni", 0 } });
    // Chosen for the cell texts: offer 1 with count 2 shows as "1, 1", offers 1 and 2 of one day
    // show as "1, 2", and day 9 lies outside the cycle of 5 days.
    const struct {
        int index;
        const char* type;
        int offer, count;
    } items[] = { { 1, "OB", 1, 2 }, { 2, "PO", 1, 1 }, { 2, "PO", 2, 1 }, { 9, "OB", 1, 1 } };
    for (const auto& i : items)
        f.insert(QStringLiteral("PolozkaStravovacihoPlanu"),
            { { "IdPlanu", 3 }, { "IndexDne", i.index }, { "TypDennihoJidla", QString::fromLatin1(i.type) },
                { "CisloNabidky", i.offer }, { "Pocet", i.count } });
}

} // namespace

// Each case builds its own database with start() and cleanup() takes it down, so ids and items
// begin from the seed every time. The plan form runs as a dialog whose answer is a callback: the
// checks run inside that callback while the form is open, and the stored items are read after it
// has closed.
class TestMealPlanForms : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> f;
    // Owned by the module's security pointer; valid from start() until cleanup() puts the old
    // security back.
    ItemRights* rights = nullptr;
    std::unique_ptr<TADOQuery> plans;

    bool start()
    {
        f = std::make_unique<Fixture>();
        if (!f->open(seed))
            return false;
        // Goods cannot be ordered; the evening meal comes first.
        f->data().Execute(QStringLiteral("UPDATE TypDennihoJidla SET ObjednavkyNepovoleny = 1 WHERE Kod = 'ZB'"));
        // With ZB not orderable the grid's columns are 1 VE, 2 PO and 3 OB. The cases address
        // cells by these numbers, so a change of order here shifts them all.
        f->data().Execute(QStringLiteral("UPDATE TypDennihoJidla SET Poradi = 0 WHERE Kod = 'VE'"));
        // Moved out first because the replacement is built from its structure and userSettingCCF.
        // It is kept in m_oldSecurity rather than destroyed.
        std::unique_ptr<TSecurity> own = std::move(f->module->security);
        auto fake = std::make_unique<ItemRights>(f->module->Connection.get(), own->structure, own->userSettingCCF);
        fake->admin = true;
        // Taken before the move below, after which fake is null.
        rights = fake.get();
        f->module->security = std::move(fake);
        m_oldSecurity = std::move(own);
        plans = std::make_unique<TADOQuery>(QStringLiteral("Q_Plans"));
        plans->setConnection(&f->data());
        plans->SQL().setText(QStringLiteral("SELECT * FROM StravovaciPlan ORDER BY Id"));
        // Pairs with closeWithReference() in cleanup().
        f->module->openWithReference(*plans);
        return true;
    }
    // Opens the plan form on the plan and runs the body while it shows.
    void withPlan(int id, const std::function<void(TStravovaciPlanFormular&)>& body)
    {
        // The form edits the current row of plans, so the plan has to be located first.
        QVERIFY(plans->Locate(QStringLiteral("Id"), id));
        // Registered before EditujPlan(), which asks for the answer while it runs. A dialog of
        // another class is cancelled without running the body. A failed check inside the body
        // leaves only the body, and the dialog is still answered.
        f->dialogs->answerDialog([&](QDialog* d) {
            auto* form = qobject_cast<TStravovaciPlanFormular*>(d);
            if (!form)
                return int(mrCancel);
            form->show();
            body(*form);
            return int(mrCancel);
        });
        TStravovaciPlanFormular::EditujPlan(nullptr, f->ccf.get(), plans.get());
    }
    static QStringList column(QTableWidget* grid, int c)
    {
        // Row 0 holds the headings, so the list starts with day 1; column 0 gives the captions of
        // the days.
        QStringList out;
        for (int r = 1; r < grid->rowCount(); ++r)
            out << grid->item(r, c)->text();
        return out;
    }
    static QStringList header(QTableWidget* grid)
    {
        // Column 0 is left out, as it holds the day captions and not a meal type.
        QStringList out;
        for (int c = 1; c < grid->columnCount(); ++c)
            out << grid->item(0, c)->text();
        return out;
    }
    // Reads the table itself as "day type offer count", for example "2 PO 1 1", so items that the
    // grid does not show are included.
    QStringList items(int plan)
    {
        auto q = f->query(QStringLiteral("SELECT IndexDne, TypDennihoJidla, CisloNabidky, Pocet FROM "
                                         "PolozkaStravovacihoPlanu WHERE IdPlanu = %1 ORDER BY IndexDne, "
                                         "TypDennihoJidla, CisloNabidky")
                              .arg(plan));
        QStringList out;
        for (; !q->Eof(); q->Next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(q->Fields().Fields(0)->AsString(), q->Fields().Fields(1)->AsString(),
                           q->Fields().Fields(2)->AsString(), q->Fields().Fields(3)->AsString());
        return out;
    }
    // The fixture's own security, held while ItemRights stands in for it; null before start() and
    // after cleanup().
    std::unique_ptr<TSecurity> m_oldSecurity;

private slots:
    void cleanup()
    {
        // The query is closed while the module still exists, and the fixture goes last. The tests
        // for null cover cases that skipped before start() or in the middle of it.
        if (plans && f && f->module)
            f->module->closeWithReference(*plans);
        plans.reset();
        rights = nullptr;
        // This assignment destroys the ItemRights object, which is why rights is set to null just
        // before.
        if (f && f->module)
            f->module->security = std::move(m_oldSecurity);
        f.reset();
    }

    void theRowsAndColumnsOfEachKind()
    {
        if (!start())
            QSKIP("no database");
        withPlan(1, [&](TStravovaciPlanFormular& form) {
            // Two weeks of seven days give 14 rows; only the two Mondays say whether the week is
            // odd or even.
            QCOMPARE(column(form.DataGrid, 0),
                (QStringList { "Lichý Po", "Úterý", "Středa", "Čtvrtek", "Pátek", "Sobota", "Neděle", "Sudý Po", "Úterý",
                    "Středa", "Čtvrtek", "Pátek", "Sobota", "Neděle" }));
            QCOMPARE(header(form.DataGrid), (QStringList { "VE", "PO", "OB" }));
            QCOMPARE(form.DataGrid->verticalHeader()->defaultSectionSize(), 18);
            QCOMPARE(form.L_PeriodaInfo->text(), QStringLiteral("(plán se bude automaticky opakovat po dvou týdnech)"));
            // The period of this kind is fixed at two weeks, so there is nothing to enter.
            QVERIFY(!form.DBE_Perioda->isEnabled());
            QVERIFY(form.DataGrid->isVisible());
            // A stored plan shows its grid at once; the button belongs to a plan that is still to
            // be posted.
            QVERIFY(!form.B_Dale->isVisible());
        });
        withPlan(2, [&](TStravovaciPlanFormular& form) {
            const QStringList week { "Pondělí", "Úterý", "Středa", "Čtvrtek", "Pátek", "Sobota", "Neděle" };
            // Perioda 2 counts weeks here: 2 times 7 days, named alike in both weeks.
            QCOMPARE(column(form.DataGrid, 0), week + week);
            QCOMPARE(form.L_PeriodaInfo->text(), QStringLiteral("(zadejte po kolika týdnech se bude plán opakovat)"));
            QVERIFY(form.DBE_Perioda->isEnabled());
        });
        withPlan(3, [&](TStravovaciPlanFormular& form) {
            // Perioda 5 counts days, so the rows are numbered and not named.
            QCOMPARE(column(form.DataGrid, 0), (QStringList { "1", "2", "3", "4", "5" }));
            // The item of day 9 has no row in this grid, and loading it must not raise a message.
            QVERIFY(f->messageTexts().isEmpty());
            QCOMPARE(form.L_PeriodaInfo->text(),
                QStringLiteral("(zadejte po kolika dnech se bude plán opakovat - například 7 pro týdenní plán)"));
            // Offers repeated by their count; the item of day 9 stays unseen.
            QCOMPARE(column(form.DataGrid, 3), (QStringList { "1, 1", "", "", "", "" }));
            QCOMPARE(column(form.DataGrid, 2), (QStringList { "", "1, 2", "", "", "" }));
            QCOMPARE(column(form.DataGrid, 1), (QStringList { "", "", "", "", "" }));
        });
    }

    void aDoubleClickSwitchesOfferOne()
    {
        if (!start())
            QSKIP("no database");
        withPlan(3, [&](TStravovaciPlanFormular& form) {
            form.DataGridDblClick(3, 2); // day 3, PO
            QCOMPARE(form.DataGrid->item(3, 2)->text(), QStringLiteral("1"));
            form.DataGridDblClick(1, 3); // day 1, OB "1, 1"
            // The cell is emptied as a whole, although its single item had a count of 2.
            QCOMPARE(form.DataGrid->item(1, 3)->text(), QString());
            form.DataGridDblClick(0, 3); // the fixed row
            form.DataGridDblClick(2, 0); // the fixed column
        });
        // Of the four seeded items "1 OB 1 2" is gone and "3 PO 1 1" is new. The dialog was
        // answered with Cancel, so a double click writes to the table at once. The clicks on the
        // fixed row and column left no trace.
        QCOMPARE(items(3), (QStringList { "2 PO 1 1", "2 PO 2 1", "3 PO 1 1", "9 OB 1 1" }));
        QVERIFY(f->messageTexts().isEmpty());
    }

    void withoutTheItemRightsNothingIsWritten()
    {
        if (!start())
            QSKIP("no database");
        // Set after start(), which creates the object that rights points to.
        rights->noInsert = true;
        rights->noDelete = true;
        withPlan(3, [&](TStravovaciPlanFormular& form) {
            // Emits the grid's own signal instead of calling the handler, so the connection
            // between them is covered too.
            emit form.DataGrid->cellDoubleClicked(3, 2);
            QCOMPARE(form.DataGrid->item(3, 2)->text(), QString());
            emit form.DataGrid->cellDoubleClicked(1, 3);
            QCOMPARE(form.DataGrid->item(1, 3)->text(), QStringLiteral("1, 1"));
        });
        // The empty cell asks for the right to insert, the filled one for the right to delete.
        QCOMPARE(f->messageTexts(),
            (QStringList { "Na vkládání nových záznamů do tabulky: \"PolozkaStravovacihoPlanu\" nemáte právo!",
                "Na rušení záznamů v tabulce: \"PolozkaStravovacihoPlanu\" nemáte právo!" }));
        QCOMPARE(items(3).size(), 4);
    }

    void aNewPlanIsPostedByDale()
    {
        if (!start())
            QSKIP("no database");
        // Noted in the callback and checked after it: the callback returns an int, and QVERIFY's
        // plain return would not compile there.
        bool daleFirst = false, gridAfter = false;
        f->dialogs->answerDialog([&](QDialog* d) {
            auto* form = qobject_cast<TStravovaciPlanFormular*>(d);
            if (!form)
                return int(mrCancel);
            form->show();
            daleFirst = form->B_Dale->isVisible() && !form->DataGrid->isVisible();
            // The control and the field are given the same kind, so they agree when the record is
            // posted.
            form->DBC_Typ->setKeyValue(2);
            form->mainDataSet()->FieldByName(QStringLiteral("Typ")).setAsInteger(2);
            form->mainDataSet()->FieldByName(QStringLiteral("Perioda")).setAsInteger(3);
            form->B_Dale->click();
            // Perioda 3 gives three day rows and the heading, four in all.
            gridAfter = form->DataGrid->isVisible() && !form->B_Dale->isVisible() && form->DataGrid->rowCount() == 4;
            // Day 2 in column OB; it needs the posted plan, since the item refers to its id.
            form->DataGridDblClick(2, 3);
            // The plan was already posted by the button, so cancelling at this point takes back
            // neither the plan nor its item.
            form->A_Storno->trigger();
            return int(mrCancel);
        });
        const int id = TStravovaciPlanFormular::NovyIndividualniPlan(nullptr, QStringLiteral("Individuální plán - X"),
            f->ccf.get());
        QVERIFY(daleFirst);
        QVERIFY(gridAfter);
        // The next id after the three seeded plans is returned although the dialog was cancelled.
        QCOMPARE(id, 4);
        QCOMPARE(f->text(QStringLiteral("SELECT Popis || '|' || Individualni || '|' || Typ FROM StravovaciPlan WHERE Id = 4")),
            QStringLiteral("Individuální plán - X|1|2"));
        // The item stays after Storno.
        QCOMPARE(items(4), QStringList { "2 OB 1 1" });

        // Storno before "Dále ...": no plan.
        f->dialogs->answerDialog([&](QDialog* d) {
            auto* form = qobject_cast<TStravovaciPlanFormular*>(d);
            if (form) {
                form->show();
                form->A_Storno->trigger();
            }
            return int(mrCancel);
        });
        // Cancelled before posting, the call returns 0 and the count stays at 4: three seeded
        // plans and the one made above.
        QCOMPARE(TStravovaciPlanFormular::NovyIndividualniPlan(nullptr, QStringLiteral("Jiný"), f->ccf.get()), 0);
        QCOMPARE(f->scalar(QStringLiteral("SELECT COUNT(*) FROM StravovaciPlan")).toInt(), 4);
    }

    void theMainWindowOpensTheList()
    {
        if (!start())
            QSKIP("no database");
        // Starts from an empty registry, so the names found below come from
        // registerOrderingClasses() alone; it runs before the window is made.
        FrameClassRegistry().clear();
        registerOrderingClasses(FrameClassRegistry());
        TMainWindow w;
        QCOMPARE(w.registeredNameOf(w.A_StravovaciPlany), QStringLiteral("TStravovaciPlanBrowser"));
        w.A_StravovaciPlany->trigger();
        // The list opens as a non-modal form, so trigger() returns and the form can be looked up
        // by its registered name.
        auto* list = qobject_cast<TStravovaciPlanBrowser*>(
            w.findNonModalForm(QStringLiteral("TStravovaciPlanBrowser"), QString()));
        QVERIFY(list);
        QCOMPARE(list->windowTitle(), QStringLiteral("Stravovací plány"));
        QCOMPARE(list->getBrowserFormClass().ClassName, QStringLiteral("TStravovaciPlanFormular"));
        // The registry outlives the window and the fixture, so it is emptied for the cases that
        // follow.
        FrameClassRegistry().clear();
    }

    void screenshotOfThePlanForm()
    {
        // Asked before start(), so that no database is opened when no picture is wanted.
        const QString target = qEnvironmentVariable("REFEKTA_SCREENSHOT_DIR");
        if (target.isEmpty())
            QSKIP("REFEKTA_SCREENSHOT_DIR is not set");
        if (!start())
            QSKIP("no database");
        withPlan(3, [&](TStravovaciPlanFormular& form) {
            form.resize(520, 420);
            // Lets the resize and the layout take effect before the form is grabbed; save() then
            // fails the case if the file cannot be written.
            QCoreApplication::processEvents();
            QVERIFY(form.grab().save(target + QStringLiteral("/meal_plan_form.png")));
        });
    }
};

QTEST_MAIN(TestMealPlanForms)
#include "tst_meal_plan_forms.moc"
