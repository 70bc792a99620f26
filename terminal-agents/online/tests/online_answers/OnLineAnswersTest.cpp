// The card and order queries and the first steps of a dispense, answered
// from the canteen fixture on 5 March 2024 at terminal T1 (127.0.0.5, meal
// mapping 1/1 OB 1, 1/2 OB 2, 1/3 VE 1) and T3 (127.0.0.6, presets
// 11:00-13:30 type 2 and 13:30-15:00 type 3). Answers are compared as
// whole packets written out by hand.

#include "OnLineAnswersTest.h"

#include "OnLineTerminalSimulator.h"

#include "domain/testing/CanteenFixture.h"
#include "foundation/ClockSeam.h"
#include "foundation/ThreadedLogWriter.h"
#include "platform/data/ADOConnection.h"
#include "terminal-agents/online/OnLineConnectionTesterLink.h"
#include "terminal-agents/online/OnLineHistoryPendingRecord.h"
#include "terminal-agents/online/OnLineRequest.h"
#include "terminal-agents/online/OnLineRequestHandler.h"
#include "terminal-agents/online/TerminalSettingsList.h"

#include <QtTest>

using namespace refektatest;
using namespace onlineanswers;
using Sim = OnLineTerminalSimulator;

namespace {

// Fills the written head of a packet up to 62 bytes with zeros. The fourteen bytes written out in
// the rows get 48 more, so a stray byte after the head fails a comparison as well.
QByteArray hex(const char* text)
{
    QByteArray b = QByteArray::fromHex(QByteArray(text).replace(' ', ""));
    b.append(QByteArray(62 - b.size(), '\0'));
    return b;
}

// Packets carry a card as raw bytes, two hex digits to the byte, so AA00000001 becomes five bytes.
// The database rows hold the same code as text.
QByteArray card(const char* text)
{
    return QByteArray::fromHex(text);
}

// The day the fixture is built around: orders, card assignments and the ended category lie before,
// on or after it. Some rows write their dates out, such as 4 March, so this constant cannot be
// moved alone.
const QDate Day(2024, 3, 5);
// The moment put into the packets, 15 minutes before the clock that initTestCase sets.
const Sim::Moment Noon { 2024, 3, 5, 12, 30, 0 };

// Holders of their own, beside the seed's kBilled (category SRA).
const TEmployment kFree { QStringLiteral("9001010001"), QStringLiteral("201"), QDate(2020, 1, 1) };
// Employed like kFree, but the category membership ends on 4 March, the day before the queries.
const TEmployment kFreeEnded { QStringLiteral("9001010002"), QStringLiteral("202"), QDate(2020, 1, 1) };
// Belongs to division J1 only, with neither a category nor an account row.
const TEmployment kNoCategory { QStringLiteral("9001010003"), QStringLiteral("203"), QDate(2020, 1, 1) };

// A local date and time on the given day, used for assignments, returns and order times.
QDateTime at(const QDate& day, int hour, int minute = 0)
{
    return QDateTime(day, QTime(hour, minute));
}

} // namespace


// Adds a card and, when there is a holder, its assignment. A null holder leaves a card that exists
// but belongs to nobody. The card ID comes from a counter, so no two calls share one, and a
// default QVariant for the return or the second code stores no value. A second assignment of the
// same card has to be inserted directly, since another call would add the card row again.
void OnLineAnswersTest::cardRow(const QString& code, const TEmployment* holder, const QDateTime& from,
                                const QVariant& returned, int blocked, const QVariant& code2)
{
    m_f->insert(QStringLiteral("Karta"), { { "Kod", code }, { "Kod2", code2 }, { "ID", ++m_cardID },
                                           { "OznaceniMedia", code }, { "Blokovana", blocked } });
    if (holder)
        m_f->insert(QStringLiteral("PrirazeniKarty"),
                    { { "RC", holder->RC }, { "OsobniCislo", holder->OsobniCislo },
                      { "DatumNastupu", holder->DatumNastupu }, { "KodKarty", code }, { "DatumPrideleni", from },
                      { "DatumVraceni", returned } });
}

