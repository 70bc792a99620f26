#pragma once

#include "domain/persons/PersonDetailBrowser.h"

class QCheckBox;

// The pick-ups of one working relation with their goods, menu item and
// person, of the chosen days and, on request, of one terminal only.
class TCSBI_PuvodniOdber_Osoba : public TPersonDetailBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSBI_PuvodniOdber_Osoba")
public:
    TCSBI_PuvodniOdber_Osoba(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSBI_PuvodniOdber_Osoba() override;

    TPersonDetailDateRange* DateRange = nullptr;
    QCheckBox* QF_JenTerminal = nullptr; // "Terminál"
    TDBLookupComboBox* QF_Terminal = nullptr;
    std::unique_ptr<TADOQuery> QL_Terminal;
    std::unique_ptr<TDataSource> DS_Terminal;

    // The select of the list without its conditions: the single-row
    // refresh after an edit reads the same columns.
    static QString selectAndFromSQL();

    TBrowserFormClass getBrowserFormClass() override;
    void initializeBrowser() override;
    void createDataSetFields() override;
    void createDBGridColumns() override;
    QString getStaticFilter() override;
    void setSQLFilterParameters(TGConfigurationContainer* parameters) override;

    void QF_JenTerminalClick();
    void QF_TerminalClick();

protected:
    QString browserSQL() override;

private:
    void afterOpen();
    void enableTerminal();
    int m_afterOpenHandler = -1;
};
