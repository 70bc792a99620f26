#pragma once

// The ordering rules of one working relation at one canteen on one day: the
// day's menu with the person's counts and prices, whether an item may be
// ordered, cancelled, offered on or taken from the exchange now, the
// questions after the deadline, and the writing and cancelling of orders.
// The two questions are answered by a subclass (the touch dialogs).

#include "domain/ordering/ListJidelnicek.h"
#include "foundation/DateTimeValue.h"
#include "foundation/TObject.h"

#include <QString>

#include <functional>
#include <memory>

class TADOConnection;
class TVlastnostCenoveKategorie;

class TMgr_Objednavani : public TObject {
public:
    // _objednavaniPoUzaverce: the user may order after the deadline
    // ("TS_OBJ_PO_UZAVERCE"); _zruseniPoUzaverce: may cancel after it
    // ("TS_ZRUS_PO_UZAVERCE"). The application and the user name go into the
    // data-change log and the orders.
    TMgr_Objednavani(TADOConnection* _connection, bool _objednavaniPoUzaverce, bool _zruseniPoUzaverce,
        const QString& DBLogSrcDescription, const QString& applicationID, const QString& userName);
    ~TMgr_Objednavani() override;
    TMgr_Objednavani(const TMgr_Objednavani&) = delete;
    TMgr_Objednavani& operator=(const TMgr_Objednavani&) = delete;

    // ---- fields, in declaration order
    TADOConnection* connection = nullptr;
    bool fObjednavaniPoUzaverce = false;
    bool fZruseniPoUzaverce = false;
    std::unique_ptr<TListJidelnicek> list_Jidelnicek;
    std::unique_ptr<TListDenJidelnicku> list_DnyJidelnicku;
    std::unique_ptr<TListTypyJidel> list_TypyJidel;
    std::unique_ptr<TVlastnostCenoveKategorie> vlastnostCenoveKategorie;
    QString fRefekta;
    TDateTime fAktualniDen = 0;
    QString fRC, fOsobniCislo;
    TDateTime fDatumNastupu = 0;
    TDateTime fDatumUkonceni = 0;
    QString fJmeno;
    TDateTime fAktDatumCas = 0;
    double fSaldo_AktStav = 0;
    TDateTime fObdobi_NacteniAtributu = 0;
    QString fDBLogSrcDescription;
    bool fBurzaPovolena = false;
    QString fApplicationID;
    QString fUzivatel;

    // ---- the two questions
    // A yes/no question; AnoActive makes yes the default.
    virtual bool Question(const QString& Text, bool AnoActive) = 0;
    // Up to three answers: 1, 2 or 3 for the one chosen, anything else for none.
    virtual int ShowMessage(const QString& Text, const QString& caption1, const QString& caption2,
        const QString& caption3) = 0;

    // ---- properties
    TInfoJidelnicku* Polozka(int index) const { return VratPolozku(index); }
    bool ObjednavaniPoUzaverce() const { return fObjednavaniPoUzaverce; }
    void setObjednavaniPoUzaverce(bool value) { fObjednavaniPoUzaverce = value; }
    bool ZruseniPoUzaverce() const { return fZruseniPoUzaverce; }
    void setZruseniPoUzaverce(bool value) { fZruseniPoUzaverce = value; }
    const QString& Refekta() const { return fRefekta; }
    void setRefekta(const QString& value) { fRefekta = value; }
    TDateTime AktualniDen() const { return fAktualniDen; }
    void setAktualniDen(TDateTime value) { fAktualniDen = value; }
    TListTypyJidel* TypyJidel() const { return list_TypyJidel.get(); }
    TListDenJidelnicku* DnyJidelnicku() const { return list_DnyJidelnicku.get(); }
    const QString& RC() const { return fRC; }
    const QString& OsobniCislo() const { return fOsobniCislo; }
    TDateTime DatumNastupu() const { return fDatumNastupu; }
    const QString& Jmeno() const { return fJmeno; }
    TDateTime Obdobi_NacteniAtributu() const { return fObdobi_NacteniAtributu; }
    double Saldo_AktStav() const { return fSaldo_AktStav; }
    TDateTime AktDatumCas() const { return fAktDatumCas; }
    int PocetPolozek() const { return VratPocetPolozek(); }
    int PocetZobrazenychPolozek() const { return VratPocetZobrazenychPolozek(); }
    bool BurzaPovolena() const { return fBurzaPovolena; }
    void setBurzaPovolena(bool value) { fBurzaPovolena = value; }

