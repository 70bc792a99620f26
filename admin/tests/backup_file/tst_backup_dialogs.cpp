#include "BackupDialogsFixture.h"

class TestBackupDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- backup to a folder

    void backupToFolder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("archive");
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
        QCOMPARE(e.unpackedMarkers(e.path(archive)), (QStringList { "před", "těsně předtím" }));
        QCOMPARE(e.comment, QStringLiteral("data.sqlite"));
        QVERIFY(e.module->Connection->Connected());
        QVERIFY(e.druh->Active());
        QVERIFY(logged(e.f.logRows(LogCategory),
            QStringLiteral("Zálohování databáze (") + e.f.databasePath() + QStringLiteral(") --> ") + e.path(archive)));
        QCOMPARE(e.messages().constLast(), QStringLiteral("Zálohování databáze proběhlo úspěšně."));
        QVERIFY(e.tempEntries().isEmpty());
        QCOMPARE(e.settings->currentGetIntegerDefault(QStringLiteral("Medium"), -1), 1);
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
        QCOMPARE(e.messages().value(0),
            QStringLiteral("Cílový adresář: \"") + e.path(QStringLiteral("nova/dalsi/"))
                + QStringLiteral("\" neexistuje!\nMá být vytvořen?"));
        if (answer == mrYes) {
            QCOMPARE(form->result(), int(mrOk));
            QCOMPARE(e.unpackedMarkers(archive), QStringList { "před" });
        } else {
            QCOMPARE(form->result(), 0);
            QCOMPARE(e.messages().size(), 1);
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
        const QByteArray earlier = fileBytes(archive);
        e.setMarker(QStringLiteral("po"));
        e.f.dialogs->messages.clear();

        // Cancelled at the progress window's question.
        {
            auto form = e.backupForm();
            form->setMediumIndex(TDatabaseArchiveForm::mdHardDisk);
            form->EditDestinationFile->setText(archive);
            auto next = form->compressionManager->OnNextVolume;
            TDatabaseArchiveForm* raw = form.get();
            form->compressionManager->OnNextVolume = [&, raw](TCompressionManager* s, const QString& n, int64_t size) {
                raw->progressObject->ClickedStorno = true;
                next(s, n, size);
            };
            e.f.dialogs->answerMessage(mrYes); // overwrite the earlier archive
            e.f.dialogs->answerMessage(mrYes); // and then cancel after all
            const QString failure = failureOf([&] { form->A_BackupExecute(); });
            QCOMPARE(failure, QStringLiteral("Komprimace přerušena!"));
            QCOMPARE(e.messages().value(1), QStringLiteral("Opravdu si přejete přerušit zálohování?"));
            QVERIFY(form->result() != mrOk);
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
            e.f.dialogs->answerMessage(mrYes);
            QVERIFY(!failureOf([&] { form->A_BackupExecute(); }).isEmpty());
        }
        QCOMPARE(fileBytes(e.path(QStringLiteral("soubor"))), QByteArray("text"));
        QCOMPARE(e.settings->currentGetStringDefault(QStringLiteral("DestinationFile"), {}), below);
        QVERIFY(e.tempEntries().isEmpty());
        QCOMPARE(fileBytes(archive), earlier);
        QVERIFY(e.module->Connection->Connected());
        QVERIFY(e.druh->Active());
    }

    // ---- removable media

    void removableMediaSpanVolumes_data()
    {
        QTest::addColumn<bool>("emptyIt");
        QTest::newRow("declined deletion") << false;
        QTest::newRow("emptied") << true;
    }
    void removableMediaSpanVolumes()
    {
        QFETCH(bool, emptyIt);
        Env e;
        e.addIncompressibleData(150000);
        e.f.writeText(QStringLiteral("usb/jiny.txt"), QByteArray(8000, 'x'));
        e.f.writeText(QStringLiteral("usb/TESTAPP_MDB.CAR"), QByteArray(4000, 'y'));
        const QString first = e.path(QStringLiteral("prvni"));
        auto form = e.backupForm();
        QVERIFY(form->RB_Removable->isEnabled());
        form->setMediumIndex(TDatabaseArchiveForm::mdRemovable);
        QCOMPARE(form->ComboBoxDrive->currentText(), e.mediumFolder());
        e.f.dialogs->answerMessage(mrOk);
        e.f.dialogs->answerMessage(emptyIt ? mrYes : mrNo);
        if (!emptyIt)
            e.f.dialogs->answerMessage(mrYes); // overwrite the old volume
        e.f.dialogs->answerMessage([&](const TMessageRequest&) {
            e.takeOutMedium(first);
            return mrOk;
        });
        form->A_BackupExecute();
        QCOMPARE(form->result(), int(mrOk));
        const QStringList texts = e.messages();
        QCOMPARE(texts.value(0), QStringLiteral("Vložte disketu č.1 do mechaniky ") + e.mediumFolder()
                + QStringLiteral(" !"));
        QCOMPARE(texts.value(1), QStringLiteral("Disketa není prázdná!\nSmazat existující soubory na disketě?"));
        int next = 2;
        if (!emptyIt)
            QCOMPARE(texts.value(next++), QStringLiteral("Soubor: \"") + e.mediumFolder()
                    + QStringLiteral("/TESTAPP_MDB.CAR\" již existuje.\nMá být tento soubor přepsán?"));
        QCOMPARE(texts.value(next++), QStringLiteral("Vložte disketu č.2 do mechaniky ") + e.mediumFolder()
                + QStringLiteral(" !"));
        QCOMPARE(texts.value(next), QStringLiteral("Zálohování databáze proběhlo úspěšně."));
        QCOMPARE(QFileInfo::exists(first + QStringLiteral("/jiny.txt")), !emptyIt);
        // The first volume filled what was free on the first medium.
        const int64_t kept = emptyIt ? 0 : 8000;
        QVERIFY(QFileInfo(first + QStringLiteral("/TESTAPP_MDB.CAR")).size() <= MediumSize - kept);
        QVERIFY(QFileInfo(first + QStringLiteral("/TESTAPP_MDB.CAR")).size() > MediumSize - kept - 2000);
        QVERIFY(QFileInfo::exists(e.mediumFolder() + QStringLiteral("/TESTAPP_MDB.CA1")));
        QFile::rename(e.mediumFolder() + QStringLiteral("/TESTAPP_MDB.CA1"), first + QStringLiteral("/TESTAPP_MDB.CA1"));
        QCOMPARE(e.unpackedMarkers(first + QStringLiteral("/TESTAPP_MDB.CAR")), QStringList { "před" });
    }

    void removableMediumPromptsEndSilently_data()
    {
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("overwrite declined") << false;
        QTest::newRow("medium test not repeated") << true;
    }
    void removableMediumPromptsEndSilently()
    {
        QFETCH(bool, unreadable);
        Env e;
        e.mediumReadable = !unreadable;
        e.f.writeText(QStringLiteral("usb/TESTAPP_MDB.CAR"), "stary");
        auto form = e.backupForm();
        form->setMediumIndex(TDatabaseArchiveForm::mdRemovable);
        e.f.dialogs->answerMessage(mrOk);
        if (!unreadable)
            e.f.dialogs->answerMessage(mrNo); // keep the files
        e.f.dialogs->answerMessage(mrNo);     // overwrite / test again
        form->A_BackupExecute();
        QVERIFY(form->result() != mrOk);
        QCOMPARE(e.messages().size(), unreadable ? 2 : 3);
        if (unreadable)
            QCOMPARE(e.messages().value(1), QStringLiteral("Chyba při testu diskety. Disketa je vadná, nebo není v "
                                                           "mechanice!\nPokusit se otestovat disketu znova?"));
        QCOMPARE(fileBytes(e.mediumFolder() + QStringLiteral("/TESTAPP_MDB.CAR")), QByteArray("stary"));
        QVERIFY(e.tempEntries().isEmpty());
    }

    void restoreFromMediaWithAMissingVolume()
    {
        Env e;
        e.addIncompressibleData(150000);
        const QString first = e.path(QStringLiteral("prvni"));
        {
            auto form = e.backupForm();
            form->setMediumIndex(TDatabaseArchiveForm::mdRemovable);
            e.f.dialogs->answerMessage(mrOk);
            e.f.dialogs->answerMessage([&](const TMessageRequest&) {
                e.takeOutMedium(first);
                return mrOk;
            });
            form->A_BackupExecute();
            QCOMPARE(form->result(), int(mrOk));
        }
        // Only the first medium is in the drive when the second is asked for.
        e.takeOutMedium(e.path(QStringLiteral("druhy")));
        QFile::rename(first + QStringLiteral("/TESTAPP_MDB.CAR"), e.mediumFolder() + QStringLiteral("/TESTAPP_MDB.CAR"));
        e.setMarker(QStringLiteral("po"));
        e.f.dialogs->messages.clear();
        auto form = e.restoreForm();
        form->setMediumIndex(TDatabaseArchiveForm::mdRemovable);
        e.f.dialogs->answerMessage(mrYes);
        e.f.dialogs->answerMessage(mrYes);
        e.f.dialogs->answerMessage(mrOk);     // the first medium
        e.f.dialogs->answerMessage(mrOk);     // the second medium...
        e.f.dialogs->answerMessage(mrCancel); // ...is not there
        form->A_RestoreExecute();
        const QString volume = e.mediumFolder() + QStringLiteral("/TESTAPP_MDB.CA1");
        QCOMPARE(e.messages().value(2), QStringLiteral("Vložte disketu č.1 se souborem: \"") + e.mediumFolder()
                + QStringLiteral("/TESTAPP_MDB.CAR\" !"));
        QCOMPARE(e.messages().value(3), QStringLiteral("Vložte disketu č.2 se souborem: \"") + volume
                + QStringLiteral("\" !"));
        QCOMPARE(e.messages().value(4),
            QStringLiteral("Disketa je vadná, nebo není v mechanice, nebo je v mechanice jiná disketa.\n")
                + e.messages().value(3));
        QCOMPARE(e.messages().size(), 5);
        QVERIFY(form->result() != mrOk);
        QCOMPARE(e.liveMarkers(), QStringList { "po" });
        QVERIFY(e.module->Connection->Connected());
        QVERIFY(e.tempEntries().isEmpty());
    }

    void withoutMediaTheChoiceIsDisabled()
    {
        Env e;
        e.mediumMounted = false;
        e.settings->currentSetInteger(QStringLiteral("Medium"), 0, true);
        auto form = e.backupForm();
        QVERIFY(!form->RB_Removable->isEnabled());
        QCOMPARE(form->mediumIndex(), int(TDatabaseArchiveForm::mdHardDisk));
        QVERIFY(form->EditDestinationFile->isVisibleTo(form.get()));
        QVERIFY(!form->ComboBoxDrive->isVisibleTo(form.get()));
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
        e.f.dialogs->answerMessage(mrNo);
        form->A_RestoreExecute();
        QCOMPARE(e.messages().value(0), QStringLiteral("Opravdu si přejete obnovit databázi?"));
        if (first == mrYes)
            QCOMPARE(e.messages().value(1),
                QStringLiteral("Současná data budou ztracena.\nOpravdu si přejete obnovit databázi?"));
        QCOMPARE(e.messages().size(), first == mrYes ? 2 : 1);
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
        SetAdministrationFactory([] { return std::make_unique<TAdministration>(); });
        const bool backup = context.startsWith(QLatin1String("Backup"));
        const QString ccfFile = e.f.programFile(QStringLiteral(".CCF"));
        QFile::remove(ccfFile);
        TGConfigurationContainer* expected = e.module->ccf->setContext(QStringLiteral("\\") + context, true);
        e.module->ccf->setContext(QStringLiteral("\\"), false);
        expected->currentSetString(backup ? QStringLiteral("DestinationFile") : QStringLiteral("SourceFile"),
            e.path(QStringLiteral("ulozeno.CAR")), true);
        QString shownFile;
        TGConfigurationContainer* given = nullptr;
        // Storno: the frame neither saves the configuration nor logs in again.
        e.f.dialogs->answerDialog([&](QDialog* dialog) {
            auto* form = dynamic_cast<TDatabaseArchiveForm*>(dialog);
            if (!form)
                return int(mrOk);
            shownFile = form->EditFile->text();
            given = form->ccf;
            form->A_Cancel->trigger();
            return form->result();
        });
        QVERIFY(!(backup ? e.module->backupDatabaseDialog() : e.module->restoreDatabaseDialog()));
        QCOMPARE(given, expected);
        QCOMPARE(shownFile, e.path(QStringLiteral("ulozeno.CAR")));
        QVERIFY(!QFileInfo::exists(ccfFile));
        QVERIFY(TAdministration().isAvailable(
            backup ? TAdministrationEntry::BackupDatabase : TAdministrationEntry::RestoreDatabase));
    }

    // ---- how it looks

    void screenshot()
    {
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestBackupDialogs test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_backup_dialogs.moc"
