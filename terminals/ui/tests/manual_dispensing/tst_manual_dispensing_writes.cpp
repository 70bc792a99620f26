// The manual dispensing browser: the pick-ups it writes and the orders it
// marks, one or all, also when another writer came first or the mark fails.
#include "terminals/ui/tests/manual_dispensing/DispensingFixture.h"

using namespace dispensingtest;

// Every case dispenses through the browser's actions and then checks the database itself: the
// pick-up rows, the marks on the orders and, where it matters, the log. The text form returned by
// orders() is order id, pick-up id and time, as in "7:3:10:00"; an open order reads "7::".
class TestManualDispensingWrites : public QObject {
    Q_OBJECT

    std::unique_ptr<Dispensing> m_p;

private Q_SLOTS:
    // One database for the cases: each leaves the canteen as it found it.
    void initTestCase()
    {
        m_p = std::make_unique<Dispensing>();
        // With m_p null every case is skipped, since there is nothing to write to.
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
        if (m_p)
            m_p->clear();
    }

    // ------------------------------------------------------------ dispensing

    void dispensesOneOrder()
    {
        Dispensing& p = *m_p;
        const int item = p.item();
        // The description is longer than the pick-up keeps: of 85 characters the first 80 arrive
        // in Popis. The letter takes two bytes in UTF-8, so a cut counted in bytes would come out
        // shorter and be noticed.
        p.c().Execute(QStringLiteral("update PolozkaJidelnicku set PopisNabidky = ? where ID = ?"),
            { QString(85, QChar(0x10D)), item }); // č
        const int order = p.canteen->order(kPrepaid, item);
        p.store(QStringLiteral("J1"));
        auto b = p.browser(kDay);
        QCOMPARE(Dispensing::listed(*b), QList<int> { order });
        b->A_Vydat->trigger();
        QCOMPARE(p.messageTexts(), QStringList());
        const QList<int> ids = p.pickUpIds();
        QCOMPARE(ids.size(), 1);
        // Two times must not be mixed up: DatumCasOperace is the day of the menu at midnight,
        // while DatumCasVlozeniZaznamu is the moment of entry, 15 June at 10:00.
        QCOMPARE(p.row(ids[0], kPickUpColumns),
            (QStringList { "DatumCasOperace=2024-03-05 00:00", "RC=7001011111", "OsobniCislo=101",
                "DatumNastupu=2020-01-01 00:00", "Terminal=null", "Karta=null", "VlozenoManualne=1", "Mnozstvi=1",
                QStringLiteral("IDPolozkyJidelnicku=%1").arg(item), "JeDotovano=0", "Zpracovano=0",
                "OdberBezObjednavky=0", "DatumCasVlozeniZaznamu=2024-06-15 10:00",
                QStringLiteral("Popis=") + QString(80, QChar(0x10D)), "Uzivatel=EVA" }));
        QCOMPARE(p.orders(item), QStringList { QStringLiteral("%1:%2:10:00").arg(order).arg(ids[0]) });
        QCOMPARE(p.count(QStringLiteral("select count(*) from SYS_DB_LOG where GSrcDescription = ? and GComment like "
                                        "'INSERT INTO PuvodniOdber%'"),
                     { kSource }),
            1);
        // The row stays, now with its time, and is not dispensed twice.
        TCustomADODataSet* ds = b->mainDataSet();
        // Dispensing does not reread the list, so the row remains visible with its new time and
        // pick-up id until a refresh applies the filter for open orders again.
        QCOMPARE(Dispensing::listed(*b), QList<int> { order });
        QCOMPARE(QDateTimeFromDateTime(ds->FieldByName(QStringLiteral("datumCasVydani")).AsDateTime()),
            QDateTime(kToday, QTime(10, 0)));
        QCOMPARE(ds->FieldByName(QStringLiteral("IdPuvodnihoOdberu")).AsInteger(), ids[0]);
        // The row was changed in place, and the data set must be back in browse state, with no
        // edit left pending.
        QCOMPARE(ds->State(), dsBrowse);
        b->A_Vydat->trigger();
        QCOMPARE(p.messageTexts(), QStringList { kGiven });
        // The refused second attempt must not add a pick-up; the ids are the same as before it.
        QCOMPARE(p.pickUpIds(), ids);
        // A refresh lets the dispensed order go.
        b->A_Refresh->trigger();
        QVERIFY(b->mainDataSet()->IsEmpty());
        b->A_Vydat->trigger();
        QCOMPARE(p.messageTexts(), (QStringList { kGiven, kNothing }));
    }

