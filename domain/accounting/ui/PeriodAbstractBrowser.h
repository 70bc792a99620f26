#pragma once

#include "domain/accounting/VelPeriod.h"
#include "frame/LookBrws.h"
#include "platform/ui/DialogService.h"

#include <QString>

#include <memory>

class IScriptEventManager;
class QRadioButton;
class TADOQuery;

// The modal list of an application's accounting periods in which the user
// picks the current one. New periods belong to the list's application; the
// period script events run on every post of a period row.
class TPeriodAbstractBrowser : public TLookUpClientServerBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TPeriodAbstractBrowser")
public:
    // Makes the list of the class T (this one or a derived one) for the
    // application's periods with its settings container.
    template <class T>
    static T* createCustom(
        const QString& applicationID, TGConfigurationContainer* settings, const QString& IDParameter, void* extraData)
    {
        return TAbstractBrowser::Create<T>(ApplicationMainForm(), settings, IDParameter, extraData, applicationID);
    }
    ~TPeriodAbstractBrowser() override;

    QString applicationID;
    std::unique_ptr<IScriptEventManager> periodScriptEventManager;

    TADOQuery* Q_Obdobi = nullptr;
    QRadioButton* RB_VsechnaObdobi = nullptr; // "Všechna období"
    QRadioButton* RB_AktualniRok = nullptr; // "Aktuální rok"

    virtual void addPeriodScriptVariables(TGConfigurationContainer& variables);

    void onNewRecordAction() override;
    void beforePostAction() override;
    void afterPostAction() override;
    TBrowserFormClass getBrowserFormClass() override { return {}; }
    TCustomADODataSet* getBrowserDataSet() override;
    QString getStaticFilter() override;

    void ZmenaStatickehoFiltruObdobi();

protected:
    friend class TAbstractBrowser;
    TPeriodAbstractBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter,
        void* _extraData, const QString& _applicationID);

    // The list's construction steps, then the period events and the stored
    // filter choice.
    void CreateCustom();

private:
    void buildFilterButtons();
};

// The period choice's view of a period list: the list of the named class
// shown modally on the main window.
class TPeriodBrowserChoice : public IPeriodBrowser {
public:
    explicit TPeriodBrowserChoice(std::unique_ptr<TPeriodAbstractBrowser> browser);
    ~TPeriodBrowserChoice() override;
    void locateFirstDay(TDateTime firstDay) override;
    bool showModal() override;
    QVariant resultValue() const override;
    TPeriodAbstractBrowser* browser() const { return m_browser.get(); }

private:
    std::unique_ptr<TPeriodAbstractBrowser> m_browser;
};

// A period choice factory that makes lists of the class T.
template <class T> TPeriodBrowserFactory PeriodBrowserFactoryOf()
{
    return [](const QString& applicationID, TGConfigurationContainer* settings, const QString& IDParameter) {
        return std::unique_ptr<IPeriodBrowser>(
            std::make_unique<TPeriodBrowserChoice>(std::unique_ptr<TPeriodAbstractBrowser>(
                TPeriodAbstractBrowser::createCustom<T>(applicationID, settings, IDParameter, nullptr))));
    };
}
