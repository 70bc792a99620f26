#pragma once

#include "domain/persons/hierarchy/AHierarchyBrws.h"
#include "foundation/DateTimeValue.h"
#include "frame/ABrForm.h"

#include <QList>
#include <QString>

#include <memory>

class QCheckBox;
class QComboBox;
class TDateTimePicker;
class QFrame;
class QLabel;
class QRadioButton;
class TADOQuery;


// Keeps the lists' queries until the browsers' bases have let go of them: a
// virtual base is destroyed after every other part of the object.
class THierarchieOsobQueries {
public:
    virtual ~THierarchieOsobQueries();

protected:
    std::unique_ptr<TADOQuery> m_osoba, m_pohlavi, m_narodnost, m_stat, m_okres, m_typOsoby, m_typRozdeleni,
        m_rozdeleni, m_rozdeleniKod, m_strom, m_prehled;
};

// The list of persons with the division tree of one chosen type beside it
// and the fast filters of state, day, division and person type above the
// grid. The fast-filter state lives in the list's settings, so the list
// reopens as it was left.
class THierarchieOsobBrowser : public TAbstractHierarchyBrowser, protected virtual THierarchieOsobQueries {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "THierarchieOsobBrowser")
    friend class TAbstractBrowser;

public:
    ~THierarchieOsobBrowser() override;

    // Keys of the fast-filter state in the settings.
    static inline const QString KeyRadioGroup = QStringLiteral("RadioGroup_ItemIndex");
    static inline const QString KeyKeDni = QStringLiteral("QF_KeDni");
    static inline const QString KeyDen = QStringLiteral("DateTimePickerDen_dateTime");
    static inline const QString KeyAktualniDen = QStringLiteral("CheckBoxAktualniDen_checked");
    static inline const QString KeyJenRozdeleni = QStringLiteral("OmezeniNaJednuSkupinyAktivovano");
    static inline const QString KeyTypRozdeleni = QStringLiteral("KodTypuZvoleneSkupinyProOmezeni");
    static inline const QString KeyRozdeleni = QStringLiteral("KodZvoleneSkupinyProOmezeni");
    static inline const QString KeyJenTypOsoby = QStringLiteral("QF_JenTypOsoby");
    static inline const QString KeyTypOsoby = QStringLiteral("QF_TypOsoby");
    static inline const QString KeyPodrizene = QStringLiteral("CheckBoxPodrizene_checked");
    static inline const QString KeyHierarchie = QStringLiteral("ZobrazitHierarchii");
    // The user data of the tree's item of persons without a division.
    static constexpr int NezarazeniUserData = -1;

    // ---- datasets
    TADOQuery* Q_Osoba = nullptr;
    TADOQuery* Q_Pohlavi = nullptr;
    TADOQuery* Q_Narodnost = nullptr;
    TADOQuery* Q_Stat = nullptr;
    TADOQuery* Q_Okres = nullptr;
    TADOQuery* Q_TypOsoby = nullptr;
    TADOQuery* Q_TypRozdeleni = nullptr;
    TADOQuery* Q_Rozdeleni = nullptr; // by name
    TADOQuery* Q_RozdeleniKod = nullptr; // by code
    TADOQuery* Q_Strom = nullptr; // the tree

    // ---- fast-filter controls
    QFrame* PanelFiltr = nullptr;
    QRadioButton *RB_Vsichni = nullptr, *RB_Aktivni = nullptr, *RB_Neaktivni = nullptr;
    QCheckBox* QF_KeDni = nullptr;
    TDateTimePicker* DateTimePickerDen = nullptr;
    QCheckBox* CheckBoxAktualniDen = nullptr;
    QCheckBox* CB_JenRozdeleni = nullptr;
    QLabel* L_TypRozdeleni = nullptr;
    QComboBox* DBLCB_TypRozdeleni = nullptr;
    QFrame* PanelRozdeleni = nullptr;
    QComboBox* DBLCB_skupina = nullptr;
    QComboBox* DBLCB_skupina_kod = nullptr;
    QCheckBox* QF_JenTypOsoby = nullptr;
    QComboBox* QF_TypOsoby = nullptr;
    QCheckBox* CheckBoxPodrizene = nullptr;
    QCheckBox* CB_Hierarchie = nullptr;
    QAction* A_PregenerovatHierarchii = nullptr;

    // ---- the stored state (defaults applied)
    int radioGroupItemIndex() const;
    bool keDni() const;
    bool aktualniDen() const;
    // Today with "&Akt. den", else the stored day.
    TDateTime referenceDay() const;
    bool jenRozdeleni() const;
    int typRozdeleni() const;
    QString kodRozdeleni() const;
    bool jenTypOsoby() const;
    int typOsoby() const;
    bool vcetnePodrizenych() const;
    bool zobrazitHierarchii() const;
    // Whether the tree shows and its "Nezařazení" item is current.
    bool nezarazeniSelected() const;
    // The code of the tree's current division; empty on the custom item.
    QString selectedTreeDivision() const;

    // ---- overrides
    TCustomADODataSet* getBrowserDataSet() override;
    void initializeBrowser() override;
    TBrowserFormClass getBrowserFormClass() override;
    TBrowserFormClass getTreeFormClass() override;
    QString getStaticFilter() override;
    QString getTreeStaticFilter() override;
    void setSQLFilterParameters(TGConfigurationContainer* container) override;
    void setupHierarchyList(THierarchyList* list) override;
    void AddAdditionalHierarchyItems(THierarchyList* hierarchy) override;

    // ---- handlers
    void FormShow() override;
    void CB_HierarchieClick();
    void HierarchyTreeViewChangeHandler(QTreeWidgetItem* node);
    void DBLCB_TypRozdeleniClick();
    void DBLCB_skupinaClick();
    void DBLCB_skupina_kodClick();
    void RadioGroupClick();
    void QF_KeDniClick();
    void DateTimePickerDenChange();
    void CheckBoxAktualniDenClick();
    void CB_JenRozdeleniClick();
    void QF_JenTypOsobyClick();
    void QF_TypOsobyClick();
    void CheckBoxPodrizeneClick();
    void A_PregenerovatHierarchiiExecute();
    // The hierarchy check before the tree opens: a table that disagrees with
    // the divisions is regenerated after the question.
    void checkHierarchyTable();
    static void regenerateHierarchyTable(TADOConnection* connection);
    static bool hierarchyTableConsistent(TADOConnection* connection);

protected:
    THierarchieOsobBrowser(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    void CreateCustom();

    TGConfigurationContainer* state() const;
    // The SQL literal of a day in the data module's date form.
    QString dateSQL(TDateTime day) const;
    QString periodFirstSQL() const;
    QString periodLastSQL() const;
    TDateTime periodFirstDay() const;
    TDateTime periodLastDay() const;
    // The division code that restricts the list: the tree's node, or the
    // stored code with "Jen rozdělení"; empty for none.
    QString restrictingDivision() const;
    // Fills the division combos from their queries for the stored type.
    void reloadDivisionCombos();
    void setComboCode(QComboBox* combo, const QVariant& code);
    void updateDayControls();
    void ensureTreeWidth();
    void refilter();
    // Whether the controls are being set from the stored state.
    bool m_loading = false;

    void guardedHandler(void (THierarchieOsobBrowser::*handler)());

private:
    void buildQueries();
    void buildFastFilterPanel();
    void addPersistentFields();
    bool m_initialized = false;
    QList<TADOQuery*> m_lookups;
    bool m_hierarchyDeclined = false;
};
