/*
 * Gives test classes a base that builds a fixture database, puts a copy of the agent beside a
 * configuration for that database, launches it and reads the tables back. A case runs between
 * setUp and tearDown: it fills the tables, calls run with the agent's arguments, then compares
 * what divisions, members, permissions or everything return. These steps share the fixture, its
 * connection and the temporary folder, so they need a setUp that returned true. Rows are compared
 * as sorted lines of text, which keeps row order and the engines' date types out of the results.
 */
#pragma once

// Runs the utilities agent of the tests (a copy in a folder of its own,
// configured for the fixture's database) through the agent launcher, over a
// small organisation structure that the cases share.

#include "agents/framework/AgentStatusNotificator.h"
#include "agents/utils/UtilsAgentApp.h"
#include "database/DatabaseConnectionParameters.h"
#include "domain/persons/divisions/RozdeleniUtils.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/AgentStatus.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/AgentExecutor.h"
#include "platform/data/ADOConnection.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

using namespace refektatest;

namespace {

// Both the file name of the copy that setUp makes and the name run gives the launcher, so the two
// cannot drift apart.
inline const QString kAgent = QStringLiteral("Refekta_Agent_Utils");
// The cases also write 20 and 21 out in arguments and expected messages; a change here has to be
// made there too.
constexpr int kSource = 20;
constexpr int kDest = 21;

// What is left of one launch: the exit code of the process, the result the agent reported in its
// status, and its texts. The -1 values stand until run fills them in.
struct TAgentRun {
    int exitCode = -1;
    int result = -1;
    QString finalMessage, log;
};

// The person and the employment of a membership: every fixture employment
// has its person.
inline const TEmployment kA1 = kPrepaid;
inline const TEmployment kA2 = kBilled;
inline const TEmployment kC1 = kEnded;

} // namespace

// Has no test slots of its own: Qt Test calls only private slots, so a derived class wraps each
// shared case in one and calls setUp and tearDown around it.
class TUtilsAgentTest : public QObject {
protected:
    std::unique_ptr<TCanteenFixture> m_f;
    // Taken from the fixture and not deleted here; null before setUp, after tearDown and when the
    // fixture gave no connection.
    TADOConnection* c = nullptr;
    // Holds the agent's copy and its configuration; destroying the object removes the folder with
    // both.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Returns false when there is no connection; the folder is then not made, and run, which takes
    // its path, must not be called.
    bool setUp(Engine engine)
    {
        m_f = std::make_unique<TCanteenFixture>(engine);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        if (!c)
            return false;
        m_dir = std::make_unique<QTemporaryDir>();
        const QString agent = m_dir->filePath(kAgent);
        // REFEKTA_UTILS_AGENT has to be defined by the build as a string literal with the path of
        // the agent, since QStringLiteral accepts nothing else.
        QFile::copy(QStringLiteral(REFEKTA_UTILS_AGENT), agent);
        // The copy gets the permissions of the built agent, the right to execute among them,
        // because the launcher has to start it.
        QFile::setPermissions(agent, QFile::permissions(QStringLiteral(REFEKTA_UTILS_AGENT)));
        auto ccf = TGConfigurationContainer::Create();
        auto parameters
            = TDatabaseConnectionParameters::Create(ccf->setContext(QStringLiteral("\\Database"), true), QString());
        parameters->setConnectionType(2);
        // The agent gets the connection string of the fixture's own database, so it changes the
        // same tables that the cases fill and read.
        parameters->SetSQLConnectionString(m_f->database().connectionString());
        // The context was moved to \Database for the connection settings; it goes back to the
        // empty path before the whole container is saved.
        ccf->setContext(QString(), false);
        ccf->saveToFile(m_dir->filePath(QStringLiteral("REFEKTA.CCF")));
        return true;
    }
    void tearDown()
    {
        // Also works after a setUp that returned false, as resetting an empty pointer does
        // nothing. The borrowed connection is dropped before the fixture it came from.
        m_dir.reset();
        c = nullptr;
        m_f.reset();
    }

    TAgentRun run(const QStringList& arguments)
    {
        // Every launch gets -noLog at the end, so the cases pass only the task number and its
        // options.
        TAgentExecutor e(kAgent, arguments + QStringList { QStringLiteral("-noLog") }, m_dir->path());
        e.setStatusReadTimeout(120000);
        e.launchAgent(true, false, 1);
        // The status is loaded once before isRunning is first asked, so the loop never decides on
        // a status that was not yet read.
        do
            e.loadStatusFormAgent();
        while (e.status()->isRunning());
        e.closeAgentCommunication();
        TAgentRun r;
        // The exit code is fetched after the communication is closed; result, message and log come
        // from the status loaded last.
        r.exitCode = e.getAgentExitCode(true);
        r.result = e.status()->agentResult();
        r.finalMessage = e.status()->finalMessage();
        r.log = e.status()->getLogText();
        return r;
    }

