// A parameter editor that "confirms" at once, appending one line.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::int32_t editParams(char16_t* params)
{
    if (!params)
        return 0;
    const char16_t added[] = u"\r\nEdited=1";
    int n = 0;
    while (params[n] != u'\0' && n < 2048)
        ++n;
    for (int i = 0; added[i] != u'\0' && n < 2048; ++i)
        params[n++] = added[i];
    params[n] = u'\0';
    return -1;
}
