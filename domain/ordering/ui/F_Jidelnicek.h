#pragma once

#include "domain/ordering/ui/JidelnicekOwner.h"
#include "foundation/DateTimeValue.h"
#include "frame/ANMForm.h"

#include <QColor>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVariant>

#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class TDateTimePicker;
class QFrame;
class QLabel;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class TADOQuery;
class TCustomADODataSet;
class TDataSource;
class TDBCheckBox;
class TDBEdit;
class TDBGrid;
class TDBLookupComboBox;
class TAbstractNestedBrowser;
struct TDBGridDrawCellRequest;

// One day of the editor's month calendar: its date and the state of the
// chosen canteen's menu that day (0 none, 1 not confirmed, 2 confirmed).
class TJidelnicekKalendarBunka {
public:
    explicit TJidelnicekKalendarBunka(TDateTime d)
        : datum(d)
    {
    }
    TDateTime datum;
    int typJidelnicku = 0;
};

class TForm_Jidelnicek;

// The month calendar of the editor: a header row with the weekday names and
// six weeks from the Monday on or before the first of the month, drawn by
// hand from the cell objects.
class TJidelnicekKalendar : public QTableWidget {
    Q_OBJECT
public:
    explicit TJidelnicekKalendar(TForm_Jidelnicek* editor, QWidget* parent);

    // The cell object of a day cell; null for the header row.
    TJidelnicekKalendarBunka* bunka(int row, int column) const;
    // The cell of a day shown, or (-1, -1).
    QPoint cellOf(TDateTime day) const;

    std::vector<std::unique_ptr<TJidelnicekKalendarBunka>> bunky;
    TForm_Jidelnicek* editor;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

class TJidelnicekKalendarDelegate : public QStyledItemDelegate {
public:
    explicit TJidelnicekKalendarDelegate(TJidelnicekKalendar* calendar);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TJidelnicekKalendar* m_calendar;
};

// The menu editor: the menu of one canteen for one day, with its month
// calendar, the header and its confirmation, the item list drawn by hand
// and the detail panel of the current item, and in creation mode the pages
// from which items are taken.
class TForm_Jidelnicek : public TAbstractNonModalForm, public IJidelnicekOwner {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_Jidelnicek")
public:
    TForm_Jidelnicek(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData = nullptr);
    ~TForm_Jidelnicek() override;

    // The chosen canteen's code; empty when none.
    QString refekta() const override;
    TDateTime datum() const;

    // ---- the steps
    void NastavDatum(TDateTime den);
    void ZobrazJidelnicek();
    void NactiPolozky(int ID = 0);
    void NactiKalendar();
    void VytvoritJidelnicek();
    void PosunPolozku(bool dolu);
    void UkoncitObjednavani();
    void PridatPolozku();
    void SmazatPolozku();
    void UlozitPolozku();
    void StornoPolozky();
    // Chooses another canteen (as the look-up does).
    void VyberRefektu(const QString& kod);
    // The calendar cell clicked: a day cell chooses its day.
    void KalendarClick(int row, int column);
    void MesicPosun(int months);
    // A goods item chosen in either goods look-up.
    void ZboziVybrano(TDBLookupComboBox* box);
    // Entering the description edit.
    void PopisEnter();

