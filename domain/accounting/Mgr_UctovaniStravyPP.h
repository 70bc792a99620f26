#pragma once

// The free procedures of the meal accounting that windows, ordering,
// dispensing and the menu editors share: periods, the price category of an
// employment, accounts, the removal of a pick-up, order counts, ranks and
// limits, the ordering and dispensing windows of a menu item, menu rows,
// day arithmetic and the touch-screen stations' diagnostic file. Each takes
// the connection first and frees its own queries.

#include "foundation/DateTimeValue.h"
#include "foundation/TObject.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <initializer_list>
#include <memory>
#include <vector>

class TADOConnection;
class TADOQuery;
class TCustomADODataSet;
class TVlastnostCenoveKategorie;

// Kinds of account movements; Castka carries the sign.
enum TypPohybu : int {
    TP_ObjednaneJidlo = 1, // ordered meal, negative
    TP_OdebraneZbozi = 2, // goods picked up, negative
    TP_OdebraneJidlo = 3, // menu meal picked up, negative
    TP_Dotace = 11, // subsidy, positive (negative under a fixed price above the full price)
    TP_VkladHotovosti = 21, // cash deposit, positive
    TP_VyberHotovosti = 22, // cash withdrawal, negative
    TP_OpravaHotovosti = 23, // cash correction, either sign
};

// ---- periods (a period is closed when Uzavreno is not 0)
bool JeUzavreneObdobi(TADOConnection* _connection, TDateTime _den);
bool JeUzavreneObdobiVIntervalu(TADOConnection* _connection, TDateTime _od, TDateTime _do);
// The first day of the earliest open period after which no period is
// closed; 0 when there is none.
TDateTime Get_PocatekPrvnihoOtevrenehoObdobi(TADOConnection* _connection);

// ---- price category and subsidy rule kind of an employment
void Get_RozdeleniOsobyKDatu(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    TDateTime _den, TDateTime DatumNastupu, QString& cenovaKategorie);
// 22 (no subsidy) when the employment has no category property on the day.
int Get_PravidloDotace(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    TDateTime DatumNastupu, TDateTime _den);
int Get_PoradiProDotaci_Zbozi(TADOConnection* _connection);

// ---- accounts
TDateTime Get_PosledniObdobiUctu(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    TDateTime DatumNastupu);
double Get_AktualniStavUctu(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    TDateTime DatumNastupu);
void VratUcetStravnikaZaObdobi(TADOConnection* _connection, TDateTime obdobi, const QString& RC,
    const QString& OsobniCislo, TDateTime DatumNastupu, double& castkaStravne, double& castkaDotace,
    double& castkaHotovost, int& pocetNarokuNaDotace);
// Count and sum of Castka of the movements from the start of datumOd to the
// end of datumDo; of one employment when RC and OsobniCislo are given, of
// one kind when typPohybu > 0.
void VratPocetASumuPohybuNaUctu(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    TDateTime DatumNastupu, TDateTime datumOd, TDateTime datumDo, int typPohybu, int& pocet, double& soucet);

// ---- removal of a pick-up, run before the caller deletes the row: its
// archive copy, its orders detached, its movements deleted; all or nothing
// (inside the caller's transaction when one is open).
void ArchivujPuvodniOdber(TADOConnection* _connection, int IDPuvodnihoOdberu, const QString& applicationID,
    const QString& userName);
void ZrusPuvodniOdber(TADOConnection* _connection, int IDPuvodnihoOdberu, const QString& applicationID,
    const QString& userName);

// ---- orders (not cancelled ones; with jenNevydane also not dispensed)
int Get_PocetNevydanychObjednavek_DenTyp(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    bool jenNevydane, const QString& typDennihoJidla, TDateTime den, TDateTime DatumNastupu);
int Get_PocetNevydanychObjednavekPolozky(TADOConnection* _connection, int IDPolozkyJidelnicku, const QString& RC,
    const QString& OsobniCislo, TDateTime DatumNastupu, bool jenNevydane);
int Get_MaxPoradiVydani_DenTyp(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    const QString& typDennihoJidla, const QString& refekta, TDateTime den, TDateTime DatumNastupu);
int Get_MaxPoradiVydani_ProPolozku(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    int IDPolozkyJidelnicku, TDateTime DatumNastupu);

