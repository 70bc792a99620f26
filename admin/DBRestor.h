#pragma once

#include "admin/DBArchiveForm.h"

// "Obnova databáze ze zálohy": the connected database restored in the way of
// its engine; a file database from an archive on the disk or on removable
// media, checked whole before the live data are touched.
class TRestoreDatabaseForm : public TDatabaseArchiveForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TRestoreDatabaseForm")
public:
    static TRestoreDatabaseForm* CreateCustom(QWidget* AOwner, TGConfigurationContainer* _ccf);

    QLineEdit* EditSourceFile = nullptr;
    QAction* A_Restore = nullptr;

    // Asks twice, then restores and closes the dialog with OK.
    void A_RestoreExecute();

protected:
    void runExecute() override { A_RestoreExecute(); }
    bool saveFileDialog() const override { return false; }

private:
    TRestoreDatabaseForm(QWidget* owner, TGConfigurationContainer* _ccf);
    // False when the run ended without a restore and without a message.
    bool restoreFileDatabase();
};
