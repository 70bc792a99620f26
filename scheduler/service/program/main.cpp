/*
 * Creates the Qt application and a syslog event log, then exits with the result of
 * RefektaServiceMain.
 */
#include "scheduler/service/RefektaServiceProgram.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("RefektaService"));
    TSyslogEventLog eventLog(ServiceEventLogIdent);
    return RefektaServiceMain(QCoreApplication::arguments(), eventLog);
}