    // ---- filling the menu from the creation-mode pages
    // Inserts one item of the edited canteen and day: the next free number
    // for a negative cislo, the type's flag for nepovoleny -1, the order
    // window of the rules, prices from the source row (price A falling back
    // to the type's). Returns the new item's ID; raises on failure.
    int VlozPolozkuJidelnicku(const QString& typ, const QString& popis, int omezit, int nepovoleny, int cislo,
        TCustomADODataSet* zdrojCen, const QString& popisVTerminalu, const QString& popisJazyk2,
        const QVariant& maxPocetObjOsoby = QVariant());
    bool DragDrop_CeleJidlo(QObject* Sender, QObject* Source, bool vzdypridatnovoupolozku);
    bool DragDrop_CeleJidlo_DBGridPolozky(QObject* Sender, QObject* Source, int X, int Y);
    bool DragDrop_ChodyJidelPredplneni_DBGridPolozky(QObject* Sender, QObject* Source);
    bool DragDrop_PolozkaJidelnicku_DenniKopie(QObject* Sender, QObject* Source);
    bool DragDrop_PolozkaJidelnicku_Sablona(QObject* Sender, QObject* Source);
    // Copies one item of another day onto the edited day; its new ID.
    int KopirujPolozku(TCustomADODataSet& polozka);
    void KopieJinehoDne_PridatCelyDen();
    void VytvoreniSablony();
    // A drag over the item grid is taken from any grid; a drop goes to the
    // handler whose browser owns the dragged grid (position in the grid's
    // viewport).
    bool DBGridPolozkyDragOver(QObject* Source) const;
    void DBGridPolozkyDragDrop(QObject* Source, const QPoint& position);
    // The grid of a page's browser; null while the browser does not exist.
    QWidget* browserGrid(TAbstractNestedBrowser* browser) const;
    // The browser's current row when Source is its grid and it has one.
    TCustomADODataSet* droppedRow(TAbstractNestedBrowser* browser, QObject* Source) const;

    // Whether the menu of the chosen canteen and day exists, is confirmed.
    bool jidelnicekExistuje() const { return m_existuje; }
    bool jidelnicekPotvrzen() const { return m_potvrzen; }

    // The second line of an item's description cell as (label, value)
    // pairs: "Max: " only above 0, "Cena: ", "Obj: " with the window.
    struct TPopisCast {
        QString label, value;
    };
    static QList<TPopisCast> PopisPolozkyDetail(const TDBGridDrawCellRequest& request);
    void DBGridPolozkyDrawColumnCell(const TDBGridDrawCellRequest& request);
    // The description column takes the width left over.
    void UpravSirkuPopisu();

    // ---- state
    TDateTime currCalendarMonth = 0;
    QString Poloha_TypJidla;
    int Poloha_CisloNabidky = 0;
    bool KopirovatPopisDoPopisTerminalu = false;
    TAbstractNestedBrowser* bw_CeleJidlo = nullptr;
    TAbstractNestedBrowser* bw_ChodJidla = nullptr;
    TAbstractNestedBrowser* bw_Jidelnicek_Sablony = nullptr;
    TAbstractNestedBrowser* bw_Jidelnicek_DenniKopie = nullptr;

    // ---- data
    std::unique_ptr<TADOQuery> Q_Refekta, Q_TypyJidel, Q_TypyJidelPolozky, Q_Jidelnicek, Q_Polozky, Q_Zbozi_Popis,
        Q_Zbozi_Kod;
    std::unique_ptr<TDataSource> DS_Refekta, DS_TypyJidel, DS_TypyJidelPolozky, DS_Polozky, DS_Zbozi_Popis,
        DS_Zbozi_Kod;

