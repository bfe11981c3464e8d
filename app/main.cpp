#include <cstdio>
#include <exception>

#include "app/startup.hpp"

// FLTK keeps the fonts it opened through Xft/fontconfig for the life of the process; LeakSanitizer
// (sanitizer builds) reports them at exit. They are the libraries' caches, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libXft.so\n"; }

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
