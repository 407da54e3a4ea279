#include <cstdio>

int main()
{
    std::puts("Vextora 2 cube maker");
    return 0;
}
