/*
 * Drives the order change form's cancel and move actions and checks the dialogs they raise
 * together with the order rows left in the database. Each case books orders through the canteen
 * fixture, opens the form for a day and a diner, selects a row and triggers an action. Dialog
 * answers have to be queued before the trigger, because the questions are asked while the action
 * runs. A move is seen as two writes, a cancellation of the source row and a new row for the
 * target, and the cases check that either both happen or neither does.
 */
#include "terminals/ui/tests/manual_order_change/OrderChangeFixture.h"

using namespace ordertest;

class TestManualOrderMove : public OrdersTest {
    Q_OBJECT

private Q_SLOTS:
    // The order is booked with 9:00 as its last argument, and both actions then answer with
    // kDispensed alone. No question comes first, so no answer is queued.
    void dispensedRefused()
    {
        Orders& p = *m_p;
        const int order = p.canteen->order(kPrepaid, p.item(kThisDay), {}, QDateTime(kThisDay, QTime(9, 0)));
        auto f = p.form(kThisDay, &kPrepaid);
        Orders::select(*f, order);
        f->A_ZrusitObjednavku->trigger();
        QCOMPARE(p.messageTexts(), QStringList { kDispensed });
        // Moving it is refused alike.
        f->DBLCB_Osoba_Prevest->setKeyValue(keyOf(kBilled));
        f->A_PrevestObjednavkuNaJinouOsobu->trigger();
        // The message list accumulates, so the second refusal is seen as a second entry.
        QCOMPARE(p.messageTexts(), (QStringList { kDispensed, kDispensed }));
        QCOMPARE(p.count(QStringLiteral("select count(*) from ObjednaneJidlo")), 1);
    }

    // The order is open when the form reads it and is dispensed through a second connection
    // afterwards. Both actions have to notice this at the time of writing, not from the list they
    // loaded.
    void dispensedMeanwhile()
    {
        Orders& p = *m_p;
        const int order = p.canteen->order(kPrepaid, p.item(QDate(2024, 3, 7)));
        auto f = p.form(QDate(2024, 3, 7), &kPrepaid);
        Orders::select(*f, order);
        auto other = p.canteen->database().openAnother();
        other->Execute(QStringLiteral("update ObjednaneJidlo set DatumCasVydani = ?, IDPuvodnihoOdberu = 5 where ID = ?"),
            { QDateTime(QDate(2024, 3, 7), QTime(11, 0)), order });
        p.dialogs->answerMessage(mrYes);
        f->A_ZrusitObjednavku->trigger();
        // The question still appears because the loaded row looks open; the refusal follows the
        // Yes.
        QCOMPARE(p.messageTexts(), (QStringList { kAsk, kDispensed }));
        QCOMPARE(p.cancelledAt(order), QString());
        // The list shows it again as it is now; a move read before the
        // dispense writes nothing either.
        p.dialogs->messages.clear();
        other->Execute(QStringLiteral("update ObjednaneJidlo set DatumCasVydani = null, IDPuvodnihoOdberu = null where ID = ?"), { order });
        // The reload comes before the selection, so that the move starts from a row read as not
        // dispensed.
        f->NactiObjednavkyOsoby();
        Orders::select(*f, order);
        f->DBLCB_Osoba_Prevest->setKeyValue(keyOf(kBilled));
        // The answer is a callback that runs while the question is open. It dispenses the order
        // and then returns Yes, which puts the change exactly between the form's reading and its
        // writing.
        p.dialogs->answerMessage([&](const TMessageRequest&) {
            other->Execute(QStringLiteral("update ObjednaneJidlo set DatumCasVydani = ?, IDPuvodnihoOdberu = 5 where ID = ?"),
                { QDateTime(QDate(2024, 3, 7), QTime(11, 0)), order });
            return mrYes;
        });
        f->A_PrevestObjednavkuNaJinouOsobu->trigger();
        QCOMPARE(p.messageTexts().last(), kDispensed);
        // One row and no cancellation time: neither half of the move was written.
        QCOMPARE(p.count(QStringLiteral("select count(*) from ObjednaneJidlo")), 1);
        QCOMPARE(p.cancelledAt(order), QString());
    }

