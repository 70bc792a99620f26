#pragma once

#include "domain/persons/PersonDetailBrowser.h"

class QLabel;

// The account movements of one working relation, with the total, the
// subsidies and the consumption of the chosen days below them. It offers
// the reports of the full list of account movements.
class TCSBI_PohybNaUctu_Osoba : public TPersonDetailBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSBI_PohybNaUctu_Osoba")
public:
    TCSBI_PohybNaUctu_Osoba(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSBI_PohybNaUctu_Osoba() override;

    TPersonDetailDateRange* DateRange = nullptr;
    QLabel* L_Celkem = nullptr;
    QLabel* L_CelkemHodnota = nullptr;
    QLabel* L_Dotace = nullptr;
    QLabel* L_DotaceHodnota = nullptr;
    QLabel* L_OdberyAObjednavky = nullptr;
    QLabel* L_OdberyAObjednavkyHodnota = nullptr;
    TADOQuery* Q_TypPohybu = nullptr;
    std::unique_ptr<TADOQuery> Q_Celkem;
    std::unique_ptr<TADOQuery> Q_Dotace;
    std::unique_ptr<TADOQuery> Q_OdberyAObjednavky;

    TBrowserFormClass getBrowserFormClass() override;
    QString getBrowserClassNameForReports() override;
    void initializeBrowser() override;
    void createDataSetFields() override;
    void createDBGridColumns() override;
    QString getStaticFilter() override;
    void loadDefaultRowSettings() override;
    void activateCurrentFilter() override;
    void refreshDataSet(bool restoreRecPosition) override;

    // The three totals as shown.
    QString celkemText() const;
    QString dotaceText() const;
    QString odberyAObjednavkyText() const;

protected:
    QString browserSQL() override;

private:
    void reopenTotals();
    void showTotals();
};
