// The terminal form: defaults, the drivers folder, the parameter editor and
// the connection test.
#include "TerminalAdminFixture.h"

using namespace terminaladmintest;

// The tests drive the form mostly through its dataset and its actions, and read the result from
// the table, the dataset or the dialog that appears.
class TestTerminalForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The registry is shared by the process, so what open() registered is dropped before the next
    // test registers it again.
    void cleanup() { FrameClassRegistry().clear(); }

    // -------------------------------------------------------------- the form

    void newTerminalDefaultsAndCanteenType()
    {
        Admin p;
        if (!p.open())
            return;
        TCustomADODataSet* ds = p.terminals();
        TForm_Terminal& f = p.form(ds);
        // The list comes from the tests' drivers folder, which the Admin constructor has set. It
        // must not be empty, because first() is called on it below.
        QVERIFY(!f.drivers.isEmpty());
        QCOMPARE(f.DBCB_Driver->Items(), f.drivers);
        QVERIFY(f.drivers.contains(QStringLiteral("Scripted_R")));
        // The insert goes to the dataset, not to a button of the form. The query is a plain one
        // from the fixture, so the default driver and kind 3 come from the form working over it.
        ds->Insert();
        QCOMPARE(ds->FieldByName(QStringLiteral("Driver")).AsString(), f.drivers.first());
        QCOMPARE(ds->FieldByName(QStringLiteral("KodUrceni")).AsInteger(), 3);
        ds->FieldByName(QStringLiteral("Kod")).setAsString(QStringLiteral("N1"));
        ds->FieldByName(QStringLiteral("Popis")).setAsString(QStringLiteral("Nový"));
        // Only the canteen is set here; type 8 has to be added on the way to the table.
        ds->FieldByName(QStringLiteral("KodRozdeleni")).setAsString(QStringLiteral("J1"));
        ds->Post();
        // Reads the stored row with a separate query, so the check does not rest on what the
        // dataset holds in memory.
        QCOMPARE(p.scalar(QStringLiteral("select KodTypuRozdeleni from Terminal where Kod = 'N1'")).toInt(), 8);
        // Without a canteen the type goes too.
        QVERIFY(ds->Locate(QStringLiteral("Kod"), QStringLiteral("T1")));
        ds->Edit();
        ds->FieldByName(QStringLiteral("KodRozdeleni")).Clear();
        ds->Post();
        QVERIFY(p.scalar(QStringLiteral("select KodTypuRozdeleni from Terminal where Kod = 'T1'")).isNull());
        // Check boxes store 1 and 0.
        ds->Edit();
        // Each click toggles the box, so the first has to store 1 and the second, after a new
        // Edit, 0. The edit is opened first so that the box has a record to change.
        f.DBChB_ZapisovatDoLOGSouboru->click();
        ds->Post();
        QCOMPARE(p.scalar(QStringLiteral("select ZapisovatDoLOGSouboru from Terminal where Kod = 'T1'")).toInt(), 1);
        ds->Edit();
        f.DBChB_ZapisovatDoLOGSouboru->click();
        ds->Post();
        QCOMPARE(p.scalar(QStringLiteral("select ZapisovatDoLOGSouboru from Terminal where Kod = 'T1'")).toInt(), 0);
        // Only this program's kinds are offered.
        QStringList kinds;
        for (int i = 0; i < f.DBLCB_Urceni->count(); ++i)
            kinds << f.DBLCB_Urceni->itemText(i);
        // An empty entry in the combo box is not a kind, so it is dropped before the names are
        // compared.
        kinds.removeAll(QString());
        QCOMPARE(kinds, (QStringList { "Objednávací terminál", "Výdejový terminál" }));
    }

    // The first column names what to create in the folder, the second the drivers expected from
    // it. "libA_R.so" is listed as "A_R", without prefix and suffix, and the result is sorted
    // although B is created first. The folder, the hidden file and the text file must not appear.
    void driverFolderList_data()
    {
        QTest::addColumn<QStringList>("libraries");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("two libraries, a folder, hidden and other files")
            << QStringList { "libB_R.so", "libA_R.so", "dir:libFolder_R.so", ".libHidden_R.so", "notes.txt" }
            << QStringList { "A_R", "B_R" };
        QTest::newRow("empty") << QStringList {} << QStringList {};
    }
    void driverFolderList()
    {
        QFETCH(QStringList, libraries);
        QFETCH(QStringList, listed);
        Admin p;
        if (!p.open())
            return;
        QTemporaryDir folder;
        for (const QString& name : libraries) {
            // The prefix "dir:" asks for a folder instead of a file: mid(4) turns
            // "dir:libFolder_R.so" into "libFolder_R.so", a folder with the name of a library.
            if (name.startsWith(QLatin1String("dir:"))) {
                QVERIFY(QDir(folder.path()).mkdir(name.mid(4)));
                continue;
            }
            // The files are created empty, so the listing can rely only on their names and kinds,
            // not on loading them.
            QFile f(folder.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Replaces the folder set by the Admin constructor, and does so before the form is made,
        // so that the form lists this one.
        TTerminalDriverInterface::setDriverFolder(folder.path());
        TCustomADODataSet* ds = p.terminals();
        TForm_Terminal& f = p.form(ds);
        QCOMPARE(f.drivers, listed);
        QCOMPARE(f.DBCB_Driver->Items(), listed);
        ds->Insert();
        // value(0) gives an empty string for an empty list, where first() would not be allowed. In
        // that case the field must also be null, which the next check covers.
        QCOMPARE(ds->FieldByName(QStringLiteral("Driver")).AsString(), listed.value(0));
        QCOMPARE(ds->FieldByName(QStringLiteral("Driver")).IsNull(), listed.isEmpty());
        // Drops the started row, so the dataset is not left inserting when the fixture is
        // destroyed.
        ds->Cancel();
    }

    // -------------------------------------------------------------- parameters

    void editParameters()
    {
        Admin p;
        if (!p.open())
            return;
        p.terminal(QStringLiteral("S1"), 3, QStringLiteral("Stub_R"), QStringLiteral("A=1"));
        p.terminal(QStringLiteral("Z1"), 4, QStringLiteral("Zelt_R"), QStringLiteral("B=2"));
        // The editors live beside the program's drivers.
        QVERIFY(QDir().mkpath(OsDriverFolder() + QStringLiteral("/ParamsEd")));
        // QFile::copy does not overwrite, so the target must not exist before this call.
        QVERIFY(QFile::copy(testDrivers() + QStringLiteral("/ParamsEd/libStub_PE_R.so"),
            OsDriverFolder() + QStringLiteral("/ParamsEd/libStub_PE_R.so")));
        TCustomADODataSet* ds = p.terminals();
        TForm_Terminal& f = p.form(ds);
        // The stub's editor confirms and adds its line.
        QVERIFY(ds->Locate(QStringLiteral("Kod"), QStringLiteral("S1")));
        // Triggering a disabled action does nothing, so the state is checked first; otherwise a
        // failure below would be harder to place.
        QVERIFY(f.A_EditovatParametry->isEnabled());
        f.A_EditovatParametry->trigger();
        // The new text is only in the open edit and not yet posted, which is why Cancel can take
        // it back. The editor's line is added after CR LF: "A=1" becomes "A=1\r\nEdited=1".
        QCOMPARE(ds->State(), dsEdit);
        QCOMPARE(ds->FieldByName(QStringLiteral("Parametry")).AsString(), QStringLiteral("A=1\r\nEdited=1"));
        ds->Cancel();
        // The Zelt driver's editor is not installed: nothing changes.
        TTerminalDriverInterface::setDriverFolder(realDrivers());
        QVERIFY(ds->Locate(QStringLiteral("Kod"), QStringLiteral("Z1")));
        f.A_EditovatParametry->trigger();
        // Still browsing: without an editor the record is not even put into edit.
        QCOMPARE(ds->State(), dsBrowse);
        QCOMPARE(ds->FieldByName(QStringLiteral("Parametry")).AsString(), QStringLiteral("B=2"));
        // No driver.
        ds->Edit();
        ds->FieldByName(QStringLiteral("Driver")).Clear();
        // The methods are called directly and not through their actions, so the failure reaches
        // failureOf without having to pass through a Qt signal.
        QCOMPARE(failureOf([&] { f.A_EditovatParametryExecute(); }),
            QStringLiteral("Aktuální terminál nemá nastavený driver!"));
        QCOMPARE(failureOf([&] { f.A_TestSpojeniExecute(); }),
            QStringLiteral("Aktuální terminál nemá nastavený driver!"));
        ds->Cancel();
    }

    // -------------------------------------------------------------- connection test

    void connectionTestWithScriptedFailures_data()
    {
        QTest::addColumn<QString>("fail");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("beginCommunication fails")
            << QStringLiteral("Fail=beginCommunication")
            << QStringList { "registerTerminal", "beginCommunication", "getLastErrorMsg", "unRegisterTerminal" };
        QTest::newRow("testOfConnection fails") << QStringLiteral("Fail=testOfConnection")
                                                << QStringList { "registerTerminal", "beginCommunication",
                                                       "testOfConnection", "getLastErrorMsg", "endCommunication",
                                                       "unRegisterTerminal" };
    }
    void connectionTestWithScriptedFailures()
    {
        QFETCH(QString, fail);
        QFETCH(QStringList, calls);
        Admin p;
        if (!p.open())
            return;
        const QString log = p.dir.filePath(QStringLiteral("calls.log"));
        // The scripted driver gets its orders through the terminal's parameters: where to log its
        // calls and which call should fail. The log lies in the fixture's temporary folder and
        // goes away with it.
        p.terminal(QStringLiteral("S1"), 3, QStringLiteral("Scripted_R"),
            QStringLiteral("CallLog=%1\r\n%2").arg(log, fail));
        TForm_Terminal& f = p.form(p.terminals(QStringLiteral("Kod = 'S1'")));
        QString caption, text;
        // Must be set before the trigger, because the modal dialog holds up that call until it is
        // answered.
        p.catchViewer(caption, text);
        f.A_TestSpojeni->trigger();
        QCOMPARE(caption, QStringLiteral("Test komunikace"));
        QVERIFY2(!text.isEmpty(), qPrintable(text));
        QStringList called = p.calls(log);
        // Fetching the error text is taken out of both lists, so neither the number nor the place
        // of those calls matters. The order of the others is still compared.
        called.removeAll(QStringLiteral("getLastErrorMsg"));
        calls.removeAll(QStringLiteral("getLastErrorMsg"));
        QCOMPARE(called, calls);
    }

    // A driver that cannot be registered is reported by a raised error and not in the viewer,
    // unlike the later failures above.
    void failingRegistrationIsAnError()
    {
        Admin p;
        if (!p.open())
            return;
        p.terminal(QStringLiteral("S1"), 3, QStringLiteral("Scripted_R"), QStringLiteral("FailRegister=1"));
        TForm_Terminal& f = p.form(p.terminals(QStringLiteral("Kod = 'S1'")));
        int viewers = 0;
        p.dialogs->answerDialog([&](QDialog*) {
            ++viewers;
            return int(mrCancel);
        });
        // failureOf gives "none" when nothing was raised. Any other text will do here, as the
        // wording of the error is not fixed by this test.
        QVERIFY(failureOf([&] { f.A_TestSpojeniExecute(); }) != QStringLiteral("none"));
        QCOMPARE(viewers, 0);
    }

    // Runs the drivers from the real folder against simulators on the local machine: Z1 and K1 get
    // an answer, K2 has nobody at its port.
    void connectionTestOfRealDrivers()
    {
        Admin p;
        if (!p.open())
            return;
        TTerminalDriverInterface::setDriverFolder(realDrivers());
        ZeltSimulator zelt;
        QVERIFY(zelt.start());
        zelt.useStatefulTerminal();
        zelt.setProduct(3, 10);
        SkaldaSimulator skalda;
        skalda.setAnswer(QStringLiteral("ConnectionTest"), { "OK", "." });
        // Nobody listens on this port, so K2 fails as soon as communication begins. K1 and K2
        // differ only in their code and port.
        const quint16 silent = freeTcpPort();
        // The Zelt parameters are separated by a single CR, the Skalda ones below by CR LF. The
        // port is the one the simulator reports, so it is not fixed in the test.
        p.terminal(QStringLiteral("Z1"), 3, QStringLiteral("Zelt_R"),
            QStringLiteral("Type Code=OT\rIP address=127.0.0.1\rUDP port=%1\rComm timeout=400\rComm attempts=3")
                .arg(zelt.port()));
        p.terminal(QStringLiteral("K1"), 3, QStringLiteral("Skalda_R"),
            QStringLiteral("IP address=127.0.0.1\r\nPort=%1\r\n").arg(skalda.port()));
        p.terminal(QStringLiteral("K2"), 3, QStringLiteral("Skalda_R"),
            QStringLiteral("IP address=127.0.0.1\r\nPort=%1\r\n").arg(silent));
        TCustomADODataSet* ds = p.terminals();
        TForm_Terminal& f = p.form(ds);
        // Only the start of each text is given, because the viewer may show more after it.
        const struct {
            const char* kod;
            QString starts;
        } cases[] = { { "Z1", QStringLiteral("Test spojení proběhl v pořádku.") },
            { "K1", QStringLiteral("Test spojení proběhl v pořádku.") },
            { "K2", QStringLiteral("Chyba při zahájení komunikace s terminálem!") } };
        for (const auto& c : cases) {
            QVERIFY(ds->Locate(QStringLiteral("Kod"), QString::fromLatin1(c.kod)));
            // Fresh strings and a new handler for each terminal: a viewer that did not appear
            // would leave them empty and fail the check, instead of passing on the text of the
            // previous case.
            QString caption, text;
            p.catchViewer(caption, text);
            f.A_TestSpojeni->trigger();
            QCOMPARE(caption, QStringLiteral("Test komunikace"));
            // The code is part of the message, as otherwise a failure in the loop would not tell
            // which terminal it was.
            QVERIFY2(text.startsWith(c.starts), qPrintable(QString::fromLatin1(c.kod) + QStringLiteral(": ") + text));
        }
    }
};

QTEST_MAIN(TestTerminalForm)
#include "tst_terminal_form.moc"
