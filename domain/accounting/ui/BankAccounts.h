#pragma once

// Bank accounts of organisations and employees, and the dated history of
// how a working relation's meal charges are paid.

#include "frame/ABrHForm.h"
#include "frame/ACSBrws.h"
#include "frame/ANestBrw.h"
#include "frame/CCSBrws.h"
#include "platform/data/DataSet.h"

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QRadioButton;
class TADOConnection;
class TCodeListLookups;
class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;

// The account list's select: every column of the account with the owner's
// name; Oracle gets the old outer-join form.
QString BankovniUctySelect(bool oracle);

// Posts an inserted account with the next free SerioveCislo (a number taken
// by another writer meanwhile is skipped); other states post as they are.
void PostBankovniUcet(TCustomADODataSet& account);

// The list of bank accounts.
class TCSB_BankovniUcty : public TAbstractClientServerBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_BankovniUcty")
public:
    TCSB_BankovniUcty(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSB_BankovniUcty() override;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    void createDataSetFields() override;
    void createDBGridColumns() override;
    QString getStaticFilter() override;
    void initializeBrowser() override;
    void afterPostAction() override;
    void postCurrentRecord() override;

    // "Všechny účty", "Účty organizací", "Účty zaměstnanců".
    int filterIndex() const;
    void setFilterIndex(int index);

    QRadioButton* RB_Vsechny = nullptr;
    QRadioButton* RB_Organizace = nullptr;
    QRadioButton* RB_Zamestnanci = nullptr;

private:
    void radioClicked(int index);
};

// One bank account.
class TForm_BankovniUcty : public TAbstractBrowserHeaderForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_BankovniUcty")
public:
    TForm_BankovniUcty(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TForm_BankovniUcty() override;

    bool BankaLookup();
    bool KonstantniSymbolLookup();
    bool OsobaLookup();
    void ZrusitPrirazeniClick();
    // Leaving "Číslo účtu" or "IBAN": a failed check warns, the text stays.
    void CisloUctuExit();
    void IBANExit();
    void EnableControls();
    void postCurrentRecord() override;

    std::unique_ptr<TADOQuery> Q_Banka, Q_KonstantniSymbol, Q_TypUctu, Q_Osoba, Q_Mena, Q_OsobaList;
    std::unique_ptr<TDataSource> DS_Banka, DS_KonstantniSymbol, DS_TypUctu, DS_Osoba, DS_Mena;
    QLabel* HeaderText = nullptr;
    TDBEdit* DBEditJmenoUctu = nullptr;
    TDBEdit* DBEditCisloUctu = nullptr;
    TDBLookupComboBox* DBLookupComboBoxBanka = nullptr;
    TDBLookupComboBox* DBLookupComboBoxTypUctu = nullptr;
    TDBLookupComboBox* DBLookupComboBoxKonstantniSymbol = nullptr;
    TDBEdit* DBEditVariabilniSymbol = nullptr;
    TDBEdit* DBEditSpecifickySymbol = nullptr;
    TDBEdit* DBEditRC = nullptr;
    TDBEdit* DBEditTitul = nullptr;
    TDBEdit* DBEditJmeno = nullptr;
    TDBEdit* DBEditPrijmeni = nullptr;
    QPushButton* B_ZrusitPrirazeni = nullptr;
    TDBCheckBox* DBCheckBoxZahranicni = nullptr;
    TDBEdit* DBEditIBAN = nullptr;
    TDBLookupComboBox* DBLookupComboBoxMena = nullptr;
    QLabel *LabelBanka = nullptr, *LabelKonstantniSymbol = nullptr, *LabelRC = nullptr, *LabelTitul = nullptr,
           *LabelJmeno = nullptr, *LabelPrijmeni = nullptr, *LabelIBAN = nullptr, *LabelMena = nullptr;
    TCodeListLookups* Lookups = nullptr;

protected:
    void FormShow() override;
    void FormHide() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_dataHandler = -1;
};

// The payment methods of one working relation, a dated chain edited in the
// list itself.
class TPlatbaStravnehoBrowser : public TAbstractNestedBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TPlatbaStravnehoBrowser")
public:
    TPlatbaStravnehoBrowser(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TPlatbaStravnehoBrowser() override;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override { return {}; }
    bool onlyOriginalOrder() override { return true; }
    void createDataSetFields() override;
    void createDBGridColumns() override;
    void initializeBrowser() override;
    void afterScrollAction() override;
    void onNewRecordAction() override;
    void beforePostAction() override;
    void afterPostAction() override;
    void beforeDeleteAction() override;
    void afterDeleteAction() override;
    void newRecord() override;

    // "Naplnit dle bydliště"; false when no residence is valid today.
    bool NaplnitDleBydliste();
    bool UcetLookup();
    bool MestoLookup();
    void ZpusobPlatbyChanged();
    void updateControls();

    // Stands in for the chain update, so that tests can make it fail.
    static void setChainUpdateSeam(std::function<void(const QString& sql)> seam);

    bool newRecordInserted = false;
    TDateTime maxPlatnostOd = 0;
    QAction* A_NaplnitDleBydliste = nullptr;
    std::unique_ptr<TADOQuery> Q_ZpusobPlatby, Q_Ucty, Q_KonstantniSymbol, Q_Banka, Q_TypUctu, Q_Osoba;
    std::unique_ptr<TDataSource> DS_ZpusobPlatby, DS_Ucty;
    TDBLookupComboBox* DBLookupComboBoxZpusobPlatby = nullptr;
    TDBLookupComboBox* DBLookupComboBoxUcet = nullptr;
    QFrame* PanelBankovniUcet = nullptr;
    QLabel* LabelCisloUctu = nullptr;
    QLabel* LabelKodBanky = nullptr;
    QLabel* LabelSymboly = nullptr;
    TDBEdit* DBEditAdresat = nullptr;
    TDBEdit* DBEditUlice = nullptr;
    TDBEdit* DBEditMesto = nullptr;
    TDBEdit* DBEditPSC = nullptr;
    QLabel* LabelPoznamka = nullptr;
    QLabel *LabelUcet = nullptr, *LabelMesto = nullptr, *LabelPSC = nullptr;
    TCodeListLookups* Lookups = nullptr;

private:
    QVariantList relationKey() const;
    void runChainUpdate(const QString& sql, const QVariantList& values, const QString& failure);
    void reopenOn(const QVariant& platnostOd);
    void openLists();
    bool m_addressFillAvailable = false;
    bool m_transaction = false;
    QVariant m_deletedPlatnostOd;
};
