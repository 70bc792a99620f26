#pragma once

#include "frame/ABMPForm.h"

#include <memory>

class QLabel;
class TADOQuery;
class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;
class TPolozkaSablonyJidelnickuBrowser;

// The record form "Šablona jídelníčku": its name, detailed description and
// canteen on the first page, its items on the page "Položky šablony".
class TSablonaJidelnickuFormular : public TAbstractBrowserMultiPageForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSablonaJidelnickuFormular")
public:
    TSablonaJidelnickuFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TSablonaJidelnickuFormular() override;

    void beforePostAction() override;
    void postCurrentRecord() override;
    void PageControlChange() override;
    // The item browser of the items page; null until the page was shown.
    TPolozkaSablonyJidelnickuBrowser* itemBrowser() const;

    TTabSheet* TabSheetPolozky = nullptr;
    TDBEdit* DBEditPopis = nullptr;
    TDBMemo* DBMemoPodrobnyPopis = nullptr;
    TDBLookupComboBox* DBLCB_Refekta = nullptr;
    QLabel* LabelRefektaPoznamka = nullptr;
    std::unique_ptr<TADOQuery> Q_Refekta;
    std::unique_ptr<TDataSource> DS_Refekta;

protected:
    void FormShow() override;
    void FormHide() override;

private:
    TBrowserExtraData m_nestedExtra;
};
