// The utilities agent on SQLite, task 2: a destination division type from a
// source type, whole, for listed sources or into one division.

#include "UtilsAgentRunner.h"

class TestUtilsAgentDivisionTypes : public TUtilsAgentTest {
    Q_OBJECT

private Q_SLOTS:
    void init() { setUp(Engine::SQLite); }
    void cleanup() { tearDown(); }

    void task2IntoOneDestinationDivision() { intoOneDestinationDivision(); }
    void task2DuplicateChangesNothing() { duplicateInDestinationDivisionChangesNothing(); }

    // Without a destination division: divisions matched by code, the
    // unmatched synchronised ones deleted, the missing ones inserted,
    // existing ones keeping their description, flagged ones untouched.
    void task2WholeType()
    {
        sourceType();
        division(kDest, QStringLiteral("A"), QStringLiteral("stará A"));
        division(kDest, QStringLiteral("Z"), QStringLiteral("zrušená"));
        division(kDest, QStringLiteral("F"), QStringLiteral("pevná"), 1);
        m_f->membership(kC1, kDest, QStringLiteral("A"), QDate(2019, 1, 1));
        m_f->membership(kA1, kDest, QStringLiteral("Z"), QDate(2020, 1, 1));
        m_f->membership(kA1, kDest, QStringLiteral("F"), QDate(2020, 1, 1));
        permission(kDest, QStringLiteral("Z"));
        const TAgentRun r = run({ QStringLiteral("2"), QStringLiteral("-subDivType:20"),
            QStringLiteral("-dstSubDivType:21") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.log));
        QCOMPARE(divisions(kDest),
            sorted({ QStringLiteral("A|stará A|2023-01-01|-|0"), QStringLiteral("B|Sklad|2023-01-01|-|0"),
                QStringLiteral("C|Kuchyně|2022-03-04|2024-06-30|0"), QStringLiteral("F|pevná|2023-01-01|-|1") }));
        QCOMPARE(members(kDest),
            sorted({ member("A", kA1, "2024-01-01", "-"), member("A", kA2, "2023-01-01", "2023-12-31"),
                member("B", kA2, "2024-01-01", "-"), member("C", kC1, "2019-01-01", "2024-02-15"),
                member("F", kA1, "2020-01-01", "-") }));
        // Task 2 leaves terminal permissions alone.
        QCOMPARE(permissions(), { QStringLiteral("21|Z") });
        QCOMPARE(divisions(kSource).size(), 3);
    }

    // A code twice and empty entries act as each code once; divisions not
    // listed go from the destination type, unlisted sources stay out.
    void task2SourceList_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("twice and empty") << QStringLiteral("A;;B;A;");
        QTest::newRow("leading empty") << QStringLiteral(";B;A");
    }
    void task2SourceList()
    {
        QFETCH(QString, list);
        sourceType();
        division(kDest, QStringLiteral("C"), QStringLiteral("c"));
        m_f->membership(kC1, kDest, QStringLiteral("C"), QDate(2019, 1, 1));
        const TAgentRun r = run({ QStringLiteral("2"), QStringLiteral("-subDivType:20"),
            QStringLiteral("-srcSubDivList:") + list, QStringLiteral("-dstSubDivType:21") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.log));
        QCOMPARE(divisions(kDest), sorted({ QStringLiteral("A|Účtárna|2023-01-01|-|0"), QStringLiteral("B|Sklad|2023-01-01|-|0") }));
        QCOMPARE(members(kDest),
            sorted({ member("A", kA1, "2024-01-01", "-"), member("A", kA2, "2023-01-01", "2023-12-31"),
                member("B", kA2, "2024-01-01", "-") }));
    }

};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestUtilsAgentDivisionTypes test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_utils_agent_division_types.moc"
