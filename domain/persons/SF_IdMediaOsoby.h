#pragma once

#include "frame/AShiftForm.h"

#include <memory>

class QCheckBox;
class TDateTimePicker;
class TADOQuery;

// The media page of a working relation: the media free at a day on the
// left, the relation's assignments on the right. Moving a medium right
// assigns it, moving it back removes the assignment; only single media move.
class TSForm_IdMediaOsoby : public TAbstractShiftForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSForm_IdMediaOsoby")
public:
    TSForm_IdMediaOsoby(QWidget* AOwner, TGConfigurationContainer* _ccf, TDataSource* AMasterDataSource);
    ~TSForm_IdMediaOsoby() override;

    TADOQuery* Q_Volne = nullptr;
    QFrame* FilterPanel = nullptr;
    QCheckBox* CB_Dnes = nullptr;
    TDateTimePicker* DTP_KDatu = nullptr;

    // The day the free list shows.
    TDateTime filterDay() const;
    // The start of a new assignment of the card: today, or the relation's
    // entry date for its first medium, or the card's latest return day when
    // that is later.
    TDateTime assignmentStart(const QString& KodKarty) const;

    TShiftBrowserClass getRightBrowserClass() override;
    TBrowserFormClass getLeftBrowserExtraData() override;
    TBrowserFormClass getRightBrowserExtraData() override;
    TAbstractNestedShiftBrowser* createLeftBrowser() override;
    void getLeftStaticFilter(QString& filter) override;
    void moveRecordLeft() override;
    void moveRecordRight() override;
    void MoveSelectedRecordsLeft() override;
    void MoveSelectedRecordsRight() override;
    void MoveAllRecordsLeft() override { }
    void MoveAllRecordsRight() override { }

    void CB_DnesClick();
    void DTP_KDatuChange();

private:
    void assign();
    void remove();
    void Q_VolneKodChange();

    std::unique_ptr<TADOQuery> m_free;
};
