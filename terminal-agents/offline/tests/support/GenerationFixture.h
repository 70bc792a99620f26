/*
 * Builds the database, clock, driver folder and notificator that a test of the off-line job needs,
 * and offers helpers to change the terminals and to read back what a job did. setUp() comes first,
 * then script(), mapping() and preset() change the rows, job() makes the job under test, and
 * calls() and stateRow() show its effects. The scripted driver links the two sides: its
 * parameters, stored with the terminal, name the call log that calls() reads. tearDown() must
 * follow, because the clock, the driver folder and an environment variable are set for the whole
 * process.
 */
#pragma once

// The canteen fixture of the off-line job's tests: an ordering terminal O1
// beside the dispensing T1 and T2, all three on the scripted driver, today
// fixed to a Monday morning of the fixture's week.
#include "terminal-agents/offline/tests/support/CallLog.h"

#include "agents/framework/AgentStatusNotificator.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/ClockSeam.h"
#include "platform/data/ADOConnection.h"
#include "terminal-agents/offline/OffLineTerminal.h"
#include "terminals/TerminalDriverInterface.h"
#include "terminals/TerminalPropertiesInfoList.h"

#include <QSqlQuery>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace offlinetest {

using namespace refektatest;

inline const QDate kToday(2024, 3, 4);
// Ten in the morning: the presets and record times of a test lie before or after this moment, and
// state rows show it as 2024-03-04 10:00:00.
inline const TDateTime kNow = EncodeDateTime(kToday, QTime(10, 0));

class TGenerationFixture {
public:

    std::unique_ptr<TCanteenFixture> m_f;
    // Handed out by m_f and not deleted here; usable only between a successful setUp() and
    // tearDown().
    TADOConnection* c = nullptr;
    QTemporaryDir dir;
    // The clock hook reads this member at each call, so a test can move the time by assigning to
    // it.
    TDateTime m_now = kNow;
    std::unique_ptr<TTerminalPropertiesInfoList> m_list;
    std::unique_ptr<TAgentStatusNotificator> m_sn;
    // The folder of the logs of generated data the job is given.
    QString m_glogDir;

    QString logFile() const { return dir.filePath(QStringLiteral("calls.log")); }

    // The terminal's driver becomes the scripted one with these parameters.
    void script(const QString& terminal, const QString& parameters = QString())
    {
        // Replaces all earlier parameters. The call log comes first with its own line end, so the
        // caller's parameters can follow directly, separated among themselves by CR LF.
        c->Execute(QStringLiteral("UPDATE Terminal SET Driver = 'Scripted_R', Parametry = ? WHERE Kod = ?"),
            { QStringLiteral("CallLog=%1\r\n").arg(logFile()) + parameters, terminal });
    }

    // For example, the soup of O1 is type PO, offer 1, which the terminal knows as type 2, item 5
    // on button 3.
    void mapping(const QString& terminal, const QString& type, int offer, int terminalType, int item, int button)
    {
        m_f->insert(QStringLiteral("MapovaniJidlaVTerminalu"),
            { { "Terminal", terminal }, { "TypDennihoJidla", type }, { "CisloNabidky", offer },
                { "kodTypuVTerminalu", terminalType }, { "kodVTerminalu", item },
                { "CisloTlacitkaVTerminalu", button } });
    }

    void preset(const QString& terminal, QTime from, QTime to, int type, const QVariant& side1 = {},
        const QVariant& side2 = {}, int previousDay = 0)
    {
        // Times of day are stored on 30 December 1899, the zero day of TDateTime, so that only the
        // time part counts. Sides that are not given become null.
        m_f->insert(QStringLiteral("CasovaPredvolbaVydeje"),
            { { "Terminal", terminal }, { "CasOd", QDateTime(QDate(1899, 12, 30), from) },
                { "CasDo", QDateTime(QDate(1899, 12, 30), to) }, { "kodTypuVTerminalu", type },
                { "Priloha1", side1 }, { "Priloha2", side2 }, { "JidelnicekZPredchozihoDne", previousDay } });
    }

    std::unique_ptr<TOffLineTerminal> job(const QString& terminal)
    {
        // The job gets a raw pointer to this list. Each call replaces the list, so a job made
        // earlier must not be used after another has been made.
        m_list = std::make_unique<TTerminalPropertiesInfoList>(c);
        return std::make_unique<TOffLineTerminal>(
            c, QStringLiteral("REFEKTA"), QStringLiteral("tester"), terminal, m_list.get(), m_glogDir);
    }

    QStringList calls() const { return readCallLog(logFile()); }

    // The expected log line for opening a communication; the driver is passed the connection
    // string after the reason.
    QString communication(int reason) const
    {
        return QStringLiteral("beginCommunication(%1|%2)").arg(reason).arg(c->ConnectionString());
    }

    // Seventeen significant digits carry a double without loss.
    static QString now() { return QString::number(kNow, 'g', 17); }

