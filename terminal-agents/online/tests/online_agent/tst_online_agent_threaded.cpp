// The on-line agent: Simulated terminals answered end to end with threaded data writing, and the stop on an abort.
#include "OnLineAgentTest.h"

int main(int argc, char** argv)
{
    return RunOnLineAgentCases(argc, argv, { "endToEnd:threaded data writing" });
}
