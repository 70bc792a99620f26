// The unique cash-operation number and its upgrade on SQLite.

#include "UniqueIndexUpgradeTest.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestUniqueIndexUpgrade test(Engine::SQLite);
    return QTest::qExec(&test, argc, argv);
}
