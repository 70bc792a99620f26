/*
 * Checks the manual pick-up of meals: one row per portion, the open orders those portions serve,
 * the order of the checks and the lists the form offers. The cases share one database, so
 * cleanup() empties the tables they write to, and a case that alters the menu or the canteens
 * restores them itself. Inserting cases choose a diner and an item, trigger an action, then
 * compare the pick-up rows with the orders that point to them. The remaining cases look at the
 * form's initial state and at opening it through the class registry.
 */
#include "terminals/ui/tests/manual_pickups/PickupFixture.h"

using namespace pickuptest;

namespace {

// mealRow() returns its entries in this same order; a column added or moved here has to change
// there too.
const QStringList kMealColumns = QStringLiteral(
    "DatumCasOperace RC OsobniCislo DatumNastupu Terminal Karta VlozenoManualne Mnozstvi IDPolozkyJidelnicku "
    "JeDotovano Zpracovano OdberBezObjednavky DatumCasVlozeniZaznamu Popis Poznamka Uzivatel KodZbozi Cena")
                                     .split(QLatin1Char(' '));

// The expected row for kPrepaid on kDay with a quantity of 1. A note that was left empty is passed
// as the text "null", the way row() spells it; goods code and price stay null for meals.
QStringList mealRow(int item, const QString& description, int withoutOrder, const QString& note)
{
    return { "DatumCasOperace=2024-03-05 00:00", "RC=7001011111", "OsobniCislo=101", "DatumNastupu=2020-01-01 00:00",
        "Terminal=null", "Karta=null", "VlozenoManualne=1", "Mnozstvi=1", QStringLiteral("IDPolozkyJidelnicku=%1").arg(item),
        "JeDotovano=0", "Zpracovano=0", QStringLiteral("OdberBezObjednavky=%1").arg(withoutOrder),
        "DatumCasVlozeniZaznamu=2024-06-15 10:00", QStringLiteral("Popis=") + description,
        QStringLiteral("Poznamka=") + note, "Uzivatel=EVA", "KodZbozi=null", "Cena=null" };
}

} // namespace

class TestManualMealPickup : public QObject {
    Q_OBJECT

    std::unique_ptr<Pickups> m_p;

private Q_SLOTS:
    // One database for the cases: each leaves the canteen as it found it.
    void initTestCase()
    {
        // A failed open leaves no fixture, and init() then skips the cases.
        m_p = std::make_unique<Pickups>();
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
        FrameClassRegistry().clear();
        // The hook set by a case captures that case's local variables by reference, so it must not
        // outlive the case.
        SetManualniOdberSeam(nullptr);
        if (!m_p)
            return;
        m_p->clearRows();
    }

    // Three portions meet two open orders of the diner. The portions take the orders in rank, and
    // the one left over is recorded as a pick-up without an order.
    void portionsServeTheOpenOrdersInRank()
    {
        Pickups& p = *m_p;
        const int item = p.item();
        const int first = p.canteen->order(kPrepaid, item);
        const int second = p.canteen->order(kPrepaid, item);
        // Another diner's order and a cancelled one stay as they are.
        const int others = p.canteen->order(kBilled, item);
        auto f = p.meal();
        Pickups::chooseDiner(*f, kPrepaid);
        Pickups::chooseItem(*f, item);
        // Choosing by description also sets the combo by offer number.
        QCOMPARE(f->DBLCB_PolozkaJidelnicku_CisloNabidky->KeyValue().toInt(), item);
        f->SE_Pocet->setValue(3);
        f->A_VlozitBezUzavreni->trigger();
        QCOMPARE(p.messageTexts(), QStringList { kDone });
        QVERIFY(f->isVisible());
        const QList<int> ids = p.pickUpIds();
        QCOMPARE(ids.size(), 3);
        const QString description = QStringLiteral("OB 1 2024-03-05");
        // OdberBezObjednavky is 0 for the two portions that found an order and 1 for the third.
        QCOMPARE(p.row(ids[0], kMealColumns), mealRow(item, description, 0, QStringLiteral("null")));
        QCOMPARE(p.row(ids[1], kMealColumns), mealRow(item, description, 0, QStringLiteral("null")));
        QCOMPARE(p.row(ids[2], kMealColumns), mealRow(item, description, 1, QStringLiteral("null")));
        // The first pick-up belongs to the first order and the second to the second, both
        // dispensed at the time of insertion. The other diner's order for the same item keeps both
        // fields empty.
        QCOMPARE(p.orders(item),
            (QStringList { QStringLiteral("%1:%2:10:00").arg(first).arg(ids[0]),
                QStringLiteral("%1:%2:10:00").arg(second).arg(ids[1]), QStringLiteral("%1::").arg(others) }));
        // Each portion's statement is in the data-change log with the form's source.
        QCOMPARE(p.count(QStringLiteral("select count(*) from SYS_DB_LOG where GSrcDescription = ? and GComment "
                                        "like 'INSERT INTO PuvodniOdber%'"),
                     { QStringLiteral("Manuální vložení odběru jídla <TForm_ManualniVkladaniOdberuJidla>") }),
            3);
    }

