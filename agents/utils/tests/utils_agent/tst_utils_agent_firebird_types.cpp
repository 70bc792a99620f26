// The utilities agent on the Firebird server: task 2 into one division, and
// its failure on a duplicate rolled back there.

#include "UtilsAgentRunner.h"

class TestUtilsAgentFirebirdTypes : public TUtilsAgentTest {
    Q_OBJECT

private Q_SLOTS:
    // Skipped (failed with CI=true) without the server.
    void init() { setUp(Engine::Firebird); }
    void cleanup() { tearDown(); }

    void task2IntoOneDestinationDivision() { intoOneDestinationDivision(); }
    void task2DuplicateChangesNothing() { duplicateInDestinationDivisionChangesNothing(); }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestUtilsAgentFirebirdTypes test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_utils_agent_firebird_types.moc"
