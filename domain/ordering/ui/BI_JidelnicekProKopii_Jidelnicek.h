#pragma once

#include "foundation/DateTimeValue.h"
#include "frame/ANestBrw.h"
#include "frame/CCSBrws.h"

#include <QPointer>

#include <memory>

class QCheckBox;
class TDateTimePicker;
class QLabel;
class QToolButton;
class TADOQuery;
class TDBLookupComboBox;

// The items of another day and canteen on the menu editor's page "Kopie
// jiného dne", read-only, in the order of their type and offer; rows in
// their type's font colour. A drop onto its grid does nothing.
class TCSBI_JidelnicekProKopii_Jidelnicek : public TAbstractNestedBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSBI_JidelnicekProKopii_Jidelnicek")
public:
    TCSBI_JidelnicekProKopii_Jidelnicek(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSBI_JidelnicekProKopii_Jidelnicek() override;

    TCustomADODataSet* getBrowserDataSet() override;
    void createDataSetFields() override;
    void initializeBrowser() override;
    // After the row settings attach their colours, the type's font colour
    // is laid over them.
    void loadRowSettings() override;
    QString getStaticFilter() override;
    bool onlyOriginalOrder() override { return true; }
    bool dragDropSupport() override { return true; }
    bool getDefaultColumnsReadOnlyStatus() override { return true; }

    // The chosen day (its date), the chosen canteen (empty when none) and
    // the type while "Typ jídla" is ticked with a type chosen (else empty).
    TDateTime DatumJidelnicku() const;
    QString Refekta() const;
    QString TypDennihoJidla_Filter() const;

    void DTP_DatumChange();
    void B_PredchoziDenClick();
    void B_DalsiDenClick();

    TDateTimePicker* DTP_Datum = nullptr;
    QLabel* LabelDenVTydnu = nullptr;
    QToolButton* B_PredchoziDen = nullptr;
    QToolButton* B_DalsiDen = nullptr;
    TDBLookupComboBox* DBLCB_Refekta = nullptr;
    QCheckBox* CB_TypJidla = nullptr;
    TDBLookupComboBox* DBLCB_TypJidla = nullptr;
    std::unique_ptr<TADOQuery> Q_Refekta, Q_TypJidla;
    std::unique_ptr<TDataSource> DS_Refekta, DS_TypJidla;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reapply();
    void storeSettings();
    bool m_pendingDate = false;
    bool m_rowHookChained = false;
    // The calendar's popup window, watched for its closing.
    QPointer<QWidget> m_calendarPopup;
    bool m_ready = false;
};
