// The on-line agent's answers on SQLite.
#include "OnLineAnswersTest.h"

#include <QtTest>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    OnLineAnswersTest test(refektatest::Engine::SQLite);
    return QTest::qExec(&test, argc, argv);
}
