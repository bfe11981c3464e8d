// A new pilot's first hour, as the manual tells it ("Checking your own flight"): a fresh program folder
// (a copy of the built program and its data files), and one folder holding an IGC flight, a terrain, a
// CUP file and an OpenAir file. The manual's steps are played one after another through the window's
// event script and the dialog script, and the run must reach the checked flight on the map; a second
// start must find what Save setup kept. The steps here and the numbered steps of the manual (English
// and French) are the same list: the test reads the manual and fails when they part.
//
// The flight is the public sample set of tests/data (DEMO.IGC over DEMO.DEM, DEMO_points.cup,
// DEMO.txt) when that folder is there, and always the generated demo's IGC flight with its terrain,
// fields and airspace.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapwindow/kit/image.hpp"
#include "support/demo_copy.hpp"
#include "support/test_support.hpp"
#include "support/window_program.hpp"
#include "tools/rgdemo/demo_landscape.hpp"

namespace fs = std::filesystem;

namespace {

// The four files of a pilot's own flight, gathered in one folder.
struct PilotFiles {
    fs::path igc, terrain, cup, airspace;
    std::vector<fs::path> terrain_extra;  // files that go with the terrain (a .trn's map image)
    bool recalibrate_question = false;    // the recording stands still on a field with an altitude offset
};

// One step of the manual: what the pilot does (window events, dialog answers) and what the manual's
// step must name, in English and in French.
struct Step {
    std::string id;
    std::string events;
    std::string answers;
    std::vector<std::string> names_en, names_fr;
};

// The steps of the manual's numbered list (the list with the id "own-flight-steps"), in order.
std::vector<std::string> manual_steps(const std::string& html, std::vector<std::string>* texts = nullptr) {
    std::vector<std::string> ids;
    const std::size_t a = html.find("<ol id=\"own-flight-steps\">");
    const std::size_t b = a == std::string::npos ? a : html.find("</ol>", a);
    if (a == std::string::npos || b == std::string::npos) return ids;
    const std::string list = html.substr(a, b - a);
    static const std::regex item(R"re(<li data-step="([a-z-]+)">([\s\S]*?)</li>)re");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), item); it != std::sregex_iterator(); ++it) {
        ids.push_back((*it)[1]);
        if (texts) texts->push_back((*it)[2]);
    }
    return ids;
}

std::string manual_page(const char* lang) {
    return rg_test::read_file(fs::path(RG_SOURCE_DIR) / "manual" / (std::string("Rangeguard_") + lang + ".html"));
}

// The pixels of a screenshot (rows counted from the bottom, as the image holds them) matching `pred`
// in the rows [y0, y1) and the columns from x0 on.
template <class Pred>
int count(const kit::Image& img, int x0, int y0, int y1, Pred pred) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y)
        for (int x = std::max(0, x0); x < img.width; ++x) {
            uint8_t c[3];
            if (img.pixel(x, y, c) && pred(c)) ++n;
        }
    return n;
}

