#pragma once

#include "frame/ABrTMPForm.h"

#include <QStringList>

#include <memory>
#include <vector>

class QLabel;
class QToolButton;
class TADOQuery;
class TDBCheckBox;
class TDBComboBox;
class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;

// The driver libraries of the drivers folder, by the names the Driver column
// keeps: without "lib" and ".so", sorted, no folders or hidden files.
QStringList TerminalDriverNames();

// "Terminál": one terminal with its driver and parameters, and on further
// pages the meal mapping, the dispense time presets and the persons it knows.
class TForm_Terminal : public TAbstractBrowserTreeMultiPageForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_Terminal")
public:
    TForm_Terminal(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TForm_Terminal() override;

    TTabSheet* TabSheetMapovani = nullptr;
    TTabSheet* TabSheetCasyVydeje = nullptr;
    TTabSheet* TabSheetOsoby = nullptr;
    QWidget* PanelMapovani = nullptr;
    QWidget* PanelCasyVydeje = nullptr;
    QWidget* PanelOsoby = nullptr;

    TADOQuery* Q_Urceni = nullptr;
    TADOQuery* Q_Umisteni = nullptr;
    TADOQuery* Q_Refekty = nullptr;
    TDBEdit* DBE_Kod = nullptr;
    TDBEdit* DBE_Popis = nullptr;
    TDBComboBox* DBCB_Driver = nullptr;
    TDBLookupComboBox* DBLCB_Urceni = nullptr;
    TDBLookupComboBox* DBLCB_Umisteni = nullptr;
    QLabel* L_Umisteni = nullptr;
    TDBMemo* DBM_Parametry = nullptr;
    TDBEdit* DBE_NazevPocitace = nullptr;
    TDBCheckBox* DBChB_PouzitKodKarty2 = nullptr;
    TDBCheckBox* DBChB_ZapisovatDoLOGSouboru = nullptr;
    TDBEdit* DBE_LOGSoubor = nullptr;
    TDBEdit* DBE_TextNaTerminalu = nullptr;
    TDBCheckBox* DBChB_GenerovatNastaveniBezCasu = nullptr;
    TDBEdit* DBE_remoteBrokerLineCode = nullptr;
    TDBCheckBox* DBChB_NegenerovatSablony = nullptr;
    TDBLookupComboBox* DBLCB_Refekta = nullptr;
    TDBEdit* DBE_generovatMaxDnuDopredu = nullptr;
    TDBCheckBox* DBChB_PouzitJenPrimarniIDMedia = nullptr;
    QToolButton* B_TestSpojeni = nullptr;

    QAction* A_EditovatParametry = nullptr;
    QAction* A_TestSpojeni = nullptr;
    QAction* A_NastaveniTouchscreenu = nullptr;
    QAction* A_F5 = nullptr;
    QAction* A_Umisteni = nullptr;

    // The drivers the drop-down offers, read when the form is made.
    QStringList drivers;

    void definePages() override;
    void PageControlChange() override;
    void onNewRecordAction() override;
    void beforePostAction() override;

    // Runs the driver's parameter editor over the row's Parametry.
    void A_EditovatParametryExecute();
    // Registers the terminal with its driver, begins a communication as the
    // connection test, asks the driver's report and shows it.
    void A_TestSpojeniExecute();
    void A_NastaveniTouchscreenuExecute();

protected:
    void FormShow() override;
    void FormHide() override;

private:
    QString currentDriver();
    std::unique_ptr<TDataSource> m_urceniSource, m_umisteniSource, m_refektySource;
    std::vector<std::unique_ptr<TBrowserExtraData>> m_extra;
};
