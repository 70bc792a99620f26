#pragma once

#include "domain/accounting/ui/PeriodAbstractBrowser.h"
#include "frame/ABrHForm.h"

#include <QString>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QPushButton;
class TDBCheckBox;
class TDBEdit;
class TDBText;
class TField;

// Keeps the look-up query of the closed flag until the browser's base has
// let go of the list's query.
class TPeriodLookupQueries {
public:
    virtual ~TPeriodLookupQueries();

protected:
    std::unique_ptr<TADOQuery> m_anoNe;
};

// The client's list of accounting periods: periods are calendar months
// created one after another, opened and closed here, never deleted.
class TRefektaPeriodBrowser : public TPeriodAbstractBrowser, protected virtual TPeriodLookupQueries {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TRefektaPeriodBrowser")
public:
    static TRefektaPeriodBrowser* createCustom(
        const QString& applicationID, TGConfigurationContainer* settings, const QString& IDParameter, void* extraData);
    ~TRefektaPeriodBrowser() override;

    TADOQuery* Q_AnoNe = nullptr;

    QFrame* ActionPanel = nullptr;
    QAction* A_Otevrit = nullptr; // "&Otevřít"
    QAction* A_Uzavrit = nullptr; // "&Uzavřít"
    QPushButton* B_Otevrit = nullptr;
    QPushButton* B_Uzavrit = nullptr;
    QLabel* L_Vyuctovani = nullptr; // "Vyúčtování", hidden
    QAction* A_Vyuctovat_JednoObdobi = nullptr;
    QAction* A_Vyuctovat_VsechnaObdobi = nullptr;
    QPushButton* B_Vyuctovat_JednoObdobi = nullptr;
    QPushButton* B_Vyuctovat_VsechnaObdobi = nullptr;

    TBrowserFormClass getBrowserFormClass() override;
    int getBrowserFormMode() override { return 2; }
    void newRecord() override;
    void newRecordFromCopy() override { }
    bool deleteRecord() override { return false; }
    void onNewRecordAction() override;

    void Q_ObdobiPocatekObdobiChange(TField& field);
    void Q_ObdobiBeforePost(TCustomADODataSet& dataSet);
    void A_OtevritExecute();
    void A_UzavritExecute();
    void A_Vyuctovat_JednoObdobiExecute();
    void A_Vyuctovat_VsechnaObdobiExecute();

    // "mmmm yyyy" of the regional settings with every word capitalised.
    static QString periodDescription(TDateTime firstDay);

    // Runs between the read of the latest first day and the new row's
    // first day, so that a test can let another client create the period.
    static void setNextPeriodReadSeam(std::function<void()> seam);

protected:
    friend class TAbstractBrowser;
    TRefektaPeriodBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter,
        void* _extraData, const QString& _applicationID);
    void CreateCustom();

private:
    void buildActionPanel();
    bool noPeriodOfApplication();
    bool confirmOtherPeriods(bool earlier, bool closed, const QString& question);
    // Writes the closed flag of the current row; nothing when it holds it.
    void setClosedFlag(bool closed);
    void logPeriod(const QString& format);
};

// The record form of one period; its first day is entered only for a new
// period and its end follows from it.
class TObdobiFormular : public TAbstractBrowserHeaderForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TObdobiFormular")
public:
    TObdobiFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TObdobiFormular() override;

    TDBEdit* DBE_PocatekObdobi = nullptr;
    TDBEdit* DBE_KonecObdobi = nullptr;
    TDBEdit* DBE_Popis = nullptr;
    TDBCheckBox* DBCB_Uzavreno = nullptr;
    TDBText* DBT_Popis = nullptr; // the header

    void adjustActionsAccordingToRights() override;

private:
    void adjustFirstDayEdit();
    int m_stateHandler = -1;
};
