/*
 * Gives the script agent's tests a base class that prepares a database, a folder and a
 * configuration and then runs the agent as a separate program. setUp() must come first;
 * storeScript() adds scripts to SYS_SCR, and run() joins launch() and finish() and returns a
 * TAgentRun. A script cannot hand values to the test directly, so it writes public variables
 * through lines built by out(), and seen() reads them back. tearDown() also restores the key byte,
 * which is global to the test process.
 */
#pragma once

// Runs the script agent of the tests (a copy in a folder of its own with its
// own REFEKTA.CCF) through the agent launcher, with the scripts stored first.

#include "agents/framework/AgentStatusNotificator.h"
#include "agents/script/ScriptAgentApp.h"
#include "client/core/SecurityKeys.h"
#include "database/DBPublicVariables.h"
#include "database/DatabaseConnectionParameters.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/AgentStatus.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/AgentExecutor.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "scripting/ScriptManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace refektatest;

namespace {

const QString kAgent = QStringLiteral("Refekta_Agent_Script");
const QString kApp = QStringLiteral("REFEKTA");
// Where the test scripts leave what they saw.
const QString kOut = kApp;

// exitCode is the value the process ended with, result the one it last reported in its status.
// Both start at -1, so a run never finished does not look like success.
struct TAgentRun {
    int exitCode = -1;
    int result = -1;
    QString finalMessage, log;
};

inline QString out(const QString& name, const QString& expression)
{
    // The expression goes in as script code, so text needs its own quotes: 'ano' with quotes is a
    // literal, UserName without them a variable. The three texts are put in by one arg() call, so
    // a "%1" inside the expression is left alone.
    return QStringLiteral("  SetPublicVarValueDefault(connection, '%1', '%2', %3, '#');\n")
        .arg(kOut, name, expression);
}

// Writes every application variable and the result of one function of each
// function module into public variables.
inline QString variablesScript()
{
    // The database call stores its error text on failure, which then shows in the failed
    // comparison. The brackets around some values make an empty one appear as "[]". The DELETE has
    // a false condition and removes nothing.
    return QStringLiteral("var s, e: string; sl: TStringList;\nbegin\n")
        + out(QStringLiteral("UserName"), QStringLiteral("UserName"))
        + QStringLiteral("  if IsExecutingByAgent then s := 'ano' else s := 'ne';\n")
        + out(QStringLiteral("IsExecutingByAgent"), QStringLiteral("s"))
        + out(QStringLiteral("PocatekAktObdobi"), QStringLiteral("FormatDateTime('d.m.yyyy', PocatekAktObdobi)"))
        + out(QStringLiteral("KonecAktObdobi"), QStringLiteral("FormatDateTime('d.m.yyyy', KonecAktObdobi)"))
        + out(QStringLiteral("DecimalSeparator"), QStringLiteral("DecimalSeparator"))
        + out(QStringLiteral("DateSeparator"), QStringLiteral("DateSeparator"))
        + out(QStringLiteral("RIGHTS"), QStringLiteral("'[' + RIGHTS_FiltrNaPristupoveSkupiny + ']'"))
        + QStringLiteral("  if executeSQLCommand(connection, 'DELETE FROM SYS_LOG WHERE 1 = 0', e) then s := 'ano' "
                         "else s := e;\n")
        + out(QStringLiteral("DBUtils"), QStringLiteral("s"))
        + out(QStringLiteral("GStrUtil"), QStringLiteral("ReplaceStr('a-b-c', '-', '+')"))
        + QStringLiteral("  if FltMin(2, 1) < 1.5 then s := 'ano' else s := 'ne';\n")
        + out(QStringLiteral("GNumbers"), QStringLiteral("s"))
        + out(QStringLiteral("GDatUtil"), QStringLiteral("FormatDateTime('d.m.yyyy', IncMonth(PocatekAktObdobi, 1))"))
        + QStringLiteral("  if NumberToText(12) <> '' then s := 'ano' else s := 'ne';\n")
        + out(QStringLiteral("FormatFc"), QStringLiteral("s"))
        + out(QStringLiteral("GEventParameters"), QStringLiteral("'[' + getEventCode + ']'"))
        + QStringLiteral("  sl := TStringList.Create;\n  sl.Text := 'SELECT a FROM b WHERE c = 1';\n")
        + out(QStringLiteral("GSQLUtils"), QStringLiteral("GetFromPartOfSQLSelectClause(sl)"))
        + QStringLiteral("  sl.Free;\nend.");
}

} // namespace