// Builds the data that the cases share. The cases read it and count on exact balances and order
// counts, so a row added here for one of them can change the answers of others. Without a
// connection it returns early and c stays null, which the cases that need the database check
// first.
void OnLineAnswersTest::initTestCase()
{
    m_f = std::make_unique<TCanteenFixture>(m_engine);
    c = m_f->createOrSkip(__FILE__, __LINE__);
    if (!c)
        return;
    // Fixes the agent's present at 12:45 on the test day, so nothing depends on when the test
    // runs. cleanupTestCase takes the clock away again.
    SetClockForTests([] { return EncodeDateTime(Day, QTime(12, 45)); });

    // T1 comes with the fixture and only needs its address here, the one that answer() sends from
    // by default.
    c->Execute(QStringLiteral("update Terminal set Parametry = ? where Kod = 'T1'"),
               { QStringLiteral("Type Code=VT\r\nIP address=127.0.0.5") });
    // Adds items 2 and 3 of type 1 only, as the mapping of item 1 is in the fixture already. Item
    // 7 and the pair 9/9 stay unmapped on purpose, for the rows that expect no answer.
    for (const auto& [item, type, offer] : { std::tuple { 2, "OB", 2 }, std::tuple { 3, "VE", 1 } })
        m_f->insert(QStringLiteral("MapovaniJidlaVTerminalu"),
                    { { "Terminal", QStringLiteral("T1") }, { "TypDennihoJidla", QString::fromLatin1(type) },
                      { "CisloNabidky", offer }, { "kodTypuVTerminalu", 1 }, { "kodVTerminalu", item },
                      { "CisloTlacitkaVTerminalu", item } });
    // T3 is the terminal with time presets. menuTypeByTime names it directly in a record instead
    // of sending a packet from its address.
    m_f->insert(QStringLiteral("Terminal"),
                { { "Kod", QStringLiteral("T3") }, { "Popis", QStringLiteral("Výdej T3") },
                  { "Driver", QStringLiteral("Zelt_R") }, { "KodUrceni", 4 }, { "PouzitKodKarty2", 0 },
                  { "ZapisovatDoLOGSouboru", 0 }, { "GenerovatNastaveniBezCasu", 0 }, { "KodTypuRozdeleni", 8 },
                  { "KodRozdeleni", QStringLiteral("J1") },
                  { "Parametry", QStringLiteral("Type Code=vt\r\nIP address=127.0.0.6") } });
    // 30 December 1899 is day zero of the date-time numbers used here, so such a value is a bare
    // time of day: 13:30 is stored as 0.5625.
    const auto timeOf = [](int h, int m) { return QDateTime(QDate(1899, 12, 30), QTime(h, m)); };
    // The two presets meet at 13:30 and map the same item 1 to different meals, OB for type 2 and
    // VE for type 3. The meal found therefore shows which preset was chosen.
    for (const auto& [type, h1, m1, h2, m2, meal] :
         { std::tuple { 2, 11, 0, 13, 30, "OB" }, std::tuple { 3, 13, 30, 15, 0, "VE" } }) {
        m_f->insert(QStringLiteral("CasovaPredvolbaVydeje"),
                    { { "Terminal", QStringLiteral("T3") }, { "CasOd", timeOf(h1, m1) }, { "CasDo", timeOf(h2, m2) },
                      { "kodTypuVTerminalu", type }, { "JidelnicekZPredchozihoDne", 0 } });
        m_f->insert(QStringLiteral("MapovaniJidlaVTerminalu"),
                    { { "Terminal", QStringLiteral("T3") }, { "TypDennihoJidla", QString::fromLatin1(meal) },
                      { "CisloNabidky", 1 }, { "kodTypuVTerminalu", type }, { "kodVTerminalu", 1 },
                      { "CisloTlacitkaVTerminalu", type } });
    }

    // BEZ allows a dispense without an order.
    m_f->insert(QStringLiteral("Rozdeleni"), { { "KodTypuRozdeleni", 10 }, { "Kod", QStringLiteral("BEZ") },
                                               { "Popis", QStringLiteral("Bez objednávky") },
                                               { "DatumVytvoreni", QDate(2020, 1, 1) } });
    // Type 10 is the kind of division that holds the price categories here, while the diners' J1
    // is of type 8. The last value is the one that permits a dispense without an order.
    m_f->insert(QStringLiteral("VlastnostCenoveKategorie"),
                { { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", QStringLiteral("BEZ") },
                  { "PlatnostOd", QDate(2020, 1, 1) }, { "ZpusobUctovani", 1 }, { "ZaokrouhleniVyuctovani", 0 },
                  { "CastkaZaokrouhleni", 1.0 }, { "UctovatJenOdebrane", 0 }, { "MinimalniZustatek", 0.0 },
                  { "PravidloDotace", 1 }, { "T_PovolitVydejBezObjedn", 1 } });
    m_f->person(kFree.RC, QStringLiteral("Erbová"), QStringLiteral("Eva"));
    m_f->person(kFreeEnded.RC, QStringLiteral("Fiala"), QStringLiteral("František"));
    m_f->person(kNoCategory.RC, QStringLiteral("Grulich"), QStringLiteral("Gustav"));
    // All three get the same employment and J1 membership from 2020 on, so that they differ in
    // category and account alone.
    for (const TEmployment* e : { &kFree, &kFreeEnded, &kNoCategory }) {
        m_f->employment(*e);
        m_f->membership(*e, 8, QStringLiteral("J1"), e->DatumNastupu);
    }
    // Open-ended for kFree, but closed on 4 March for kFreeEnded. kNoCategory gets no such
    // membership at all.
    m_f->membership(kFree, 10, QStringLiteral("BEZ"), kFree.DatumNastupu);
    m_f->membership(kFreeEnded, 10, QStringLiteral("BEZ"), kFreeEnded.DatumNastupu, QDate(2024, 3, 4));

    // Balances: the latest period counts.
    const auto account = [this](const TEmployment& e, const QDate& period, double balance) {
        // One account row per employment and period.
        m_f->insert(QStringLiteral("UcetStravnikaZaObdobi"),
                    { { "rc", e.RC }, { "osobniCislo", e.OsobniCislo }, { "datumNastupu", e.DatumNastupu },
                      { "obdobi", period }, { "zpusobUctovani", 1 }, { "castka_AktualniStav", balance } });
    };
    // The older period is inserted after the newer one for kFree and before it for kBilled.
    // Picking the first or the last row by insertion would give a wrong balance for one of them:
    // 500 instead of -12.75, or -3 instead of 1234.99.
    account(kFree, QDate(2024, 3, 1), -12.75);
    account(kFree, QDate(2024, 2, 1), 500);
    account(kBilled, QDate(2024, 1, 1), -3);
    account(kBilled, QDate(2024, 3, 1), 1234.99);

    const QDateTime early = at(QDate(2020, 1, 1), 0);
    cardRow(QStringLiteral("AA00000001"), &kFree, early);
    cardRow(QStringLiteral("AA00000002"), nullptr, early);
    // Assigned to kFree like the first card, so only the block can explain why no holder is found.
    cardRow(QStringLiteral("AA00000003"), &kFree, early, {}, 1);
    cardRow(QStringLiteral("AA00000004"), &kBilled, early);
    cardRow(QStringLiteral("AA00000006"), &kFreeEnded, early);
    cardRow(QStringLiteral("AA00000007"), &kNoCategory, early);
    // two assignments at once: the earlier one's holder
    cardRow(QStringLiteral("AA00000008"), &kSecondNew, at(QDate(2024, 1, 2), 8));
    // The older assignment, of June 2023, goes in without a second card row. Neither of the two is
    // marked as returned.
    m_f->insert(QStringLiteral("PrirazeniKarty"),
                { { "RC", kSecondOld.RC }, { "OsobniCislo", kSecondOld.OsobniCislo },
                  { "DatumNastupu", kSecondOld.DatumNastupu }, { "KodKarty", QStringLiteral("AA00000008") },
                  { "DatumPrideleni", at(QDate(2023, 6, 1), 8) } });
    // Stored in lower case, to be looked up in both spellings.
    cardRow(QStringLiteral("bb0000000a"), &kEnded, early);
    // The only card with a second code. Its two codes differ, so a search in the wrong column
    // finds nothing.
    cardRow(QStringLiteral("CC00000001"), &kBilled, early, {}, 0, QStringLiteral("DD00000001"));
    cardRow(QStringLiteral("EE00000001"), &kPrepaid, at(Day, 14)); // later that day
    cardRow(QStringLiteral("EE00000002"), &kBilled, early, at(Day, 9)); // returned that morning

    // Orders of 5 March: kFree one OB 1 and one VE 1, kBilled none that count.
    m_f->order(kFree, m_f->itemAt(Day, QStringLiteral("OB"), 1));
    m_f->order(kFree, m_f->itemAt(Day, QStringLiteral("VE"), 1));
    const int ve = m_f->itemAt(Day, QStringLiteral("VE"), 1);
    // From here on kBilled gets five VE 1 orders, and each drops out for one reason: cancelled,
    // dispensed, put up for exchange, meant for the day before, or taken from the menu of J2. If
    // one were counted, the order query of card AA00000004 would answer 1.
    m_f->order(kBilled, ve, at(Day, 8));
    m_f->order(kBilled, ve, {}, at(Day, 11));
    const int exchanged = m_f->order(kBilled, ve);
    c->Execute(QStringLiteral("update ObjednaneJidlo set StavVlozeniNaBurzu = 1 where ID = ?"), { exchanged });
    m_f->order(kBilled, m_f->itemAt(Day.addDays(-1), QStringLiteral("VE"), 1));
    // The menu of J2 must exist before its item can be looked up for the order.
    m_f->menu(QStringLiteral("J2"), Day, true);
    m_f->order(kBilled, m_f->item(QStringLiteral("J2"), Day, QStringLiteral("VE"), 1));

    // Built last, so that the terminals, their parameters and their mappings are in the database
    // when the list gets the connection.
    m_list = std::make_unique<TTerminalSettingsList>(c);
}

void OnLineAnswersTest::cleanupTestCase()
{
    SetClockForTests(nullptr);
}

// Runs one packet through a handler of its own on the calling thread, so nothing a handler
// remembers passes from one case to the next. The log, the tester and the terminal list are
// shared. Port 40000 has no meaning beyond showing up in the logged texts. An unanswered request
// gives an empty array, which the rows use as their expected value.
QByteArray OnLineAnswersTest::answer(const QByteArray& packet, const QString& from)
{
    TOnLineRequestHandler handler(&m_tester, &m_log, nullptr, m_list.get());
    TOnLineRequest request(from, 40000, packet);
    return handler.handleRequest(c, request) ? request.responsePacket : QByteArray();
}

// In the expected heads the fifth byte tells whether a dispense without an order is allowed, the
// next four hold the balance with the high byte first, and the packet ID follows with the low byte
// first. The fourteenth byte is the sum of the thirteen before it, with carries added back: for
// the first row the sum is 203 in hex, and 03 + 2 gives 05.
void OnLineAnswersTest::cardQuery_data()
{
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<int>("menuType");
    QTest::addColumn<int>("menuItem");
    QTest::addColumn<QByteArray>("expected");
    // packet ID 0x12345678 throughout
    QTest::newRow("assigned to nobody") << card("AA00000002") << 1 << 1
                                        << hex("08 06 E0 01 00 00 00 00 00 78 56 34 12 05");
    // A card missing from the table is answered just like one without a holder, and neither is
    // logged.
    QTest::newRow("not in the card table") << card("AA000000FF") << 1 << 1
                                           << hex("08 06 E0 01 00 00 00 00 00 78 56 34 12 05");
    QTest::newRow("blocked") << card("AA00000003") << 1 << 1 << hex("08 06 E0 01 00 00 00 00 00 78 56 34 12 05");
    // The fraction is cut off towards zero, so -12.75 becomes -12, or FF FF FF F4. The bytes add
    // up to 5F5 in hex, and F5 + 5 gives FA.
    QTest::newRow("-12.75, without order") << card("AA00000001") << 1 << 1
                                           << hex("08 06 E0 01 01 FF FF FF F4 78 56 34 12 FA");
    // 1234.99 is cut to 1234, which is 04 D2. The category SRA does not allow a dispense without
    // an order, so the fifth byte stays 00.
    QTest::newRow("1234.99, category SRA") << card("AA00000004") << 1 << 3
                                           << hex("08 06 E0 01 00 00 00 04 D2 78 56 34 12 DB");
    // The membership ended on 4 March, so on the 5th its permission no longer counts. This diner
    // has no account row, hence the zero balance.
    QTest::newRow("category ended yesterday") << card("AA00000006") << 1 << 1
                                              << hex("08 06 E0 01 00 00 00 00 00 78 56 34 12 05");
    QTest::newRow("no category, no account") << card("AA00000007") << 1 << 1
                                             << hex("08 06 E0 01 00 00 00 00 00 78 56 34 12 05");
    // This row and the next ask for the same unmapped item 7. With a holder the request fails and
    // stays unanswered; without one the zero answer goes out, so the mapping matters only once a
    // holder is known.
    QTest::newRow("holder, meal not mapped") << card("AA00000001") << 1 << 7 << QByteArray();
    QTest::newRow("nobody, meal not mapped") << card("AA00000002") << 1 << 7
                                             << hex("08 06 E0 01 00 00 00 00 00 78 56 34 12 05");
}

void OnLineAnswersTest::cardQuery()
{
    if (!c)
        QSKIP("no database");
    QFETCH(QByteArray, card);
    QFETCH(int, menuType);
    QFETCH(int, menuItem);
    QFETCH(QByteArray, expected);
    // The log writer is shared by the cases, so it is emptied before its records are counted.
    m_log.records.clear();
    const QByteArray got = answer(Sim::cardQuery(card, Noon, std::uint8_t(menuType), std::uint8_t(menuItem), 0x12345678));
    QCOMPARE(got.toHex(' '), expected.toHex(' '));
    if (expected.isEmpty()) {
        // A request without an answer must leave exactly one record naming the missing mapping. An
        // answered one must leave none.
        QCOMPARE(m_log.records.size(), 1);
        QVERIFY2(m_log.records.first().contains(QStringLiteral("Nenalezen záznam mapování jídla pro typ 1 a položku 7!")),
                 qPrintable(m_log.records.first()));
    } else {
        QCOMPARE(m_log.records, QStringList());
    }
}

// The flag selects the column to search, Kod or Kod2. The two rows with the code of the other
// column show that there is no falling back from one to the other.
void OnLineAnswersTest::holders_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("keyID2");
    QTest::addColumn<QString>("holder"); // personal number, empty for none
    QTest::newRow("earlier of two assignments") << "AA00000008" << false << "104";
    QTest::newRow("stored in lower case") << "BB0000000A" << false << "103";
    QTest::newRow("as read, lower case") << "bb0000000a" << false << "103";
    QTest::newRow("second code, by Kod2") << "DD00000001" << true << "102";
    QTest::newRow("second code, not by Kod") << "CC00000001" << true << "";
    QTest::newRow("first code, not by Kod2") << "DD00000001" << false << "";
    QTest::newRow("assigned later that day") << "EE00000001" << false << "";
    // A return at 9:00 still leaves the holder in place at 12:30 of the same day, whereas an
    // assignment made at 14:00 does not count yet. Hand-over is judged by the moment and the
    // return more loosely.
    QTest::newRow("returned that morning") << "EE00000002" << false << "102";
    QTest::newRow("blocked") << "AA00000003" << false << "";
}

