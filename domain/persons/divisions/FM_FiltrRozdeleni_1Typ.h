#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "platform/data/DataSet.h"

#include <QFrame>
#include <QPointer>

#include <memory>

class QCheckBox;
class TDBLookupComboBox;

// Restricts a browser's rows to one division of a type the browser fixes.
class TFiltrRozdeleni_1Typ_Frame : public QFrame {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFiltrRozdeleni_1Typ_Frame")
public:
    explicit TFiltrRozdeleni_1Typ_Frame(QWidget* AOwner);
    ~TFiltrRozdeleni_1Typ_Frame() override;

    QCheckBox* CB_QF_JenRozdeleni = nullptr;
    TDBLookupComboBox* DBLCB_skupina = nullptr;
    std::unique_ptr<TADOQuery> QL_Skupina;
    TDataSource DS_Skupina;
    int TypRozdeleni = -1;
    // Not owned.
    TGConfigurationContainer* ccf = nullptr;

    // The container and the type; the division list of the current period is
    // read and the stored choice shown.
    void SetFrame(TGConfigurationContainer* _ccf, int _typRozdeleni);
    void NastavObdobi(TDateTime obdobiod, TDateTime obdobido);
    // The membership condition of the stored division; empty while off.
    QString GetSQLFilterText(
        bool aktObdobi, TDateTime datum, bool vcetnevnorenych, const QString& jmenotabulky, bool filtrJenRC) const;
    // The stored division as a code field (and, when named, the type field)
    // of the browser's own rows; empty while off.
    QString GetSQLFilterText(const QString& fieldNameKod, const QString& fieldNameTyp) const;

    void LoadDefaultValues();
    void EnableControls();

    void CB_QF_JenRozdeleniClick();
    void DBLCB_skupinaClick();

private:
    QPointer<QWidget> m_owner;
};
