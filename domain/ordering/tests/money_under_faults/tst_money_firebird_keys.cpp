// The key helper inside callers' transactions on Firebird while other
// writers keep inserting: the retry moves past every number committed by
// then, so that it never runs out of attempts.

#include "database/DBUtils.h"
#include "database/tests/TestFirebirdDatabase.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"

#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

qint64 scalar(TADOConnection& c, const QString& sql)
{
    QSqlQuery q(c.Database());
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}

int insertNumbered(TADOConnection& c, const QString& tag)
{
    return InsertWithNextSerialNumber(c, QStringLiteral("NUMBERED"), QStringLiteral("ID"), QString(), [&](int n) {
        c.Execute(QStringLiteral("INSERT INTO NUMBERED (ID, TAG) VALUES (?, ?)"), { n, tag });
    });
}

} // namespace

class TestMoneyFirebirdKeys : public QObject {
    Q_OBJECT

    QString m_cs;
    std::unique_ptr<TADOConnection> m_c;

    std::unique_ptr<TADOConnection> open()
    {
        auto c = std::make_unique<TADOConnection>();
        c->setConnectionString(m_cs);
        c->Open();
        return c;
    }

private Q_SLOTS:
    // One database for the program: each case starts from an empty table.
    void initTestCase()
    {
        QString why;
        m_cs = testdb::createFirebirdDatabase(QStringLiteral("keys_"), why);
        if (m_cs.isEmpty())
            testdb::skipOrFail(why, __FILE__, __LINE__);
        if (m_cs.isEmpty())
            return;
        open()->Execute(QStringLiteral("CREATE TABLE NUMBERED (ID INTEGER NOT NULL PRIMARY KEY, TAG VARCHAR(20))"));
    }
    void init()
    {
        if (m_cs.isEmpty())
            return;
        m_c = open();
        m_c->Execute(QStringLiteral("DELETE FROM NUMBERED"));
    }
    void cleanup() { m_c.reset(); }

    // The caller's snapshot is older than more rows than the helper has
    // attempts: counting on from each failed number would never get there.
    void snapshotFarBehind()
    {
        if (!m_c)
            return;
        m_c->BeginTrans();
        QCOMPARE(scalar(*m_c, QStringLiteral("SELECT COUNT(*) FROM NUMBERED")), 0);
        {
            auto other = open();
            for (int i = 0; i < 70; ++i)
                insertNumbered(*other, QStringLiteral("other"));
        }
        QString error;
        int number = 0;
        try {
            number = insertNumbered(*m_c, QStringLiteral("caller"));
        } catch (const Exception& e) {
            error = e.Message();
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(number, 71);
        m_c->CommitTrans();
        QCOMPARE(scalar(*m_c, QStringLiteral("SELECT COUNT(*) FROM NUMBERED")), 71);
    }

    // Four writers, each insert inside a transaction of its caller that also
    // reads first: none fails, no number twice.
    void sustainedLoad()
    {
        if (!m_c)
            return;
        // MONEY_KEY_INSERTS sets a longer run by hand.
        constexpr int kWriters = 4;
        const int kInserts = qMax(50, qEnvironmentVariableIntValue("MONEY_KEY_INSERTS"));
        std::atomic<int> failed { 0 };
        QStringList errors;
        std::mutex errorsMutex;
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w)
            writers.emplace_back([&, w] {
                try {
                    auto c = open();
                    for (int i = 0; i < kInserts; ++i) {
                        c->BeginTrans();
                        try {
                            scalar(*c, QStringLiteral("SELECT COUNT(*) FROM NUMBERED"));
                            insertNumbered(*c, QStringLiteral("w%1").arg(w));
                            c->CommitTrans();
                        } catch (const Exception& e) {
                            c->RollbackTrans();
                            ++failed;
                            std::lock_guard lock(errorsMutex);
                            errors << e.Message();
                        }
                    }
                } catch (const Exception& e) {
                    ++failed;
                    std::lock_guard lock(errorsMutex);
                    errors << e.Message();
                }
            });
        for (auto& t : writers)
            t.join();
        QVERIFY2(failed == 0, qPrintable(QStringLiteral("%1 failed: %2").arg(int(failed)).arg(errors.value(0))));
        QCOMPARE(scalar(*m_c, QStringLiteral("SELECT COUNT(*) FROM NUMBERED")), kWriters * kInserts);
        QCOMPARE(scalar(*m_c, QStringLiteral("SELECT COUNT(DISTINCT ID) FROM NUMBERED")), kWriters * kInserts);
    }
};

QTEST_GUILESS_MAIN(TestMoneyFirebirdKeys)

#include "tst_money_firebird_keys.moc"
