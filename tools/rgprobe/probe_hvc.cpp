// rgprobe subcommands of the HVC colour model.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/hvc.hpp"
#include "tools/rgprobe/probe.hpp"

namespace {

constexpr const char* kHvcUsage =
    "hvc rgb R G B | hvc hvc H V C [value]   (hvc: brought inside the displayable range by the chroma rule, or "
    "the value rule, then converted)";

// rgb: hue, value, chroma. hvc: the limited hue, value, chroma, then red, green, blue.
int probe_hvc(const ProbeArgs& a) {
    if ((a.size() != 4 && a.size() != 5) || (a[0] != "rgb" && a[0] != "hvc")) return probe_usage(kHvcUsage);
    const int32_t x = std::atoi(a[1].c_str()), y = std::atoi(a[2].c_str()), z = std::atoi(a[3].c_str());
    if (a[0] == "rgb") {
        if (a.size() != 4) return probe_usage(kHvcUsage);
        int32_t h, v, c;
        rgbhvc(x, y, z, h, v, c);
        std::printf("%d\n%d\n%d\n", h, v, c);
        return 0;
    }
    if (a.size() == 5 && a[4] != "value") return probe_usage(kHvcUsage);
    int32_t h = x, v = y, c = z, r, g, b;
    tsthvc(h, v, c, a.size() == 4);
    std::printf("%d\n%d\n%d\n", h, v, c);
    hvcrgb(h, v, c, r, g, b);
    std::printf("%d\n%d\n%d\n", r, g, b);
    return 0;
}

}  // namespace

RG_PROBE("hvc", kHvcUsage, probe_hvc);
