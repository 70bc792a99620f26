#pragma once

#include "frame/ABrForm.h"

#include <memory>

class QLabel;
class TCodeListLookups;
class TDBEdit;
class TDBLookupComboBox;
class TDBText;

// The record form of a municipality: its district by the district's
// statistical code, and the district's region shown.
class TForm_Obec : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_Obec")
public:
    TForm_Obec(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TForm_Obec() override;

    // "Výběr okresu".
    void OkresLookup();
    // The region of the chosen district; empty when none.
    QString krajText() const;

    std::unique_ptr<TADOQuery> Q_Okres;
    std::unique_ptr<TDataSource> DS_Okres;
    TDBEdit* DBEditKod = nullptr;
    TDBEdit* DBEditPopis = nullptr;
    TDBEdit* DBEditTyp = nullptr;
    TDBLookupComboBox* DBLookupComboBoxOkres = nullptr;
    QLabel* LabelOkres = nullptr;
    QLabel* LabelKrajOkresu = nullptr;
    TCodeListLookups* Lookups = nullptr;

protected:
    void FormShow() override;
    void FormHide() override;

private:
    void showKraj();
    int m_changeHandler = -1;
};
