#pragma once

#include "frame/CCSBrws.h"
#include "frame/UserBrowserParam.h"

#include <QString>

#include <memory>

class TADOQuery;

// The list of a user-defined definition: its SQL with one input control per
// parameter above the grid. The ID parameter is the definition's code.
class TUserConfigurableBrowser : public TAbstractClientServerBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TUserConfigurableBrowser")
public:
    ~TUserConfigurableBrowser() override;

    // The browser of the definition `_IDParameter`, made whole; the class
    // registry makes it through this.
    static TUserConfigurableBrowser* CreateUserBrowser(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData = nullptr);

    TADOQuery* Q_Data = nullptr;
    std::unique_ptr<TUserBrowserParameterList> parameters;
    QString browsersql;
    bool checkdbrights = true;

    void initializeBrowser() override;
    TCustomADODataSet* getBrowserDataSet() override;
    bool checkDBRights() override { return checkdbrights; }
    bool deleteRecord() override;

    void loadBrowserDefinition(TGConfigurationContainer* definition);
    QString buildBrowserSQL();
    void parameterValueChanged();

protected:
    friend class TAbstractBrowser;
    TUserConfigurableBrowser(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);

private:
    TGConfigurationContainer* fastFilters();
};
