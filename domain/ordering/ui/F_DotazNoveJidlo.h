#pragma once

#include "foundation/ui/AbstractForm.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TGConfigurationContainer;

// The question whether a meal dropped onto the menu replaces the current
// item or comes as a new one.
class TDotazNoveJidloFormular : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDotazNoveJidloFormular")
public:
    explicit TDotazNoveJidloFormular(QWidget* AOwner = nullptr);

    // 0 cancel, 1 insert a new item, 2 overwrite the current one. The
    // per-user setting 8 above 0 answers without asking; otherwise the
    // choice is preselected from and stored under "PrepsatPolozkuCeleJidlo"
    // of the container, and in setting 8 when the user asks not to be asked.
    static int Execute(QWidget* AOwner, TGConfigurationContainer* ACcf);

    QRadioButton* RB_VlozitNovou = nullptr;
    QRadioButton* RB_Prepsat = nullptr;
    QCheckBox* CB_PristeSeNeptat = nullptr;
    QLabel* LabelPoznamka = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Storno = nullptr;
};
