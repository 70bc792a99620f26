// Closing ordering of chosen menu items now: the tree of open items, the
// ticks, the deadlines written and logged, the settings and the entry.
#include "ClosingOrdersFixture.h"

// Drives the closing form as a user would: cases open it for a canteen and a day, tick nodes of
// the tree and press OK. They then read back the deadlines, log rows, messages and agent calls
// that the closing left behind. Answers to dialogs are queued before the action that asks for
// them, because that action returns only once the dialog is answered. Other cases rebuild the form
// from its stored settings or reach it through its registered entry.
class TestClosingOrders : public TClosingOrdersTest {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpClosing(); }
    void init() { initClosing(); }
    void cleanup() { cleanUpClosing(); }
    void cleanupTestCase() { tearDownClosing(); }

    // ---- the tree

    void treeListsTheOpenItems()
    {
        auto f = open(QStringLiteral("J1"), QDate(2024, 3, 6));
        QCOMPARE(f->windowTitle(), QStringLiteral("Uzavření objednávek"));
        QCOMPARE(f->A_OK->shortcut(), QKeySequence(Qt::Key_F12));
        QCOMPARE(f->A_OK->toolTip(), QStringLiteral("Provést uzavření objednávání zvolených jídel"));
        QCOMPARE(f->TreeView->topLevelItemCount(), 2);
        // Sorted by name, Oběd would come before Polévka; soup at index 0 shows that the types
        // keep an order of their own.
        QCOMPARE(type(f.get(), 0)->text(0), QStringLiteral("Polévka"));
        QCOMPARE(texts(type(f.get(), 0)), QStringList { QStringLiteral("1. PO 1 2024-03-06") });
        QCOMPARE(type(f.get(), 1)->text(0), QStringLiteral("Oběd"));
        QCOMPARE(texts(type(f.get(), 1)), QStringList { QStringLiteral("1. OB 1 2024-03-06") });
        QVERIFY(type(f.get(), 1)->isExpanded());
        // An unconfirmed menu lists nothing.
        f->DTP_Den->setDate(QDate(2024, 3, 11));
        // The same form goes from two types to none, so a change of date alone has to refill the
        // tree.
        QCOMPARE(f->TreeView->topLevelItemCount(), 0);
        // Types by their order, offers by number.
        f->DTP_Den->setDate(QDate(2024, 3, 7));
        QCOMPARE(f->TreeView->topLevelItemCount(), 3);
        QCOMPARE(type(f.get(), 2)->text(0), QStringLiteral("Večeře"));
        QCOMPARE(texts(type(f.get(), 1)),
            (QStringList { QStringLiteral("1. OB 1 2024-03-07"), QStringLiteral("2. OB 2 2024-03-07") }));
    }

    void canteensOfTheDay()
    {
        auto f = open(QStringLiteral("J1"), QDate(2024, 3, 6));
        // Each call walks the look-up query from its first row again, so it sees what the query
        // holds after a change of date.
        auto codes = [&] {
            QStringList out;
            for (f->QL_Refekta->First(); !f->QL_Refekta->Eof(); f->QL_Refekta->Next())
                out << f->QL_Refekta->FieldByName(QStringLiteral("kod")).AsString();
            return out;
        };
        QVERIFY(!codes().contains(QStringLiteral("J2")));
        f->DTP_Den->setDate(QDate(2024, 2, 29));
        // J2 is missing on 6 March and present on 29 February, so the canteen list has to follow
        // the chosen day, just as the tree does.
        QVERIFY(codes().contains(QStringLiteral("J2")));
    }

    void ticking()
    {
        auto f = open(QStringLiteral("J1"), QDate(2024, 3, 7));
        f->show();
        QTreeWidgetItem* lunch = type(f.get(), 1);
        pressIcon(f.get(), lunch);
        // A tick on a type goes down to each of its offers.
        QVERIFY(f->TypeInfo(lunch)->selected);
        QVERIFY(f->ItemInfo(lunch->child(0))->selected && f->ItemInfo(lunch->child(1))->selected);
        // Image 1 is the ticked picture and 0 the empty one; the image has to agree with the
        // selected flag.
        QCOMPARE(f->TreeViewGetImageIndex(lunch->child(1)), 1);
        pressIcon(f.get(), lunch->child(1));
        // Unticking one offer also takes the tick off its type, while the other offer keeps its
        // own. A ticked type therefore stands for all its offers.
        QVERIFY(!f->TypeInfo(lunch)->selected);
        QVERIFY(f->ItemInfo(lunch->child(0))->selected);
        QVERIFY(!f->ItemInfo(lunch->child(1))->selected);
        QCOMPARE(f->TreeViewGetImageIndex(lunch), 0);
        QCOMPARE(f->TreeViewGetImageIndex(lunch->child(0)), 1);
        // A press on the text only selects.
        QTreeWidgetItem* soup = type(f.get(), 0);
        pressText(f.get(), soup->child(0));
        QVERIFY(!f->ItemInfo(soup->child(0))->selected);
        QCOMPARE(f->TreeView->currentItem(), soup->child(0));
    }

    // ---- OK

    void okClosesTheTickedItems()
    {
        const int ob1 = m_f->itemAt(QDate(2024, 3, 7), QStringLiteral("OB"), 1);
        const int ob2 = m_f->itemAt(QDate(2024, 3, 7), QStringLiteral("OB"), 2);
        auto f = open(QStringLiteral("J1"), QDate(2024, 3, 7));
        f->show();
        pressIcon(f.get(), type(f.get(), 1));
        // The answer has to be waiting before the action is triggered, since the closing reports
        // its success in a message.
        dialogs().answerMessage(mrOk);
        f->A_OK->trigger();
        QCOMPARE(f->result(), int(mrOk));
        // The deadline is the moment of closing, 10:00 on 6 March, and not the day of the meal, 7
        // March. Both lunches get the same value.
        const QDateTime ten(QDate(2024, 3, 6), QTime(10, 0));
        QCOMPARE(deadline(ob1).toDateTime(), ten);
        QCOMPARE(deadline(ob2).toDateTime(), ten);
        QCOMPARE(logRows(ob1), 1);
        QCOMPARE(logRows(ob2), 1);
        // One press on the type closes two offers, and the message counts the offers: 2, not 1 for
        // the node or 3 for both levels.
        QCOMPARE(dialogs().messages.size(), 1);
        QCOMPARE(dialogs().messages[0].text,
            box(QStringLiteral("Uzavření objednávání vybraných položek jídelníčku pooběhlo úspěšně.\r\n"
                               "Počet uzavřených položek jídelníčku: 2.")));
        QVERIFY(calls().isEmpty());
        // Opened again, the lunches are gone.
        auto again = open(QStringLiteral("J1"), QDate(2024, 3, 7));
        // The day had three types. Lunch has no open offer left, so its type node goes too and
        // dinner moves from index 2 to 1.
        QCOMPARE(again->TreeView->topLevelItemCount(), 2);
        QCOMPARE(type(again.get(), 1)->text(0), QStringLiteral("Večeře"));
    }

    void nothingTickedKeepsTheFormOpen()
    {
        auto f = open(QStringLiteral("J1"), QDate(2024, 3, 8));
        f->show();
        // The handler is called directly, so that its failure reaches failureOf, which gives the
        // message, or "none" when nothing failed.
        QCOMPARE(failureOf([&] { f->A_OKExecute(); }),
            QStringLiteral("Nebyly vybrány žádné položky jídelníčku pro uzavření!"));
        QVERIFY(f->isVisible());
    }

    void failingUpdateStopsTheHandling()
    {
        const int po = m_f->itemAt(QDate(2024, 3, 8), QStringLiteral("PO"), 1);
        const int ob = m_f->itemAt(QDate(2024, 3, 8), QStringLiteral("OB"), 1);
        // The trigger refuses the update of the lunch only, so the soup before it in the tree can
        // still be closed.
        c->Execute(QStringLiteral("CREATE TRIGGER closing_refused BEFORE UPDATE ON PolozkaJidelnicku WHEN NEW.ID = %1 "
                                  "BEGIN SELECT RAISE(ABORT, 'zamítnuto'); END")
                       .arg(ob));
        auto f = open(QStringLiteral("J1"), QDate(2024, 3, 8));
        f->CB_generovatTerminaly->setChecked(true);
        f->show();
        pressIcon(f.get(), type(f.get(), 0)->child(0));
        pressIcon(f.get(), type(f.get(), 1)->child(0));
        QVERIFY(failureOf([&] { f->A_OKExecute(); }) != QStringLiteral("none"));
        // Dropped as soon as the refusal has been seen, so that it cannot refuse a later update of
        // the same item.
        c->Execute(QStringLiteral("DROP TRIGGER closing_refused"));
        // Items are closed one by one: the soup keeps its new deadline although the lunch after it
        // failed, and the lunch stays open.
        QCOMPARE(deadline(po).toDateTime(), QDateTime(QDate(2024, 3, 6), QTime(10, 0)));
        QVERIFY(deadline(ob).isNull());
        // Regenerating was ticked, yet no agent starts, because the failure ends the handling
        // before the agents' turn.
        QVERIFY(calls().isEmpty());
    }

    // ---- settings and the canteen

    void settingsComeBack()
    {
        {
            // The inner scope destroys this form before the next one is built, so what the next
            // one shows can only come from the stored settings.
            auto f = open(QStringLiteral("J1"), QDate(2024, 3, 6));
            f->DBLCB_Refekta->setKeyValue(QStringLiteral("J 4"));
            f->CB_generovatTerminaly->setChecked(true);
            f->CB_ProvestVyuctovani->setChecked(false);
        }
        {
            // No canteen is passed here; "J 4" has to come from the settings, and the tree is
            // filled for it straight away.
            TForm_UzavreniObjednavek f(nullptr, nullptr, QString(), context());
            QCOMPARE(f.Refekta(), QStringLiteral("J 4"));
            QVERIFY(f.CB_generovatTerminaly->isChecked());
            QVERIFY(!f.CB_ProvestVyuctovani->isChecked());
            QCOMPARE(f.TreeView->topLevelItemCount(), 1);
        }
        context()->currentSetString(QStringLiteral("Refekta"), QStringLiteral("NENI"), true);
        TForm_UzavreniObjednavek f(nullptr, nullptr, QString(), context());
        // A stored code that matches no canteen leaves the choice empty instead of keeping "NENI"
        // as the key.
        QCOMPARE(f.Refekta(), QString());
        QCOMPARE(f.DBLCB_Refekta->Text(), QString());
    }

    void choosingAnotherCanteenRefillsTheTree()
    {
        auto f = open(QStringLiteral("J1"), QDate(2024, 3, 6));
        f->show();
        QCOMPARE(type(f.get(), 0)->text(0), QStringLiteral("Polévka"));
        // J1, J 4, J3...: choose Jídelna Čtyři as a user does.
        int row = -1;
        for (int i = 0; i < f->DBLCB_Refekta->ListCount(); ++i)
            if (f->DBLCB_Refekta->itemText(i) == QStringLiteral("Jídelna Čtyři"))
                row = i;
        // The row stays -1 when the name is not listed; the check ends the case before SelectRow
        // gets such an index.
        QVERIFY(row >= 0);
        f->DBLCB_Refekta->SelectRow(row);
        QCOMPARE(f->Refekta(), QStringLiteral("J 4"));
        // 6 March has two types at J1 but only lunch at "J 4", so the count shows that the tree
        // was filled again.
        QCOMPARE(f->TreeView->topLevelItemCount(), 1);
        QVERIFY(texts(type(f.get(), 0)).size() >= 1);
        QVERIFY(texts(type(f.get(), 0)).first().endsWith(QStringLiteral("2024-03-06")));
        QVERIFY(type(f.get(), 0)->text(0) == QStringLiteral("Oběd"));
    }

    // ---- the entry

    void registeredEntryOpensTheFormModally()
    {
        TModalEntry entry = FrameClassRegistry().modalEntry(QStringLiteral("TForm_UzavreniObjednavek"));
        QVERIFY(entry);
        QString opened;
        TGConfigurationContainer* given = nullptr;
        // This handler plays the user of the modal form. It notes the class and settings while the
        // form is open, then cancels. Another kind of dialog would leave both values unset and
        // fail the comparisons below.
        dialogs().answerDialog([&](QDialog* d) {
            if (auto* form = qobject_cast<TForm_UzavreniObjednavek*>(d)) {
                opened = QString::fromLatin1(form->metaObject()->className());
                given = form->ccf;
            }
            return int(mrCancel);
        });
        QVariantMap args;
        const QVariant result = entry(nullptr, context(), args);
        QCOMPARE(opened, QStringLiteral("TForm_UzavreniObjednavek"));
        QCOMPARE(given, m_settings.get());
        // The entry hands back the form's modal result, here the handler's mrCancel.
        QCOMPARE(result.toInt(), int(mrCancel));
    }
};

QTEST_MAIN(TestClosingOrders)
#include "tst_closing_orders.moc"