    void move()
    {
        Orders& p = *m_p;
        const QDate day(2024, 3, 7);
        const int order = p.canteen->order(kPrepaid, p.item(day));
        // The target's own order of the day and type: rank 1.
        p.canteen->order(kBilled, p.item(day, QStringLiteral("OB"), 2));
        auto f = p.form(day, &kPrepaid);
        Orders::select(*f, order);
        // No target: nothing.
        f->A_PrevestObjednavkuNaJinouOsobu->trigger();
        QCOMPARE(p.dialogs->messages.size(), 0);
        // The target is picked in the second combo here, and its click handler carries the key
        // over to DBLCB_Osoba_Prevest.
        f->DBLCB_Osoba_Prevest_osc->setKeyValue(keyOf(kBilled));
        f->DBLCB_Osoba_Prevest_oscClick();
        QCOMPARE(f->DBLCB_Osoba_Prevest->KeyValue().toString(), keyOf(kBilled));
        p.dialogs->answerMessage(mrYes);
        f->A_PrevestObjednavkuNaJinouOsobu->trigger();
        QCOMPARE(p.messageTexts(),
            QStringList { QStringLiteral("Převést vybranou objednávku z osoby: Adámek Adam\nna osobu: Bártová Bára?") });
        // Yes is the default for a plain move, unlike the question about broken rules in
        // moveOverTheLimit, which defaults to Cancel.
        QCOMPARE(p.dialogs->messages.at(0).defaultResult, mrYes);
        // The source row is kept and marked as cancelled at kNow; it is not rewritten to the new
        // diner.
        QCOMPARE(p.cancelledAt(order), kNow.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        const QVariant moved = refektatest::scalar(&p.c(),
            QStringLiteral("select ID from ObjednaneJidlo where RC = ? and IDPolozkyJidelnicku = ?"), { kBilled.RC, p.item(day) });
        QVERIFY(moved.isValid());
        // The target already holds rank 1 for this day and type, so the moved order gets 1 + 1 =
        // 2. Its order time is the time of the move.
        QCOMPARE(p.count(QStringLiteral("select count(*) from ObjednaneJidlo where ID = ? and PoradiVydani = 2 and OsobniCislo = '102' "
                                        "and DatumCasObjednani = ? and DatumCasZruseni is null"),
                     { moved, kNow }),
            1);
        // One UPDATE for the source and one INSERT for the target make 2, both logged under the
        // form's own source text.
        QCOMPARE(p.count(QStringLiteral("select count(*) from SYS_DB_LOG where GSrcDescription = ? and (GComment like "
                                        "'UPDATE ObjednaneJidlo%' or GComment like 'INSERT INTO ObjednaneJidlo%')"),
                     { QStringLiteral("Manuální změna objednávky jídla <TForm_ManualniZmenaObjednavky>") }),
            2);
        // The form still shows the source diner, whose one order is now cancelled and has left the
        // list.
        QCOMPARE(p.listed(*f), QStringList {});
        // A target without orders of the day and type gets rank 1.
        const QDate next(2024, 3, 8);
        const int second = p.canteen->order(kPrepaid, p.item(next));
        f->DTP_Date->setDate(next);
        // The chosen target survives the change of day, so the second move needs no new choice.
        QCOMPARE(f->DBLCB_Osoba_Prevest->KeyValue().toString(), keyOf(kBilled));
        Orders::select(*f, second);
        p.dialogs->answerMessage(mrYes);
        f->A_PrevestObjednavkuNaJinouOsobu->trigger();
        QCOMPARE(p.count(QStringLiteral("select count(*) from ObjednaneJidlo where RC = ? and IDPolozkyJidelnicku = ? and PoradiVydani = 1"),
                     { kBilled.RC, p.item(next) }),
            1);
    }

    void moveOverTheLimit_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("moved");
        // mrNone means that no second answer is queued: without the permission the second dialog
        // is a plain refusal, not a question.
        QTest::newRow("not allowed") << false << int(mrNone) << false;
        QTest::newRow("allowed, Cancel") << true << int(mrCancel) << false;
        QTest::newRow("allowed, OK") << true << int(mrOk) << true;
    }
    void moveOverTheLimit()
    {
        QFETCH(bool, allowed);
        QFETCH(int, answer);
        QFETCH(bool, moved);
        Orders& p = *m_p;
        const QDate day(2024, 3, 7);
        // Together with the three orders booked below, moving this one would give the target 3 + 1
        // = 4 for the day.
        const int order = p.canteen->order(kPrepaid, p.item(day));
        // The target's three orders of the day: his category's daily bound.
        for (const auto& [type, offer] : std::vector<std::pair<QString, int>> { { "PO", 1 }, { "OB", 2 }, { "VE", 1 } })
            p.canteen->order(kBilled, p.item(day, type, offer));
        p.module->settings->setPovolitPoruseniPravidelManual(allowed);
        auto f = p.form(day, &kPrepaid);
        Orders::select(*f, order);
        f->DBLCB_Osoba_Prevest->setKeyValue(keyOf(kBilled));
        // Answers are used in the order queued: Yes for the move itself, then the row's answer for
        // the question about the broken rule.
        p.dialogs->answerMessage(mrYes);
        if (answer != mrNone)
            p.dialogs->answerMessage(TModalResult(answer));
        f->A_PrevestObjednavkuNaJinouOsobu->trigger();
        const QString violation = QStringLiteral("Strávník překročil povolený počet objednávek na den");
        // The rule is reported after the move has been confirmed, so there are two dialogs
        // whatever the outcome.
        QCOMPARE(p.dialogs->messages.size(), 2);
        const TMessageRequest& second = p.dialogs->messages.at(1);
        if (allowed) {
            QCOMPARE(second.text,
                QStringLiteral("Při změně objednávky dojde k porušení pravidel cenové kategorie!\n") + violation
                    + QStringLiteral("\n\nOpravdu chcete změnu provést?"));
            QCOMPARE(second.defaultResult, mrCancel);
        } else {
            QCOMPARE(second.text, QStringLiteral("Nelze provést změnu objednávky!\n") + violation);
        }
        // The source is cancelled exactly when the target gains a row: 4 rows after OK, still 3
        // otherwise.
        QCOMPARE(p.cancelledAt(order).isEmpty(), !moved);
        QCOMPARE(p.count(QStringLiteral("select count(*) from ObjednaneJidlo where RC = ?"), { kBilled.RC }), moved ? 4 : 3);
    }

