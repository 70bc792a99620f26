/*
 * Checks the manual pick-up of goods: the row written from what was typed, the refusals and the
 * effect of a change of day on the diner. The cases share one database, opened once; init()
 * inserts the goods anew and cleanup() removes them along with the rows a case wrote. A case fills
 * in the form, triggers one of its two insert actions and compares the messages and the
 * PuvodniOdber rows.
 */
#include "terminals/ui/tests/manual_pickups/PickupFixture.h"

using namespace pickuptest;

namespace {

// The row is read in this order, so the expected list in rowAsTyped has to follow it entry by
// entry.
const QStringList kGoodsColumns = QStringLiteral(
    "DatumCasOperace RC OsobniCislo DatumNastupu Terminal Karta VlozenoManualne KodZbozi Popis Mnozstvi Cena "
    "JeDotovano Zpracovano OdberBezObjednavky DatumCasVlozeniZaznamu Poznamka Uzivatel IDPolozkyJidelnicku")
                                      .split(QLatin1Char(' '));

} // namespace

class TestManualGoodsPickup : public QObject {
    Q_OBJECT

    std::unique_ptr<Pickups> m_p;

    void goods()
    {
        // The subsidy flag is stored as -1 here and is expected as JeDotovano=1 in the pick-up, so
        // the value is not copied as it stands.
        m_p->canteen->insert(QStringLiteral("Zbozi"),
            { { "Kod", QStringLiteral("CAJ") }, { "Popis", QStringLiteral("Čaj") }, { "DotovatVRefekte", -1 } });
        m_p->canteen->insert(QStringLiteral("Zbozi"),
            { { "Kod", QStringLiteral("BAG") }, { "Popis", QStringLiteral("Bageta") }, { "DotovatVRefekte", 0 } });
        // It has a daily meal type, which keeps it out of the goods on offer although its subsidy
        // flag is set.
        m_p->canteen->insert(QStringLiteral("Zbozi"),
            { { "Kod", QStringLiteral("POL") }, { "Popis", QStringLiteral("Polévka navíc") },
                { "TypDennihoJidla", QStringLiteral("PO") }, { "DotovatVRefekte", 1 } });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // When the database cannot be opened the pointer is dropped, and init() then skips the
        // cases instead of failing them.
        m_p = std::make_unique<Pickups>();
        if (!m_p->open())
            m_p.reset();
    }
    void cleanupTestCase() { m_p.reset(); }
    void init()
    {
        if (!m_p)
            QSKIP("no database");
        // Needed before each case, because clearRows() empties Zbozi.
        goods();
    }
    void cleanup()
    {
        FrameClassRegistry().clear();
        if (m_p)
            m_p->clearRows();
    }