    // ---- the structure
    // A division; flag "default" leaves Nesynchronizovat to the table's
    // default, an invalid QVariant stores it empty.
    void division(int type, const QString& code, const QString& description, const QVariant& flag = 0,
        const QDate& created = QDate(2023, 1, 1), const QVariant& cancelled = {})
    {
        TRow row { { "KodTypuRozdeleni", type }, { "Kod", code }, { "Popis", description },
            { "DatumVytvoreni", created }, { "DatumZruseni", cancelled } };
        // Leaving the column out and storing it empty are different cases: without it the table's
        // default applies and reads back as "0", while an invalid QVariant names the column and
        // reads back as "-".
        if (flag != QVariant(QStringLiteral("default")))
            row.emplace_back(QStringLiteral("Nesynchronizovat"), flag);
        m_f->insert(QStringLiteral("Rozdeleni"), row);
    }
    void permission(int type, const QString& code)
    {
        // Does not look for the division itself: personGroupsFromSourceType stores a permission
        // for X of type 20, though sourceType makes no such division.
        m_f->insert(QStringLiteral("PovoleniPristupuRozdeleni"), { { "TypRozdeleni", type }, { "rozdeleni", code } });
    }
    // Source type 20: A (two members), B (one), C (one, created and
    // cancelled on days of its own).
    void sourceType()
    {
        division(kSource, QStringLiteral("A"), QStringLiteral("Účtárna"));
        division(kSource, QStringLiteral("B"), QStringLiteral("Sklad"));
        // Dates unlike those of A and B show whether a copy takes both from the source: type 7
        // must end up with C|Kuchyně|2022-03-04|2024-06-30|0.
        division(kSource, QStringLiteral("C"), QStringLiteral("Kuchyně"), 0, QDate(2022, 3, 4), QDate(2024, 6, 30));
        m_f->membership(kA1, kSource, QStringLiteral("A"), QDate(2024, 1, 1));
        // This membership ends the day before the same person's one in B starts. Merged into one
        // division, the two still differ in their start, 2023-01-01 and 2024-01-01, and can both
        // be stored.
        m_f->membership(kA2, kSource, QStringLiteral("A"), QDate(2023, 1, 1), QDate(2023, 12, 31));
        m_f->membership(kA2, kSource, QStringLiteral("B"), QDate(2024, 1, 1));
        m_f->membership(kC1, kSource, QStringLiteral("C"), QDate(2019, 1, 1), QDate(2024, 2, 15));
    }

    // ---- reading back, dates as yyyy-MM-dd on every engine
    static QString text(const QVariant& v)
    {
        // An empty value becomes "-", which keeps it apart from an empty string.
        if (v.isNull())
            return QStringLiteral("-");
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(Qt::ISODate);
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().date().toString(Qt::ISODate);
        const QString s = v.toString().trimmed();
        // For dates that arrive as text: "2024-01-01 00:00:00.000" is cut to "2024-01-01", while a
        // text with any other time of day stays whole.
        static const QRegularExpression day(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d[ T]00:00:00(\\.000)?$"));
        return day.match(s).hasMatch() ? s.left(10) : s;
    }
    // The rows of a query, each its values joined by "|", sorted.
    QStringList rows(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(c->Database());
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(c->bindValue(v));
        // A failing query comes back as a single row with the error text, so the comparison in the
        // case shows the reason.
        if (!q.exec())
            return { QStringLiteral("error: ") + q.lastError().text() };
        QStringList out;
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << text(q.value(i));
            out << row.join(QLatin1Char('|'));
        }
        // The same string order as in sorted(), which the expected lists go through.
        out.sort();
        return out;
    }
    QStringList divisions(int type)
    {
        return rows(QStringLiteral("SELECT Kod, Popis, DatumVytvoreni, DatumZruseni, Nesynchronizovat FROM Rozdeleni "
                                   "WHERE KodTypuRozdeleni = ?"),
            { type });
    }
    QStringList members(int type)
    {
        // The column order has to match the one in member(), which builds the expected lines.
        return rows(QStringLiteral("SELECT Rozdeleni, RC, OsobniCislo, DatumNastupu, PlatnostOd, PlatnostDo FROM "
                                   "RozdeleniOsob WHERE KodTypuRozdeleni = ?"),
            { type });
    }
    QStringList permissions()
    {
        return rows(QStringLiteral("SELECT TypRozdeleni, rozdeleni FROM PovoleniPristupuRozdeleni"));
    }
    // Everything the agent may touch.
    QStringList everything()
    {
        // Each query is sorted by itself and the lists are joined in a fixed order, so two
        // snapshots are equal exactly when their rows are. The division type is among the columns
        // because no type is filtered out.
        return rows(QStringLiteral("SELECT KodTypuRozdeleni, Kod, Popis, DatumVytvoreni, DatumZruseni, "
                                   "Nesynchronizovat FROM Rozdeleni"))
            + rows(QStringLiteral("SELECT KodTypuRozdeleni, Rozdeleni, RC, OsobniCislo, DatumNastupu, PlatnostOd, "
                                  "PlatnostDo FROM RozdeleniOsob"))
            + permissions()
            + rows(QStringLiteral("SELECT Kod, Popis FROM PristupovaSkupinaOsob"))
            + rows(QStringLiteral("SELECT Kod, RC, OsobniCislo, DatumNastupu, PlatnostOd, PlatnostDo FROM "
                                  "PrirazeniOsobDoPristSkup"));
    }
    static QString member(const QString& division, const TEmployment& e, const QString& from, const QString& to)
    {
        // An open end is passed as "-", the text that rows gives for an empty date.
        return QStringList { division, e.RC, e.OsobniCislo, e.DatumNastupu.toString(Qt::ISODate), from, to }.join(
            QLatin1Char('|'));
    }
    static QStringList sorted(QStringList l)
    {
        l.sort();
        return l;
    }

