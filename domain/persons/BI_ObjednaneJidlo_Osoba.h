#pragma once

#include "domain/persons/PersonDetailBrowser.h"

class QCheckBox;
class QLabel;

// The meals that one working relation ordered, with their menu item and
// canteen, and below them the number of orders and of those picked up.
class TCSBI_ObjednaneJidlo_Osoba : public TPersonDetailBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSBI_ObjednaneJidlo_Osoba")
public:
    TCSBI_ObjednaneJidlo_Osoba(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSBI_ObjednaneJidlo_Osoba() override;

    TPersonDetailDateRange* DateRange = nullptr;
    QCheckBox* CB_SkrytZrusene = nullptr; // "Skrýt zrušené"
    QLabel* L_PocetObjednavek = nullptr;
    QLabel* L_PocetObjednavekHodnota = nullptr;
    QLabel* L_Odebrano = nullptr;
    QLabel* L_OdebranoHodnota = nullptr;
    std::unique_ptr<TADOQuery> Q_PocetObjednavek;
    std::unique_ptr<TADOQuery> Q_PocetOdebranych;

    void initializeBrowser() override;
    void createDataSetFields() override;
    QString getStaticFilter() override;
    void loadDefaultRowSettings() override;
    void activateCurrentFilter() override;
    void refreshDataSet(bool restoreRecPosition) override;

    void CB_SkrytZruseneClick();
    // The two counts as shown.
    QString pocetObjednavekText() const;
    QString odebranoText() const;

protected:
    QString browserSQL() override;

private:
    void reopenTotals();
    void showTotals();
};
