// The fast filters of the order and pick-up lists against the rows of a
// seeded month, the controls' stored state, the order list's columns,
// colours and edit, and the main window's commands.

#include "OrderBrowsersSupport.h"

#include "client/FM_FiltrDatumOdDo.h"
#include "client/FM_FiltrObdobi.h"
#include "domain/persons/F_Osoba.h"
#include "foundation/ConfigurationContainer.h"
#include "platform/data/Fields.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QRadioButton>

#include <functional>

namespace {

// One row of a filter table. fill stores the keys of the case and expected gives the ids the list
// must then show without the two extra restrictions; runTable derives the restricted results
// itself. The name appears only in the failure message.
struct Case {
    const char* name;
    Fill fill;
    std::function<QList<int>()> expected;
};

// Turns on one switch key and stores the code that goes with it, as the terminal and meal type
// cases need.
Fill code(const char* onKey, const char* key, const char* value)
{
    // The lambda copies the pointers, not the text, and runs later from runTable. The arguments
    // must therefore outlive the table, as the string literals passed here do.
    return [=](TGConfigurationContainer* c) {
        c->currentSetBooleanDefault(QString::fromLatin1(onKey), true, false);
        c->currentSetStringDefault(QString::fromLatin1(key), QString::fromUtf8(value), QString());
    };
}

// Stores the canteen choice in the child node Refekta. The same switch name also exists at the top
// level of the container, which is why resetKeys clears it in both places.
Fill canteen(const char* value)
{
    return sub("Refekta", [value](TGConfigurationContainer* c) {
        c->currentSetBooleanDefault(QStringLiteral("FM_Rozdeleni_JenRozdeleni"), true, false);
        c->currentSetStringDefault(QStringLiteral("FM_Rozdeleni_KodRozdeleni"), QString::fromLatin1(value), QString());
    });
}


} // namespace

