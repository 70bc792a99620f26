/*
 * Feeds hand-made packets to the agent's request handler inside the test process, without sockets
 * or worker threads. A fixture supplies the database, and the two helper classes stand in for the
 * log and the connection tester, so that the cases can check what was logged and how often a
 * reconnect was asked for. The slots share one database, set up by initTestCase, and Qt Test runs
 * them in the order of their declaration.
 */
#pragma once

// The answers of the on-line agent on one engine; each engine's program
// (tst_online_answers, tst_online_answers_firebird) runs this class.

#include "domain/testing/CanteenFixture.h"
#include "foundation/ThreadedLogWriter.h"
#include "terminal-agents/online/OnLineConnectionTesterLink.h"
#include "terminal-agents/online/TerminalSettingsList.h"

#include <QObject>

#include <memory>

namespace onlineanswers {

class RecordingLogWriter : public TAbstractThreadedLogWriter {
public:
    RecordingLogWriter() : TAbstractThreadedLogWriter(true, QStringLiteral("Test"), 1) {}
    using TAbstractThreadedLogWriter::addLogRecord;
    // Keeps the description and the comment, joined by a bar, and drops the middle argument. The
    // expected log texts are written in this form.
    void addLogRecord(const QString& description, const QString&, const QString& comment) override
    {
        records.append(description + QLatin1Char('|') + comment);
    }
    QStringList records;

protected:
    void Execute() override {}
};

class CountingTester : public TOnLineConnectionTesterLink {
public:
    // Reports success without touching the connection, so a failed request leaves the shared one
    // as it was.
    bool reconnectTest(TADOConnection*) override
    {
        ++reopens;
        return true;
    }
    void setConnectionFailure(const QString&) override {}
    int reopens = 0;
};

} // namespace onlineanswers

class OnLineAnswersTest : public QObject {
    Q_OBJECT

public:
    explicit OnLineAnswersTest(refektatest::Engine engine) : m_engine(engine) {}

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cardQuery_data();
    void cardQuery();
    void holders_data();
    void holders();
    void orderQuery_data();
    void orderQuery();
    void menuTypeByTime_data();
    void menuTypeByTime();
    void dispenseFirstSteps_data();
    void dispenseFirstSteps();
    void equalAndAssign_data();
    void equalAndAssign();
    void creditBeyondRange();
    void holderLookUpFails();

private:
    // The answer to the packet from the address, or an empty array.
    QByteArray answer(const QByteArray& packet, const QString& from = QStringLiteral("127.0.0.5"));
    void cardRow(const QString& code, const refektatest::TEmployment* holder, const QDateTime& from, const QVariant& returned = {},
                 int blocked = 0, const QVariant& code2 = {});

    refektatest::Engine m_engine;
    std::unique_ptr<refektatest::TCanteenFixture> m_f;
    // Null when there is no database; the cases that need one then skip.
    TADOConnection* c = nullptr;
    // Declared after the fixture and so destroyed before it, as it was built on the fixture's
    // connection.
    std::unique_ptr<TTerminalSettingsList> m_list;
    onlineanswers::RecordingLogWriter m_log;
    onlineanswers::CountingTester m_tester;
    int m_cardID = 0;
};
