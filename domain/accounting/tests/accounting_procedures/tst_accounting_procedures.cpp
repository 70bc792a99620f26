// The free procedures of the meal accounting on the canteen fixture; the
// period and window procedures also on Firebird.

#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/Exceptions.h"
#include "foundation/GNumbers.h"
#include "platform/data/ADOConnection.h"

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace refektatest;

namespace {

// Midnight of the given date as a TDateTime. The procedures under test take TDateTime, while the
// fixture calls take QDate, so both forms of one day appear side by side below.
TDateTime day(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

TDateTime at(int y, int m, int d, int h, int mi)
{
    return EncodeDateTime(QDate(y, m, d), QTime(h, mi));
}

// Times are compared as text, so a failure prints a readable date and a rounding difference in the
// floating-point value does not matter. Seconds are cut off: an end of day at 23:59:59 would read
// 23:59. Zero, which the procedures return for no date, becomes "0" instead of a day in 1899.
QString text(TDateTime v)
{
    return v == 0 ? QStringLiteral("0") : QDateTimeFromDateTime(v).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

// Runs every slot on the engine given to the constructor. The tests share no data: init() builds a
// fixture before each test function and each data row, and cleanup() destroys it, so a test may
// delete or change fixture rows freely. A test body starts by returning when c is null, and those
// that need only one engine also ask sqliteOnly().
class TestAccountingProcedures : public QObject {
    Q_OBJECT
public:
    explicit TestAccountingProcedures(Engine engine)
        : m_engine(engine)
    {
    }

private:
    Engine m_engine;
    std::unique_ptr<TCanteenFixture> m_f;
    TADOConnection* c = nullptr;
    // True means that the caller must return at once. qSkip only records the skip and, unlike the
    // QSKIP macro, does not leave the function, so a caller that ignored the result would go on
    // testing on Firebird. Call it after the check of c, as the tests do with the short-circuiting
    // condition.
    bool sqliteOnly()
    {
        if (m_engine == Engine::SQLite)
            return false;
        QTest::qSkip("run on SQLite", __FILE__, __LINE__);
        return true;
    }
    // A query that fails or returns no row gives -1, which can never equal an expected count, so a
    // mistyped table name is not taken for an empty table.
    qint64 count(const QString& sql)
    {
        QSqlQuery q(c->Database());
        return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
    }
    int itemOf(const QDate& d, const char* type, int offer)
    {
        return m_f->itemAt(d, QString::fromLatin1(type), offer);
    }

private Q_SLOTS:
    // Qt Test calls this before each row of a data-driven test too. A null c is left for the test
    // body, which has to check it before its first use.
    void init()
    {
        m_f = std::make_unique<TCanteenFixture>(m_engine);
        c = m_f->createOrSkip(__FILE__, __LINE__);
    }
    // The connection was obtained from the fixture and is not deleted here, so the pointer is
    // cleared before the fixture goes.
    void cleanup()
    {
        c = nullptr;
        m_f.reset();
    }

    // The wanted period is the first one after the last closed one, not the earliest open one.
    // With January and March closed, February is still open, yet April is expected. Once April is
    // closed nothing follows it, and the null date stands for the result 0.
    void periods_data()
    {
        QTest::addColumn<QString>("closed"); // months of 2024 closed, the others of January to April open
        QTest::addColumn<QDate>("firstOpen");
        QTest::newRow("January and March closed") << "1 3" << QDate(2024, 4, 1);
        QTest::newRow("none closed") << "" << QDate(2024, 1, 1);
        QTest::newRow("all closed") << "1 2 3 4" << QDate();
        // Month 1 gets the value 1 and month 4 the value 2. April then counts as closed like any
        // nonzero value, so no open period is left.
        QTest::newRow("stray value counts as closed") << "1 4=2" << QDate();
    }
    void periods()
    {
        QFETCH(QString, closed);
        QFETCH(QDate, firstOpen);
        if (!c)
            return;
        // Opens all periods first, so that the row alone decides which are closed, whatever the
        // fixture set up.
        c->Execute(QStringLiteral("UPDATE Obdobi SET Uzavreno = 0"));
        for (const QString& month : closed.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // An entry is a month, or month=value when the stored flag should differ from 1: "4=2"
            // writes 2 to the period starting on 1 April 2024.
            const QStringList parts = month.split(QLatin1Char('='));
            c->Execute(QStringLiteral("UPDATE Obdobi SET Uzavreno = ? WHERE pocatekObdobi = ?"),
                { parts.size() > 1 ? parts[1].toInt() : 1, QDate(2024, parts[0].toInt(), 1) });
        }
        QCOMPARE(text(Get_PocatekPrvnihoOtevrenehoObdobi(c)),
            firstOpen.isValid() ? text(EncodeDateTime(firstOpen)) : QStringLiteral("0"));
    }

    // Only the April flag is written by the test; January is closed by the fixture itself. The
    // column dayClosed is about the day "from" alone, rangeClosed about the whole range from
    // "from" to "to".
    void closedDays_data()
    {
        QTest::addColumn<int>("aprilValue");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("dayClosed");
        QTest::addColumn<bool>("rangeClosed");
        QTest::newRow("closed January") << 0 << QDate(2024, 1, 15) << QDate(2024, 1, 15) << true << true;
        QTest::newRow("open February") << 0 << QDate(2024, 2, 29) << QDate(2024, 3, 5) << false << false;
        QTest::newRow("outside every period") << 0 << QDate(2023, 12, 24) << QDate(2023, 12, 31) << false << false;
        // The two answers differ here: 24 December lies in no period and so is not closed, but the
        // range touches closed January with its last day, 1 January. One shared day is enough, and
        // the end of the range belongs to it.
        QTest::newRow("range reaching January") << 0 << QDate(2023, 12, 24) << QDate(2024, 1, 1) << false << true;
        QTest::newRow("stray 2 in April") << 2 << QDate(2024, 4, 30) << QDate(2024, 5, 2) << true << true;
    }
    void closedDays()
    {
        QFETCH(int, aprilValue);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(bool, dayClosed);
        QFETCH(bool, rangeClosed);
        if (!c)
            return;
        c->Execute(QStringLiteral("UPDATE Obdobi SET Uzavreno = ? WHERE pocatekObdobi = ?"),
            { aprilValue, QDate(2024, 4, 1) });
        // Asked at 15:00 on purpose. For 30 April, the last day of its period, a comparison with
        // midnight of the period's end would put the afternoon outside, so the time of day must
        // not count.
        QCOMPARE(JeUzavreneObdobi(c, EncodeDateTime(from, QTime(15, 0))), dayClosed);
        QCOMPARE(JeUzavreneObdobiVIntervalu(c, EncodeDateTime(from), EncodeDateTime(to)), rangeClosed);
    }

    // Memberships of type 10 decide the category. The test first reads those of the fixture, then
    // replaces the ones of kBilled twice to see which is chosen when it changes within the month
    // and when none covers the day asked for.
    void categoryOfAnEmployment()
    {
        if (!c || sqliteOnly())
            return;
        // A value other than empty shows that the procedure clears the output when the person has
        // no category, instead of leaving the old text.
        QString category = QStringLiteral("x");
        Get_RozdeleniOsobyKDatu(c, kEnded.RC, kEnded.OsobniCislo, day(2024, 3, 5), entryOf(kEnded), category);
        QVERIFY(category.isEmpty());
        // The missing category does not stop this lookup: the same person and day still give a
        // subsidy rule.
        QCOMPARE(Get_PravidloDotace(c, kEnded.RC, kEnded.OsobniCislo, entryOf(kEnded), day(2024, 3, 5)), 22);
        QCOMPARE(Get_PravidloDotace(c, kPrepaid.RC, kPrepaid.OsobniCislo, entryOf(kPrepaid), day(2024, 3, 5)), 2);
        // A to the 10th, B from the 11th.
        c->Execute(QStringLiteral("DELETE FROM RozdeleniOsob WHERE KodTypuRozdeleni = 10 AND RC = ?"), { kBilled.RC });
        m_f->membership(kBilled, 10, QStringLiteral("A"), QDate(2024, 3, 1), QDate(2024, 3, 10));
        // Without an end date the membership stays open, so it also covers 20 March below.
        m_f->membership(kBilled, 10, QStringLiteral("B"), QDate(2024, 3, 11));
        Get_RozdeleniOsobyKDatu(c, kBilled.RC, kBilled.OsobniCislo, day(2024, 3, 5), entryOf(kBilled), category);
        QCOMPARE(category, QStringLiteral("A"));
        Get_RozdeleniOsobyKDatu(c, kBilled.RC, kBilled.OsobniCislo, day(2024, 3, 20), entryOf(kBilled), category);
        QCOMPARE(category, QStringLiteral("B"));
        // A ended the month before, B starts on the 11th: asked for the 1st, B.
        c->Execute(QStringLiteral("DELETE FROM RozdeleniOsob WHERE KodTypuRozdeleni = 10 AND RC = ?"), { kBilled.RC });
        m_f->membership(kBilled, 10, QStringLiteral("A"), QDate(2024, 2, 1), QDate(2024, 2, 29));
        m_f->membership(kBilled, 10, QStringLiteral("B"), QDate(2024, 3, 11));
        // No membership covers 1 March: A ended on 29 February and B starts ten days later. The
        // one starting later in the month is taken, neither the ended A nor an empty category.
        Get_RozdeleniOsobyKDatu(c, kBilled.RC, kBilled.OsobniCislo, day(2024, 3, 1), entryOf(kBilled), category);
        QCOMPARE(category, QStringLiteral("B"));
        QCOMPARE(Get_PoradiProDotaci_Zbozi(c), 9);
        // Without the ZB row there is no rank to return, and the procedure has to throw rather
        // than return a default. failureOf hands back the message of that exception.
        c->Execute(QStringLiteral("DELETE FROM TypDennihoJidla WHERE Kod = 'ZB'"));
        QCOMPARE(failureOf([&] { Get_PoradiProDotaci_Zbozi(c); }),
            QStringLiteral("Nelze zjistit pořadí pro dotaci pro typ denního jídla zboží."));
    }

    // Stores account rows for January and March only. This leaves February as a gap and kBilled
    // without any row, which are the two cases where zeros are expected.
    void accounts()
    {
        if (!c || sqliteOnly())
            return;
        // The claims are month * 4, so January holds 4 and March 12. The check for 12 below
        // therefore also proves that the right period was read. The balances differ in sign for
        // the same reason.
        for (const auto& [month, balance] : { std::pair { 1, 100.0 }, std::pair { 3, -42.5 } })
            m_f->insert(QStringLiteral("UcetStravnikaZaObdobi"),
                { { "rc", kPrepaid.RC }, { "osobniCislo", kPrepaid.OsobniCislo }, { "datumNastupu", kPrepaid.DatumNastupu },
                    { "obdobi", QDate(2024, month, 1) }, { "castka_Celkem", -300.0 }, { "castka_Dotace", 120.0 },
                    { "castka_SumaOperaciHotove", 50.0 }, { "pocet_NarokNaDotace", month * 4 },
                    { "castka_AktualniStav", balance } });
        QCOMPARE(text(Get_PosledniObdobiUctu(c, kPrepaid.RC, kPrepaid.OsobniCislo, entryOf(kPrepaid))),
            text(day(2024, 3, 1)));
        // The current balance is that of the latest period, March: -42.5 + 42.5 is zero. Adding up
        // both periods would give 57.5 and fail.
        QVERIFY(FltIsZero(Get_AktualniStavUctu(c, kPrepaid.RC, kPrepaid.OsobniCislo, entryOf(kPrepaid)) + 42.5));
        QCOMPARE(Get_AktualniStavUctu(c, kBilled.RC, kBilled.OsobniCislo, entryOf(kBilled)), 0.0);
        QCOMPARE(Get_PosledniObdobiUctu(c, kBilled.RC, kBilled.OsobniCislo, entryOf(kBilled)), 0.0);
        // Starting from 1 shows that all four outputs are written.
        double meals = 1, subsidies = 1, cash = 1;
        int claims = 1;
        VratUcetStravnikaZaObdobi(c, day(2024, 3, 1), kPrepaid.RC, kPrepaid.OsobniCislo, entryOf(kPrepaid), meals,
            subsidies, cash, claims);
        QVERIFY(FltIsZero(meals + 300) && FltIsZero(subsidies - 120) && FltIsZero(cash - 50));
        QCOMPARE(claims, 12);
        // February has no row. The outputs still hold -300, 120, 50 and 12 from the call for
        // March, so this also checks that a missing period resets them to zero.
        VratUcetStravnikaZaObdobi(c, day(2024, 2, 1), kPrepaid.RC, kPrepaid.OsobniCislo, entryOf(kPrepaid), meals,
            subsidies, cash, claims);
        QVERIFY(meals == 0 && subsidies == 0 && cash == 0 && claims == 0);
    }

    // Kind 0 stands for every kind. For everybody the sum is 50 + 40 - 60 - 40 = -10 over four
    // movements; for kPrepaid alone the -40 of kBilled drops out, leaving 30 over three. The count
    // is one of movements, not of quantities: the subsidy with quantity 2 counts once and adds its
    // 50 once.
    void movementSums_data()
    {
        QTest::addColumn<bool>("oneEmployment");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("sum");
        QTest::newRow("every movement of everybody") << false << 0 << 4 << -10.0;
        QTest::newRow("subsidy of two claims") << true << 11 << 1 << 50.0;
        QTest::newRow("cash with an empty quantity") << true << 21 << 1 << 40.0;
        QTest::newRow("one employment") << true << 0 << 3 << 30.0;
    }
    void movementSums()
    {
        QFETCH(bool, oneEmployment);
        QFETCH(int, kind);
        QFETCH(int, count);
        QFETCH(double, sum);
        if (!c || sqliteOnly())
            return;
        m_f->movement(kPrepaid, 11, 50, 2.0, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        // A null quantity must not drop the movement from the count or turn the sum into null.
        m_f->movement(kPrepaid, 21, 40, QVariant(), QDateTime(QDate(2024, 3, 6), QTime(10, 0)));
        // The range is passed as ending on 31 March at midnight, yet this movement one minute
        // before the end of that day has to be included. The one at midnight of 1 April marks the
        // other side of the limit.
        m_f->movement(kPrepaid, 1, -60, 1.0, QDateTime(QDate(2024, 3, 31), QTime(23, 59)));
        m_f->movement(kBilled, 1, -40, 1.0, QDateTime(QDate(2024, 3, 8), QTime(12, 0)));
        m_f->movement(kPrepaid, 1, -70, 1.0, QDateTime(QDate(2024, 4, 1), QTime(0, 0))); // after the range
        int gotCount = -1;
        double gotSum = -1;
        // An empty RC and personal number select everybody. The entry date of kPrepaid is passed
        // in both cases, so it must not narrow the result when the person is empty.
        VratPocetASumuPohybuNaUctu(c, oneEmployment ? kPrepaid.RC : QString(),
            oneEmployment ? kPrepaid.OsobniCislo : QString(), entryOf(kPrepaid), day(2024, 3, 1), day(2024, 3, 31), kind,
            gotCount, gotSum);
        QCOMPARE(gotCount, count);
        QVERIFY2(FltIsZero(gotSum - sum), qPrintable(QString::number(gotSum)));
    }

    // Builds up the orders of kPrepaid for 5 March one by one until first the limit of the type
    // and then the limit of the day is reached. The fixture allows two orders of OB and three
    // orders a day. The steps depend on each other, so moving one order changes the results after
    // it.
    void limits()
    {
        if (!c || sqliteOnly())
            return;
        const int ob1 = itemOf(QDate(2024, 3, 5), "OB", 1), ob2 = itemOf(QDate(2024, 3, 5), "OB", 2);
        QString message;
        QVERIFY(KontrolaPoctuObjednavekTypu(c, kPrepaid.RC, kPrepaid.OsobniCislo, QStringLiteral("OB"), day(2024, 3, 5),
            entryOf(kPrepaid)));
        m_f->order(kPrepaid, ob1);
        // The third argument is the time of cancellation. A cancelled order uses up neither limit:
        // here one OB order counts, so a second is still allowed.
        m_f->order(kPrepaid, ob2, QDateTime(QDate(2024, 3, 4), QTime(9, 0))); // cancelled
        QVERIFY(KontrolaPoctuObjednavekTypu(c, kPrepaid.RC, kPrepaid.OsobniCislo, QStringLiteral("OB"), day(2024, 3, 5),
            entryOf(kPrepaid)));
        m_f->order(kPrepaid, ob2);
        QVERIFY(!KontrolaPoctuObjednavekTypu(c, kPrepaid.RC, kPrepaid.OsobniCislo, QStringLiteral("OB"), day(2024, 3, 5),
            entryOf(kPrepaid)));
        // With two OB orders stored the type is full, while the day still has room for one. The
        // refusal must therefore name the type, not the day.
        QVERIFY(!KontrolaObjednavaniPolozky(c, kPrepaid.RC, kPrepaid.OsobniCislo, message, ob1, entryOf(kPrepaid)));
        QCOMPARE(message, QStringLiteral("Strávník překročil povolený počet objednávek zvoleného typu denního jídla"));
        // Three orders of the day at most: the third, a soup, is the last one.
        const int po = itemOf(QDate(2024, 3, 5), "PO", 1);
        QVERIFY(KontrolaObjednavaniPolozky(c, kPrepaid.RC, kPrepaid.OsobniCislo, message, po, entryOf(kPrepaid)));
        // The message still held the refusal from the call before; success has to empty it.
        QVERIFY(message.isEmpty());
        m_f->order(kPrepaid, po);
        QVERIFY(!KontrolaPoctuObjednavekDen(c, kPrepaid.RC, kPrepaid.OsobniCislo, day(2024, 3, 5), entryOf(kPrepaid)));
        // VE has no order yet, so its type is not the obstacle. Three orders count on that day,
        // ob1, ob2 and po, and this time the message has to name the day.
        QVERIFY(!KontrolaObjednavaniPolozky(c, kPrepaid.RC, kPrepaid.OsobniCislo, message,
            itemOf(QDate(2024, 3, 5), "VE", 1), entryOf(kPrepaid)));
        QCOMPARE(message, QStringLiteral("Strávník překročil povolený počet objednávek na den"));
        // No category: refused, not an error.
        QVERIFY(!KontrolaPoctuObjednavekTypu(c, kEnded.RC, kEnded.OsobniCislo, QStringLiteral("OB"), day(2024, 3, 5),
            entryOf(kEnded)));
        QVERIFY(!KontrolaPoctuObjednavekDen(c, kEnded.RC, kEnded.OsobniCislo, day(2024, 3, 5), entryOf(kEnded)));
        // An item that does not exist is an exception, unlike a reached limit, which gives false
        // and a message.
        QCOMPARE(failureOf([&] {
            KontrolaObjednavaniPolozky(c, kPrepaid.RC, kPrepaid.OsobniCislo, message, 9999, entryOf(kPrepaid));
        }),
            QStringLiteral("Chyba při kontrole objednávání - zadaná položka jídelníčku nebyla nalezena!"));
    }

    // Both ends of the window are counted back from the menu day: "ahead" with "opens" gives the
    // start, "latest" with "closes" the end. The last two fields choose how days are counted:
    // working days only, or only days that have a menu. The ends are computed independently, so a
    // start later than the end is returned as it is.
    void orderingWindow_data()
    {
        QTest::addColumn<QDate>("menuDay");
        QTest::addColumn<QString>("rule"); // ahead;opens;latest;closes;working;menuDays, "-" for null
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // Working days back from Monday 11 March are Friday the 8th and Thursday the 7th. Two
        // ahead gives the 7th, from midnight because no opening time is set; one for the end gives
        // the 8th at 14:00.
        QTest::newRow("Monday, 2 working days ahead") << QDate(2024, 3, 11) << "2;-;1;14:00;1;0"
                                                    << "2024-03-07 00:00" << "2024-03-08 14:00";
        // Zero days ahead keeps the menu day itself, the 6th at 06:30, while one calendar day back
        // puts the end on the 5th.
        QTest::newRow("calendar days, closes at 14:00 the day before") << QDate(2024, 3, 6) << "0;06:30;1;14:00;0;0"
                                                                       << "2024-03-06 06:30" << "2024-03-05 14:00";
        // A null number of days ahead means no start at all, returned as 0, whereas a null closing
        // time means the end of the day.
        QTest::newRow("no start, closing time empty") << QDate(2024, 3, 6) << "-;-;0;-;0;0" << "0"
                                                      << "2024-03-06 23:59";
        // An empty rule string inserts no row, and without a rule both ends are 0.
        QTest::newRow("no rule for the weekday") << QDate(2024, 3, 9) << "" << "0" << "0";
        // Counting back from the 10th over the menu days 8, 5 and 3: the second is the 5th, the
        // start. The fourth does not exist, and the end falls on the 2nd, the day before the
        // earliest menu.
        QTest::newRow("menu days") << QDate(2024, 3, 10) << "2;-;4;-;0;1" << "2024-03-05 00:00" << "2024-03-02 23:59";
    }
    void orderingWindow()
    {
        QFETCH(QDate, menuDay);
        QFETCH(QString, rule);
        QFETCH(QString, from);
        QFETCH(QString, to);
        if (!c)
            return;
        // Menu days 3, 5 and 8 of March at J2.
        for (int d : { 3, 5, 8 })
            m_f->menu(QStringLiteral("J2"), QDate(2024, 3, d), true);
        if (!rule.isEmpty()) {
            const QStringList r = rule.split(QLatin1Char(';'));
            // A dash becomes SQL null, which is not the same as 0: null days ahead mean no start,
            // 0 means the menu day.
            auto number = [](const QString& s) { return s == QLatin1String("-") ? QVariant() : QVariant(s.toInt()); };
            // Times of day are stored as date and time on 30 December 1899, day zero of TDateTime,
            // so that the value consists of the time only.
            auto time = [](const QString& s) {
                return s == QLatin1String("-") ? QVariant()
                                               : QVariant(QDateTime(QDate(1899, 12, 30), QTime::fromString(s, QStringLiteral("HH:mm"))));
            };
            // The weekday follows Qt, 1 for Monday to 7 for Sunday, and is the weekday of the menu
            // day, not of the day on which the order is placed.
            m_f->insert(QStringLiteral("ObjednavaciPravidlo"),
                { { "KodTypuRozdeleni", 8 }, { "Refekta", QStringLiteral("J2") }, { "TypDennihoJidla", QStringLiteral("OB") },
                    { "DenVTydnu", menuDay.dayOfWeek() }, { "PocetDnuDopredu", number(r[0]) },
                    { "PrvniDenPovolitOd", time(r[1]) }, { "PocetDnuNejpozdeji", number(r[2]) },
                    { "PosledniDenPovolitDo", time(r[3]) }, { "PocitatJenVsedniDny", r[4].toInt() },
                    { "PocitatJenDnySJidelnickem", r[5].toInt() } });
        }
        // Neither 0 nor a possible result, so an output that was not written shows up even in the
        // rows that expect "0".
        TDateTime od = -1, do_ = -1;
        Get_CasovyRozsahPrijmuObjednavek(c, QStringLiteral("J2"), QStringLiteral("OB"), EncodeDateTime(menuDay), od, do_);
        QCOMPARE(text(od), from);
        QCOMPARE(text(do_), to);
    }

    // The day from which counting starts is not counted itself: one step back from 3 March, which
    // has a menu, gives the 2nd. When the menu days run out the result is also the 2nd. Only menus
    // of the given canteen count; the fixture's J1 menu on 4 March would otherwise make the 3rd
    // the fourth step.
    void menuDaysBack()
    {
        if (!c)
            return;
        for (int d : { 3, 5, 8 })
            m_f->menu(QStringLiteral("J2"), QDate(2024, 3, d), true);
        QCOMPARE(text(OdectiDnySJidelnickem(c, QStringLiteral("J2"), 2, day(2024, 3, 10))), text(day(2024, 3, 5)));
        QCOMPARE(text(OdectiDnySJidelnickem(c, QStringLiteral("J2"), 4, day(2024, 3, 10))), text(day(2024, 3, 2)));
        QCOMPARE(text(OdectiDnySJidelnickem(c, QStringLiteral("J2"), 1, day(2024, 3, 3))), text(day(2024, 3, 2)));
    }

    void dispensingWindow()
    {
        if (!c)
            return;
        TDateTime od = -1, do_ = -1;
        Get_CasovyRozsahVydeje(c, itemOf(QDate(2024, 3, 5), "OB", 1), od, do_);
        // The hours come from the fixture, and the date is that of the menu item, so the result is
        // a full point in time and not just a time of day.
        QCOMPARE(text(od), QStringLiteral("2024-03-05 10:30"));
        QCOMPARE(text(do_), QStringLiteral("2024-03-05 13:00"));
        // No terminal maps soups.
        Get_CasovyRozsahVydeje(c, itemOf(QDate(2024, 3, 5), "PO", 1), od, do_);
        // The variables still hold the window of the lunch, so zeros prove that a missing window
        // resets both ends.
        QCOMPARE(od, 0.0);
        QCOMPARE(do_, 0.0);
    }

    // J2 starts without a menu on 4 March and J1 has one, which shows that the lookup separates
    // canteens. The menu inserted for J2 is then used for the offer numbers, so the order of the
    // steps matters.
    void menusAndOffers()
    {
        if (!c || sqliteOnly())
            return;
        // The time 10:00 must be ignored, as a menu belongs to a whole day.
        QVERIFY(ExistujeJidelnicek(c, QStringLiteral("J1"), at(2024, 3, 4, 10, 0)));
        QVERIFY(!ExistujeJidelnicek(c, QStringLiteral("J2"), day(2024, 3, 4)));
        QString error;
        QVERIFY(VlozJidelnicek(c, QStringLiteral("J2"), day(2024, 3, 4), true, error));
        QVERIFY(ExistujeJidelnicek(c, QStringLiteral("J2"), day(2024, 3, 4)));
        // A second menu for the same canteen and day is refused through the return value and the
        // error text, without an exception, even when the flag differs from that of the stored
        // menu.
        QVERIFY(!VlozJidelnicek(c, QStringLiteral("J2"), day(2024, 3, 4), false, error));
        QVERIFY(!error.isEmpty());
        // Despite its name the function gives the next free offer number, hence 1 for a menu
        // without items. After offers 1, 2 and 4 it gives 5: it goes one above the highest and
        // does not fill the gap at 3. Other meal types are not affected, so PO stays at 1.
        QCOMPARE(Get_MaxCisloNabidky(c, QStringLiteral("J2"), QStringLiteral("OB"), day(2024, 3, 4)), 1);
        for (int offer : { 1, 2, 4 })
            m_f->item(QStringLiteral("J2"), QDate(2024, 3, 4), QStringLiteral("OB"), offer);
        QCOMPARE(Get_MaxCisloNabidky(c, QStringLiteral("J2"), QStringLiteral("OB"), day(2024, 3, 4)), 5);
        QCOMPARE(Get_MaxCisloNabidky(c, QStringLiteral("J2"), QStringLiteral("PO"), day(2024, 3, 4)), 1);
    }

    // All rows run on the same five orders for 6 March, of which one is cancelled and one belongs
    // to kBilled. The column "function" selects the call, and the numbers follow from leaving out
    // the cancelled order and, where a person is given, the orders of others.
    void ranksAndCounts_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<int>("wanted");
        QTest::newRow("max rank of day and type") << "rankDayType" << 2;
        // Asked for ob1, whose own order has rank 1, the result is still 2, the rank of the ob2
        // order. The item only tells the day and type within which the ranks run.
        QTest::newRow("max rank by item") << "rankItem" << 2;
        QTest::newRow("orders of day and type") << "countDayType" << 2;
        QTest::newRow("undispensed of day and type") << "undispensedDayType" << 1;
        QTest::newRow("orders of the day, all types") << "countDay" << 3;
        // ob1 was ordered twice by kPrepaid, but one of the two orders is cancelled.
        QTest::newRow("orders of the item") << "countItem" << 1;
        // ob2 has two orders. That of kBilled is already dispensed, so only the open one of
        // kPrepaid is left.
        QTest::newRow("undispensed of the item, everybody") << "undispensedItem" << 1;
        QTest::newRow("rank without orders") << "rankNone" << 0;
    }
    void ranksAndCounts()
    {
        QFETCH(QString, function);
        QFETCH(int, wanted);
        if (!c || sqliteOnly())
            return;
        const QDate d(2024, 3, 6);
        const int ob1 = itemOf(d, "OB", 1), ob2 = itemOf(d, "OB", 2), po = itemOf(d, "PO", 1);
        // The third argument of order() is the cancellation, the fourth the dispensing. A null in
        // the third place keeps the order valid.
        m_f->order(kPrepaid, ob1, QDateTime(QDate(2024, 3, 5), QTime(8, 0))); // cancelled
        m_f->order(kPrepaid, ob1, QVariant(), QDateTime(d, QTime(11, 30))); // dispensed, rank 1
        m_f->order(kPrepaid, ob2); // open, rank 2
        m_f->order(kPrepaid, po);
        m_f->order(kBilled, ob2, QVariant(), QDateTime(d, QTime(12, 0)));
        const QString rc = kPrepaid.RC, oc = kPrepaid.OsobniCislo;
        const TDateTime dn = entryOf(kPrepaid), when = EncodeDateTime(d);
        // A name in the data that matches no branch leaves -1 and fails the row instead of passing
        // by chance.
        int got = -1;
        if (function == QLatin1String("rankDayType"))
            got = Get_MaxPoradiVydani_DenTyp(c, rc, oc, QStringLiteral("OB"), QStringLiteral("J1"), when, dn);
        else if (function == QLatin1String("rankItem"))
            got = Get_MaxPoradiVydani_ProPolozku(c, rc, oc, ob1, dn);
        else if (function == QLatin1String("countDayType"))
            got = Get_PocetNevydanychObjednavek_DenTyp(c, rc, oc, false, QStringLiteral("OB"), when, dn);
        else if (function == QLatin1String("undispensedDayType"))
            got = Get_PocetNevydanychObjednavek_DenTyp(c, rc, oc, true, QStringLiteral("OB"), when, dn);
        else if (function == QLatin1String("countDay"))
            got = Get_PocetNevydanychObjednavek_DenTyp(c, rc, oc, false, QString(), when, dn);
        else if (function == QLatin1String("countItem"))
            got = Get_PocetNevydanychObjednavekPolozky(c, ob1, rc, oc, dn, false);
        else if (function == QLatin1String("undispensedItem"))
            got = Get_PocetNevydanychObjednavekPolozky(c, ob2, QString(), QString(), 0, true);
        else if (function == QLatin1String("rankNone"))
            got = Get_MaxPoradiVydani_DenTyp(c, rc, oc, QStringLiteral("VE"), QStringLiteral("J1"), when, dn);
        QCOMPARE(got, wanted);
    }

    // The span from Friday 1 March to Sunday 10 March holds two weekends, the 2nd, 3rd, 9th and
    // 10th, and six working days, the 1st and the 4th to 8th. Both ends are included, since the
    // 1st and the 10th are part of these numbers.
    void dayArithmetic()
    {
        if (!c || sqliteOnly())
            return;
        // 4 March 2024 is a Monday.
        QCOMPARE(Get_PocetSvatecnichDnu_VObdobi(day(2024, 3, 1), day(2024, 3, 10)), 4);
        QCOMPARE(Get_PocetPracovnichDnu_VObdobi(day(2024, 3, 1), day(2024, 3, 10)), 6);
        // A reversed span is empty, not negative.
        QCOMPARE(Get_PocetSvatecnichDnu_VObdobi(day(2024, 3, 10), day(2024, 3, 1)), 0);
        QCOMPARE(text(OdectiPracovniDny(2, at(2024, 3, 11, 9, 0))), text(day(2024, 3, 7)));
        // Zero days keep the date but still cut off the time, 9:00 becoming midnight.
        QCOMPARE(text(OdectiPracovniDny(0, at(2024, 3, 11, 9, 0))), text(day(2024, 3, 11)));
        // Starting on a Sunday, the first working day back is Friday the 8th.
        QCOMPARE(text(OdectiPracovniDny(1, day(2024, 3, 10))), text(day(2024, 3, 8)));
    }

    // A pick-up is tied to an order and an account movement through its ID. The test first lets
    // the removal fail midway to check that it is undone as a whole, then lets it succeed on the
    // same rows. The failure is injected with a trigger in SQLite syntax.
    void pickUpRemoval()
    {
        if (!c || sqliteOnly())
            return;
        const int item = itemOf(QDate(2024, 3, 6), "OB", 1);
        const int pickUp = m_f->pickUp(kPrepaid, QDateTime(QDate(2024, 3, 6), QTime(11, 40)), item,
            QStringLiteral("Oběd 1"));
        const int order = m_f->order(kPrepaid, item, QVariant(), QDateTime(QDate(2024, 3, 6), QTime(11, 40)));
        // Links the order to the pick-up, so that the removal can find it; the movement inserted
        // next carries the same ID.
        c->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET IDPuvodnihoOdberu = ? WHERE ID = ?"), { pickUp, order });
        m_f->insert(QStringLiteral("PohybNaUctu"),
            { { "ID", 100 }, { "DatumCasPohybu", QDateTime(QDate(2024, 3, 6), QTime(11, 40)) }, { "TypPohybu", 3 },
                { "Castka", -60.0 }, { "Mnozstvi", 1.0 }, { "RC", kPrepaid.RC }, { "OsobniCislo", kPrepaid.OsobniCislo },
                { "DatumNastupu", kPrepaid.DatumNastupu }, { "IDPuvodnihoOdberu", pickUp } });
        // Taken after the setup, so that log rows written by the statements above do not count.
        const qint64 logBefore = count(QStringLiteral("SELECT COUNT(*) FROM SYS_DB_LOG"));

        // A failure in the third step leaves everything as it was.
        c->Execute(QStringLiteral("CREATE TRIGGER NoDelete BEFORE DELETE ON PohybNaUctu BEGIN SELECT RAISE(ABORT, "
                                  "'injected failure'); END"));
        // The text of the trigger has to come through in the exception, which proves that the
        // failure is the injected one and not an earlier error.
        QVERIFY(failureOf([&] { ZrusPuvodniOdber(c, pickUp, QStringLiteral("REFEKTA"), QStringLiteral("novak")); })
                    .contains(QStringLiteral("injected failure")));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ZrusenyPuvodniOdber")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo WHERE IDPuvodnihoOdberu IS NOT NULL")), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu")), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SYS_DB_LOG")), logBefore);
        // The transaction must be closed after the failure. Left open, it would take in the
        // statements that follow.
        QVERIFY(!c->InTransaction());
        // Without this the second removal would hit the same trigger.
        c->Execute(QStringLiteral("DROP TRIGGER NoDelete"));

        ZrusPuvodniOdber(c, pickUp, QStringLiteral("REFEKTA"), QStringLiteral("novak"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ZrusenyPuvodniOdber WHERE ID = 1 AND vlozilUzivatel = "
                                      "'novak' AND Popis = 'Oběd 1' AND Terminal = 'T1'")),
            1);
        // The order itself stays, but loses both the link and the time of dispensing, which makes
        // it undispensed again.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo WHERE IDPuvodnihoOdberu IS NOT NULL OR "
                                      "DatumCasVydani IS NOT NULL")),
            0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber")), 1); // the caller deletes it
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SYS_DB_LOG")), logBefore + 3);
    }

    // Covers three states of the debug output: switched off, written next to the program, and
    // written to the user's data folder when the first place fails. The settings belong to the
    // process and not to the fixture, so they are put back at the end.
    void debugFile()
    {
        if (!c || sqliteOnly())
            return;
        // Redirects the standard locations to test folders, so the fallback file does not land in
        // the real data of the user. It has to come before the fallback name is asked for.
        QStandardPaths::setTestModeEnabled(true);
        QTemporaryDir dir;
        // No program exists at this path; it only supplies the folder and the base name, to which
        // ".debug" is added.
        const QString program = dir.filePath(QStringLiteral("REFEKTA"));
        SetTouchscreenDebugProgramPath(program);
        SetTouchscreenDebug(false);
        ZapisTouchscreenDebug(QStringLiteral("karta 1234"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("REFEKTA.debug"))));
        SetTouchscreenDebug(true);
        ZapisTouchscreenDebug(QStringLiteral("karta 1234"));
        ZapisTouchscreenDebug(QStringLiteral("karta 5678"));
        // Exactly two lines show that the second write appended to the file. The QVERIFY and
        // QCOMPARE macros return only from this lambda, so a failure is recorded but the test
        // function goes on.
        auto check = [](const QString& name) {
            QFile f(name);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(name));
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 2);
            QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d karta 1234$"))
                        .match(lines[0])
                        .hasMatch());
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(name).constData(), &st), 0);
            // The mask leaves only the permission bits. 0600 lets the owner read and write the
            // file and nobody else.
            QCOMPARE(int(st.st_mode & 0777), 0600);
        };
        check(dir.filePath(QStringLiteral("REFEKTA.debug")));
        // A folder that cannot be written: through a regular file.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The path uses a regular file as if it were a folder, so creating the debug file fails
        // for any user. Removing write permission instead would not stop root.
        SetTouchscreenDebugProgramPath(dir.filePath(QStringLiteral("file/REFEKTA")));
        const QString fallback = TouchscreenDebugFileName();
        QVERIFY2(fallback.startsWith(OsUserDataFolderForTest()), qPrintable(fallback));
        // The fallback folder outlives the temporary one, and a file left by an earlier run would
        // add to the two lines expected.
        QFile::remove(fallback);
        ZapisTouchscreenDebug(QStringLiteral("karta 1234"));
        ZapisTouchscreenDebug(QStringLiteral("karta 5678"));
        check(fallback);
        QFile::remove(fallback);
        SetTouchscreenDebug(false);
        SetTouchscreenDebugProgramPath(QString());
    }

private:
    // The expected place of the fallback file, built here independently of the code under test.
    // Its result depends on the test mode of QStandardPaths being on already.
    static QString OsUserDataFolderForTest()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/refekta");
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int status = 0;
    for (Engine engine : { Engine::SQLite, Engine::Firebird }) {
        TestAccountingProcedures test(engine);
        // The results are combined with OR, so a failure on SQLite is not lost when the Firebird
        // run passes.
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_accounting_procedures.moc"
