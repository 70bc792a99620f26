/*
 * Declares the form that edits one location, with its bound controls and its own list of location
 * types for the combo box.
 */
#pragma once

#include "frame/ABrForm.h"

#include <memory>

class QLabel;
class TCodeListLookups;
class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;

// The record form of a location.
class TForm_Umisteni : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_Umisteni")
public:
    TForm_Umisteni(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TForm_Umisteni() override;

    // "Výběr typu umístění".
    void TypUmisteniLookup();

    // Must stay declared before DS_TypUmisteni: the source is constructed around this query, and
    // reverse destruction removes the source first.
    std::unique_ptr<TADOQuery> Q_TypUmisteni;
    std::unique_ptr<TDataSource> DS_TypUmisteni;
    // The controls are held as plain pointers, null until the constructor creates them; the form
    // does not delete them itself.
    TDBEdit* DBEditKod = nullptr;
    TDBLookupComboBox* DBLookupComboBoxTyp = nullptr;
    QLabel* LabelTypUmisteni = nullptr;
    TDBEdit* DBEditPopis = nullptr;
    TDBMemo* DBMemoUrceni = nullptr;
    TDBEdit* DBEditPouzivanOd = nullptr;
    TDBEdit* DBEditPouzivanDo = nullptr;
    TDBEdit* DBEditMesto = nullptr;
    TDBEdit* DBEditUlice = nullptr;
    TDBEdit* DBEditStat = nullptr;
    TDBEdit* DBEditPSC = nullptr;
    TDBEdit* DBEditTelefon = nullptr;
    TDBEdit* DBEditFax = nullptr;
    TDBEdit* DBEditEmail = nullptr;
    TDBEdit* DBEditPatro = nullptr;
    TDBEdit* DBEditCisloMistnosti = nullptr;
    TDBEdit* DBEditKapacitaMistnosti = nullptr;
    TDBMemo* DBMemoVybaveniMistnosti = nullptr;
    TCodeListLookups* Lookups = nullptr;

protected:
    // The two overrides form a pair: one opens the list of types, the other closes it.
    void FormShow() override;
    void FormHide() override;
};
