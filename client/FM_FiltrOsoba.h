#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "platform/data/DataSet.h"

#include <QFrame>
#include <QPointer>

#include <memory>

class QCheckBox;
class TDBLookupComboBox;

// One person as a quick filter of a browser.
class TFiltrOsoba_Frame : public QFrame {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFiltrOsoba_Frame")
public:
    // The person list is prepared but not read until NastavVyberOsob.
    explicit TFiltrOsoba_Frame(QWidget* AOwner);
    ~TFiltrOsoba_Frame() override;

    QCheckBox* CB_JenOsoba = nullptr;
    TDBLookupComboBox* DBLCB_Osoba = nullptr;
    std::unique_ptr<TADOQuery> QL_F_Osoba;
    TDataSource DS_F_Osoba;
    // Not owned.
    TGConfigurationContainer* ccf = nullptr;

    void SetCcf(TGConfigurationContainer* _ccf, bool loadvalues);
    void LoadDefaultValues();

    // Reads the person list again: the active persons, or with filtrovatPP
    // those with a working relation that meets datumod..datumdo (a bound of 0
    // does not restrict).
    void NastavVyberOsob(bool filtrovatAktivni, bool filtrovatPP, TDateTime datumod, TDateTime datumdo);
    // Rows of the chosen person; empty while no person restricts.
    QString GetSQLFilterText(const QString& jmenoPoleRC) const;

    void CB_JenOsobaClick();
    void DBLCB_OsobaClick();

private:
    void BuildPersonQuery(bool filtrovatAktivni, bool filtrovatPP, TDateTime datumod, TDateTime datumdo);
    QPointer<QWidget> m_owner;
};
