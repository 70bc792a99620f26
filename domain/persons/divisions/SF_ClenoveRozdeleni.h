#pragma once

#include "frame/AShiftForm.h"

#include <QStringList>

class QCheckBox;
class QGroupBox;
class QRadioButton;
class TADOQuery;

// The members of one division: on the left the working relations to pick
// from, on the right the division's memberships, whose validity dates can
// be edited in place. The master is the division's record.
class TSForm_ClenoveRozdeleni : public TAbstractShiftForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSForm_ClenoveRozdeleni")
public:
    TSForm_ClenoveRozdeleni(QWidget* AOwner, TGConfigurationContainer* _ccf, TDataSource* AMasterDataSource);
    ~TSForm_ClenoveRozdeleni() override;

    void CreateCustom() override;
    void getLeftStaticFilter(QString& filter) override;
    void getRightStaticFilter(QString& filter) override;
    void moveRecordRight() override;
    void moveRecordLeft() override;
    bool canMoveRecords(bool onlySelected, bool toLeft) override;
    void afterMoveRecords(bool onlySelected, bool toLeft) override;

    void RGLeftClick();
    void CheckBoxNeclenoveClick();
    void RGRightClick();
    int RGLeft_ItemIndex() const;
    int RGRight_ItemIndex() const;

    TADOQuery* Q_Neclenove = nullptr;
    TADOQuery* Q_Clenove = nullptr;
    QStringList ErrorList;

    QGroupBox* RGLeft = nullptr;
    QRadioButton* RB_LeftVsichni = nullptr;
    QRadioButton* RB_LeftAktivniPP = nullptr;
    QCheckBox* CheckBoxNeclenove = nullptr;
    QGroupBox* RGRight = nullptr;
    QRadioButton* RB_RightVsichni = nullptr;
    QRadioButton* RB_RightAktivni = nullptr;
    QRadioButton* RB_RightNeaktivni = nullptr;

private:
    void MasterDataChange(TField* field);
    int m_masterChangeHandler = -1;
    int m_beforePostHandler = -1;
};
