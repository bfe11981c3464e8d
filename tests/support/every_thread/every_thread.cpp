// The rangeguard program whose parallel work takes every thread of its setting whatever else the
// machine runs (PassSharing::all_threads): the tests that compare thread settings run it, so that
// work meant to run several at once does so even on a busy machine.
#include <cstdio>
#include <new>

#include "app/startup.hpp"
#include "foundation/threads.hpp"

int main(int argc, char** argv) {
    set_pass_sharing(PassSharing::all_threads);
    try {
        return rangeguard_main(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Rangeguard: error: the memory ran out\n");
        return 3;
    }
}
