// The utilities agent on SQLite, task 1: the groups of persons rebuilt from
// another division type, the synchronisation flag and a failing step.

#include "UtilsAgentRunner.h"

class TestUtilsAgent : public TUtilsAgentTest {
    Q_OBJECT

private Q_SLOTS:
    void init() { setUp(Engine::SQLite); }
    void cleanup() { tearDown(); }

    void task1PersonGroups() { personGroupsFromSourceType(); }

    // A source type without divisions: every synchronised group goes with
    // its members and permissions; the flagged ones (1 or empty) stay whole.
    void task1SourceMatchingNothing()
    {
        division(7, QStringLiteral("A"), QStringLiteral("a"));
        division(7, QStringLiteral("F"), QStringLiteral("f"), 1);
        division(7, QStringLiteral("E"), QStringLiteral("e"), QVariant());
        m_f->membership(kA1, 7, QStringLiteral("A"), QDate(2020, 1, 1));
        m_f->membership(kA1, 7, QStringLiteral("F"), QDate(2020, 1, 1));
        m_f->membership(kA2, 7, QStringLiteral("E"), QDate(2021, 5, 1));
        permission(7, QStringLiteral("A"));
        permission(7, QStringLiteral("F"));
        permission(7, QStringLiteral("E"));
        const TAgentRun r = run({ QStringLiteral("1"), QStringLiteral("-subDivType:99") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.log));
        QCOMPARE(divisions(7), sorted({ QStringLiteral("E|e|2023-01-01|-|-"), QStringLiteral("F|f|2023-01-01|-|1") }));
        QCOMPARE(members(7),
            sorted({ member("E", kA2, "2021-05-01", "-"), member("F", kA1, "2020-01-01", "-") }));
        QCOMPARE(permissions(), sorted({ QStringLiteral("7|E"), QStringLiteral("7|F") }));
    }

    // The table's default lets a division made without the flag take part;
    // one whose flag was set empty stays out.
    void task1FlagDefault()
    {
        division(7, QStringLiteral("N"), QStringLiteral("nová"), QStringLiteral("default"));
        division(7, QStringLiteral("P"), QStringLiteral("prázdná"), QStringLiteral("default"));
        c->Execute(QStringLiteral("UPDATE Rozdeleni SET Nesynchronizovat = NULL WHERE KodTypuRozdeleni = 7 AND Kod = ?"),
            { QStringLiteral("P") });
        QCOMPARE(divisions(7), sorted({ QStringLiteral("N|nová|2023-01-01|-|0"), QStringLiteral("P|prázdná|2023-01-01|-|-") }));
        const TAgentRun r = run({ QStringLiteral("1"), QStringLiteral("-subDivType:99") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.log));
        QCOMPARE(divisions(7), { QStringLiteral("P|prázdná|2023-01-01|-|-") });
    }

    // The last step refused by a trigger: type 7 stays as it was, although
    // the earlier steps had emptied and deleted groups.
    void task1LastStepRefused()
    {
        sourceType();
        division(7, QStringLiteral("A"), QStringLiteral("a"));
        division(7, QStringLiteral("X"), QStringLiteral("x"));
        m_f->membership(kC1, 7, QStringLiteral("A"), QDate(2019, 1, 1));
        m_f->membership(kA1, 7, QStringLiteral("X"), QDate(2020, 1, 1));
        permission(7, QStringLiteral("X"));
        c->Execute(QStringLiteral("CREATE TRIGGER refuse_groups BEFORE INSERT ON RozdeleniOsob WHEN "
                                  "NEW.KodTypuRozdeleni = 7 BEGIN SELECT RAISE(ABORT, 'členy nelze vložit'); END"));
        const QStringList before = everything();
        const TAgentRun r = run({ QStringLiteral("1"), QStringLiteral("-subDivType:20") });
        QCOMPARE(r.exitCode, 1);
        const QString error = QStringLiteral("Při synchronizaci skupin osob podle typu rozdělení: 20 došlo k chybám!");
        QCOMPARE(r.finalMessage, error);
        QVERIFY2(r.log.contains(error + QStringLiteral("\r\n")), qPrintable(r.log));
        QVERIFY2(r.log.contains(QStringLiteral("členy nelze vložit")), qPrintable(r.log));
        QCOMPARE(everything(), before);
    }

};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestUtilsAgent test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_utils_agent.moc"
