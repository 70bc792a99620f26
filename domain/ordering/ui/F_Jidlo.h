#pragma once

#include "frame/ABMPForm.h"

#include <memory>

class QLabel;
class QPushButton;
class TADOQuery;
class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;
class TImage;

// The record form "Jídlo" of a whole meal: its descriptions, type, kind and
// usual prices on the page "Jídlo", its picture on the page "Fotografie".
class TForm_Jidlo : public TAbstractBrowserMultiPageForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_Jidlo")
public:
    TForm_Jidlo(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TForm_Jidlo() override;

    void postCurrentRecord() override;

    // The picture page's actions.
    void A_VybratZeSeznamuExecute();
    void A_ZrusitFotografiiExecute();
    void A_PridatNovouExecute();
    // Shows the meal's picture (none for none).
    void showPicture();

    TTabSheet* TabSheetFotografie = nullptr;
    TDBEdit* DBEditPopis = nullptr;
    TDBEdit* DBEditPopisVTerminalu = nullptr;
    TDBEdit* DBEditPopisJazyk2 = nullptr;
    TDBLookupComboBox* DBLCB_TypDennihoJidla = nullptr;
    QLabel* LabelTypPoznamka = nullptr;
    TDBLookupComboBox* DBLCB_DruhJidla = nullptr;
    TDBMemo* DBMemoRozsirujiciPopis = nullptr;
    QLabel* LabelCenaPoznamka = nullptr;
    QLabel* LabelNorma[5] = {};
    TDBEdit* DBEditCena[5] = {};
    TImage* ImageFoto = nullptr;
    QLabel* LabelFotoPoznamka = nullptr;
    QPushButton* B_VybratZeSeznamu = nullptr;
    QPushButton* B_ZrusitFotografii = nullptr;
    QPushButton* B_PridatNovou = nullptr;

    std::unique_ptr<TADOQuery> Q_TypDennihoJidla, Q_DruhJidla;
    std::unique_ptr<TDataSource> DS_TypDennihoJidla, DS_DruhJidla;

protected:
    void FormShow() override;
    void FormHide() override;

private:
    int currentPhotoId() const;
    int m_recordHandler = -1;
};
