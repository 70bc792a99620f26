#pragma once

// The settlement of meals as the windows and the processing agent start it:
// all open periods, one period for every employment it concerns, or one
// employment. Each employment and period is settled in a transaction of its
// own (TMgr_UctovaniStravy_PracovniPomer), one after another on the caller's
// thread; the errors of one employment do not stop the others.

#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "foundation/DateTimeValue.h"
#include "foundation/TObject.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class TADOConnection;
class TGlobalSettingsReader;
class TVlastnostCenoveKategorie;

class TMgr_UctovaniStravy : public TObject {
public:
    // Loads the global settings of "REFEKTA": a database that has none stored
    // fails here, before anything is written.
    explicit TMgr_UctovaniStravy(TADOConnection* _connection);
    static std::unique_ptr<TMgr_UctovaniStravy> Create(TADOConnection* _connection);
    ~TMgr_UctovaniStravy() override;
    void Destroy() { }

    TADOConnection* connection = nullptr;
    std::unique_ptr<TGlobalSettingsReader> gsReader;
    // Shared by the settlements of one period that follow (set for the run
    // over a period, then cleared): what they read once.
    std::shared_ptr<TMgr_UctovaniStravy_PracovniPomer::TSdilenaData> sdilenaData;

    // Every period from the first open one after the last closed one, oldest
    // first; the months without a period row are checked once beforehand.
    void Vyuctovani_Vse(QStringList& _errList);
    // Every employment the period concerns, in the order of personal numbers.
    // An employment whose settlement fails is left as it was, named in the
    // error list, and the others go on.
    void Vyuctovani_Obdobi(TDateTime _obdobi, QStringList& _errList);
    double Vyuctovani_PracovniPomer(
        const QString& _rc, const QString& _osobniCislo, TDateTime _datumNastupu, QStringList& _errList);
    double Vyuctovani_PracovniPomer_Obdobi(const QString& _rc, const QString& _osobniCislo, TDateTime _datumNastupu,
        TDateTime _obdobi, QStringList& _errList);

    // Months after the last closed period, up to the last period, that have
    // no period row were never settled: each one that holds orders, pick-ups
    // or account movements gets one block naming the number of employments.
    void KontrolaMesicuBezObdobi(QStringList& _errList);

    // What LzeUctovatPP asks of each employment, read for the whole period
    // in four statements: the employments with a price category over the
    // period, and those with movements, pick-ups or orders in it.
    class TUctovanePracovniPomery {
    public:
        TUctovanePracovniPomery(TADOConnection* _connection, TDateTime _obdobi);
        bool LzeUctovatPP(const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu,
            TDateTime DatumUkonceni) const;

    private:
        TDateTime start = 0, next = 0;
        QSet<QString> sKategorii, sAktivitou;
    };

    // Whether the period concerns the employment; DatumUkonceni 0 is none.
    static bool LzeUctovatPP(TADOConnection* _connection, TDateTime _obdobi, const QString& RC,
        const QString& OsobniCislo, TDateTime DatumNastupu, TDateTime DatumUkonceni);
    // Without properties the full price is shown, the subsidised one not.
    static void ZobrazitCeny(const TVlastnostCenoveKategorie* _vlastnostCenoveKategorie,
        const QString& _typDennihoJidla, bool& plnacena, bool& dotovanacena);
    static double Vyuctuj_PracovniPomer(TADOConnection* _connection, const QString& _rc, const QString& _osobniCislo,
        TDateTime _datumNastupu, QStringList& _errList);
    // The period whose first day is the first day of the month of datum.
    static double Vyuctuj_PracovniPomer_Den(TADOConnection* _connection, const QString& _rc,
        const QString& _osobniCislo, TDateTime _datumNastupu, TDateTime datum, QStringList& _errList);

private:
    QString casovaSlozkaProImportDotace() const;
    bool importovatDotaceZKORVA() const;
};
