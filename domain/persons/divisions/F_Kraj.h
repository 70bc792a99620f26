/*
 * Declares a form with three edits on the current record; their pointers stay null until the
 * constructor's body fills them.
 */
#pragma once

#include "frame/ABrForm.h"

class TDBEdit;

// The record form of a region.
class TForm_Kraj : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_Kraj")
public:
    TForm_Kraj(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TForm_Kraj() override;

    TDBEdit* DBEditKod = nullptr;
    TDBEdit* DBEditPopis = nullptr;
    TDBEdit* DBEditKodOblasti = nullptr;
};
