/*
 * Works the backup and restore dialogs over a connected file database and checks archives,
 * messages, the log, the stored settings and the modal results. Env starts with one marker row,
 * "před"; changing it to "po" after a backup tells the live data from the archived data. Questions
 * are asked while a dialog's action runs, so their answers are queued beforehand, in the order of
 * asking. Failures come out of the actions as exceptions, which failureOf turns into text.
 */
#include "BackupDialogsFixture.h"

// Forms are declared after Env in the cases, so they are destroyed before it, while the module and
// the settings they were given still exist.
class TestBackupDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- backup to a folder

    void backupToFolder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("archive");
        // A name without an extension gets .CAR, while a typed extension is kept.
        QTest::newRow("without extension") << "zaloha" << "zaloha.CAR";
        QTest::newRow("with extension") << "zaloha.bak" << "zaloha.bak";
    }
    void backupToFolder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, archive);
        Env e;
        // Committed on the live connection just before: still in the log.
        e.module->Connection->Execute(QStringLiteral("INSERT INTO DRUH (Kod, Nazev) VALUES (2, 'těsně předtím')"));
        e.backupTo(e.path(typed));
        QVERIFY(QFileInfo::exists(e.path(archive)));
        // The second marker proves that the backup took the latest committed state; a copy of the
        // main database file alone could miss it.
        QCOMPARE(e.unpackedMarkers(e.path(archive)), (QStringList { "před", "těsně předtím" }));
        // unpackedMarkers sets e.comment as a side effect, so this check must come after it.
        QCOMPARE(e.comment, QStringLiteral("data.sqlite"));
        QVERIFY(e.module->Connection->Connected());
        QVERIFY(e.druh->Active());
        QVERIFY(logged(e.f.logRows(LogCategory),
            QStringLiteral("Zálohování databáze (") + e.f.databasePath() + QStringLiteral(") --> ") + e.path(archive)));
        QCOMPARE(e.messages().constLast(), QStringLiteral("Zálohování databáze proběhlo úspěšně."));
        QVERIFY(e.tempEntries().isEmpty());
        // The default of -1 tells a missing entry from a stored medium.
        QCOMPARE(e.settings->currentGetIntegerDefault(QStringLiteral("Medium"), -1), 1);
        // The setting keeps the name as typed: "zaloha", without the extension added for the
        // archive.
        QCOMPARE(e.settings->currentGetStringDefault(QStringLiteral("DestinationFile"), {}), e.path(typed));
    }

    void missingFolderIsCreatedOnYes_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(mrYes);
        QTest::newRow("no") << int(mrNo);
    }
    void missingFolderIsCreatedOnYes()
    {
        QFETCH(int, answer);
        Env e;
        const QString archive = e.path(QStringLiteral("nova/dalsi/zaloha.CAR"));
        auto form = e.backupForm();
        form->setMediumIndex(TDatabaseArchiveForm::mdHardDisk);
        form->EditDestinationFile->setText(archive);
        e.f.dialogs->answerMessage(TModalResult(answer));
        form->A_BackupExecute();
        // value(0) gives an empty string when there was no message, so the comparison fails
        // instead of reading past the end.
        QCOMPARE(e.messages().value(0),
            QStringLiteral("Cílový adresář: \"") + e.path(QStringLiteral("nova/dalsi/"))
                + QStringLiteral("\" neexistuje!\nMá být vytvořen?"));
        if (answer == mrYes) {
            QCOMPARE(form->result(), int(mrOk));
            // Two levels, nova and dalsi, were missing, and both had to be made for the archive to
            // exist.
            QCOMPARE(e.unpackedMarkers(archive), QStringList { "před" });
        } else {
            // A refusal leaves the result at 0, neither OK nor Cancel, so it does not end the
            // dialog.
            QCOMPARE(form->result(), 0);
            QCOMPARE(e.messages().size(), 1);
            // Checks the upper of the two levels, so a partly created path would be noticed as
            // well.
            QVERIFY(!QFileInfo::exists(e.path(QStringLiteral("nova"))));
        }
        QVERIFY(e.tempEntries().isEmpty());
    }

    // A failure or a cancel leaves an earlier archive as it was and no
    // temporary folder; the settings of the run stay.
    void failedOrCancelledBackupLeavesNoArchive()
    {
        Env e;
        const QString archive = e.path(QStringLiteral("zaloha.CAR"));
        e.backupTo(archive);
        // The marker changes after these bytes are read, so an archive written by the cancelled
        // run would hold different data.
        const QByteArray earlier = fileBytes(archive);
        e.setMarker(QStringLiteral("po"));
        // The message positions below count from this run.
        e.f.dialogs->messages.clear();

        // Cancelled at the progress window's question.
        {
            auto form = e.backupForm();
            form->setMediumIndex(TDatabaseArchiveForm::mdHardDisk);
            form->EditDestinationFile->setText(archive);
            // The form's own handler is kept, so that the wrapper below can pass the call on to
            // it.
            auto next = form->compressionManager->OnNextVolume;
            TDatabaseArchiveForm* raw = form.get();
            // Sets the cancel flag as a click on Storno would, at a point that is sure to be
            // reached during compression, and then lets the form's handler continue.
            form->compressionManager->OnNextVolume = [&, raw](TCompressionManager* s, const QString& n, int64_t size) {
                raw->progressObject->ClickedStorno = true;
                next(s, n, size);
            };
            e.f.dialogs->answerMessage(mrYes); // overwrite the earlier archive
            e.f.dialogs->answerMessage(mrYes); // and then cancel after all
            const QString failure = failureOf([&] { form->A_BackupExecute(); });
            QCOMPARE(failure, QStringLiteral("Komprimace přerušena!"));
            // Position 0 holds the question about overwriting, so the one about cancelling is at
            // 1.
            QCOMPARE(e.messages().value(1), QStringLiteral("Opravdu si přejete přerušit zálohování?"));
            QVERIFY(form->result() != mrOk);
            // The progress object must be gone even though the action ended with an exception.
            QVERIFY(!form->progressObject);
        }
        QCOMPARE(fileBytes(archive), earlier);
        QVERIFY(e.tempEntries().isEmpty());

        // A destination below a regular file.
        e.f.writeText(QStringLiteral("soubor"), "text");
        const QString below = e.path(QStringLiteral("soubor/zaloha.CAR"));
        {
            auto form = e.backupForm();
            form->setMediumIndex(TDatabaseArchiveForm::mdHardDisk);
            form->EditDestinationFile->setText(below);
            // Yes to creating the folder, which cannot succeed because "soubor" is a file.
            e.f.dialogs->answerMessage(mrYes);
            QVERIFY(!failureOf([&] { form->A_BackupExecute(); }).isEmpty());
        }
        QCOMPARE(fileBytes(e.path(QStringLiteral("soubor"))), QByteArray("text"));
        // The destination is remembered although the backup to it failed.
        QCOMPARE(e.settings->currentGetStringDefault(QStringLiteral("DestinationFile"), {}), below);
        QVERIFY(e.tempEntries().isEmpty());
        QCOMPARE(fileBytes(archive), earlier);
        QVERIFY(e.module->Connection->Connected());
        QVERIFY(e.druh->Active());
    }

    // ---- the restore questions

    void restoreAsksTwice_data()
    {
        QTest::addColumn<int>("first");
        QTest::newRow("first No") << int(mrNo);
        QTest::newRow("second No") << int(mrYes);
    }
    void restoreAsksTwice()
    {
        QFETCH(int, first);
        Env e;
        const QString archive = e.path(QStringLiteral("zaloha.CAR"));
        e.backupTo(archive);
        e.setMarker(QStringLiteral("po"));
        e.f.dialogs->messages.clear();
        auto form = e.restoreForm();
        form->EditSourceFile->setText(archive);
        e.f.dialogs->answerMessage(TModalResult(first));
        // Used only in the second row; after a first No the dialog must not ask again.
        e.f.dialogs->answerMessage(mrNo);
        form->A_RestoreExecute();
        QCOMPARE(e.messages().value(0), QStringLiteral("Opravdu si přejete obnovit databázi?"));
        if (first == mrYes)
            QCOMPARE(e.messages().value(1),
                QStringLiteral("Současná data budou ztracena.\nOpravdu si přejete obnovit databázi?"));
        QCOMPARE(e.messages().size(), first == mrYes ? 2 : 1);
        // The archive holds "před", so "po" proves that nothing was restored.
        QCOMPARE(e.liveMarkers(), QStringList { "po" });
        QVERIFY(form->result() != mrOk);
    }

    // ---- through the administration and the frame

    void stornoClosesWithCancel()
    {
        Env e;
        auto backup = e.backupForm();
        backup->A_CancelExecute();
        QCOMPARE(backup->result(), int(mrCancel));
        auto restore = e.restoreForm();
        restore->A_CancelExecute();
        QCOMPARE(restore->result(), int(mrCancel));
    }

    void theFrameOpensTheDialogsWithTheirSettings_data()
    {
        QTest::addColumn<QString>("context");
        QTest::newRow("backup") << "BackupDatabaseSetting";
        QTest::newRow("restore") << "RestoreDatabaseSetting";
    }
    void theFrameOpensTheDialogsWithTheirSettings()
    {
        QFETCH(QString, context);
        Env e;
        // The frame gets its administration from this factory, so the real dialogs open.
        SetAdministrationFactory([] { return std::make_unique<TAdministration>(); });
        const bool backup = context.startsWith(QLatin1String("Backup"));
        const QString ccfFile = e.f.programFile(QStringLiteral(".CCF"));
        // With the file removed first, its presence at the end would reveal a save.
        QFile::remove(ccfFile);
        TGConfigurationContainer* expected = e.module->ccf->setContext(QStringLiteral("\\") + context, true);
        // Back at the root, so the frame has to find the dialog's section itself; expected still
        // points to it.
        e.module->ccf->setContext(QStringLiteral("\\"), false);
        expected->currentSetString(backup ? QStringLiteral("DestinationFile") : QStringLiteral("SourceFile"),
            e.path(QStringLiteral("ulozeno.CAR")), true);
        QString shownFile;
        TGConfigurationContainer* given = nullptr;
        // Storno: the frame neither saves the configuration nor logs in again.
        e.f.dialogs->answerDialog([&](QDialog* dialog) {
            auto* form = dynamic_cast<TDatabaseArchiveForm*>(dialog);
            // Another kind of dialog leaves shownFile empty and given null, and the checks below
            // then fail.
            if (!form)
                return int(mrOk);
            shownFile = form->EditFile->text();
            given = form->ccf;
            // Goes through the action itself, so its connection to the handler is tested too.
            form->A_Cancel->trigger();
            return form->result();
        });
        QVERIFY(!(backup ? e.module->backupDatabaseDialog() : e.module->restoreDatabaseDialog()));
        // Compares addresses: the dialog must work on the section of the configuration itself, not
        // on a copy.
        QCOMPARE(given, expected);
        QCOMPARE(shownFile, e.path(QStringLiteral("ulozeno.CAR")));
        QVERIFY(!QFileInfo::exists(ccfFile));
        QVERIFY(TAdministration().isAvailable(
            backup ? TAdministrationEntry::BackupDatabase : TAdministrationEntry::RestoreDatabase));
    }

    // ---- how it looks

    void screenshot()
    {
        // Runs only on request; the variable names the folder that receives the pictures.
        const QString folder = qEnvironmentVariable("REFEKTA_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("REFEKTA_SCREENSHOTS names no folder");
        Env e;
        auto backup = e.backupForm();
        backup->setMediumIndex(TDatabaseArchiveForm::mdHardDisk);
        backup->EditDestinationFile->setText(QStringLiteral("/srv/zalohy/refekta.CAR"));
        backup->show();
        QVERIFY(backup->grab().save(folder + QStringLiteral("/backup_database.png")));
        auto restore = e.restoreForm();
        restore->setMediumIndex(TDatabaseArchiveForm::mdRemovable);
        restore->show();
        QVERIFY(restore->grab().save(folder + QStringLiteral("/restore_database.png")));
    }
};

int main(int argc, char** argv)
{
    // The platform is chosen when QApplication is constructed, so this must come first; the tests
    // then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestBackupDialogs test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_backup_dialogs.moc"
