#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "platform/data/DataSet.h"

#include <QFrame>
#include <QPointer>

#include <memory>

class QCheckBox;
class TDBLookupComboBox;

// The look-up queries of the division filters for a range of days: the
// divisions that exist at some day of it, and the active division types,
// each within the user's row restriction. od 0 means the current period.
void BuildDivisionQueries(
    TADOQuery* typeQuery, TADOQuery& divisionQuery, const QString& typeCondition, TDateTime od, TDateTime do_);

// Restricts a browser's rows to the persons of one division that the user
// picks with its type, optionally with the divisions under it.
class TFiltrRozdeleni_Frame : public QFrame {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFiltrRozdeleni_Frame")
public:
    // The look-up lists are read at once for the current period.
    explicit TFiltrRozdeleni_Frame(QWidget* AOwner);
    ~TFiltrRozdeleni_Frame() override;

    QCheckBox* CB_QF_JenRozdeleni = nullptr;
    TDBLookupComboBox* DBLCB_TypRozdeleni = nullptr;
    QCheckBox* CB_QF_VcetnePodrizenychRozdeleni = nullptr;
    TDBLookupComboBox* DBLCB_skupina = nullptr;
    std::unique_ptr<TADOQuery> QL_TypRozdeleni;
    std::unique_ptr<TADOQuery> QL_Skupina;
    TDataSource DS_TypRozdeleni;
    TDataSource DS_Skupina;
    // Not owned.
    TGConfigurationContainer* ccf = nullptr;

    void SetCcf(TGConfigurationContainer* _ccf, bool loadvalues);
    // The lists for the divisions that exist within obdobiod..obdobido.
    void NastavObdobi(TDateTime obdobiod, TDateTime obdobido);
    void CloseQueries();
    // The membership condition of the stored choice on the rows of the
    // table alias jmenotabulky; empty while "Jen rozdělení" is off.
    QString GetSQLFilterText(bool aktObdobi, TDateTime datum, const QString& jmenotabulky, bool filtrJenRC) const;
    // The main data module's division condition.
    static QString FiltrPodleRozdeleni(int typrozdeleni, const QString& kodrozdeleni, bool aktObdobi, TDateTime datum,
        bool vcetnevnorenych, const QString& jmenotabulky, bool _filtrJenRC);

    void LoadDefaultValues();
    void EnableControls();

    void CB_QF_JenRozdeleniClick();
    void DBLCB_TypRozdeleniClick();
    void DBLCB_skupinaClick();
    void CB_QF_VcetnePodrizenychRozdeleniClick();

    // The stored division type; 7 when the stored text is no number.
    int storedType() const;

private:
    void OpenQueries();
    QPointer<QWidget> m_owner;
};
