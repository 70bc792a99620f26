/*
 * Declares the list windows and record forms for the payment code lists. A browser class supplies
 * a query, the grid columns and the class of the form that edits one row; the frame calls these
 * overrides. A form class owns the queries behind its combo boxes and keeps plain pointers to its
 * controls. The bank form differs in having pages, one of which hosts a nested browser of export
 * formats that works on the bank's current record. List queries must be created before the look-up
 * fields that read them.
 */
#pragma once

// The code lists of the organisation's payments: company accounts, banks
// with the export formats each accepts, and constant symbols.

#include "frame/ABMPForm.h"
#include "frame/ABrForm.h"
#include "frame/ABrHForm.h"
#include "frame/ACSBrws.h"
#include "frame/ANestBrw.h"
#include "frame/CCSBrws.h"

#include <memory>

class QLabel;
class QPushButton;
class TADOQuery;
class TCodeListLookups;
class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;

// The list of the company's accounts.
class TFiremniUcetBrowser : public TAbstractClientServerBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFiremniUcetBrowser")
public:
    TFiremniUcetBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TFiremniUcetBrowser() override;

    // Creates the query on the first call and returns the same one afterwards. It also sets the
    // two list pointers below, so it has to come before createDataSetFields.
    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    void createDataSetFields() override;
    void createDBGridColumns() override;

    // Plain pointers to lists added to the browser's query; null until getBrowserDataSet has run.
    // They are not to be deleted through these members.
    TADOQuery* AnoNeList = nullptr;
    TADOQuery* BankaList = nullptr;
};

// One company account.
class TFiremniUcetFormular : public TAbstractBrowserHeaderForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFiremniUcetFormular")
public:
    TFiremniUcetFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    // Defined in the source file, because the unique_ptr members need the complete TADOQuery type
    // to delete it and only its name is declared here.
    ~TFiremniUcetFormular() override;

    // "Volba bankovního ústavu" and "Volba měny".
    bool BankaLookup();
    // Fills the record's mena with the ISO code of the chosen currency.
    bool MenaLookup();

    // Keep the queries declared ahead of the data sources: the constructor passes the raw query
    // pointers on, and reverse destruction then removes the data sources first.
    std::unique_ptr<TADOQuery> Q_Banka, Q_Mena;
    std::unique_ptr<TDataSource> DS_Banka, DS_Mena;
    QLabel* HeaderText = nullptr;
    TDBEdit* DBEditKod = nullptr;
    TDBEdit* DBEditCisloUctu = nullptr;
    TDBLookupComboBox* DBLookupComboBoxBanka = nullptr;
    QLabel* LabelBanka = nullptr;
    TDBEdit* DBEditPopis = nullptr;
    TDBLookupComboBox* DBLookupComboBoxMena = nullptr;
    QLabel* LabelMena = nullptr;
    TDBEdit* DBEditIBAN = nullptr;
    TDBEdit* DBEditSWIFT = nullptr;
    TDBEdit* DBEditSerioveCisloFM = nullptr;
    TDBCheckBox* DBCheckBoxHotovostniUcet = nullptr;
    TCodeListLookups* Lookups = nullptr;

protected:
    void FormShow() override;
    void FormHide() override;

private:
    void refreshHeader();
    // Id of the data change handler, needed to remove it in the destructor; -1 until the
    // constructor has registered one.
    int m_headerHandler = -1;
};

// A bank, with the export formats it accepts on a page of their own.
class TBankaFormular : public TAbstractBrowserMultiPageForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TBankaFormular")
public:
    TBankaFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    // Destroys the nested browser itself, before m_nestedExtra, which that browser was given by
    // address.
    ~TBankaFormular() override;

    // The town look-up of "Město" and "PSČ": fills only those two.
    bool MestoLookup();
    // "Internet": opens the bank's web address.
    void InternetClick();

    TTabSheet* TabSheetPouzityExport = nullptr;
    TDBEdit* DBEditKod = nullptr;
    TDBEdit* DBEditNazev = nullptr;
    TDBEdit* DBEditUdeleniLicence = nullptr;
    TDBEdit* DBEditOdebraniLicence = nullptr;
    TDBEdit* DBEditBANIS = nullptr;
    TDBEdit* DBEditManipulacniPoplatek = nullptr;
    TDBEdit* DBEditUlice = nullptr;
    TDBEdit* DBEditMesto = nullptr;
    TDBEdit* DBEditPSC = nullptr;
    TDBEdit* DBEditInternet = nullptr;
    TDBEdit* DBEditSWIFT = nullptr;
    QLabel* LabelMesto = nullptr;
    QLabel* LabelPSC = nullptr;
    QLabel* LabelInternet = nullptr;
    QPushButton* B_Mesto = nullptr;
    TCodeListLookups* Lookups = nullptr;

    // Creates or refreshes the export list when its page becomes active, so the list costs nothing
    // for a user who stays on the first page.
    void PageControlChange() override;

protected:
    // Turns a mouse release on LabelInternet into InternetClick.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A member and not a local variable, because its address is handed to the nested browser,
    // which may use it after PageControlChange has returned.
    TBrowserExtraData m_nestedExtra;
};

// The export formats that one bank accepts, on the bank's form.
class TCSBI_PouzityTypExportuDoBanky : public TAbstractNestedBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSBI_PouzityTypExportuDoBanky")
public:
    TCSBI_PouzityTypExportuDoBanky(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSBI_PouzityTypExportuDoBanky() override;

    // Selects the formats of one bank and attaches the handler that copies the bank's kod into new
    // rows.
    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    void createDataSetFields() override;
    void createDBGridColumns() override;
    void onNewRecordAction() override;

    // Source of the format descriptions in the grid; null until getBrowserDataSet has run.
    TADOQuery* TypExportuList = nullptr;
};

// One export format of a bank.
class TForm_PouzityExportDoBanky : public TAbstractBrowserHeaderForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_PouzityExportDoBanky")
public:
    TForm_PouzityExportDoBanky(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TForm_PouzityExportDoBanky() override;

    // Q_TypExportu feeds the combo. Q_Banka follows the edited record and serves only the heading,
    // which is why it has no data source of its own.
    std::unique_ptr<TADOQuery> Q_TypExportu, Q_Banka;
    std::unique_ptr<TDataSource> DS_TypExportu;
    QLabel* HeaderText = nullptr;
    TDBLookupComboBox* DBLookupComboBoxTypExportu = nullptr;
    QLabel* LabelTypExportu = nullptr;
    TCodeListLookups* Lookups = nullptr;

protected:
    void FormShow() override;
    void FormHide() override;
};

// The list of constant symbols.
class TKonstantniSymbolBrowser : public TAbstractClientServerBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TKonstantniSymbolBrowser")
public:
    TKonstantniSymbolBrowser(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TKonstantniSymbolBrowser() override;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    void createDBGridColumns() override;
};

// One constant symbol.
class TKonstantniSymbolFormular : public TAbstractBrowserHeaderForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TKonstantniSymbolFormular")
public:
    TKonstantniSymbolFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TKonstantniSymbolFormular() override;

    QLabel* HeaderText = nullptr;
    TDBEdit* DBEditKod = nullptr;
    TDBEdit* DBEditPopis = nullptr;

private:
    // Id of the handler that keeps the heading in step with the record; the destructor uses it to
    // remove the handler.
    int m_headerHandler = -1;
};
