/*
 * Declares a record form with two edits, whose pointers are null until the constructor body
 * assigns them.
 */
#pragma once

#include "frame/ABrForm.h"

class TDBEdit;

// The record form "Druh jídla".
class TDruhJidlaFormular : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDruhJidlaFormular")
public:
    TDruhJidlaFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TDruhJidlaFormular() override;

    TDBEdit* DBEditKod = nullptr;
    TDBEdit* DBEditPopis = nullptr;
};
