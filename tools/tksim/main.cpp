#include <cstdio>

int main() {
    std::puts("tksim: controller-network simulator");
    return 0;
}