class NewUser : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!rg_test::have_display()) GTEST_SKIP() << "no display (the test run starts Xvfb)";
        if (std::string(GetParam()) == "sample") {
            RG_REQUIRE_DATA();
            files_.igc = copy_in(rg_test::data_file("igc/DEMO.IGC"));
            files_.terrain = copy_in(rg_test::data_file("dem/DEMO.DEM"));
            files_.cup = copy_in(rg_test::data_file("cup/DEMO_points.cup"));
            files_.airspace = copy_in(rg_test::data_file("openair/DEMO.txt"));
            files_.recalibrate_question = true;  // the logger stands on the airfield 7 m off its elevation
        } else {
            const rg_demo::DemoFiles demo = rg_test::demo_copy(dir_.path() / "demo");
            const std::string l = rg_demo::kLandscape;
            files_.igc = copy_in(demo.igc);
            files_.terrain = copy_in(demo.landscape_dir / (l + ".trn"));
            files_.terrain_extra = {copy_in(demo.landscape_dir / (l + ".bmp"))};
            files_.cup = copy_in(demo.cup);
            files_.airspace = copy_in(demo.airspace);
        }
        make_program_folder();
    }

    fs::path flights() const { return dir_.path() / "my flight"; }
    fs::path program() const { return dir_.path() / "rangeguard"; }

    fs::path copy_in(const fs::path& from) {
        fs::create_directories(flights());
        const fs::path to = flights() / from.filename();
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
        return to;
    }

    // A fresh portable program folder: the three programs and the data files they read from their
    // own folder (settings template, colour table, glider outline, splash and icon images, manual);
    // no settings file.
    void make_program_folder() {
        const fs::path built = fs::path(RG_BINARY_DIR) / "app";
        fs::create_directories(program());
        for (const char* exe : {"rangeguard", "rangeguard-setup", "rangeguard-map-setup", "Rangeguard_default.ini"})
            fs::copy_file(built / exe, program() / exe);
        for (const auto& e : fs::directory_iterator(built)) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".txt" || ext == ".bmp" || ext == ".png"))
                fs::copy_file(e.path(), program() / e.path().filename());
        }
        fs::copy(built / "Manual", program() / "Manual", fs::copy_options::recursive);
        ASSERT_FALSE(fs::exists(program() / "Rangeguard.ini"));
        fs::create_directories(dir_.path() / "home");
        fs::create_directories(dir_.path() / "wine");  // a Wine prefix without Condor
    }

    // The manual's steps, as the pilot plays them. "terrain" is done before the program starts.
    std::vector<Step> steps() const {
        const std::string igc = files_.igc.string();
        std::string open_answers = "open " + igc + "\n";
        if (files_.recalibrate_question) open_answers += "button 1\n";  // Recalibrate ? Yes
        return {
            {"terrain",
             "",
             "",
             {"Maps", ".DEM", ".asc", "LK8000_Map_Path", "Terrain (IGC)"},
             {"Maps", ".DEM", ".asc", "LK8000_Map_Path", "Terrain (IGC)"}},
            {"start", "wait-idle\n", "", {"rangeguard", "Rangeguard.ini"}, {"rangeguard", "Rangeguard.ini"}},
            {"cup",
             "menu 503\nwait-idle\n",
             "open " + files_.cup.string() + "\n",
             {"Setup &gt; Add CUP file"},
             {"Config. &gt; Ajouter fichier CUP"}},
            {"airspace",
             "menu 507\nwait-idle\nkey a\nwait-idle\n",
             "open " + files_.airspace.string() + "\n",
             {"Setup &gt; Airspace File", "<kbd>a</kbd>"},
             {"Config. &gt; Fichier d'espace a\xC3\xA9rien", "<kbd>a</kbd>"}},
            {"save", "menu 504\nwait-idle\n", "", {"Setup &gt; Save setup"}, {"Config. &gt; Enregistrer la config."}},
            {"open",
             "menu 101\nwait-idle\nsleep 300\nwait-idle\n",
             open_answers,
             {"File &gt; Open IGC or Condor file", "Terrain : new file selected", "altitude=baro", "Recalibrate",
              "Altitudes offset by"},
             {"Fichier &gt; Ouvrir un fichier IGC ou Condor", "Terrain : nouveau fichier s\xC3\xA9lectionn\xC3\xA9",
              "altitude=baro", "Recaler",
              "Altitudes recal\xC3\xA9"
              "es de"}},
            {"result", "screenshot checked.png\nclose\n", "button 1\n", {"_SUMMARY.txt"}, {"_SUMMARY.txt"}},
            {"next",
             "wait-idle\nsleep 300\nwait-idle\nscreenshot next.png\nsyskey F5\nwait-idle\nclose\n",
             open_answers.substr(open_answers.find('\n') + 1) + "button 1\n",
             {"rangeguard flight.igc", "step 6", "Setup &gt; Terrain (IGC)", "F5", "altitude=baro"},
             {"rangeguard vol.igc", "l'\xC3\xA9tape 6", "Config. &gt; Terrain (IGC)", "F5", "altitude=baro"}},
        };
    }

    // The program of the fresh folder, without a settings file named (none exists yet), in a Wine
    // prefix without Condor and a home folder of its own; its files in `folder`.
    rg_test::WindowProgramRun run(const std::string& folder, const std::vector<std::string>& args,
                                  const std::string& events, const std::string& answers) {
        rg_test::WindowProgramSettings settings;
        settings.folder = dir_.path() / folder;
        settings.args = args;
        settings.timeout_s = 180;
        settings.env = {{"HOME", (dir_.path() / "home").string()},
                        {"XDG_CONFIG_HOME", (dir_.path() / "home" / ".config").string()},
                        {"WINEPREFIX", (dir_.path() / "wine").string()}};
        return rg_test::run_window_program((program() / "rangeguard").string(), settings, events, answers);
    }

    // The checked flight on the map: track colours in the map panel, the terrain in the barogram band,
    // and the out-of-range stretch that both flights have (left of x 32 lie the class buttons).
    void expect_checked_flight_drawn(const kit::Image& img, const std::string& shot) {
        const int band = 170;  // the barogram band on top of a 768-pixel window
        ASSERT_GT(img.height, 2 * band);
        const int map_top = img.height - band;
        const int green = count(img, 32, 0, map_top,
                                [](const uint8_t* c) { return c[0] < 40 && c[1] > 180 && c[1] < 225 && c[2] < 40; });
        EXPECT_GT(green, 300) << "green track pixels on the map in " << shot;
        const int brown = count(img, 0, map_top, img.height, [](const uint8_t* c) {
            return c[0] > 100 && c[0] < 150 && c[1] > 30 && c[1] < 70 && c[2] < 30;
        });
        EXPECT_GT(brown, 1000) << "terrain under the flight in the barogram of " << shot;
        const int red =
            count(img, 32, 0, img.height, [](const uint8_t* c) { return c[0] > 200 && c[1] < 90 && c[2] < 90; });
        EXPECT_GT(red, 20) << "out-of-range stretch (red) on the map or the barogram of " << shot;
    }

    rg_test::TempDir dir_;
    PilotFiles files_;
};

