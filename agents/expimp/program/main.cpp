/*
 * Runs the agent without a prepare callback; its result becomes the exit code.
 */
#include "agents/expimp/RefektaExpImpApp.h"

int main(int argc, char** argv)
{
    return RunExportImportAgent(argc, argv);
}
