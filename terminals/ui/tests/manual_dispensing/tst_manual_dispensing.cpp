// The manual dispensing browser: which orders it lists, the canteen it
// keeps and its entry.
#include "terminals/ui/tests/manual_dispensing/DispensingFixture.h"

using namespace dispensingtest;

// Each case writes orders straight into the database, opens the browser through the fixture and
// compares the listed ids with those it got on insertion. The cases share one Dispensing object,
// so whatever a case changes must be undone by clear() or by the case itself.
class TestManualDispensingList : public QObject {
    Q_OBJECT

    std::unique_ptr<Dispensing> m_p;

private Q_SLOTS:
    // One database for the cases: each leaves the canteen as it found it.
    void initTestCase()
    {
        m_p = std::make_unique<Dispensing>();
        // A null m_p is the sign that no database could be opened: init() then skips the case, and
        // cleanup() tests for it before clearing.
        if (!m_p->open())
            m_p.reset();
    }
    void cleanupTestCase() { m_p.reset(); }
    void init()
    {
        if (!m_p)
            QSKIP("no database");
    }
    void cleanup()
    {
        // The registry outlives a single case, and openedModallyByItsEntry() fills it, so it is
        // emptied for the next one.
        FrameClassRegistry().clear();
        if (m_p)
            m_p->clear();
    }

    // ------------------------------------------------------------ the list

    void listsOpenOrdersOfTheDayAndCanteen()
    {
        Dispensing& p = *m_p;
        for (const char* group : { "A", "B" })
            p.canteen->insert(QStringLiteral("PristupovaSkupinaOsob"),
                { { "Kod", QString::fromLatin1(group) }, { "Popis", QString() } });
        // Puts a person into an access group from 2020 on, well before the day under test, so that
        // the group alone decides who is seen.
        auto member = [&](const char* group, const TEmployment& e) {
            p.canteen->insert(QStringLiteral("PrirazeniOsobDoPristSkup"),
                { { "Kod", QString::fromLatin1(group) }, { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo },
                    { "DatumNastupu", e.DatumNastupu }, { "PlatnostOd", QDate(2020, 1, 1) } });
        };
        member("A", kPrepaid);
        member("A", kBilled);
        member("B", kSecondNew);
        // The user may see group A only. kPrepaid and kBilled are in it, while kSecondNew is in B,
        // so an otherwise matching order of that person has to stay out of the list.
        p.restrictedSecurity->restrictions.insert(
            QStringLiteral("PristupovaSkupinaOsob"), QStringLiteral("PristupovaSkupinaOsob.Kod = 'A'"));
        const int open1 = p.canteen->order(kPrepaid, p.item());
        const int open2 = p.canteen->order(kBilled, p.item(QStringLiteral("OB"), 2));
        // From here on each order misses one condition for the list: this one was cancelled on 1
        // March, the next was dispensed at 12:00, then comes one for the following day's menu and
        // one for canteen J3.
        p.canteen->order(kBilled, p.item(), QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
        p.canteen->order(kPrepaid, p.item(QStringLiteral("VE")), QVariant(), QDateTime(kDay, QTime(12, 0)));
        p.canteen->order(kPrepaid, p.canteen->itemAt(kDay.addDays(1), QStringLiteral("OB"), 1));
        p.canteen->order(kPrepaid, p.canteenWithItem(QStringLiteral("J3"), QStringLiteral("Kantýna Západ")));
        // Outside the user's access groups.
        p.canteen->order(kSecondNew, p.item());
        p.store(QStringLiteral("J1"));
        auto b = p.browser(kDay);
        QCOMPARE(b->windowTitle(), QStringLiteral("Manualní výdej objednaného jídla"));
        QCOMPARE(b->L_Header->text(), QStringLiteral("Manuální výdej objednaného jídla"));
        QCOMPARE(b->HelpContext, 15900);
        QVERIFY(!b->ToolBarPanel->isVisible());
        QCOMPARE(b->Datum(), t(kDay));
        QList<int> ids = Dispensing::listed(*b);
        // The case is about which orders appear, not their sequence. Sorted ids can be compared
        // with open1 and open2 in that order because open1 was inserted first.
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, (QList<int> { open1, open2 }));
        QStringList columns;
        for (int i = 0; i < b->DBGrid->Columns().Count(); ++i)
            columns << b->DBGrid->Columns()[i]->FieldName();
        QCOMPARE(columns,
            QStringLiteral("Titul Jmeno Prijmeni typDennihoJidla cisloNabidky popisNabidky popisRefekty popisTypuJidla "
                           "datumCasVydani")
                .split(QLatin1Char(' ')));
        QCOMPARE(b->DBGrid->Columns()[8]->TitleCaption(), QStringLiteral("Datum a čas vydání"));
        QCOMPARE(b->mainDataSet()->FieldByName(QStringLiteral("popisNabidky")).Size, 160);
        QCOMPARE(b->mainDataSet()->FieldByName(QStringLiteral("popisRefekty")).AsString(), QStringLiteral("Jídelna Sever"));
    }

