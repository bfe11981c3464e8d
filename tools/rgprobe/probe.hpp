// rgprobe: a developer's command that calls one routine (or reads one file) and prints what it
// produced, one value per line. Each probe_*.cpp registers its subcommands with RG_PROBE.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "shared/flight_records.hpp"
#include "foundation/platform/system.hpp"

using ProbeArgs = std::vector<std::string>;
using ProbeFn = int (*)(const ProbeArgs& args);  // args exclude the subcommand; returns the exit status

struct ProbeRegistrar {
    ProbeRegistrar(const char* name, const char* usage, ProbeFn fn);
};

// Prints "usage: rgprobe <usage>" on stderr and returns 2: for a subcommand called with wrong arguments.
int probe_usage(const char* usage);
// The flight a probe command reads and hands to the routine it calls.
LoadedFlight& probe_flight();

#define RG_PROBE_CAT2(a, b) a##b
#define RG_PROBE_CAT(a, b) RG_PROBE_CAT2(a, b)
// RG_PROBE("hms", "hms SECONDS WIDTH", fn) registers fn as the subcommand "hms".
#define RG_PROBE(name, usage, fn) static ProbeRegistrar RG_PROBE_CAT(rg_probe_reg_, __LINE__)(name, usage, fn)

// Runs f with standard output sent to standard error, so that the routines' console trace lines do
// not mix with the values the probe prints.
template <class F>
void quietly(F f) {
    const int saved = send_standard_output_to_error();
    f();
    restore_standard_output(saved);
}

// Clean records with the start-up values a flight reader relies on; messages to the console, no boxes.
void probe_reader_start();
