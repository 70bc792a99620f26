// The on-line agent: Starts that fail once connected: a UDP port in use, a data log in a missing folder.
#include "OnLineAgentTest.h"

int main(int argc, char** argv)
{
    return RunOnLineAgentCases(argc, argv, { "startFailures:port in use", "startFailures:data log folder missing" });
}
