#pragma once

#include "domain/persons/PersonDetailBrowser.h"

class QCheckBox;
class QComboBox;

// The monthly account balances of one working relation, newest first,
// of one calendar year while "Kalendářní rok" is ticked.
class TCSBI_UcetStravnikaZaObdobi : public TPersonDetailBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSBI_UcetStravnikaZaObdobi")
public:
    TCSBI_UcetStravnikaZaObdobi(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSBI_UcetStravnikaZaObdobi() override;

    QCheckBox* CB_KalendarniRok = nullptr; // "Kalendářní rok"
    QComboBox* CB_Rok = nullptr;
    TADOQuery* Q_ZpusobUctovani = nullptr;

    bool onlyOriginalOrder() override { return true; }
    void initializeBrowser() override;
    void createDataSetFields() override;
    void createDBGridColumns() override;
    QString getStaticFilter() override;
    void loadDefaultRowSettings() override;

    void CB_KalendarniRokClick();
    void CB_RokChange();
    // The years of the list, as shown.
    QStringList years() const;

protected:
    QString browserSQL() override;

private:
    QString yearOfObdobi() const;
    void fillYears();
};