    // ---- the cases both engines run

    // Type 7 before task 1: A matches the source (its description stays),
    // X has no counterpart; F is flagged and E has an empty flag, so both
    // keep their members and permissions.
    void personGroupsFromSourceType()
    {
        sourceType();
        division(7, QStringLiteral("A"), QStringLiteral("stará A"));
        division(7, QStringLiteral("X"), QStringLiteral("zrušená"));
        division(7, QStringLiteral("F"), QStringLiteral("pevná"), 1);
        division(7, QStringLiteral("E"), QStringLiteral("prázdná"), QVariant());
        m_f->membership(kC1, 7, QStringLiteral("A"), QDate(2019, 1, 1));
        m_f->membership(kA1, 7, QStringLiteral("X"), QDate(2020, 1, 1));
        m_f->membership(kA2, 7, QStringLiteral("F"), QDate(2021, 5, 1));
        m_f->membership(kA1, 7, QStringLiteral("E"), QDate(2020, 1, 1));
        for (const char* code : { "A", "X", "F", "E" })
            permission(7, QString::fromLatin1(code));
        // The same code under another type: removing group X must take 7|X and leave 20|X, so the
        // permissions have to be matched by type as well as code.
        permission(kSource, QStringLiteral("X"));

        const TAgentRun r = run({ QStringLiteral("1"), QStringLiteral("-subDivType:20") });
        // A failed check prints the agent's log and leaves this method at once, so later
        // comparisons do not run on a failed launch.
        QVERIFY2(r.exitCode == 0, qPrintable(r.log));
        QCOMPARE(r.finalMessage, QStringLiteral("Synchronizace skupin osob podle typu rozdělení: 20 proběhla úspěšně."));
        QCOMPARE(divisions(7),
            sorted({ QStringLiteral("A|stará A|2023-01-01|-|0"), QStringLiteral("B|Sklad|2023-01-01|-|0"),
                QStringLiteral("C|Kuchyně|2022-03-04|2024-06-30|0"), QStringLiteral("E|prázdná|2023-01-01|-|-"),
                QStringLiteral("F|pevná|2023-01-01|-|1") }));
        // The old member of A and the group X with its member are gone, the four memberships of
        // type 20 are there under their own codes, and E and F keep one each.
        QCOMPARE(members(7),
            sorted({ member("A", kA1, "2024-01-01", "-"), member("A", kA2, "2023-01-01", "2023-12-31"),
                member("B", kA2, "2024-01-01", "-"), member("C", kC1, "2019-01-01", "2024-02-15"),
                member("E", kA1, "2020-01-01", "-"), member("F", kA2, "2021-05-01", "-") }));
        QCOMPARE(permissions(),
            sorted({ QStringLiteral("7|A"), QStringLiteral("7|E"), QStringLiteral("7|F"), QStringLiteral("20|X") }));
    }

