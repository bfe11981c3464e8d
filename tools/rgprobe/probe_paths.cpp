// rgprobe subcommands of the path helpers.
#include <cstdio>
#include <string>

#include "foundation/paths.hpp"
#include "shared/app_records.hpp"
#include "tools/rgprobe/probe.hpp"

namespace {

constexpr const char* kPathUsage =
    "path linux PATH | locate NAME [cur] | inst PATH | split PATH | safe NAME   (Windows-form paths map into "
    "$WINEPREFIX)";

int probe_path(const ProbeArgs& a) {
    if (a.size() < 2) return probe_usage(kPathUsage);
    const std::string& what = a[0];
    if (what == "linux" && a.size() == 2) {
        std::printf("%s\n", linux_path(a[1]).c_str());
        return 0;
    }
    if (what == "locate" && (a.size() == 2 || (a.size() == 3 && a[2] == "cur"))) {
        std::string f = a[1];
        const int32_t r = locate_file(f, a.size() == 3);
        std::printf("%d\n%s\n", r, f.c_str());
        return 0;
    }
    if (what == "inst" && a.size() == 2) {  // the "%INST%\" form, and that form resolved again
        get_inst_path(cmndta000.app_path);
        std::string f = to_inst_form(a[1]);
        std::printf("%s\n", f.c_str());
        locate_file(f, false);
        std::printf("%s\n", f.c_str());
        return 0;
    }
    if (what == "split" && a.size() == 2) {
        std::string p1, n1;
        extract_path_name(a[1], p1, n1);
        std::printf("%s\n%s\n", p1.c_str(), n1.c_str());
        return 0;
    }
    if (what == "safe" && a.size() == 2) {
        std::printf("%d\n", safe_file_name(a[1]) ? 1 : 0);
        return 0;
    }
    return probe_usage(kPathUsage);
}

}  // namespace

RG_PROBE("path", kPathUsage, probe_path);
