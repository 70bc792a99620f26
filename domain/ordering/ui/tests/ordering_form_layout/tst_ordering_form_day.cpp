// The ordering form's day, navigation, account, inactivity and creation.
#include "OrderingFormFixture.h"

using namespace refektatest;

// Checks how the form moves between days, what it shows of the diner's account, when its
// inactivity timer runs and how its creation succeeds or fails. A case builds a form with form(),
// often without showing it, and sends it mouse and key events or triggers its actions. It then
// reads the labels, the list and the current day of mgr_objednavani. Rows added for a case are
// deleted once the form has read them.
class TestOrderingFormDay : public TOrderingFormTest {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpFixture(); }
    void init() { setUpCase(); }
    void cleanup() { cleanUpCase(); }
    void cleanupTestCase() { tearDownFixture(); }

    // ---- the day and navigation

    void dayAndNavigation()
    {
        auto f = form(kPrepaid);
        QCOMPARE(f->L_Datum->text(), QStringLiteral("   st 6.3.2024"));
        // 6 March 2024 is a Wednesday; the calendar begins with the Monday of its week.
        QCOMPARE(f->calendarFirstDate, at(2024, 3, 4));
        QCOMPARE(f->mgr_objednavani->Refekta(), QStringLiteral("J1"));
        QCOMPARE(f->header768.L_Refekta->text(), QStringLiteral("Jídelna Sever"));
        QCOMPARE(f->header768.L_OsobniCislo->text(), kPrepaid.OsobniCislo);
        // A tap on Thursday's cell.
        const QRect thursday = f->SG_Calendar->CellRect(3);
        QTest::mouseClick(f->SG_Calendar, Qt::LeftButton, {}, thursday.center());
        QCOMPARE(f->L_Datum->text(), QStringLiteral("   čt 7.3.2024"));
        QCOMPARE(f->LB_Jidelnicek->Count(), 4);
        // The top pixel row is no tap.
        QTest::mouseClick(f->SG_Calendar, Qt::LeftButton, {}, QPoint(f->SG_Calendar->CellRect(1).center().x(), 0));
        QCOMPARE(f->L_Datum->text(), QStringLiteral("   čt 7.3.2024"));
        // Week forward: the Monday.
        QTest::mouseClick(f->SB_Datum_Vpred, Qt::LeftButton);
        // A week forward from Thursday 7 March gives Monday 11 March, not Thursday 14 March: the
        // weekday is not kept.
        QCOMPARE(f->L_Datum->text(), QStringLiteral("   po 11.3.2024"));
        QCOMPARE(f->calendarFirstDate, at(2024, 3, 11));
        f->A_Datum_Zpet->trigger();
        QCOMPARE(f->L_Datum->text(), QStringLiteral("   po 4.3.2024"));
    }

    void cursorKeysChangeDays()
    {
        // An inactivity of one second, so that the timer can be seen to start on a key.
        auto f = form(kPrepaid, 1, 1);
        // Up on Monday's first row: back over the weekend to Friday's last row.
        f->A_Datum_Vpred->trigger();
        f->A_Datum_Vpred->trigger();
        // Two weeks forward from 6 March: first Monday 11, then Monday 18.
        QCOMPARE(f->mgr_objednavani->AktualniDen(), at(2024, 3, 18));
        QCOMPARE(f->LB_Jidelnicek->Count(), 1);
        QTest::keyClick(f->LB_Jidelnicek, Qt::Key_Up);
        QCOMPARE(f->mgr_objednavani->AktualniDen(), at(2024, 3, 15));
        // 15 March has two items, so its last row has index 1.
        QCOMPARE(f->LB_Jidelnicek->ItemIndex(), 1);
        QVERIFY(f->TimerInactivity->isActive());
        // Up inside the rows moves the selection only.
        QTest::keyClick(f->LB_Jidelnicek, Qt::Key_Up);
        QCOMPARE(f->mgr_objednavani->AktualniDen(), at(2024, 3, 15));
        QCOMPARE(f->LB_Jidelnicek->ItemIndex(), 0);
        // Down on the last row: forward over the weekend to Monday's first row.
        QTest::keyClick(f->LB_Jidelnicek, Qt::Key_Down);
        // The first Down goes from row 0 to row 1, the last of the day; only this second one
        // leaves the day.
        QTest::keyClick(f->LB_Jidelnicek, Qt::Key_Down);
        QCOMPARE(f->mgr_objednavani->AktualniDen(), at(2024, 3, 18));
        QCOMPARE(f->LB_Jidelnicek->ItemIndex(), 0);
        // Crossing into another week moves the calendar along with the day.
        QCOMPARE(f->calendarFirstDate, at(2024, 3, 18));
        // An empty weekday stops the walk: Down from Monday 18 reaches Tuesday 19.
        QTest::keyClick(f->LB_Jidelnicek, Qt::Key_Down);
        QCOMPARE(f->mgr_objednavani->AktualniDen(), at(2024, 3, 19));
        QCOMPARE(f->LB_Jidelnicek->Count(), 0);
    }

    // ---- the account

    void account_data()
    {
        QTest::addColumn<TEmployment>("e");
        QTest::addColumn<QDate>("period");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("saldo");
        // The prepaid balance sits in February's row and the other one in March's, while the clock
        // stands in March for both.
        QTest::newRow("prepaid") << kPrepaid << QDate(2024, 2, 1) << 1 << "123 456 789,01";
        QTest::newRow("billed afterwards") << kBilled << QDate(2024, 3, 1) << 0 << "-1 234,50";
    }
    void account()
    {
        QFETCH(TEmployment, e);
        QFETCH(QDate, period);
        QFETCH(int, method);
        QFETCH(QString, saldo);
        // The half cent shows that the balance is rounded to two places: 123456789.005 is shown as
        // 123 456 789,01.
        const double value = method == 1 ? 123456789.005 : -1234.5;
        m_f->insert(QStringLiteral("UcetStravnikaZaObdobi"),
            { { "rc", e.RC }, { "osobniCislo", e.OsobniCislo }, { "datumNastupu", e.DatumNastupu },
                { "obdobi", period }, { "zpusobUctovani", method }, { "castka_AktualniStav", value } });
        const int order = m_f->order(e, m_f->itemAt(QDate(2024, 3, 6), QStringLiteral("OB"), 1));
        auto f = form(e);
        // Both rows go before the first check. A failing QCOMPARE returns at once and would
        // otherwise leave them to the next case.
        c->Execute(QStringLiteral("DELETE FROM UcetStravnikaZaObdobi WHERE rc = ?"), { e.RC });
        c->Execute(QStringLiteral("DELETE FROM ObjednaneJidlo WHERE ID = ?"), { order });
        QCOMPARE(f->L_Stav_Saldo->text(), saldo);
        if (method == 0)
            // OB at 60, 40 after the category's fixed price.
            QCOMPARE(f->L_Stav_DnesniDen->text(), QStringLiteral("60,00 / 40,00"));
    }

    // ---- inactivity

    void inactivityHook()
    {
        auto f = form(kPrepaid, 1, 1);
        // The inactivity is given in seconds, the timer's interval in milliseconds.
        QCOMPARE(f->TimerInactivity->interval(), 1000);
        // Creating the form does not start the timer; it takes a key, a click or showing the form.
        QVERIFY(!f->TimerInactivity->isActive());
        QTest::keyClick(f->LB_Jidelnicek, Qt::Key_A);
        QVERIFY(f->TimerInactivity->isActive());
        // Stopped by hand so that the click has to start it anew.
        f->TimerInactivity->stop();
        QTest::mouseClick(f->L_Datum, Qt::LeftButton);
        QVERIFY(f->TimerInactivity->isActive());
        f->TimerInactivity->stop();
        QTest::mouseMove(f->L_Datum, QPoint(5, 5));
        // Sent by hand so that the label is certain to receive a move without a button. Neither
        // this nor the wheel counts as activity.
        QMouseEvent move(QEvent::MouseMove, QPointF(6, 6), QPointF(6, 6), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f->L_Datum, &move);
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(f->LB_Jidelnicek, &wheel);
        QVERIFY(!f->TimerInactivity->isActive());
        // Hiding stops it.
        f->show();
        // Showing the form starts the timer without any input.
        QVERIFY(f->TimerInactivity->isActive());
        f->hide();
        QVERIFY(!f->TimerInactivity->isActive());
        // After the form is gone a key reaches nothing of it.
        QWidget other;
        // The second widget outlives the form, so its events would run into any hook the form had
        // left in the application.
        f.reset();
        QTest::keyClick(&other, Qt::Key_A);
        QTest::mouseClick(&other, Qt::LeftButton);
    }

    void inactivityZeroNeverStarts()
    {
        // An inactivity of 0 switches the timer off altogether: neither showing, a key nor a click
        // may start it.
        auto f = form(kPrepaid, 1, 0);
        f->show();
        QTest::keyClick(f->LB_Jidelnicek, Qt::Key_A);
        QTest::mouseClick(f->L_Datum, Qt::LeftButton);
        QVERIFY(!f->TimerInactivity->isActive());
    }

    void inactivityClosesTheModalForm()
    {
        auto f = form(kPrepaid, 1, 30);
        bool active = false;
        // exec() blocks, so the check is queued and runs inside its event loop. Calling the
        // timer's handler directly saves waiting the 30 seconds.
        QTimer::singleShot(0, f.get(), [&] {
            active = f->TimerInactivity->isActive();
            f->TimerInactivityTimer();
        });
        QCOMPARE(f->exec(), int(QDialog::Rejected));
        QVERIFY(active);
        QVERIFY(!f->TimerInactivity->isActive());
    }

    void attendanceFollowsTheSetting()
    {
        for (bool on : { false, true }) {
            m_module->settings->setTouchScreenPovolitDochazku(on);
            auto f = form(kPrepaid);
            f->show();
            // Put back before the checks, so a failing one does not leave attendance on for later
            // cases.
            m_module->settings->setTouchScreenPovolitDochazku(false);
            QCOMPARE(f->A_Dochazka->isVisible(), on);
            // isHidden() reads the widget's own flag. isVisible() would be false throughout the
            // header that is not in use at this resolution.
            QCOMPARE(!f->header768.P_Dochazka->isHidden(), on);
            QCOMPARE(!f->header1024.P_Dochazka->isHidden(), on);
        }
    }

    // ---- creation

    void creationFailures()
    {
        // The relation exists, but its category BEZ has no properties, so creation must end in an
        // error and not in a half-filled form.
        const QString noProperties = failureOf([&] { form(kNoProperties); });
        QVERIFY2(noProperties.contains(QStringLiteral("nejsou načteny vlastnosti cenové kategorie")),
            qPrintable(noProperties));
        // No hook is left: a key and a tap reach no freed form.
        QWidget other;
        QTest::keyClick(&other, Qt::Key_A);
        QTest::mouseClick(&other, Qt::LeftButton);
        // Never added to the database, so the relation itself cannot be found.
        const TEmployment unknown { QStringLiteral("0000000000"), QStringLiteral("0"), QDate(2020, 1, 1) };
        QCOMPARE(failureOf([&] { form(unknown); }), QStringLiteral("Chyba! Zadaný pracovní poměr nebyl nalezen!"));
        QTest::keyClick(&other, Qt::Key_A);
    }

    void dinerWithoutCanteen()
    {
        // A missing canteen is no error: the form opens with an empty menu, and the page label
        // still reads 1 / 1, not 0.
        auto f = form(kNoCanteen);
        QCOMPARE(f->mgr_objednavani->Refekta(), QString());
        QCOMPARE(f->header768.L_Refekta->text(), QString());
        QCOMPARE(f->LB_Jidelnicek->Count(), 0);
        QCOMPARE(f->L_AktualniStrana->text(), QStringLiteral("1 / 1"));
    }
};

QTEST_MAIN(TestOrderingFormDay)
#include "tst_ordering_form_day.moc"