    // ---- controls
    TDBLookupComboBox* DBLCB_Refekta = nullptr;
    QToolButton* SB_RezimTvorby = nullptr;
    QLabel* LabelMesic = nullptr;
    QLabel* LabelDenVTydnu = nullptr;
    TDateTimePicker* DTP_Datum = nullptr;
    TJidelnicekKalendar* SG_Kalendar = nullptr;
    QLabel* LabelStavJidelnicku = nullptr;
    QPushButton* B_Potvrzeni = nullptr;
    QPushButton* B_SmazatJidelnicek = nullptr;
    QStackedWidget* StackJidelnicek = nullptr;
    QWidget* PanelNeexistuje = nullptr;
    QLabel* LabelNeexistuje = nullptr;
    QLabel* LabelPoznamka1 = nullptr;
    QLabel* LabelPoznamka2 = nullptr;
    QPushButton* B_VytvoritJidelnicek = nullptr;
    QWidget* PanelJidelnicek = nullptr;
    QSplitter* SplitterJidelnicek = nullptr;
    QWidget* PanelRezimTvorby = nullptr;
    QTabWidget* PageControlRezimTvorby = nullptr;
    // The page widgets in their order and the host of each page's browser.
    QWidget* TabSheet[4] = {};
    QWidget* PanelBrowser[4] = {};
    QLabel* LabelPage[4] = {};
    QCheckBox* CB_JenTypJidla = nullptr;
    TDBLookupComboBox* DBLCB_TypJidla_Filter = nullptr;
    TDBGrid* DBGridPolozky = nullptr;
    QFrame* PanelDetail = nullptr;
    TDBEdit* DBEdit_ObjednavkyOd = nullptr;
    TDBEdit* DBEdit_ObjednavkyDo = nullptr;
    TDBEdit* DBEdit_CisloNabidky = nullptr;
    TDBEdit* DBEdit_Popis = nullptr;
    TDBLookupComboBox* DBLCB_Typ = nullptr;
    TDBEdit* DBEdit_PopisVTerminalu = nullptr;
    TDBEdit* DBEdit_PopisJazyk2 = nullptr;
    TDBCheckBox* DBCB_ObjednavkyNepovoleny = nullptr;
    TDBCheckBox* DBCB_OmezitMaxPocet = nullptr;
    TDBEdit* DBEdit_MaxPocetObjOsoby = nullptr;
    QLabel* LabelMaxPocet[5] = {};
    TDBEdit* DBEdit_MaxPocetPorci[5] = {};
    QLabel* LabelCena[5] = {};
    TDBEdit* DBEdit_Cena[5] = {};
    TDBLookupComboBox* DBLCB_Zbozi_Popis = nullptr;
    TDBLookupComboBox* DBLCB_Zbozi_Kod = nullptr;
    TDBEdit* DBEdit_SkladoveMnozstvi = nullptr;
    QPushButton* B_Ulozit = nullptr;
    QPushButton* B_Storno = nullptr;
    QToolButton* B_PosunDolu = nullptr;
    QToolButton* B_PosunNahoru = nullptr;
    QToolButton* B_Set_DatumObjednavkyDo = nullptr;

    // ---- actions
    QAction *A_VytvoritJidelnicek = nullptr, *A_PotvrzeniJidelnicku = nullptr, *A_ZruseniPotvrzeniJidelnicku = nullptr,
            *A_SmazatJidelnicek = nullptr, *A_OpravitCasy = nullptr, *A_HromadnePredplneni = nullptr,
            *A_PridatPolozku = nullptr, *A_SmazatPolozku = nullptr, *A_Polozka_Ulozit = nullptr,
            *A_Polozka_Storno = nullptr, *A_PosunPolozky_Dolu1 = nullptr, *A_PosunPolozky_Nahoru1 = nullptr,
            *A_Set_DatumObjednavkyDo = nullptr, *A_Obnovit = nullptr, *A_DatumDown_Short = nullptr,
            *A_DatumUp_Short = nullptr, *A_DatumDown_Long = nullptr, *A_DatumUp_Long = nullptr, *A_Month_Down = nullptr,
            *A_Month_Up = nullptr;
    QAction *A_CeleJidlo_Pridat = nullptr, *A_TypJidla_Pridat = nullptr, *A_KopieSablony = nullptr,
            *A_VytvoreniSablony = nullptr, *A_KopieJinehoDne_Pridat = nullptr,
            *A_KopieJinehoDne_PridatCelyDen = nullptr;

    // The page's source browser, made on its first show.
    TAbstractNestedBrowser* ZajistiBrowser(int page);

    // The colours of the calendar and the state label.
    static QColor BarvaNepotvrzen() { return QColor(88, 111, 150); }
    static QColor BarvaPotvrzen() { return QColor(0, 64, 128); }

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void buildActions();
    void connectAll();
    void otevriRefekty(TDateTime den);
    void otevriPolozky();
    void polozkyAfterOpen();
    void enableActions();
    void applyPortionNorms();
    // Drops an unsaved edit of the current item.
    void zahodEditaci();
    // Posts the edited item; a new one gets its ID with the insert.
    void postPolozky();
    // Runs a bulk dialog or a prefill, then reloads calendar and menu whatever it did.
    template <class F> void bulk(F dialog);
    void zmenaStranky(int page);
    // The characters of the description the terminal text holds.
    int terminalLength() const;
    TGConfigurationContainer* podkontext(const QString& name) const;

    bool m_existuje = false;
    bool m_potvrzen = false;
    bool m_opened = false;
    bool m_loading = false;
    TDateTime m_den = 0;
    QString m_refekta;
};