    // The description is cut when it is stored, while the note is limited as it is typed.
    void descriptionCutAndNoteKept()
    {
        Pickups& p = *m_p;
        const QString longText = QString(90, QLatin1Char('x'));
        const int item = p.item();
        p.c().Execute(QStringLiteral("update PolozkaJidelnicku set PopisNabidky = ? where ID = ?"), { longText, item });
        auto f = p.meal();
        Pickups::chooseDiner(*f, kPrepaid);
        Pickups::chooseItem(*f, item);
        // This letter takes two bytes in UTF-8, so 120 of them show that the limit counts
        // characters and not bytes. The "a" added below is the 121st character and is dropped by
        // the field.
        const QString note = QString(120, QChar(0x17E)); // ž
        f->E_Poznamka->setText(note + QStringLiteral("a"));
        QCOMPARE(f->E_Poznamka->text(), note);
        // A_Vlozit closes the form with mrOk after a successful insert, unlike
        // A_VlozitBezUzavreni.
        f->A_Vlozit->trigger();
        QCOMPARE(f->result(), int(mrOk));
        QVERIFY(!f->isVisible());
        const QList<int> ids = p.pickUpIds();
        QCOMPARE(ids.size(), 1);
        // 80 of the 90 characters are kept. The diner had no order, hence the 1.
        QCOMPARE(p.row(ids[0], kMealColumns), mealRow(item, longText.left(80), 1, note));
        // clearRows() does not touch the menu, and other cases compare this description.
        p.c().Execute(QStringLiteral("update PolozkaJidelnicku set PopisNabidky = 'OB 1 2024-03-05' where ID = ?"), { item });
    }

