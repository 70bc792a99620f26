// The on-line agent: Simulated terminals answered end to end while the handlers write the dispenses, and the stop on an abort.
#include "OnLineAgentTest.h"

int main(int argc, char** argv)
{
    return RunOnLineAgentCases(argc, argv, { "endToEnd:handlers write" });
}
