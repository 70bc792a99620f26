/*
 * Runs the built client as a process of its own on a freshly made SQLite database and judges it by
 * what its scripts leave there. The one case first writes the tables, a user, a variable and three
 * scrambled scripts through its own connection, then saves the configuration, copies the program
 * into the fixture's folder and starts it. Each script appends one letter to the same row of
 * SYS_VAR, so the final text tells which scripts ran and in what order. The script key byte is
 * shared by the whole process, so it differs from the default only while the scripts are
 * scrambled.
 */
#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/core/SecurityKeys.h"
#include "scripting/ScriptManager.h"

#include <QProcess>
#include <QtTest>

namespace {

// The script text in appending() and the structure text spell this ID out as a literal, so all
// three must change together.
const QString Refekta = QStringLiteral("REFEKTA");

const QString StructureText = QStringLiteral(R"x(
ApplicationID = "REFEKTA"
ApplicationTitle = "Refekta"
VersionTimeStamp = datetime "2024-03-05 14:30:00"
DatabaseStructure {
  DRUH {
    Title = "Druhy jídel"
    Number = 1
    Fields [
      Kod { Type = "SMALLINT" Title = "Kód" Primary = true Required = true }
    ]
  }
}
DBObjectList { }
DefaultRecords { }
DBObjectsDescriptions { }
)x");

// Each application script appends its letter to the public variable "Poradi".
QString appending(const QString& letter)
{
    // Reads, then writes back: with "S" stored and the letter C the variable becomes "SC". The
    // empty default lets the first script start without the variable.
    return QStringLiteral("var v: String;\n"
                          "begin v := GetPublicVarValueDefault(connection, 'REFEKTA', 'Poradi', '');\n"
                          " SetPublicVarValueDefault(connection, 'REFEKTA', 'Poradi', v + '%1', '', 'Pořadí'); end.")
        .arg(letter);
}

void storeScript(TADOConnection& c, const QString& name, const TGConfigurationContainer& ccf)
{
    TADOQuery q;
    q.setConnection(&c);
    // The condition is never true: the query brings the columns of SYS_SCR without its rows, which
    // is enough for Insert().
    q.SQL().setText(QStringLiteral("SELECT * FROM SYS_SCR WHERE 1 = 0"));
    q.Open();
    q.Insert();
    q.FieldByName(QStringLiteral("applicationID")).setAsString(Refekta);
    q.FieldByName(QStringLiteral("ScriptCategoryName")).setAsString(QStringLiteral("APPLICATION"));
    q.FieldByName(QStringLiteral("ScriptName")).setAsString(name);
    q.FieldByName(QStringLiteral("GSystem")).setAsInteger(0);
    q.FieldByName(QStringLiteral("GModified")).setAsInteger(0);
    ccf.storeToBlobField(&q.FieldByName(QStringLiteral("ScriptCCF")));
    q.Post();
    q.Close();
}

} // namespace

class TestRefektaProgram : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The built program in a folder of its own: its configuration file names
    // the fixture's database and an installation's own script key byte, and
    // the scripts are scrambled with that byte, so they run only when the
    // program installed both the scripting and the byte.
    void startScriptRunsInTheProgram()
    {
        dmtest::Fixture f;
        TAbstractDataModule::setApplicationID(Refekta);
        f.writeStructureText(StructureText);
        const quint8 installationKey = 0x5A;
        // With equal bytes the scripts would run even if the program ignored its configuration,
        // and the case would prove nothing.
        QVERIFY(installationKey != DefaultScriptKeyByte);
        {
            TADOConnection c;
            c.setConnectionString(dmtest::Fixture::sqliteText(f.databasePath()));
            c.Open();
            TDBStructure s(&c, Refekta);
            QVERIFY(s.restructureDatabase(&c, QString(), 1, true, true, false));
            c.Execute(
                QStringLiteral("INSERT INTO SYS_VAR (applicationID, Name, Val) VALUES (?, 'ST', '2')"), { Refekta });
            c.Execute(QStringLiteral("INSERT INTO SYS_USR (applicationID, UserName, GActive, Passwd, GAdmin) "
                                     "VALUES (?, 'JANA', 1, ?, 1)"),
                { Refekta, MakeStoredPassword(QStringLiteral("tajne")) });
            // The scripts must be scrambled between this call and the reset below; the byte in
            // force at that moment is the one the program needs.
            SetScriptKeyByte(installationKey);
            for (const auto& [name, letter] :
                { std::pair { "START_x", "S" }, std::pair { "CLOSE_QUERY_x", "C" }, std::pair { "EXIT_x", "E" } }) {
                TGContainerPtr ccf = TGConfigurationContainer::Create();
                TScriptManager::saveSourceCodeToCCF(*ccf, appending(QString::fromLatin1(letter)));
                storeScript(c, QString::fromLatin1(name), *ccf);
            }
            SetScriptKeyByte(DefaultScriptKeyByte);
            c.Close();
        }
        f.useDatabase();
        NeedChildContainer(TAbstractDataModule::getMainConfigurationContainer(), QStringLiteral("Security"))
            ->currentSetInteger(QStringLiteral("ScriptKeyByte"), installationKey, true);
        QVERIFY(TAbstractDataModule::saveMainConfigurationContainerToDisk(false, false, true));
        // QFile::copy() does not overwrite, so it also fails when something already stands at that
        // path.
        QVERIFY(QFile::copy(QStringLiteral(REFEKTA_PROGRAM), f.programPath));

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both folders lead into the fixture's directory, so settings of the user running the
        // tests stay out of the case.
        env.insert(QStringLiteral("HOME"), f.dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), f.dir.filePath(QStringLiteral("config")));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(f.programPath,
            { QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("/U:jana"),
                QStringLiteral("/P:tajne"), QStringLiteral("/NEQ"), QStringLiteral("/ExitAfterStart") });
        // A box the program shows would wait for a hand: the bound ends the
        // case instead of the run.
        const bool finished = program.waitForFinished(120000);
        if (!finished) {
            program.kill();
            // Waits until the killed process is really gone before the fixture and its folder are
            // torn down.
            program.waitForFinished();
        }
        // Comes before the exit status, because a killed program would otherwise be reported as a
        // crash.
        QVERIFY2(finished, "the program did not end after its start");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // S from START_x, C from CLOSE_QUERY_x, E from EXIT_x. "SC" would mean that the exit
        // script did not run.
        QCOMPARE(f.scalar(QStringLiteral("SELECT Val FROM SYS_VAR WHERE Name = 'Poradi'")).toString().trimmed(),
            QStringLiteral("SCE"));
    }
};

QTEST_MAIN(TestRefektaProgram)
#include "tst_refekta_program.moc"
