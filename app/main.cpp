#include <cstdio>
#include <exception>
#include <new>

#include "app/startup.hpp"
#include "foundation/platform/code_page.hpp"
#include "foundation/platform/command_line.hpp"

// FLTK keeps the fonts it opened through Xft/fontconfig for the life of the process; LeakSanitizer
// (sanitizer builds) reports them at exit. They are the libraries' caches, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libXft.so\n"; }

int main(int argc, char** argv) {
    console_output_utf8();
    try {
        ProgramArguments args = program_arguments(argc, argv);
        return rangeguard_main(args.argc(), args.argv());
    } catch (const std::bad_alloc&) {
        // The memory ran out where no routine could go on without it: the status of a memory failure.
        std::fprintf(stderr, "Rangeguard: error: the memory ran out\n");
        return 3;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rangeguard: internal error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "rangeguard: internal error\n");
    }
    return 1;
}
