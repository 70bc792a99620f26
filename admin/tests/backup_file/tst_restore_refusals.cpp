/*
 * Packs archives that are faulty in different ways, tries to restore them and checks the failure
 * text along with the untouched live side. Both confirmations are answered with Yes, so a refusal
 * comes from the restore itself and not from the user. One row uses a good archive and a second
 * program holding the live database instead. The first case is the counterpart, a restore that
 * must succeed in spite of its odd comment.
 */
#include "BackupDialogsFixture.h"

// What a restore refuses, each with the live data, the connection and the
// datasets left as they were.
class TestRestoreRefusals : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Not a refusal: the comment is reduced to a bare name inside the
    // private folder.
    void commentIsReadAsABareName()
    {
        Env e;
        const QString copy = e.path(QStringLiteral("kopie/data.sqlite"));
        QDir().mkpath(e.path(QStringLiteral("kopie")));
        SnapshotSQLiteDatabase(e.f.databasePath(), copy);
        const QString archive = e.path(QStringLiteral("ven.CAR"));
        // The archive comment carries the original database name. Here it points one folder up,
        // and the restore is expected to use just "data.sqlite" and leave no temporary entries.
        Env::pack(archive, copy, QStringLiteral("../data.sqlite"));
        e.setMarker(QStringLiteral("po"));
        QCOMPARE(e.restoreFrom(archive), QString());
        QCOMPARE(e.liveMarkers(), QStringList { "před" });
        QVERIFY(e.tempEntries().isEmpty());
    }

    void restoreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no comment") << "no comment";
        QTest::newRow("comment names another file") << "other name";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("changed byte") << "changed byte";
        QTest::newRow("not SQLite") << "not sqlite";
        QTest::newRow("SQLite without structure") << "no structure";
        QTest::newRow("another program connected") << "connected";
    }
    void restoreRefused()
    {
        QFETCH(QString, kind);
        Env e;
        const QString archive = e.path(QStringLiteral("zaloha.CAR"));
        const QString copy = e.path(QStringLiteral("kopie/data.sqlite"));
        QDir().mkpath(e.path(QStringLiteral("kopie")));
        // The copy gets "v záloze" and the live database goes back to "před", so content that
        // slipped through from a refused archive would be recognisable.
        e.setMarker(QStringLiteral("v záloze"));
        SnapshotSQLiteDatabase(e.f.databasePath(), copy);
        e.setMarker(QStringLiteral("před"));
        // Stays empty for the two damaged archives, for which some failure is required but its
        // wording is left open.
        QString expected;
        std::unique_ptr<ConnectedHelper> helper;
        if (kind == QLatin1String("no comment")) {
            Env::pack(archive, copy, QString());
            expected = QStringLiteral("Zdrojový archív: \"") + archive
                + QStringLiteral("\" nemá připojen původní název databáze !\r") + CannotRestore;
        } else if (kind == QLatin1String("other name")) {
            Env::pack(archive, copy, QStringLiteral("jina.sqlite"));
            expected = QStringLiteral("Ze zdrojového archívu: \"") + archive
                + QStringLiteral("\" nebyl rozbalen předpokládaný soubor databáze: \"jina.sqlite\" !\r")
                + CannotRestore;
        } else if (kind == QLatin1String("truncated") || kind == QLatin1String("changed byte")) {
            Env::pack(archive, copy, QStringLiteral("data.sqlite"));
            QByteArray bytes = fileBytes(archive);
            // The comment is packed correctly here, so the damage is the sole fault. Truncation
            // drops the second half; the other row flips bits of the middle byte, and since the
            // mask is not zero, the byte is certain to differ.
            if (kind == QLatin1String("truncated"))
                bytes.truncate(bytes.size() / 2);
            else
                bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5A);
            e.f.writeText(QStringLiteral("zaloha.CAR"), bytes);
        } else if (kind == QLatin1String("not sqlite")) {
            e.f.writeText(QStringLiteral("kopie/data.sqlite"), "Standard Jet DB, not SQLite at all");
            Env::pack(archive, copy, QStringLiteral("data.sqlite"));
            expected = QStringLiteral("není platnou databází aplikace");
        } else if (kind == QLatin1String("no structure")) {
            // The replacement is a real SQLite file with a table DRUH but without the
            // application's structure, so a check of the file format alone would let it through.
            QFile::remove(copy);
            TADOConnection c;
            c.setConnectionString(Fixture::sqliteText(copy));
            c.Open();
            c.Execute(QStringLiteral("CREATE TABLE DRUH (Kod SMALLINT, Nazev VARCHAR(30))"));
            c.Close();
            Env::pack(archive, copy, QStringLiteral("data.sqlite"));
            expected = QStringLiteral("není platnou databází aplikace");
        } else {
            // Nothing is wrong with this archive. The helper keeps the live database connected
            // from outside until it is reset after the attempt, so the failure belongs to the
            // overwriting step.
            Env::pack(archive, copy, QStringLiteral("data.sqlite"));
            helper = std::make_unique<ConnectedHelper>(e.f.databasePath());
            expected = QStringLiteral("je k ní připojen jiný program");
        }
        auto form = e.restoreForm();
        form->EditSourceFile->setText(archive);
        e.f.dialogs->answerMessage(mrYes);
        e.f.dialogs->answerMessage(mrYes);
        const QString failure = failureOf([&] { form->A_RestoreExecute(); });
        // The other connection is released before the checks, which read the live database
        // themselves and should not meet it.
        helper.reset();
        QVERIFY2(!failure.isEmpty(), qPrintable(kind));
        if (kind == QLatin1String("connected"))
            QVERIFY(failure.startsWith(QStringLiteral("Chyba při přepisu původního souboru databáze: \"")
                + e.f.databasePath() + QStringLiteral("\" rozbaleným souborem: \"")));
        if (!expected.isEmpty())
            QVERIFY2(failure.contains(expected), qPrintable(failure));
        // The closing sentence is demanded where the restore words the refusal itself; the two
        // damaged archives are exempt.
        if (kind != QLatin1String("truncated") && kind != QLatin1String("changed byte"))
            QVERIFY(failure.endsWith(CannotRestore));
        QVERIFY(form->result() != mrOk);
        e.checkLiveUnchanged();
        QVERIFY(e.tempEntries().isEmpty());
        // The chosen source is remembered even though the restore failed.
        QCOMPARE(e.settings->currentGetStringDefault(QStringLiteral("SourceFile"), {}), archive);
    }

};

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestRestoreRefusals test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_restore_refusals.moc"
