#pragma once

#include "domain/ordering/Mgr_Objednavani.h"
#include "domain/ordering/ui/PrehledTouchListBox.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/AbstractForm.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QPainter;
class TDenJidelnicku;
class TInfoJidelnicku;

// The ordering manager of the ordering form: its questions are touch boxes
// that close by themselves after 10 seconds, an unanswered question being
// "no" and an unanswered choice none.
class TMgr_ObjednavaniRefekta : public TMgr_Objednavani {
public:
    static constexpr int QuestionCloseTime = 10;

    // The application and the logged user come from the data module, the
    // exchange flag from the application setting.
    TMgr_ObjednavaniRefekta(QWidget* AOwner, TADOConnection* _connection, bool _objednavaniPoUzaverce,
        bool _zruseniPoUzaverce, const QString& DBLogSrcDescription);
    ~TMgr_ObjednavaniRefekta() override;

    // The window that owns the dialogs.
    QPointer<QWidget> fOwner;

    bool Question(const QString& Text, bool AnoActive) override;
    int ShowMessage(
        const QString& Text, const QString& caption1, const QString& caption2, const QString& caption3) override;
};

class IScriptEventManager;
class QAction;
class QLabel;
class QPushButton;
class QTimer;
class TADOQuery;
class TPrehledDochazkyFormular;
class TPrehledTouchListBox;
class TObjednavaniForm;
class TDataSource;
class TGConfigurationContainer;

// The menu rows of the ordering form: one item per row, each drawn by the
// form; never scrolled (the form pages it).
class TJidelnicekListBox : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TJidelnicekListBox")
public:
    explicit TJidelnicekListBox(QWidget* parent = nullptr);

    struct TItem {
        QString text;
        TInfoJidelnicku* object = nullptr;
    };
    int ItemHeight = 51;
    TColor Color = RGBColor(255, 255, 255);
    int Count() const { return int(m_items.size()); }
    const TItem& Item(int index) const { return m_items.at(index); }
    void Clear();
    void AddObject(const QString& text, TInfoJidelnicku* object);
    int ItemIndex() const { return m_itemIndex; }
    void setItemIndex(int index);
    // The row's rectangle in the list.
    QRect ItemRect(int index) const;

    std::function<void(int index, const QRect& rect, QPainter& canvas)> OnDrawItem;
    // True when the form handled the key.
    std::function<bool(int key)> OnKeyDown;
    std::function<void()> OnDblClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<TItem> m_items;
    int m_itemIndex = -1;
};

// One week in seven square cells, drawn by the form.
class TCalendarGrid : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCalendarGrid")
public:
    explicit TCalendarGrid(QWidget* parent = nullptr);
    static constexpr int ColCount = 7;
    int DefaultColWidth = 64;
    int DefaultRowHeight = 64;
    // The cell's rectangle (the grid lines lie between the cells).
    QRect CellRect(int col) const;

    std::function<void(int col, const QRect& rect, QPainter& canvas)> OnDrawCell;
    std::function<void(int x, int y)> OnMouseDown;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// The ordering script events of the process ("TObjednavaniForm"): one
// manager shared by every ordering form, its scripts loaded when it was made
// and kept until FreeScriptManager. The variables come from the form it
// points at, none while it points at none.
class TObjednavaniScriptEventManager {
public:
    static constexpr const char* Category = "TObjednavaniForm";
    ~TObjednavaniScriptEventManager();

    QPointer<TObjednavaniForm> fForm;
    // Null while the program has no scripting.
    std::unique_ptr<IScriptEventManager> manager;

    void AddScriptVariables(TGConfigurationContainer& variables);
    // A script's error reaches the caller.
    void executeEvent(const QString& eventCode);

    // The shared manager, made (category registered) on first use.
    static TObjednavaniScriptEventManager* Instance();
    static TObjednavaniScriptEventManager* Existing();
    static void Free();
};

