#include <cstdio>
#include <exception>

#include "app/startup.hpp"

int main(int argc, char** argv) {
    try {
        return rangeguard_main(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rangeguard: internal error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "rangeguard: internal error\n");
    }
    return 1;
}
