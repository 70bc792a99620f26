#pragma once

// The daily subsidy claims of the employments: the list and the editor of
// one claim, in which a user overrides the imported claim.

#include "frame/ABrHForm.h"
#include "frame/ACSBrws.h"
#include "frame/CCSBrws.h"
#include "platform/data/DataSet.h"

#include <memory>

class QCheckBox;
class TDBCheckBox;
class TDBEdit;
class TDBText;
class TFiltrObdobi_Frame;
class TFiltrOsoba_Frame;
class TFiltrRozdeleni_Frame;

// "Denní dotace".
class TCSB_DenniDotace : public TAbstractClientServerBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_DenniDotace")
    friend class TAbstractBrowser;

public:
    TCSB_DenniDotace(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSB_DenniDotace() override;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    void createDataSetFields() override;
    void createDBGridColumns() override;
    void initializeBrowser() override;
    QString getStaticFilter() override;
    // A claim that a closed period counted stays.
    bool deleteRecord() override;

    void CB_AktualniDenClick();

    QCheckBox* CB_AktualniDen = nullptr;
    TFiltrObdobi_Frame* FiltrObdobi = nullptr;
    TFiltrOsoba_Frame* FiltrOsoba = nullptr;
    TFiltrRozdeleni_Frame* FiltrRozdeleni = nullptr;

protected:
    void CreateCustom();

private:
    void refilter();
    bool m_initialized = false;
};

// "Denní dotace": the editor of one claim.
class TForm_DenniDotace : public TAbstractBrowserHeaderForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_DenniDotace")
public:
    TForm_DenniDotace(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TForm_DenniDotace() override;

    // Edits the current row of the dataset, which the caller positioned;
    // the modal result.
    static int Execute(QWidget* AOwner, TGConfigurationContainer* _ccf, TCustomADODataSet* dataSet);

    void adjustActionsAccordingToRights() override;
    void DataSourceStateChange() override;
    void DBE_PouzityChange();

    std::unique_ptr<TADOQuery> Q_Osoba;
    std::unique_ptr<TDataSource> DS_Osoba;
    TDBText *DBT_Den = nullptr, *DBT_Zamestnanec = nullptr;
    TDBText *DBT_Datum = nullptr, *DBT_OsobniCislo = nullptr, *DBT_Prijmeni = nullptr, *DBT_Jmeno = nullptr,
            *DBT_Titul = nullptr, *DBT_DatumNastupu = nullptr, *DBT_Puvodni = nullptr;
    TDBEdit* DBE_Pouzity = nullptr;
    TDBCheckBox* DBCB_Nemenit = nullptr;
    TDBEdit* DBE_Poznamka = nullptr;

protected:
    void FormShow() override;
    void FormHide() override;
};
