// The overview by person acting on the seeded month: its actions by rights and
// cells with recording entries, cancelling orders, ordering by plan, the
// settlement and the splitter.

#include "domain/ordering/ui/tests/person_overview/PersonOverviewSupport.h"

// Drives the overview's actions and checks their effects in the recorded calls, the database, the
// log and the configuration container. initTestCase() registers the fake entries before any
// browser opens, so the actions that need them are visible from the start. The tests share one
// database and run in slot order, so cancelled orders and settled accounts carry over to later
// tests. Tests that need an unsettled account therefore delete its rows themselves, and changed
// rights or a replaced ordering are put back.
class TestPersonOverviewActions : public QObject, PersonOverviewFixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setUp();
        registerFakes();
    }
    void cleanupTestCase() { tearDown(); }
    void init() { calls().clear(); }

    // First the enabled state per cell and the arguments each entry receives, then the visibility
    // under single refused rights.
    void actionsByRightsAndCells()
    {
        const QDate d9(2024, 3, 9);
        {
            auto b = overview();
            QVERIFY(b->A_ZmenaObjednavky->isVisible() && b->A_VlozitOdber->isVisible() && b->A_VkladHotovosti->isVisible());
            const int ob = column(*b, QStringLiteral("OB"));
            // Changing an order needs a cell with an order, so only the first row expects it.
            // Inserting a pick-up is enabled in all four, even outside the meal columns, where
            // triggering it opens nothing.
            struct {
                const char* name;
                QDate day;
                QString column;
                bool change, insert;
            } cells[] = { { "a meal with its order", d4, QStringLiteral("OB"), true, true },
                { "an empty meal cell", d9, QStringLiteral("OB"), false, true },
                { "the claims", d4, QStringLiteral("Nárok"), false, true },
                { "the date", d4, QStringLiteral("Datum"), false, true } };
            for (const auto& c : cells) {
                b->SG_Prehled->setCurrentCell(rowOf(*b, c.day), column(*b, c.column));
                b->ObnovAkce();
                QVERIFY2(b->A_ZmenaObjednavky->isEnabled() == c.change, c.name);
                QVERIFY2(b->A_VlozitOdber->isEnabled() == c.insert, c.name);
            }
            // The order change gets the meal and the employment.
            b->SG_Prehled->setCurrentCell(rowOf(*b, d4), ob);
            b->A_ZmenaObjednavky->trigger();
            QCOMPARE(calls().size(), 1);
            const QVariantMap a = calls()[0].args;
            QCOMPARE(a.value(QStringLiteral("Datum")).toDateTime().date(), d4);
            QCOMPARE(a.value(QStringLiteral("RC")).toString(), kPrepaid.RC);
            QCOMPARE(a.value(QStringLiteral("OsobniCislo")).toString(), kPrepaid.OsobniCislo);
            QCOMPARE(a.value(QStringLiteral("DatumNastupu")).toDateTime().date(), kPrepaid.DatumNastupu);
            QCOMPARE(a.value(QStringLiteral("TypDennihoJidla")).toString(), QStringLiteral("OB"));
            QCOMPARE(a.value(QStringLiteral("CisloNabidky")).toInt(), 1);
            // A pick-up only from a meal-type column.
            for (const char* title : { "Nárok", "Dotace", "Vklady", "Celkem", "Datum" }) {
                // The action is triggered in five columns that aren't meal types, and the count
                // must stay at the single call made by the order change.
                b->SG_Prehled->setCurrentCell(rowOf(*b, d5), column(*b, QString::fromUtf8(title)));
                b->A_VlozitOdber->trigger();
            }
            QCOMPARE(calls().size(), 1);
            b->SG_Prehled->setCurrentCell(rowOf(*b, d5), column(*b, QStringLiteral("VE")));
            b->A_VlozitOdber->trigger();
            QCOMPARE(calls().size(), 2);
            QCOMPARE(calls()[1].args.value(QStringLiteral("Datum")).toDateTime().date(), d5);
            QCOMPARE(calls()[1].args.value(QStringLiteral("TypDennihoJidla")).toString(), QStringLiteral("VE"));
            // A pick-up passes the day and meal type of the cell, but no menu number.
            QVERIFY(!calls()[1].args.contains(QStringLiteral("CisloNabidky")));
            b->A_VkladHotovosti->trigger();
            QCOMPARE(calls().size(), 3);
            // QVariantMap sorts its keys, so the list compares in alphabetical order. It also
            // proves that a deposit gets the employment alone, without a day or meal.
            QCOMPARE(calls()[2].args.keys(), QStringList({ "DatumNastupu", "OsobniCislo", "RC" }));
        }
        // Refusing edit on the orders hides both changing and cancelling. A pick-up needs the
        // insert right and the right to its time field, so refusing either one hides it.
        struct {
            const char* refused;
            bool change, insert, cancel;
        } rows[] = { { "ObjednaneJidlo.edit", false, true, false }, { "PuvodniOdber.insert", true, false, true },
            { "PuvodniOdber.DatumCasOperace", true, false, true } };
        for (const auto& r : rows) {
            // Set before the browser opens, so that it is built under the refused right.
            rights->refused = { QString::fromLatin1(r.refused) };
            auto b = overview();
            QVERIFY2(b->A_ZmenaObjednavky->isVisible() == r.change, r.refused);
            QVERIFY2(b->A_VlozitOdber->isVisible() == r.insert, r.refused);
            QVERIFY2(b->A_ZrusitObjednavky->isVisible() == r.cancel, r.refused);
        }
        // The rights object is shared with the tests that follow.
        rights->refused.clear();
    }

    // Tries the same action three ways: refused for a closed period, declined at the question and
    // confirmed. The state before and after shows that only the last one writes.
    void cancellingOrdersOfARange()
    {
        TCanteenFixture& c = *p->f.canteen;
        // The third argument is the cancellation time, so this order is already cancelled; the
        // next one is open.
        const int earlier = c.order(kPrepaid, c.itemAt(d6, QStringLiteral("OB"), 1), at(QDate(2024, 3, 1), 8, 0));
        const int open = c.order(kPrepaid, c.itemAt(d7, QStringLiteral("OB"), 1));
        auto b = overview();
        // One text for all of the diner's orders, such as "5=- 6=2024-03-10 09:00:00", with "-"
        // for an order not cancelled. Sorting by ID in the inner query keeps it comparable between
        // calls.
        auto state = [&] {
            return p->f.text(QStringLiteral("SELECT GROUP_CONCAT(ID || '=' || COALESCE(DatumCasZruseni, '-'), ' ') FROM "
                                            "(SELECT ID, DatumCasZruseni FROM ObjednaneJidlo WHERE RC = '%1' ORDER BY ID)")
                                 .arg(kPrepaid.RC));
        };
        const QString before = state();
        // A range touching the closed January.
        answerRange(QDate(2024, 1, 20), QDate(2024, 3, 31));
        QCOMPARE(failureOf([&] { b->A_ZrusitObjednavkyExecute(); }),
            QStringLiteral("Nelze zrušit objednávky pro zadaný rozsah datumů! Některé období je již uzavřeno!"));
        QCOMPARE(state(), before);
        // Cancel at the question.
        RangeAnswer offered;
        // Two answers are needed, one for the range dialog and one for the question that follows
        // it.
        answerRange(QDate(2024, 3, 1), QDate(2024, 3, 31), &offered);
        p->f.dialogs->answerMessage(mrCancel);
        b->A_ZrusitObjednavkyExecute();
        QCOMPARE(offered.offeredFrom, QDate(2024, 3, 1));
        QCOMPARE(offered.offeredTo, QDate(2024, 3, 31));
        QCOMPARE(p->f.dialogs->messages.last().text,
            QStringLiteral("Opravdu si přejete zrušit všechny objednávky strávníka v období 1.3.2024 - 31.3.2024?"));
        // Cancel is the preselected button, so confirming by habit destroys nothing.
        QCOMPARE(p->f.dialogs->messages.last().defaultResult, mrCancel);
        QCOMPARE(state(), before);
        // OK: the open orders of the range are cancelled at the clock's time;
        // the dispensed one and the earlier cancellation stay.
        answerRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
        p->f.dialogs->answerMessage(mrOk);
        b->A_ZrusitObjednavkyExecute();
        const TSeed& s = seed();
        // In ID order: O1 was picked up on the 4th and stays open, O2 and the new order take the
        // clock's 10 March 9:00, and the earlier one keeps its own 1 March 8:00.
        QCOMPARE(state(),
            QStringLiteral("%1=- %2=2024-03-10 09:00:00 %3=2024-03-01 08:00:00 %4=2024-03-10 09:00:00")
                .arg(s.O1)
                .arg(s.O2)
                .arg(earlier)
                .arg(open));
        QCOMPARE(p->f.text(QStringLiteral("SELECT GCategory || '|' || GComment FROM SYS_LOG WHERE GDecription = "
                                          "'Zrušení objednávek'")),
            QStringLiteral("TPrehledPodleOsobBrowser|Datum od: 1.3.2024\r\nDatum do: 31.3.2024\r\nAdámek Adam (os. č. 101)"));
        // Reloaded: the cancelled order no longer shows.
        TPolozkaPrehleduPodleOsob* o2
            = b->tabulka.cells[size_t(rowOf(*b, d5))][size_t(column(*b, QStringLiteral("OB")))].polozka;
        // Either outcome is fine: the cell has lost its item, or the item remains for other
        // reasons with no orders counted.
        QVERIFY(!o2 || o2->pocetObjednavek == 0);
    }

    // Replaces the ordering by the recording one, so the range passed on, the log entry and the
    // handling of a failure can be checked without creating orders.
    void orderingByPlan()
    {
        auto ordering = std::make_shared<RecordingOrdering>();
        // The installed ordering is shared by the whole process, so the previous one is kept to be
        // put back after the last check.
        const std::shared_ptr<IPersonListOrdering> old = PersonListOrdering();
        SetPersonListOrdering(ordering);
        auto b = overview();
        RangeAnswer offered;
        answerRange(QDate(2024, 3, 11), QDate(2024, 3, 20), &offered);
        b->A_ObjednatDlePlanuExecute();
        // Today is 10 March: from tomorrow to the period's end.
        QCOMPARE(offered.offeredFrom, QDate(2024, 3, 11));
        QCOMPARE(offered.offeredTo, QDate(2024, 3, 31));
        // The range answered in the dialog is passed on, up to the 20th, not the offered one up to
        // the 31st.
        QCOMPARE(ordering->range, kPrepaid.RC + QStringLiteral(" 11.3.-20.3."));
        QCOMPARE(p->f.text(QStringLiteral("SELECT GCategory FROM SYS_LOG WHERE GDecription = 'Objednání podle "
                                          "stravovacího plánu'")),
            QStringLiteral("Stravovací plán"));
        // A failure still settles.
        p->f.data().Execute(QStringLiteral("DELETE FROM UcetStravnikaZaObdobi WHERE RC = '%1'").arg(kPrepaid.RC));
        ordering->fail = true;
        answerRange(QDate(2024, 3, 11), QDate(2024, 3, 20));
        QCOMPARE(failureOf([&] { b->A_ObjednatDlePlanuExecute(); }), QStringLiteral("plán selhal"));
        QVERIFY(p->f.scalar(QStringLiteral("SELECT COUNT(*) FROM UcetStravnikaZaObdobi WHERE RC = '%1'").arg(kPrepaid.RC))
                    .toInt()
            > 0);
        // A past period offers tomorrow for both bounds.
        b->DBLCB_Obdobi->setKeyValue(QVariant(QDateTime(QDate(2024, 2, 1), QTime(0, 0))));
        b->NactiPrehled();
        // Cancelled, as only the offered days matter here. The ordering is still set to fail, so
        // reaching it would throw.
        answerRange(QDate(2024, 3, 11), QDate(2024, 3, 11), &offered, mrCancel);
        b->A_ObjednatDlePlanuExecute();
        QCOMPARE(offered.offeredFrom, QDate(2024, 3, 11));
        QCOMPARE(offered.offeredTo, QDate(2024, 3, 11));
        // A closed period refuses.
        ordering->fail = false;
        answerRange(QDate(2024, 1, 30), QDate(2024, 2, 2));
        QCOMPARE(failureOf([&] { b->A_ObjednatDlePlanuExecute(); }),
            QStringLiteral("Nelze provést objednávky pro zadaný rozsah datumů! Některé období je již uzavřeno!"));
        SetPersonListOrdering(old);
    }

    // Covers the account balance shown after a settlement and the list width kept in the
    // configuration container.
    void settlementAccountAndSplitter()
    {
        // Without account rows the balance label starts empty, so a text after the settlement must
        // come from it.
        p->f.data().Execute(QStringLiteral("DELETE FROM UcetStravnikaZaObdobi WHERE RC = '%1'").arg(kPrepaid.RC));
        auto b = overview();
        QVERIFY(b->L_AktualniStav->text().isEmpty());
        b->A_VyuctovaniPrehledu->trigger();
        QVERIFY(!b->L_AktualniStav->text().isEmpty());
        const QString balance = p->f.text(QStringLiteral("SELECT castka_AktualniStav FROM UcetStravnikaZaObdobi WHERE "
                                                         "RC = '%1' AND Obdobi = '2024-03-01 00:00:00'")
                                              .arg(kPrepaid.RC));
        QCOMPARE(b->L_AktualniStav->text().remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(),
            balance.toDouble());
        // The list's width survives reopening.
        QSplitter* s = b->TreeSplitter;
        // The list is the pane directly before PanelPrehled, found by position so that further
        // panes to the left don't matter.
        const int list = s->indexOf(b->PanelPrehled) - 1;
        QList<int> sizes = s->sizes();
        sizes[list] = 333;
        s->setSizes(sizes);
        // setSizes() doesn't emit splitterMoved, so the signal is sent by hand to have the width
        // stored. Handle list + 1 is the one between the list and PanelPrehled.
        Q_EMIT s->splitterMoved(0, list + 1);
        const int stored = ccf->currentGetIntegerDefault(QStringLiteral("SirkaSeznamuOsob"), 260);
        // 260 is the default passed above, so any other value proves that something was stored. It
        // isn't compared with 333, because the splitter may adjust the requested sizes to the
        // space it has.
        QVERIFY(stored != 260);
        // Closed before the second one opens; the width can then reach it only through the shared
        // ccf.
        b.reset();
        auto again = overview();
        QCOMPARE(again->TreeSplitter->sizes().value(list), stored);
    }

    // With PERSON_OVERVIEW_SCREENSHOT naming a file.
};

QTEST_MAIN(TestPersonOverviewActions)
#include "tst_person_overview_actions.moc"
