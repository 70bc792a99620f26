// A diner's visit at the station: cards, card confirmations, the second-order
// question, the canteen choice and the ordering scripts.
#include "OrderingStationFixture.h"

// Each case puts a diner at the form, taps a day and a row button, and compares the orders in the
// database with what the form shows. Reactions to modal windows are queued before the tap that
// opens them, and the tap returns after the window has closed, so the checks can follow it
// directly. A case that expects nothing to be written compares allOrders() before and after. The
// four slots just pass on to the base class; a new case can rely on the clock at Monday 4 March
// 9:00 and on both confirmations being off.
class TestOrderingForm : public TOrderingStationTest {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpStation(); }
    void init() { initStation(); }
    void cleanup() { cleanUpStation(); }
    void cleanupTestCase() { tearDownStation(); }

    // ---- a visit

    void visitWithCardConfirmation()
    {
        settings().setPotvrzeniObjednavkyKartou_TouchScreen(true);
        settings().setPotvrzeniDruheObjednavky_TouchScreen(true);
        const TEmployment a = card(QStringLiteral("A1"));
        QCOMPARE(a.RC, kPrepaid.RC);
        // Made directly and not through station(), which would already show the form; here it has
        // to run modally in exec(), with the inactivity time set to 1.
        auto f = TObjednavaniForm::CreateCustom(&m_mainWindow, m_module->Connection.get(), nullptr, a.RC,
            a.OsobniCislo, entryOf(a), 1, 1, true);
        const int item = m_f->itemAt(QDate(2024, 3, 6), QStringLiteral("OB"), 1);
        const int before = allOrders();
        QString waitText, question;
        double saldoBefore = 0, saldoAfter = 0;
        int secondRank = 0;
        // exec() blocks, so the whole visit is queued beforehand and runs inside the form's loop.
        // Its results go into the variables above and are checked after the form has closed.
        QTimer::singleShot(0, f.get(), [&] {
            QVERIFY(f->isModal() || QApplication::activeModalWidget() == f.get());
            QVERIFY(f->TimerInactivity->isActive());
            tapDay(f.get(), 2);
            QCOMPARE(f->L_Datum->text(), QStringLiteral("   st 6.3.2024"));
            QCOMPARE(rowOf(f.get(), item), 2);
            saldoBefore = f->mgr_objednavani->Saldo_AktStav();
            // The wait window is answered by the same diner's card, which arrives as a queued call
            // while that window is open. It has to be set up before the tap, because the tap does
            // not return until the confirmation is over.
            onModal<TWaitMessageFormular>([&](TWaitMessageFormular* w) {
                waitText = w->TextPanel->text();
                later(f.get(), a);
            });
            tap(plus(f.get(), 2));
            QCOMPARE(orders(kPrepaid, item), 1);
            // The highest PoradiVydani among the diner's orders of this item. It must be 1, as
            // this is the first order of it.
            secondRank = scalar(QStringLiteral("SELECT MAX(PoradiVydani) FROM ObjednaneJidlo WHERE "
                                               "IDPolozkyJidelnicku = ? AND RC = ?"),
                { item, kPrepaid.RC })
                             .toInt();
            saldoAfter = f->mgr_objednavani->Saldo_AktStav();
            // A second order press asks first; "Ne" writes nothing.
            answer(&question, QStringLiteral("Ne"));
            tap(plus(f.get(), 2));
            QCOMPARE(orders(kPrepaid, item), 1);
            // No input: the form closes by itself.
            f->TimerInactivityTimer();
        });
        // Returns once the inactivity handler, called directly at the end of the visit, has closed
        // the form. No real waiting is needed.
        f->exec();
        QCOMPARE(waitText, QStringLiteral("Potvrďte objednávku kartou"));
        QCOMPARE(secondRank, 1);
        // A single pair of entries: the second press, answered with "Ne", must not have run even
        // the script that comes before an order.
        QCOMPARE(seen(),
            QStringLiteral("OB:%1:%2;OA:%1:%2;").arg(kPrepaid.RC).arg(item));
        // OB costs 60 less the subsidy of 25.
        QCOMPARE(saldoBefore - saldoAfter, 35.0);
        QCOMPARE(f->L_Stav_Saldo->text(), FormatFloat(QStringLiteral(",0.00"), saldoAfter));
        QCOMPARE(question, QStringLiteral("Opravdu si přejete objednat další jídlo?"));
        QVERIFY(!f->isVisible());
        // One new row in all, so neither the question nor the closing of the form wrote a second
        // order.
        QCOMPARE(allOrders(), before + 1);
    }

    void secondOrderQuestionOnAnItemThatCannotBeOrdered()
    {
        settings().setPotvrzeniDruheObjednavky_TouchScreen(true);
        auto f = station(kPrepaid);
        tapDay(f.get(), 3);
        // OB 1 and OB 2 of Thursday: ordering both reaches the limit of two lunches.
        const int ob1 = m_f->itemAt(QDate(2024, 3, 7), QStringLiteral("OB"), 1);
        const int ob2 = m_f->itemAt(QDate(2024, 3, 7), QStringLiteral("OB"), 2);
        // No answer is queued for this press: the question is expected only once the diner already
        // has an order for the day.
        tap(plus(f.get(), rowOf(f.get(), ob1)));
        QCOMPARE(orders(kPrepaid, ob1), 1);
        QString question;
        answer(&question, QStringLiteral("Ano"));
        tap(plus(f.get(), rowOf(f.get(), ob2)));
        QCOMPARE(question, QStringLiteral("Opravdu si přejete objednat další jídlo?"));
        QCOMPARE(orders(kPrepaid, ob2), 1);
        // The third lunch cannot be ordered: the question still comes first.
        question.clear();
        const int total = allOrders();
        // "Ano" is given on purpose, so that it is the limit of two lunches and not the answer
        // that stops the order.
        answer(&question, QStringLiteral("Ano"));
        // Called directly instead of tapped, so the code runs even if the button is disabled for
        // an item that cannot be ordered.
        f->ZmenaObjednavky(plus(f.get(), rowOf(f.get(), ob1)), 1);
        QCOMPARE(question, QStringLiteral("Opravdu si přejete objednat další jídlo?"));
        QCOMPARE(allOrders(), total);
    }

    // ---- card confirmation

    void anotherCardDuringTheConfirmation()
    {
        settings().setPotvrzeniObjednavkyKartou_TouchScreen(true);
        auto f = station(kPrepaid);
        const int item = m_f->itemAt(QDate(2024, 3, 8), QStringLiteral("OB"), 1);
        tapDay(f.get(), 4);
        const int total = allOrders();
        // While the form waits for A's card, the card of B is read. It must not confirm A's order;
        // it starts B's visit instead.
        onModal<TWaitMessageFormular>([&](TWaitMessageFormular*) { later(f.get(), card(QStringLiteral("B1"))); });
        tap(plus(f.get(), rowOf(f.get(), item)));
        QCOMPARE(allOrders(), total);
        // The form now belongs to B throughout: its own field, the header and the ordering manager
        // must all have changed, or an order could go to the wrong diner.
        QCOMPARE(f->rc, kBilled.RC);
        QCOMPARE(f->header768.L_OsobniCislo->text(), kBilled.OsobniCislo);
        QCOMPARE(f->mgr_objednavani->RC(), kBilled.RC);
        // B's day is today again, with B's menu.
        QCOMPARE(f->mgr_objednavani->AktualniDen(), at(2024, 3, 4));
    }

    void confirmationTimesOut()
    {
        settings().setPotvrzeniObjednavkyKartou_TouchScreen(true);
        auto f = station(kPrepaid);
        const int item = m_f->itemAt(QDate(2024, 3, 8), QStringLiteral("OB"), 1);
        tapDay(f.get(), 4);
        const int total = allOrders();
        // Calls the handler of the closing timer, which spares the test the real waiting time.
        onModal<TWaitMessageFormular>([](TWaitMessageFormular* w) { w->CloseTimerTimer(); });
        tap(plus(f.get(), rowOf(f.get(), item)));
        QCOMPARE(allOrders(), total);
        // A timeout drops just the order. Diner A stays with Friday 8 March still chosen, whereas
        // another card would bring the form back to today.
        QCOMPARE(f->rc, kPrepaid.RC);
        QCOMPARE(f->mgr_objednavani->AktualniDen(), at(2024, 3, 8));
    }

    void cancelConfirmationText()
    {
        const int item = m_f->itemAt(QDate(2024, 3, 5), QStringLiteral("VE"), 1);
        // Written before the form is made, so the form finds the order when it loads. It does not
        // go through the form, so no ordering script runs for it.
        m_f->order(kPrepaid, item);
        settings().setPotvrzeniObjednavkyKartou_TouchScreen(true);
        auto f = station(kPrepaid);
        tapDay(f.get(), 1);
        QString text;
        onModal<TWaitMessageFormular>([&](TWaitMessageFormular* w) {
            text = w->TextPanel->text();
            later(f.get(), kPrepaid);
        });
        tap(minus(f.get(), rowOf(f.get(), item)));
        QCOMPARE(text, QStringLiteral("Potvrďte zrušení objednávky kartou"));
        QCOMPARE(orders(kPrepaid, item), 0);
        // Just the two cancellation entries, in order: the script before, then the one after.
        QCOMPARE(seen(), QStringLiteral("ZB:%1:%2;ZA:%1:%2;").arg(kPrepaid.RC).arg(item));
    }

    void cardWithoutPropertiesRaisesToTheStation()
    {
        auto f = station(kPrepaid);
        const TEmployment c3 = card(QStringLiteral("C1"));
        QCOMPARE(c3.RC, kDinerC.RC);
        // The card itself is found; the failure comes from loading the person. NactiOsobu() has to
        // let the exception out to its caller, since the station is the one to deal with it.
        QVERIFY(failureOf([&] { f->NactiOsobu(c3.RC, c3.OsobniCislo, entryOf(c3)); }) != QStringLiteral("none"));
    }

    // ---- another card while a question or the choice is open

    void anotherCardClosesTheSecondOrderQuestion()
    {
        settings().setPotvrzeniDruheObjednavky_TouchScreen(true);
        const int item = m_f->itemAt(QDate(2024, 3, 5), QStringLiteral("OB"), 1);
        // With this order in place, the very first press of plus is already a second order and
        // brings up the question.
        m_f->order(kPrepaid, item);
        auto f = station(kPrepaid);
        tapDay(f.get(), 1);
        const int total = allOrders();
        bool asked = false;
        onModal<TTouchscreenMessageForm>([&](TTouchscreenMessageForm*) {
            asked = true;
            // The box gets no answer. B's card has to close it, and the open question must then
            // count as a refusal.
            later(f.get(), kBilled);
        });
        tap(plus(f.get(), rowOf(f.get(), item)));
        QVERIFY(asked);
        QCOMPARE(allOrders(), total);
        QCOMPARE(f->rc, kBilled.RC);
        // Either there is no last message or it is hidden. A box left visible would still show A's
        // question to B.
        QVERIFY(!TTouchscreenMessageForm::LastMessage() || !TTouchscreenMessageForm::LastMessage()->isVisible());
    }

    void anotherCardClosesTheCanteenChoice()
    {
        auto f = station(m_j3Diner);
        bool shown = false;
        onModal<TVyberRefekty_Form>([&](TVyberRefekty_Form*) {
            shown = true;
            later(f.get(), kBilled);
        });
        // Returns when the choice has closed, here because of B's card and not because of a chosen
        // canteen.
        f->A_VyberRefekty->trigger();
        QVERIFY(shown);
        QCOMPARE(f->rc, kBilled.RC);
        // J1 comes from B; the form had opened on J3 for the diner before.
        QCOMPARE(f->mgr_objednavani->Refekta(), QStringLiteral("J1"));
    }

    void choosingACanteenShowsItsMenu()
    {
        auto f = station(m_j3Diner);
        QCOMPARE(f->mgr_objednavani->Refekta(), QStringLiteral("J3"));
        onModal<TVyberRefekty_Form>([](TVyberRefekty_Form* choice) {
            // J1 stands second: the older membership.
            choice->Q_Refekta->Next();
            QCOMPARE(choice->Q_Refekta->FieldByName(QStringLiteral("kod")).AsString(), QStringLiteral("J1"));
            // Accepts the row on which Q_Refekta stands, so moving the query is the same as
            // picking a canteen.
            choice->A_OKExecute();
        });
        f->A_VyberRefekty->trigger();
        QCOMPARE(f->mgr_objednavani->Refekta(), QStringLiteral("J1"));
        QCOMPARE(f->header768.L_Refekta->text(), QStringLiteral("Jídelna Sever"));
        // Four offers of J1 for today against the single one of J3 further down, so the count
        // alone shows that the menu was loaded again.
        QCOMPARE(f->LB_Jidelnicek->Count(), 4);
        onModal<TVyberRefekty_Form>([](TVyberRefekty_Form* choice) {
            choice->Q_Refekta->First();
            choice->A_OKExecute();
        });
        f->A_VyberRefekty->trigger();
        // The form has two headers, one checked after each change. Both have to be filled with the
        // canteen's name.
        QCOMPARE(f->header1024.L_Refekta->text(), QStringLiteral("Jídelna Západ"));
        QCOMPARE(f->LB_Jidelnicek->Count(), 1);
        QCOMPARE(f->LB_Jidelnicek->Item(0).object->cisloNabidky, 7);
    }

    // ---- scripts

    void raisingScriptStopsTheOrder()
    {
        // Made before the new script is stored, so the shared manager loads its scripts without
        // it.
        auto early = station(kPrepaid);
        storeScript(QStringLiteral("OBJEDNANI_BEFORE_2"),
            QStringLiteral("begin raise Exception.Create('Zakázáno skriptem'); end."));
        const int item = m_f->itemAt(QDate(2024, 3, 8), QStringLiteral("PO"), 1);
        // A form made while the manager exists runs the scripts it loaded.
        auto f = station(kPrepaid);
        // Released after the second form exists: in between there is no moment without a form, so
        // the manager stays and f uses the scripts already loaded.
        early.reset();
        tapDay(f.get(), 4);
        tap(plus(f.get(), rowOf(f.get(), item)));
        // The order goes through although the raising script is already stored, because the
        // manager in use does not know it.
        QCOMPARE(orders(kPrepaid, item), 1);
        f.reset();
        // Clears the entries of this first order, so that the text checked at the end comes from
        // the second attempt alone.
        exec(QStringLiteral("DELETE FROM SYS_VAR WHERE Name = 'Videno'"));
        // After FreeScriptManager the next form raises.
        TObjednavaniForm::FreeScriptManager();
        f = station(kPrepaid);
        tapDay(f.get(), 4);
        QString text;
        int closeTime = 0;
        onModal<TTouchscreenMessageForm>([&](TTouchscreenMessageForm* box) {
            text = box->L_Text->text();
            closeTime = box->CloseTimer->interval();
            // Closes the box through its timer handler instead of waiting for the interval, which
            // is checked below as 10000 ms, or ten seconds.
            box->CloseTimerTimer();
        });
        const int row = rowOf(f.get(), item);
        // Disabled by hand, so that the last check can prove that the buttons are set again after
        // the error. A disabled button ignores clicks, so the action is called directly on the
        // next line.
        plus(f.get(), row)->setEnabled(false);
        f->A_Objednavka_PlusExecute(plus(f.get(), row));
        QVERIFY2(text.contains(QStringLiteral("Zakázáno skriptem")), qPrintable(text));
        QCOMPARE(closeTime, 10000);
        // Still the one order from the first half; the stopped attempt added none.
        QCOMPARE(orders(kPrepaid, item), 1);
        // OBJEDNANI_BEFORE_1 ran and left its entry, then OBJEDNANI_BEFORE_2 raised. There is no
        // OA entry, so the script after the order did not run.
        QCOMPARE(seen(), QStringLiteral("OB:%1:%2;").arg(kPrepaid.RC).arg(item));
        // The row buttons are set again.
        QVERIFY(plus(f.get(), row)->isEnabled());
    }
};

QTEST_MAIN(TestOrderingForm)
#include "tst_ordering_form.moc"
