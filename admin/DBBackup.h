#pragma once

#include "admin/DBArchiveForm.h"

// "Zálohování databáze": the connected database backed up in the way of its
// engine; a file database is packed into an archive on the disk or across
// removable media.
class TBackupDatabaseForm : public TDatabaseArchiveForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TBackupDatabaseForm")
public:
    static TBackupDatabaseForm* CreateCustom(QWidget* AOwner, TGConfigurationContainer* _ccf);

    QLineEdit* EditDestinationFile = nullptr;
    QAction* A_Backup = nullptr;

    // Closes the dialog with OK when the backup ends without an exception.
    void A_BackupExecute();

protected:
    void runExecute() override { A_BackupExecute(); }
    bool saveFileDialog() const override { return true; }

private:
    TBackupDatabaseForm(QWidget* owner, TGConfigurationContainer* _ccf);
    // False when the run ended without a backup and without a message.
    bool backupFileDatabase();
};
