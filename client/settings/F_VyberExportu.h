#pragma once

#include "frame/ASSForm.h"

#include <QStringList>

class QAction;
class QListWidget;

// "Výběr exportu": the export definitions that the payroll agent runs, one
// after another.
class TVyberExportuForm : public TAbstractStatusSavingForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TVyberExportuForm")
public:
    TVyberExportuForm(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter = {}, void* _extraData = nullptr);

    QListWidget* CLB_Exports = nullptr;
    QAction* A_VybratVse = nullptr;
    QAction* A_ZrusitVyber = nullptr;
    QAction* A_OK = nullptr;
    QAction* A_Storno = nullptr;

    // The names of the definitions of "Exporty", all checked.
    void fill(const TGConfigurationContainer* exporty);
    QStringList checkedNames() const;
    void checkAll(bool checked);
    // Refuses (the dialog stays open) while nothing is checked.
    void A_OKExecute();

    // True and the checked names in list order, joined by ';', when closed with OK.
    static bool Execute(
        QWidget* owner, TGConfigurationContainer* stateCCF, const TGConfigurationContainer* exporty, QString& names);
};
