#pragma once

#include "frame/ASSForm.h"

#include <memory>

class QAction;
class QCheckBox;
class TADOQuery;
class TDataSource;
class TDBLookupComboBox;

// "Synchronizace skupin osob pro zabezpečení v aplikaci": replaces every
// access group by the divisions of the chosen type.
class TSynchronizacePristupovychSkupinForm : public TAbstractStatusSavingForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSynchronizacePristupovychSkupinForm")
public:
    explicit TSynchronizacePristupovychSkupinForm(QWidget* AOwner, TGConfigurationContainer* _ccf = nullptr);
    ~TSynchronizacePristupovychSkupinForm() override;

    TDBLookupComboBox* DBLCB_TypRozdeleni = nullptr;
    QCheckBox* CB_UplatnitHierarchii = nullptr;
    QAction* A_OK = nullptr;
    QAction* A_Cancel = nullptr;

    // Raises when no type is chosen; the dialog stays open after No.
    void A_OKExecute();
    void A_CancelExecute();
    // Never raises: a failure is logged and shown.
    void synchronize(int divisionType, bool applyHierarchy);

private:
    // Whether the database holds the division type.
    bool typeExists(int divisionType) const;
    std::unique_ptr<TADOQuery> m_types;
    std::unique_ptr<TDataSource> m_typesSource;
};
