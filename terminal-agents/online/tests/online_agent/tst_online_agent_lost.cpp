// The on-line agent: The stop when the database is found lost.
#include "OnLineAgentTest.h"

int main(int argc, char** argv)
{
    return RunOnLineAgentCases(argc, argv, { "lostDatabase" });
}