    // ---- person, time and items
    void VyberOsobu(const QString& ARC, const QString& AOsobniCislo, TDateTime ADatumNastupu);
    void NactiAktualniCas();
    int VratPocetPolozek() const;
    int VratPocetZobrazenychPolozek() const;
    TInfoJidelnicku* VratPolozku(int index) const;
    TInfoJidelnicku* VratPolozkuJidelnicku(int ID) const;

    // ---- accounting attributes
    void Load_VlastnostiUctovani_PP_Obdobi(TDateTime _obdobi);
    bool JeZalohoveUctovani() const;
    double MinimalniZustatek() const;
    void NactiAktualniStavUctu();

    // ---- meal types
    void NactiTypyJidel();
    void ZobrazTypJidla(const QString& typ, bool zobrazit);
    bool ZobrazitTypJidla(const QString& typ) const;
    void NastavZobrazenePolozky();

    // ---- loading
    void Load_CenyPolozekJidelnickuPodlePravidel();
    void Load_PoctyObjednavek();
    void Load_InfoZBurzy();
    void Load_PoctyJidelnicku();
    void RefreshData(bool nacistvse);

    // ---- ordering rules
    bool LimitPoctuObjednavekOsobyDosazen(const TInfoJidelnicku* _infoJidelnicku) const;
    bool PolozkaJidelnicku_OsobaMuzeObjednat(const TInfoJidelnicku* _infoJidelnicku) const;
    TStavObjednavani PolozkaJidelnicku_StavObjednavani(const TInfoJidelnicku* _infoJidelnicku) const;
    TStavObjednavani PolozkaJidelnicku_Lze_Objednat(TInfoJidelnicku* _infoJidelnicku) const;
    TStavObjednavani PolozkaJidelnicku_Lze_Zrusit_Objednani(const TInfoJidelnicku* _infoJidelnicku) const;

    // ---- exchange rules
    bool PolozkaJidelnicku_BurzaPovolena(const TInfoJidelnicku* _infoJidelnicku) const;
    bool PolozkaJidelnicku_Lze_PredatDoBurzy(const TInfoJidelnicku* _infoJidelnicku) const;
    bool PolozkaJidelnicku_Lze_PrevzitZBurzy(const TInfoJidelnicku* _infoJidelnicku) const;

    // ---- presses (burza must be false on entry)
    void OverObjednani(TInfoJidelnicku* _infoJidelnicku, bool& objednavaniOK, bool& burza);
    void OverZruseni(TInfoJidelnicku* _infoJidelnicku, bool& objednavaniOK, bool& burza);

    // ---- changes of the number of orders: all or nothing, inside a
    // caller's transaction through a savepoint
    void ZmenaPoctuObjednanychJidel(TInfoJidelnicku* _currentInfo, int _newPocet);
    void ZmenseniPoctuObjednanychJidel(TInfoJidelnicku* _currentInfo, int puvodniPocet, int _newPocet);
    void ZvyseniPoctuObjednanychJidel(TInfoJidelnicku* _currentInfo, int puvodniPocet, int _newPocet);

    // ---- seams
    // The server's date and time (GetServerDateTime unless a test sets one;
    // an empty function restores it).
    using TServerClock = std::function<TDateTime(TADOConnection&)>;
    static void SetServerClock(TServerClock clock);
    // The server's date and time through that clock; the exchange stamps the
    // taker's order with it too.
    static TDateTime CasServeru(TADOConnection& connection);
    // Called between the read of the orders to cancel and the cancel of each.
    std::function<void(int IDObjednavky)> PredZrusenimObjednavky;
    // Tests only: called with "zacatek" right after a change of the number of
    // orders has begun its transaction, on each attempt.
    using TZmenaSeam = std::function<void(const QString& point)>;
    static void SetZmenaSeam(TZmenaSeam seam);

private:
    // The texts of a press: the exchange question and its default, the first
    // two answers after the deadline, the plain question, the log text.
    struct TTextyStisku {
        QString burza;
        bool burzaAno;
        QString odpoved1, odpoved2, presto, zaznam;
    };
    void rozhodniStisk(TStavObjednavani s, bool& objednavaniOK, bool& burza, const TTextyStisku& texty);
    TStavObjednavani stavObjednavani(const TInfoJidelnicku* item, bool poUzaverce) const;
    bool denVPracovnimPomeru(TDateTime den) const;
    void logRecord(const QString& eventType, const QString& comment);
};