// ---- order limits of the price category (false without a rule or property)
bool KontrolaPoctuObjednavekTypu(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    const QString& typDennihoJidla, TDateTime den, TDateTime DatumNastupu);
bool KontrolaPoctuObjednavekDen(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    TDateTime den, TDateTime DatumNastupu);
bool KontrolaObjednavani(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    QString& message, const TCustomADODataSet& polozkaJidelnicku, TDateTime DatumNastupu);
bool KontrolaObjednavaniPolozky(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    QString& message, int IDPolozkyJidelnicku, TDateTime DatumNastupu);

// ---- windows of a menu item (0 is no bound)
void Get_CasovyRozsahPrijmuObjednavek(TADOConnection* _connection, const QString& _refekta,
    const QString& _typDennihoJidla, TDateTime _datum, TDateTime& _prijemObjednavek_Od,
    TDateTime& _prijemObjednavek_Do);
void Get_CasovyRozsahVydeje(TADOConnection* _connection, int IDPolozkyJidelnicku, TDateTime& od, TDateTime& do_);

// ---- menus and offers
bool ExistujeJidelnicek(TADOConnection* _connection, const QString& refekta, TDateTime den);
bool VlozJidelnicek(TADOConnection* _connection, const QString& refekta, TDateTime den, bool potvrzeno,
    QString& chyba);
int Get_MaxCisloNabidky(TADOConnection* _connection, const QString& refekta, const QString& typDennihoJidla,
    TDateTime den);

// ---- day arithmetic (Monday to Friday are working days; no holidays)
int Get_PocetSvatecnichDnu_VObdobi(TDateTime _datumOd, TDateTime _datumDo);
int Get_PocetPracovnichDnu_VObdobi(TDateTime _datumOd, TDateTime _datumDo);
TDateTime OdectiPracovniDny(int pocet, TDateTime datum);
TDateTime OdectiDnySJidelnickem(TADOConnection* _connection, const QString& refekta, int pocet, TDateTime datum);

// ---- diagnostics of the touch-screen stations
// The switch: the command line's "touchscreendebug" (after '-' or '/', any
// letter case), read once; a program or a test may set it.
bool TouchscreenDebug();
void SetTouchscreenDebug(bool on);
// The file: named after the program with ".debug", in the program's folder,
// or in the user's data folder when the program's folder cannot be written.
// Created for its owner only: the card-wait station writes card codes into it.
QString TouchscreenDebugFileName();
// The program path the file is named after (empty: the running program).
void SetTouchscreenDebugProgramPath(const QString& path);
void ZapisTouchscreenDebug(const QString& text);

// ---- accounting of one employment

// The portions of a pick-up: its quantity rounded to a whole number (an exact
// half goes up), and at least one; an empty quantity, and the 0 that the
// dispensing screen stores, are one portion. The day figures and the
// settlement charge menu pick-ups by it.
int PocetPorciOdberu(const QVariant& mnozstvi);

// The credit rule of a prepaid account, one for the desk and the touch
// station: the balance after the meal, rounded to 0.01 (a half up), may not
// lie below the minimum by more than the tolerance of amounts.
bool ZustatekPostacujeProObjednani(double zustatek, double cenaJidla, double minimalniZustatek);

class TMgr_UctovaniStravy_PracovniPomer : public TObject {
public:
    // _obdobi is the first day of a month.
    TMgr_UctovaniStravy_PracovniPomer(TADOConnection* _connection, bool _importovatDotaceZKORVA,
        const QString& _casovaSlozkaProImportDotace, const QString& _rc, const QString& _osobniCislo,
        TDateTime _datumNastupu, TDateTime _obdobi);
    static std::unique_ptr<TMgr_UctovaniStravy_PracovniPomer> Create(TADOConnection* _connection,
        bool _importovatDotaceZKORVA, const QString& _casovaSlozkaProImportDotace, const QString& _rc,
        const QString& _osobniCislo, TDateTime _datumNastupu, TDateTime _obdobi);
    ~TMgr_UctovaniStravy_PracovniPomer() override;
    // Owns nothing beyond its fields.
    void Destroy() {}

