#pragma once

#include "foundation/ui/AbstractForm.h"

class QLabel;
class QListWidget;
class QPushButton;
class TDBText;
class TPicture;

// Picks a picture from an image list (or, when the caller gives a picture to
// fill, from a file) for the caller's picture.
class TSelectImageForm : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSelectImageForm")
public:
    // Without a list the form's own image list is offered.
    TSelectImageForm(QWidget* AOwner, TPicture* APicture, const TImageList* ASelectImageList);

    // True when an image or a file was chosen; the picture then holds it.
    static bool SelectImage(QWidget* AOwner, TPicture* APicture, const TImageList* ASelectImageList);

    QLabel* L_Caption = nullptr;
    TDBText* DBT_Popis = nullptr;
    QListWidget* LV_Images = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Storno = nullptr;
    QPushButton* B_Open = nullptr;

    const TImageList* fSelectImageList = nullptr;
    int fSelectedImageIndex = -1;
    TPicture* fPicture = nullptr;

    void B_OKClick();
    void B_OpenClick();

protected:
    void showEvent(QShowEvent* event) override;
};