// Calls the look-up on a record directly, without a packet, so that the fields it fills in can be
// checked as well as its result.
void OnLineAnswersTest::holders()
{
    if (!c)
        QSKIP("no database");
    QFETCH(QString, key);
    QFETCH(bool, keyID2);
    QFETCH(QString, holder);
    TOnLinePendingRecord r;
    r.keyID = key;
    r.timeStamp = EncodeDateTime(Day, QTime(12, 30));
    r.day = EncodeDateTime(Day);
    QCOMPARE(r.FindWorkingRelationship(c, keyID2), !holder.isEmpty());
    QCOMPARE(r.OsobniCislo, holder);
    // Only the card with two assignments is checked in full, because a mix of the two employments
    // would show in these fields.
    if (holder == QLatin1String("104")) {
        QCOMPARE(r.RC, kSecondOld.RC);
        QCOMPARE(DateOf(r.DatumNastupu), kSecondOld.DatumNastupu);
        QCOMPARE(r.Prijmeni, QStringLiteral("Dvořáková"));
        QCOMPARE(r.Jmeno, QStringLiteral("Dana"));
    }
    // without a time stamp the day is the moment: an assignment of that
    // afternoon does not count then either
    TOnLinePendingRecord dayOnly;
    // At midnight of 5 March the rows give the same result: the assignments that count were made
    // earlier, the return at 9:00 is still to come, and so is the assignment of 14:00.
    dayOnly.keyID = key;
    dayOnly.day = EncodeDateTime(Day);
    QCOMPARE(dayOnly.FindWorkingRelationship(c, keyID2), !holder.isEmpty());
}