    // Of the diner's three orders one is cancelled beforehand and one is dispensed by another
    // connection while the insert is under way. Just the last may be served.
    void cancelledAndTakenOrdersAreNotServed()
    {
        Pickups& p = *m_p;
        const int item = p.item();
        const int cancelled = p.canteen->order(kPrepaid, item, QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
        const int taken = p.canteen->order(kPrepaid, item);
        const int open = p.canteen->order(kPrepaid, item);
        auto other = p.canteen->database().openAnother();
        // Counts the calls of the hook, so that the competing write happens on the first call
        // alone even if the hook is reached again.
        int held = 0;
        // The form's code calls this in the middle of an insert. The write below therefore lands
        // after the action has started and before the portion has claimed its order.
        SetManualniOdberSeam([&](const QString& point) {
            QCOMPARE(point, QStringLiteral("nacteno"));
            // Another station dispenses the first open order meanwhile.
            if (held++ == 0)
                other->Execute(QStringLiteral("update ObjednaneJidlo set DatumCasVydani = ?, IDPuvodnihoOdberu = 999 "
                                              "where ID = ?"),
                    { QDateTime(kDay, QTime(11, 0)), taken });
        });
        auto f = p.meal();
        Pickups::chooseDiner(*f, kPrepaid);
        Pickups::chooseItem(*f, item);
        f->SE_Pocet->setValue(2);
        f->A_VlozitBezUzavreni->trigger();
        QCOMPARE(p.messageTexts(), QStringList { kDone });
        const QList<int> ids = p.pickUpIds();
        QCOMPARE(ids.size(), 2);
        // The first portion skips the order lost meanwhile and takes the next open one. The
        // foreign pick-up number 999 and the time 11:00 survive, which shows that the other
        // station's write was not overwritten.
        QCOMPARE(p.orders(item),
            (QStringList { QStringLiteral("%1::").arg(cancelled), QStringLiteral("%1:999:11:00").arg(taken),
                QStringLiteral("%1:%2:10:00").arg(open).arg(ids[0]) }));
        // Two portions were entered and one order was left to serve: the first row has an order,
        // the second has none.
        QCOMPARE(p.row(ids[0], { "OdberBezObjednavky" }), QStringList { "OdberBezObjednavky=0" });
        QCOMPARE(p.row(ids[1], { "OdberBezObjednavky" }), QStringList { "OdberBezObjednavky=1" });
    }

    // The portions of one insert stand or fall together: an error in the last takes back the
    // earlier rows and the order they served.
    void aFailedPortionLeavesNone()
    {
        Pickups& p = *m_p;
        const int item = p.item();
        const int first = p.canteen->order(kPrepaid, item);
        // The condition counts rows already present. Portions one and two see 0 and 1 and pass;
        // the third sees 2 and is aborted.
        p.c().Execute(QStringLiteral("create trigger ThirdPortion before insert on PuvodniOdber when (select count(*) "
                                     "from PuvodniOdber) >= 2 begin select raise(abort, 'třetí porce'); end"));
        auto f = p.meal();
        Pickups::chooseDiner(*f, kPrepaid);
        Pickups::chooseItem(*f, item);
        f->SE_Pocet->setValue(3);
        f->A_Vlozit->trigger();
        QCOMPARE(p.dialogs->messages.size(), 1);
        QVERIFY2(p.messageTexts().at(0).contains(QStringLiteral("třetí porce")), qPrintable(p.messageTexts().at(0)));
        // A_Vlozit closes the form on success, but after an error it stays open for another try.
        QVERIFY(f->isVisible());
        QCOMPARE(p.pickUpIds(), QList<int> {});
        // The first portion had already been inserted before the failure, yet its order is open
        // again, and no transaction is left running.
        QCOMPARE(p.orders(item), QStringList { QStringLiteral("%1::").arg(first) });
        QVERIFY(!p.c().InTransaction());
    }

    void checksInOrder_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("diner");
        QTest::addColumn<bool>("canteen");
        QTest::addColumn<bool>("type");
        QTest::addColumn<bool>("item");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Nothing is chosen in this row and still just the closed period is reported, so it is
        // checked before the choices. From "no diner" on, each row lacks exactly one thing, and
        // its message and focus belong to that field.
        QTest::newRow("closed, nothing chosen") << QDate(2024, 1, 15) << false << false << false << false << kClosed
                                                << QString();
        QTest::newRow("closed, all chosen") << QDate(2024, 1, 15) << true << true << true << true << kClosed << QString();
        QTest::newRow("no diner") << kDay << false << true << true << true << "Není zadána osoba!"
                                  << "DBLCB_Osoba";
        QTest::newRow("no canteen") << kDay << true << false << true << true << "Není zadána refekta!"
                                    << "DBLCB_Refekta";
        QTest::newRow("no type") << kDay << true << true << false << true << "Není zadán typ denního jídla!"
                                 << "DBLCB_TypDennihoJidla";
        QTest::newRow("no item") << kDay << true << true << true << false << "Není zadána položka jídelníčku!"
                                 << "DBLCB_PolozkaJidelnicku";
    }
    void checksInOrder()
    {
        QFETCH(QDate, day);
        QFETCH(bool, diner);
        QFETCH(bool, canteen);
        QFETCH(bool, type);
        QFETCH(bool, item);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        Pickups& p = *m_p;
        const TEmployment who = kPrepaid;
        // The diner is preset through the constructor where the row has one.
        auto f = p.meal(day, diner ? &who : nullptr);
        QApplication::setActiveWindow(f.get());
        // item() looks up the menu of kDay, so the January rows use the plain key 1 instead; the
        // closed period is refused before the item counts.
        if (item) {
            // An item of the day chosen before the canteen or type is taken away.
            const int id = day == kDay ? p.item() : 1;
            f->DBLCB_PolozkaJidelnicku->setKeyValue(id);
        } else {
            f->DBLCB_PolozkaJidelnicku->setKeyValue(QVariant());
        }
        if (!canteen)
            f->DBLCB_Refekta->setKeyValue(QVariant());
        // Set without its click handler, which would clear the item chosen above and leave two
        // things missing instead of one.
        if (!type)
            f->DBLCB_TypDennihoJidla->setKeyValue(QVariant());
        if (!diner)
            f->setZvolenyKlic(QVariant());
        f->A_Vlozit->trigger();
        QCOMPARE(p.messageTexts(), QStringList { message });
        QVERIFY(f->isVisible());
        // An empty name stands for the closed period, where no field is to blame and the focus is
        // not compared.
        if (!focus.isEmpty())
            QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
        QCOMPARE(p.pickUpIds(), QList<int> {});
    }

