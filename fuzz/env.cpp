/*
 * Prepares the process for fuzz targets: a scratch folder as working directory, an environment
 * without display or program lookup, input bytes written to a file, and shared state reset to
 * fixed values. init_environment must run before input_file, whose path is built from the scratch
 * folder.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "foundation/logfile.hpp"
#include "fuzz/targets.hpp"
#include "shared/shared_state.hpp"

namespace rg_fuzz {
namespace {

std::string scratch;
std::string current_input;

void remove_scratch() {
    if (scratch.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
}

}  // namespace

void init_environment() {
    if (!scratch.empty()) return;
    char tmpl[] = "/tmp/rgfuzz.XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("rgfuzz: scratch folder");
        std::abort();
    }
    scratch = tmpl;
    // Registered once scratch is set; the path is absolute, so the removal does not depend on the
    // working directory.
    std::atexit(remove_scratch);
    if (chdir(scratch.c_str()) != 0) {
        std::perror("rgfuzz: chdir");
        std::abort();
    }
    setenv("RANGEGUARD_DIALOGS", "none", 1);
    unsetenv("RANGEGUARD_DIALOG_SCRIPT");
    unsetenv("RANGEGUARD_DIALOG_LOG");
    unsetenv("DISPLAY");
    setenv("PATH", "/nonexistent", 1);
    set_log_file_name("/dev/null");
}

// The returned pointer is valid until the next call, which rewrites current_input.
const char* input_file(const uint8_t* data, std::size_t size, std::string_view ext) {
    current_input = scratch + "/input" + std::string(ext);
    std::FILE* f = std::fopen(current_input.c_str(), "wb");
    if (!f) {
        std::perror("rgfuzz: input file");
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return current_input.c_str();
}

void fresh_state() {
    reset_shared_state();
    // These values must follow the reset, which would otherwise overwrite them.
    gggpol.vmin = 20.0f;
    rdigc001.enl_thr = 500.0f;
    verdbg00.qdis_wrn = true;
    cmndta000.app_name = "Rangeguard";
}

}  // namespace rg_fuzz