// The three bytes after the fourth of an answer say, slot by slot, whether the wanted count is
// covered by open orders. It is a yes or no, not a number: two wanted with one ordered gives 00.
void OnLineAnswersTest::orderQuery_data()
{
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<QByteArray>("mealBytes"); // type, item, count of each of the three
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("2 of OB 1, none, 1 of VE 1")
        << card("AA00000001") << QByteArray::fromHex("010102 010200 010301")
        << hex("08 06 E0 0C 00 00 01 00 00 78 56 34 12 11");
    // The pair 9/9 is not mapped, but with a count of 0 the slot is passed over and the other two
    // are answered. The last row asks for one piece of it, and the whole request fails.
    QTest::newRow("1 of OB 1, count 0 unmapped, 1 of VE 1")
        << card("AA00000001") << QByteArray::fromHex("010101 090900 010301")
        << hex("08 06 E0 0C 01 00 01 00 00 78 56 34 12 12");
    QTest::newRow("cancelled, dispensed, exchanged, yesterday's, J2's")
        << card("AA00000004") << QByteArray::fromHex("010301 010301 010200")
        << hex("08 06 E0 0C 00 00 00 00 00 78 56 34 12 10");
    // Without a holder even an unmapped slot with a count does no harm, and the answer is three
    // zeros.
    QTest::newRow("nobody") << card("AA00000002") << QByteArray::fromHex("010101 010301 090901")
                            << hex("08 06 E0 0C 00 00 00 00 00 78 56 34 12 10");
    QTest::newRow("unmapped slot with a count") << card("AA00000001") << QByteArray::fromHex("010101 090901 010301")
                                                << QByteArray();
}

