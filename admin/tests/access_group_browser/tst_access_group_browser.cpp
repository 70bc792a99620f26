/*
 * Operates the member page of an access group through its own controls and compares the rows of
 * its two lists, employments on the left and members on the right. One test goes through the
 * filters and reopens the form to find them kept. The other moves to another group under the open
 * form and counts the calls of a handler that was attached before the member page existed.
 */
#include "AccessGroupBrowserFixture.h"

#include "platform/ui/DialogService.h"

using namespace abtest;

// The member lists, their filters and the master change.
class TestAccessGroupBrowser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lists()
    {
        BrowserEnv e;
        if (!e.openWorld())
            return;
        // An employment gone, its membership left behind.
        e.data().Execute(QStringLiteral("PRAGMA foreign_keys=OFF"));
        // With foreign keys off, the row may name an employment that does not exist. They are
        // switched on again right after it, so later writes are checked as usual.
        e.member(QStringLiteral("A"), { QStringLiteral("5505055555"), QStringLiteral("999"), QDate(2020, 1, 1) },
            QDate(2024, 1, 1), {});
        e.data().Execute(QStringLiteral("PRAGMA foreign_keys=ON"));
        TSForm_ClenovePristupoveSkupiny* f = e.members(QStringLiteral("A"));
        QVERIFY(f);
        QCOMPARE(e.form->windowTitle(), QStringLiteral("Přístupová skupina"));
        QCOMPARE(e.form->HelpContext, 2650);
        // Its employment gone, the orphan is not listed.
        QCOMPARE(BrowserEnv::rows(f->Q_Clenove, true),
            (QStringList {
                BrowserEnv::key(kPrepaid) + "|2024-01-01|", BrowserEnv::key(kBilled) + "|2023-01-01|2023-12-31" }));
        // "Nečlenové" by default: the expired member is hidden too.
        QVERIFY(f->CB_Neclenove->isChecked());
        const QStringList left = BrowserEnv::rows(f->Q_PracovniPomery);
        QVERIFY(!left.contains(BrowserEnv::key(kPrepaid)));
        QVERIFY(!left.contains(BrowserEnv::key(kBilled)));
        // kLater is a member of C only, so for group A it counts as a non-member.
        QVERIFY(left.contains(BrowserEnv::key(kLater)));
        f->CB_Neclenove->click();
        QVERIFY(BrowserEnv::rows(f->Q_PracovniPomery).contains(BrowserEnv::key(kBilled)));

        // Active today means the employment, not the membership.
        struct Case {
            const char* name;
            // A pointer to member lets one loop click a different button of the same form for each
            // case.
            QRadioButton* TSForm_ClenovePristupoveSkupiny::*button;
            QStringList right;
        };
        // Moves the form's own dataset to group C; the member page has to follow without being
        // reopened.
        e.form->mainDataSet()->Locate(QStringLiteral("Kod"), QStringLiteral("C"));
        // All three memberships run from 1 January 2024 without end, so judged by membership all
        // would be active. Judged by employment, the one ending on 20 March, the fixed today,
        // already counts as inactive and only the one ending on 30 April is active.
        const Case cases[] = {
            { "active", &TSForm_ClenovePristupoveSkupiny::RB_AktivniRight, { BrowserEnv::key(kLater) } },
            { "inactive", &TSForm_ClenovePristupoveSkupiny::RB_NeaktivniRight,
                { BrowserEnv::key(kYesterday), BrowserEnv::key(kToday) } },
            { "all", &TSForm_ClenovePristupoveSkupiny::RB_VsichniRight,
                { BrowserEnv::key(kYesterday), BrowserEnv::key(kToday), BrowserEnv::key(kLater) } },
        };
        for (const Case& c : cases) {
            (f->*c.button)->click();
            QVERIFY2(BrowserEnv::rows(f->Q_Clenove) == c.right, c.name);
        }
        f->RB_AktivniLeft->click();
        // These are members of C, visible on the left only because the non-members box was cleared
        // above.
        const QStringList active = BrowserEnv::rows(f->Q_PracovniPomery);
        QVERIFY(active.contains(BrowserEnv::key(kLater)));
        QVERIFY(!active.contains(BrowserEnv::key(kToday)));
        QVERIFY(!active.contains(BrowserEnv::key(kYesterday)));
        // The three settings come back on reopening.
        f->RB_NeaktivniRight->click();
        e.form.reset();
        // Opened on A although the radio buttons were clicked on C: the settings are not tied to a
        // group.
        f = e.members(QStringLiteral("A"));
        QVERIFY(!f->CB_Neclenove->isChecked());
        QVERIFY(f->RB_AktivniLeft->isChecked());
        QVERIFY(f->RB_NeaktivniRight->isChecked());
    }

    // Another group in the form refreshes both lists; the master's earlier
    // change handler runs alone once the member editor is gone.
    void masterChange()
    {
        BrowserEnv e;
        if (!e.openWorld())
            return;
        // Built by hand instead of through members, because the handler below has to be attached
        // between creating the form and showing the member page.
        e.browser.reset(
            TAbstractBrowser::Create<TCSB_PristupoveSkupiny>(nullptr, e.settings.get(), QString(), nullptr));
        TCustomADODataSet* ds = e.browser->mainDataSet();
        QVERIFY(ds->Locate(QStringLiteral("Kod"), QStringLiteral("A")));
        e.form.reset(TAbstractBrowserForm::Create<TFormMP_PristupovaSkupina>(e.browser.get(), e.settings.get(), ds));
        int earlier = 0;
        // A null field reports a change of the whole record; changes of a single field are not
        // counted.
        e.form->DataSource->OnDataChange.add([&](TDataSource&, TField* field) {
            if (!field)
                ++earlier;
        });
        e.form->show();
        // The form opens on the record page, so the member page does not exist yet when the
        // counter is attached.
        QCOMPARE(e.form->PageControl->ActivePage(), e.form->TabSheetForm);
        TSForm_ClenovePristupoveSkupiny* f = e.showMembers();
        QVERIFY(f);
        QCOMPARE(f->MasterDataSource, e.form->DataSource);
        QVERIFY(ds->Locate(QStringLiteral("Kod"), QStringLiteral("B")));
        QCOMPARE(BrowserEnv::rows(f->Q_Clenove), QStringList { BrowserEnv::key(kBilled) });
        QVERIFY(!BrowserEnv::rows(f->Q_PracovniPomery).contains(BrowserEnv::key(kBilled)));
        QVERIFY(BrowserEnv::rows(f->Q_PracovniPomery).contains(BrowserEnv::key(kPrepaid)));
        // Being above zero shows that the earlier handler was still called with the member page
        // listening on the same source.
        const int before = earlier;
        QVERIFY(before > 0);
        TAbstractShiftForm::DestroyNestedShiftForms(e.form->PanelClenove);
        QVERIFY(ds->Locate(QStringLiteral("Kod"), QStringLiteral("C")));
        // Exactly one more call for one move: no increase would mean the handler was lost with the
        // member page, two that it was called twice.
        QCOMPARE(earlier, before + 1);
    }

};

QTEST_MAIN(TestAccessGroupBrowser)
#include "tst_access_group_browser.moc"