    void failedMarkLeavesNoPickUp()
    {
        Dispensing& p = *m_p;
        const int item = p.item();
        const int order = p.canteen->order(kPrepaid, item);
        p.store(QStringLiteral("J1"));
        auto b = p.browser(kDay);
        // The trigger refuses the update that marks the order but not the insert of the pick-up.
        // The two must stand or fall together, so neither the pick-up nor its log entry may
        // remain.
        p.c().Execute(QStringLiteral("create trigger FailMark before update on ObjednaneJidlo begin "
                                     "select raise(abort, 'mark refused'); end"));
        b->A_Vydat->trigger();
        QCOMPARE(p.messageTexts().size(), 1);
        QVERIFY2(p.messageTexts().first().contains(QStringLiteral("mark refused")), qPrintable(p.messageTexts().first()));
        QVERIFY(p.pickUpIds().isEmpty());
        QCOMPARE(p.orders(item), QStringList { QStringLiteral("%1::").arg(order) });
        QCOMPARE(p.count(QStringLiteral("select count(*) from SYS_DB_LOG where GSrcDescription = ? and GComment like "
                                        "'INSERT INTO PuvodniOdber%'"),
                     { kSource }),
            0);
        // The row on the screen must not show a time that the database refused, otherwise the
        // order would look dispensed and the next attempt would be turned away.
        QVERIFY(b->mainDataSet()->FieldByName(QStringLiteral("datumCasVydani")).IsNull());
        // Once the mark works again the order is dispensed as usual.
        p.c().Execute(QStringLiteral("drop trigger FailMark"));
        b->A_Vydat->trigger();
        QCOMPARE(p.pickUpIds().size(), 1);
    }

    void dispensesAll()
    {
        Dispensing& p = *m_p;
        const int item = p.item();
        const QList<int> orders { p.canteen->order(kPrepaid, item), p.canteen->order(kPrepaid, item),
            p.canteen->order(kPrepaid, item) };
        p.store(QStringLiteral("J1"));
        auto b = p.browser(kDay);
        QCOMPARE(Dispensing::listed(*b), orders);
        b->A_VydatVse->trigger();
        QCOMPARE(p.messageTexts(), QStringList());
        const QList<int> ids = p.pickUpIds();
        QCOMPARE(ids.size(), 3);
        // The three orders are for the same person and the same item, so a set of three ids shows
        // that each got a pick-up of its own and none was shared.
        QCOMPARE(QSet<int>(ids.begin(), ids.end()).size(), 3);
        // Pairing by index also checks the sequence: the first listed order belongs to the first
        // pick-up id, the second to the second, and so on.
        QStringList marked;
        for (int i = 0; i < 3; ++i)
            marked << QStringLiteral("%1:%2:10:00").arg(orders[i]).arg(ids[i]);
        QCOMPARE(p.orders(item), marked);
    }

    void dispensingAllStopsAtATakenOrder()
    {
        Dispensing& p = *m_p;
        const int item = p.item();
        const QList<int> orders { p.canteen->order(kPrepaid, item), p.canteen->order(kPrepaid, item),
            p.canteen->order(kPrepaid, item) };
        p.store(QStringLiteral("J1"));
        auto b = p.browser(kDay);
        QCOMPARE(Dispensing::listed(*b), orders);
        // Another station dispenses the second order after the list was read.
        auto other = p.canteen->database().openAnother();
        // Written over a second connection, so the browser's rows still show the order as open and
        // only the database knows better. The id 999 and the time 11:00 make it visible if the run
        // overwrites this mark.
        other->Execute(QStringLiteral("update ObjednaneJidlo set DatumCasVydani = ?, IDPuvodnihoOdberu = 999 where ID = ?"),
            { QDateTime(kDay, QTime(11, 0)), orders[1] });
        other.reset();
        b->A_VydatVse->trigger();
        // One message for the whole run: it ends at the refusal instead of going on to the third
        // order.
        QCOMPARE(p.messageTexts(), QStringList { kGiven });
        const QList<int> ids = p.pickUpIds();
        QCOMPARE(ids.size(), 1);
        // The first order keeps its pick-up, since a later refusal does not undo what was done
        // before it. The second keeps the other station's mark, and the third is still open.
        QCOMPARE(p.orders(item),
            (QStringList { QStringLiteral("%1:%2:10:00").arg(orders[0]).arg(ids[0]),
                QStringLiteral("%1:999:11:00").arg(orders[1]), QStringLiteral("%1::").arg(orders[2]) }));
        // The run stopped on the refused row.
        QCOMPARE(b->mainDataSet()->FieldByName(QStringLiteral("ID")).AsInteger(), orders[1]);
    }

};

QTEST_MAIN(TestManualDispensingWrites)
#include "tst_manual_dispensing_writes.moc"