void OnLineAnswersTest::orderQuery()
{
    if (!c)
        QSKIP("no database");
    QFETCH(QByteArray, card);
    QFETCH(QByteArray, mealBytes);
    QFETCH(QByteArray, expected);
    std::array<Sim::Slot, 3> meals;
    // Each slot takes three bytes in a row, so slot 2 reads bytes 6 to 8 and a row must supply
    // nine.
    for (int i = 0; i < 3; ++i)
        meals[std::size_t(i)] = { std::uint8_t(mealBytes[3 * i]), std::uint8_t(mealBytes[3 * i + 1]),
                                  std::uint8_t(mealBytes[3 * i + 2]) };
    QCOMPARE(answer(Sim::orderQuery(card, meals, 0x12345678)).toHex(' '), expected.toHex(' '));
}

// Both ends of a preset belong to it. At 13:30:00 both apply and the first wins, a second later
// only the other is left, and one second outside the whole span there is none.
void OnLineAnswersTest::menuTypeByTime_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("menuType"); // -1: no preset
    QTest::addColumn<QString>("meal");
    QTest::newRow("11:00:00, first") << QTime(11, 0) << 2 << "OB";
    QTest::newRow("13:30:00, both: the first") << QTime(13, 30) << 2 << "OB";
    QTest::newRow("13:30:01") << QTime(13, 30, 1) << 3 << "VE";
    QTest::newRow("15:00:00") << QTime(15, 0) << 3 << "VE";
    QTest::newRow("15:00:01") << QTime(15, 0, 1) << -1 << "";
    QTest::newRow("10:59:59") << QTime(10, 59, 59) << -1 << "";
}

