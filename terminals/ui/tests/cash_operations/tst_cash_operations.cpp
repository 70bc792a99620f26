/*
 * Takes the dialog through its ordinary life: what it shows on opening, what it refuses, the row
 * it writes, the settlement that follows and the way the class registry opens it. The cases press
 * the same actions a user would and compare the stored movements and the messages in order. A_OK
 * closes the form after a booking and A_OKBezUzavreni leaves it open, which is why several
 * bookings can share one form.
 */
#include "terminals/ui/tests/cash_operations/CashFixture.h"

using namespace cashtest;

class TestCashOperations : public CashTest {
    Q_OBJECT

private Q_SLOTS:
    void theRowAndTheChecks()
    {
        Cash& p = *m_p;
        auto f = p.form();
        f->ME_Castka->setText(QStringLiteral("20"));
        // A description of blanks only is stored as null, whereas " záloha " below keeps its outer
        // blanks.
        f->E_Popis->setText(QStringLiteral("   "));
        f->A_OKBezUzavreni->trigger();
        f->E_Popis->setText(QStringLiteral(" záloha "));
        f->A_OKBezUzavreni->trigger();
        // Two diners, consecutive cash numbers.
        f->setZvolenyKlic(keyOf(kBilled));
        // Setting the key is followed by the list's click, as when a user picks the person. The
        // booking after it must go to diner 102 with the amount and description left from before.
        emit f->DBLCB_Osoba->Click();
        f->A_OK->trigger();
        QCOMPARE(f->result(), int(mrOk));
        QCOMPARE(p.movements(),
            (QStringList { "101:21:20:2024-03-06 00:00:null:1:1", "101:21:20:2024-03-06 00:00:[ záloha ]:1:2",
                "102:21:20:2024-03-06 00:00:[ záloha ]:1:3" }));
        // No question about a repeated entry is expected: the second booking differs in its
        // description, the third in its diner.
        QCOMPARE(p.messageTexts(), (QStringList { kDone, kDone, kDone }));
    }