    // What the settlements of many employments of one period read once and
    // share: the properties of each price category for the period (null:
    // the category has none).
    struct TSdilenaData {
        std::map<QString, std::shared_ptr<const TVlastnostCenoveKategorie>> vlastnosti;
        // The price category of each employment for the period, as
        // Get_RozdeleniOsobyKDatu finds it, read for all at once.
        bool kategorieNacteny = false;
        QHash<QString, QString> kategorie;
    };

    // ---- in declaration order
    TADOConnection* connection = nullptr;
    bool importovatDotaceZKORVA = false;
    QString casovaSlozkaProImportDotace;
    QString rc;
    QString osobniCislo;
    TDateTime datumNastupu = 0;
    TDateTime pocatekObdobi = 0;
    TDateTime konecObdobi = 0;
    TDateTime pocatekDalsihoObdobi = 0;
    std::shared_ptr<TSdilenaData> sdilenaData; // none: everything is read for the employment

    // The day's consumption in money: orders not cancelled, menu meals
    // picked up without an order (once per portion) and goods picked up
    // (price times quantity, priced as one line), all priced for the first
    // day of the month.
    void Get_SaldoOdberu_ProDen(TDateTime _den, double& _cenaPlna, double& _cenaSeZapoctenimDotace, double& _dotace);
    // From the account row of the period; 0 without one.
    double Get_Saldo_Uhradit();
    double Get_Saldo_AktualniStav();

    // ---- pricing for an employment (full price, no subsidy without a
    // category or without its properties; other errors pass on)
    static void VypocetCenyJidla_ProPracovniPomer(TADOConnection* _connection, const QString& _rc,
        const QString& _osobniCislo, TDateTime _datumNastupu, TDateTime _obdobi, const QString& _typDennihoJidla,
        double _cenaJidlaPlna, double& cenaJidlaSeZapoctenimDotace, double& dotace);
    static void VypocetCenyJidla_ProKategorii(TADOConnection* _connection, const QString& _cenovaKategorie,
        TDateTime _obdobi, const QString& _typDennihoJidla, double _cenaJidlaPlna,
        double& cenaJidlaSeZapoctenimDotace, double& dotace);
    static void VypocetCenyJidla_ProVlastnostCenoveKategorie(const TVlastnostCenoveKategorie* _vlastnostCenoveKategorie,
        const QString& _typDennihoJidla, double _cenaJidlaPlna, double& cenaJidlaSeZapoctenimDotace,
        double& dotace);
    // The properties of the employment's category for the month of _obdobi,
    // or null (no category, no properties).
    static std::unique_ptr<TVlastnostCenoveKategorie> NactiVlastnostiProPracovniPomer(TADOConnection* _connection,
        const QString& _rc, const QString& _osobniCislo, TDateTime _datumNastupu, TDateTime _obdobi);

    // ---- credit of a prepaid account
    static double Get_MinimalniZustatek_ProPracovniPomer(TADOConnection* _connection, const QString& _rc,
        const QString& _osobniCislo, TDateTime _datumNastupu, TDateTime _obdobi, bool& _jekreditniuctovani);
    static bool JeKreditProObjednaniJidla(TADOConnection* _connection, const QString& _rc,
        const QString& _osobniCislo, TDateTime _datumNastupu, TDateTime _obdobi, const QString& _typDennihoJidla,
        double _cenaJidlaPlna, bool _pocitatDotovanouCenu);

    // ---- settlement
    // Settles the period in one transaction (a savepoint of the caller's):
    // the consumption movements brought in line with the orders and
    // pick-ups, the subsidies, the account row. Failed statements append
    // their blocks to _errList and the run goes on; any other error leaves
    // the period as it was. Returns castka_Celkem of the account row.
    double Proved_Vyuctovani(QStringList& _errList);
    static double Vyuctovani_PracovniPomer_Obdobi(TADOConnection* _connection, bool _importovatDotaceZKORVA,
        const QString& _casovaSlozkaProImportDotace, const QString& _rc, const QString& _osobniCislo,
        TDateTime _datumNastupu, TDateTime _obdobi, QStringList& _errList,
        std::shared_ptr<TSdilenaData> _sdilenaData = {});
    // Every period from the first open one; the result of the last, 0 when
    // none. Months without a period row that hold the employment's orders,
    // pick-ups or movements are reported, one block each.
    static double Vyuctovani_PracovniPomer(TADOConnection* _connection, bool _importovatDotaceZKORVA,
        const QString& _casovaSlozkaProImportDotace, const QString& _rc, const QString& _osobniCislo,
        TDateTime _datumNastupu, QStringList& _errList);

