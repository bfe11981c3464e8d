// rgprobe subcommands of the coordinate texts.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/coord_text.hpp"
#include "foundation/numtext.hpp"
#include "foundation/text.hpp"
#include "tools/rgprobe/probe.hpp"

namespace {

constexpr const char* kDmsUsage = "dms DEGREES 1|2   (1 latitude, 2 longitude)";
constexpr const char* kCoordUsage = "coord TEXT NS|WE";
constexpr const char* kCupUsage = "cup-coord lat|lon DEGREES";

std::string fstr(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// dms, dms_oa and dms_d of the value, shown as UTF-8.
int probe_dms(const ProbeArgs& a) {
    float v = 0.0f;
    if (a.size() != 2 || !parse_real_item(a[0], v) || (a[1] != "1" && a[1] != "2")) return probe_usage(kDmsUsage);
    const int32_t nlon = a[1] == "1" ? 1 : 2;
    std::string s1, s2, s3;
    dms(v, nlon, s1);
    dms_oa(v, nlon, s2);
    dms_d(v, nlon, s3);
    std::printf("%s\n%s\n%s\n", to_display_utf8(s1).c_str(), s2.c_str(), to_display_utf8(s3).c_str());
    return 0;
}

// The recognised format (0 none, 1 DMS, 2 CUP, 3 number), then the degrees.
int probe_coord(const ProbeArgs& a) {
    if (a.size() != 2 || (a[1] != "NS" && a[1] != "WE")) return probe_usage(kCoordUsage);
    float x = kBadCoord;
    const int32_t kind = what_format(a[0], x, a[1]);
    std::printf("%d\n%s\n", kind, fstr(x).c_str());
    return 0;
}

// The CUP form and the dotted form of the value, then the value read back from the CUP form.
int probe_cup(const ProbeArgs& a) {
    float v = 0.0f;
    if (a.size() != 2 || !parse_real_item(a[1], v) || (a[0] != "lat" && a[0] != "lon")) return probe_usage(kCupUsage);
    std::string cu, cndr;
    if (a[0] == "lat") {
        lat_cu(v, cu);
        lat_cndr(v, cndr);
    } else {
        lon_cu(v, cu);
        lon_cndr(v, cndr);
    }
    const float back = a[0] == "lat" ? decode_lat_cu(cu) : decode_lon_cu(cu);
    std::printf("%s\n%s\n%s\n", cu.c_str(), cndr.c_str(), fstr(back).c_str());
    return 0;
}

}  // namespace

RG_PROBE("dms", kDmsUsage, probe_dms);
RG_PROBE("coord", kCoordUsage, probe_coord);
RG_PROBE("cup-coord", kCupUsage, probe_cup);
