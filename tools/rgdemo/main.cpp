// rgdemo FOLDER: writes the demo landscape, its fields, airspace and settings, a fake Wine prefix with
// a Condor 2 installation holding the landscape, and two flights over it into FOLDER; prints what it
// wrote, one "what: path" line each.
#include <cstdio>
#include <exception>
#include <string>

#include "tools/rgdemo/demo_landscape.hpp"

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]).empty() || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: rgdemo FOLDER\n");
        return 2;
    }
    try {
        const rg_demo::DemoFiles f = rg_demo::write_demo(argv[1]);
        std::printf("Wine prefix: %s\n", f.wine_prefix.c_str());
        std::printf("Landscape: %s\n", f.landscape_dir.c_str());
        std::printf("Settings: %s\n", f.settings.c_str());
        std::printf("Outlanding fields: %s\n", f.cup.c_str());
        std::printf("Airspace: %s\n", f.airspace.c_str());
        std::printf("Condor track: %s\n", f.track.c_str());
        std::printf("IGC file: %s\n", f.igc.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rgdemo: %s\n", e.what());
        return 1;
    }
    return 0;
}
