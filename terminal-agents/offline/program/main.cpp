/*
 * Starts the terminal agent without a prepare callback.
 */
#include "terminal-agents/offline/TerminalAgentApp.h"

int main(int argc, char** argv)
{
    return RunTerminalAgent(argc, argv);
}
