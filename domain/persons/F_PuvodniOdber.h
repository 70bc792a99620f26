#pragma once

#include "domain/persons/ZamestnanecForm.h"

// The record form of one pick-up: everything the terminal wrote is shown
// read-only, only the note can be changed.
class TForm_PuvodniOdber : public TZamestnanecRecordForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_PuvodniOdber")
public:
    TForm_PuvodniOdber(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TForm_PuvodniOdber() override;

    std::unique_ptr<TADOQuery> Q_Zbozi;
    std::unique_ptr<TDataSource> DS_Zbozi;
    TDBLookupComboBox* DBLCB_Zbozi = nullptr;
    TDBEdit* DBEditPoznamka = nullptr;
    // The read-only edits, in the order shown.
    QList<TDBEdit*> readOnlyEdits;

protected:
    void openLists() override;
};
