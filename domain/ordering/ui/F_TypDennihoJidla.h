#pragma once

#include "frame/ABrForm.h"

#include <QString>

class QAction;
class QLabel;
class QMenu;
class TColorBox;
class TDBCheckBox;
class TDBEdit;
class TImage;
class TPicture;

// The record form "Typ denního jídla": the defaults that menu items of the
// type start from, its font colour with a sample, and its icon.
class TForm_TypDennihoJidla : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_TypDennihoJidla")
public:
    TForm_TypDennihoJidla(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TForm_TypDennihoJidla() override;

    void onNewRecordAction() override;

    // The icon's pop-up menu (a double-click loads).
    void A_NactiIkonuExecute();
    void A_UlozIkonuExecute();
    void A_SmazIkonuExecute();
    // Reads the icon from the row; a failure clears it and says why.
    void loadIcon();
    // Stores the picture (none clears the column) and posts the row.
    void storeIcon(const TPicture& picture);
    void ColorBoxChange();

    // A test makes the bitmap write fail with this reason; empty writes.
    static QString IconWriteFailureForTests;

    TDBEdit* DBEditKod = nullptr;
    TDBEdit* DBEditPopis = nullptr;
    TDBEdit* DBEditPoradi = nullptr;
    TDBEdit* DBEditPocatecniCisloNabidky = nullptr;
    TDBEdit* DBEditPocetPolozekJidelnicku = nullptr;
    TDBEdit* DBEditPoradiProDotaci = nullptr;
    TDBEdit* DBEditKonecPrimeBurzy = nullptr;
    TDBEdit* DBEditKonecBurzy = nullptr;
    TDBCheckBox* DBCheckBoxImplicNabizet = nullptr;
    TDBCheckBox* DBCheckBoxObjednavkyNepovoleny = nullptr;
    QLabel* LabelNorma[5] = {};
    TDBEdit* DBEditCena[5] = {};
    TColorBox* ColorBoxBarvaFont = nullptr;
    QLabel* LabelUkazka = nullptr;
    TImage* ImageIkona = nullptr;
    QMenu* PopupMenuIkona = nullptr;
    QAction* A_NactiIkonu = nullptr;
    QAction* A_UlozIkonu = nullptr;
    QAction* A_SmazIkonu = nullptr;

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followRecord();
    void checkIconRight() const;
    int m_recordHandler = -1;
};