    // D gets the members of the listed sources; D's own row and the other
    // destination divisions (with their members) stay as they were.
    void intoOneDestinationDivision()
    {
        sourceType();
        division(kDest, QStringLiteral("D"), QStringLiteral("cíl"));
        division(kDest, QStringLiteral("Z"), QStringLiteral("jiná"));
        m_f->membership(kC1, kDest, QStringLiteral("D"), QDate(2019, 1, 1));
        m_f->membership(kC1, kDest, QStringLiteral("Z"), QDate(2019, 1, 1));
        const QStringList before = divisions(kDest);
        // The list names A and B only, so the membership in C must not reach D.
        const TAgentRun r = run({ QStringLiteral("2"), QStringLiteral("-subDivType:20"),
            QStringLiteral("-srcSubDivList:A;B"), QStringLiteral("-dstSubDivType:21"), QStringLiteral("-dstSubDiv:D") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.log));
        QCOMPARE(r.finalMessage,
            QStringLiteral("Synchronizace cílového typu rozdělení: 21 podle zdrojového typu rozdělení: 20 proběhla "
                           "úspěšně."));
        QCOMPARE(divisions(kDest), before);
        // D loses its old member and gets three rows, two of them for the same person with
        // different starts; Z keeps its own.
        QCOMPARE(members(kDest),
            sorted({ member("D", kA1, "2024-01-01", "-"), member("D", kA2, "2023-01-01", "2023-12-31"),
                member("D", kA2, "2024-01-01", "-"), member("Z", kC1, "2019-01-01", "-") }));
    }

    // One person in A and B from one day with two ends gives D one key
    // twice: the task fails on the duplicate and leaves everything, D's old
    // members among it, as it was.
    void duplicateInDestinationDivisionChangesNothing()
    {
        sourceType();
        // With the open membership in A from 2024-01-01, this gives D two rows that differ only in
        // their end, 2024-03-31 and empty.
        m_f->membership(kA1, kSource, QStringLiteral("B"), QDate(2024, 1, 1), QDate(2024, 3, 31));
        division(kDest, QStringLiteral("D"), QStringLiteral("cíl"));
        m_f->membership(kC1, kDest, QStringLiteral("D"), QDate(2019, 1, 1));
        permission(kDest, QStringLiteral("D"));
        const QStringList before = everything();
        // No -srcSubDivList here: A and B both have to be taken for the two rows to meet in D.
        const TAgentRun r = run({ QStringLiteral("2"), QStringLiteral("-subDivType:20"),
            QStringLiteral("-dstSubDivType:21"), QStringLiteral("-dstSubDiv:D") });
        QCOMPARE(r.exitCode, 1);
        const QString error = QStringLiteral(
            "Při synchronizaci cílového typu rozdělení: 21  zdrojového typu rozdělení: 20 došlo k chybám!");
        QCOMPARE(r.finalMessage, error);
        const QStringList log = r.log.split(QStringLiteral("\r\n"));
        const qsizetype at = log.indexOf(error);
        // The message must be a whole line of the log, with a line that is not empty right after
        // it.
        QVERIFY2(at >= 0 && at + 1 < log.size() && !log[at + 1].isEmpty(), qPrintable(r.log));
        QCOMPARE(everything(), before);
    }

    // Task 0 leaves what the synchronisation routine itself gives.
    void accessGroupsAsTheRoutineGives(bool makeSource = true)
    {
        // A caller that passes false has to fill type 20 itself, with divisions and memberships
        // that still give the three groups and four assignments expected below.
        if (makeSource)
            sourceType();
        // A group without a counterpart in the source type; it must be gone after the run.
        m_f->insert(QStringLiteral("PristupovaSkupinaOsob"), { { "Kod", QStringLiteral("OLD") }, { "Popis", "stará" } });
        const TAgentRun r = run({ QStringLiteral("0"), QStringLiteral("-subDivType:20") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.log));
        QCOMPARE(r.finalMessage,
            QStringLiteral("Synchronizace skupin osob pro zabezpečení v aplikaci podle typu rozdělení: 20 proběhla "
                           "úspěšně."));
        const QStringList groups = rows(QStringLiteral("SELECT Kod, Popis FROM PristupovaSkupinaOsob"));
        const QStringList assigned = rows(QStringLiteral(
            "SELECT Kod, RC, OsobniCislo, DatumNastupu, PlatnostOd, PlatnostDo FROM PrirazeniOsobDoPristSkup"));
        QCOMPARE(groups, sorted({ QStringLiteral("A|Účtárna"), QStringLiteral("B|Sklad"), QStringLiteral("C|Kuchyně") }));
        // One for each membership of sourceType, the ended ones included.
        QCOMPARE(assigned.size(), 4);
        // Clears the agent's groups, so the ones compared next come from the direct call.
        c->Execute(QStringLiteral("DELETE FROM PristupovaSkupinaOsob"));
        // Called in the test's own process over its connection; its rows must equal those read
        // after the agent's run.
        SyncAccessGroups_Run(*c, kSource, QString(), QString(), false);
        QCOMPARE(rows(QStringLiteral("SELECT Kod, Popis FROM PristupovaSkupinaOsob")), groups);
        QCOMPARE(rows(QStringLiteral(
                     "SELECT Kod, RC, OsobniCislo, DatumNastupu, PlatnostOd, PlatnostDo FROM PrirazeniOsobDoPristSkup")),
            assigned);
    }
};
