#pragma once

#include "frame/AShiftForm.h"

#include <memory>

class QButtonGroup;
class QRadioButton;
class TADOQuery;
class TCSBI_PrirazeniKarty;

// The holders of one medium, on the card form: on the left the working
// relations that hold no medium today, on the right the medium's
// assignments. Moving a relation right gives it the medium from today;
// moving an assignment left deletes it.
class TSForm_OsobyKIdMediu : public TAbstractShiftForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSForm_OsobyKIdMediu")
public:
    TSForm_OsobyKIdMediu(QWidget* AOwner, TGConfigurationContainer* _ccf, TDataSource* AMasterDataSource);
    ~TSForm_OsobyKIdMediu() override;

    TADOQuery* Q_OsobyBezKarty = nullptr;
    QFrame* RadioGroupLeftPanel = nullptr;
    QButtonGroup* RadioGroupLeft = nullptr;
    QRadioButton* RB_Aktivni = nullptr;
    QRadioButton* RB_Neaktivni = nullptr;

    // 0 the active relations, 1 those ended before today.
    int RadioGroupLeftItemIndex() const;
    TCSBI_PrirazeniKarty* assignments() const;

    TShiftBrowserClass getRightBrowserClass() override;
    TBrowserFormClass getRightBrowserExtraData() override;
    TAbstractNestedShiftBrowser* createLeftBrowser() override;
    void getLeftStaticFilter(QString& filter) override;
    void moveRecordLeft() override;
    void moveRecordRight() override;
    void MoveSelectedRecordsLeft() override;
    void MoveSelectedRecordsRight() override;
    void MoveAllRecordsLeft() override { }
    void MoveAllRecordsRight() override { }
    void CreateCustom() override;

    void RadioGroupLeftClick();
    // Assigning follows the insert right, removing the delete right.
    void adjustMoveActions();

private:
    void assign();
    void remove();

    std::unique_ptr<TADOQuery> m_free;
};
