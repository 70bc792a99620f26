#pragma once

#include "frame/ABMPForm.h"
#include "frame/ABrowser.h"

#include <functional>

class QLabel;
class TDBEdit;
class TDBText;

// The record form of a price category: its own fields, its members and its
// dated properties, the last two made on the first visit of their pages.
class TFormMP_CenovaKategorie : public TAbstractBrowserMultiPageForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFormMP_CenovaKategorie")
public:
    TFormMP_CenovaKategorie(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TFormMP_CenovaKategorie() override;

    TDBText* DBText_Popis = nullptr;
    TDBEdit *DBEditKod = nullptr, *DBEditPopis = nullptr, *DBEditDatumVytvoreni = nullptr,
            *DBEditDatumZruseni = nullptr;
    TTabSheet *TabSheetClenove = nullptr, *TabSheetVlastnosti = nullptr;
    QWidget *PanelClenove = nullptr, *PanelVlastnosti = nullptr;

    void PageControlChange() override;
    // Asks whether the latest properties come along; with them the copy of
    // the category, of its latest property row and of that row's groups and
    // rules is written in one transaction.
    void newRecordFromCopy() override;

protected:
    void FormShow() override;

private:
    void copyWithProperties();
    TBrowserExtraData m_propertyExtra;
};
