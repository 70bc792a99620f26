#pragma once

#include "frame/ACSBrws.h"
#include "frame/CCSBrws.h"

#include <memory>

class QCheckBox;

// The look-up lists of the terminal lists, kept until the browser's base has
// closed the dataset that looks into them (a virtual base goes last).
class TTerminalLookupLists {
public:
    virtual ~TTerminalLookupLists();

protected:
    std::unique_ptr<TADOQuery> m_refekty, m_urceni, m_umisteni;
    // The canteen, kind and location names as look-up fields of q.
    void addTerminalLookups(TADOQuery& q);
};

// Whether a terminal of the kind is one this program keeps: an ordering (3)
// or a dispensing (4) terminal.
bool IsRefektaTerminalKind(const QVariant& kodUrceni);

// "Terminály": every terminal, those of other programs shown but not edited.
class TCSB_Terminaly : public TAbstractClientServerBrowser,
                       protected virtual TBrowserOwnedQuery,
                       protected virtual TTerminalLookupLists {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_Terminaly")
public:
    TCSB_Terminaly(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSB_Terminaly() override;

    TADOQuery* ADOQuery = nullptr;
    QCheckBox* CB_JenRefektove = nullptr;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    void createDBGridColumns() override;
    void loadDefaultRowSettings() override;
    QString getStaticFilter() override;
    void onNewRecordAction() override;
    void editRecord() override;

    void CB_JenRefektoveClick();
};
