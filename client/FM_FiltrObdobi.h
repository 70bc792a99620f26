#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "platform/data/DataSet.h"

#include <QFrame>
#include <QPointer>

#include <memory>

class QCheckBox;
class TDBLookupComboBox;

// One accounting period of the application as a quick filter of a browser:
// the rows of the chosen period, or all rows while "Jen období" is off.
class TFiltrObdobi_Frame : public QFrame {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFiltrObdobi_Frame")
public:
    // The period list is read at once from the main data module's database.
    explicit TFiltrObdobi_Frame(QWidget* AOwner);
    ~TFiltrObdobi_Frame() override;

    QCheckBox* CB_JenObdobi = nullptr;
    TDBLookupComboBox* DBLCB_Obdobi = nullptr;
    std::unique_ptr<TADOQuery> QL_Obdobi;
    TDataSource DS_Obdobi;
    // Not owned.
    TGConfigurationContainer* ccf = nullptr;

    void SetCcf(TGConfigurationContainer* _ccf, bool loadvalues);
    void LoadDefaultValues();

    // The chosen period's first and last day; 0 while no period restricts.
    TDateTime PocatekObdobi() const;
    TDateTime KonecObdobi() const;
    // Rows of the chosen period by one date field, or, with a second field,
    // rows whose validity from jmenoPoleOd to jmenoPoleDo (open when empty)
    // meets the period; empty while no period restricts.
    QString GetSQLFilterText(const QString& jmenoPoleOd, const QString& jmenoPoleDo) const;
    // Rows whose field holds the period's first day.
    QString GetSQLFilterText_Equal(const QString& jmenoPole) const;

    void CB_JenObdobiClick();
    void DBLCB_ObdobiClick();

private:
    // The list's row of the chosen period is the current one; false when
    // none restricts.
    bool locateChosen() const;
    QPointer<QWidget> m_owner;
};
