/*
 * Follows a typed claim that has not been posted yet: it has to reach the database before another
 * employment is loaded or a settlement is run, and a failed post must leave the panel alone. The
 * tests type into the edit, trigger the next step and compare the stored row with dailyClaim. Two
 * further cases open the browser from the main window's action and check how read rights hide a
 * grid.
 */
#include "PersonSubsidiesFixture.h"

using namespace persontest;

class TestPersonSubsidiesMend : public QObject, PersonFixture {
    Q_OBJECT

private slots:
    void cleanup()
    {
        p.reset();
        FrameClassRegistry().clear();
    }

    void aTypedClaimIsStoredBeforeTheNextEmployment()
    {
        if (!start())
            QSKIP("no database");
        auto b = make();
        choose(*b, kPrepaid);
        // Besides checking the first day, this call puts the query on it, so the typed 3 belongs
        // to 4 March.
        QCOMPARE(days(*b).value(0), QStringLiteral("4.3."));
        type(b->DBE_Narok, QStringLiteral("3"));
        // The new value exists only in the dataset's edit buffer at this point; the database still
        // holds the old one.
        QCOMPARE(b->Q_DenniDotace->State(), dsEdit);
        QVERIFY(locate(*b, kMonthOfClaims));
        // The handler has to post the pending row before it loads the other employment. The stored
        // "3|0" also shows that typing a count does not set the flag.
        b->RefreshTimerTimer();
        QCOMPARE(dailyClaim(kPrepaid, QDate(2024, 3, 4)), QStringLiteral("3|0"));
        QCOMPARE(p->messageTexts(), QStringList());
    }

    void aFailedPostKeepsThePanel()
    {
        if (!start())
            QSKIP("no database");
        auto b = make();
        choose(*b, kPrepaid);
        const int loads = b->reloadCount;
        // A letter cannot be stored as a count, so the post is bound to fail.
        type(b->DBE_Narok, QStringLiteral("x"));
        QVERIFY(locate(*b, kMonthOfClaims));
        // The main dataset already stands on the other employment, yet the panel must keep the old
        // rows: one message, no reload, an open query and an unchanged "1|0" in the table.
        b->RefreshTimerTimer();
        QCOMPARE(p->messageTexts().size(), 1);
        QCOMPARE(b->reloadCount, loads);
        QVERIFY(b->Q_DenniDotace->Active());
        QCOMPARE(dailyClaim(kPrepaid, QDate(2024, 3, 4)), QStringLiteral("1|0"));
    }

    void theSettlementSeesTheTypedClaim()
    {
        if (!start())
            QSKIP("no database");
        TCanteenFixture& f = *p->canteen;
        // Subsidies only on claimed days.
        p->c().Execute(QStringLiteral("UPDATE VlastnostCenoveKategorie SET DenDotace_Striktne = 1 WHERE "
                                      "CenovaKategorie = 'ZAL'"));
        // Both days get one order and start with a claim. Only the order of 5 March is kept by
        // number, as it alone should be subsidised.
        f.order(kPrepaid, f.itemAt(QDate(2024, 3, 4), QStringLiteral("OB"), 1));
        const int onFifth = f.order(kPrepaid, f.itemAt(QDate(2024, 3, 5), QStringLiteral("OB"), 1));
        auto b = make();
        choose(*b, kPrepaid);
        // 4 March: 0 kept by hand, typed but not stored.
        type(b->DBE_Narok, QStringLiteral("0"));
        b->DBCB_Nemenit->click();
        // The answer has to be set before the click, because the question is asked while the click
        // is being handled.
        p->dialogs->answerMessage(mrNo);
        b->B_Vyuctovani->click();
        QCOMPARE(dailyClaim(kPrepaid, QDate(2024, 3, 4)), QStringLiteral("0|1"));
        QCOMPARE(p->rows(QStringLiteral("SELECT IDObjednavky FROM PohybNaUctu WHERE TypPohybu = 11 AND RC = :p0"),
                     { kPrepaid.RC }),
            QStringList { QString::number(onFifth) });
        // The day list must be open again, or still, once the settlement is over.
        QVERIFY(b->Q_DenniDotace->Active());
    }

    void theMainWindowOpensTheBrowser()
    {
        if (!start())
            QSKIP("no database");
        TMainWindow w;
        QCOMPARE(w.registeredNameOf(w.A_Dotace_Osoby), QStringLiteral("TCSB_Dotace_PodleOsob"));
        w.A_Dotace_Osoby->trigger();
        // The form is found by its class name, and the cast gives null for a missing or different
        // form, so it is checked before use. The pointer is only borrowed and not deleted here.
        auto* b = qobject_cast<TCSB_Dotace_PodleOsob*>(
            w.findNonModalForm(QStringLiteral("TCSB_Dotace_PodleOsob"), QString()));
        QVERIFY(b);
        QCOMPARE(b->windowTitle(), QStringLiteral("Dotace podle osob"));
        QCOMPARE(b->HelpContext, 16950);
        QCOMPARE(b->B_Vyuctovani->toolTip(), QStringLiteral("Provede vyůčtování aktuální osoby"));
    }

    void theRightsWalkHidesAPanelGridWithoutTheReadRight()
    {
        if (!start())
            QSKIP("no database");
        auto b = make();
        choose(*b, kPrepaid);
        TDBCtrlGrid grid;
        TDataSource source(b->Q_DenniDotace.get());
        grid.setDataSource(&source);
        grid.show();
        p->security->noRead << QStringLiteral("DenniDotace");
        // Refuses every dataset read and inherits the constructors, so it can be built from the
        // same connection, structure and settings as the module's own security object.
        struct NoDataSetRead : FakeSecurity {
            using FakeSecurity::FakeSecurity;
            bool getRightDataSetRead(const TCustomADODataSet&) const override { return false; }
        };
        TSecurity& old = *p->module->security;
        NoDataSetRead denied(old.connection, old.structure, old.userSettingCCF);
        bool editable = true;
        denied.adjustControlAccordingToDBRights(&grid, editable);
        // isHidden tells whether the widget itself was hidden, so the result does not depend on a
        // parent window.
        QVERIFY(grid.isHidden());
        TDBCtrlGrid allowed;
        allowed.setDataSource(&source);
        allowed.show();
        // Same data source, but judged by the program's security object: this grid has to stay, so
        // the hiding above comes from the refused dataset read.
        p->security->adjustControlAccordingToDBRights(&allowed, editable);
        QVERIFY(!allowed.isHidden());
        // The source is declared after the first grid and so destroyed before it; detaching keeps
        // that grid from holding a dangling pointer.
        grid.setDataSource(nullptr);
        allowed.setDataSource(nullptr);
    }
};

QTEST_MAIN(TestPersonSubsidiesMend)
#include "tst_person_subsidies_mend.moc"
