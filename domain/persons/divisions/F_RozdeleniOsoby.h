#pragma once

#include "frame/ABrForm.h"

class QCheckBox;
class QLabel;
class TADOQuery;
class TDBEdit;
class TDBGrid;
class TDBLookupComboBox;

// "Rozdělení osoby": one membership of the master working relation. A new
// one picks its type and division and may end the open membership of the
// type the day before; of an existing one only the dates change.
class TRozdeleniOsobyFormular : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TRozdeleniOsobyFormular")
public:
    TRozdeleniOsobyFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TRozdeleniOsobyFormular() override;

    void beforePostAction() override;
    void afterScrollAction() override;
    void onNewRecordAction() override;
    void postCurrentRecord() override;
    void DataSourceStateChange() override;

    // Controls that only a new membership may change.
    void enableControls();
    void reloadLists();
    void typeChosen();

    TADOQuery* Q_TypRozdeleni = nullptr;
    TADOQuery* Q_RozdeleniPopis = nullptr;
    TADOQuery* Q_RozdeleniKod = nullptr;
    TADOQuery* Q_AktualniRozdeleniOsoby = nullptr;
    TDataSource* DS_TypRozdeleni = nullptr;
    TDataSource* DS_RozdeleniPopis = nullptr;
    TDataSource* DS_RozdeleniKod = nullptr;
    TDataSource* DS_AktualniRozdeleniOsoby = nullptr;

    TDBLookupComboBox* DBLCB_TypRozdeleni = nullptr;
    TDBLookupComboBox* DBLCB_Rozdeleni = nullptr;
    TDBLookupComboBox* DBLCB_KodRozdeleni = nullptr;
    TDBEdit* DBE_PlatnostOd = nullptr;
    TDBEdit* DBE_PlatnostDo = nullptr;
    QCheckBox* CB_PokracovatVPoslednim = nullptr;
    QCheckBox* CB_PrvniPodleNastupu = nullptr;
    QLabel* L_Historie = nullptr;
    TDBGrid* DBG_Historie = nullptr;

protected:
    void FormShow() override;
    void FormHide() override;

private:
    TCustomADODataSet* workingRelation() const;
    // While a new membership posts: its ending of the open one and the post
    // stand or fall together.
    bool m_inTransaction = false;
    std::unique_ptr<TDataSource> m_ownedSources[4];
};