    // The items offered depend on the canteen, the day and the type together. Two combos show the
    // same items, by description and by offer number, and have to stay on the same one.
    void itemsOfTheCanteenDayAndType()
    {
        Pickups& p = *m_p;
        auto f = p.meal();
        // The first canteen and the first type by description: J1, "Oběd".
        QCOMPARE(f->DBLCB_Refekta->KeyValue().toString(), QStringLiteral("J1"));
        QCOMPARE(f->DBLCB_TypDennihoJidla->KeyValue().toString(), QStringLiteral("OB"));
        QCOMPARE(p.column(*f->QL_PolozkaJidelnicku, QStringLiteral("CisloNabidky")), (QStringList { "1", "2" }));
        Pickups::chooseItem(*f, p.item(QStringLiteral("OB"), 2));
        QCOMPARE(f->DBLCB_PolozkaJidelnicku_CisloNabidky->KeyValue().toInt(), p.item(QStringLiteral("OB"), 2));
        // The same link in the other direction: a choice by offer number moves the combo by
        // description.
        f->DBLCB_PolozkaJidelnicku_CisloNabidky->setKeyValue(p.item(QStringLiteral("OB"), 1));
        f->DBLCB_PolozkaJidelnicku_CisloNabidkyClick();
        QCOMPARE(f->DBLCB_PolozkaJidelnicku->KeyValue().toInt(), p.item(QStringLiteral("OB"), 1));
        QCOMPARE(f->DBLCB_PolozkaJidelnicku->Text(), QStringLiteral("OB 1 2024-03-05"));
        // Another type reloads and clears both.
        f->DBLCB_TypDennihoJidla->setKeyValue(QStringLiteral("VE"));
        f->DBLCB_TypDennihoJidlaClick();
        // An item of the former type must not stay chosen, so both combos are emptied, and the
        // list then holds the single item of the new type.
        QVERIFY(f->DBLCB_PolozkaJidelnicku->KeyValue().isNull());
        QVERIFY(f->DBLCB_PolozkaJidelnicku_CisloNabidky->KeyValue().isNull());
        QCOMPARE(p.column(*f->QL_PolozkaJidelnicku, QStringLiteral("ID")),
            QStringList { QString::number(p.item(QStringLiteral("VE"), 1)) });
        // Another canteen has no menu of the day.
        p.c().Execute(QStringLiteral("insert into Rozdeleni (KodTypuRozdeleni, Kod, Popis, DatumVytvoreni) values (8, "
                                     "'J3', 'Jídelna Západ', '2024-01-01 00:00:00')"));
        // J3 was added after the form had opened, so the day's handler runs before J3 is chosen.
        f->DTP_DateClick();
        f->DBLCB_Refekta->setKeyValue(QStringLiteral("J3"));
        f->DBLCB_RefektaClick();
        QCOMPARE(f->QL_PolozkaJidelnicku->RecordCount(), 0);
        // The unconfirmed menu of 11 March offers nothing.
        f.reset();
        // Rozdeleni is not cleaned by clearRows(), so the added canteen is removed here.
        p.c().Execute(QStringLiteral("delete from Rozdeleni where Kod = 'J3'"));
        const TEmployment who = kPrepaid;
        // With a diner preset and the canteen and type filled in by the form, the missing item is
        // what the insert reports.
        auto g = p.meal(QDate(2024, 3, 11), &who);
        QCOMPARE(g->DBLCB_TypDennihoJidla->KeyValue().toString(), QStringLiteral("OB"));
        QCOMPARE(g->QL_PolozkaJidelnicku->RecordCount(), 0);
        g->A_Vlozit->trigger();
        QCOMPARE(p.messageTexts(), QStringList { QStringLiteral("Není zadána položka jídelníčku!") });
    }

