/*
 * Starts the script agent and returns its result as the exit code.
 */
#include "agents/script/ScriptAgentApp.h"

int main(int argc, char** argv)
{
    return RunScriptAgent(argc, argv);
}