    // kodTerminalu;CasPoslednihoNastaveni;NeuspesnychNastaveni;CasPoslednihoNacteni;NeuspesnychNacteni,
    // or "none".
    QString stateRow(const QString& terminal) const
    {
        // A failed query also gives "none", the same as a terminal without a row.
        QSqlQuery q(c->Database());
        q.prepare(QStringLiteral("SELECT kodTerminalu, CasPoslednihoNastaveni, NeuspesnychNastaveni, "
                                 "CasPoslednihoNacteni, NeuspesnychNacteni FROM StavTerminalu WHERE kodTerminalu = ?"));
        q.addBindValue(terminal);
        if (!q.exec() || !q.next())
            return QStringLiteral("none");
        QStringList values;
        for (int i = 0; i < 5; ++i)
            values << (q.isNull(i) ? QStringLiteral("null") : q.value(i).toString());
        return values.join(QLatin1Char(';'));
    }

    void compareCalls(const QStringList& actual, const QStringList& expected)
    {
        QString why;
        // A failure marks the test as failed but returns only from this helper; the statements
        // after the call still run.
        QVERIFY2(offlinetest::sameCalls(actual, expected, why), qPrintable(why));
    }

    // False when the fixture could not be made (the test then fails).
    bool setUp()
    {
        m_f = std::make_unique<TCanteenFixture>(Engine::SQLite);
        // Gives null when the database is not available; nothing below may run then, as it all
        // needs the connection.
        c = m_f->createOrSkip(__FILE__, __LINE__);
        if (!c)
            return false;
        m_now = kNow;
        m_glogDir.clear();
        // The readings' spools stay in the test's own folder.
        QDir().mkpath(dir.filePath(QStringLiteral("common")));
        qputenv("REFEKTA_COMMON_DATA", dir.filePath(QStringLiteral("common")).toUtf8());
        // The hook captures this object, so tearDown() has to take it out again before the object
        // goes.
        SetClockForTests([this] { return m_now; });
        TTerminalDriverInterface::setDriverFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/drivers"));
        // The folder outlives a single test, so the calls of the previous one are removed before
        // new ones are logged.
        QFile::remove(logFile());
        m_sn = std::make_unique<TAgentStatusNotificator>(QStringLiteral("Refekta terminal agent"), false, false);

        // An ordering terminal of J1 offering the lunches and the soup.
        m_f->insert(QStringLiteral("Terminal"),
            { { "Kod", QStringLiteral("O1") }, { "Popis", QStringLiteral("Objednávky") },
                { "TextNaTerminalu", QStringLiteral("Objednávky") }, { "Driver", QStringLiteral("Scripted_R") },
                { "KodUrceni", 3 }, { "PouzitKodKarty2", 0 }, { "ZapisovatDoLOGSouboru", 0 },
                { "GenerovatNastaveniBezCasu", 0 }, { "KodTypuRozdeleni", 8 }, { "KodRozdeleni", QStringLiteral("J1") },
                { "generovatMaxDnuDopredu", 0 } });
        mapping(QStringLiteral("O1"), QStringLiteral("OB"), 1, 1, 1, 1);
        mapping(QStringLiteral("O1"), QStringLiteral("OB"), 2, 1, 2, 2);
        mapping(QStringLiteral("O1"), QStringLiteral("PO"), 1, 2, 5, 3);
        script(QStringLiteral("O1"));
        // T1 and T2 come from the canteen fixture; they get the same value that O1 was inserted
        // with.
        c->Execute(QStringLiteral("UPDATE Terminal SET generovatMaxDnuDopredu = 0 WHERE Kod IN ('T1', 'T2')"));
        // The price categories in the terminal's order: SRA first.
        c->Execute(QStringLiteral("UPDATE VlastnostCenoveKategorie SET T_CisloKategorie = 1 WHERE CenovaKategorie = 'SRA'"));
        c->Execute(QStringLiteral("UPDATE VlastnostCenoveKategorie SET T_CisloKategorie = 2 WHERE CenovaKategorie = 'ZAL'"));
        m_f->insert(QStringLiteral("PravidlaCenoveKategorie"),
            { { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", QStringLiteral("SRA") },
                { "PlatnostOd", QDate(2020, 1, 1) }, { "TypDennihoJidla", QStringLiteral("PO") },
                { "PravidloVypoctuDotace", 1 }, { "PevnaCenaJidla", 12.0 }, { "Dotace_Castka", 0.0 },
                { "Dotace_Procentni", 0.0 }, { "Omezit_PocetObjDen", 0 }, { "Omezit_PocetDot_Skupina", 0 },
                { "TypZobrazeniCenObjednavek", 3 } });
        return true;
    }
    void tearDown()
    {
        // The notificator and the list go before the fixture, since the list was made with its
        // connection.
        m_sn.reset();
        m_list.reset();
        m_f.reset();
        SetClockForTests({});
        TTerminalDriverInterface::setDriverFolder(QString());
    }
};

} // namespace offlinetest
