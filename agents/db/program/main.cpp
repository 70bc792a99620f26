/*
 * Runs the database agent with no prepare step and returns its result.
 */
#include "agents/db/DBAgentApp.h"

int main(int argc, char** argv)
{
    return RunDBAgent(argc, argv);
}