    // One source of consumption movements: an order or a pick-up, and the
    // movements the settlement writes for it (pocet of castka, quantity 1).
    struct TZdrojPohybu {
        int ID = 0;
        int pocet = 1;
        double castka = 0;
        QString popis;
        TDateTime datumCasPohybu = 0;
        int zustava = 0; // movements of the source that stay
    };
    void ZauctujOdbery(bool _uctovatJenOdebrane, QStringList& _errList);
    void ZauctujObjednavky(QStringList& _errList);
    void ZauctujOdberyJidel(bool _jenBezObjednavky, QStringList& _errList);
    void ZauctujOdberyZbozi(QStringList& _errList);
    // Deletes the period's movements of the kind that match no source as the
    // settlement writes it (with the quantity test also a quantity other
    // than 1), counting in each source the ones that stay.
    void SmazNeplatnePohyby(int _typPohybu, const QString& _linkColumn, bool _testMnozstvi,
        std::vector<TZdrojPohybu>& _zdroje, QStringList& _errList);
    void VlozPohybNaUctu(int _typPohybu, const QString& _popisPohybu, const QVariant& _IDObjednavky,
        const QVariant& _IDPuvodnihoOdberu, double _mnozstvi, double _castka, TDateTime _datumCasPohybu,
        QStringList& _errList);
    double ZapisUcetZaObdobi(const TVlastnostCenoveKategorie* _vlastnost, QStringList& _errList);
    // The claims import and the subsidy assignment.
    void importDotaciZKORVA(QStringList& _errList);
    void importMesicnichDotaciZKORVA(QStringList& _errList);
    void PriradDotace(const TVlastnostCenoveKategorie& _vlastnost, QStringList& _errList);

    // Called at the named points of a settlement: "waiting" just before it
    // may wait for the employment's lock, "locked" inside its transaction
    // once it holds it, "retry" when it starts again after a conflict.
    using TSettlementSeam = std::function<void(TMgr_UctovaniStravy_PracovniPomer& settlement, const QString& point)>;
    static void SetSettlementSeam(TSettlementSeam seam);

private:
    double settle(QStringList& _errList);
    void importujNaroky(const std::function<void()>& import, QStringList& _errList);
    void lockEmployment();
    void doplnPohyby(int _typPohybu, const QString& _linkColumn, bool _testMnozstvi, std::vector<TZdrojPohybu>& _zdroje,
        QStringList& _errList);
    bool executeWrite(const QString& sql, const QVariantList& values, QString& error);
    // The settlement's own parameters by name (:RC, :OsobniCislo,
    // :DatumNastupu, :PocatekObdobi, :KonecObdobi, :PocatekDalsiho), others
    // from more.
    using TParams = std::initializer_list<std::pair<const char*, QVariant>>;
    QVariant boundValue(const QString& name, const TParams& more) const;
    std::unique_ptr<TADOQuery> read(const QString& sql, TParams more = {}) const;
    QVariantList boundValues(const QString& sql) const;
    // The next movement's ID inside SQLite's write transaction (0: read it
    // again); any delete of the settlement may lower the largest.
    int nextMovementID = 0;
    // The movements a step writes are collected and go in by a few
    // statements of many rows each, with the IDs one at a time would take.
    struct TSebranyPohyb {
        int typPohybu = 0;
        QString popis;
        QVariant IDObjednavky, IDPuvodnihoOdberu;
        double mnozstvi = 0, castka = 0;
        TDateTime datumCasPohybu = 0;
    };
    bool collectMovements = false;
    std::vector<TSebranyPohyb> collected;
    void zapisSebranePohyby(QStringList& _errList);
};
