#pragma once

// Meal plans: the orders that the plans assigned to an employment generate
// for a range of days, from the menus of the plans' canteens, leaving out
// the meal types the diner has already ordered.

#include "foundation/DateTimeValue.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class TADOConnection;
class TADOQuery;
class TCustomADODataSet;

// The days from `from` to `to` (both inclusive) on which the item with the
// 1-based day index falls in the cycle of a plan of kind `typ` (0 two weeks
// anchored on the Monday of the week holding 4 January of from's year, 1
// `perioda` weeks anchored on the Monday of the assignment's week, 2
// `perioda` days anchored on the assignment's first day). An index outside
// the cycle falls on no day. Raises for an unknown kind and, for kinds 1 and
// 2, for a period that is not positive.
QList<QDate> StravovaciPlanDnyPolozky(int typ, int perioda, const QDate& platnostOd, const QDate& from,
    const QDate& to, int indexDne);

class TStravovaciPlan {
public:
    // Keeps the connection and loads the plan from the current row of
    // Q_Plan, a row of the assignment joined to its plan.
    TStravovaciPlan(TADOConnection* AConnection, TCustomADODataSet& Q_Plan);
    ~TStravovaciPlan();
    TStravovaciPlan(const TStravovaciPlan&) = delete;
    TStravovaciPlan& operator=(const TStravovaciPlan&) = delete;

    void Load(TCustomADODataSet& Q_Plan);
    // The plan's orders for one employment and the days datumod..datumdo,
    // stamped with the given order time and user.
    void VygenerujObjednavky(const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu,
        TDateTime datumod, TDateTime datumdo);
    // The orders of every plan assigned to the employment for the days
    // datumod..datumdo: all of them or, on a failure, none (a savepoint of a
    // caller's transaction). The order time is the server's, read once.
    static void VygenerujObjednavkyOsoby(TADOConnection* Connection, const QString& RC, const QString& OsobniCislo,
        TDateTime DatumNastupu, TDateTime datumod, TDateTime datumdo, const QString& uzivatel);

    void GenerujObjednavky();
    void GenerujObjednavkyProPolozku();
    void VlozObjednavkuNaDen(TDateTime p);
    // The menu item of the plan's canteen; 0 when there is none.
    int NajdiPolozkuJidelnicku(TDateTime datum, const QString& TypJidla, int CisloNabidky);

    // Tests only: called before each order is inserted, with its number
    // within the run of one employment (1 for the first).
    static void SetInsertSeamForTests(std::function<void(int)> seam);

    TADOConnection* fConnection = nullptr;
    int fId = 0;
    int fTyp = 0;
    int fPerioda = 0;
    bool fPeriodaZadana = false;
    TDateTime fPlatnostOd = 0, fPlatnostDo = 0;
    QString fKodRefekty;

    // The run's employment, range and stamps.
    QString fRC, fOsobniCislo, fUzivatel;
    TDateTime fDatumNastupu = 0, fOd = 0, fDo = 0, fDatumCasObjednani = 0;
    int* fPocetVlozenych = nullptr; // the employment's inserts so far, for the seam

    TADOQuery& Q_Polozky();
    TADOQuery& Q_Objednavky();
    TADOQuery& Q_PolozkyJidelnicku();

private:
    std::unique_ptr<TADOQuery> m_polozky, m_objednavky, m_polozkyJidelnicku;
};
