#pragma once

// The subsidies of a period: the meals of one employment as candidates, in
// the order that decides every limit (day, the meal type's order for
// subsidies, the movement's ID), the walk that gives them their subsidies
// under the category's rules and limits, and the subsidies per claimed day.
// The walk and the claimed days take no database: the settlement reads the
// inputs and writes what they give.

#include "foundation/DateTimeValue.h"
#include "foundation/TObject.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TADOConnection;
class TVlastnostCenoveKategorie;

// One meal of the period as a candidate for a subsidy.
class TPohybNaUctu : public TObject {
public:
    int ID = 0; // the consumption movement's ID
    TDateTime datumCasPohybu = 0;
    TDateTime den = 0; // the day the meal belongs to (date only)
    int typPohybu = 0;
    double castka = 0; // the money of the meal, positive
    double mnozstvi = 0;
    QString typDennihoJidla;
    QString popisPohybu;
    QString IDObjednavky; // the movement's links, empty when null
    QString IDPuvodnihoOdberu;
};

class TListPohyby : public TObject {
public:
    // Appends the employment's candidates of the period: ordered meals and
    // menu meals picked up (by their menu day), and subsidised goods (by
    // the time of their movement, under the daily meal type "ZB").
    void BuildList_PohybyNaUctu_ProDotaci_VsechnyOdbery(TADOConnection* connection, const QString& rc,
        const QString& osobniCislo, TDateTime DatumNastupu, TDateTime pocatekObdobi, TDateTime konecObdobi);
    // The sum of castka of the candidates of that day.
    double SumaOdberuProDen(TDateTime den) const;

    int Count() const { return int(items.size()); }
    TPohybNaUctu* Items(int index) const { return items[size_t(index)].get(); }
    TPohybNaUctu* Add();

    std::vector<std::unique_ptr<TPohybNaUctu>> items;
};

// What the walk gives: a subsidy for a candidate (zapocitana: it counts
// against the period's limit; a meal that joins a group instance does not),
// and a subsidy group that a rule names but the category does not have (the
// candidate gets nothing).
using TDotaceKandidata = std::function<void(const TPohybNaUctu& kandidat, double dotace, bool zapocitana)>;
using TChybejiciSkupina = std::function<void(const QString& skupina, const QString& typDennihoJidla)>;

// The meal walk over the candidates in their order. limit counts the
// subsidies that count against the period (0: no subsidy at all).
// narokovaneDny, when given, holds each claimed day as often as it is
// claimed (strict daily claims); a counted subsidy takes one entry of its
// day. A failed write is the sink's matter: the walk goes on as if it had
// been written.
void ProjdiJidlaProDotace(const TListPohyby& kandidati, const TVlastnostCenoveKategorie& vlastnost, int limit,
    const std::vector<QDate>* narokovaneDny, const TDotaceKandidata& dotace, const TChybejiciSkupina& chybi);

// One claimed day of the kind that subsidises days, not meals.
struct TNarokovanyDen {
    QDate den;
    int pocet = 0; // the adjusted claim count
    double spotreba = 0; // the day's consumption, positive: minus the day's movements of kinds 1 to 3
};
// The subsidy movement of a claimed day.
struct TDotaceDne {
    QDate den;
    double mnozstvi = 0;
    double castka = 0;
};
// The subsidies of the claimed days in their order; strict: capped by the
// daily maximum and the percentage of the day's consumption, quantity 1.
std::vector<TDotaceDne> DotaceZaNarokovaneDny(
    const TVlastnostCenoveKategorie& vlastnost, const std::vector<TNarokovanyDen>& dny);
