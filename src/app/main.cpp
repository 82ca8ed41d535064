// Placeholder entry until the frame loop lands.
#include <cstdio>

int main() {
    std::puts("graincove");
    return 0;
}
