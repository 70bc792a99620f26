#pragma once

#include "domain/persons/divisions/F_Rozdeleni.h"
#include "frame/ABMPForm.h"

#include <QColor>
#include <QString>
#include <QVariant>

#include <array>
#include <memory>

class QLabel;
class QWidget;
class TADOQuery;
class TCodeListLookups;
class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;
class TDBText;

// Canteen codes go into columns of ten characters (terminals, ordering
// rules, menus), while a division's code may be longer.
inline constexpr int DelkaKoduRefekty = 10;

// The ordering rules of one weekday: when ordering opens and closes, counted
// in days before dispensing and a time of day.
struct TRadekObjednavacihoPravidla {
    int denVTydnu = 0; // 1 Monday ... 7 Sunday
    std::unique_ptr<TADOQuery> dataSet;
    std::unique_ptr<TDataSource> dataSource;
    QLabel* L_Den = nullptr;
    TDBEdit *DBE_PocetDnuDopredu = nullptr, *DBE_PrvniDenPovolitOd = nullptr, *DBE_PocetDnuNejpozdeji = nullptr,
            *DBE_PosledniDenPovolitDo = nullptr;
    TDBCheckBox *DBCB_PocitatJenVsedniDny = nullptr, *DBCB_PocitatJenDnySJidelnickem = nullptr;
};

// The record form of a canteen: its record page with the address, its
// members, the terminals that serve it and its ordering rules for each daily
// meal type and weekday.
class TFormMP_Refekta : public TAbstractBrowserMultiPageForm, public TDivisionRecordRows {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFormMP_Refekta")
public:
    TFormMP_Refekta(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TFormMP_Refekta() override;

    static inline const QColor BarvaSPravidlem { 196, 255, 196 };
    static inline const QColor BarvaBezPravidla { 255, 138, 138 };

    // ---- record page
    // The rows from the code to the state are a division's.
    TDBText* DBText_Popis = nullptr;
    TCodeListLookups* lookups = nullptr;

    // ---- further pages
    TTabSheet *TabSheetClenove = nullptr, *TabSheetTerminaly = nullptr, *TabSheetPravidla = nullptr;
    QWidget* PanelClenove = nullptr;
    QWidget* PanelTerminaly = nullptr;

    // ---- ordering rules
    std::unique_ptr<TADOQuery> QL_TypDennihoJidla;
    TDataSource DS_TypDennihoJidla;
    TDBLookupComboBox* DBLCB_TypDennihoJidla = nullptr;
    std::array<TRadekObjednavacihoPravidla, 7> pravidla;
    QAction *A_Post_ObjPravidla = nullptr, *A_Cancel_ObjPravidla = nullptr;

    // ---- overrides of the record form
    void postCurrentRecord() override;
    void cancelCurrentRecord() override;
    void adjustActionsAccordingToRights() override;
    void afterScrollAction() override;
    void newRecordFromCopy() override;
    void PageControlChange() override;

    // The members editor of the members page.
    virtual TShiftFormClass membersShiftFormClass();
    // The terminal list of the terminals page, by its class name in the
    // frame's class registry; empty while no library registered it.
    virtual TNestedBrowserClass terminalBrowserClass();

    // ---- address look-ups
    bool MestoLookup();
    bool ObecLookup();
    bool StatLookup();

    // ---- ordering rules
    // The daily meal type whose rules the page shows; empty when none is chosen.
    QString zvolenyTypDennihoJidla() const;
    void nactiPravidla();
    // Posts the weekdays being edited in weekday order; a refused weekday
    // stops the post with its message, the weekdays before it stay posted.
    void zapisPravidla();
    void zrusPravidla();
    void zavriPravidla();
    void DBLCB_TypDennihoJidlaClick();
    void aktualizujVikendy();
    void aktualizujBarvy();
    void A_Post_ObjPravidlaExecute() { zapisPravidla(); }
    void A_Cancel_ObjPravidlaExecute() { zrusPravidla(); }

protected:
    void FormShow() override;
    void FormHide() override;

private:
    void buildRecordPage();
    void buildTerminalsPage();
    void buildRulesPage();
    void ruleStateChanged(TDataSource& source);
    void newRule(TRadekObjednavacihoPravidla& row);

    QWidget* m_lastPage = nullptr;
    // The type whose rules are loaded, so that a refused change of the type
    // can show it again.
    QVariant m_typNactenychPravidel;
    TBrowserExtraData m_terminalExtra;
};
