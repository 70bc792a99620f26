// The menu model on the canteen fixture.

#include "domain/ordering/ListJidelnicek.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"

#include <QApplication>
#include <QSqlQuery>
#include <QtTest>

#include <sqlite3.h>

using namespace refektatest;

namespace {

TDateTime day(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// Type and offer of each item in list order, such as "PO1 OB1 OB2", so a comparison checks the
// sorting too.
QStringList codes(const TListJidelnicek& menu)
{
    QStringList out;
    for (int i = 0; i < menu.Count(); ++i)
        out << menu[i]->typDennihoJidla + QString::number(menu[i]->cisloNabidky);
    return out;
}

// Statements of the connection that read the menu headers.
int menuStatements = 0;
// Callback for sqlite3_trace_v2. For SQLITE_TRACE_STMT the last argument is the text of the
// statement. SQLite takes a plain function pointer, and no context is passed, so the counter lives
// at file level. The searched text has the table name right after "from", so reads of
// PolozkaJidelnicku are not counted.
int countStatement(unsigned, void*, void*, void* sql)
{
    if (QString::fromUtf8(static_cast<const char*>(sql)).contains(QLatin1String("from Jidelnicek where"), Qt::CaseInsensitive))
        ++menuStatements;
    return 0;
}

} // namespace

class TestMenuModel : public QObject {
    Q_OBJECT

    TCanteenFixture m_fixture { Engine::SQLite };
    TADOConnection* c = nullptr;

private Q_SLOTS:
    // Runs once, and the tests share this database. Rows that a test adds stay for the later ones
    // unless it deletes them.
    void initTestCase()
    {
        c = m_fixture.createOrSkip(__FILE__, __LINE__);
        QVERIFY(c);
        // Colours and a type that is not offered by default.
        c->Execute(QStringLiteral("UPDATE TypDennihoJidla SET BarvaPozadi = Poradi * 100, BarvaFont = Poradi, "
                                  "ImplicNabizetProObjednani = 1"));
        // Must follow the update above, which switches the default offer on for every type. VE is
        // then the one type hidden by default.
        c->Execute(QStringLiteral("UPDATE TypDennihoJidla SET ImplicNabizetProObjednani = 0 WHERE Kod = 'VE'"));
    }

    // Lookup by code is case-sensitive: "OB" is found at 1, "ob" is not found. IndexOf reports a
    // missing code as -1, NajdiTypJidla as a null pointer. Zobrazit starts from the default offer
    // set in initTestCase, and OB, with Poradi 2, has the background 2 * 100 = 200.
    void mealTypes()
    {
        TListTypyJidel types;
        types.NactiTypyJidel(c);
        QCOMPARE(types.Count(), 3);
        QCOMPARE(types[0]->Kod, QStringLiteral("PO"));
        QCOMPARE(types[2]->Kod, QStringLiteral("VE"));
        QCOMPARE(types.IndexOf(QStringLiteral("OB")), 1);
        QCOMPARE(types.IndexOf(QStringLiteral("ob")), -1);
        QCOMPARE(types.IndexOf(QStringLiteral("ZB")), -1);
        QVERIFY(types.NajdiTypJidla(QStringLiteral("PO"))->Zobrazit);
        QVERIFY(!types.NajdiTypJidla(QStringLiteral("VE"))->Zobrazit);
        QCOMPARE(types.NajdiTypJidla(QStringLiteral("OB"))->BarvaPozadi, 200);
        QVERIFY(!types.NajdiTypJidla(QStringLiteral("XX")));
    }

