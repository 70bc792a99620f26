/*
 * Builds the rows a meal plan test needs and reads back the orders the generator wrote. A test
 * calls open, inserts a plan, its items and an assignment, lets run generate orders for a date
 * range and compares the lines from orders with the expected ones. The helpers share the fixture
 * in m_f and the connection c taken from it, so open must have returned true before they are used.
 * The failure scenario takes the engine as a parameter, so that the SQLite and the Firebird test
 * run the same steps.
 */
#pragma once

// Plans, items and assignments on the canteen fixture, and the orders they
// generate, read back.

#include "domain/ordering/Mgr_Objednavani.h"
#include "domain/ordering/StravovaciPlan.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"

#include <QSqlQuery>
#include <QtTest>

namespace mealplantest {

using namespace refektatest;

// The moment the tests set as the server clock. The seconds matter, because a test looks generated
// orders up by the exact text 2024-03-01 07:30:15.
inline const TDateTime kServer = EncodeDateTime(QDate(2024, 3, 1), QTime(7, 30, 15));
inline const TEmployment kNewcomer { QStringLiteral("9503060001"), QStringLiteral("301"), QDate(2024, 3, 6) };

inline TDateTime day(int y, int m, int d)
{
    return EncodeDateTime(QDate(y, m, d));
}


struct MealPlanFixture {
    std::unique_ptr<TCanteenFixture> m_f;
    TADOConnection* c = nullptr;

    // False means there is no connection. The caller must then leave the test itself, since QSKIP
    // returns only from the function it stands in.
    bool open(Engine engine = Engine::SQLite)
    {
        m_f = std::make_unique<TCanteenFixture>(engine);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        return c != nullptr;
    }
    int plan(int typ, const QVariant& perioda)
    {
        const int id = m_f->nextId(QStringLiteral("StravovaciPlan"), QStringLiteral("Id"));
        m_f->insert(QStringLiteral("StravovaciPlan"), { { "Id", id }, { "Popis", QStringLiteral("Plán %1").arg(id) },
                                                         { "Typ", typ }, { "Perioda", perioda }, { "Individualni", 0 } });
        return id;
    }
    void item(int planId, int index, const char* type, int offer, int count = 1)
    {
        m_f->insert(QStringLiteral("PolozkaStravovacihoPlanu"),
            { { "IdPlanu", planId }, { "IndexDne", index }, { "TypDennihoJidla", QString::fromLatin1(type) },
                { "CisloNabidky", offer }, { "Pocet", count } });
    }
    void assign(const TEmployment& e, int planId, const QDate& from, const QVariant& to = {},
        const QString& canteen = QStringLiteral("J1"))
    {
        m_f->insert(QStringLiteral("StravovaciPlanOsoby"),
            { { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo }, { "DatumNastupu", e.DatumNastupu },
                { "PlatnostOd", from }, { "PlatnostDo", to }, { "IdPlanu", planId }, { "KodTypuRozdeleni", 8 },
                { "KodRefekty", canteen } });
    }
    void run(const TEmployment& e, const QDate& from, const QDate& to)
    {
        TStravovaciPlan::VygenerujObjednavkyOsoby(
            c, e.RC, e.OsobniCislo, entryOf(e), EncodeDateTime(from), EncodeDateTime(to), QStringLiteral("EVA"));
    }
    // The employment's open orders: "day type offer rank", by day and ID.
    QStringList orders(const TEmployment& e)
    {
        QSqlQuery q(c->Database());
        q.prepare(QStringLiteral("SELECT p.Den, p.TypDennihoJidla, p.CisloNabidky, o.PoradiVydani FROM ObjednaneJidlo o "
                                 "JOIN PolozkaJidelnicku p ON p.ID = o.IDPolozkyJidelnicku WHERE o.RC = ? AND "
                                 "o.OsobniCislo = ? AND o.DatumCasZruseni IS NULL ORDER BY p.Den, o.ID"));
        q.addBindValue(e.RC);
        q.addBindValue(e.OsobniCislo);
        QStringList out;
        // The error text becomes the single entry of the list, so a failed query shows up in a
        // comparison instead of passing for "no orders".
        if (!q.exec())
            return { q.lastError().text() };
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(q.value(0).toDateTime().date().toString(QStringLiteral("d.M.")), q.value(1).toString())
                       .arg(q.value(2).toInt())
                       .arg(q.value(3).toInt());
        return out;
    }
    int count(const QString& sql)
    {
        QSqlQuery q(c->Database());
        // -1 marks a failed query and cannot be mistaken for a count, not even for zero.
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }

    void failureLeavesNoneOfTheEmploymentsOrders(Engine engine)
    {
        if (!open(engine))
            QSKIP("no database");
        // Kind 2 with period 1 puts item 1 on each day, so Monday 4 to Friday 8 March gives five
        // orders.
        const int p = plan(2, 1);
        item(p, 1, "OB", 1);
        assign(kPrepaid, p, QDate(2024, 1, 1));
        assign(kSecondNew, p, QDate(2024, 1, 1));
        run(kPrepaid, QDate(2024, 3, 4), QDate(2024, 3, 8));
        // Set after the first employment's run, so its five orders are already written when the
        // second run is broken off part of the way.
        TStravovaciPlan::SetInsertSeamForTests([](int n) {
            if (n == 3)
                throw Exception(QStringLiteral("injected"));
        });
        QCOMPARE(failureOf([&] { run(kSecondNew, QDate(2024, 3, 4), QDate(2024, 3, 8)); }), QStringLiteral("injected"));
        QCOMPARE(orders(kSecondNew), QStringList());
        QCOMPARE(orders(kPrepaid).size(), 5);
        TStravovaciPlan::SetInsertSeamForTests({});
        // One day was ordered by hand meanwhile.
        m_f->order(kSecondNew, m_f->itemAt(QDate(2024, 3, 6), QStringLiteral("OB"), 1));
        // The day ordered by hand is kept and the other four are filled, which again makes five.
        // The repeated runs below add nothing.
        run(kSecondNew, QDate(2024, 3, 4), QDate(2024, 3, 8));
        QCOMPARE(orders(kSecondNew).size(), 5);
        run(kSecondNew, QDate(2024, 3, 4), QDate(2024, 3, 8));
        run(kPrepaid, QDate(2024, 3, 4), QDate(2024, 3, 8));
        QCOMPARE(orders(kSecondNew).size(), 5);
        QCOMPARE(orders(kPrepaid).size(), 5);
    }

};

} // namespace mealplantest
