/*
 * Runs the agent without a prepare step; its result becomes the exit code.
 */
#include "agents/utils/UtilsAgentApp.h"

int main(int argc, char** argv)
{
    return RunUtilsAgent(argc, argv);
}
