#pragma once

#include "database/DBPlatform.h"
#include "frame/ABrForm.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QAction;
class QFormLayout;
class QPushButton;
class TADOQuery;
class TDBEdit;
class TDBLookupComboBox;
class TDBText;
class TDataSource;

// The employee list of the record forms: the working relations of person
// type 1 that the user's access groups allow, named "surname first name".
QStringList ZamestnanciSQL(TConnectedDatabaseType db, const QString& accessGroupCondition);

// A record form of a row that belongs to one employee: the working relation
// is chosen by its personal number, from a combo box or from a look-up list
// of the employees, and the chosen employee's data are shown read-only.
class TZamestnanecRecordForm : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TZamestnanecRecordForm")
public:
    ~TZamestnanecRecordForm() override;

    std::unique_ptr<TADOQuery> Q_Zamestnanci;
    std::unique_ptr<TDataSource> DS_Zamestnanci;
    QAction* A_Zamestnanec = nullptr; // "Zaměstnanec"
    QPushButton* B_Zamestnanec = nullptr;
    TDBEdit* DBEditOsobniCislo = nullptr;
    TDBLookupComboBox* DBLCB_Zamestnanec = nullptr;
    TDBText* DBText_OsobniCislo = nullptr;
    TDBText* DBText_Prijmeni = nullptr;
    TDBText* DBText_Jmeno = nullptr;
    TDBText* DBText_Titul = nullptr;
    TDBText* DBText_DatumNastupu = nullptr;

    void A_ZamestnanecExecute();
    void DBLCB_ZamestnanecClick();
    void DBEditOsobniCisloExit();
    void afterPostAction() override;

protected:
    TZamestnanecRecordForm(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData, bool employeeReadOnly);

    void FormShow() override;
    void FormHide() override;
    // The form's own look-up lists, opened after the employee list.
    virtual void openLists() { }

    QFormLayout* DataLayout = nullptr;
    // A data-aware edit of the record's field, read-only when asked.
    TDBEdit* addEdit(const QString& caption, const QString& field, bool readOnly, const char* name);

private:
    void writeKey(const QVariant& rc, const QVariant& osobniCislo, const QVariant& datumNastupu);
    // The employee list stands on the record's working relation.
    void showEmployee();
    QVariant recordKey() const;
    int m_dataChangeHandler = -1;
};
