#pragma once

#include "frame/ANestBrw.h"
#include "frame/CCSBrws.h"

class QCheckBox;

// Every membership of the working relation in the host's data source, or
// of all the person's working relations, of every type but the work places.
class TRozdeleniOsobyBrowser : public TAbstractNestedBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TRozdeleniOsobyBrowser")
public:
    TRozdeleniOsobyBrowser(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TRozdeleniOsobyBrowser() override;

    TCustomADODataSet* getBrowserDataSet() override;
    QString getStaticFilter() override;
    TBrowserFormClass getBrowserFormClass() override;
    void initializeBrowser() override;

    void CB_VsechnyPracovniPomeryClick();
    bool VsechnyPracovniPomery() const;

    QCheckBox* CB_VsechnyPracovniPomery = nullptr;
};
