#pragma once

// The in-memory model of the ordering screens: the daily meal types that may
// be shown, the confirmed menu of one canteen and day with the order figures
// of one person, and a calendar of days with their menu state and markers of
// the meal types the person ordered. Reads only.

#include "foundation/DateTimeValue.h"
#include "foundation/TObject.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TADOConnection;

enum TStavObjednavani : std::uint8_t {
    OBJEDNAVANI_NELZE = 0,
    OBJEDNAVANI_POVOLENO = 1,
    OBJEDNAVANI_POUZAVERCE = 2,
};

class TInfoTypJidla : public TObject {
public:
    QString Kod;
    QString Popis;
    qint32 Poradi = 0;
    bool ImplicitneZobrazit = false;
    bool ObjednavkyNepovoleny = false;
    qint32 BarvaPozadi = 0;
    qint32 BarvaFont = 0;
    bool Zobrazit = false;
};

// An ordered list owning its items.
template <class T>
class TOwningList {
public:
    int Count() const { return int(m_items.size()); }
    T* Items(int index) const { return m_items[size_t(index)].get(); }
    T* operator[](int index) const { return Items(index); }
    void Clear() { m_items.clear(); }
    T* Add(std::unique_ptr<T> item)
    {
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }

private:
    std::vector<std::unique_ptr<T>> m_items;
};

class TListTypyJidel : public TOwningList<TInfoTypJidla> {
public:
    // Every daily meal type but the goods type, by Poradi.
    void NactiTypyJidel(TADOConnection* Connection);
    // Position of the type of exactly this code, -1 when none.
    int IndexOf(const QString& kod) const;
    TInfoTypJidla* NajdiTypJidla(const QString& kod) const;
};

class TInfoJidelnicku : public TObject {
public:
    qint32 ID = 0;
    TDateTime den = 0;
    QString typDennihoJidla;
    qint32 cisloNabidky = 0;
    QString popisNabidky;
    QString popisNabidky_Jazyk2;
    bool zobrazit = false;
    qint32 maxPocetPorci_A = 0, maxPocetPorci_B = 0, maxPocetPorci_C = 0, maxPocetPorci_D = 0, maxPocetPorci_E = 0;
    TDateTime prijemObjednavek_Od = 0;
    TDateTime prijemObjednavek_Do = 0;
    bool objednavkyNepovoleny = false;
    bool omezit_MaxPocetObjOsoby = false;
    qint32 maxPocetObjOsoby = 0;
    double cenaJidla_A = 0, cenaJidla_B = 0, cenaJidla_C = 0, cenaJidla_D = 0, cenaJidla_E = 0;
    double cenaJidlaDotovana = 0;
    double dotaceJidla = 0;
    bool zobrazitPlnouCenu = false;
    bool zobrazitDotovanouCenu = false;
    qint32 pocetObjednavek_Celkem = 0;
    qint32 pocetVydeju_Celkem = 0;
    qint32 pocetVBurze_Celkem = 0;
    qint32 pocetObjednavek_Osoba = 0;
    qint32 pocetVBurze_Osoba = 0;
    qint32 pocetVBurzePotvrzeno_Osoba = 0;
    qint32 pocetVydanych_Osoba = 0;
    QString poradiVydani;
    TStavObjednavani lzeObjednat = OBJEDNAVANI_NELZE;
    qint32 pocetObjednavek_Osoba_Celkem = 0;
    qint32 pocetObjednavek_Osoba_CelkemZaTypJidla = 0;
    qint32 barvaPozadi = 0;
    qint32 barvaFont = 0;
    qint32 konecBurzy = 0;
    qint32 konecPrimeBurzy = 0;
};

class TListJidelnicek : public TOwningList<TInfoJidelnicku> {
public:
    // The confirmed items of the canteen and day; with a type list only those
    // of the shown types (none shown: none).
    void NactiJidelnicek(TADOConnection* Connection, TDateTime Datum, const QString& Refekta,
        const TListTypyJidel* TypyJidel);
    TInfoJidelnicku* NajdiPolozkuJidelnicku(qint32 ID) const;
    int PocetZobrazenychPolozek() const;
};

class TDenJidelnicku : public TObject {
public:
    TDateTime datum = 0;
    // 0 no menu, 1 a menu not confirmed, 2 a confirmed menu.
    qint32 jidelnicek = 0;
    // "position;background;text" of each meal type ordered, joined by "|".
    QString objednavky;
};

class TListDenJidelnicku : public TOwningList<TDenJidelnicku> {
public:
    TListDenJidelnicku() = default;
    TDenJidelnicku* NajdiDen(TDateTime datum) const;
    void VytvorKalendar(TDateTime obdobiod, TDateTime obdobido);
    // Reads the menu states only when the range or the canteen changed.
    void NactiDnyJidelnicku(TADOConnection* Connection, TDateTime obdobiod, TDateTime obdobido, const QString& Refekta);
    void NactiInfoOObjednavkach(TADOConnection* Connection, const QString& Refekta, const QString& RC,
        const QString& OsobniCislo, TDateTime DatumNastupu);

    TDateTime fObdobiOd = -1;
    TDateTime fObdobiDo = -1;
    QString fNactenaRefekta;
};