// The box lines of one kind, in order.
std::vector<std::string> lines_with(const std::vector<std::string>& boxes, const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& l : boxes)
        if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

TEST_P(NewUser, TheManualsStepsReachTheCheckedFlightAndTheNextStartKeepsTheSetup) {
    const std::vector<Step> all = steps();

    // The manual gives these steps, in this order, in both languages, and names in each what the
    // pilot does there.
    std::vector<std::string> ids;
    for (const Step& s : all) ids.push_back(s.id);
    for (const char* lang : {"EN", "FR"}) {
        std::vector<std::string> texts;
        EXPECT_EQ(manual_steps(manual_page(lang), &texts), ids) << "the steps of Rangeguard_" << lang << ".html";
        for (std::size_t i = 0; i < all.size() && i < texts.size(); ++i)
            for (const std::string& name : std::string(lang) == "EN" ? all[i].names_en : all[i].names_fr)
                EXPECT_NE(texts[i].find(name), std::string::npos) << lang << " step " << all[i].id << " names " << name;
    }

    // Step "terrain", before the program starts: the terrain into Maps beside the program.
    fs::create_directories(program() / "Maps");
    std::vector<fs::path> terrain{files_.terrain};
    terrain.insert(terrain.end(), files_.terrain_extra.begin(), files_.terrain_extra.end());
    for (const fs::path& f : terrain) fs::copy_file(f, program() / "Maps" / f.filename());

    // Steps "start" to "result": one run of the window, the events and answers of each step in turn.
    std::string events, answers;
    for (const Step& s : all)
        if (s.id != "next") {
            events += s.events;
            answers += s.answers;
        }
    const rg_test::WindowProgramRun first = run("first", {}, events, answers);
    const std::string boxes1 = joined(first.dialogs);
    ASSERT_TRUE(first.result.started) << first.result.error;
    ASSERT_FALSE(first.result.timed_out) << boxes1;
    EXPECT_EQ(first.result.exit_status, 0) << first.result.err << boxes1;

    // start: the settings file was made beside the program, and a box said so.
    EXPECT_TRUE(fs::exists(program() / "Rangeguard.ini"));
    const std::vector<std::string>& boxes = first.dialogs;
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].find("DIALOG message ok info | Rangeguard |"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("Rangeguard.ini"), std::string::npos) << boxes[0];
    // cup, airspace, open: the three open dialogs, in this order, answered with the pilot's files.
    const std::vector<std::string> opens = lines_with(first.dialogs, "DIALOG open |");
    ASSERT_EQ(opens.size(), 3u) << boxes1;
    EXPECT_NE(opens[0].find("Add a cup file"), std::string::npos) << opens[0];
    EXPECT_NE(opens[0].find("-> open " + files_.cup.string()), std::string::npos) << opens[0];
    EXPECT_NE(opens[1].find("Airspace"), std::string::npos) << opens[1];
    EXPECT_NE(opens[1].find("-> open " + files_.airspace.string()), std::string::npos) << opens[1];
    EXPECT_NE(opens[2].find("Open flight track"), std::string::npos) << opens[2];
    EXPECT_NE(opens[2].find("-> open " + files_.igc.string()), std::string::npos) << opens[2];
    // save: written beside the program.
    EXPECT_NE(boxes1.find((program() / "Rangeguard.ini").string() + " saved"), std::string::npos) << boxes1;
    const std::string ini = rg_test::read_file(program() / "Rangeguard.ini");
    EXPECT_NE(ini.find("CupFile=" + files_.cup.string()), std::string::npos) << ini;
    EXPECT_NE(ini.find("AirspaceFile=" + files_.airspace.string()), std::string::npos) << ini;
    EXPECT_NE(ini.find("Show Airspace=1"), std::string::npos) << ini;
    // open: the terrain of Maps was taken; no CUP file was asked for again, no download offered.
    EXPECT_NE(
        boxes1.find("Terrain : new file selected:\\n" + (program() / "Maps" / files_.terrain.filename()).string()),
        std::string::npos)
        << boxes1;
    EXPECT_EQ(boxes1.find("No .cup file defined"), std::string::npos) << boxes1;
    EXPECT_EQ(boxes1.find("download"), std::string::npos) << boxes1;
    EXPECT_EQ(boxes1.find("SCRIPT ERROR"), std::string::npos) << boxes1;
    // result: the flight was checked (its name framed in the log, the result line after it), with its
    // airspace loaded, its summary beside it, and drawn.
    EXPECT_NE(first.log.find("\n" + files_.igc.string() + "\n"), std::string::npos) << first.log;
    EXPECT_NE(first.log.find("outside gliding range"), std::string::npos) << first.log;
    EXPECT_TRUE(std::regex_search(first.result.out, std::regex(R"(NB Zones [1-9])"))) << "airspace loaded";
    EXPECT_TRUE(fs::exists(flights() / (files_.igc.stem().string() + "_SUMMARY.txt")));
    expect_checked_flight_drawn(first.screenshot, "checked.png");

    // next: a new start on the flight finds the fields, the airspace and the terrain without a dialog.
    fs::remove(flights() / (files_.igc.stem().string() + "_SUMMARY.txt"));
    const Step& next = all.back();
    const rg_test::WindowProgramRun second = run("second", {files_.igc.string()}, next.events, next.answers);
    const std::string boxes2 = joined(second.dialogs);
    ASSERT_TRUE(second.result.started) << second.result.error;
    ASSERT_FALSE(second.result.timed_out) << boxes2;
    EXPECT_EQ(second.result.exit_status, 0) << second.result.err << boxes2;
    EXPECT_TRUE(lines_with(second.dialogs, "DIALOG open |").empty()) << boxes2;
    // The boxes of step 6 come again, as the manual's last step says: the terrain taken from Maps, the
    // logger's altitude (and once more for F5), the recalibration once for the load.
    EXPECT_EQ(lines_with(second.dialogs, "Terrain : new file selected").size(), 1u) << boxes2;
    EXPECT_EQ(lines_with(second.dialogs, "altitude=baro").size(), 2u) << boxes2;
    const std::size_t recal = files_.recalibrate_question ? 1 : 0;
    EXPECT_EQ(lines_with(second.dialogs, "Recalibrate ?").size(), recal) << boxes2;
    EXPECT_EQ(lines_with(second.dialogs, "Altitudes offset by").size(), recal) << boxes2;
    EXPECT_EQ(lines_with(first.dialogs, "Altitudes offset by").size(), recal) << boxes1;
    EXPECT_EQ(boxes2.find("No .cup file defined"), std::string::npos) << boxes2;
    EXPECT_EQ(boxes2.find("SCRIPT ERROR"), std::string::npos) << boxes2;
    EXPECT_NE(second.log.find("outside gliding range"), std::string::npos) << second.log;
    EXPECT_TRUE(std::regex_search(second.result.out, std::regex(R"(NB Zones [1-9])")))
        << "airspace loaded at the next start";
    EXPECT_TRUE(fs::exists(flights() / (files_.igc.stem().string() + "_SUMMARY.txt")));
    expect_checked_flight_drawn(second.screenshot, "next.png");
}

INSTANTIATE_TEST_SUITE_P(Files, NewUser, ::testing::Values("sample", "demo"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             return std::string(i.param) == "sample" ? "PublicSampleFlight" : "GeneratedDemoFlight";
                         });

}  // namespace