    void aFailedInsertKeepsTheSource()
    {
        Orders& p = *m_p;
        const QDate day(2024, 3, 7);
        const int order = p.canteen->order(kPrepaid, p.item(day));
        // Created after the order is booked, since it aborts each insert into the table, including
        // the fixture's own.
        p.c().Execute(QStringLiteral("create trigger FailedInsert before insert on ObjednaneJidlo begin select "
                                     "raise(abort, 'vložení selhalo'); end"));
        auto f = p.form(day, &kPrepaid);
        Orders::select(*f, order);
        f->DBLCB_Osoba_Prevest->setKeyValue(keyOf(kBilled));
        p.dialogs->answerMessage(mrYes);
        f->A_PrevestObjednavkuNaJinouOsobu->trigger();
        QVERIFY(p.messageTexts().last().contains(QStringLiteral("vložení selhalo")));
        // The source is still open although its cancellation belongs to the same move, and the
        // connection is not left inside a transaction.
        QCOMPARE(p.cancelledAt(order), QString());
        QCOMPARE(p.count(QStringLiteral("select count(*) from ObjednaneJidlo")), 1);
        QVERIFY(!p.c().InTransaction());
    }


};

QTEST_MAIN(TestManualOrderMove)
#include "tst_manual_order_move.moc"