    void menuOfADay_data()
    {
        QTest::addColumn<int>("filter"); // 0 no type list, 1 the default types, 2 no type shown
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("no type list") << 0 << QDate(2024, 3, 5) << QStringList { "PO1", "OB1", "OB2", "VE1" };
        QTest::newRow("shown types") << 1 << QDate(2024, 3, 5) << QStringList { "PO1", "OB1", "OB2" };
        // A list with no type shown must give an empty menu. It is not the same as passing no
        // list, which gives all four items.
        QTest::newRow("no type shown") << 2 << QDate(2024, 3, 5) << QStringList {};
        // 11 March has a menu, but an unconfirmed one, and the list stays as empty as on a day
        // without a menu.
        QTest::newRow("unconfirmed menu") << 0 << QDate(2024, 3, 11) << QStringList {};
        QTest::newRow("day without menu") << 0 << QDate(2024, 3, 12) << QStringList {};
    }
    void menuOfADay()
    {
        QFETCH(int, filter);
        QFETCH(QDate, day);
        QFETCH(QStringList, items);
        TListTypyJidel types;
        types.NactiTypyJidel(c);
        // The types come with their default visibility, which serves filter 1. Filter 2 hides them
        // all, and filter 0 passes a null pointer below, so the list is not used.
        if (filter == 2)
            for (int i = 0; i < types.Count(); ++i)
                types[i]->Zobrazit = false;
        TListJidelnicek menu;
        menu.NactiJidelnicek(c, EncodeDateTime(day), QStringLiteral("J1"), filter == 0 ? nullptr : &types);
        QCOMPARE(codes(menu), items);
        QCOMPARE(menu.PocetZobrazenychPolozek(), items.size());
        // Reloading replaces the contents.
        menu.NactiJidelnicek(c, EncodeDateTime(day), QStringLiteral("J1"), filter == 0 ? nullptr : &types);
        QCOMPARE(menu.Count(), items.size());
    }