// The tests share one Program, opened in initTestCase. Each test opens a list on a configuration
// container of its own and compares the ids shown with those of the seed. The table tests pass
// their Case rows to runTable, which stores keys and reloads the list; the later ones operate the
// controls and read the container back. The container is declared before the list opened on it, so
// it is destroyed after the list.
class TestOrderBrowserFilters : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> p;

    // Replaces ccf with a new container, so nothing stored through the old one carries over. A
    // test that wants to reopen a list with its stored state must call openList with the existing
    // container instead.
    template <class T> std::unique_ptr<T> list(const char* name, const Fill& fill, TGContainerPtr& ccf)
    {
        // The keys go in before the list opens, because opening is when it reads them.
        ccf = TGConfigurationContainer::Create();
        fill(ccf.get());
        return p->openList<T>(QString::fromLatin1(name), ccf.get());
    }

    // Each case alone, under the access group A (the prepaid diner only)
    // and under the division frame (category ZAL: the prepaid diner and
    // the second employment). One list per table: each case stores its
    // keys afresh and the list reloads them as on opening.
    template <class T>
    void runTable(const char* name, const std::vector<Case>& cases, const QList<int>& group, const QList<int>& zal)
    {
        TGContainerPtr ccf;
        auto b = list<T>(name, none, ccf);
        QVERIFY(b);
        // Each case runs three times: plain, with the access group, and with the division frame.
        // For example, "dispensed, not cancelled" expects O1 and O5 in the first run, only O1 in
        // the group run, and both again under ZAL.
        for (const Case& c : cases) {
            for (int variant = 0; variant < 3; ++variant) {
                // Set before the filter is activated, so that the new query includes it. The other
                // two variants put an empty condition back.
                p->security->accessGroups = variant == 1 ? QStringLiteral("PristupovaSkupinaOsob.Kod = 'A'") : QString();
                // The cases share one container, so a switch left on would narrow the next case.
                // Without this step, the terminal of "terminal A'B" would still apply to "type
                // OB", which expects three pick-ups from other terminals.
                resetKeys(ccf.get());
                (variant == 2 ? both(c.fill, divisionZAL) : c.fill)(ccf.get());
                // Reading the keys again and applying the filter are two steps, and the order
                // matters: activating first would query with the values of the previous case.
                b->initializeBrowser();
                b->activateCurrentFilter();
                // Called again for each variant, since the erase below changes the list it
                // returns.
                QList<int> want = c.expected();
                if (variant > 0) {
                    const QList<int>& keep = variant == 1 ? group : zal;
                    // The restrictions can only remove rows, so the expectation is the plain
                    // result cut down to the ids in keep. An empty keep means that the variant
                    // must show nothing.
                    want.erase(std::remove_if(want.begin(), want.end(), [&](int id) { return !keep.contains(id); }),
                        want.end());
                }
                const QByteArray what = QByteArray(c.name) + (variant == 1 ? " (group)" : variant == 2 ? " (ZAL)" : "");
                QByteArray got;
                // The ids found are written out before the check, so that a failure shows the
                // actual rows beside the name of the case and its variant.
                for (int id : ids(*b))
                    got += QByteArray::number(id) + ' ';
                // The expected ids are sorted here, so a case may list them in any order.
                QVERIFY2(ids(*b) == sorted(want), (what + " got " + got).constData());
            }
        }
        p->security->accessGroups.clear();
    }

    // Every key the cases set, back at its default.
    static void resetKeys(TGConfigurationContainer* c)
    {
        // The value 2 stands for all in both keys. Only the choices and switches are reset here: a
        // code such as QF_Terminal keeps its last value, which has no effect while its switch is
        // off.
        c->currentSetIntegerDefault(QStringLiteral("QF_Vydej"), 2, 2);
        c->currentSetIntegerDefault(QStringLiteral("QF_Zruseni"), 2, 2);
        for (const char* key : { "QF_JenTerminal", "QF_JenTypDennihoJidla", "FM_Rozdeleni_JenRozdeleni" })
            c->currentSetBooleanDefault(QString::fromLatin1(key), false, false);
        // Unlike the other switches, the period restriction is on by default, so a reset container
        // shows the current period only. Cases that need rows outside it add periodOff.
        c->currentSetBooleanDefault(QStringLiteral("OmezeniNaJednoObdobiAktivovano"), true, true);
        // These nodes all use the same switch name, so each has to be cleared in its own child
        // container.
        for (const char* node : { "QF_VydaneVObdobi", "QF_ObjednaneVObdobi", "QF_DatumJidelnicku", "QF_DatumCas" })
            NeedChildContainer(c, QString::fromLatin1(node))
                ->currentSetBooleanDefault(QStringLiteral("FM_Datum_JenDatum"), false, false);
        NeedChildContainer(c, QStringLiteral("Refekta"))
            ->currentSetBooleanDefault(QStringLiteral("FM_Rozdeleni_JenRozdeleni"), false, false);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Opened once for the whole class. Without a database, the QSKIP here makes Qt Test skip
        // all the test functions rather than fail them.
        p = std::make_unique<Program>();
        if (!p->open())
            QSKIP("no database");
    }
    void cleanupTestCase() { p.reset(); }

    void ordersByStateAndRanges()
    {
        const TSeed& s = seed();
        // The orders of the current period. O6 lies outside it and appears only in the "no period"
        // case.
        const QList<int> all { s.O1, s.O2, s.O3, s.O4, s.O5 };
        // The first argument of orders chooses dispensed (0), undispensed (1) or all (2); the
        // second chooses not cancelled, cancelled or all in the same way. The nine combinations
        // divide the five orders without overlap: O1 and O5, O4, O2, and O3 for the four narrow
        // ones.
        std::vector<Case> cases {
            { "keys absent: all of March", none, [&] { return all; } },
            { "dispensed, not cancelled", orders(0, 0), [&] { return QList<int> { s.O1, s.O5 }; } },
            { "dispensed, cancelled", orders(0, 1), [&] { return QList<int> { s.O4 }; } },
            { "dispensed, all", orders(0, 2), [&] { return QList<int> { s.O1, s.O4, s.O5 }; } },
            { "undispensed, not cancelled", orders(1, 0), [&] { return QList<int> { s.O2 }; } },
            { "undispensed, cancelled", orders(1, 1), [&] { return QList<int> { s.O3 }; } },
            { "undispensed, all", orders(1, 2), [&] { return QList<int> { s.O2, s.O3 }; } },
            { "all, not cancelled", orders(2, 0), [&] { return QList<int> { s.O1, s.O2, s.O5 }; } },
            { "all, cancelled", orders(2, 1), [&] { return QList<int> { s.O3, s.O4 }; } },
            { "all, all", orders(2, 2), [&] { return all; } },
            { "dispensed 6.3 0:00 to 7.3 10:45, the end included",
                both(orders(0, 2), sub("QF_VydaneVObdobi", [](TGConfigurationContainer* c) {
                    // The end is set to the very minute at which O5 was dispensed. The next case
                    // ends one minute earlier and loses O5, so the pair pins down that the end
                    // belongs to the range.
                    range(c, at(d6, 0, 0), at(d7, 10, 45));
                })),
                [&] { return QList<int> { s.O4, s.O5 }; } },
            { "dispensed to 7.3 10:44",
                both(orders(0, 2), sub("QF_VydaneVObdobi", [](TGConfigurationContainer* c) {
                    range(c, at(d6, 0, 0), at(d7, 10, 44));
                })),
                [&] { return QList<int> { s.O4 }; } },
            { "the dispensing range ignored while not dispensed only",
                both(orders(2, 2), sub("QF_VydaneVObdobi", [](TGConfigurationContainer* c) {
                    // The range alone would leave O4, but with the state at all the list must
                    // ignore it and show the five orders.
                    range(c, at(d6, 0, 0), at(d6, 23, 0));
                })),
                [&] { return all; } },
            { "ordered on 2.3", sub("QF_ObjednaneVObdobi", [](TGConfigurationContainer* c) {
                 // The range covers the time of ordering, so it runs to 23:59 to take in the whole
                 // day. The menu days below are plain dates, and there an end at 0:00 still
                 // includes the last day.
                 range(c, at(QDate(2024, 3, 2), 0, 0), at(QDate(2024, 3, 2), 23, 59));
             }),
                [&] { return QList<int> { s.O2 }; } },
            { "menu days 5.3 to 6.3, the last day included",
                sub("QF_DatumJidelnicku", [](TGConfigurationContainer* c) { range(c, at(d5, 0, 0), at(d6, 0, 0)); }),
                [&] { return QList<int> { s.O2, s.O4 }; } },
            { "no period", periodOff, [&] { return QList<int> { s.O1, s.O2, s.O3, s.O4, s.O5, s.O6 }; } },
        };
        // The last two lists name the orders that the access group and the category ZAL let
        // through. O6 is in neither, so "no period" gives the same ids as March in those two
        // variants.
        runTable<TCSB_ObjednaneJidlo>("TCSB_ObjednaneJidlo", cases, { s.O1, s.O2 }, { s.O1, s.O2, s.O5 });
    }

    void pickUpsByTerminalTypeCanteenAndTime()
    {
        const TSeed& s = seed();
        // P6 and P7 are outside the current period, so a case that expects either of them has to
        // switch the period off as well.
        const QList<int> march { s.P1, s.P2, s.P3, s.P4, s.P8, s.P9 };
        // The terminal code A'B contains an apostrophe, which checks that such a code reaches the
        // query as data and does not end the text early.
        std::vector<Case> cases {
            { "the current period", none, [&] { return march; } },
            { "no period", periodOff, [&] { return QList<int> { s.P1, s.P2, s.P3, s.P4, s.P6, s.P7, s.P8, s.P9 }; } },
            { "terminal T1", code("QF_JenTerminal", "QF_Terminal", "T1"), [&] { return QList<int> { s.P1, s.P3, s.P8 }; } },
            { "terminal T2", code("QF_JenTerminal", "QF_Terminal", "T2"), [&] { return QList<int> { s.P2, s.P4, s.P9 }; } },
            { "terminal A'B", both(periodOff, code("QF_JenTerminal", "QF_Terminal", "A'B")),
                [&] { return QList<int> { s.P6 }; } },
            { "type OB: the goods pick-up drops out", code("QF_JenTypDennihoJidla", "QF_TypDennihoJidla", "OB"),
                [&] { return QList<int> { s.P1, s.P2, s.P8 }; } },
            { "type VE", code("QF_JenTypDennihoJidla", "QF_TypDennihoJidla", "VE"), [&] { return QList<int> { s.P4 }; } },
            { "canteen J1", canteen("J1"), [&] { return QList<int> { s.P1, s.P2, s.P4, s.P8, s.P9 }; } },
            { "canteen J2", both(periodOff, canteen("J2")), [&] { return QList<int> { s.P6 }; } },
            { "5.3 12:10 to 7.3 10:00, both ends included",
                both(periodOff, sub("QF_DatumCas", [](TGConfigurationContainer* c) {
                    range(c, at(d5, 12, 10), at(d6, 10, 0));
                })),
                [&] { return QList<int> { s.P2, s.P3 }; } },
        };
        // For example, "terminal T1" expects P1, P3 and P8; the group run keeps P1, and the ZAL
        // run keeps P1 and P3.
        runTable<TCSB_PuvodniOdber>("TCSB_PuvodniOdber", cases, { s.P1, s.P7 }, { s.P1, s.P3, s.P4, s.P7, s.P9 });
    }

    void cancelledPickUpsFilterTheirOwnTable()
    {
        const TSeed& s = seed();
        // Besides finding Z1 by its own terminal, type, canteen and day, two cases ask for another
        // terminal or type and must return an empty list.
        std::vector<Case> cases {
            { "the current period", none, [&] { return QList<int> { s.Z1 }; } },
            { "terminal T2", code("QF_JenTerminal", "QF_Terminal", "T2"), [&] { return QList<int> { s.Z1 }; } },
            { "terminal T1", code("QF_JenTerminal", "QF_Terminal", "T1"), [] { return QList<int> {}; } },
            { "type PO", code("QF_JenTypDennihoJidla", "QF_TypDennihoJidla", "PO"), [&] { return QList<int> { s.Z1 }; } },
            { "type OB", code("QF_JenTypDennihoJidla", "QF_TypDennihoJidla", "OB"), [] { return QList<int> {}; } },
            { "canteen J1", canteen("J1"), [&] { return QList<int> { s.Z1 }; } },
            { "7.3 only", sub("QF_DatumCas", [](TGConfigurationContainer* c) {
                 range(c, at(d7, 0, 0), at(d7, 23, 59));
             }),
                [&] { return QList<int> { s.Z1 }; } },
        };
        // Both keep lists are empty because Z1 passes neither restriction, so every case must show
        // no rows in the group and ZAL variants.
        runTable<TCSB_ZrusenyPuvodniOdber>("TCSB_ZrusenyPuvodniOdber", cases, {}, {});
    }

    void controlsStoreTheirValueAndReapply()
    {
        const TSeed& s = seed();
        TGContainerPtr ccf;
        {
            // The list lives in its own block so that it is destroyed before the next one opens on
            // the same container. What the second list shows can then only come from the stored
            // keys.
            auto b = list<TCSB_PuvodniOdber>("TCSB_PuvodniOdber", none, ccf);
            QVERIFY(b);
            QVERIFY(!b->DBLCB_Terminal->isEnabled());
            b->CB_Terminal->click();
            QVERIFY(b->DBLCB_Terminal->isEnabled());
            // Setting the key from code is followed by emitting Click by hand, which runs the
            // handler that stores the value and filters the list.
            b->DBLCB_Terminal->setKeyValue(QStringLiteral("T2"));
            Q_EMIT b->DBLCB_Terminal->Click();
            QCOMPARE(ids(*b), sorted({ s.P2, s.P4, s.P9 }));
            b->CB_TypJidla->click();
            b->DBLCB_TypJidla->setKeyValue(QStringLiteral("VE"));
            Q_EMIT b->DBLCB_TypJidla->Click();
            // The two filters combine: terminal T2 leaves P2, P4 and P9, and type VE leaves only
            // P4 of these.
            QCOMPARE(ids(*b), QList<int> { s.P4 });
            // The fallbacks differ from the expected values here, so a key that was never stored
            // fails the check.
            QVERIFY(ccf->currentGetBooleanDefault(QStringLiteral("QF_JenTerminal"), false));
            QCOMPARE(ccf->currentGetStringDefault(QStringLiteral("QF_Terminal"), QString()), QStringLiteral("T2"));
            QCOMPARE(ccf->currentGetStringDefault(QStringLiteral("QF_TypDennihoJidla"), QString()), QStringLiteral("VE"));
        }
        {
            // Reopened on the same container: as it was left.
            auto b = p->openList<TCSB_PuvodniOdber>(QStringLiteral("TCSB_PuvodniOdber"), ccf.get());
            QVERIFY(b->CB_Terminal->isChecked() && b->CB_TypJidla->isChecked());
            QCOMPARE(ids(*b), QList<int> { s.P4 });
            // Clearing one switch drops only its own filter. The terminal stays in force, so its
            // three pick-ups come back and not the whole period.
            b->CB_TypJidla->click();
            QVERIFY(!b->DBLCB_TypJidla->isEnabled());
            QCOMPARE(ids(*b), sorted({ s.P2, s.P4, s.P9 }));
        }
        {
            // list puts a new container into ccf, so the order list starts from its defaults, with
            // both groups of buttons at all.
            auto b = list<TCSB_ObjednaneJidlo>("TCSB_ObjednaneJidlo", none, ccf);
            QVERIFY(b->RB_VydejVse->isChecked() && b->RB_ZruseniVse->isChecked());
            b->RB_Nevydane->click();
            QCOMPARE(ccf->currentGetIntegerDefault(QStringLiteral("QF_Vydej"), 2), 1);
            QCOMPARE(ids(*b), sorted({ s.O2, s.O3 }));
            b->RB_Zrusene->click();
            QCOMPARE(ccf->currentGetIntegerDefault(QStringLiteral("QF_Zruseni"), 2), 1);
            QCOMPARE(ids(*b), QList<int> { s.O3 });
        }
        {
            // Opened directly on the container just used, since list would replace it and lose the
            // stored choices.
            auto b = p->openList<TCSB_ObjednaneJidlo>(QStringLiteral("TCSB_ObjednaneJidlo"), ccf.get());
            QVERIFY(b->RB_Nevydane->isChecked() && b->RB_Zrusene->isChecked());
            QCOMPARE(ids(*b), QList<int> { s.O3 });
        }
    }

    void notDispensedClearsAndDisablesTheDispensingRange()
    {
        const TSeed& s = seed();
        TGContainerPtr ccf;
        // The list opens with the dispensing range already on, which is allowed because the state
        // is dispensed. The range covers 6.3 up to 23:00 and leaves O4.
        auto b = list<TCSB_ObjednaneJidlo>("TCSB_ObjednaneJidlo",
            both(orders(0, 2), sub("QF_VydaneVObdobi", [](TGConfigurationContainer* c) {
                range(c, at(d6, 0, 0), at(d6, 23, 0));
            })),
            ccf);
        QVERIFY(b->FiltrVydaneVObdobi->CB_JenDatum->isChecked());
        QVERIFY(b->FiltrVydaneVObdobi->CB_JenDatum->isEnabled());
        QCOMPARE(ids(*b), QList<int> { s.O4 });
        b->RB_Nevydane->click();
        QVERIFY(!b->FiltrVydaneVObdobi->CB_JenDatum->isChecked());
        QVERIFY(!b->FiltrVydaneVObdobi->CB_JenDatum->isEnabled());
        // The stored switch must be off as well as the check box; otherwise the range would return
        // when the list is next opened.
        QVERIFY(!NeedChildContainer(ccf.get(), QStringLiteral("QF_VydaneVObdobi"))
                     ->currentGetBooleanDefault(QStringLiteral("FM_Datum_JenDatum"), false));
        QCOMPARE(ids(*b), sorted({ s.O2, s.O3 }));
        // Going back to dispensed enables the range again but does not tick it. All three
        // dispensed orders show, not just O4.
        b->RB_Vydane->click();
        QVERIFY(b->FiltrVydaneVObdobi->CB_JenDatum->isEnabled());
        QCOMPARE(ids(*b), sorted({ s.O1, s.O4, s.O5 }));
    }

    void dateTimeAndPeriodExcludeEachOther()
    {
        const TSeed& s = seed();
        TGContainerPtr ccf;
        auto b = list<TCSB_PuvodniOdber>("TCSB_PuvodniOdber", none, ccf);
        QVERIFY(b->FiltrObdobi->CB_JenObdobi->isChecked());
        // The dates are set before the box is ticked, so that the click already filters by the
        // wanted range.
        b->FiltrDatumCas->DTP_DatumOd->setDate(QDate(2024, 1, 1));
        b->FiltrDatumCas->DTP_DatumDo->setDate(QDate(2024, 2, 29));
        b->FiltrDatumCas->CB_JenDatum->click();
        QVERIFY(NeedChildContainer(ccf.get(), QStringLiteral("QF_DatumCas"))
                    ->currentGetBooleanDefault(QStringLiteral("FM_Datum_JenDatum"), false));
        QVERIFY(!b->FiltrObdobi->CB_JenObdobi->isChecked());
        QVERIFY(!ccf->currentGetBooleanDefault(QStringLiteral("OmezeniNaJednoObdobiAktivovano"), true));
        // Both pick-ups lie in January or February. Had the period stayed on, nothing could match
        // both it and the range, so the result also proves that the period was switched off.
        QCOMPARE(ids(*b), sorted({ s.P6, s.P7 }));
        b->FiltrObdobi->CB_JenObdobi->click();
        QVERIFY(!b->FiltrDatumCas->CB_JenDatum->isChecked());
        QVERIFY(!NeedChildContainer(ccf.get(), QStringLiteral("QF_DatumCas"))
                     ->currentGetBooleanDefault(QStringLiteral("FM_Datum_JenDatum"), false));
        QCOMPARE(ids(*b), sorted({ s.P1, s.P2, s.P3, s.P4, s.P8, s.P9 }));
    }

    void userFiltersReadThePeriodParameters()
    {
        for (const char* name : { "TCSB_PuvodniOdber", "TCSB_ObjednaneJidlo" }) {
            TGContainerPtr ccf;
            // Opened through the common base type, as only the name decides which list is created
            // and the parameters are read through the base.
            auto b = list<TAbstractBrowser>(name, none, ccf);
            QVERIFY(b);
            TGContainerPtr parameters = TGConfigurationContainer::Create();
            // The parameters go into a separate container, not the one with the list's stored
            // keys. The seeded current period is March 2024, so the first and last day must be 1.3
            // and 31.3.
            b->setSQLFilterParameters(parameters.get());
            QCOMPARE(DateOf(parameters->currentGetDateTimeDefault(QStringLiteral("CURRENT_PERIOD_FIRST_DAY"), 0)),
                QDate(2024, 3, 1));
            QCOMPARE(DateOf(parameters->currentGetDateTimeDefault(QStringLiteral("CURRENT_PERIOD_LAST_DAY"), 0)),
                QDate(2024, 3, 31));
        }
    }

};

// QTEST_MAIN supplies the application object that the widgets need. The class with Q_OBJECT is
// defined in a source file, so its moc output has to be included after it.
QTEST_MAIN(TestOrderBrowserFilters)
#include "tst_order_browser_filters.moc"
