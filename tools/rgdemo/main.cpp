// rgdemo FOLDER: writes the demo landscape, its fields, airspace and settings, a fake Wine prefix with
// a Condor 2 installation holding the landscape, and two flights over it into FOLDER; prints what it
// wrote, one "what: path" line each.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "tools/rgdemo/demo_landscape.hpp"

namespace {

// A path as UTF-8 text (path::c_str() is wide text on Windows).
std::string utf8(const std::filesystem::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]).empty() || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: rgdemo FOLDER\n");
        return 2;
    }
    try {
        const rg_demo::DemoFiles f = rg_demo::write_demo(argv[1]);
        std::printf("Wine prefix: %s\n", utf8(f.wine_prefix).c_str());
        std::printf("Landscape: %s\n", utf8(f.landscape_dir).c_str());
        std::printf("Settings: %s\n", utf8(f.settings).c_str());
        std::printf("Outlanding fields: %s\n", utf8(f.cup).c_str());
        std::printf("Airspace: %s\n", utf8(f.airspace).c_str());
        std::printf("Condor track: %s\n", utf8(f.track).c_str());
        std::printf("IGC file: %s\n", utf8(f.igc).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rgdemo: %s\n", e.what());
        return 1;
    }
    return 0;
}
