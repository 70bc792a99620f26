#pragma once

// The meal plans: the list and the record form of one plan, whose grid of
// cycle days and meal types switches the plan's items on and off.

#include "frame/ABMPForm.h"
#include "frame/ACSBrws.h"
#include "frame/CCSBrws.h"
#include "platform/data/DataSet.h"

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;
class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;
class TDBText;

// "Stravovací plán".
class TStravovaciPlanFormular : public TAbstractBrowserMultiPageForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TStravovaciPlanFormular")
public:
    TStravovaciPlanFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TStravovaciPlanFormular() override;

    // Edits the current row of Q in edit mode.
    static void EditujPlan(QWidget* AOwner, TGConfigurationContainer* ACcf, TCustomADODataSet* Q);
    // A new individual plan described by popis, edited at once; its Id, or 0
    // when the user cancelled it.
    static int NovyIndividualniPlan(QWidget* AOwner, const QString& popis, TGConfigurationContainer* ACcf);

    void postCurrentRecord() override;
    void afterPostAction() override;
    // Lays the grid out for the record's kind and period and shows its items.
    void rebuildGrid();
    // Switches offer 1 of the column's meal type on the row's day on or off.
    void DataGridDblClick(int row, int column);
    void B_DaleClick();

    std::unique_ptr<TADOQuery> QL_TypPlanu, Q_PolozkyPlanu, Q_TypyJidel;
    std::unique_ptr<TDataSource> DS_TypPlanu;
    TDBText* DBT_Popis = nullptr;
    TDBEdit *DBE_Popis = nullptr, *DBE_Perioda = nullptr;
    TDBLookupComboBox* DBC_Typ = nullptr;
    TDBCheckBox* DBC_Individualni = nullptr;
    QLabel* L_PeriodaInfo = nullptr;
    QTableWidget* DataGrid = nullptr;
    QPushButton* B_Dale = nullptr;
    int loadedPlanId = 0; // the plan whose items the grid shows

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void RunGuardedAction(const std::function<void()>& fn);
    void recordChanged();
    void showGridOrDale();
    int planId() const;
    int m_dataHandler = -1, m_stateHandler = -1;
};

// "Stravovací plány".
class TStravovaciPlanBrowser : public TAbstractClientServerBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TStravovaciPlanBrowser")
public:
    TStravovaciPlanBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
};
