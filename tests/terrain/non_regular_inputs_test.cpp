// The smaller readers of outside files (map images, the glider silhouette, the settings editor's file,
// Wine's registry file) open only regular files: a FIFO (POSIX systems), a device or a folder named in
// their place is refused at once, never waited on.
#include <array>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/registry.hpp"
#include "mapwindow/kit/image.hpp"
#include "setup_programs/settings_form.hpp"
#include "support/test_support.hpp"
#include "tasks/read_sil.hpp"
#include "terrain/rw_bmp.hpp"

namespace {

struct Reader {
    const char* what;
    std::function<bool(const std::string&)> refuses;  // true when the reader gave up on the path
};

TEST(NonRegularInputs, FifoOrFolderIsRefusedWithoutWaiting) {
    rg_test::TempDir dir;
    const rg_test::NotRegularFiles special = rg_test::not_regular_files(dir / "input.fifo");
    std::vector<std::string> paths = special.all();
    paths.push_back(rg_test::utf8_of(dir.path()));

    const Reader readers[] = {
        {"map image header", [](const std::string& p) {
             int32_t w = 0, h = 0, bits = 0;
             return read_bmp_hdr1(p, w, h, bits) == bmp_open_failed;
         }},
        {"map image pixels", [](const std::string& p) {
             int32_t w = 0, h = 0, px = 0, py = 0;
             BmpPixels rgb;
             return read_bmp24(p, w, h, px, py, rgb) == bmp_open_failed;
         }},
        {"glider silhouette", [](const std::string& p) {
             SilArray xfu{}, yfu{}, xwi{}, ywi{}, xta{}, yta{};
             int32_t nfu = -1, nwi = -1, nta = -1;
             std::array<int32_t, 4> njo{};
             read_sil_file(p, xfu, yfu, xwi, ywi, xta, yta, nfu, nwi, nta, njo);
             return nfu == 0 && nwi == 0 && nta == 0;
         }},
        {"map image of the window", [](const std::string& p) {
             kit::Image img;
             return !kit::load_image(p, img);
         }},
        {"settings file of the settings editor", [](const std::string& p) {
             setup::SettingsDoc doc;
             std::string error;
             return !doc.load(p, error) && !error.empty();
         }},
        {"Wine registry file", [](const std::string& p) {
             std::string value = "untouched";
             return read_wine_reg_value(p, "Software\\Condor", "InstallDir", value) == kRegNotFound &&
                    value == "untouched";
         }},
    };
    for (const Reader& r : readers) {
        for (const std::string& path : paths) {
            SCOPED_TRACE(std::string(r.what) + " on " + path);
            // A reader that opened the FIFO would wait for a writer that never comes.
            auto answer = std::async(std::launch::async, [&] { return r.refuses(path); });
            if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
                ADD_FAILURE() << "the reader waits on the FIFO";
                rg_test::release_fifo(special.fifo);
            }
            EXPECT_TRUE(answer.get());
        }
    }
}

}  // namespace
