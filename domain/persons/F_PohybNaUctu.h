/*
 * Declares a record form that adds bound edits and one looked-up type list to the employee record
 * form, owning the list's query and data source itself.
 */
#pragma once

#include "domain/persons/ZamestnanecForm.h"

class QLabel;

// The record form of one account movement of an employee.
class TForm_PohybNaUctu : public TZamestnanecRecordForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_PohybNaUctu")
public:
    TForm_PohybNaUctu(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TForm_PohybNaUctu() override;

    std::unique_ptr<TADOQuery> Q_TypPohybu;
    // Holds a plain pointer to the query, so it is declared after it and thus destroyed before it.
    std::unique_ptr<TDataSource> DS_TypPohybu;
    TDBEdit* DBEditMnozstvi = nullptr;
    TDBEdit* DBEditCastka = nullptr;
    TDBEdit* DBEditDatumCasPohybu = nullptr;
    TDBEdit* DBEditIDObjednavky = nullptr;
    QLabel* L_PouzeProCteni = nullptr;
    TDBEdit* DBEditPopisPohybu = nullptr;
    TDBLookupComboBox* DBLCB_TypPohybu = nullptr;

protected:
    void openLists() override;
};
