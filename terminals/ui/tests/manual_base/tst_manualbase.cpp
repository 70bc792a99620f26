/*
 * Drives the manual operation dialog the way a user would and checks that its two diner lists, by
 * name and by number, stay on the same employment whether it came from a list, a preset, a card or
 * the look-up window. A test opens its own Manual, leaves early if that fails, works on a
 * TTestOperace and compares the keys of the lists, the entries in done and the messages. Messages
 * add up over the life of one Manual, so a later comparison includes the earlier ones.
 */
#include "terminals/ui/tests/manual_base/ManualBaseFixture.h"

using namespace manualbasetest;

class TestManualBase : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The registry is shared by the whole process, so it is emptied after every test function.
    void cleanup() { FrameClassRegistry().clear(); }

    // ---------------------------------------------------------------- the key

    void twoEmploymentsOfOneNumber()
    {
        Manual p;
        if (!p.open())
            return;
        // The two employments share the person and the number and differ only in the entry date.
        // The first ends on 29 February and the second begins on 1 March, so only a key that
        // includes the date tells them apart.
        const TEmployment first { QStringLiteral("8505055555"), QStringLiteral("200"), QDate(2024, 1, 1) };
        const TEmployment second { first.RC, first.OsobniCislo, QDate(2024, 3, 1) };
        p.canteen->person(first.RC, QStringLiteral("Dvojí"), QStringLiteral("Petr"));
        p.canteen->employment(first, QDate(2024, 2, 29));
        p.canteen->employment(second);
        p.canteen->membership(first, 8, QStringLiteral("J1"), first.DatumNastupu);
        p.canteen->membership(second, 8, QStringLiteral("J1"), second.DatumNastupu);
        // Over February and March: two rows, two keys.
        {
            TADOQuery both;
            both.setConnection(&p.c());
            both.SQL().setText(SeznamOsobSQL(p.module->getDatabaseType(), EncodeDate(2024, 2, 1),
                EncodeDate(2024, 3, 31), { QStringLiteral("Osoba.RC = '8505055555'") }));
            both.Open();
            QCOMPARE(both.RecordCount(), 2);
            QVERIFY(keyOf(first) != keyOf(second));
        }
        std::unique_ptr<TTestOperace> f = p.form();
        // Chosen by name, then by number: the descendant gets the entry 1.3.
        f->ZmenaDne(EncodeDate(2024, 3, 10));
        // The test sets the key and then calls the click handler itself; after that the other list
        // must hold the same key.
        f->DBLCB_Osoba->setKeyValue(keyOf(second));
        f->DBLCB_OsobaClick();
        QCOMPARE(f->DBLCB_Osoba_osc->KeyValue().toString(), keyOf(second));
        f->A_Dalsi->trigger();
        // Emptying one list and clicking must empty the other too, so the choice by number below
        // starts with nothing left from the choice by name.
        f->DBLCB_Osoba_osc->setKeyValue(QVariant());
        f->DBLCB_Osoba_oscClick();
        QVERIFY(f->DBLCB_Osoba->KeyValue().isNull());
        f->DBLCB_Osoba_osc->setKeyValue(keyOf(second));
        f->DBLCB_Osoba_oscClick();
        QCOMPARE(f->DBLCB_Osoba->KeyValue().toString(), keyOf(second));
        f->A_Dalsi->trigger();
        // One entry for each way of choosing, both with the entry date of the second employment:
        // 8505055555/200/2024-03-01.
        QCOMPARE(f->done, (QStringList { employment(second), employment(second) }));
        QVERIFY(f->isVisible());
        // A preset of the second is located in March.
        f.reset();
        // The second employment begins on 1 March, outside the February period that open() sets,
        // so the period is moved before the form with the preset is built.
        p.module->period = std::make_unique<MonthPeriod>(3);
        std::unique_ptr<TTestOperace> g = p.form(presetOf(second));
        QCOMPARE(g->zvolenyKlic().toString(), keyOf(second));
        g->ZmenaDne(EncodeDate(2024, 3, 10));
        QCOMPARE(g->DBLCB_Osoba_osc->KeyValue().toString(), keyOf(second));
        g->A_Dalsi->trigger();
        QCOMPARE(g->done, QStringList { employment(second) });
    }

    // ------------------------------------------------------------- the presets

    void presetsAndDayChanges()
    {
        Manual p;
        if (!p.open())
            return;
        {
            std::unique_ptr<TTestOperace> f = p.form();
            QVERIFY(f->DBLCB_Osoba->KeyValue().isNull());
            QVERIFY(f->DBLCB_Osoba_osc->KeyValue().isNull());
            // Without a diner ProvedOperaci throws, and the dialog turns this into a message and
            // stays open even though A_OK would otherwise close it.
            f->A_OK->trigger();
            QCOMPARE(p.messageTexts(), QStringList { kNoDiner });
            QVERIFY(f->isVisible());
        }
        {
            // Not listed: kNew has no canteen membership.
            std::unique_ptr<TTestOperace> f = p.form(presetOf(kNew));
            QVERIFY(f->DBLCB_Osoba->KeyValue().isNull());
            QVERIFY(f->DBLCB_Osoba_osc->KeyValue().isNull());
        }
        {
            std::unique_ptr<TTestOperace> f = p.form(presetOf(kBilled));
            QCOMPARE(f->DBLCB_Osoba_osc->KeyValue().toString(), keyOf(kBilled));
            // Kept through a day change, not the list's first row.
            f->ZmenaDne(EncodeDate(2024, 3, 10));
            // Moves the query behind the list off the chosen row, to show that the operation
            // follows the chosen key and not the position of the query.
            f->QL_Osoby->First();
            f->A_Dalsi->trigger();
            QCOMPARE(f->done, QStringList { employment(kBilled) });
        }
        {
            // The form opens with the lists of the whole February period, in which kEnded still
            // has days. A single day after its end drops it, and both lists must then lose the key
            // instead of keeping one that has no row.
            std::unique_ptr<TTestOperace> f = p.form(presetOf(kEnded));
            QCOMPARE(f->zvolenyKlic().toString(), keyOf(kEnded));
            // No longer listed after its end.
            f->ZmenaDne(EncodeDate(2024, 2, 20));
            QVERIFY(f->DBLCB_Osoba->KeyValue().isNull());
            QVERIFY(f->DBLCB_Osoba_osc->KeyValue().isNull());
        }
    }

    // --------------------------------------------------------------- the card

    void card()
    {
        Manual p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        p.card(QStringLiteral("K2"));
        p.card(QStringLiteral("K3"));
        p.assignment(kBilled, QStringLiteral("K1"), QDate(2024, 1, 1));
        // K3 is assigned only up to 14 June 2024, so the reading below finds no holder for it.
        p.assignment(kPrepaid, QStringLiteral("K3"), QDate(2024, 1, 1), QDate(2024, 6, 14));
        std::unique_ptr<TTestOperace> f = p.form();
        // Without a reading terminal.
        f->A_VyhledatPodleNacteneKarty->trigger();
        // This has to come before the first readCard(), which sets the reading terminal for the
        // rest of the test.
        QCOMPARE(p.messageTexts(), QStringList { kNoTerminal });
        p.readCard(*f, QByteArrayLiteral("K1"));
        QCOMPARE(f->DBLCB_Osoba->KeyValue().toString(), keyOf(kBilled));
        QCOMPARE(f->DBLCB_Osoba_osc->KeyValue().toString(), keyOf(kBilled));
        // Read with 5000 ms and the waiting window.
        QVERIFY2(p.callLog().contains(QStringLiteral("readCurrentKeyID(5000|true)")), qPrintable(p.callLog()));
        // Nobody's card, and one returned yesterday.
        p.readCard(*f, QByteArrayLiteral("K2"));
        p.readCard(*f, QByteArrayLiteral("K3"));
        QCOMPARE(p.messageTexts(), (QStringList { kNoTerminal, kNobody, kNobody }));
        // A card without a holder gives a message but leaves the earlier choice in place.
        QCOMPARE(f->DBLCB_Osoba->KeyValue().toString(), keyOf(kBilled));
        QVERIFY(f->isVisible());
        // The card of an employment not listed changes nothing.
        p.card(QStringLiteral("K4"));
        p.assignment(kNew, QStringLiteral("K4"), QDate(2024, 1, 1));
        p.readCard(*f, QByteArrayLiteral("K4"));
        QCOMPARE(f->DBLCB_Osoba->KeyValue().toString(), keyOf(kBilled));
        // Still three messages: K4 does have a holder, so the text about an unassigned card does
        // not appear. The holder is just not in the lists.
        QCOMPARE(p.messageTexts().size(), 3);
        // The second code finds its holder with Boolean 16 on.
        p.canteen->insert(QStringLiteral("Karta"),
            { { "Kod", QStringLiteral("K5") }, { "Kod2", QStringLiteral("Z5") },
                { "ID", p.canteen->nextId(QStringLiteral("Karta"), QStringLiteral("ID")) },
                { "OznaceniMedia", QStringLiteral("Karta K5") }, { "Blokovana", 0 } });
        p.assignment(kPrepaid, QStringLiteral("K5"), QDate(2024, 1, 1));
        p.readCard(*f, QByteArrayLiteral("Z5"));
        QCOMPARE(p.messageTexts().size(), 4);
        QCOMPARE(p.messageTexts().last(), kNobody);
        // With the setting off, Z5 is compared with the first code only and adds the fourth
        // message. With it on, the same reading finds K5 through Kod2, so the count stays at four
        // and the lists move to kPrepaid.
        p.module->settings->setBoolean(16, true);
        p.readCard(*f, QByteArrayLiteral("Z5"));
        QCOMPARE(p.messageTexts().size(), 4);
        QCOMPARE(f->DBLCB_Osoba->KeyValue().toString(), keyOf(kPrepaid));
        QCOMPARE(f->DBLCB_Osoba_osc->KeyValue().toString(), keyOf(kPrepaid));
    }

    // ------------------------------------------------------------- the look-up

    void lookUp()
    {
        Manual p;
        if (!p.open())
            return;
        std::unique_ptr<TTestOperace> f = p.form(presetOf(kBilled));
        QString title, standsOn;
        // Prepares the answer to the next dialog. The handler runs after this lambda has returned,
        // so moveTo and result are captured by value, while title and standsOn live in the test
        // and are written by reference.
        auto answer = [&](const TEmployment* moveTo, int result) {
            p.dialogs->answerDialog([&, moveTo, result](QDialog* d) {
                auto* b = qobject_cast<TLookUpClientServerBrowser*>(d);
                // A dialog of another class is cancelled and leaves title and standsOn as they
                // were.
                if (!b)
                    return int(mrCancel);
                title = b->windowTitle();
                TCustomADODataSet* ds = b->mainDataSet();
                // Read before the row is moved, so it tells on which employment the browser
                // opened.
                standsOn = ds->FieldByName(QStringLiteral("osobniCislo")).AsString();
                if (moveTo)
                    ds->Locate(QStringLiteral("osobniCislo"), moveTo->OsobniCislo);
                // OK goes through the browser's own action, so whatever that action does happens
                // as it would for a user.
                if (result == mrOk)
                    b->A_OK->trigger();
                return result;
            });
        };
        // Storno changes nothing.
        answer(&kPrepaid, mrCancel);
        // The answer must be prepared before the click, since the window is shown and answered
        // within it. The handler moves to kPrepaid before cancelling, so an unchanged key shows
        // that the moved row was not taken over.
        f->L_OsobaClick();
        QCOMPARE(title, QStringLiteral("Výběr osoby"));
        QCOMPARE(standsOn, kBilled.OsobniCislo);
        QCOMPARE(f->DBLCB_Osoba->KeyValue().toString(), keyOf(kBilled));
        // OK on the same row changes nothing; on another row sets both.
        answer(nullptr, mrOk);
        f->L_OsobaClick();
        QCOMPARE(f->DBLCB_Osoba_osc->KeyValue().toString(), keyOf(kBilled));
        answer(&kPrepaid, mrOk);
        f->L_OsobaClick();
        QCOMPARE(standsOn, kBilled.OsobniCislo);
        QCOMPARE(f->DBLCB_Osoba->KeyValue().toString(), keyOf(kPrepaid));
        QCOMPARE(f->DBLCB_Osoba_osc->KeyValue().toString(), keyOf(kPrepaid));
        // The look-up must leave the query of the list open, because the operation that follows
        // still depends on the choice.
        QVERIFY(f->QL_Osoby->Active());
        f->A_Dalsi->trigger();
        QCOMPARE(f->done, QStringList { employment(kPrepaid) });
        // Freed when showing it raises.
        QPointer<QDialog> shown;
        // The handler throws while the dialog is being shown. The exception has to come out of
        // L_OsobaClick with its text, and the QPointer turns null only if the dialog was destroyed
        // on the way.
        p.dialogs->answerDialog([&](QDialog* d) -> int {
            shown = d;
            throw Exception(QStringLiteral("Selhalo."));
        });
        QCOMPARE(failureOf([&] { f->L_OsobaClick(); }), QStringLiteral("Selhalo."));
        QVERIFY(shown.isNull());
        QCOMPARE(f->DBLCB_Osoba->KeyValue().toString(), keyOf(kPrepaid));
    }

    // ----------------------------------------------------------- the protocol

    void protocol()
    {
        Manual p;
        if (!p.open())
            return;
        {
            std::unique_ptr<TTestOperace> f = p.form(presetOf(kPrepaid));
            f->A_Dalsi->trigger();
            QVERIFY(f->isVisible());
            f->refuse = QStringLiteral("Nelze.");
            f->A_OK->trigger();
            QVERIFY(f->isVisible());
            QCOMPARE(p.messageTexts(), QStringList { QStringLiteral("Nelze.") });
            f->refuse.clear();
            // With the refusal cleared the same action succeeds, and only now does the dialog
            // close with mrOk.
            f->A_OK->trigger();
            QVERIFY(!f->isVisible());
            QCOMPARE(f->result(), int(mrOk));
            // Two entries from three attempts: the first A_Dalsi and the last A_OK. The refused
            // one left none.
            QCOMPARE(f->done, (QStringList { employment(kPrepaid), employment(kPrepaid) }));
            // Hiding the dialog closes both queries, so they do not stay open behind an invisible
            // form.
            QVERIFY(!f->QL_Osoby->Active());
            QVERIFY(!f->QL_Osoba_osc->Active());
        }
        {
            std::unique_ptr<TTestOperace> f = p.form(presetOf(kPrepaid));
            QCOMPARE(f->A_Cancel->shortcut(), QKeySequence(Qt::Key_Escape));
            QCOMPARE(f->A_OK->shortcut(), QKeySequence(Qt::Key_F12));
            QCOMPARE(f->A_Dalsi->shortcut(), QKeySequence(Qt::Key_F11));
            QCOMPARE(f->A_Cancel->text(), QStringLiteral("&Storno"));
            // With ClickFocus the button can be clicked but is left out when the user moves
            // through the dialog with Tab.
            QVERIFY(f->B_VyhledatPodlenacteneKarty->focusPolicy() == Qt::ClickFocus);
            // Cancelling closes the dialog without running ProvedOperaci, so done stays empty.
            f->A_Cancel->trigger();
            QVERIFY(!f->isVisible());
            QCOMPARE(f->result(), int(mrCancel));
            QVERIFY(f->done.isEmpty());
        }
        {
            std::unique_ptr<TTestOperace> f = p.form(presetOf(kPrepaid));
            f->DBLCB_Osoba->showPopup();
            QVERIFY(f->DBLCB_Osoba->ListVisible());
            // Called directly while the list is dropped down: it has to close the popup as well as
            // the queries.
            f->FormHide();
            QVERIFY(!f->DBLCB_Osoba->ListVisible());
            QVERIFY(!f->QL_Osoby->Active());
        }
    }

    // The dialog as a user sees it, where a folder for pictures is named.
    void screenshot()
    {
        // The folder must already exist, as saving a picture does not create it and the check on
        // the first picture would then fail.
        const QString folder = qEnvironmentVariable("REFEKTA_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("REFEKTA_SCREENSHOTS names no folder");
        Manual p;
        if (!p.open())
            return;
        std::unique_ptr<TTestOperace> f = p.form(presetOf(kBilled));
        f->HeaderPanel->setText(QStringLiteral("Zkušební operace"));
        f->resize(560, 200);
        // Lets the new size and heading take effect before the picture is taken.
        QCoreApplication::processEvents();
        QVERIFY(f->grab().save(folder + QStringLiteral("/manual_base.png")));
        f->DBLCB_Osoba->showPopup();
        QCoreApplication::processEvents();
        // The picture of the open list is optional: without an active popup it is left out and the
        // test still passes.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->grab().save(folder + QStringLiteral("/manual_base_list.png"));
    }
};

// Supplies main() with an application object. The moc output is included below because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestManualBase)
#include "tst_manualbase.moc"
