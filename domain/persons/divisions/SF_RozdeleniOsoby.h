#pragma once

#include "frame/AShiftForm.h"

#include <QStringList>

class QCheckBox;
class TADOQuery;

// The divisions of one type of one working relation: on the left the
// divisions it holds no open membership of, on the right its memberships
// of the type, ended ones too. The master is the working relation.
class TSForm_RozdeleniOsoby : public TAbstractShiftForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSForm_RozdeleniOsoby")
    Q_PROPERTY(int TypRozdeleni READ GetTypRozdeleni WRITE SetTypRozdeleni)
public:
    TSForm_RozdeleniOsoby(QWidget* AOwner, TGConfigurationContainer* _ccf, TDataSource* AMasterDataSource);
    ~TSForm_RozdeleniOsoby() override;

    // Creates the form nested in the control and shows the type.
    static TSForm_RozdeleniOsoby* CreateNastedShiftFormRozdeleni(QWidget* AOwner, TGConfigurationContainer* _ccf,
        int typ, QWidget* ParentWinControl, TDataSource* MasterDataSource);

    int GetTypRozdeleni() const { return TypRozdeleni; }
    // Stores the type and applies the filters of the open sides again.
    void SetTypRozdeleni(int typ);

    void CreateCustom() override;
    void getLeftStaticFilter(QString& filter) override;
    void getRightStaticFilter(QString& filter) override;
    TBrowserFormClass getLeftBrowserExtraData() override;
    void moveRecordRight() override;
    void moveRecordLeft() override;
    bool canMoveRecords(bool onlySelected, bool toLeft) override;
    void afterMoveRecords(bool onlySelected, bool toLeft) override;

    void CB_JenPlatnaRozdeleniClick();

    int TypRozdeleni = 0;
    TADOQuery* Q_Neprirazene = nullptr;
    TADOQuery* Q_Prirazene = nullptr;
    QStringList ErrorList;
    QCheckBox* CB_JenPlatnaRozdeleni = nullptr;

private:
    void boldCheckBox();
    int m_beforePostHandler = -1;
};