// The record starts with menu type -1, meaning that the terminal sent none, and the look-up has to
// fill it in from the time stamp before it can map item 1 to a meal.
void OnLineAnswersTest::menuTypeByTime()
{
    if (!c)
        QSKIP("no database");
    QFETCH(QTime, time);
    QFETCH(int, menuType);
    QFETCH(QString, meal);
    TOnLinePendingRecord r;
    r.inTerminalID = QStringLiteral("T3");
    r.menuItem = 1;
    r.timeStamp = EncodeDateTime(Day, time);
    QCOMPARE(r.menuType, -1);
    const QString failure = failureOf([&] { r.RemapApplicationMenuItem(c); });
    if (menuType < 0) {
        // The text is compared letter for letter, carriage return and time format included, so any
        // change to the agent's wording has to be repeated here.
        QCOMPARE(failure, QStringLiteral("Cyba při hledání mapování jídla v terminálu T3!\rNenalezena čacová předvolba "
                                         "výdeje terminálu T3 pro čas %1!")
                              .arg(time.toString(QStringLiteral("H:mm:ss"))));
    } else {
        QCOMPARE(failure, QStringLiteral("none"));
        QCOMPARE(r.menuType, menuType);
        QCOMPARE(r.appMenuType, meal);
        QCOMPARE(r.appMenuItem, 1);
    }
}

