/*
 * Runs the backup and restore forms against removable media and compares the prompts, the result
 * and the files left behind with what is expected. A case queues its answers in the scripted
 * dialog service first and then calls the form's execute method, so the queue has to follow the
 * order in which the prompts come up. Changing the medium is played by an answer that moves the
 * content of the drive folder away while the prompt is open. The restore case builds on volumes
 * made by a backup in the same test.
 */
#include "BackupDialogsFixture.h"

// Backups across removable media (folders of the test with a chosen size)
// and a restore that misses a volume.
class TestMediaBackup : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
        // Data that hardly compresses keeps the archive larger than one medium; without it there
        // would be no second volume and no prompt for one.
        e.addIncompressibleData(150000);
        // A foreign file and an old first volume make the medium non-empty. With the deletion
        // declined, the foreign file stays and takes 8000 bytes, while the old volume is
        // overwritten and so costs the new one no space.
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
        // This answer runs when the second medium is asked for. Moving the finished first volume
        // to "prvni" at that moment leaves the drive empty for the next one, as a user changing
        // media would.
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
        // The overwrite question shifts what follows it: after an emptied medium the second prompt
        // is text 2 and the success message text 3, after a declined deletion they are texts 3 and
        // 4.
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
        // The volume may not exceed the free space and may miss it by less than 2000 bytes. With
        // 8000 bytes kept, its size lies above MediumSize - 10000 and at most at MediumSize -
        // 8000.
        QVERIFY(QFileInfo(first + QStringLiteral("/TESTAPP_MDB.CAR")).size() <= MediumSize - kept);
        QVERIFY(QFileInfo(first + QStringLiteral("/TESTAPP_MDB.CAR")).size() > MediumSize - kept - 2000);
        QVERIFY(QFileInfo::exists(e.mediumFolder() + QStringLiteral("/TESTAPP_MDB.CA1")));
        // The volumes ended up in two folders; they are brought together so that unpacking from
        // the first one finds its continuation beside it.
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
        // An unreadable medium gives two texts, the request to insert it and the failed test. A
        // readable one gives three: the request, the deletion question and the overwrite question.
        // Neither path adds a closing message after the last No.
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
            // The block ends the life of the backup form before the restore form is made.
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
        // The first volume goes back into the drive folder alone, so the restore can start but
        // finds no TESTAPP_MDB.CA1 there.
        QFile::rename(first + QStringLiteral("/TESTAPP_MDB.CAR"), e.mediumFolder() + QStringLiteral("/TESTAPP_MDB.CAR"));
        // The backup holds "před", so finding "po" at the end shows that the broken restore did
        // not touch the live data.
        e.setMarker(QStringLiteral("po"));
        // Dropping the texts of the backup makes the indexes below count from the first prompt of
        // the restore. Its two confirmations are texts 0 and 1, hence the media prompts start at
        // 2.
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
        // The mounted state and the stored choice are both set before the form is made, because
        // the checks look at the state in which it comes up.
        e.settings->currentSetInteger(QStringLiteral("Medium"), 0, true);
        auto form = e.backupForm();
        QVERIFY(!form->RB_Removable->isEnabled());
        QCOMPARE(form->mediumIndex(), int(TDatabaseArchiveForm::mdHardDisk));
        QVERIFY(form->EditDestinationFile->isVisibleTo(form.get()));
        QVERIFY(!form->ComboBoxDrive->isVisibleTo(form.get()));
    }

};

int main(int argc, char** argv)
{
    // Qt chooses its platform plugin while QApplication is constructed, so the variable has to be
    // set before that. It replaces a value from outside, and the tests need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestMediaBackup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_media_backup.moc"
