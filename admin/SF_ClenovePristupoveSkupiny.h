#pragma once

#include "foundation/DateTimeValue.h"
#include "frame/ASSForm.h"
#include "frame/AShiftForm.h"

#include <QString>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class TADOQuery;
class TDateTimePicker;

// The data-change log source of the member writes.
inline const QString SF_ClenovePristupoveSkupinyLogSource = QStringLiteral("Přístupové skupiny");

// The members of one access group: on the left the employments to pick
// from, on the right the group's memberships, whose validity dates can be
// edited in place. The master is the group's record.
class TSForm_ClenovePristupoveSkupiny : public TAbstractShiftForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSForm_ClenovePristupoveSkupiny")
public:
    TSForm_ClenovePristupoveSkupiny(QWidget* AOwner, TGConfigurationContainer* _ccf, TDataSource* AMasterDataSource);
    ~TSForm_ClenovePristupoveSkupiny() override;

    TADOQuery* Q_PracovniPomery = nullptr;
    TADOQuery* Q_Clenove = nullptr;

    QGroupBox *RG_Left = nullptr, *RG_Right = nullptr;
    QCheckBox* CB_Neclenove = nullptr;
    QRadioButton *RB_VsichniLeft = nullptr, *RB_AktivniLeft = nullptr;
    QRadioButton *RB_VsichniRight = nullptr, *RB_AktivniRight = nullptr, *RB_NeaktivniRight = nullptr;

    int RGLeft_ItemIndex() const;
    int RGRight_ItemIndex() const;

    void CreateCustom() override;
    void getLeftStaticFilter(QString& filter) override;
    void getRightStaticFilter(QString& filter) override;
    void moveRecordRight() override;
    void moveRecordLeft() override;
    bool canMoveRecords(bool onlySelected, bool toLeft) override;
    void RefreshDataSets() override;

    void CB_NeclenoveClick();
    void RGLeftClick();
    void RGRightClick();

private:
    QString groupCode() const;
    void MasterDataChange(TField* field);
    int m_masterChangeHandler = -1;
};

// "Nastavení datumů pro přiřazení do skupiny": the validity of the members
// about to be added, kept in the user's settings under
// "ClenovePristSkupDatumy" for the next time.
class TForm_ClenovePristupoveSkupiny_Datumy : public TAbstractStatusSavingForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_ClenovePristupoveSkupiny_Datumy")
public:
    static inline const QString Context = QStringLiteral("ClenovePristSkupDatumy");

    // True when the dialog ends with OK.
    static bool Execute(QWidget* AOwner);
    // The user's settings context of the dialog; null without a logged user.
    static TGConfigurationContainer* settingsContext();
    // The validity a new member gets: the stored start (today when none)
    // and end (0 when none).
    static TDateTime platnostOd();
    static TDateTime platnostDo();

    TForm_ClenovePristupoveSkupiny_Datumy(QWidget* AOwner, TGConfigurationContainer* _ccf);

    TDateTimePicker* DTP_PlatnostOd = nullptr;
    QCheckBox* CB_PlatnostDo = nullptr;
    TDateTimePicker* DTP_PlatnostDo = nullptr;
    QPushButton *B_OK = nullptr, *B_Storno = nullptr;

    void CB_PlatnostDoClick();
    void B_OKClick();
};
