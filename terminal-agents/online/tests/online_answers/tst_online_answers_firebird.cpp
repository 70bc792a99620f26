// The on-line agent's answers on the Firebird server, when there is one.
#include "OnLineAnswersTest.h"

#include <QtTest>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    OnLineAnswersTest test(refektatest::Engine::Firebird);
    return QTest::qExec(&test, argc, argv);
}
