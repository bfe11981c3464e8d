/*
 * Maps a subcommand name to the routine that handles it. Static registrar objects fill the table
 * before main runs; main then refuses duplicates, looks up the first argument and returns the
 * routine's own exit status.
 */
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/platform/code_page.hpp"
#include "tools/rgprobe/probe.hpp"
#include "shared/shared_state.hpp"

namespace {
struct Entry {
    std::string usage;
    ProbeFn fn;
};
// Function-local, so the map is built on first use: registrars in other source files may run
// before this file's own statics are initialised.
std::map<std::string, Entry>& registry() {
    static std::map<std::string, Entry> r;
    return r;
}
// Names registered more than once: the later one would hide the earlier.
std::vector<std::string>& duplicates() {
    static std::vector<std::string> d;
    return d;
}
void list_commands(FILE* out) {
    std::fprintf(out, "usage: rgprobe COMMAND [ARGS...]\ncommands:\n");
    for (const auto& [name, e] : registry()) std::fprintf(out, "  %s\n", e.usage.c_str());
}
}  // namespace

ProbeRegistrar::ProbeRegistrar(const char* name, const char* usage, ProbeFn fn) {
    // emplace leaves an existing entry untouched; a repeated name is only noted here, and main
    // reports it with status 70.
    if (!registry().emplace(name, Entry{usage, fn}).second) duplicates().push_back(name);
}

int probe_usage(const char* usage) {
    std::fprintf(stderr, "usage: rgprobe %s\n", usage);
    return 2;
}

void probe_reader_start() {
    reset_shared_state();
    rdigc001.enl_thr = 500.0f;
    verdbg00.qdis_wrn = true;
    cmndta000.app_name = "Rangeguard";
}

int main(int argc, char** argv) {
    console_output_utf8();
    if (!duplicates().empty()) {
        for (const std::string& n : duplicates()) std::fprintf(stderr, "rgprobe: command '%s' is registered twice\n", n.c_str());
        return 70;
    }
    // Asking for help lists on stdout with status 0; a missing command lists on stderr with status
    // 2.
    if (argc < 2 || !std::strcmp(argv[1], "help") || !std::strcmp(argv[1], "--help")) {
        list_commands(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    auto it = registry().find(argv[1]);
    if (it == registry().end()) {
        std::fprintf(stderr, "rgprobe: unknown command '%s'\n", argv[1]);
        list_commands(stderr);
        return 2;
    }
    ProbeArgs args(argv + 2, argv + argc);
    return it->second.fn(args);
}

LoadedFlight& probe_flight() {
    static LoadedFlight f;
    return f;
}
