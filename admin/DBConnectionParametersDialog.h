#pragma once

#include <QComboBox>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class TDatabaseConnectionParameters;

// One entry of the connection-type combo: the stored type and the page that
// edits it.
struct TConnectionTypeInfo {
    int connectionType = 0;
    QWidget* tabSheet = nullptr;
};

// A combo box that says when its list is about to drop down, so that the
// list can be filled from a server first.
class TDropDownComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;
    void showPopup() override;
};

// What the MS SQL page sends to a server: the statement's first column, row
// by row; an empty statement only connects. Tests put their own server in.
using TMSSQLServerStatement = std::function<QStringList(const QString& connectionString, const QString& statement)>;
void SetMSSQLServerStatementForTests(TMSSQLServerStatement statement);

// A Firebird location that names a file of this computer: an absolute path
// without a host ("/srv/db/x.fdb"); "host:path" and "host/port:path" name
// a server's file.
bool IsLocalFirebirdLocation(const QString& location);
// Makes the folder of a database file with its parents; raises when the
// file system refuses.
void CreateDatabaseFolder(const QString& databaseFile);
// The file database (SQLite) and the local Firebird database of the
// connection descriptions, made after their folders.
void CreateFileDatabase(const QString& databaseFile, const QString& databasePassword);
void CreateLocalFirebirdDatabase(const QString& databaseFile, const QString& user, const QString& password);
// The server administrator's password that the installation configured,
// given to Firebird entries that have none; empty when none is configured.
QString DefaultServerPassword();

// "Parametry připojení": one connection description of four types, and the
// creation of the database it names when that is missing. The dialog writes
// into the description it was given; it neither connects nor saves a file.
class TDatabaseConnectionParametersDialog : public QDialog {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDatabaseConnectionParametersDialog")
public:
    TDatabaseConnectionParametersDialog(QWidget* owner, bool _allowAndPerformCreateDatabase,
        TDatabaseConnectionParameters* _DBConnectionParams, const QString& _ApplicationID);
    ~TDatabaseConnectionParametersDialog() override;

    static TDatabaseConnectionParametersDialog* Create(QWidget* owner, bool allowAndPerformCreateDatabase,
        TDatabaseConnectionParameters* DBConnectionParams, const QString& ApplicationID)
    {
        return new TDatabaseConnectionParametersDialog(
            owner, allowAndPerformCreateDatabase, DBConnectionParams, ApplicationID);
    }

    QString ApplicationID;
    TDatabaseConnectionParameters* DBConnectionParams = nullptr;
    bool allowAndPerformCreateDatabase = false;

    QLabel* L_connectionType = nullptr;
    QComboBox* CB_connectionType = nullptr;
    QStackedWidget* PageControl = nullptr;
    QWidget *TS_MDB = nullptr, *TS_MSSQL = nullptr, *TS_Firebird = nullptr, *TS_SQL = nullptr;
    QLineEdit* E_MDBDatabasePath = nullptr;
    QLineEdit *E_MSSQL_ServerName = nullptr, *E_MSSQL_User = nullptr, *E_MSSQL_Password = nullptr;
    TDropDownComboBox* CB_MSSQL_Database = nullptr;
    QLineEdit *E_FB_Database = nullptr, *E_FB_User = nullptr, *E_FB_Password = nullptr;
    QLineEdit* E_SQL_ConnectionString = nullptr;
    QAction *A_OK = nullptr, *A_Cancel = nullptr, *A_ConnectionTest = nullptr;
    QAction *A_MDB_SelectMDBFile = nullptr, *A_FB_SelectFBDatabase = nullptr, *A_MSSQL_CreateDatabase = nullptr,
            *A_SQL_BuildConnectionString = nullptr;
    QPushButton *B_OK = nullptr, *B_Cancel = nullptr, *B_ConnectionTest = nullptr, *B_MDB_SelectMDBFile = nullptr,
                *B_FB_SelectFBDatabase = nullptr, *B_MSSQL_CreateDatabase = nullptr,
                *B_SQL_BuildConnectionString = nullptr;

    // The entry of the combo's current item; null without one.
    const TConnectionTypeInfo* currentTypeInfo() const;
    // Selects the combo entry of the type and shows its page.
    void selectConnectionType(int connectionType);

    // The texts the fields compose.
    QString MSSQLConnectionString(bool withoutDatabase = false) const;
    QString FirebirdConnectionString() const;

    void loadFields();
    void CB_connectionTypeChange();
    void CB_MSSQL_DatabaseDropDown();
    void A_OKExecute();
    void A_CancelExecute();
    void A_ConnectionTestExecute();
    void A_MDB_SelectMDBFileExecute();
    void A_FB_SelectFBDatabaseExecute();
    void A_MSSQL_CreateDatabaseExecute();
    void A_SQL_BuildConnectionStringExecute();

private:
    void storeFields();
    // The question and the creation of a missing file; true when created.
    bool offerCreation(const QString& file, const std::function<void()>& create);
    std::vector<std::unique_ptr<TConnectionTypeInfo>> connectionTypeInfos;
};
