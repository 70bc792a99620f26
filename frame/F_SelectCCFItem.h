#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/ui/AbstractForm.h"

class QLabel;
class QListWidget;
class QPushButton;

// Picks one value name out of a configuration container node; its
// sub-containers are not offered.
class TSelectCCFItemForm : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSelectCCFItemForm")
public:
    TSelectCCFItemForm(QWidget* AOwner, const TGConfigurationContainer* ccf);

    static bool Execute(QWidget* AOwner, const TGConfigurationContainer* ccf, const QString& FormCaption,
        const QString& Caption, QString& selecteditem);

    QListWidget* ListBox;
    QPushButton* B_OK;
    QPushButton* B_Storno;
    QLabel* L_FormCaption;

private:
    void ListBoxDblClick();
};
