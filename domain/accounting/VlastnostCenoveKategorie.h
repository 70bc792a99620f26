#pragma once

// The properties of one price category on one day: its accounting rules,
// its rule per daily meal type and its subsidy groups, loaded once and read
// by ordering and the settlement; and the price and subsidy of a meal.

#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/TObject.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

class TADOConnection;

REFEKTA_DECLARE_EXCEPTION(T_VlastnostCenoveKategorieNeexistuje_Exception, Exception)

// The rule of the category for one daily meal type.
class TPravidlaCenoveKategorie : public TObject {
public:
    int pravidloVypoctuDotace = 0;
    double pevnaCenaJidla = 0;
    double dotace_Castka = 0;
    double dotace_Procentni = 0;
    bool omezit_PocetObjDen = false;
    int maxPocetObjNaDen = 0;
    bool omezit_PocetDotDen = false;
    int maxPocetDotNaDen = 0;
    bool omezit_PocetDot_Skupina = false;
    QString IDDotacniSkup_OmezeniDot;
    int typZobrazeniCenObjednavek = 0;
    QString typDennihoJidla_DotaceAno;
    QString idDotacniSkup_DotaceAno;
    QString typDennihoJidla_DotaceNe;
    QString idDotacniSkup_DotaceNe;
};

// One subsidy group of the category.
class TDotacniSkupina : public TObject {
public:
    bool omezit_maxPocetDotaci = false;
    int maxPocetDotaciDotacniSkup = 0;
    bool omezit_maxPocetInstanci = false;
    int maxPocetInstanciDotSkup = 0;
};

class TVlastnostCenoveKategorie : public TObject {
public:
    template <class T>
    using TOwnedList = std::vector<std::pair<QString, std::unique_ptr<T>>>;

    // Loads the property valid on _obdobi (or the earliest one starting later
    // in that month), its rules and the category's groups. No such property:
    // T_VlastnostCenoveKategorieNeexistuje_Exception; database errors pass on.
    TVlastnostCenoveKategorie(TADOConnection* _connection, const QString& _cenovaKategorie, TDateTime _obdobi);
    // Properties filled in memory, without a connection.
    TVlastnostCenoveKategorie() = default;
    static std::unique_ptr<TVlastnostCenoveKategorie> Load(TADOConnection* _connection,
        const QString& _cenovaKategorie, TDateTime _obdobi);
    ~TVlastnostCenoveKategorie() override;
    // Frees the rules and groups; the destructor does it too.
    void Destroy();

    // ---- in declaration order
    TADOConnection* connection = nullptr;
    QString cenovaKategorie;
    TDateTime obdobi = 0;
    int zpusobUctovani = 0;
    int zpusobZaokrouhleni = 0;
    double castkaZaokrouhleni = 0;
    bool uctovatJenOdebrane = false;
    double minimalniZustatek = 0;
    int pravidloDotace = 0;
    double denDotace_Castka = 0;
    bool denDotace_Striktne = false;
    bool omezit_PocetDotDenCelkem = false;
    int maxPocetDotNaDenCelkem = 0;
    double maximalniDenniDotace = 0;
    double maximalniProcentoDotace = 0;
    bool omezit_PocetObjDenCelkem = false;
    int maxPocetObjNaDenCelkem = 0;
    QString normaJidla;
    TOwnedList<TPravidlaCenoveKategorie> list_pravidlaTypuJidel;
    TOwnedList<TDotacniSkupina> list_dotacniSkupiny;

    // The rule of the meal type (trimmed, any letter case; the first match),
    // or null.
    TPravidlaCenoveKategorie* Get_PravidlaCenoveKategorie_TypJidla(const QString& typDennihoJidla) const;
    TPravidlaCenoveKategorie* pravidlaCenoveKategorie_TypJidla(const QString& typDennihoJidla) const
    {
        return Get_PravidlaCenoveKategorie_TypJidla(typDennihoJidla);
    }
    // The group of that ID (any letter case), or null.
    TDotacniSkupina* Get_DotacniSkupina(const QString& _kod) const;
    TDotacniSkupina* dotacniSkupina(const QString& _kod) const { return Get_DotacniSkupina(_kod); }

    // The cap of one day's subsidies for a day whose consumption is castka;
    // 1e10 when nothing caps it.
    double MaximalniDenniDotaceProCastku(double castka) const;

    // Price and subsidy of a full price under one rule. The subsidy of the
    // subsidy rules (2 and 3) stays within 0 and the full price, so that price
    // and subsidy always make up the full price; a fixed price (1) above the
    // full price keeps its negative subsidy.
    static void VypocetCen_PodlePravidlaDotace(const TPravidlaCenoveKategorie* _pravidlaCenoveKategorie,
        double _cenaJidlaPlna, double& cenaJidlaSeZapoctenimDotace, double& dotace);
    // Price and subsidy of a meal of the meal type for this category.
    void VypocetCenyJidla(const QString& _typDennihoJidla, double _cenaJidlaPlna,
        double& cenaJidlaSeZapoctenimDotace, double& dotace) const;
    // Which prices the ordering screens show for the meal type.
    void ZobrazitCeny(const QString& _typDennihoJidla, bool& plnacena, bool& dotovanacena) const;

private:
    void loadRules(TDateTime platnostOd);
    void loadGroups();
};
