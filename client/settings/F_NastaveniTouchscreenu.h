#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/ui/AbstractForm.h"

#include <QString>

#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class TCustomADODataSet;
class TDataSource;
class TDBText;

// "Nastavení touchscreenu": the touch-screen settings of one terminal, kept
// as a configuration container in the BLOB Touchscreen.Nastaveni of the
// terminal's row (elements at its root).
class TNastaveniTouchscreenuFormular : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TNastaveniTouchscreenuFormular")
public:
    // The current record of the terminal dataset (its Kod and Popis).
    TNastaveniTouchscreenuFormular(QWidget* AOwner, TCustomADODataSet* terminal);
    ~TNastaveniTouchscreenuFormular() override;

    std::unique_ptr<TDataSource> DS_Terminal;
    TDBText* DBT_Popis = nullptr;
    QTabWidget* PC_Nastaveni = nullptr;
    QLineEdit* E_KodServisniKarty = nullptr;
    QComboBox* CB_VychoziObrazovka = nullptr;
    QSpinBox* SE_Logout = nullptr;
    QAction* A_OK = nullptr;
    QAction* A_Storno = nullptr;

    QString kodTerminalu() const { return m_kodTerminalu; }
    // Whether the user may write the terminal's row (insert it when it is
    // missing, else edit it).
    bool editable() const { return m_editable; }

    void NactiTouchscreen();
    // Writes the three values into the terminal's row, creating it when it
    // is missing; nothing without the right.
    void UlozTouchscreen();
    void A_OKExecute();

    static void Execute(QWidget* owner, TCustomADODataSet* terminal);

private:
    QString m_kodTerminalu;
    TGContainerPtr m_nastaveni;
    bool m_rowExists = false;
    bool m_editable = true;
};
