/*
 * Declares a form with two edits and one check box on the current record; the constructor creates
 * them, and the pointers are null before that.
 */
#pragma once

#include "frame/ABrForm.h"

class TDBCheckBox;
class TDBEdit;

// The record form of a currency.
class TMenaFormular : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TMenaFormular")
public:
    TMenaFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TMenaFormular() override;

    TDBEdit* DBEditKodMeny_ISO = nullptr;
    TDBEdit* DBEditPopisMeny = nullptr;
    TDBCheckBox* DBCheckBoxPovolitPlatby = nullptr;
};
