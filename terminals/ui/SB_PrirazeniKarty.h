#pragma once

#include "frame/AShiftBrws.h"

#include <memory>

class QButtonGroup;
class QRadioButton;
class TADOQuery;

// The holders of one medium over time, the right side of the card's
// two-list editor: the medium's assignments with their working relations.
// The dates and the primary flag are edited in the grid under the rules of
// assignments, which the post checks; a medium is returned here.
class TCSBI_PrirazeniKarty : public TAbstractNestedShiftBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSBI_PrirazeniKarty")
public:
    TCSBI_PrirazeniKarty(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData,
        const TBrowserFormClass& _browserFormClass);
    ~TCSBI_PrirazeniKarty() override;

    // The list's class reference: the frame's construction, then the
    // actions this list does not offer hidden.
    static TShiftBrowserClass shiftBrowserClass();

    TADOQuery* ADOQuery = nullptr;
    TADOQuery* Q_AnoNe = nullptr;
    QButtonGroup* RadioGroup = nullptr;
    QRadioButton* RB_Vsechny = nullptr;
    QRadioButton* RB_JenPrirazene = nullptr;
    QAction* A_VraceniKarty = nullptr;
    QAction* A_VymenaKarty = nullptr;
    QAction* A_ZapsatZmeny = nullptr;
    QAction* A_ZrusSmeny = nullptr;

    // 0 every assignment, 1 only those not returned by today.
    int RadioGroupItemIndex() const;
    void setRadioGroupItemIndex(int index);

    // True, after a warning, while the master medium has an assignment
    // valid now: it cannot be given to anybody else.
    bool JePrirazenaNejakaKarta();

    TCustomADODataSet* getBrowserDataSet() override;
    void createDBGridColumns() override;
    QString getStaticFilter() override;
    void beforePostAction() override;

    void RadioGroupClick();
    void A_VraceniKartyExecute();
    void A_ZapsatZmenyExecute();
    void A_ZrusSmenyExecute();
    void updateActions();

    // The medium the list belongs to.
    TCustomADODataSet* masterMedium() const;
    QString masterKod() const;

private:
    void hideUnofferedActions();

    std::unique_ptr<TADOQuery> m_query, m_anoNe;
    TDataSource* m_master = nullptr;
    int m_stateHandler = -1;
    int m_dataHandler = -1;
};