    void rowAsTyped_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QStringList>("values");
        // Decimals are typed with a comma, a negative price is accepted, and "-12,30" is read back
        // as -12,3. An empty note is stored as null, not as an empty text.
        QTest::newRow("subsidised, -1") << "CAJ"
                                        << "2,5"
                                        << "-12,30"
                                        << "" << QStringList { "Popis=Čaj", "Mnozstvi=2,5", "Cena=-12,3", "JeDotovano=1", "Poznamka=null" };
        // A quantity of 0 is accepted and written.
        QTest::newRow("nothing, not subsidised") << "BAG"
                                                 << "0"
                                                 << "35"
                                                 << "s sebou"
                                                 << QStringList { "Popis=Bageta", "Mnozstvi=0", "Cena=35", "JeDotovano=0",
                                                        "Poznamka=s sebou" };
    }
    void rowAsTyped()
    {
        QFETCH(QString, code);
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, note);
        QFETCH(QStringList, values);
        Pickups& p = *m_p;
        const int item = p.item();
        // An open order of the same diner, present to show that a pick-up of goods does not serve
        // it.
        const int order = p.canteen->order(kPrepaid, item);
        const TEmployment who = kPrepaid;
        auto f = p.goods(kDay, &who);
        QCOMPARE(f->E_Mnozstvi->text(), QStringLiteral("1"));
        // Goods of a daily meal type are not offered.
        QCOMPARE(p.column(*f->QL_Zbozi, QStringLiteral("Kod")), (QStringList { "BAG", "CAJ" }));
        f->DBC_Zbozi->setKeyValue(code);
        f->E_Mnozstvi->setText(quantity);
        f->E_Cena->setText(price);
        f->E_Poznamka->setText(note);
        // This action inserts and leaves the form open; A_Vlozit further down inserts and closes
        // it.
        f->A_VlozitBezUzavreni->trigger();
        QCOMPARE(p.messageTexts(), QStringList { kDone });
        QVERIFY(f->isVisible());
        const QList<int> ids = p.pickUpIds();
        QCOMPARE(ids.size(), 1);
        const QStringList row = p.row(ids[0], kGoodsColumns);
        // The operation is dated to the form's day at midnight, while the time of the record is
        // the moment of insertion, here more than three months later.
        QStringList expected { "DatumCasOperace=2024-03-05 00:00", "RC=7001011111", "OsobniCislo=101",
            "DatumNastupu=2020-01-01 00:00", "Terminal=null", "Karta=null", "VlozenoManualne=1",
            QStringLiteral("KodZbozi=") + code, values[0], values[1], values[2], values[3], "Zpracovano=0",
            "OdberBezObjednavky=1", "DatumCasVlozeniZaznamu=2024-06-15 10:00", values[4], "Uzivatel=EVA",
            "IDPolozkyJidelnicku=null" };
        QCOMPARE(row, expected);
        // No order changes.
        QCOMPARE(p.orders(item), QStringList { QStringLiteral("%1::").arg(order) });
        // The insert is logged once, under the goods form's own source text.
        QCOMPARE(p.count(QStringLiteral("select count(*) from SYS_DB_LOG where GSrcDescription = ? and GComment "
                                        "like 'INSERT INTO PuvodniOdber%'"),
                     { QStringLiteral("Manuální vložení odběru zboží <TForm_ManualniVkladaniOdberuZbozi>") }),
            1);
        // F12 closes.
        f->A_Vlozit->trigger();
        QCOMPARE(f->result(), int(mrOk));
        // The second action wrote another row without anything being typed again.
        QCOMPARE(p.pickUpIds().size(), 2);
    }

    void refusals_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // The goods, the quantity and the price are all wrong in this row as well, yet just the
        // closed period is reported, so that check comes first. An empty focus means the focus is
        // not compared.
        QTest::newRow("closed January") << QDate(2024, 1, 15) << "" << "x" << "x" << kClosed << "";
        QTest::newRow("no goods") << kDay << "" << "1" << "1" << "Není vybrána položka zboží!" << "DBC_Zbozi";
        // A dot is refused as the decimal mark, while "2,5" passes in rowAsTyped.
        QTest::newRow("a dot") << kDay << "CAJ" << "2.5" << "1"
                               << "Špatně zadané množství! Opravte zadanou hodnotu." << "E_Mnozstvi";
        QTest::newRow("empty quantity") << kDay << "CAJ" << "" << "1"
                                        << "Špatně zadané množství! Opravte zadanou hodnotu." << "E_Mnozstvi";
        QTest::newRow("bad price") << kDay << "CAJ" << "1" << "12 Kč"
                                   << "Špatně zadaná cena! Opravte zadanou hodnotu." << "E_Cena";
    }
    void refusals()
    {
        QFETCH(QDate, day);
        QFETCH(QString, code);
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        Pickups& p = *m_p;
        const TEmployment who = kPrepaid;
        auto f = p.goods(day, &who);
        // Qt reports a focus widget just for the active window, so the form is made active before
        // the focus is compared.
        QApplication::setActiveWindow(f.get());
        // No goods is a null key, not an empty text.
        f->DBC_Zbozi->setKeyValue(code.isEmpty() ? QVariant() : QVariant(code));
        f->E_Mnozstvi->setText(quantity);
        f->E_Cena->setText(price);
        f->A_Vlozit->trigger();
        QCOMPARE(p.messageTexts(), QStringList { message });
        QVERIFY(f->isVisible());
        if (!focus.isEmpty())
            QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
        QCOMPARE(p.pickUpIds(), QList<int> {});
    }

    // The chosen diner has to be valid on the form's day. On 10 February his employment still
    // runs; after the move to 20 February the choice is cleared.
    void noDinerAndDayChanges()
    {
        Pickups& p = *m_p;
        const TEmployment who = kEnded;
        auto f = p.goods(QDate(2024, 2, 10), &who);
        QCOMPARE(f->zvolenyKlic().toString(), keyOf(kEnded));
        QCOMPARE(f->E_Poznamka->maxLength(), 120);
        QCOMPARE(f->E_Cena->maxLength(), 120);
        // He ended on 15 February.
        f->DTP_Date->setDate(QDate(2024, 2, 20));
        QVERIFY(f->zvolenyKlic().isNull());
        // Goods and price are filled in and the quantity keeps its initial 1, so the missing diner
        // is the one thing left to refuse.
        f->DBC_Zbozi->setKeyValue(QStringLiteral("CAJ"));
        f->E_Cena->setText(QStringLiteral("10"));
        f->A_Vlozit->trigger();
        QCOMPARE(p.messageTexts(), QStringList { QStringLiteral("Není zadána osoba!") });
    }
};

QTEST_MAIN(TestManualGoodsPickup)
#include "tst_manual_goods_pickup.moc"
