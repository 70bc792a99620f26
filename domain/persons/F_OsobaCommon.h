#pragma once

#include "frame/ABrTMPForm.h"
#include "frame/ABrowser.h"

class QLabel;
class TADOQuery;

// A nested browser class whose constructor is the factory registered under
// the name in the frame's class registry (which gets the extra data as it
// is handed on); the made form must be a nested browser.
TNestedBrowserClass RegisteredNestedBrowserClass(const QString& className);
// The registered shift form of the name, made with the extra data and put
// into the control.
TAbstractShiftForm* CreateRegisteredShiftForm(
    const QString& className, QWidget* owner, TGConfigurationContainer* ccf, TBrowserExtraData* extra, QWidget* parent);

// What every person form shares: the pages of the division types under
// "Rozdělení" and the refusal of a person without a birth number. The
// membership lists on those pages come from the frame's class registry;
// while their classes are not registered the pages are not listed.
class TOsobaCommonFormular : public TAbstractBrowserTreeMultiPageForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TOsobaCommonFormular")
public:
    TOsobaCommonFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TOsobaCommonFormular() override;

    // The registry names of the membership lists of the division pages.
    static inline const QString AllMembershipsBrowserClass = QStringLiteral("TRozdeleniOsobyBrowser");
    static inline const QString TypeMembershipsShiftFormClass = QStringLiteral("TSForm_RozdeleniOsoby");

    TTabSheet* TabSheetRozdeleni = nullptr;
    // One page serves every division type; its node carries the type's code.
    TTabSheet* TabSheetRozdeleniTyp = nullptr;
    QLabel* L_RozdeleniTyp = nullptr;
    QFrame* PanelRozdeleniTyp = nullptr;

    void beforePostAction() override;

    // The "Rozdělení" entry and one child per active division type that the
    // user may see; null when the membership lists are not registered.
    TTreeViewPageInfo* defineDivisionPages();
    // The data source of the working relation the division pages show.
    virtual TDataSource* workingRelationSource() = 0;
    // Makes or refreshes the membership list of the active division page;
    // false when the active page is not one of them.
    bool divisionPageChange();

    // The division type of the active type page, -1 on another page.
    int currentDivisionType() const { return m_currentType; }

private:
    int m_currentType = -1;
    TBrowserExtraData m_allExtra, m_typeExtra;
};