class TScriptAgentTest : public QObject {
protected:
    std::unique_ptr<TCanteenFixture> m_f;
    TADOConnection* c = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;

    // May be called again after setUp() to replace the configuration, but before launch(), since
    // the agent reads the file when it starts. With a negative keyByte no ScriptKeyByte entry is
    // written.
    void configure(const QString& connectionString, int keyByte = -1)
    {
        auto ccf = TGConfigurationContainer::Create();
        auto parameters
            = TDatabaseConnectionParameters::Create(ccf->setContext(QStringLiteral("\\Database"), true), QString());
        parameters->setConnectionType(2);
        parameters->SetSQLConnectionString(connectionString);
        if (keyByte >= 0)
            ccf->setContext(QStringLiteral("\\Security"), true)
                ->currentSetInteger(QStringLiteral("ScriptKeyByte"), keyByte, true);
        ccf->setContext(QString(), false);
        ccf->saveToFile(m_dir->filePath(QStringLiteral("REFEKTA.CCF")));
    }
    void storeScript(const QString& category, const QString& name, const QString& source,
        const QString& password = {})
    {
        // A password makes the script a locked one, scrambled with the key byte this process holds
        // at that moment, so a test that wants another byte sets it first.
        auto ccf = TGConfigurationContainer::Create();
        if (!password.isEmpty())
            TScriptManager::saveScriptPasswordToCCF(*ccf, password);
        TScriptManager::saveSourceCodeToCCF(*ccf, source);
        TADOQuery q;
        q.setConnection(c);
        // The false condition fetches no rows but still gives the query the table's fields, which
        // is all Insert() needs.
        q.SQL().setText(QStringLiteral("SELECT * FROM SYS_SCR WHERE 1 = 0"));
        q.Open();
        q.Insert();
        q.FieldByName(QStringLiteral("applicationID")).setAsString(kApp);
        q.FieldByName(QStringLiteral("ScriptCategoryName")).setAsString(category);
        q.FieldByName(QStringLiteral("ScriptName")).setAsString(name);
        q.FieldByName(QStringLiteral("GSystem")).setAsInteger(0);
        q.FieldByName(QStringLiteral("GModified")).setAsInteger(0);
        ccf->storeToBlobField(&q.FieldByName(QStringLiteral("ScriptCCF")));
        q.Post();
    }
    // A variable no script has written reads as "?", which keeps it apart from an empty value.
    QString seen(const QString& name) { return TDBPublicVariables::DBGetValueDefault(c, kOut, name, QStringLiteral("?")); }

    std::unique_ptr<TAgentExecutor> launch(const QStringList& arguments)
    {
        // 15 February 2024, noon.
        qputenv("REFEKTA_TEST_NOW",
            QByteArray::number(EncodeDateTime(QDate(2024, 2, 15), QTime(12, 0)), 'g', 17));
        auto e = std::make_unique<TAgentExecutor>(
            kAgent, arguments + QStringList { QStringLiteral("-noLog") }, m_dir->path());
        e->setStatusReadTimeout(120000);
        e->launchAgent(true, false, 1);
        return e;
    }
    static TAgentRun finish(TAgentExecutor& e)
    {
        // The status is loaded at least once, so even an agent that has already ended delivers its
        // last result, message and log.
        do
            e.loadStatusFormAgent();
        while (e.status()->isRunning());
        e.closeAgentCommunication();
        TAgentRun r;
        r.exitCode = e.getAgentExitCode(true);
        r.result = e.status()->agentResult();
        r.finalMessage = e.status()->finalMessage();
        r.log = e.status()->getLogText();
        return r;
    }
    TAgentRun run(const QStringList& arguments)
    {
        auto e = launch(arguments);
        return finish(*e);
    }

protected:
    // Without Q_OBJECT this class offers Qt Test no slots of its own; the derived classes call
    // this from init() and tearDown() from cleanup().
    void setUp()
    {
        m_f = std::make_unique<TCanteenFixture>(Engine::SQLite);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        QVERIFY(c);
        m_dir = std::make_unique<QTemporaryDir>();
        const QString agent = m_dir->filePath(kAgent);
        QFile::copy(QStringLiteral(REFEKTA_SCRIPT_AGENT), agent);
        QFile::setPermissions(agent, QFile::permissions(QStringLiteral(REFEKTA_SCRIPT_AGENT)));
        configure(m_f->database().connectionString());
    }
    void tearDown()
    {
        // The byte belongs to the whole process and would otherwise carry over into the next test.
        SetScriptKeyByte(DefaultScriptKeyByte);
        m_dir.reset();
        c = nullptr;
        m_f.reset();
    }

};
