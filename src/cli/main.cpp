#include <cstdio>
int main() { std::puts("k1804"); return 0; }
