#pragma once

// The canteen fixture of the domain tests: a fresh database of the client
// (RefektaTestDatabase) seeded with a small canteen world, and builders for
// the rows a test adds.
//
// The seed:
// - canteens J1 and J2 (J2 ended on 29 February 2024); daily meal types PO,
//   OB, VE and the goods type ZB;
// - at J1 the confirmed menus of 4 to 8 March 2024 (PO 1, OB 1, OB 2, VE 1
//   each day) and the unconfirmed menu of 11 March (OB 1); ordering rules of
//   OB for Monday to Friday;
// - employments: kPrepaid (category ZAL), kBilled (category SRA), kEnded
//   (ended 15 February 2024), and kSecondOld/kSecondNew, two employments of
//   one person;
// - categories ZAL (prepaid, versions from 1 January and 1 April 2024, rules
//   per meal type, subsidy groups 1 and 2) and SRA (billed afterwards);
// - periods January to April 2024, January closed; daily claims of kPrepaid
//   for 4 to 8 March and its monthly claim of March;
// - terminals T1 and T2 of J1 with their meal mapping and the dispensing
//   presets 11:00-13:00 and 10:30-12:00;
// - the global application settings: the installation time of 1 January
//   2024 and the order exchange allowed, every other setting at its default;
// - the attendance application's tables that are only read (results,
//   records, operations, calendar, time components), empty.

#include "domain/testing/RefektaTestDatabase.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

namespace refektatest {

struct TEmployment {
    QString RC, OsobniCislo;
    QDate DatumNastupu;
};

inline const TEmployment kPrepaid { QStringLiteral("7001011111"), QStringLiteral("101"), QDate(2020, 1, 1) };
inline const TEmployment kBilled { QStringLiteral("7502022222"), QStringLiteral("102"), QDate(2021, 5, 1) };
inline const TEmployment kEnded { QStringLiteral("6003033333"), QStringLiteral("103"), QDate(2019, 1, 1) };
inline const TEmployment kSecondOld { QStringLiteral("8004044444"), QStringLiteral("104"), QDate(2018, 1, 1) };
inline const TEmployment kSecondNew { QStringLiteral("8004044444"), QStringLiteral("105"), QDate(2024, 1, 1) };

using TRow = std::vector<std::pair<QString, QVariant>>;

// The employment's entry day as a date-time.
TDateTime entryOf(const TEmployment& e);
// The message of the exception that f raises; "none" when it raises none.
QString failureOf(const std::function<void()>& f);

class TCanteenFixture {
public:
    explicit TCanteenFixture(Engine engine);

    // The seeded database; null when the engine is absent (the test is then
    // skipped, or failed with CI=true).
    TADOConnection* createOrSkip(const char* file, int line);
    TADOConnection* connection() const { return m_db.connection(); }
    TRefektaTestDatabase& database() { return m_db; }

    // ---- builders (values are bound; QDate for days, QDateTime for times)
    void insert(const QString& table, const TRow& row);
    void person(const QString& rc, const QString& surname, const QString& name);
    void employment(const TEmployment& e, const QVariant& end = {});
    void membership(const TEmployment& e, int type, const QString& division, const QDate& from,
                    const QVariant& to = {});
    void menu(const QString& canteen, const QDate& day, bool confirmed);
    // The item's ID (largest + 1).
    int item(const QString& canteen, const QDate& day, const QString& type, int offer, double price = 50);
    // The order's ID; its rank is the next of the employment's for the
    // item's canteen, day and type.
    int order(const TEmployment& e, int itemId, const QVariant& cancelled = {}, const QVariant& dispensed = {});
    int movement(const TEmployment& e, int kind, double amount, const QVariant& quantity, const QDateTime& when);
    int pickUp(const TEmployment& e, const QDateTime& when, const QVariant& itemId = {},
               const QString& description = QString());
    void period(const QDate& first, bool closed);
    // One global application setting by the client's index, stored with the
    // client's key and default, so a value equal to the default removes it.
    void setGlobalString(int index, const QString& value);
    void setGlobalBoolean(int index, bool value);
    void setGlobalInteger(int index, int value);

    // The ID of the item of J1 of the day, type and offer; -1 when none.
    int itemAt(const QDate& day, const QString& type, int offer);

    // The first free value of an integer key.
    int nextId(const QString& table, const QString& column);

private:
    void seed();
    template <class Change>
    void changeGlobalSettings(Change change);
    Engine m_engine;
    TRefektaTestDatabase m_db;
};

} // namespace refektatest
