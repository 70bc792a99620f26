/*
 * Hands the command line to RunZeltOnlineAgent and returns its result.
 */
#include "terminal-agents/online/ZeltOnlineAgentApp.h"

int main(int argc, char** argv)
{
    return RunZeltOnlineAgent(argc, argv);
}