    void itemFields()
    {
        // A separate offer 3 is added, so the fields can be set freely without touching the items
        // that the other tests count on.
        const int id = m_fixture.item(QStringLiteral("J1"), QDate(2024, 3, 8), QStringLiteral("OB"), 3, 80.5);
        c->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET prijemObjednavek_Do = ?, maxPocetPorci_C = 7, "
                                  "omezit_MaxPocetObjOsoby = 1, maxPocetObjOsoby = 2, objednavkyNepovoleny = 2, "
                                  "popisNabidky_Jazyk2 = 'Lunch' WHERE ID = ?"),
            { QDateTime(QDate(2024, 3, 7), QTime(14, 0)), id });
        TListJidelnicek menu;
        menu.NactiJidelnicek(c, day(2024, 3, 8), QStringLiteral("J1"), nullptr);
        const TInfoJidelnicku* p = menu.NajdiPolozkuJidelnicku(id);
        QVERIFY(p);
        QCOMPARE(p->den, day(2024, 3, 8));
        QCOMPARE(p->cisloNabidky, 3);
        QCOMPARE(p->popisNabidky_Jazyk2, QStringLiteral("Lunch"));
        // The start of ordering was not set for this item and reads as 0.0.
        QCOMPARE(p->prijemObjednavek_Od, 0.0);
        QCOMPARE(p->prijemObjednavek_Do, EncodeDateTime(QDate(2024, 3, 7), QTime(14, 0)));
        QCOMPARE(p->maxPocetPorci_C, 7);
        QVERIFY(p->omezit_MaxPocetObjOsoby);
        QCOMPARE(p->maxPocetObjOsoby, 2);
        QVERIFY(!p->objednavkyNepovoleny); // only 1 means yes
        QCOMPARE(p->cenaJidla_A, 80.5);
        // The colour comes from the item's type: OB has Poradi 2, so initTestCase gave it 200.
        QCOMPARE(p->barvaPozadi, 200);
        QCOMPARE(p->konecBurzy, 30);
        QCOMPARE(p->konecPrimeBurzy, 15);
        QVERIFY(p->zobrazit);
        // The menu was read without any person, so the fields about a person's orders keep their
        // empty values.
        QCOMPARE(p->pocetObjednavek_Osoba, 0);
        QVERIFY(p->poradiVydani.isEmpty());
        QVERIFY(!menu.NajdiPolozkuJidelnicku(-5));
        // Takes the extra offer off the shared menu of 8 March again.
        c->Execute(QStringLiteral("DELETE FROM PolozkaJidelnicku WHERE ID = ?"), { id });
    }

    void calendar()
    {
        TListDenJidelnicku days;
        // -1 and an empty canteen are the state before anything has been loaded.
        QCOMPARE(days.fObdobiOd, -1.0);
        QVERIFY(days.fNactenaRefekta.isEmpty());
        // A range that ends before it starts gives an empty calendar, not an error.
        days.VytvorKalendar(day(2024, 3, 10), day(2024, 3, 9));
        QCOMPARE(days.Count(), 0);
        days.NactiDnyJidelnicku(c, day(2024, 3, 3), day(2024, 3, 12), QStringLiteral("J1"));
        // Both ends belong to the range, so 3 to 12 March makes 10 days, with or without a menu.
        // In jidelnicek 0 means no menu, 1 an unconfirmed and 2 a confirmed one. A day outside the
        // range is returned as null.
        QCOMPARE(days.Count(), 10);
        QCOMPARE(days.NajdiDen(day(2024, 3, 3))->jidelnicek, 0);
        QCOMPARE(days.NajdiDen(day(2024, 3, 4))->jidelnicek, 2);
        QCOMPARE(days.NajdiDen(day(2024, 3, 11))->jidelnicek, 1);
        QCOMPARE(days.NajdiDen(day(2024, 3, 12))->jidelnicek, 0);
        QVERIFY(!days.NajdiDen(day(2024, 3, 13)));
        QCOMPARE(days.fNactenaRefekta, QStringLiteral("J1"));
    }

    // The list remembers the range and the canteen it has loaded and skips the query when both are
    // the same. Counting the traced statements shows this, since the contents would look alike
    // either way.
    void sameRangeReadOnce()
    {
        sqlite3* db = TADOConnection::SQLiteHandle(c->Database());
        QVERIFY(db);
        menuStatements = 0;
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, countStatement, nullptr);
        TListDenJidelnicku days;
        days.NactiDnyJidelnicku(c, day(2024, 3, 1), day(2024, 3, 31), QStringLiteral("J1"));
        days.NactiDnyJidelnicku(c, day(2024, 3, 1), day(2024, 3, 31), QStringLiteral("J1"));
        QCOMPARE(menuStatements, 1);
        // Another canteen, and then another last day, each force a new read, so the count goes
        // from 1 to 3.
        days.NactiDnyJidelnicku(c, day(2024, 3, 1), day(2024, 3, 31), QStringLiteral("J2"));
        days.NactiDnyJidelnicku(c, day(2024, 3, 1), day(2024, 3, 30), QStringLiteral("J2"));
        QCOMPARE(menuStatements, 3);
        // The connection lives on after this test, so the trace is taken off again.
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
    }

    // Checks which orders leave a marker on a day of the calendar. The days must be loaded first,
    // because the markers are then attached to them.
    void orderMarkers()
    {
        // Two OB orders and a VE order on the 5th, a cancelled PO order, a
        // goods item ordered on the 6th and an order of another person.
        auto itemOf = [&](const QDate& d, const char* type, int offer) {
            QSqlQuery q(c->Database());
            q.prepare(QStringLiteral("SELECT ID FROM PolozkaJidelnicku WHERE Den = ? AND TypDennihoJidla = ? AND CisloNabidky = ?"));
            q.addBindValue(c->bindValue(d));
            q.addBindValue(QString::fromLatin1(type));
            q.addBindValue(offer);
            // -1 stands for an item that was not found.
            return q.exec() && q.next() ? q.value(0).toInt() : -1;
        };
        f().order(kPrepaid, itemOf(QDate(2024, 3, 5), "OB", 1));
        f().order(kPrepaid, itemOf(QDate(2024, 3, 5), "OB", 2));
        f().order(kPrepaid, itemOf(QDate(2024, 3, 5), "VE", 1));
        f().order(kPrepaid, itemOf(QDate(2024, 3, 5), "PO", 1), QDateTime(QDate(2024, 3, 4), QTime(8, 0)));
        const int goods = f().item(QStringLiteral("J1"), QDate(2024, 3, 6), QStringLiteral("ZB"), 1);
        f().order(kPrepaid, goods);
        f().order(kBilled, itemOf(QDate(2024, 3, 7), "OB", 1));
        TListDenJidelnicku days;
        days.NactiDnyJidelnicku(c, day(2024, 3, 4), day(2024, 3, 8), QStringLiteral("J1"));
        days.NactiInfoOObjednavkach(c, QStringLiteral("J1"), kPrepaid.RC, kPrepaid.OsobniCislo,
            EncodeDateTime(kPrepaid.DatumNastupu));
        // One entry per type, separated by "|", so the two OB orders give a single one. OB has
        // Poradi 2, background 200 and font colour 2, VE has 3, 300 and 3. The cancelled PO order
        // leaves no entry.
        QCOMPARE(days.NajdiDen(day(2024, 3, 5))->objednavky, QStringLiteral("2;200;2|3;300;3"));
        QCOMPARE(days.NajdiDen(day(2024, 3, 6))->objednavky, QString());
        QCOMPARE(days.NajdiDen(day(2024, 3, 7))->objednavky, QString());
        // Markers are read anew on every call.
        c->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasZruseni = ? WHERE RC = ?"),
            { QDateTime(QDate(2024, 3, 4), QTime(9, 0)), kPrepaid.RC });
        // The days are not loaded again in between, so this call has to clear the old marker, not
        // just add new ones.
        days.NactiInfoOObjednavkach(c, QStringLiteral("J1"), kPrepaid.RC, kPrepaid.OsobniCislo,
            EncodeDateTime(kPrepaid.DatumNastupu));
        QCOMPARE(days.NajdiDen(day(2024, 3, 5))->objednavky, QString());
    }

    // The calendar holds whole days, so a menu stored at 10:30 matches none of them. The load must
    // fail with a message and fall back to the state of nothing loaded, or the next call for the
    // same range would take the half-read list as current.
    void dayWithATimePart()
    {
        c->Execute(QStringLiteral("INSERT INTO Jidelnicek (KodTypuRozdeleni, Refekta, Den, Potvrzeno) "
                                  "VALUES (8, 'J2', '2024-03-05 10:30:00', 1)"));
        TListDenJidelnicku days;
        // Stays empty when nothing is thrown, and the comparison below then fails.
        QString message;
        try {
            days.NactiDnyJidelnicku(c, day(2024, 3, 4), day(2024, 3, 8), QStringLiteral("J2"));
        } catch (const Exception& e) {
            message = e.Message();
        }
        QCOMPARE(message, QStringLiteral("Chyba v metodě TListDenJidelnicku.NactiDnyJidelnicku - položka neexistuje!"));
        QCOMPARE(days.fObdobiOd, -1.0);
        QVERIFY(days.fNactenaRefekta.isEmpty());
        c->Execute(QStringLiteral("DELETE FROM Jidelnicek WHERE Refekta = 'J2'"));
    }

    // Type codes must reach the menu query as plain data, whatever characters they hold. O'B has
    // to find its own item despite the quote.
    void codeWithAnApostrophe()
    {
        const QString odd = QStringLiteral("X') OR (1=1");
        m_fixture.insert(QStringLiteral("TypDennihoJidla"),
            { { "Kod", QStringLiteral("O'B") }, { "Popis", QStringLiteral("Apostrof") }, { "Poradi", 5 },
                { "ImplicNabizetProObjednani", 1 } });
        m_fixture.insert(QStringLiteral("TypDennihoJidla"),
            { { "Kod", odd }, { "Popis", QStringLiteral("Vložený text") }, { "Poradi", 6 },
                { "ImplicNabizetProObjednani", 1 } });
        m_fixture.item(QStringLiteral("J1"), QDate(2024, 3, 4), QStringLiteral("O'B"), 1);
        TListTypyJidel types;
        types.NactiTypyJidel(c);
        // Leaves a single type visible, so the filter consists of this one code.
        for (int i = 0; i < types.Count(); ++i)
            types[i]->Zobrazit = types[i]->Kod == QLatin1String("O'B");
        TListJidelnicek menu;
        menu.NactiJidelnicek(c, day(2024, 3, 4), QStringLiteral("J1"), &types);
        QCOMPARE(codes(menu), QStringList { QStringLiteral("O'B1") });
        for (int i = 0; i < types.Count(); ++i)
            types[i]->Zobrazit = types[i]->Kod == odd;
        menu.NactiJidelnicek(c, day(2024, 3, 4), QStringLiteral("J1"), &types);
        // No item has this code as its type. Pasted into the SQL text, it would close the quotes
        // and add a condition that is true for every row, and the menu would not be empty.
        QCOMPARE(menu.Count(), 0);
    }

private:
    TCanteenFixture& f() { return m_fixture; }
};

// The application object is created before the test object and destroyed after it, so the fixture
// held in the test lives entirely within it.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestMenuModel test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_menu_model.moc"
