/*
 * Builds a ready-to-use canteen database for tests and adds single rows to it on request.
 * createOrSkip() has the database prepared with seed() as its filler, and the row helpers then
 * serve both the seed and the tests that extend it. Those helpers all write through insert(), and
 * the ones that return an id take it from nextId(), so that a later call can link to the row.
 * Global settings go another way: they are kept as one stored container that is loaded, changed
 * and written back whole. Everything works on connection(), so createOrSkip() has to succeed
 * before a test uses any other method that touches the database.
 */
#include "CanteenFixture.h"

#include "client/core/ApplicationSettingsTable.h"
#include "database/DBPublicVariables.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"

#include <QSqlQuery>
#include <QStringList>

namespace refektatest {

namespace {

// Creation date of the seeded canteens and price categories. The SRA price category has its first
// validity on the same day, so moving this date later would make the category younger than its own
// rules.
const QDate kFrom(2020, 1, 1);
// Key of the stored settings container. The seed and changeGlobalSettings() must use the same one,
// or a change would not find what the seed stored.
const QString kApplicationID = QStringLiteral("REFEKTA");

QDateTime at(const QDate& day, int hour, int minute)
{
    return QDateTime(day, QTime(hour, minute));
}

// A time of day is stored on day 0 of the date-times.
QDateTime timeOfDay(int hour, int minute)
{
    // Day 0 is 30 December 1899, so as a TDateTime the value is only the fraction of a day: 6:00
    // becomes 0.25 and 18:00 becomes 0.75.
    return QDateTime(QDate(1899, 12, 30), QTime(hour, minute));
}

} // namespace

TDateTime entryOf(const TEmployment& e)
{
    return EncodeDateTime(e.DatumNastupu);
}

// Runs f and turns its outcome into text that a test can compare: the message of a thrown
// Exception, or "none" when f returns normally. Exceptions of other types are not caught and reach
// the caller.
QString failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("none");
}

// The engine is kept here as well as handed to m_db, because seed() picks a column type by it.
TCanteenFixture::TCanteenFixture(Engine engine)
    : m_engine(engine)
    , m_db(engine)
{
}

// Returns null when no database could be prepared; the calling test must then stop, as there is no
// connection to work on. The file and line are those of the caller and are only passed on.
TADOConnection* TCanteenFixture::createOrSkip(const char* file, int line)
{
    // The seed is made once per process and copied for each fixture.
    if (!m_db.createPreparedOrSkip(file, line, QStringLiteral("canteen"), [this](TADOConnection&) { seed(); }))
        return nullptr;
    return m_db.connection();
}

// Writes one row with bound values. Columns, marks and values are filled in the same loop, so the
// n-th mark belongs to the n-th column: RC and Prijmeni for Osoba give "INSERT INTO Osoba (RC,
// Prijmeni) VALUES (?, ?)". Table and column names go into the text as they are and must be plain
// identifiers. The row needs at least one column, and a column that is left out gets whatever the
// schema gives it.
void TCanteenFixture::insert(const QString& table, const TRow& row)
{
    QStringList columns, marks;
    QVariantList values;
    for (const auto& [column, value] : row) {
        columns << column;
        marks << QStringLiteral("?");
        values << value;
    }
    connection()->Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        values);
}

// Gives the highest id plus one. On an empty table MAX returns a single NULL row, which toInt()
// reads as 0, so the first id is 1; a failed query also gives 1. The id is not reserved: two calls
// without an insert between them return the same number.
int TCanteenFixture::nextId(const QString& table, const QString& column)
{
    QSqlQuery q(connection()->Database());
    q.exec(QStringLiteral("SELECT MAX(%1) FROM %2").arg(column, table));
    return q.next() ? q.value(0).toInt() + 1 : 1;
}

