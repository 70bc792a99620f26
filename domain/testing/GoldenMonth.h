#pragma once

// The hand-written settlement of March 2024 for four employments
// (domain/accounting/tests/golden/settlement-march-2024.txt) laid into a
// canteen fixture, with what the settlement must leave; and the readers that
// compare a settled month with it.

#include "domain/testing/CanteenFixture.h"

#include <QMap>
#include <QStringList>

#include <map>

namespace refektatest {

struct TGoldenMonth {
    QDate month;
    // "A" to "D".
    std::map<QString, const TEmployment*> employments;
    // Labels of the orders and pick-ups by ID, for the links of movements.
    QMap<int, QString> orders, pickUps;
    // Per employment: the month's movements as movementText gives them,
    // sorted; the account row as accountRow gives it.
    QMap<QString, QStringList> movements;
    QMap<QString, QString> rows;
    // The error list of the four settlements in the order A, B, C, D.
    QStringList blocks;
};

// Adds the month's data to the fixture's database (it must hold the seed).
TGoldenMonth LoadGoldenMonth(TCanteenFixture& f);

// The employment's movements of the month, "kind|amount|quantity|at|link|
// description", links by the labels given, sorted; IDs left out.
QStringList MonthMovements(TADOConnection* c, const TEmployment& e, const QDate& month,
    const QMap<int, QString>& orders = {}, const QMap<int, QString>& pickUps = {});
// The account row "method|celkem|dotace|uhradit|claims|odebrano|dotovano|
// nedotovano|vklady|vybery|suma|stav"; "none" without one.
QString AccountRow(TADOConnection* c, const TEmployment& e, const QDate& period);

} // namespace refektatest