    void refusals_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("diner");
        QTest::addColumn<bool>("kind");
        QTest::addColumn<QString>("message");
        // Diner and kind are missing here as well, yet only the period message is expected, so the
        // period check has to come before the other two.
        QTest::newRow("closed January") << QDate(2024, 1, 15) << false << false
                                        << "Na den 15.1.2024 nelze vložit záznam o vkladu/výběru hotovosti, období "
                                           "leden 2024 je uzavřené!";
        QTest::newRow("no diner") << kDay << false << true << "Není zadána osoba!";
        QTest::newRow("no kind") << kDay << true << false << "Není zadán typ pohybu!";
    }
    void refusals()
    {
        QFETCH(QDate, day);
        QFETCH(bool, diner);
        QFETCH(bool, kind);
        QFETCH(QString, message);
        Cash& p = *m_p;
        auto f = p.form(diner ? &kPrepaid : nullptr);
        f->DTP_DatumPohybu->setDate(day);
        // A new form starts with kind 21 already chosen, so the missing kind has to be made by
        // clearing the key.
        if (!kind)
            f->DBLCB_TypPohybu->setKeyValue(QVariant());
        // A valid amount, so that the refusal can only come from the input the row leaves out.
        f->ME_Castka->setText(QStringLiteral("100"));
        f->A_OK->trigger();
        QCOMPARE(p.messageTexts(), QStringList { message });
        QVERIFY(f->isVisible());
        QCOMPARE(p.movements(), QStringList {});
    }

    void settlement()
    {
        Cash& p = *m_p;
        QStringList errors;
        // Settles once beforehand, so that the balance read next is up to date and the deposit of
        // 200 is the whole difference.
        TMgr_UctovaniStravy::Vyuctuj_PracovniPomer(&p.c(), kPrepaid.RC, kPrepaid.OsobniCislo, entryOf(kPrepaid), errors);
        QCOMPARE(errors, QStringList {});
        const double before = p.balance(kPrepaid);
        auto f = p.form();
        f->ME_Castka->setText(QStringLiteral("200"));
        f->A_OKBezUzavreni->trigger();
        QCOMPARE(p.messageTexts(), QStringList { kDone });
        QCOMPARE(p.balance(kPrepaid), before + 200);
        // A settlement that fails: asked, the list shown, the movement kept.
        p.c().Execute(QStringLiteral("create trigger FailedSettlement before update on UcetStravnikaZaObdobi begin "
                                     "select raise(abort, 'saldo selhalo'); end"));
        p.c().Execute(QStringLiteral("create trigger FailedSettlement2 before insert on UcetStravnikaZaObdobi begin "
                                     "select raise(abort, 'saldo selhalo'); end"));
        p.dialogs->messages.clear();
        // The answer must be queued before the press, because the question comes up while
        // trigger() is running. Yes opens the list of errors checked below.
        p.dialogs->answerMessage(mrYes);
        f->ME_Castka->setText(QStringLiteral("50"));
        f->A_OKBezUzavreni->trigger();
        QCOMPARE(p.messageTexts(),
            QStringList { QStringLiteral("Při vyúčtování salda zaměstnance došlo k chybám!\nPřejete si zobrazit seznam chyb?") });
        QCOMPARE(p.dialogs->messages.at(0).defaultResult, mrYes);
        QVERIFY2(p.dialogs->dialogs.contains(QStringLiteral("Chyby")), qPrintable(p.dialogs->dialogs.join('|')));
        // The 200 and the 50: a failed settlement does not take the booking back.
        QCOMPARE(p.movements().size(), 2);
    }

    void showing()
    {
        Cash& p = *m_p;
        {
            auto f = p.form();
            QCOMPARE(f->DTP_DatumPohybu->date(), DateOf(GetServerDateTime(p.c())));
            QVERIFY(f->DTP_DatumPohybu->isEnabled());
            QCOMPARE(f->L_AktualniObdobi->text(), QStringLiteral("03/2024"));
            QCOMPARE(f->DBLCB_TypPohybu->KeyValue().toInt(), 21);
            QCOMPARE(f->L_TypPohybuInfo->text(), QStringLiteral("Částka bude připsána na účet strávníka"));
            Cash::kind(*f, 22);
            QCOMPARE(f->L_TypPohybuInfo->text(), QStringLiteral("Částka bude odečtena z účtu strávníka"));
            Cash::kind(*f, 23);
            QCOMPARE(f->L_TypPohybuInfo->text(),
                QStringLiteral("Kladná částka bude připsána na účet strávníka, záporná bude odečtena"));
            QCOMPARE(f->E_Popis->maxLength(), 80);
        }
        // The right has to be withdrawn before the form is built, as the date field is checked
        // straight after opening. The entry is written as table, dot, field.
        p.security->noFieldEdit << QStringLiteral("PohybNaUctu.DatumCasPohybu");
        auto g = p.form();
        QVERIFY(!g->DTP_DatumPohybu->isEnabled());
    }

    void registryEntry()
    {
        Cash& p = *m_p;
        registerTerminalClasses(FrameClassRegistry());
        QStringList seen;
        // Two answers are queued, one for each opening below, and they are used in that order.
        // Each notes the chosen diner and cancels, so nothing is booked.
        p.dialogs->answerDialog([&](QDialog* d) {
            d->show();
            QCoreApplication::sendPostedEvents();
            // If the entry opened some other dialog, nothing would be added and the final
            // comparison would fail on the shorter list.
            if (auto* f = qobject_cast<TForm_ManualniVkladVyberHotovosti*>(d))
                seen << f->zvolenyKlic().toString();
            return int(mrCancel);
        });
        p.dialogs->answerDialog([&](QDialog* d) {
            d->show();
            QCoreApplication::sendPostedEvents();
            if (auto* f = qobject_cast<TForm_ManualniVkladVyberHotovosti*>(d))
                seen << (f->zvolenyKlic().isNull() ? QStringLiteral("nobody") : f->zvolenyKlic().toString());
            return int(mrCancel);
        });
        const TModalEntry entry = FrameClassRegistry().modalEntry(QStringLiteral("TForm_ManualniVkladVyberHotovosti"));
        QVERIFY(entry);
        // The keys are the names the entry looks up. A QDateTime made from a date and a null time
        // is midnight of that day.
        QVariantMap args { { "RC", kBilled.RC }, { "OsobniCislo", kBilled.OsobniCislo },
            { "DatumNastupu", QDateTime(kBilled.DatumNastupu, QTime()) } };
        entry(nullptr, nullptr, args);
        // The main window passes no arguments.
        QVariantMap none;
        entry(nullptr, nullptr, none);
        QCOMPARE(seen, (QStringList { keyOf(kBilled), QStringLiteral("nobody") }));
    }

    void screenshot()
    {
        Cash& p = *m_p;
        auto f = p.form();
        f->ME_Castka->setText(QStringLiteral("500"));
        f->E_Popis->setText(QStringLiteral("Vklad na březen"));
        f->resize(560, 360);
        // The picture is written only when the variable names a directory; otherwise the case just
        // fills in the form.
        const QString out = qEnvironmentVariable("REFEKTA_SCREENSHOT_DIR");
        if (!out.isEmpty())
            QVERIFY(f->grab().save(out + QStringLiteral("/189_cash_operation.png")));
    }
};

QTEST_MAIN(TestCashOperations)
#include "tst_cash_operations.moc"