// Finds a menu item of canteen J1 only, and returns -1 when there is none or the query fails. If
// the item table was empty before the seed, the second seeded day holds ids 5 to 8, so 5 March
// 2024, "OB", offer 2 gives 7.
int TCanteenFixture::itemAt(const QDate& day, const QString& type, int offer)
{
    QSqlQuery q(connection()->Database());
    q.prepare(QStringLiteral("SELECT ID FROM PolozkaJidelnicku WHERE Den = ? AND TypDennihoJidla = ? AND CisloNabidky = ? "
                             "AND Refekta = 'J1'"));
    // This query runs directly on QSqlQuery and not through Execute(), so the date is passed
    // through the connection's bindValue() first.
    q.addBindValue(connection()->bindValue(day));
    q.addBindValue(type);
    q.addBindValue(offer);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

// Employments, orders and movements carry the person's RC, which is why the seed writes persons
// first.
void TCanteenFixture::person(const QString& rc, const QString& surname, const QString& name)
{
    insert(QStringLiteral("Osoba"), { { "RC", rc }, { "Prijmeni", surname }, { "Jmeno", name } });
}

// A null end is stored as NULL and leaves the employment without an end date.
void TCanteenFixture::employment(const TEmployment& e, const QVariant& end)
{
    insert(QStringLiteral("PracovniPomer"),
        { { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo }, { "DatumNastupu", e.DatumNastupu },
            { "DatumUkonceni", end }, { "ID", nextId(QStringLiteral("PracovniPomer"), QStringLiteral("ID")) } });
}

// Puts an employment into a division for a span of time. The type says which list the division
// code comes from: the seed uses 8 for canteens (J1, J2) and 10 for price categories (ZAL, SRA). A
// code must be paired with the type it was created under.
void TCanteenFixture::membership(const TEmployment& e, int type, const QString& division, const QDate& from,
                                 const QVariant& to)
{
    insert(QStringLiteral("RozdeleniOsob"),
        { { "KodTypuRozdeleni", type }, { "Rozdeleni", division }, { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo },
            { "DatumNastupu", e.DatumNastupu }, { "PlatnostOd", from }, { "PlatnostDo", to } });
}

// The menu is identified by canteen and day, and item() repeats both values instead of taking an
// id. The seed writes the menu of a day before its items.
void TCanteenFixture::menu(const QString& canteen, const QDate& day, bool confirmed)
{
    insert(QStringLiteral("Jidelnicek"),
        { { "KodTypuRozdeleni", 8 }, { "Refekta", canteen }, { "Den", day }, { "Potvrzeno", confirmed ? 1 : 0 } });
}

// Adds one offer and returns its id for use in order() or pickUp(). The description is composed
// from the arguments, for example "OB 2 2024-03-05", so a test can recognise the item by its text.
int TCanteenFixture::item(const QString& canteen, const QDate& day, const QString& type, int offer, double price)
{
    const int id = nextId(QStringLiteral("PolozkaJidelnicku"), QStringLiteral("ID"));
    insert(QStringLiteral("PolozkaJidelnicku"),
        { { "ID", id }, { "KodTypuRozdeleni", 8 }, { "Refekta", canteen }, { "Den", day },
            { "TypDennihoJidla", type }, { "CisloNabidky", offer },
            { "PopisNabidky", QStringLiteral("%1 %2 %3").arg(type).arg(offer).arg(day.toString(Qt::ISODate)) },
            { "cenaJidla_A", price }, { "objednavkyNepovoleny", 0 } });
    return id;
}

// Stores an order directly, without applying the ordering rules, and returns its id. A null
// cancelled means a live order, and a null dispensed means a meal not yet handed out.
int TCanteenFixture::order(const TEmployment& e, int itemId, const QVariant& cancelled, const QVariant& dispensed)
{
    const int id = nextId(QStringLiteral("ObjednaneJidlo"), QStringLiteral("ID"));
    QSqlQuery q(connection()->Database());
    // Here i is the item being ordered, p stands for the items of the same canteen, day and meal
    // type, and o for the person's live orders of those. The new rank is the highest one found
    // plus one: ordering OB offer 1 and then OB offer 2 for the same day gives ranks 1 and 2,
    // while PO on that day starts again at 1. With no earlier order MAX is NULL, which reads as 0
    // and gives 1.
    q.prepare(QStringLiteral("SELECT MAX(o.PoradiVydani) FROM ObjednaneJidlo o JOIN PolozkaJidelnicku p ON p.ID = "
                             "o.IDPolozkyJidelnicku JOIN PolozkaJidelnicku i ON i.Refekta = p.Refekta AND i.Den = "
                             "p.Den AND i.TypDennihoJidla = p.TypDennihoJidla WHERE i.ID = ? AND o.RC = ? AND "
                             "o.OsobniCislo = ? AND o.DatumCasZruseni IS NULL"));
    q.addBindValue(itemId);
    q.addBindValue(e.RC);
    q.addBindValue(e.OsobniCislo);
    const int rank = q.exec() && q.next() ? q.value(0).toInt() + 1 : 1;
    // A cancelled order is stored without a rank, so it takes no place in the sequence. The order
    // time is fixed at 1 March 2024, 9:00, which lies before the first seeded menu day, whatever
    // day the item is for.
    insert(QStringLiteral("ObjednaneJidlo"),
        { { "ID", id }, { "IDPolozkyJidelnicku", itemId }, { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo },
            { "DatumNastupu", e.DatumNastupu }, { "PoradiVydani", cancelled.isNull() ? QVariant(rank) : QVariant() },
            { "DatumCasObjednani", at(QDate(2024, 3, 1), 9, 0) }, { "Uzivatel", QStringLiteral("test") },
            { "DatumCasZruseni", cancelled }, { "DatumCasVydani", dispensed } });
    return id;
}

// Adds an account movement and returns its id. The amount is stored with the sign the caller
// gives; nothing is derived from the kind, and no balance is updated here.
int TCanteenFixture::movement(const TEmployment& e, int kind, double amount, const QVariant& quantity,
                              const QDateTime& when)
{
    const int id = nextId(QStringLiteral("PohybNaUctu"), QStringLiteral("ID"));
    insert(QStringLiteral("PohybNaUctu"),
        { { "ID", id }, { "DatumCasPohybu", when }, { "TypPohybu", kind }, { "Castka", amount },
            { "Mnozstvi", quantity }, { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo },
            { "DatumNastupu", e.DatumNastupu } });
    return id;
}

// Records a pick-up at terminal T1 as not yet processed and returns its id. The given time serves
// both as the time of the operation and as the time the record was entered. No order is touched,
// so a test that needs a dispensed order has to set that in order().
int TCanteenFixture::pickUp(const TEmployment& e, const QDateTime& when, const QVariant& itemId,
                            const QString& description)
{
    const int id = nextId(QStringLiteral("PuvodniOdber"), QStringLiteral("ID"));
    insert(QStringLiteral("PuvodniOdber"),
        { { "ID", id }, { "DatumCasOperace", when }, { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo },
            { "DatumNastupu", e.DatumNastupu }, { "Terminal", QStringLiteral("T1") }, { "VlozenoManualne", 0 },
            { "Mnozstvi", 1.0 }, { "IDPolozkyJidelnicku", itemId }, { "Popis", description }, { "JeDotovano", 0 },
            { "Zpracovano", 0 }, { "OdberBezObjednavky", 0 }, { "DatumCasVlozeniZaznamu", when } });
    return id;
}

// Adds an accounting period of one month. The argument must be the first day of the month, since
// the end is found by going one month on and one day back: 1 February 2024 ends on 29 February and
// is labelled "2/2024".
void TCanteenFixture::period(const QDate& first, bool closed)
{
    insert(QStringLiteral("Obdobi"),
        { { "aplikace", QStringLiteral("REFEKTA") }, { "pocatekObdobi", first },
            { "konecObdobi", first.addMonths(1).addDays(-1) },
            { "popis", QStringLiteral("%1/%2").arg(first.month()).arg(first.year()) }, { "Uzavreno", closed ? 1 : 0 } });
}

// Fills the prepared database in two stages: all rows and settings inside one transaction, then
// the attendance tables after the commit. The rows are written so that whatever others refer to
// comes first: divisions, meal types, menus, persons, employments, then rules and claims. nextId()
// sees the uncommitted rows because it reads over the same connection.
void TCanteenFixture::seed()
{
    TADOConnection* c = connection();
    c->BeginTrans();
    try {
        // Canteens and price categories.
        insert(QStringLiteral("Rozdeleni"), { { "KodTypuRozdeleni", 8 }, { "Kod", QStringLiteral("J1") },
                                                { "Popis", QStringLiteral("Jídelna Sever") }, { "DatumVytvoreni", kFrom } });
        // J2 is cancelled as of 29 February 2024, just before the seeded March menus, and the seed
        // gives it neither a menu nor members.
        insert(QStringLiteral("Rozdeleni"),
            { { "KodTypuRozdeleni", 8 }, { "Kod", QStringLiteral("J2") }, { "Popis", QStringLiteral("Jídelna Jih") },
                { "DatumVytvoreni", kFrom }, { "DatumZruseni", QDate(2024, 2, 29) } });
        insert(QStringLiteral("Rozdeleni"), { { "KodTypuRozdeleni", 10 }, { "Kod", QStringLiteral("ZAL") },
                                                { "Popis", QStringLiteral("Zálohová") }, { "DatumVytvoreni", kFrom } });
        insert(QStringLiteral("Rozdeleni"), { { "KodTypuRozdeleni", 10 }, { "Kod", QStringLiteral("SRA") },
                                                { "Popis", QStringLiteral("Srážková") }, { "DatumVytvoreni", kFrom } });

        // Daily meal types: code, text, order, subsidy order, exchange ends.
        const struct {
            const char* code;
            const char* text;
            int order;
        } types[] = { { "PO", "Polévka", 1 }, { "OB", "Oběd", 2 }, { "VE", "Večeře", 3 }, { "ZB", "Zboží", 9 } };
        // The codes are plain ASCII, but the texts hold Czech letters in UTF-8; read as Latin-1,
        // each accented letter would turn into two characters. One number serves as both the
        // display order and the subsidy order.
        for (const auto& t : types)
            insert(QStringLiteral("TypDennihoJidla"),
                { { "Kod", QString::fromLatin1(t.code) }, { "Popis", QString::fromUtf8(t.text) }, { "Poradi", t.order },
                    { "poradiProDotaci", t.order }, { "KonecBurzy", 30 }, { "KonecPrimeBurzy", 15 } });

        // A confirmed week of March 2024 and one unconfirmed day at J1.
        for (QDate day(2024, 3, 4); day <= QDate(2024, 3, 8); day = day.addDays(1)) {
            // The loop covers Monday to Friday. Four items a day make 20 items, and the single
            // item of 11 March is the 21st; tests that rely on ids depend on this order of calls.
            menu(QStringLiteral("J1"), day, true);
            item(QStringLiteral("J1"), day, QStringLiteral("PO"), 1, 15);
            item(QStringLiteral("J1"), day, QStringLiteral("OB"), 1, 60);
            item(QStringLiteral("J1"), day, QStringLiteral("OB"), 2, 70);
            item(QStringLiteral("J1"), day, QStringLiteral("VE"), 1, 55);
        }
        menu(QStringLiteral("J1"), QDate(2024, 3, 11), false);
        item(QStringLiteral("J1"), QDate(2024, 3, 11), QStringLiteral("OB"), 1, 60);
        // OB may be ordered from 7 days before until 14:00 of the working day
        // before; Fridays count calendar days.
        for (int weekday = 1; weekday <= 5; ++weekday)
            insert(QStringLiteral("ObjednavaciPravidlo"),
                { { "KodTypuRozdeleni", 8 }, { "Refekta", QStringLiteral("J1") },
                    { "TypDennihoJidla", QStringLiteral("OB") }, { "DenVTydnu", weekday }, { "PocetDnuDopredu", 7 },
                    { "PrvniDenPovolitOd", timeOfDay(6, 0) }, { "PocetDnuNejpozdeji", 1 },
                    { "PosledniDenPovolitDo", timeOfDay(14, 0) }, { "PocitatJenVsedniDny", weekday == 5 ? 0 : 1 },
                    { "PocitatJenDnySJidelnickem", 0 } });

        // Persons and their employments.
        person(kPrepaid.RC, QStringLiteral("Adámek"), QStringLiteral("Adam"));
        person(kBilled.RC, QStringLiteral("Bártová"), QStringLiteral("Bára"));
        person(kEnded.RC, QStringLiteral("Cibulka"), QStringLiteral("Cyril"));
        person(kSecondOld.RC, QStringLiteral("Dvořáková"), QStringLiteral("Dana"));
        employment(kPrepaid);
        employment(kBilled);
        // This employment ends before the seeded menu week, and the next one at the end of 2023,
        // so both are over by March 2024.
        employment(kEnded, QDate(2024, 2, 15));
        employment(kSecondOld, QDate(2023, 12, 31));
        employment(kSecondNew);
        // kSecondOld is left out on purpose of the list and gets no price category below either;
        // only the newer employment of that person has memberships.
        for (const TEmployment* e : { &kPrepaid, &kBilled, &kEnded, &kSecondNew })
            membership(*e, 8, QStringLiteral("J1"), e->DatumNastupu);
        membership(kPrepaid, 10, QStringLiteral("ZAL"), kPrepaid.DatumNastupu);
        membership(kSecondNew, 10, QStringLiteral("ZAL"), kSecondNew.DatumNastupu);
        membership(kBilled, 10, QStringLiteral("SRA"), kBilled.DatumNastupu);
        // The price category ends on the same day as the employment.
        membership(kEnded, 10, QStringLiteral("SRA"), kEnded.DatumNastupu, QDate(2024, 2, 15));

        // ZAL: prepaid, a January and an April version; SRA billed afterwards.
        auto property = [&](const QString& category, const QDate& from, const QVariant& to, int method, int rule) {
            insert(QStringLiteral("VlastnostCenoveKategorie"),
                { { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", category }, { "PlatnostOd", from },
                    { "PlatnostDo", to }, { "ZpusobUctovani", method }, { "ZaokrouhleniVyuctovani", 0 },
                    { "CastkaZaokrouhleni", 1.0 }, { "UctovatJenOdebrane", 0 }, { "MinimalniZustatek", 0.0 },
                    { "PravidloDotace", rule }, { "Omezit_PocetObjDenCelkem", 1 }, { "MaxPocetObjNaDenCelkem", 3 },
                    { "normaJidla", QStringLiteral("N1") } });
        };
        // The two ZAL versions meet without a gap or overlap: 31 March 2024 still belongs to the
        // first and 1 April to the second, which has no end.
        property(QStringLiteral("ZAL"), QDate(2024, 1, 1), QDate(2024, 3, 31), 1, 2);
        property(QStringLiteral("ZAL"), QDate(2024, 4, 1), QVariant(), 1, 2);
        property(QStringLiteral("SRA"), QDate(2020, 1, 1), QVariant(), 0, 1);
        // A subsidy group belongs to a category version through the category code and PlatnostOd,
        // so its date must equal the start of that version. The ids 1 and 2 are fixed because the
        // rules below name them. S1 carries both limits, while S2 switches both off and leaves the
        // maximums out.
        insert(QStringLiteral("DotacniSkupina"),
            { { "ID", 1 }, { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", QStringLiteral("ZAL") },
                { "PlatnostOd", QDate(2024, 1, 1) }, { "kod", QStringLiteral("S1") }, { "omezit_maxPocetDotaci", 1 },
                { "maxPocetDotaciDotacniSkup", 2 }, { "omezit_maxPocetInstanci", 1 }, { "maxPocetInstanciDotSkup", 1 } });
        insert(QStringLiteral("DotacniSkupina"),
            { { "ID", 2 }, { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", QStringLiteral("ZAL") },
                { "PlatnostOd", QDate(2024, 4, 1) }, { "kod", QStringLiteral("S2") }, { "omezit_maxPocetDotaci", 0 },
                { "omezit_maxPocetInstanci", 0 } });
        // Adds the subsidy rule for one meal type in one category version. The kind decides which
        // column receives the value: 1 the fixed price, 2 the subsidy amount, 3 the percentage;
        // the other two get 0. Kind 2 with 25 therefore stores Dotace_Castka 25 and zeros beside
        // it. Any other kind would lose the value. A null group also turns the group limit off.
        auto rule = [&](const QString& category, const QDate& from, const QString& type, int kind, double value,
                        const QVariant& group) {
            insert(QStringLiteral("PravidlaCenoveKategorie"),
                { { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", category }, { "PlatnostOd", from },
                    { "TypDennihoJidla", type }, { "PravidloVypoctuDotace", kind },
                    { "PevnaCenaJidla", kind == 1 ? value : 0.0 }, { "Dotace_Castka", kind == 2 ? value : 0.0 },
                    { "Dotace_Procentni", kind == 3 ? value : 0.0 }, { "Omezit_PocetObjDen", 1 },
                    { "MaxPocetObjNaDen", 2 }, { "Omezit_PocetDot_Skupina", group.isNull() ? 0 : 1 },
                    { "IDDotacniSkup_OmezeniDot", group }, { "TypZobrazeniCenObjednavek", 3 } });
        };
        // In the January version PO and OB share group 1 and so count against the same limits,
        // while VE belongs to no group. The April version has a rule for OB alone, in group 2.
        rule(QStringLiteral("ZAL"), QDate(2024, 1, 1), QStringLiteral("PO"), 2, 5, 1);
        rule(QStringLiteral("ZAL"), QDate(2024, 1, 1), QStringLiteral("OB"), 2, 25, 1);
        rule(QStringLiteral("ZAL"), QDate(2024, 1, 1), QStringLiteral("VE"), 3, 50, QVariant());
        rule(QStringLiteral("ZAL"), QDate(2024, 4, 1), QStringLiteral("OB"), 1, 30, 2);
        rule(QStringLiteral("SRA"), QDate(2020, 1, 1), QStringLiteral("OB"), 1, 40, QVariant());

        // Periods January to April 2024, January closed.
        for (int month = 1; month <= 4; ++month)
            period(QDate(2024, month, 1), month == 1);

        // Claims of the prepaid diner.
        for (QDate day(2024, 3, 4); day <= QDate(2024, 3, 8); day = day.addDays(1))
            insert(QStringLiteral("DenniDotace"),
                { { "RC", kPrepaid.RC }, { "OsobniCislo", kPrepaid.OsobniCislo },
                    { "DatumNastupu", kPrepaid.DatumNastupu }, { "Den", day }, { "narok_PocetDotaci", 1 },
                    { "narok_PocetDotaciUpraveny", 1 }, { "pouzitUpravenyNarok", 0 } });
        // The month is named by its first day, the same form that period() uses for the start of a
        // period. The current and the original count start out equal.
        insert(QStringLiteral("MesicniDotace"),
            { { "RC", kPrepaid.RC }, { "OsobniCislo", kPrepaid.OsobniCislo }, { "DatumNastupu", kPrepaid.DatumNastupu },
                { "obdobi", QDate(2024, 3, 1) }, { "Pocet", 20 }, { "Pocet_Puvodni", 20 }, { "PouzitUpravenyNarok", 0 } });

        // Two dispensing terminals of J1.
        const struct {
            const char* code;
            // Hour and minute, handed to timeOfDay() below: { 10, 30 } becomes 10:30.
            int from[2];
            int to[2];
        } terminals[] = { { "T1", { 11, 0 }, { 13, 0 } }, { "T2", { 10, 30 }, { 12, 0 } } };
        // The two serving windows differ but overlap from 11:00 to 12:00, so a time in that hour
        // fits both terminals, 10:45 only T2 and 12:30 only T1.
        for (const auto& t : terminals) {
            const QString code = QString::fromLatin1(t.code);
            insert(QStringLiteral("Terminal"),
                { { "Kod", code }, { "Popis", QStringLiteral("Výdej ") + code }, { "Driver", QStringLiteral("Zelt_R") },
                    { "KodUrceni", 4 }, { "PouzitKodKarty2", 0 }, { "ZapisovatDoLOGSouboru", 0 },
                    { "GenerovatNastaveniBezCasu", 0 }, { "KodTypuRozdeleni", 8 }, { "KodRozdeleni", QStringLiteral("J1") },
                    { "generovatMaxDnuDopredu", 7 } });
            // Only offer 1 of OB is mapped. Its kodTypuVTerminalu must match the one in the time
            // window below, which is 1 in both rows.
            insert(QStringLiteral("MapovaniJidlaVTerminalu"),
                { { "Terminal", code }, { "TypDennihoJidla", QStringLiteral("OB") }, { "CisloNabidky", 1 },
                    { "kodTypuVTerminalu", 1 }, { "kodVTerminalu", 1 }, { "CisloTlacitkaVTerminalu", 1 } });
            insert(QStringLiteral("CasovaPredvolbaVydeje"),
                { { "Terminal", code }, { "CasOd", timeOfDay(t.from[0], t.from[1]) },
                    { "CasDo", timeOfDay(t.to[0], t.to[1]) }, { "kodTypuVTerminalu", 1 },
                    { "JidelnicekZPredchozihoDne", 0 } });
        }

        // The global settings, as the client stores them.
        TGContainerPtr settings = TGConfigurationContainer::Create();
        settings->currentSetDateTimeDefault(InstallationTimestampKey, DateTimeFromQDateTime(at(QDate(2024, 1, 1), 8, 0)), 0);
        // This store must come before setGlobalBoolean(), which loads the stored container and
        // writes it back. In the reverse order the fresh container would replace the changed one
        // and the switch would be lost.
        TDBPublicBlobVariables::DBStoreCCF(c, kApplicationID, GlobalApplicationSettingsVariable, settings.get(),
            QStringLiteral("Contents of the global application settings"));
        setGlobalBoolean(17, true); // BurzaPovolena

        // Results of the attendance application, which owns these tables.
        const QString text = QStringLiteral("VARCHAR(20)");
        const QString real = m_engine == Engine::SQLite ? QStringLiteral("FLOAT") : QStringLiteral("DOUBLE PRECISION");
        // From here on nothing is left to roll back: if a table below cannot be created, the rows
        // above stay committed and the error is only passed on.
        c->CommitTrans();
        // The two-argument arg() replaces every occurrence of a marker, so a single %2 type serves
        // all three number columns.
        c->Execute(QStringLiteral("CREATE TABLE DenniVysledekVypoctu (RC VARCHAR(15), OsobniCislo VARCHAR(15), "
                                  "DatumNastupu DATE, den DATE, TypCasoveSlozkyMzdy %1, KalendarniDny %2, Hodiny %2, "
                                  "Dny %2)")
                       .arg(text, real));
        c->Execute(QStringLiteral("CREATE TABLE MesicniVysledekVypoctu (RC VARCHAR(15), OsobniCislo VARCHAR(15), "
                                  "DatumNastupu DATE, Mesic DATE, TypCasoveSlozkyMzdy %1, KalendarniDny %2, Hodiny %2, "
                                  "Dny %2)")
                       .arg(text, real));
        // The attendance records, operations, calendar and time components
        // with the columns the attendance overview reads; no rows.
        c->Execute(QStringLiteral("CREATE TABLE OperaceDochazky (Kod %1, Popis VARCHAR(60))").arg(text));
        c->Execute(QStringLiteral("CREATE TABLE TypCasoveSlozkyMzdy (Kod %1, Popis VARCHAR(60))").arg(text));
        c->Execute(QStringLiteral("CREATE TABLE DenniUdajKalendare (Den DATE, TypDne INTEGER)"));
        c->Execute(QStringLiteral("CREATE TABLE PuvodniDochazka (RC VARCHAR(15), OsobniCislo VARCHAR(15), DatumNastupu "
                                  "DATE, DatumCasOperace TIMESTAMP, KodOperace %1)")
                       .arg(text));
        c->Execute(QStringLiteral("CREATE TABLE Dochazka (RC VARCHAR(15), OsobniCislo VARCHAR(15), DatumNastupu DATE, "
                                  "Den DATE, DatumCasPocatku TIMESTAMP, DatumCasUkonceni TIMESTAMP, DeltaPred %2, "
                                  "DeltaZa %2, Operace %1)")
                       .arg(text, real));
    } catch (...) {
        // The transaction may already be committed when a CREATE TABLE fails, hence the check
        // before rolling back.
        if (c->InTransaction())
            c->RollbackTrans();
        // The original exception goes on to the caller, so a half-filled database is not reported
        // as prepared.
        throw;
    }
}

// Changes the stored settings by loading the whole container, letting the callback edit it and
// storing it again. The load matters because the store replaces the complete contents: without it,
// a change of one switch would drop the installation timestamp and all other settings. The
// callback gets a pointer that it must not keep.
template <class Change>
void TCanteenFixture::changeGlobalSettings(Change change)
{
    TGContainerPtr settings = TGConfigurationContainer::Create();
    TDBPublicBlobVariables::DBLoadCCF(connection(), kApplicationID, GlobalApplicationSettingsVariable, settings.get());
    change(settings.get());
    TDBPublicBlobVariables::DBStoreCCF(connection(), kApplicationID, GlobalApplicationSettingsVariable, settings.get(),
        QStringLiteral("Contents of the global application settings"));
}

// The three setters look the index up in the settings table of their own type and refuse an
// unknown index or a setting that is not global before anything is loaded or stored. The error
// call has to throw, since the row is dereferenced right after it.
void TCanteenFixture::setGlobalString(int index, const QString& value)
{
    const TStringSettingRow* row = StringSettingRow(index);
    if (!row || row->scope != assGlobal)
        RaiseSettingIndexError(index, "setGlobalString");
    changeGlobalSettings([&](TGConfigurationContainer* c) {
        // The table's default is handed over with the value. Keys are read as Latin-1, but a
        // default text may hold accented letters and is read as UTF-8.
        c->currentSetStringDefault(QString::fromLatin1(row->key), value, QString::fromUtf8(row->defaultValue));
    });
}

// Also used by seed(), so it must work while the seed's transaction is still open.
void TCanteenFixture::setGlobalBoolean(int index, bool value)
{
    const TBooleanSettingRow* row = BooleanSettingRow(index);
    if (!row || row->scope != assGlobal)
        RaiseSettingIndexError(index, "setGlobalBoolean");
    changeGlobalSettings([&](TGConfigurationContainer* c) {
        c->currentSetBooleanDefault(QString::fromLatin1(row->key), value, row->defaultValue);
    });
}

// Indexes are looked up per type: a number that is valid for a boolean setting says nothing about
// the integer table.
void TCanteenFixture::setGlobalInteger(int index, int value)
{
    const TIntegerSettingRow* row = IntegerSettingRow(index);
    if (!row || row->scope != assGlobal)
        RaiseSettingIndexError(index, "setGlobalInteger");
    changeGlobalSettings([&](TGConfigurationContainer* c) {
        c->currentSetIntegerDefault(QString::fromLatin1(row->key), value, row->defaultValue);
    });
}

} // namespace refektatest
