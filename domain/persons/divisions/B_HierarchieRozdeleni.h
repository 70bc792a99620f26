#pragma once

#include "domain/persons/hierarchy/AHierarchyBrws.h"

#include <QString>

#include <memory>

class QLabel;
class QRadioButton;
class TADOConnection;
class TADOQuery;
class TDBLookupComboBox;

// The setting of the hierarchy list: 0 every division of the type, 1 only
// those under the tree's current division.
inline const QString QF_KteraRozdeleni = QStringLiteral("QF_KteraRozdeleni");

// Whether the closure table of the divisions agrees with their parent links.
bool CheckDivisionHierarchy(TADOConnection* connection);
// Writes the closure table of the divisions anew.
void RegenerateDivisionHierarchy(TADOConnection* connection);

// The datasets of the hierarchy list outlive the base parts, which let go
// of them in their destructors: a virtual base is destroyed last.
class THierarchieRozdeleniQueries {
public:
    virtual ~THierarchieRozdeleniQueries();
    std::unique_ptr<TADOQuery> Q_RozdeleniTree, Q_RozdeleniBrowser;
};

// The divisions of one type: their tree by the parent links on the left,
// the grid on the right, either of all divisions of the type or of those
// under the tree's current one.
class THierarchieRozdeleniBrowser : public TAbstractHierarchyBrowser, public virtual THierarchieRozdeleniQueries {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "THierarchieRozdeleniBrowser")
public:
    THierarchieRozdeleniBrowser(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~THierarchieRozdeleniBrowser() override;

    std::unique_ptr<TADOQuery> QL_TypRozdeleni;
    TDataSource DS_TypRozdeleni;
    QLabel* LabelTypRozdeleni = nullptr;
    TDBLookupComboBox* DBLCB_DruhRozdeleni = nullptr;
    QLabel* LabelZobrazit = nullptr;
    QRadioButton* RB_VsechnaRozdeleni = nullptr;
    QRadioButton* RB_PodrizenaRozdeleni = nullptr;
    QAction* A_RegenerovatHierarchii = nullptr;

    int kodZvolenehoDruhuRozdeleni() const;
    int kteraRozdeleni() const;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    TBrowserFormClass getTreeFormClass() override;
    QString getStaticFilter() override;
    QString getTreeStaticFilter() override;
    void setupHierarchyList(THierarchyList* list) override;
    void CreateHierarchyTree() override;
    void onNewRecordAction() override;

    void DBLCB_DruhRozdeleniClick();
    void RB_KteraRozdeleniClick();
    // Asks first; false when the user said No.
    bool A_RegenerovatHierarchiiExecute();

protected:
    void FormShow() override;

private:
    void treeAfterScroll();
    void treeBeforeOpen();
    void setNewDivisionDefaults(TCustomADODataSet& dataSet);
    bool m_rebuilding = false;
};
