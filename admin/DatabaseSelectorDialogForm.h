#pragma once

#include "database/DatabaseConnectionParameters.h"

#include <QDialog>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>

class QAction;
class QPushButton;
class QTreeWidget;
class TGConfigurationContainer;

// One row of the list: a named database and the description over its node.
class TDatabaseListItem : public QTreeWidgetItem {
public:
    std::unique_ptr<TDatabaseConnectionParameters> parameters;
};

// "Výběr akt. databáze": the named databases of the installation, kept in
// the container given ("ListOfDatabases", "selectedDatabase"). Every change
// goes into that container at once, Storno included; the caller saves it.
class TDatabaseSelectorDialogForm : public QDialog {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDatabaseSelectorDialogForm")
public:
    using TStoreDatabaseParameters = std::function<void(TDatabaseConnectionParameters*)>;

    // The restriction and the maximum count are taken as the frame passes
    // them and change nothing.
    static TDatabaseSelectorDialogForm* CreateCustom(QWidget* owner, bool allowAndPerformCreateDatabase,
        bool allowEditDBList, TGConfigurationContainer* ccf, TStoreDatabaseParameters storeDatabaseParameters,
        TDatabaseConnectionRestrictionType restrictionType = dcrtNone, int databaseMaxCount = 0);
    ~TDatabaseSelectorDialogForm() override;

    TGConfigurationContainer* ccf = nullptr;
    bool allowAndPerformCreateDatabase = false;
    bool allowEditDBList = false;
    TDatabaseConnectionRestrictionType restrictionType = dcrtNone;
    int databaseMaxCount = 0;
    TStoreDatabaseParameters storeDatabaseParameters;

    QTreeWidget* LV_Databases = nullptr;
    QAction *A_New = nullptr, *A_NewAsCopy = nullptr, *A_Rename = nullptr, *A_SetupDatabase = nullptr,
            *A_Delete = nullptr, *A_Connect = nullptr, *A_Cancel = nullptr, *A_SetConnectionString = nullptr;
    QPushButton *B_New = nullptr, *B_NewAsCopy = nullptr, *B_Rename = nullptr, *B_SetupDatabase = nullptr,
                *B_Delete = nullptr, *B_Connect = nullptr, *B_Cancel = nullptr;

    // The row shown as selected; null without one.
    TDatabaseListItem* selectedItem() const;
    TDatabaseListItem* item(int row) const;
    int rowCount() const;
    // The icon kind of a row: "Access", "Firebird", "Oracle", "Common", or
    // empty when the engine is unknown.
    static QString iconKind(const QTreeWidgetItem* row);

    void FormShow();
    void fillList();
    void fillDetails(TDatabaseListItem* row);
    void A_NewExecute();
    void A_NewAsCopyExecute();
    void A_RenameExecute();
    void A_SetupDatabaseExecute();
    void A_DeleteExecute();
    void A_ConnectExecute();
    void A_CancelExecute();
    void A_SetConnectionStringExecute();

protected:
    void showEvent(QShowEvent* event) override;

private:
    explicit TDatabaseSelectorDialogForm(QWidget* owner);
    TGConfigurationContainer* listOfDatabases(bool create) const;
    void newEntry(bool copy);
    // The name loop; false when cancelled.
    bool askName(const QString& title, const QString& prompt, QString& name, const QString& currentName);
    // True when the file exists or was made.
    bool checkFile(const QString& entryName, const QString& file, const std::function<void()>& create);
    QString m_lastTyped;
};
