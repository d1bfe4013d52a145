#include <cstdio>

int main(int, char**)
{
    std::fprintf(stderr, "tarvors-cli: no command yet\n");
    return 2;
}
