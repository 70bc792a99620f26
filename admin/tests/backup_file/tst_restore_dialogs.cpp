/*
 * Restores a backup through the restore dialog and checks that the old data is back and the module
 * is usable again. The marker tells the two states apart: the backup is taken with "před" in the
 * database, and a case then changes the live side before restoring. A second case restores into a
 * newer structure and expects the restored data to be brought up to it.
 */
#include "BackupDialogsFixture.h"

class TestRestoreDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- restore

    void restoreBringsBackTheBackup()
    {
        Env e;
        const QString archive = e.path(QStringLiteral("zaloha.CAR"));
        e.backupTo(archive);
        e.setMarker(QStringLiteral("po"));
        auto form = e.restoreForm();
        form->setMediumIndex(TDatabaseArchiveForm::mdHardDisk);
        form->EditSourceFile->setText(archive);
        e.f.dialogs->answerMessage(mrYes);
        e.f.dialogs->answerMessage(mrYes);
        form->A_RestoreExecute();
        QCOMPARE(form->result(), int(mrOk));
        QCOMPARE(e.liveMarkers(), QStringList { "před" });
        QVERIFY(e.module->Connection->Connected());
        // The dataset has to be open again and show the restored row, not the "po" it could have
        // read before.
        QVERIFY(e.druh->Active());
        QCOMPARE(e.druh->FieldByName(QStringLiteral("Nazev")).AsString(), QStringLiteral("před"));
        QVERIFY(logged(e.f.logRows(LogCategory),
            QStringLiteral("Provedena obnova databáze (\"") + e.f.databasePath() + QStringLiteral("\") ze zálohy (\"")
                + archive + QStringLiteral("\")")));
        QCOMPARE(e.messages().constLast(), QStringLiteral("Obnova databáze proběhla úspěšně."));
        QVERIFY(e.tempEntries().isEmpty());
        QCOMPARE(e.settings->currentGetStringDefault(QStringLiteral("SourceFile"), {}), archive);
    }

    void restoreOfAnOlderStructureRestructures()
    {
        Env e;
        const QString archive = e.path(QStringLiteral("zaloha.CAR"));
        e.backupTo(archive);
        // The structure moves to Version2 after the backup was taken, so the archive is older than
        // what the program now expects. The SKLAD table and a single log row for the reports then
        // show that the upgrade ran once.
        e.f.writeStructure(Version2, true);
        e.f.writeReports(Version2);
        QCOMPARE(e.restoreFrom(archive), QString());
        QCOMPARE(e.liveMarkers(), QStringList { "před" });
        QVERIFY(e.module->Connection->GetTableNames().contains(QStringLiteral("SKLAD"), Qt::CaseInsensitive));
        QCOMPARE(e.f.scalar(QStringLiteral("SELECT COUNT(*) FROM SYS_LOG WHERE GDecription = 'Obnova sestav/skriptů'"))
                     .toInt(),
            1);
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestRestoreDialogs test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_restore_dialogs.moc"