// The screen on which a diner, or an operator for him, orders and cancels
// meals of a canteen day by day, in the touch station's large layout scaled
// to the screen.
class TObjednavaniForm : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TObjednavaniForm")
public:
    // Raises (leaving no hook and no open connection) when the relation or
    // its day cannot be loaded.
    TObjednavaniForm(QWidget* AOwner, TADOConnection* _connection, TGConfigurationContainer* _ccf, const QString& _rc,
        const QString& _osobniCislo, TDateTime _datumNastupu, int _inactivityTime_Sec, int _typVyskyRadku,
        bool _touchscreen);
    ~TObjednavaniForm() override;
    static std::unique_ptr<TObjednavaniForm> CreateCustom(QWidget* AOwner, TADOConnection* _connection,
        TGConfigurationContainer* _ccf, const QString& _rc, const QString& _osobniCislo, TDateTime _datumNastupu,
        int _inactivityTime_Sec, int _typVyskyRadku, bool _touchscreen);

    // ---- fields
    TGConfigurationContainer* ccf = nullptr;
    std::unique_ptr<TMgr_ObjednavaniRefekta> mgr_objednavani;
    // The item of the last order or cancel press by its ID (0: none): a
    // reload of the day frees the items, a card read in a modal wait too.
    int currInfoJidelnicku = 0;
    TInfoJidelnicku* CurrInfoJidelnicku() const;
    int vertResolution = 768;
    double ratio_resize = 1;
    double row_ratio_resize = 1;
    QString rc, osobniCislo;
    TDateTime datumNastupu = 0;
    bool touchscreen = false;
    int pocetZaznamu_Strana_Maximalni = 1;
    int pocetZaznamu_Strana_Aktualni = 1;
    int pocetStran_Jidelnicek = 1;
    int typVyskyRadku = 0;
    int vyskaZaznamuPix = 51;
    int aktStrana_Jidelnicek = 1;
    TDateTime calendarFirstDate = 0;
    int calendarTextHeight = 0;
    int screenHeight = 768;
    int screenWidth = 1024;

    // ---- components
    std::unique_ptr<TADOConnection> Connection;
    std::unique_ptr<TADOQuery> QL_Refekta;
    std::unique_ptr<TADOQuery> QL_Obdobi;
    TPrehledTouchListBox* fInfoListBox = nullptr;
    TPrehledDochazkyFormular* fPrehledDochazky = nullptr;
    QWidget* P_ObdobiTouch = nullptr;
    QLabel* L_ObdobiTouch = nullptr;
    QPushButton* SB_PrehledPrev = nullptr;
    QPushButton* SB_PrehledNext = nullptr;
    QTimer* TimerInactivity = nullptr;
    QWidget* P_VertSpace_Top = nullptr;
    QWidget* P_Top_Main = nullptr;
    QWidget* P_Top_Main768 = nullptr;
    QWidget* P_Top_Main1024 = nullptr;
    QWidget* P_VertSpace_TopMiddle = nullptr;
    QWidget* P_TypyJidel_Datum_Main = nullptr;
    QWidget* P_TypyJidel = nullptr;
    QLabel* L_TypyJidel = nullptr;
    QWidget* P_Calendar = nullptr;
    QLabel* L_VyberDne = nullptr;
    QPushButton* SB_Datum_Zpet = nullptr;
    TCalendarGrid* SG_Calendar = nullptr;
    QPushButton* SB_Datum_Vpred = nullptr;
    QWidget* P_VertSpace_MiddleBottom = nullptr;
    QWidget* P_Objednavani = nullptr;
    QWidget* P_ObjLabels_Main = nullptr;
    QLabel* L_Datum = nullptr;
    QWidget* P_ObjLabels = nullptr;
    QWidget* P_ObjLabels_Cislo = nullptr;
    QWidget* P_ObjLabels_Typ = nullptr;
    QWidget* P_ObjLabels_Jidlo = nullptr;
    QWidget* P_ObjLabels_Objednano = nullptr;
    QWidget* P_ObjLabels_Vydano = nullptr;
    QWidget* P_ObjLabels_CenaDotovana = nullptr;
    QWidget* P_ObjLabels_CenaCelkova = nullptr;
    QWidget* P_Burza = nullptr;
    QWidget* P_PlusMinus_Header = nullptr;
    QLabel* L_Stav_DnesniDen = nullptr;
    QLabel* L_Stav_Saldo = nullptr;
    QWidget* P_Jidelnicek = nullptr;
    TJidelnicekListBox* LB_Jidelnicek = nullptr;
    QWidget* P_PlusMinusButtons = nullptr;
    QWidget* P_PageButtons = nullptr;
    QPushButton* SB_Page_Up = nullptr;
    QPushButton* SB_Page_Down = nullptr;
    QLabel* L_Strana = nullptr;
    QLabel* L_AktualniStrana = nullptr;
    QWidget* P_BottomSpace = nullptr;
    QWidget* P_HorizSpace_Left = nullptr;
    QWidget* P_HorizSpace_Right = nullptr;
    QWidget* P_Prehledy = nullptr;
    // Row buttons by row (index 0 is row 1).
    QList<QPushButton*> plusButtons;
    QList<QPushButton*> minusButtons;
    QList<QPushButton*> typeButtons;
    // The header of each size: name, personal number, canteen and buttons.
    struct THeader {
        QWidget* panel = nullptr;
        QLabel* L_Jmeno = nullptr;
        QLabel* L_OsobniCislo = nullptr;
        QLabel* L_Refekta = nullptr;
        QPushButton* B_Refekta = nullptr;
        QPushButton* B_Objednani = nullptr;
        QPushButton* B_Prehled = nullptr;
        QPushButton* B_Ucet = nullptr;
        QWidget* P_Dochazka = nullptr;
        QPushButton* B_Dochazka = nullptr;
        QPushButton* B_Zavrit = nullptr;
    };
    THeader header768, header1024;
    // Glyphs: 0 order, 1 cancel, 2 offer on the exchange, 3 previous page, 4 next page.
    TImageList IL_PlusMinus_768, IL_PlusMinus_1024, IL_PlusMinus_Min;
    TImageList* plusMinusImages = nullptr;

    QAction* A_VyberRefekty = nullptr;
    QAction* A_Objednavani = nullptr;
    QAction* A_PrehledObjednavek = nullptr;
    QAction* A_Ucet = nullptr;
    QAction* A_Dochazka = nullptr;
    QAction* A_Zavrit = nullptr;
    QAction* A_Datum_Zpet = nullptr;
    QAction* A_Datum_Vpred = nullptr;
    QAction* A_Objednavka_Plus = nullptr;
    QAction* A_Objednavka_Minus = nullptr;
    QAction* A_Page_Up = nullptr;
    QAction* A_Page_Down = nullptr;
    QAction* A_VolbaPoctu = nullptr;
    QAction* A_DatumDown_Long = nullptr;
    QAction* A_DatumUp_Long = nullptr;

    // ---- behaviour
    // The card read while the form is open: another relation switches the
    // form to it (ending any open wait, question or choice without effect),
    // the same one confirms a shown card wait.
    void NactiOsobu(const QString& _rc, const QString& _osobniCislo, TDateTime _datumNastupu);
    static void FreeScriptManager();
    // smer +1 orders, -1 cancels, on the row of the button's Tag.
    void ZmenaObjednavky(QPushButton* button, int smer);
    bool PotvrzeniDalsiObjednavky();
    bool PotvrzeniKartou(bool zruseni, bool burza);
    void ProvedVyuctovani();
    void A_VyberRefektyExecute();
    void A_Objednavka_PlusExecute(QPushButton* button);
    void A_Objednavka_MinusExecute(QPushButton* button);
    void A_PrehledObjednavekExecute();
    void A_UcetExecute();
    void A_DochazkaExecute();
    void A_ObjednavaniExecute();
    void SB_PrehledNextClick();
    void SB_PrehledPrevClick();
    // Tests only: replaces the settlement (the error list it fills goes to
    // the application log); an empty function restores it.
    using TVyuctovaniSeam = std::function<void(TObjednavaniForm& form, QStringList& errList)>;
    static void SetVyuctovaniSeam(TVyuctovaniSeam seam);
    void NactiDataOsoby();
    void ZobrazDen();
    void NactiKalendar(TDateTime prvniDen);
    void NactiJidelnicekDne();
    void ZobrazStavUctu();
    void NastavStrankovani();
    void ZobrazStranu(int p);
    void NastavTlacitkaStranek();
    void NastavTlacitkaRadku();
    void RestartInactivity();
    // The calendar cell's day; null outside the week loaded.
    TDenJidelnicku* DenBunky(int col) const;
    QString DiagnosticName() const { return QStringLiteral("TObjednavaniForm"); }

    void FormShow();
    void FormHide();
    void TimerInactivityTimer();
    void SG_CalendarMouseDown(int x, int y);
    bool LB_JidelnicekKeyDown(int key);
    void TypJidlaButton_Click(QPushButton* button);
    void A_Datum_ZpetExecute();
    void A_Datum_VpredExecute();
    void A_Page_UpExecute();
    void A_Page_DownExecute();
    void A_ZavritExecute();
    void LB_JidelnicekDrawItem(int index, const QRect& rect, QPainter& canvas);
    void SG_CalendarDrawCell(int col, const QRect& rect, QPainter& canvas);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void create(TADOConnection* _connection, TGConfigurationContainer* _ccf, const QString& _rc,
        const QString& _osobniCislo, TDateTime _datumNastupu, int _inactivityTime_Sec, int _typVyskyRadku,
        bool _touchscreen);
    void buildComponents();
    void buildHeader(THeader& h, const QString& suffix);
    void computeLayout();
    void createImages();
    void showRelationInHeaders();
    void showCanteenInHeaders(const QString& popis);
    void connectRowButtons(QPushButton* plus, QPushButton* minus);
    void switchRelation(const QString& _rc, const QString& _osobniCislo, TDateTime _datumNastupu);
    void closeOpenQuestions();
    void ensureOverviewList();
    void openPeriods();
    void loadOverview();
    void showOverview(bool dochazka);
    void showOrdering();
    class TInactivityHook* m_hook = nullptr;
    // Counts the switches of the relation: a press that waited in a modal
    // window ends when the diner changed meanwhile.
    int m_relationGeneration = 0;
    TPrehledTouchListBoxObsah m_overview = prehled_NIC;
};