// These dispenses fail before anything is stored. A blocked card and one without a holder give the
// same message, with the code in capital letters as read from the packet's bytes.
void OnLineAnswersTest::dispenseFirstSteps_data()
{
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<int>("menuItem");
    QTest::addColumn<QString>("failure");
    QTest::newRow("unknown card") << card("AA00000002") << 1 << "Neznámá karta AA00000002!";
    QTest::newRow("blocked card") << card("AA00000003") << 1 << "Neznámá karta AA00000003!";
    QTest::newRow("no mapping") << card("AA00000001") << 7
                                << "Cyba při hledání mapování jídla v terminálu T1!\rNenalezen záznam mapování jídla "
                                   "pro typ 1 a položku 7!";
}

// A failed dispense is not acknowledged. It leaves one log record, whose two parts the recording
// writer joins with a bar, and leads to exactly one connection test.
void OnLineAnswersTest::dispenseFirstSteps()
{
    if (!c)
        QSKIP("no database");
    QFETCH(QByteArray, card);
    QFETCH(int, menuItem);
    QFETCH(QString, failure);
    m_log.records.clear();
    // The tester counts over the whole run, so only the difference made by this packet is
    // compared.
    const int reopens = m_tester.reopens;
    QCOMPARE(answer(Sim::dispense(2, card, Noon, 1, std::uint8_t(menuItem), 1, 3)), QByteArray());
    QCOMPARE(m_log.records, QStringList { QStringLiteral("Chyba při zpracováni dat přijatého paketu z "
                                                         "127.0.0.5:40000 !|") +
                                          failure });
    QCOMPARE(m_tester.reopens, reopens + 1);
}

// One row per field that has to make two records differ, and three more for the tolerance. A time
// stamp may be off by 0.5 ms but not by 2 ms; the day gets no such allowance.
void OnLineAnswersTest::equalAndAssign_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("equal");
    for (const char* f : { "isOrderRec", "inTerminalID", "keyID", "menuItem", "menuType", "menuCount", "day",
                           "overrideSameMealType", "successful", "RC", "OsobniCislo", "DatumNastupu", "Jmeno",
                           "Prijmeni", "appMenuType", "appMenuItem" })
        QTest::newRow(f) << QString::fromLatin1(f) << false;
    QTest::newRow("time stamp 0.5 ms later") << "timeStamp+0.5" << true;
    QTest::newRow("time stamp 2 ms later") << "timeStamp+2" << false;
    QTest::newRow("day 0.5 ms later") << "day+0.5" << false;
}

