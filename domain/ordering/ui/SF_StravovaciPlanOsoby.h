#pragma once

#include "frame/AShiftForm.h"

class TADOQuery;

// The meal plans of one working relation: on the left the shared plans, on
// the right the plans assigned to it. Assigning takes the diner's canteen of
// today; each move is one plan.
class TSForm_StravovaciPlanOsoby : public TAbstractShiftForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSForm_StravovaciPlanOsoby")
public:
    TSForm_StravovaciPlanOsoby(QWidget* AOwner, TGConfigurationContainer* _ccf, TDataSource* AMasterDataSource);
    ~TSForm_StravovaciPlanOsoby() override;

    void CreateCustom() override;
    TShiftBrowserClass getRightBrowserClass() override;
    TBrowserFormClass getLeftBrowserExtraData() override;
    bool canMoveRecords(bool onlySelected, bool toLeft) override;
    void moveRecordRight() override;
    void moveRecordLeft() override;

    // The lowest canteen code among the relation's canteen memberships valid
    // today; empty when there is none.
    QString RefektaStravnika() const;

    TADOQuery* Q_Neprirazene = nullptr;
};
