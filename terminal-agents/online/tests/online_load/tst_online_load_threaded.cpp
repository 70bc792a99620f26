// The on-line agent under load, while threaded data writing.
int RunOnLineLoad(int argc, char** argv, const char* row);

int main(int argc, char** argv)
{
    return RunOnLineLoad(argc, argv, "threaded data writing");
}
