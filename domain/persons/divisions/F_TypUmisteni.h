#pragma once

#include "frame/ABMPForm.h"

#include <QString>

class QLabel;
class TDBEdit;
class TDBImage;

// The pattern of the picture dialog of a location type: the "All" entry
// matches every kind the foundation can read.
QString TypUmisteniPictureFilter();

// The record form of a location type: its fields and picture, and on a
// second page the locations of that type.
class TFormMP_TypUmisteni : public TAbstractBrowserMultiPageForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFormMP_TypUmisteni")
public:
    TFormMP_TypUmisteni(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TFormMP_TypUmisteni() override;

    // "&Načíst obrázek ze souboru": false when no file was chosen.
    bool A_LoadPictureExecute();
    // "&Smazat obrázek".
    void A_ClearPictureExecute();

    TTabSheet* TabSheetPrirazeneObjekty = nullptr;
    TDBEdit* DBEditKod = nullptr;
    TDBEdit* DBEditPopis = nullptr;
    TDBEdit* DBEditUroven = nullptr;
    QLabel* LabelObrazek = nullptr;
    TDBImage* DBImageObrazek = nullptr;
    QAction* A_LoadPicture = nullptr;
    QAction* A_ClearPicture = nullptr;

    void PageControlChange() override;

protected:
    void FormShow() override;
    void FormHide() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TBrowserExtraData m_nestedExtra;
};
