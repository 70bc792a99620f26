/*
 * Runs whole scripts against a small database file and compares all they print, joined by '|',
 * with one expected string. The connection is opened once for all tests and lent to a fresh
 * ScriptRunner in each, so the scripts exercise the registered classes together with their
 * ownership and liveness rules. The tables are filled in initTestCase, and the container test
 * writes to its own table.
 */
#include "platform/data/ADOConnection.h"
#include "platform/script/data/fsDBRTTI.h"
#include "platform/script/fsScript.h"
#include "platform/script/tests/ScriptRunner.h"

#include <QTemporaryDir>
#include <QTest>

class TestScriptData : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void queryFillsAStringList();
    void fieldsAndParameters();
    void containerInABlobField();
    // Closes the database while the temporary directory still exists. The directory is removed
    // only when the test object is destroyed.
    void cleanupTestCase() { m_conn.reset(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TADOConnection> m_conn;
};

void TestScriptData::initTestCase()
{
    // The classes go into the global unit once, before any script is compiled against them.
    fsRegisterDataClasses(TfsScript::GlobalUnit());
    m_conn = std::make_unique<TADOConnection>();
    m_conn->setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=")
                                + m_dir.filePath(QStringLiteral("fixture.db")));
    m_conn->Open();
    m_conn->Execute(QStringLiteral("CREATE TABLE OSOBY (ID INTEGER PRIMARY KEY, JMENO VARCHAR(40), VEK INTEGER)"));
    m_conn->Execute(QStringLiteral("INSERT INTO OSOBY VALUES (1, 'Eva', 30)"));
    // Jan's missing age serves two tests: it must print as an empty string and read as Null, and
    // it must not match a comparison.
    m_conn->Execute(QStringLiteral("INSERT INTO OSOBY VALUES (2, 'Jan', NULL)"));
    m_conn->Execute(QStringLiteral("INSERT INTO OSOBY VALUES (3, 'Petr', 41)"));
    m_conn->Execute(QStringLiteral("CREATE TABLE NASTAVENI (ID INTEGER PRIMARY KEY, DATA BLOB)"));
    m_conn->Execute(QStringLiteral("INSERT INTO NASTAVENI VALUES (1, NULL)"));
}

void TestScriptData::queryFillsAStringList()
{
    ScriptRunner r;
    fsAddConnectionVariable(r.s, QStringLiteral("connection"), m_conn.get());
    // Two rows have ID <= 2, so two lines are collected. After First and Next the cursor is on
    // Jan, where VEK is Null and q['JMENO'] uses the default property. Freeing the lent connection
    // must raise, which prints 'lent'.
    QCOMPARE(r.run(QStringLiteral(
                 "var q: TADOQuery; sl: TStringList; k: Integer; line: String;\n"
                 "begin q := TADOQuery.Create(nil); sl := TStringList.Create;\n"
                 " try\n"
                 "  q.Connection := connection; q.SQL.Text := 'SELECT ID, JMENO, VEK FROM OSOBY WHERE ID <= 2 ORDER BY ID'; q.Open;\n"
                 "  while not q.Eof do begin\n"
                 "   line := '';\n"
                 "   for k := 0 to q.FieldCount - 1 do begin if k > 0 then line := line + ';'; line := line + q.Fields[k].FieldName + '=' + q.Fields[k].AsString; end;\n"
                 "   sl.Add(line); q.Next;\n"
                 "  end;\n"
                 "  Print(sl.Count); Print(sl[0]); Print(sl[1]); Print(q.RecordCount);\n"
                 "  q.First; q.Next; Print(VarIsNull(q.FieldByName('VEK').Value)); Print(q['JMENO']);\n"
                 " finally q.Free; sl.Free; end;\n"
                 " try connection.Free; except Print('lent'); end;\n"
                 "end.")),
             QStringLiteral("2|ID=1;JMENO=Eva;VEK=30|ID=2;JMENO=Jan;VEK=|2|True|Jan|lent"));
}

void TestScriptData::fieldsAndParameters()
{
    ScriptRunner r;
    fsAddConnectionVariable(r.s, QStringLiteral("connection"), m_conn.get());
    // Of the ages 30, NULL and 41 only 41 exceeds 35, so one record, Petr, is found. Adding the
    // SQL in two lines checks that both calls reach the same statement. The variable f still holds
    // a field of the first statement, so using it after the change must raise, as must using the
    // freed query.
    QCOMPARE(r.run(QStringLiteral(
                 "var q: TADOQuery; f: TField;\n"
                 "begin q := TADOQuery.Create(nil);\n"
                 " try\n"
                 "  q.Connection := connection; q.SQL.Add('SELECT JMENO FROM OSOBY'); q.SQL.Add('WHERE VEK > :vek');\n"
                 "  q.Parameters.ParamByName('vek').Value := 35; q.Open; Print(q.RecordCount); f := q.FieldByName('JMENO'); Print(f.AsString);\n"
                 "  q.Close; q.SQL.Text := 'SELECT 1 AS X'; q.Open; Print(q.Fields[0].AsInteger);\n"
                 "  try Print(f.AsString); except Print('field gone'); end;\n"
                 " finally q.Free; end;\n"
                 " try Print(q.SQL.Count); except Print('query gone'); end;\n"
                 "end.")),
             QStringLiteral("1|Petr|1|field gone|query gone"));
}

void TestScriptData::containerInABlobField()
{
    ScriptRunner r;
    fsAddConnectionVariable(r.s, QStringLiteral("connection"), m_conn.get());
    // The container is stored, the query reopened, and a second container loaded from the field,
    // so 5 and 'Eva' have really passed through the database. Changing Pocet to 6 then has to turn
    // the comparison from True to False.
    QCOMPARE(r.run(QStringLiteral(
                 "var q: TADOQuery; cc, back: TGConfigurationContainer;\n"
                 "begin q := TADOQuery.Create(nil); cc := TGConfigurationContainer.Create; back := TGConfigurationContainer.Create;\n"
                 " try\n"
                 "  q.Connection := connection; q.SQL.Text := 'SELECT ID, DATA FROM NASTAVENI WHERE ID = 1'; q.Open;\n"
                 "  Print(q.FieldByName('DATA').IsNull); cc.currentSetInteger('Pocet', 5, true); cc.currentSetString('Jmeno', 'Eva', true);\n"
                 "  q.Edit; cc.storeToBlobField(q.FieldByName('DATA')); q.Post; q.Close; q.Open;\n"
                 "  back.loadFromBlobField(q.FieldByName('DATA')); Print(back.currentGetInteger('Pocet')); Print(back.currentGetString('Jmeno'));\n"
                 "  Print(cc.currentIsEqualWithBLOB(q.FieldByName('DATA'))); cc.currentSetInteger('Pocet', 6, true); Print(cc.currentIsEqualWithBLOB(q.FieldByName('DATA')));\n"
                 " finally q.Free; cc.Free; back.Free; end;\n"
                 "end.")),
             QStringLiteral("True|5|Eva|True|False"));
}

// Starts a QCoreApplication without a GUI, which is enough because these scripts open no windows.
QTEST_GUILESS_MAIN(TestScriptData)
#include "tst_script_data.moc"
