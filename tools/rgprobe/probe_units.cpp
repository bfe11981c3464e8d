// rgprobe subcommands of the display units and of values with unit suffixes.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/units.hpp"
#include "shared/app_records.hpp"
#include "tools/rgprobe/probe.hpp"

namespace {

constexpr const char* kUnitsUsage = "units [-fr] VALUE   (the settings value of \"Units\": Metric, Imperial, Aus...)";
constexpr const char* kDecodeUsage = "decode alt|dist|speed|length TEXT [CODE]   (CODE: the display unit code, 0 or 1)";

std::string fstr(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The system, the four codes, factors and labels, one per line.
int probe_units(const ProbeArgs& a) {
    std::size_t i = 0;
    if (!a.empty() && a[0] == "-fr") {
        cmndta001.qfr = true;
        ++i;
    }
    if (a.size() != i + 1) return probe_usage(kUnitsUsage);
    init_units();
    set_units("Units", a[i]);
    std::printf("%d\n%d\n%d\n%d\n%d\n", units.nunit, units.nunitalt, units.nunitdis, units.nunitv, units.nunitv_z);
    std::printf("%s\n%s\n%s\n%s\n", fstr(units.fcvalt).c_str(), fstr(units.fcvdis).c_str(), fstr(units.fcvv).c_str(),
                fstr(units.fcvv_z).c_str());
    std::printf("%s\n%s\n%s\n%s\n", unitc.cunitalt.c_str(), unitc.cunitdis.c_str(), unitc.cunitv.c_str(),
                unitc.cunitv_z.c_str());
    return 0;
}

// The status, then the value (metres, or km/h for speeds), on the last two lines.
int probe_decode(const ProbeArgs& a) {
    if (a.size() < 2 || a.size() > 3) return probe_usage(kDecodeUsage);
    const int32_t code = a.size() == 3 ? std::atoi(a[2].c_str()) : 0;
    float x = 0.0f;
    int32_t st;
    if (a[0] == "alt") st = decode_alt(a[1], code, x);
    else if (a[0] == "dist") st = decode_dist(a[1], code, x);
    else if (a[0] == "speed") st = decode_speed(a[1], code, x);
    else if (a[0] == "length") st = convert_length(a[1], x);
    else return probe_usage(kDecodeUsage);
    std::printf("%d\n%s\n", st, fstr(x).c_str());
    return 0;
}

}  // namespace

RG_PROBE("units", kUnitsUsage, probe_units);
RG_PROBE("decode", kDecodeUsage, probe_decode);
