/*
 * Builds a temporary tree for each test and runs the real program in it as a child process. SetUp
 * copies the program and demo files, then changes the current folder and the environment, which
 * the child inherits. run writes the dialog answers and starts the program; the log, dialog and
 * report readers then look at the files that run left.
 */
#include "support/program_folder.hpp"

#include "support/demo_copy.hpp"

namespace fs = std::filesystem;

namespace rg_test {

void ProgramFolder::SetUp() {
    fs::create_directories(prog());
    fs::create_directories(work());
    // Stays empty, so that a PATH naming it finds nothing.
    fs::create_directories(dir_.path() / "nobin");
    fs::copy_file(rangeguard_exe(), program());
    fs::copy_file(fs::path(RG_SOURCE_DIR) / "app" / "Rangeguard_default.ini", prog() / "Rangeguard_default.ini");
    files_ = rg_test::demo_copy(dir_.path() / "demo");
    cwd_ = std::make_unique<ScopedCwd>(work());
    // No dialog back-end chosen by hand, no display, no language of the machine, no web address.
    for (const char* v : {"RANGEGUARD_DIALOGS", "DISPLAY", "LC_ALL", "LC_MESSAGES", "RANGEGUARD_MAKER_SERVER",
                          "RANGEGUARD_ELEVATION_SERVICE", "RANGEGUARD_KEY_CONSTANTS"})
        env_.push_back(std::make_unique<ScopedEnv>(v, nullptr));
    // No program of the machine (xdg-open) is found.
    env_.push_back(std::make_unique<ScopedEnv>("PATH", (dir_.path() / "nobin")));
    env_.push_back(std::make_unique<ScopedEnv>("WINEPREFIX", files_.wine_prefix));
    env_.push_back(std::make_unique<ScopedEnv>("LANG", "C"));
    env_.push_back(std::make_unique<ScopedEnv>("RANGEGUARD_DIALOG_SCRIPT", script()));
    env_.push_back(std::make_unique<ScopedEnv>("RANGEGUARD_DIALOG_LOG", dialog_log()));
}

void ProgramFolder::TearDown() {
    // SetUp sets each variable once, so the order in which these entries restore them does not
    // matter.
    env_.clear();
    // The current folder lies inside dir_, so it is left before dir_ removes the tree.
    cwd_.reset();
}

int ProgramFolder::run(const std::vector<std::string>& args, const std::string& answers, std::string* out) {
    // Replaces the script of an earlier run, so that its unused answers cannot reach this one.
    write_file(script(), answers);
    std::vector<std::string> argv{(program()).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string o;
    const int st = run_program(argv, &o);
    if (out) *out = o;
    return st;
}

std::vector<std::string> ProgramFolder::demo_args(const std::vector<std::string>& flights) const {
    std::vector<std::string> a{"-B", "-I", files_.settings.string()};
    a.insert(a.end(), flights.begin(), flights.end());
    return a;
}

std::string ProgramFolder::log() const { return read_file(work() / "Rangeguard.log"); }

std::string ProgramFolder::dialogs() const {
    return fs::exists(dialog_log()) ? read_file(dialog_log()) : std::string();
}

std::vector<std::string> ProgramFolder::report_lines() const { return lines_of(read_file(report())); }

std::vector<std::string> ProgramFolder::data_lines() const {
    const auto l = report_lines();
    std::vector<std::string> d;
    // Index 0 is the header. Header, two flights, empty line and trailer give the two flights; an
    // empty report gives none.
    for (std::size_t i = 1; i < l.size() && !l[i].empty(); ++i) d.push_back(l[i]);
    return d;
}

std::vector<std::string> ProgramFolder::trailer_flight_lines() const {
    std::vector<std::string> t;
    for (const std::string& l : report_lines())
        if (l.rfind("Not checked :", 0) == 0 || l.rfind("Warning :", 0) == 0) t.push_back(l);
    return t;
}

}  // namespace rg_test