    // The first block opens the form with presets and moves its day; the second opens it with
    // none.
    void showingAndDayChanges()
    {
        Pickups& p = *m_p;
        {
            // The preset day and type; the diner of the preset.
            const TEmployment who = kBilled;
            auto f = p.meal(kDay, &who, QStringLiteral("VE"));
            QCOMPARE(f->DTP_Date->date(), kDay);
            QVERIFY(f->DTP_Date->isEnabled());
            QCOMPARE(f->DBLCB_TypDennihoJidla->KeyValue().toString(), QStringLiteral("VE"));
            QCOMPARE(f->zvolenyKlic().toString(), keyOf(kBilled));
            // A day of February offers J2 first; 1 March drops it, it was
            // abolished the day before, and so does the diner who ended.
            f->DTP_Date->setDate(QDate(2024, 2, 10));
            QCOMPARE(p.column(*f->QL_Refekta, QStringLiteral("Kod")), (QStringList { "J2", "J1" }));
            f->DBLCB_Refekta->setKeyValue(QStringLiteral("J2"));
            f->setZvolenyKlic(keyOf(kEnded));
            // Neither choice is valid on 1 March. The canteen combo becomes empty and does not
            // fall back to J1, the one canteen left, so the user has to choose again.
            f->DTP_Date->setDate(QDate(2024, 3, 1));
            QCOMPARE(p.column(*f->QL_Refekta, QStringLiteral("Kod")), QStringList { "J1" });
            QVERIFY(f->DBLCB_Refekta->KeyValue().isNull());
            QVERIFY(f->zvolenyKlic().isNull());
        }
        {
            // No preset: the server's day; no field right: the day is fixed.
            p.security->noFieldEdit << QStringLiteral("PuvodniOdber.DatumCasOperace");
            // Built directly because meal() passes on a day, while here the day has to be 0 for
            // the form to take the server's. The denied field right was added before this, as the
            // date box is checked once the form is shown.
            auto f = std::make_unique<TForm_ManualniVkladaniOdberuJidla>(
                nullptr, 0, QString(), QString(), 0, QString());
            f->show();
            QCOMPARE(f->DTP_Date->date(), DateOf(GetServerDateTime(p.c())));
            QVERIFY(!f->DTP_Date->isEnabled());
        }
    }

    // Opens both dialogs by class name through the registry, with their presets passed as a map,
    // and checks that day, type and diner reach the form.
    void registryEntries()
    {
        Pickups& p = *m_p;
        // The registry is global and is emptied again by cleanup().
        registerTerminalClasses(FrameClassRegistry());
        for (const char* name : { "TForm_ManualniVkladaniOdberuJidla", "TForm_ManualniVkladaniOdberuZbozi" }) {
            QStringList seen;
            // Runs in place of the user when the entry opens its dialog. It notes what the form
            // shows and returns mrCancel, so nothing is inserted.
            p.dialogs->answerDialog([&](QDialog* d) {
                d->show();
                QCoreApplication::sendPostedEvents();
                auto* m = qobject_cast<TManualniOperaceForm*>(d);
                QDate day;
                QString type;
                // The meal form shows the type in a combo; for the goods form it is read from the
                // member that keeps the preset.
                if (auto* meal = qobject_cast<TForm_ManualniVkladaniOdberuJidla*>(d)) {
                    day = meal->DTP_Date->date();
                    type = meal->DBLCB_TypDennihoJidla->KeyValue().toString();
                } else if (auto* goods = qobject_cast<TForm_ManualniVkladaniOdberuZbozi*>(d)) {
                    day = goods->DTP_Date->date();
                    type = goods->fTypDennihoJidla;
                }
                seen << QString::fromLatin1(d->metaObject()->className()) << day.toString(Qt::ISODate) << type
                     << (m ? m->zvolenyKlic().toString() : QString());
                return int(mrCancel);
            });
            // QDateTime turns the invalid QTime() into midnight, so both dates in the map are
            // plain days.
            QVariantMap args { { "Datum", QDateTime(kDay, QTime(0, 0)) }, { "RC", kBilled.RC },
                { "OsobniCislo", kBilled.OsobniCislo }, { "DatumNastupu", QDateTime(kBilled.DatumNastupu, QTime()) },
                { "TypDennihoJidla", QStringLiteral("VE") } };
            const TModalEntry entry = FrameClassRegistry().modalEntry(QString::fromLatin1(name));
            QVERIFY(entry);
            entry(nullptr, nullptr, args);
            // The list starts empty for each class, so a dialog that was not opened, or was opened
            // twice, fails here too.
            QCOMPARE(seen,
                (QStringList { QString::fromLatin1(name), "2024-03-05", "VE", keyOf(kBilled) }));
        }
    }

    // Fills the form at a fixed size. The picture is saved just when the environment variable
    // names a directory; otherwise the case only goes through the filling.
    void screenshot()
    {
        Pickups& p = *m_p;
        const TEmployment who = kPrepaid;
        auto f = p.meal(kDay, &who);
        Pickups::chooseItem(*f, p.item());
        f->E_Poznamka->setText(QStringLiteral("Bez přílohy"));
        f->resize(560, 330);
        const QString out = qEnvironmentVariable("REFEKTA_SCREENSHOT_DIR");
        if (!out.isEmpty())
            QVERIFY(f->grab().save(out + QStringLiteral("/manual_meal_pickup.png")));
    }
};

QTEST_MAIN(TestManualMealPickup)
#include "tst_manual_meal_pickup.moc"
