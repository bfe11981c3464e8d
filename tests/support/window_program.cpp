/*
 * Runs a window program as a child process, fed by files and read back through files. The settings
 * say what to start and where; run_window_program writes the event and answer scripts into that
 * folder, names them to the child through environment variables, and waits until it ends or its
 * time is up. Only then are the box log, the program's log and the screenshots read, so a caller
 * sees nothing of a run still going on. On Windows the runs also share one registry value, so a
 * lock file lets them through one at a time.
 */
#include "support/window_program.hpp"

#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>
#include <sstream>

#include "foundation/platform/files.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace rg_test {

namespace {

// The file names of the screenshot events, in order.
std::vector<std::string> screenshot_names(const std::string& events) {
    std::vector<std::string> out;
    // The word must open the line, blanks aside, and the name ends at the next blank: "
    // screenshot a.png" gives "a.png", while "wait screenshot a.png" gives nothing.
    const std::regex shot(R"(^\s*screenshot\s+(\S+))");
    std::istringstream in(events);
    std::smatch m;
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, m, shot)) out.push_back(m[1].str());
    return out;
}

#ifdef _WIN32
// On Windows the program finds the simulator's installation in the registry
// (HKCU\SOFTWARE\Condor2, InstallDir), which every test of the run shares: a run that names its own
// installation takes its turn under a lock file of the build tree and writes its folder there first.
class SimulatorInRegistry {
public:
    explicit SimulatorInRegistry(const fs::path& folder) {
        // Without a folder fd_ stays -1: no turn is taken, the registry is left as it is, and the
        // destructor has nothing to close.
        if (folder.empty()) return;
        OpenFlags how;
        how.access = FileAccess::write;
        how.create = FileCreate::may;
        const std::string lock = std::string(RG_BINARY_DIR) + "/tests/work/simulator-registry.lock";
        fd_ = open_descriptor(lock, how);
        if (fd_ < 0) {
            ADD_FAILURE() << "cannot open the lock file " << lock;
            return;
        }
        while (!lock_descriptor(fd_)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ProcessRequest req;
        // The path is made absolute because the program reads it from another working folder; /f
        // overwrites the value of an earlier run without asking, as nobody could answer the
        // prompt.
        req.argv = {"reg", "add", "HKCU\\SOFTWARE\\Condor2", "/v", "InstallDir", "/t", "REG_SZ",
                    "/d", fs::absolute(folder).string(), "/f"};
        req.out = ProcessRequest::Stream::capture;
        req.err = ProcessRequest::Stream::capture;
        const ProcessResult r = run_process(req);
        EXPECT_EQ(r.exit_status, 0) << "reg add: " << r.error << r.out << r.err;
    }
    ~SimulatorInRegistry() {
        if (fd_ >= 0) close_descriptor_checked(fd_);
    }
    SimulatorInRegistry(const SimulatorInRegistry&) = delete;
    SimulatorInRegistry& operator=(const SimulatorInRegistry&) = delete;

private:
    int fd_ = -1;
};
#endif

}  // namespace

std::string rgmapwin_exe() { return std::string(RG_BINARY_DIR) + "/mapwindow/" + program_file_name("rgmapwin"); }

bool have_display() {
#ifdef _WIN32
    return true;  // Windows always has its desktop (Wine's on the X display its tests run on)
#else
    const char* d = std::getenv("DISPLAY");
    // Looks at the variable only, without connecting: a DISPLAY whose server is gone still counts,
    // and an empty one counts as none.
    return d && *d;
#endif
}

WindowProgramSettings demo_program(const fs::path& folder, const rg_demo::DemoFiles& demo, const fs::path& flight) {
    WindowProgramSettings s;
    s.folder = folder;
    s.settings_file = demo.settings;
    if (!flight.empty()) s.args = {flight.string()};
    s.env = {{"WINEPREFIX", demo.wine_prefix.string()}};
    s.simulator_folder = demo.wine_prefix / "drive_c" / "Condor2";
    return s;
}

kit::Image WindowProgramRun::image(const std::string& name) const {
    kit::Image img;
    const fs::path p = fs::path(name).is_absolute() ? fs::path(name) : work / name;
    // A failed load gives a fresh empty image, so a screenshot that was never taken shows up as
    // empty rather than as an error.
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
    // A folder may serve several runs: were the old log left, a run that shows no box would report
    // the boxes of the run before it.
    fs::remove(dir / "dialogs.log", ec);
    ProcessRequest req;
    std::vector<std::string> argv = {exe};
    if (!settings.settings_file.empty()) argv.insert(argv.end(), {"-I", settings.settings_file.string()});
    argv.insert(argv.end(), settings.args.begin(), settings.args.end());
#ifdef _WIN32
    req.argv = argv;  // ended by the request's time limit (a Windows program has no X server's input to take)
#else
    req.argv = ended_with_test(argv);
#endif
    req.workdir = run.work.string();
    req.out = ProcessRequest::Stream::capture;
    req.err = ProcessRequest::Stream::capture;
    req.timeout_s = settings.timeout_s;
    // A null pointer adds no entry, whereas "" is passed on as an empty DISPLAY, which is how a
    // test asks for a run without a display.
    if (settings.display) req.env.push_back({"DISPLAY", settings.display});
    req.env.insert(req.env.end(), {{"LANG", "C"},
                                   {"LC_ALL", "C"},
                                   {"RANGEGUARD_KIT_SCRIPT", (dir / "events.txt").string()},
                                   {"RANGEGUARD_DIALOGS", "script"},
                                   {"RANGEGUARD_DIALOG_SCRIPT", (dir / "answers.txt").string()},
                                   {"RANGEGUARD_DIALOG_LOG", (dir / "dialogs.log").string()}});
    req.env.insert(req.env.end(), settings.env.begin(), settings.env.end());
#ifdef _WIN32
    {
        // The turn lasts for this block, so the registry keeps naming this run's folder until the
        // program has ended.
        const SimulatorInRegistry turn(settings.simulator_folder);
        run.result = run_process(req);
    }
#else
    run.result = run_process(req);
#endif
    if (fs::exists(dir / "dialogs.log")) run.dialogs = lines_of(read_file(dir / "dialogs.log"));
    if (fs::exists(run.work / "Rangeguard.log")) run.log = read_file(run.work / "Rangeguard.log");
    const std::vector<std::string> shots = screenshot_names(events);
    if (!shots.empty()) run.screenshot = run.image(shots.front());
    // Copies go under the bare file name, so a later run's screenshot of the same name replaces
    // the earlier one. The folder is not created here, and a copy that fails only sets ec, leaving
    // the test's outcome alone.
    if (const char* keep = std::getenv("RG_KEEP_SHOTS"); keep && *keep)
        for (const std::string& name : shots)
            if (fs::exists(run.work / name))
                fs::copy_file(run.work / name, fs::path(keep) / fs::path(name).filename(),
                              fs::copy_options::overwrite_existing, ec);
    return run;
}

}  // namespace rg_test
