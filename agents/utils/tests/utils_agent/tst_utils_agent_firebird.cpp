// The utilities agent on the Firebird server: the statements of tasks 0
// and 1.

#include "UtilsAgentRunner.h"

class TestUtilsAgentFirebirdGroups : public TUtilsAgentTest {
    Q_OBJECT

private Q_SLOTS:
    // Skipped (failed with CI=true) without the server.
    void init() { setUp(Engine::Firebird); }
    void cleanup() { tearDown(); }

    void task1PersonGroups() { personGroupsFromSourceType(); }
    void task0AccessGroups() { accessGroupsAsTheRoutineGives(); }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestUtilsAgentFirebirdGroups test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_utils_agent_firebird.moc"