// Starts from an equal copy, changes the one field that the row names and compares in both
// directions. It needs no database.
void OnLineAnswersTest::equalAndAssign()
{
    QFETCH(QString, field);
    QFETCH(bool, equal);
    const TOnLinePendingRecord a(false, "T1", "AA00000001", 2, 1, 3, EncodeDateTime(Day),
                                 EncodeDateTime(Day, QTime(12, 30, 15, 250)), 0, true, kFree.RC, kFree.OsobniCislo,
                                 EncodeDateTime(kFree.DatumNastupu), "Eva", "Erbová", "OB", 2);
    TOnLinePendingRecord b;
    b.Assign(a);
    QVERIFY(b.Equal(a));
    QVERIFY(a.Equal(b));
    // Times are counted in days, so a millisecond is this fraction of one.
    const double ms = 1.0 / MSecsPerDay;
    // A row name without a branch here changes nothing, and a row expecting a difference then
    // fails. The text changes are small on purpose: letter case, a trailing space or a missing
    // accent is enough to make records unequal, although the card look-up ignores case.
    if (field == "isOrderRec") b.isOrderRec = true;
    else if (field == "inTerminalID") b.inTerminalID = "T2";
    else if (field == "keyID") b.keyID = "aa00000001";
    else if (field == "menuItem") b.menuItem = 3;
    else if (field == "menuType") b.menuType = -1;
    else if (field == "menuCount") b.menuCount = 2;
    else if (field == "day") b.day += 1;
    else if (field == "overrideSameMealType") b.overrideSameMealType = 1;
    else if (field == "successful") b.successful = false;
    else if (field == "RC") b.RC = "9001010009";
    else if (field == "OsobniCislo") b.OsobniCislo = "209";
    else if (field == "DatumNastupu") b.DatumNastupu += 1;
    else if (field == "Jmeno") b.Jmeno = "Eva ";
    else if (field == "Prijmeni") b.Prijmeni = "Erbova";
    else if (field == "appMenuType") b.appMenuType = "VE";
    else if (field == "appMenuItem") b.appMenuItem = -1;
    else if (field == "timeStamp+0.5") b.timeStamp += 0.5 * ms;
    else if (field == "timeStamp+2") b.timeStamp += 2 * ms;
    else if (field == "day+0.5") b.day += 0.5 * ms;
    // Checked both ways, as the tolerance must not depend on which record is asked.
    QCOMPARE(b.Equal(a), equal);
    QCOMPARE(a.Equal(b), equal);
    // a copy made through the constructor is equal again
    TOnLinePendingRecord copy(b);
    QVERIFY(copy.Equal(b));
}

// 1e12 must not wrap around but stop at 7F FF FF FF, and -1e12 at 80 00 00 00. The sums follow as
// before: 580 in hex gives 80 + 5 = 85, and 284 gives 86.
void OnLineAnswersTest::creditBeyondRange()
{
    if (!c)
        QSKIP("no database");
    // a balance beyond 32 bits answers the nearest 32-bit value
    c->Execute(QStringLiteral("update UcetStravnikaZaObdobi set castka_AktualniStav = ? where rc = ? and obdobi = ?"),
               { 1e12, kFree.RC, QDate(2024, 3, 1) });
    QCOMPARE(answer(Sim::cardQuery(card("AA00000001"), Noon, 1, 1, 0x12345678)).toHex(' '),
             hex("08 06 E0 01 01 7F FF FF FF 78 56 34 12 85").toHex(' '));
    c->Execute(QStringLiteral("update UcetStravnikaZaObdobi set castka_AktualniStav = ? where rc = ? and obdobi = ?"),
               { -1e12, kFree.RC, QDate(2024, 3, 1) });
    QCOMPARE(answer(Sim::cardQuery(card("AA00000001"), Noon, 1, 1, 0x12345678)).toHex(' '),
             hex("08 06 E0 01 01 80 00 00 00 78 56 34 12 86").toHex(' '));
    // Puts back the balance of -12.75 that the card queries expect.
    c->Execute(QStringLiteral("update UcetStravnikaZaObdobi set castka_AktualniStav = ? where rc = ? and obdobi = ?"),
               { -12.75, kFree.RC, QDate(2024, 3, 1) });
}

// Makes the holder look-up itself fail by moving the card table out of the way. That must not be
// mistaken for an unknown card, which would be answered with zeros.
void OnLineAnswersTest::holderLookUpFails()
{
    if (!c)
        QSKIP("no database");
    if (m_engine != Engine::SQLite)
        QSKIP("a table is renamed on SQLite only");
    m_log.records.clear();
    c->Execute(QStringLiteral("alter table Karta rename to Karta_Stranou"));
    const QByteArray got = answer(Sim::cardQuery(card("AA00000001"), Noon, 1, 1, 0x12345678));
    // The table gets its name back before anything is compared, since a failed comparison leaves
    // the function at once.
    c->Execute(QStringLiteral("alter table Karta_Stranou rename to Karta"));
    QCOMPARE(got, QByteArray());
    QCOMPARE(m_log.records.size(), 1);
    // Only the beginning is compared; what follows the carriage return is left open.
    QVERIFY2(m_log.records.first().startsWith(QStringLiteral(
                 "Chyba při zpracováni dat přijatého paketu z 127.0.0.5:40000 !|Chyba při hledání pracovního poměru "
                 "podle identifikačního média!\r")),
             qPrintable(m_log.records.first()));
}

