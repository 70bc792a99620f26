#pragma once

#include "frame/ABMPForm.h"

class QFrame;
class QLabel;
class TDBEdit;

// "Přístupová skupina": the group's code and description, and on the second
// page its members.
class TFormMP_PristupovaSkupina : public TAbstractBrowserMultiPageForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFormMP_PristupovaSkupina")
public:
    TFormMP_PristupovaSkupina(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TFormMP_PristupovaSkupina() override;

    TDBEdit *DBE_Kod = nullptr, *DBE_Popis = nullptr;
    QLabel *L_Ucel1 = nullptr, *L_Ucel2 = nullptr, *L_Ucel3 = nullptr;
    TTabSheet* TabSheetClenove = nullptr;
    QFrame* PanelClenove = nullptr;

    void PageControlChange() override;
    // Asks whether the members go with the copy. With them, the copy and
    // its members are written together: a failure leaves no copy and the
    // form on the group it was copied from.
    void newRecordFromCopy() override;

protected:
    void FormShow() override;
};
