#pragma once

#include "frame/ACSBrws.h"

#include <QString>
#include <QStringList>

#include <memory>

class QLabel;
class TADOQuery;
class TDBLookupComboBox;
class TDataSource;

// The setting of the division lists that names the division type shown.
inline const QString KodZvolenehoDruhuRozdeleni = QStringLiteral("KodZvolenehoDruhuRozdeleni");

// The lines of the division lists' type list. Types 7 and -1 are the
// system's own and never offered; the hierarchy list offers active types
// only. The user's row restriction of the type table joins the condition.
QStringList DivisionTypeListSQL(bool activeOnly);

// The type choice of the division lists' fast filter, over the type list,
// with its caption "&Typ rozdělení" as label; both still to be laid out.
TDBLookupComboBox* NewDivisionTypeFilter(QWidget* panel, TDataSource* types, QLabel** label);
// The type chosen in the filter goes into the list's settings; false when
// none is chosen.
bool StoreChosenDivisionType(TDBLookupComboBox* filter, TGConfigurationContainer* ccf);

// The list's dataset and the look-up lists of its fields outlive the base
// parts, which close them in their destructors.
class TRozdeleniQueries {
public:
    virtual ~TRozdeleniQueries();
    std::unique_ptr<TADOQuery> QL_Obec, QL_Stat;
    std::unique_ptr<TADOQuery> ADOQuery;
};

// The divisions of one type in a plain list.
class TCSB_Rozdeleni : public TAbstractClientServerBrowser, public virtual TRozdeleniQueries {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_Rozdeleni")
public:
    TCSB_Rozdeleni(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSB_Rozdeleni() override;

    std::unique_ptr<TADOQuery> QL_TypRozdeleni;
    TDataSource DS_TypRozdeleni;
    QLabel* LabelTypRozdeleni = nullptr;
    TDBLookupComboBox* DBLCB_DruhRozdeleni = nullptr;
    // The type the list shows, as the static filter last read it.
    int aktualniTypRozdeleni = 1;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    QString getStaticFilter() override;
    void createDBGridColumns() override;
    void onNewRecordAction() override;

    void DBLCB_DruhRozdeleniClick();
};