    void noCanteenListsNothing()
    {
        Dispensing& p = *m_p;
        p.canteen->order(kPrepaid, p.item());
        // No canteen is left on the day: every one abolished before it.
        p.c().Execute(QStringLiteral("update Rozdeleni set DatumZruseni = '2024-01-31 00:00:00' where KodTypuRozdeleni = 8 "
                                     "and DatumZruseni is null"));
        auto b = p.browser(kDay);
        // The canteens are restored before the first check, since a failing QVERIFY or QCOMPARE
        // returns from the case and would leave them abolished for the cases after it. Matching
        // the date set above brings back just those rows; J2, which already had an abolition date,
        // is not touched by either update.
        p.c().Execute(QStringLiteral("update Rozdeleni set DatumZruseni = null where KodTypuRozdeleni = 8 and "
                                     "DatumZruseni = '2024-01-31 00:00:00'"));
        QVERIFY(b->Q_Refekta->IsEmpty());
        QCOMPARE(p.stored(), QString());
        // Without a canteen the filter is a condition that is never true, so the list is empty
        // although an open order exists for the day. A filter left out instead would show the
        // orders of all canteens.
        QCOMPARE(b->getStaticFilter(), QStringLiteral("0 = 1"));
        QVERIFY(b->mainDataSet()->IsEmpty());
        b->A_Vydat->trigger();
        QCOMPARE(p.messageTexts(), QStringList { kNothing });
        QVERIFY(p.pickUpIds().isEmpty());
    }

    void quotedCodeStaysACode()
    {
        Dispensing& p = *m_p;
        // The apostrophe would end an SQL string literal if the code were put into the text as it
        // is. The two orders at J1 are there to show that the filter still picks out one canteen.
        const int quoted = p.canteen->order(kPrepaid, p.canteenWithItem(QStringLiteral("J'3"), QStringLiteral("Kantýna")));
        p.canteen->order(kPrepaid, p.item());
        p.canteen->order(kBilled, p.item());
        p.store(QStringLiteral("J'3"));
        auto b = p.browser(kDay);
        QCOMPARE(p.stored(), QStringLiteral("J'3"));
        QCOMPARE(Dispensing::listed(*b), QList<int> { quoted });
        QCOMPARE(b->DBLCB_Refekta->KeyValue().toString(), QStringLiteral("J'3"));
    }

    // ------------------------------------------------------------ the canteen

    void canteenChoiceKept()
    {
        Dispensing& p = *m_p;
        const int j3 = p.canteen->order(kPrepaid, p.canteenWithItem(QStringLiteral("J3"), QStringLiteral("Kantýna Západ")));
        const int j1 = p.canteen->order(kPrepaid, p.item());
        {
            // An empty store takes the list's first canteen (by description).
            auto b = p.browser();
            // "Jídelna Sever" sorts before "Kantýna Západ", so J1 comes first. J2 is missing
            // because the browser opens on today, after that canteen was abolished.
            QCOMPARE(Dispensing::canteens(*b), (QStringList { "J1", "J3" }));
            QCOMPARE(p.stored(), QStringLiteral("J1"));
            QCOMPARE(b->DBLCB_Refekta->KeyValue().toString(), QStringLiteral("J1"));
            b->DTP_Date->setDate(kDay);
            QCOMPARE(Dispensing::listed(*b), QList<int> { j1 });
            b->DBLCB_Refekta->setKeyValue(QStringLiteral("J3"));
            // The key is set from code, so the click handler is called by hand to do what a user's
            // pick does: store J3 and read its orders.
            b->DBLCB_RefektaClick();
            QCOMPARE(p.stored(), QStringLiteral("J3"));
            QCOMPARE(Dispensing::listed(*b), QList<int> { j3 });
            // Closing has to shut the canteen query too, not just hide the window; the browser
            // object itself lives on until the end of the block.
            b->A_Zavrit->trigger();
            QVERIFY(!b->isVisible());
            QVERIFY(!b->Q_Refekta->Active());
        }
        {
            // The next opening comes back to it, on today.
            auto b = p.browser();
            QCOMPARE(b->DBLCB_Refekta->KeyValue().toString(), QStringLiteral("J3"));
            QCOMPARE(b->Datum(), t(kToday));
            // Both orders are for kDay, so opening on today finds none, even with the right
            // canteen chosen.
            QVERIFY(b->mainDataSet()->IsEmpty());
        }
        // Hidden from the user by the row restriction: the first canteen left.
        p.restrictedSecurity->restrictions.insert(QStringLiteral("Rozdeleni"), QStringLiteral("Rozdeleni.Kod <> 'J3'"));
        {
            auto b = p.browser(kDay);
            // The stored J3 is no longer among the canteens offered, so the opening falls back to
            // J1 and overwrites the stored code with it.
            QCOMPARE(Dispensing::canteens(*b), QStringList { "J1" });
            QCOMPARE(p.stored(), QStringLiteral("J1"));
            QCOMPARE(Dispensing::listed(*b), QList<int> { j1 });
        }
    }

