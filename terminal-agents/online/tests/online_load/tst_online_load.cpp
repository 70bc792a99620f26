// The on-line agent under load, while the handlers write the dispenses.
int RunOnLineLoad(int argc, char** argv, const char* row);

int main(int argc, char** argv)
{
    return RunOnLineLoad(argc, argv, "handlers write");
}
