#pragma once

// The individual ordering of persons: the list of employments, from which
// the ordering form opens for the chosen one.

#include "domain/persons/B_PrehledPracovnichPomeru.h"

class QAction;
class QLabel;

// "Individuální objednávky osob".
class TCSB_ObjednavkyJidel_PodleOsob : public TPrehledPracovnichPomeruBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_ObjednavkyJidel_PodleOsob")
    friend class TAbstractBrowser;

public:
    ~TCSB_ObjednavkyJidel_PodleOsob() override;

    // The ordering form for the current employment, at the desk.
    void editRecord() override;
    void FormShow() override;

    QAction* A_ObjednatJidlo = nullptr;
    QLabel* L_Informace = nullptr;

protected:
    TCSB_ObjednavkyJidel_PodleOsob(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    void CreateCustom();
    QString listCaption() const override;
};
