#pragma once

#include "frame/ASSForm.h"

class QAction;
class QListWidget;

// "Výběr importu": the import definition that the payroll agent runs.
class TVyberImportuForm : public TAbstractStatusSavingForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TVyberImportuForm")
public:
    TVyberImportuForm(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter = {}, void* _extraData = nullptr);

    QListWidget* LB_Imports = nullptr;
    QAction* A_OK = nullptr;
    QAction* A_Storno = nullptr;

    // The names of the definitions of "Importy", the first one selected.
    void fill(const TGConfigurationContainer* importy);

    // True and the chosen name when closed with OK and a name is selected.
    static bool Execute(QWidget* owner, TGConfigurationContainer* stateCCF, const TGConfigurationContainer* importy,
        void* extraData, const QString& identifier, QString& name);
};
