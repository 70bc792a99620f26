/*
 * Declares the district form, which owns the query and data source of its region list and ties the
 * region combo to a lookup.
 */
#pragma once

#include "frame/ABrForm.h"

#include <memory>

class QLabel;
class TCodeListLookups;
class TDBEdit;
class TDBLookupComboBox;

// The record form of a district, with its region.
class TForm_Okres : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_Okres")
public:
    TForm_Okres(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TForm_Okres() override;

    // "Výběr kraje".
    void KrajLookup();

    // The query stays declared before its data source: it is then built first and destroyed last.
    std::unique_ptr<TADOQuery> Q_Kraj;
    std::unique_ptr<TDataSource> DS_Kraj;
    TDBEdit* DBEditKod = nullptr;
    // The code by which town parts refer to the district.
    TDBEdit* DBEditKodPosta = nullptr;
    TDBEdit* DBEditPopis = nullptr;
    TDBLookupComboBox* DBLookupComboBoxKraj = nullptr;
    QLabel* LabelKraj = nullptr;
    TDBEdit* DBEditNUTS4 = nullptr;
    TCodeListLookups* Lookups = nullptr;

protected:
    void FormShow() override;
    void FormHide() override;
};
