// The on-line agent: The repeat rule, the choice of handler, the help text and the refusals before any connection.
#include "OnLineAgentTest.h"

int main(int argc, char** argv)
{
    return RunOnLineAgentCases(argc, argv, { "repeatRule", "handlerChoice", "helpText", "startFailures:no UDP port", "startFailures:UDP port not a number", "startFailures:no handler" });
}
