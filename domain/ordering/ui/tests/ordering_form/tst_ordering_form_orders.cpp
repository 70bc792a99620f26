// Cancelling, the exchange, the deadline, the desk setting, the settlement
// and the overviews of the ordering form.
#include "OrderingStationFixture.h"

// Taps the plus and minus buttons of a live ordering form and checks the outcome in the database:
// live orders, cancellation stamps, log rows and account movements. A case first sets clock,
// settings and rights, then builds the form for one diner with station(), and finds the row of its
// menu item with rowOf(). Handlers for dialogs have to be in place before the tap that opens them;
// where no dialog may appear, refuseModals() is called and m_unexpectedModals must stay at zero.
// The last case leaves orders aside and switches between the form's overviews.
class TestOrderingFormOrders : public TOrderingStationTest {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpStation(); }
    void init() { initStation(); }
    void cleanup() { cleanUpStation(); }
    void cleanupTestCase() { tearDownStation(); }

    // ---- cancelling and the exchange

    void cancelTakesTheHighestUndispensed()
    {
        const int item = m_f->itemAt(QDate(2024, 3, 7), QStringLiteral("VE"), 1);
        // Two orders of the same item, so the minus button has a choice between them. The later
        // one has to go and the earlier one has to stay.
        const int first = m_f->order(kBilled, item);
        const int second = m_f->order(kBilled, item);
        auto f = station(kBilled);
        tapDay(f.get(), 3);
        tap(minus(f.get(), rowOf(f.get(), item)));
        QCOMPARE(orders(kBilled, item), 1);
        // A cancelled order keeps its row and gets a time in DatumCasZruseni; orders() no longer
        // counts it, which is why the count above falls from 2 to 1.
        QVERIFY(scalar(QStringLiteral("SELECT DatumCasZruseni FROM ObjednaneJidlo WHERE ID = ?"), { second }).isValid());
        QVERIFY(scalar(QStringLiteral("SELECT DatumCasZruseni FROM ObjednaneJidlo WHERE ID = ?"), { first }).isNull());
        // One tap gives exactly one ZB and ZA pair, in that order, both naming the diner and the
        // item.
        QCOMPARE(seen(), QStringLiteral("ZB:%1:%2;ZA:%1:%2;").arg(kBilled.RC).arg(item));
    }

    void dispensedAfterTheDeadlineWithoutTheExchangeDoesNothing()
    {
        // With the exchange off and no rights granted, nothing is left that the minus button could
        // do once the deadline has passed.
        settings().setBurzaPovolena(false);
        clock(at(2024, 3, 6, 9, 0));
        rights({});
        const int item = m_f->itemAt(QDate(2024, 3, 6), QStringLiteral("OB"), 2);
        m_f->order(kBilled, item, QVariant(), QDateTime(QDate(2024, 3, 6), QTime(8, 0)));
        auto f = station(kBilled);
        // The total over all diners is compared as well, so a row added or lost elsewhere would
        // show.
        const int total = allOrders();
        refuseModals();
        // Called directly with -1 instead of by a tap, so the result does not depend on whether
        // the button is enabled.
        f->ZmenaObjednavky(minus(f.get(), rowOf(f.get(), item)), -1);
        // Lets anything the call has queued run, so that a late dialog is counted before the
        // check.
        QCoreApplication::processEvents();
        QCOMPARE(m_unexpectedModals, 0);
        QCOMPARE(allOrders(), total);
        QCOMPARE(orders(kBilled, item), 1);
        QCOMPARE(seen(), QString());
    }

    void exchangeAfterTheDeadline()
    {
        // The meal is for this same day and its deadline has passed. Without the right to cancel,
        // minus can only offer the meal to the exchange.
        clock(at(2024, 3, 19, 9, 0));
        rights({});
        const int item = m_f->itemAt(QDate(2024, 3, 19), QStringLiteral("OB"), 1);
        const int offered = m_f->order(kPrepaid, item);
        settings().setPotvrzeniObjednavkyKartou_TouchScreen(true);
        auto f = station(kPrepaid);
        const int row = rowOf(f.get(), item);
        // Image 2 marks a minus button that offers to the exchange; an ordinary minus button
        // carries image 1.
        QCOMPARE(minus(f.get(), row)->property("ImageIndex").toInt(), 2);
        QString question, waitText;
        // The question first, then the card confirmation.
        onModal<TTouchscreenMessageForm>([&](TTouchscreenMessageForm* box) {
            question = box->L_Text->text();
            // Registered while the question is still open, because the tap on Button1 below leads
            // straight to the wait for the card.
            onModal<TWaitMessageFormular>([&](TWaitMessageFormular* w) {
                waitText = w->TextPanel->text();
                later(f.get(), kPrepaid);
            });
            tap(box->Button1);
        });
        tap(minus(f.get(), row));
        QCOMPARE(question, QStringLiteral("Chcete předat jídlo do burzy?"));
        QCOMPARE(waitText, QStringLiteral("Potvrďte vložení jídla do burzy kartou"));
        // The offered order stays in place and only its exchange state rises above zero. No
        // cancellation is reported, hence the empty seen() below.
        QVERIFY(scalar(QStringLiteral("SELECT StavVlozeniNaBurzu FROM ObjednaneJidlo WHERE ID = ?"), { offered }).toInt()
            > 0);
        QCOMPARE(seen(), QString());
        // B takes it over.
        later(f.get(), kBilled);
        QCoreApplication::processEvents();
        // The same form now belongs to the second diner; no new form is created for him.
        QCOMPARE(f->rc, kBilled.RC);
        // Emptied so that a dialog missing in the second round shows up as an empty text.
        question.clear();
        waitText.clear();
        onModal<TTouchscreenMessageForm>([&](TTouchscreenMessageForm* box) {
            question = box->L_Text->text();
            onModal<TWaitMessageFormular>([&](TWaitMessageFormular* w) {
                waitText = w->TextPanel->text();
                later(f.get(), kBilled);
            });
            tap(box->Button1);
        });
        // The row is looked up again, since the form has changed diners in between.
        tap(plus(f.get(), rowOf(f.get(), item)));
        QCOMPARE(question, QStringLiteral("Chcete převzít jídlo z burzy?"));
        QCOMPARE(waitText, QStringLiteral("Potvrďte převzetí objednávky z burzy kartou"));
        // The takeover moves the meal from one diner to the other: 1 order for the taker, 0 for
        // the one who offered it.
        QCOMPARE(orders(kBilled, item), 1);
        QCOMPARE(orders(kPrepaid, item), 0);
    }

    // ---- after the deadline

    void orderAfterTheDeadlineWithTheRight()
    {
        clock(at(2024, 3, 6, 9, 0));
        // The exchange is off, so the question can only concern ordering after the deadline.
        settings().setBurzaPovolena(false);
        rights({ QStringLiteral("TS_OBJ_PO_UZAVERCE") });
        const int item = m_f->itemAt(QDate(2024, 3, 6), QStringLiteral("OB"), 2);
        auto f = station(kPrepaid);
        const int logs = scalar(QStringLiteral("SELECT COUNT(*) FROM SYS_DB_LOG")).toInt();
        QString question;
        // The answer has to be prepared before the tap, as the question is modal and the tap does
        // not return until it is closed.
        answer(&question, QStringLiteral("Ano"));
        tap(plus(f.get(), rowOf(f.get(), item)));
        QCOMPARE(question,
            QStringLiteral("Objednávky tohoto jídla jsou již uzavřeny. Chcete přesto provést objednávku?"));
        QCOMPARE(orders(kPrepaid, item), 1);
        // The confirmed late order leaves exactly one log row of its own, with the touch screen as
        // its source.
        QVERIFY(scalar(QStringLiteral("SELECT COUNT(*) FROM SYS_DB_LOG WHERE GComment LIKE ? AND GSrcDescription = ?"),
            { QStringLiteral("%Potvrzeno objednání jídla po uzávěrce%"), QStringLiteral("Touchscreen") })
                    .toInt()
            == 1);
        QVERIFY(scalar(QStringLiteral("SELECT COUNT(*) FROM SYS_DB_LOG")).toInt() > logs);
        // That right alone does not let him cancel.
        refuseModals();
        // Ordering and cancelling after the deadline are separate rights, so this call must leave
        // the order just made untouched.
        f->ZmenaObjednavky(minus(f.get(), rowOf(f.get(), item)), -1);
        QCoreApplication::processEvents();
        QCOMPARE(m_unexpectedModals, 0);
        QCOMPARE(orders(kPrepaid, item), 1);
    }

    void deskModeAsksNeither()
    {
        clock(at(2024, 3, 11, 9, 0));
        // Both confirmations are switched on, so their absence below can only come from the desk
        // mode.
        settings().setPotvrzeniObjednavkyKartou_TouchScreen(true);
        settings().setPotvrzeniDruheObjednavky_TouchScreen(true);
        const int item = m_f->itemAt(QDate(2024, 3, 13), QStringLiteral("OB"), 1);
        // An order for another meal of the same day makes the next one a second order, the case
        // the second setting asks about.
        m_f->order(kSecondNew, m_f->itemAt(QDate(2024, 3, 13), QStringLiteral("PO"), 2));
        // The last argument turns the touch screen mode off.
        auto f = station(kSecondNew, 0, false);
        showDay(f.get(), QDate(2024, 3, 13));
        refuseModals();
        tap(plus(f.get(), rowOf(f.get(), item)));
        QCoreApplication::processEvents();
        QCOMPARE(m_unexpectedModals, 0);
        QCOMPARE(orders(kSecondNew, item), 1);
        // Sorting by time, newest first, makes scalar() return the log row of the order just
        // placed. Its source names the desk, not the touch screen.
        QCOMPARE(scalar(QStringLiteral("SELECT GSrcDescription FROM SYS_DB_LOG WHERE GComment LIKE ? ORDER BY "
                                       "GTimeStamp DESC"),
                     { QStringLiteral("Objednání jídla%") })
                     .toString()
                     .trimmed(),
            QStringLiteral("Individuální objednávky osob"));
    }

    // ---- settlement

    void settlementSetting()
    {
        clock(at(2024, 3, 11, 9, 0));
        settings().setTouchScreenProvestVyuctovani(false);
        const int item = m_f->itemAt(QDate(2024, 3, 14), QStringLiteral("OB"), 1);
        auto f = station(kBilled);
        showDay(f.get(), QDate(2024, 3, 14));
        // Counted before the first tap and used for both halves: equal while the setting is off,
        // greater once it is on.
        const int before = movements(kBilled);
        tap(plus(f.get(), rowOf(f.get(), item)));
        QCOMPARE(orders(kBilled, item), 1);
        QCOMPARE(movements(kBilled), before);
        // On, billed afterwards: the day's period only.
        settings().setTouchScreenProvestVyuctovani(true);
        QList<TDateTime> periods;
        // A different item, so the second tap is a fresh order and not a repeat of the first.
        const int item2 = m_f->itemAt(QDate(2024, 3, 14), QStringLiteral("PO"), 2);
        tap(plus(f.get(), rowOf(f.get(), item2)));
        QVERIFY(movements(kBilled) > before);
        // The meal is in March, so no movement may be dated 1 April or later.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu WHERE RC = ? AND OsobniCislo = ? AND "
                                       "DatumCasPohybu >= ?"),
                     { kBilled.RC, kBilled.OsobniCislo, QDateTime(QDate(2024, 4, 1), QTime()) })
                     .toInt(),
            0);
    }

    void settlementErrorsGoToTheApplicationLog()
    {
        clock(at(2024, 3, 11, 9, 0));
        // Replaces the settlement by one that reports a single error, which makes the failure path
        // repeatable. It is set before the form is built.
        TObjednavaniForm::SetVyuctovaniSeam(
            [](TObjednavaniForm&, QStringList& errList) { errList << QStringLiteral("Chybný blok 1"); });
        const int item = m_f->itemAt(QDate(2024, 3, 15), QStringLiteral("OB"), 1);
        auto f = station(kSecondNew);
        showDay(f.get(), QDate(2024, 3, 15));
        const int logs = scalar(QStringLiteral("SELECT COUNT(*) FROM SYS_LOG WHERE GCategory = 'Touchscreen'")).toInt();
        refuseModals();
        tap(plus(f.get(), rowOf(f.get(), item)));
        QCoreApplication::processEvents();
        QCOMPARE(m_unexpectedModals, 0);
        // A failed settlement neither undoes the order nor bothers the diner with a dialog; it
        // only adds one row to SYS_LOG.
        QCOMPARE(orders(kSecondNew, item), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM SYS_LOG WHERE GCategory = 'Touchscreen'")).toInt(),
            logs + 1);
        QCOMPARE(scalar(QStringLiteral("SELECT GComment FROM SYS_LOG WHERE GCategory = 'Touchscreen'")).toString(),
            QStringLiteral("Chybný blok 1"));
    }

    // ---- overviews

    void overviews()
    {
        SetClockForTests([] { return EncodeDateTime(QDate(2024, 3, 6), QTime(10, 0)); });
        auto f = station(kPrepaid);
        f->A_PrehledObjednavek->trigger();
        QVERIFY(f->P_Prehledy->isVisible());
        QVERIFY(!f->P_Objednavani->isVisible());
        QVERIFY(f->fInfoListBox && f->fInfoListBox->isVisible());
        QCOMPARE(f->fInfoListBox->obsah, prehled_OBJEDNAVKY);
        // The period is the first day of the clock's month, so 6 March opens on 1 March.
        QCOMPARE(f->fInfoListBox->Obdobi, at(2024, 3, 1));
        f->SB_PrehledNextClick();
        QCOMPARE(f->fInfoListBox->Obdobi, at(2024, 4, 1));
        // April is the latest period.
        f->SB_PrehledNextClick();
        QCOMPARE(f->fInfoListBox->Obdobi, at(2024, 4, 1));
        f->SB_PrehledPrevClick();
        f->SB_PrehledPrevClick();
        // Two steps back from April: March, then February. The refused step forward has left
        // nothing behind that would need an extra click.
        QCOMPARE(f->fInfoListBox->Obdobi, at(2024, 2, 1));
        f->A_Ucet->trigger();
        QCOMPARE(f->fInfoListBox->obsah, prehled_POHYBYNAUCTU);
        QVERIFY(f->fInfoListBox->FooterVisible);
        QVERIFY(f->P_ObdobiTouch->isVisible());
        // Attendance has its own view. The shared list and the period bar must make way for it, or
        // both would lie on the same panel.
        f->A_Dochazka->trigger();
        QVERIFY(f->fPrehledDochazky && f->fPrehledDochazky->isVisible());
        QVERIFY(!f->fInfoListBox->isVisible());
        QVERIFY(!f->P_ObdobiTouch->isVisible());
        f->A_Objednavani->trigger();
        QVERIFY(!f->P_Prehledy->isVisible());
        QVERIFY(f->P_Objednavani->isVisible());
        // Back on the ordering page the menu of 6 March still has its four rows.
        QCOMPARE(f->LB_Jidelnicek->Count(), 4);
    }
};

// Generates main() with an application object, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestOrderingFormOrders)
#include "tst_ordering_form_orders.moc"
