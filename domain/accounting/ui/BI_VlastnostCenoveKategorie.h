#pragma once

// The dated properties of one price category, with their subsidy groups
// and the rule of each daily meal type, inside the category's form.

#include "frame/ANestBrw.h"
#include "frame/CCSBrws.h"
#include "platform/data/DataSet.h"

#include <QTabWidget>

#include <memory>

class QComboBox;
class QLabel;
class QToolButton;
class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;

// Month and year of a property row's start: "mm.yyyy" with the regional
// date separator, typed back as month and year and stored as the first of
// that month. A bad text raises "Pole: %s má chybně nastaveno období!"
// with the field's caption in front of the reason.
QString PlatnostOdText(TDateTime value);
void SetPlatnostOdFromText(TField& field, const QString& text);

// The subsidy groups of one property row, edited in place.
class TCSBI_DotacniSkupina : public TAbstractNestedBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSBI_DotacniSkupina")
public:
    TCSBI_DotacniSkupina(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSBI_DotacniSkupina() override;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override { return {}; }
    void createDataSetFields() override;
    void createDBGridColumns() override;
    void initializeBrowser() override;
    void onNewRecordAction() override;
    void postCurrentRecord() override;
    void newRecord() override;

    TADOQuery* Q_AnoNe = nullptr; // owned by the browser's query
};

// The property rows of one category, newest first. The values are changed
// only through the wizard; the list inserts a row after the latest one,
// ending that one, and deletes only the latest row, reopening the one
// before it.
class TCSBI_VlastnostCenoveKategorie_CenovaKategorie : public TAbstractNestedBrowser,
                                                       protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSBI_VlastnostCenoveKategorie_CenovaKategorie")
public:
    TCSBI_VlastnostCenoveKategorie_CenovaKategorie(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSBI_VlastnostCenoveKategorie_CenovaKategorie() override;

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

    // "&Nové ...", "&Kopie ..." and "&Editace ..." open the wizard in its
    // mode 1, 2 or 3 over the list's dataset, then refresh the rows.
    void newRecord() override;
    void newRecordFromCopy() override;
    void editRecord() override;
    void runWizard(int mode);

    // The rule of the picked daily meal type, shown read-only.
    void zobrazPravidlo();
    void updateControls();
    // The meal type picked in the rule tab; empty when none.
    QString zvolenyTypDennihoJidla() const;

    bool newRecordInserted = false;
    TDateTime maxPlatnostOd = 0;

    QTabWidget* PageControl = nullptr;
    QWidget *TabZakladni = nullptr, *TabPlatbaKartou = nullptr, *TabDotacniSkupiny = nullptr, *TabPravidla = nullptr;
    QWidget* PanelDotacniSkupiny = nullptr;
    TDBEdit *DBE_PlatnostOd = nullptr, *DBE_PlatnostDo = nullptr;
    QComboBox* CB_DoLimituVse = nullptr;
    TDBLookupComboBox* DBLCB_TypDennihoJidla = nullptr;
    TDBLookupComboBox* DBLCB_PravidloVypoctuDotace = nullptr;
    QLabel *L_Pravidlo = nullptr, *L_Hodnota = nullptr, *L_Vysvetleni = nullptr;
    TDBEdit* DBE_Hodnota = nullptr;
    std::unique_ptr<TADOQuery> Q_ZpusobUctovani, Q_PravidloDotace, Q_Zaokrouhleni, Q_Firma, Q_TypDennihoJidla,
        Q_PravidloVypoctu, Q_Pravidla;
    std::unique_ptr<TDataSource> DS_ZpusobUctovani, DS_PravidloDotace, DS_Zaokrouhleni, DS_TypDennihoJidla,
        DS_PravidloVypoctu, DS_Pravidla;

protected:
    void FormShow() override;

private:
    int m_stateHandler = 0;
    void buildPages();
    void pageChanged();
    void reopenOn(const QVariant& platnostOd);
    QString kategorie() const;
    // Runs the chain's statement; a failure rolls the row's transaction
    // back and passes on with the failure's line in front.
    void runChainStep(const std::function<void()>& step, const QString& failure);
    bool m_transaction = false;
    bool m_rulesReadable = true;
    TDateTime m_deletedPlatnostOd = 0;
    TBrowserExtraData m_groupExtra;
};
