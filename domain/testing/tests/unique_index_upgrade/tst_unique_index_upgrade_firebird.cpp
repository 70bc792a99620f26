// The unique cash-operation number and its upgrade on the Firebird server.

#include "UniqueIndexUpgradeTest.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestUniqueIndexUpgrade test(Engine::Firebird);
    return QTest::qExec(&test, argc, argv);
}