    void newDayReopensTheCanteens()
    {
        Dispensing& p = *m_p;
        const int j1 = p.canteen->order(kPrepaid, p.item());
        // J2 needs a menu and an item on 20 February, a day on which it was still open, so that
        // switching to it has an order to show.
        p.canteen->menu(QStringLiteral("J2"), QDate(2024, 2, 20), true);
        const int j2 = p.canteen->order(kPrepaid, p.canteen->item(QStringLiteral("J2"), QDate(2024, 2, 20), "OB", 1));
        // Stored, but abolished by today: the opening takes the first canteen.
        p.store(QStringLiteral("J2"));
        auto b = p.browser();
        QCOMPARE(p.stored(), QStringLiteral("J1"));
        // J2 was abolished on 29 February: on a day before it still stood.
        b->DTP_Date->setDate(QDate(2024, 2, 20));
        // J2 now heads the list, yet J1 stays chosen: a change of day keeps the current canteen as
        // long as it is still listed and does not jump to the first one.
        QCOMPARE(Dispensing::canteens(*b), (QStringList { "J2", "J1" }));
        QCOMPARE(p.stored(), QStringLiteral("J1"));
        b->DBLCB_Refekta->setKeyValue(QStringLiteral("J2"));
        b->DBLCB_RefektaClick();
        QCOMPARE(p.stored(), QStringLiteral("J2"));
        QCOMPARE(Dispensing::listed(*b), QList<int> { j2 });
        b->DTP_Date->setDate(kDay);
        // Back on 5 March J2 is gone from the list. The choice cannot be kept, so J1 is taken and
        // stored, and the orders are read for it.
        QCOMPARE(Dispensing::canteens(*b), QStringList { "J1" });
        QCOMPARE(p.stored(), QStringLiteral("J1"));
        QCOMPARE(Dispensing::listed(*b), QList<int> { j1 });
        // A refresh reads the orders again.
        const int later = p.canteen->order(kBilled, p.item());
        b->A_Refresh->trigger();
        // Two orders are expected, j1 and the one inserted while the browser was already open.
        QCOMPARE(Dispensing::listed(*b).size(), 2);
        QVERIFY(Dispensing::listed(*b).contains(later));
    }

    // ------------------------------------------------------------ the entry

    void openedModallyByItsEntry()
    {
        Dispensing& p = *m_p;
        p.canteen->order(kPrepaid, p.item());
        p.canteen->order(kBilled, p.item(QStringLiteral("OB"), 2));
        registerTerminalClasses(FrameClassRegistry());
        TModalEntry entry = FrameClassRegistry().modalEntry(QStringLiteral("TManualniVydejJidlaBrowser"));
        QVERIFY(entry);
        // The entry gets a child container instead of ccf itself, so the check at the end can tell
        // that the browser stores its canteen in the context it was given.
        TGConfigurationContainer* context = NeedChildContainer(p.ccf.get(), QStringLiteral("ManualniVydej"));
        bool seen = false;
        // The callback stands in for the user while the dialog is shown, and its return value is
        // the dialog's result. For a dialog of another class, seen stays false and the case fails
        // below.
        p.dialogs->answerDialog([&](QDialog* dialog) {
            auto* b = qobject_cast<TManualniVydejJidlaBrowser*>(dialog);
            if (!b)
                return int(mrCancel);
            seen = true;
            // The Qt Test macros leave the enclosing function with a plain return, which a lambda
            // returning int does not allow. The inner lambda returns nothing, so a failed check
            // ends just these steps and the dialog still gets its result.
            [&] {
                QVERIFY(b->isModal());
                QCOMPARE(b->ccf, context);
                b->show();
                QCoreApplication::sendPostedEvents();
                b->DTP_Date->setDate(kDay);
                QCOMPARE(Dispensing::listed(*b).size(), 2);
                // Dispensing and grabbing happen only when the variable names a file; an ordinary
                // run writes no pick-up here.
                const QString shot = qEnvironmentVariable("REFEKTA_SCREENSHOT");
                if (!shot.isEmpty()) {
                    // The first order dispensed, with its time.
                    b->A_Vydat->trigger();
                    b->resize(1100, 420);
                    QCoreApplication::processEvents();
                    b->grab().save(shot);
                }
            }();
            return int(mrCancel);
        });
        QVariantMap args;
        entry(nullptr, context, args);
        QVERIFY(seen);
        // Nothing was stored in the child container before, so J1 got there as the first canteen
        // of the list at opening.
        QCOMPARE(context->currentGetStringDefault(QStringLiteral("ZvolenaRefekta"), QString()), QStringLiteral("J1"));
    }
};

QTEST_MAIN(TestManualDispensingList)
#include "tst_manual_dispensing.moc"
