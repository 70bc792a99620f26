#pragma once

// What the order and pick-up lists' tests share: a month of orders and
// pick-ups on the canteen fixture, the current period March 2024, a
// security that may confine the user to an access group, and the lists
// opened by their registered names.

#include "domain/ordering/ui/tests/OrderingUiFixture.h"

#include "database/DBPlatform.h"
#include "domain/ordering/ui/B_ObjednaneJidlo.h"
#include "domain/ordering/ui/B_ObjednavkyJidel_PodleOsob.h"
#include "domain/ordering/ui/B_PuvodniOdber.h"
#include "domain/ordering/ui/B_ZrusenyPuvodniOdber.h"
#include "foundation/ClockSeam.h"
#include "frame/tests/datamodule/DataModuleFixture.h"
#include "platform/data/ADOConnection.h"
#include "platform/ui/DBGrids.h"

#include <QApplication>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace orderinguitest;

namespace orderbrowserstest {

inline QDateTime at(const QDate& d, int h, int m)
{
    return QDateTime(d, QTime(h, m));
}

inline const QDate d4(2024, 3, 4), d5(2024, 3, 5), d6(2024, 3, 6), d7(2024, 3, 7), d8(2024, 3, 8),
    f28(2024, 2, 28), j15(2024, 1, 15);

// The rows the cases name.
struct TSeed {
    // Orders: O1 kPrepaid 4.3 OB 1 dispensed by P1; O2 kPrepaid 5.3 OB 1,
    // ordered 2.3 14:00; O3 kBilled 4.3 PO 1 cancelled; O4 kBilled 6.3 OB 2
    // cancelled and dispensed 6.3 12:00; O5 kSecondNew 7.3 VE 1 dispensed
    // 7.3 10:45 by P4; O6 kBilled 28.2 at J2.
    int O1 = 0, O2 = 0, O3 = 0, O4 = 0, O5 = 0, O6 = 0;
    // Pick-ups: P1 kPrepaid 4.3 11:30 T1 OB (with its order and movement);
    // P2 kBilled 5.3 12:10 T2 OB 2 without an order; P3 kSecondNew 6.3 10:00
    // T1 goods; P4 kSecondNew 7.3 10:45 T2 VE; P6 kBilled 28.2 11:00 at
    // terminal "A'B" of J2; P7 kPrepaid 15.1 (closed January); P8 kBilled
    // 8.3 11:00 T1 OB and P9 kSecondNew 8.3 11:05 T2 PO, both without an
    // order, for the failing deletes.
    int P1 = 0, P2 = 0, P3 = 0, P4 = 0, P6 = 0, P7 = 0, P8 = 0, P9 = 0;
    // The one cancelled pick-up: kBilled 7.3 11:00 T2 PO.
    int Z1 = 0;
    int M1 = 0, M4 = 0; // P1's and P4's movements
};

inline TSeed& seed()
{
    static TSeed s;
    return s;
}

inline int pick(TCanteenFixture& c, const TEmployment& e, const QDateTime& when, const QString& terminal,
    const QVariant& item, int bezObjednavky, const QString& popis = QString(), const QVariant& zbozi = {})
{
    const int id = c.nextId(QStringLiteral("PuvodniOdber"), QStringLiteral("ID"));
    c.insert(QStringLiteral("PuvodniOdber"),
        { { "ID", id }, { "DatumCasOperace", when }, { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo },
            { "DatumNastupu", e.DatumNastupu }, { "Terminal", terminal }, { "VlozenoManualne", 0 },
            { "Mnozstvi", 1.0 }, { "IDPolozkyJidelnicku", item }, { "KodZbozi", zbozi }, { "Popis", popis },
            { "JeDotovano", 0 }, { "Zpracovano", 0 }, { "OdberBezObjednavky", bezObjednavky },
            { "DatumCasVlozeniZaznamu", when }, { "Uzivatel", QStringLiteral("test") } });
    return id;
}

inline void execute(TCanteenFixture& c, const QString& sql)
{
    QSqlQuery q(c.connection()->Database());
    if (!q.exec(sql))
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

inline void seedMonth(TCanteenFixture& c)
{
    TSeed& s = seed();
    c.menu(QStringLiteral("J2"), f28, true);
    const int j2 = c.item(QStringLiteral("J2"), f28, QStringLiteral("OB"), 1, 65);
    c.insert(QStringLiteral("Terminal"),
        { { "Kod", QStringLiteral("A'B") }, { "Popis", QStringLiteral("Apostrof") }, { "Driver", QStringLiteral("Zelt_R") },
            { "KodUrceni", 4 }, { "PouzitKodKarty2", 0 }, { "ZapisovatDoLOGSouboru", 0 },
            { "GenerovatNastaveniBezCasu", 0 }, { "KodTypuRozdeleni", 8 }, { "KodRozdeleni", QStringLiteral("J2") },
            { "generovatMaxDnuDopredu", 7 } });
    s.P1 = pick(c, kPrepaid, at(d4, 11, 30), QStringLiteral("T1"), c.itemAt(d4, QStringLiteral("OB"), 1), 0);
    s.O1 = c.order(kPrepaid, c.itemAt(d4, QStringLiteral("OB"), 1), {}, at(d4, 11, 30));
    s.M1 = c.movement(kPrepaid, 3, -60, 1.0, at(d4, 11, 30));
    s.O2 = c.order(kPrepaid, c.itemAt(d5, QStringLiteral("OB"), 1));
    s.P2 = pick(c, kBilled, at(d5, 12, 10), QStringLiteral("T2"), c.itemAt(d5, QStringLiteral("OB"), 2), 1);
    s.O3 = c.order(kBilled, c.itemAt(d4, QStringLiteral("PO"), 1), at(QDate(2024, 3, 1), 8, 0));
    s.O4 = c.order(kBilled, c.itemAt(d6, QStringLiteral("OB"), 2), at(d6, 9, 0), at(d6, 12, 0));
    s.P3 = pick(c, kSecondNew, at(d6, 10, 0), QStringLiteral("T1"), {}, 1, QStringLiteral("Káva"), QStringLiteral("KAVA"));
    s.P4 = pick(c, kSecondNew, at(d7, 10, 45), QStringLiteral("T2"), c.itemAt(d7, QStringLiteral("VE"), 1), 0);
    s.O5 = c.order(kSecondNew, c.itemAt(d7, QStringLiteral("VE"), 1), {}, at(d7, 10, 45));
    s.M4 = c.movement(kSecondNew, 3, -55, 1.0, at(d7, 10, 45));
    s.O6 = c.order(kBilled, j2);
    s.P6 = pick(c, kBilled, at(f28, 11, 0), QStringLiteral("A'B"), j2, 1);
    s.P7 = pick(c, kPrepaid, at(j15, 11, 0), QStringLiteral("T1"), {}, 1);
    s.P8 = pick(c, kBilled, at(d8, 11, 0), QStringLiteral("T1"), c.itemAt(d8, QStringLiteral("OB"), 1), 1);
    s.P9 = pick(c, kSecondNew, at(d8, 11, 5), QStringLiteral("T2"), c.itemAt(d8, QStringLiteral("PO"), 1), 1);
    execute(c, QStringLiteral("UPDATE ObjednaneJidlo SET IDPuvodnihoOdberu = %1 WHERE ID = %2").arg(s.P1).arg(s.O1));
    execute(c, QStringLiteral("UPDATE ObjednaneJidlo SET IDPuvodnihoOdberu = %1 WHERE ID = %2").arg(s.P4).arg(s.O5));
    execute(c, QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasObjednani = '2024-03-02 14:00:00' WHERE ID = %1").arg(s.O2));
    execute(c, QStringLiteral("UPDATE PohybNaUctu SET IDPuvodnihoOdberu = %1 WHERE ID = %2").arg(s.P1).arg(s.M1));
    execute(c, QStringLiteral("UPDATE PohybNaUctu SET IDPuvodnihoOdberu = %1 WHERE ID = %2").arg(s.P4).arg(s.M4));
    s.Z1 = 1;
    c.insert(QStringLiteral("ZrusenyPuvodniOdber"),
        { { "ID", s.Z1 }, { "DatumCasOperace", at(d7, 11, 0) }, { "RC", kBilled.RC }, { "OsobniCislo", kBilled.OsobniCislo },
            { "DatumNastupu", kBilled.DatumNastupu }, { "Terminal", QStringLiteral("T2") }, { "VlozenoManualne", 0 },
            { "Mnozstvi", 1.0 }, { "IDPolozkyJidelnicku", c.itemAt(d7, QStringLiteral("PO"), 1) }, { "JeDotovano", 0 },
            { "Zpracovano", 0 }, { "OdberBezObjednavky", 1 }, { "DatumCasVlozeniZaznamu", at(d7, 12, 0) },
            { "vlozilUzivatel", QStringLiteral("test") } });
    // The access group A holds only the prepaid diner.
    c.insert(QStringLiteral("PristupovaSkupinaOsob"), { { "Kod", QStringLiteral("A") }, { "Popis", QStringLiteral("A") } });
    c.insert(QStringLiteral("PrirazeniOsobDoPristSkup"),
        { { "Kod", QStringLiteral("A") }, { "RC", kPrepaid.RC }, { "OsobniCislo", kPrepaid.OsobniCislo },
            { "DatumNastupu", kPrepaid.DatumNastupu }, { "PlatnostOd", QDate(2024, 1, 1) } });
}

// The current period of every user: March 2024.
class MarchPeriod : public IRefektaPeriod {
public:
    void setConnection(TADOConnection* c) override { m_connection = c; }
    void loadCurrentUserDefaultPeriod() override { }
    bool loaded() const override { return true; }
    TDateTime firstDay() const override { return EncodeDateTime(QDate(2024, 3, 1)); }
    TDateTime lastDay() const override { return EncodeDateTime(QDate(2024, 3, 31)); }
    QString description() const override { return QStringLiteral("březen 2024"); }
    bool isClosed() const override { return false; }
    void setIsClosed(bool) override { }
    QString firstDaySQLConst() const override { return DB_DateToSQLConst(*m_connection, false, firstDay()); }
    QString lastDaySQLConst() const override { return DB_DateToSQLConst(*m_connection, false, lastDay()); }
    bool selectPeriod(bool) override { return false; }

private:
    TADOConnection* m_connection = nullptr;
};

// Every right; the access groups a condition on PristupovaSkupinaOsob
// (empty: not confined).
class GroupSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    QString accessGroups;
    QString getTableRestrictionFilter(const QString& t) const override
    {
        return t.compare(QLatin1String("PristupovaSkupinaOsob"), Qt::CaseInsensitive) == 0 ? accessGroups : QString();
    }
};

// The clock on 10 March 2024, the month seeded, the module open.
struct Program {
    Program()
    {
        SetClockForTests([] { return EncodeDateTime(QDate(2024, 3, 10), QTime(9, 0)); });
    }
    ~Program()
    {
        module().reset();
        SetClockForTests({});
    }
    bool open()
    {
        SetRefektaPeriodFactory([](const QString&, const QString&) { return std::make_unique<MarchPeriod>(); });
        if (!f.open(seedMonth))
            return false;
        // The module's own rights stay defined.
        std::vector<std::pair<QString, QString>> rights;
        for (const auto& r : f.module->security->customRightList)
            rights.emplace_back(r->name, r->title);
        security = dmtest::useSecurity<GroupSecurity>(*f.module, QStringLiteral("SYSDBA"));
        security->admin = true;
        for (const auto& [name, title] : rights)
            security->addCustomRight(name, title);
        return true;
    }
    std::unique_ptr<TMainDataModule>& module() { return f.module; }

    // A fresh settings container per list; fill sets its keys first.
    template <class T> std::unique_ptr<T> openList(const QString& name, TGConfigurationContainer* ccf)
    {
        TNonModalFormFactory factory = f.registry.nonModalFormFactory(name);
        if (!factory)
            return {};
        std::unique_ptr<T> b(qobject_cast<T*>(factory(nullptr, ccf, QString(), nullptr)));
        if (b)
            b->resize(1200, 600);
        return b;
    }

    Fixture f;
    GroupSecurity* security = nullptr;
};

inline QList<int> ids(TAbstractBrowser& b)
{
    QList<int> out;
    TCustomADODataSet* ds = b.mainDataSet();
    if (!ds->Active())
        return { -1 };
    for (ds->First(); !ds->Eof(); ds->Next())
        out << ds->FieldByName(QStringLiteral("ID")).AsInteger();
    ds->First();
    std::sort(out.begin(), out.end());
    return out;
}

inline QList<int> sorted(QList<int> l)
{
    std::sort(l.begin(), l.end());
    return l;
}

// The frames' stored state as the browsers' containers keep it.
inline void divisionZAL(TGConfigurationContainer* c)
{
    c->currentSetBooleanDefault(QStringLiteral("FM_Rozdeleni_JenRozdeleni"), true, false);
    c->currentSetStringDefault(QStringLiteral("FM_Rozdeleni_TypRozdeleni"), QStringLiteral("10"), QString());
    c->currentSetStringDefault(QStringLiteral("FM_Rozdeleni_KodRozdeleni"), QStringLiteral("ZAL"), QString());
}

inline void periodOff(TGConfigurationContainer* c)
{
    c->currentSetBooleanDefault(QStringLiteral("OmezeniNaJednoObdobiAktivovano"), false, true);
}

inline void range(TGConfigurationContainer* c, const QDateTime& from, const QDateTime& to)
{
    c->currentSetBooleanDefault(QStringLiteral("FM_Datum_JenDatum"), true, false);
    c->currentSetDateTimeDefault(QStringLiteral("FM_Datum_DatumOd"), EncodeDateTime(from.date()), 0);
    c->currentSetDateTimeDefault(QStringLiteral("FM_Datum_DatumDo"), EncodeDateTime(to.date()), 0);
    c->currentSetDateTimeDefault(
        QStringLiteral("FM_Datum_CasOd"), from.time().msecsSinceStartOfDay() / 86400000.0, -1);
    c->currentSetDateTimeDefault(QStringLiteral("FM_Datum_CasDo"), to.time().msecsSinceStartOfDay() / 86400000.0, -1);
}

// Settings containers filled by a case before a list opens on them.
using Fill = std::function<void(TGConfigurationContainer*)>;

inline Fill both(Fill a, Fill b)
{
    return [a, b](TGConfigurationContainer* c) {
        a(c);
        b(c);
    };
}

inline Fill orders(int vydej, int zruseni)
{
    return [vydej, zruseni](TGConfigurationContainer* c) {
        c->currentSetIntegerDefault(QStringLiteral("QF_Vydej"), vydej, 2);
        c->currentSetIntegerDefault(QStringLiteral("QF_Zruseni"), zruseni, 2);
    };
}

inline Fill sub(const char* name, Fill fill)
{
    return [name, fill](TGConfigurationContainer* c) { fill(NeedChildContainer(c, QString::fromLatin1(name))); };
}

inline const Fill none = [](TGConfigurationContainer*) {};

} // namespace orderbrowserstest

using namespace orderbrowserstest;
