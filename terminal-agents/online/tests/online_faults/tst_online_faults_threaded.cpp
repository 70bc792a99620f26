// The on-line agent killed mid-run and started again, while threaded data writing.
int RunOnLineFaults(int argc, char** argv, bool threaded);

int main(int argc, char** argv)
{
    return RunOnLineFaults(argc, argv, true);
}
