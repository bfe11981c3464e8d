#include "support/window_program.hpp"

#include <cstdlib>
#include <regex>
#include <sstream>

#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace rg_test {

namespace {

// The file names of the screenshot events, in order.
std::vector<std::string> screenshot_names(const std::string& events) {
    std::vector<std::string> out;
    const std::regex shot(R"(^\s*screenshot\s+(\S+))");
    std::istringstream in(events);
    std::smatch m;
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, m, shot)) out.push_back(m[1].str());
    return out;
}

}  // namespace

std::string rgmapwin_exe() { return std::string(RG_BINARY_DIR) + "/mapwindow/rgmapwin"; }

bool have_display() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

WindowProgramSettings demo_program(const fs::path& folder, const rg_demo::DemoFiles& demo, const fs::path& flight) {
    WindowProgramSettings s;
    s.folder = folder;
    s.settings_file = demo.settings;
    if (!flight.empty()) s.args = {flight.string()};
    s.env = {{"WINEPREFIX", demo.wine_prefix.string()}};
    return s;
}

kit::Image WindowProgramRun::image(const std::string& name) const {
    kit::Image img;
    const fs::path p = fs::path(name).is_absolute() ? fs::path(name) : work / name;
    if (!kit::load_image(p.string(), img)) img = kit::Image{};
    return img;
}

WindowProgramRun run_window_program(const std::string& exe, const WindowProgramSettings& settings,
                                    const std::string& events, const std::string& answers) {
    WindowProgramRun run;
    const fs::path& dir = settings.folder;
    run.work = dir / "work";
    fs::create_directories(run.work);
    write_file(dir / "events.txt", events);
    write_file(dir / "answers.txt", answers);
    std::error_code ec;
    fs::remove(dir / "dialogs.log", ec);
    ProcessRequest req;
    std::vector<std::string> argv = {exe};
    if (!settings.settings_file.empty()) argv.insert(argv.end(), {"-I", settings.settings_file.string()});
    argv.insert(argv.end(), settings.args.begin(), settings.args.end());
    req.argv = ended_with_test(argv);
    req.workdir = run.work.string();
    req.out = ProcessRequest::Stream::capture;
    req.err = ProcessRequest::Stream::capture;
    req.timeout_s = settings.timeout_s;
    if (settings.display) req.env.push_back({"DISPLAY", settings.display});
    req.env.insert(req.env.end(), {{"LANG", "C"},
                                   {"LC_ALL", "C"},
                                   {"RANGEGUARD_KIT_SCRIPT", (dir / "events.txt").string()},
                                   {"RANGEGUARD_DIALOGS", "script"},
                                   {"RANGEGUARD_DIALOG_SCRIPT", (dir / "answers.txt").string()},
                                   {"RANGEGUARD_DIALOG_LOG", (dir / "dialogs.log").string()}});
    req.env.insert(req.env.end(), settings.env.begin(), settings.env.end());
    run.result = run_process(req);
    if (fs::exists(dir / "dialogs.log")) run.dialogs = lines_of(read_file(dir / "dialogs.log"));
    if (fs::exists(run.work / "Rangeguard.log")) run.log = read_file(run.work / "Rangeguard.log");
    const std::vector<std::string> shots = screenshot_names(events);
    if (!shots.empty()) run.screenshot = run.image(shots.front());
    if (const char* keep = std::getenv("RG_KEEP_SHOTS"); keep && *keep)
        for (const std::string& name : shots)
            if (fs::exists(run.work / name))
                fs::copy_file(run.work / name, fs::path(keep) / fs::path(name).filename(),
                              fs::copy_options::overwrite_existing, ec);
    return run;
}

}  // namespace rg_test
