/*
 * Starts the processing agent without a prepare step and returns its exit code.
 */
#include "agents/processing/ProcessingAgentApp.h"

int main(int argc, char** argv)
{
    return RunProcessingAgent(argc, argv);
}
