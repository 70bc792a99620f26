#pragma once

#include "frame/AShiftBrws.h"

#include <memory>

class QCheckBox;
class TADOQuery;

// The media assigned to the working relation (or to all the person's
// relations), newest first: the right side of the person's media page. An
// assignment is returned here and its dates changed under the rules of
// assignments, which the post checks.
class TPrideleneMediaOsobyBrowser : public TAbstractNestedShiftBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TPrideleneMediaOsobyBrowser")
public:
    TPrideleneMediaOsobyBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter,
        void* _extraData, const TBrowserFormClass& _browserFormClass);
    ~TPrideleneMediaOsobyBrowser() override;

    TADOQuery* Q_Prirazene = nullptr;
    TADOQuery* Q_AnoNe = nullptr;
    QCheckBox* CB_VsechnyPP = nullptr;
    QAction* A_VraceniKarty = nullptr;
    QAction* A_VymenaKarty = nullptr;
    QAction* A_ZapsatZmeny = nullptr;
    QAction* A_ZrusSmeny = nullptr;

    // "VsechnyPP": the media of every working relation of the person.
    bool VsechnyPP() const;

    TCustomADODataSet* getBrowserDataSet() override;
    void createDBGridColumns() override;
    QString getStaticFilter() override;
    // Newest assignment first, as the query orders them.
    bool onlyOriginalOrder() override { return true; }
    void beforePostAction() override;
    void AddRowSettingsVariables(TExpressionEvaluator* evaluator) override;

    void CB_VsechnyPPClick();
    void A_VraceniKartyExecute();
    void A_ZapsatZmenyExecute();
    void A_ZrusSmenyExecute();
    void updateActions();

    // The working relation the list belongs to.
    TCustomADODataSet* workingRelation() const;

private:
    std::unique_ptr<TADOQuery> m_query, m_anoNe;
    TDataSource* m_master = nullptr;
    int m_stateHandler = -1;
    int m_dataHandler = -1;
};
