// The on-line agent killed mid-run and started again, while the handlers write the dispenses.
int RunOnLineFaults(int argc, char** argv, bool threaded);

int main(int argc, char** argv)
{
    return RunOnLineFaults(argc, argv, false);
}
