// libFuzzer entry of one harness; RG_FUZZ_TARGET names the target of fuzz/targets.hpp.
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "fuzz/targets.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The readers' console trace lines would drown libFuzzer's own output.
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
        dup2(devnull, 1);
        close(devnull);
    }
    rg_fuzz::init_environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return rg_fuzz::RG_FUZZ_TARGET(data, size);
}
