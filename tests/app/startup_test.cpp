// Start-up and command line: the options, the version rule, and the rangeguard executable run from a
// program folder of its own (a copy with the template beside it).
#include "app/startup.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_line.hpp"
#include "app/run_selection.hpp"
#include "support/test_support.hpp"
#include "shared/shared_state.hpp"

namespace fs = std::filesystem;

namespace {

TEST(VersionRule, VersionNumberOfTheProgram) {
    int32_t v = 0;
    vers_num(v);
    EXPECT_EQ(v, 4120);  // 4.1.2.0, one decimal digit per component
}

TEST(VersionRule, MajorAndMinorCount) {
    EXPECT_TRUE(settings_file_outdated(0, 4120));
    EXPECT_TRUE(settings_file_outdated(4099, 4120));
    EXPECT_TRUE(settings_file_outdated(3999, 4120));
    EXPECT_FALSE(settings_file_outdated(4100, 4120));
    EXPECT_FALSE(settings_file_outdated(4199, 4120));
    EXPECT_FALSE(settings_file_outdated(4120, 4120));
    EXPECT_FALSE(settings_file_outdated(5000, 4120));
}

class Options : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shared_state();
        set_startup_values();
    }
    void TearDown() override { reset_shared_state(); }
    CommandLine parse(std::vector<const char*> args) {
        args.insert(args.begin(), "rangeguard");
        return read_command_line(static_cast<int>(args.size()), args.data());
    }
};

TEST_F(Options, Switches) {
    cmndta001.qfr = true;
    CommandLine cl = parse({"-EN", "-FR", "-RS", "-IC", "-s", "-noopt", "-B", "-chk", "-AS", "-list", "-trn", "-geojson"});
    EXPECT_FALSE(cl.end_program);
    EXPECT_FALSE(cmndta001.qfr);  // the first language option stays
    EXPECT_EQ(rguard00.nrelsha, 1);
    EXPECT_TRUE(rguard00.qign_cndr);
    EXPECT_FALSE(rguard00.qopt_sort);
    EXPECT_TRUE(rguard02.qbatch);
    EXPECT_TRUE(rguard00.qcheck_cup);
    EXPECT_TRUE(as0003.qcheckas);
    EXPECT_TRUE(as0003.qexpas);
    EXPECT_TRUE(rguard02.qgentrn);
    EXPECT_TRUE(rguard00.qgeojson);
    EXPECT_TRUE(cl.files.empty());
}

TEST_F(Options, GlideRatio) {
    struct Case {
        const char* arg;
        float fcalc;
        bool set;
    } cases[] = {{"-f:12", 12.0f, true}, {"-f:4.5", 20.0f, false}, {"-f:abc", 20.0f, false},
                 {"-f:5", 20.0f, false}, {"-fx30", 30.0f, true},   {"-f", 20.0f, false},
                 {"-f:3", 20.0f, false}, {"-f:nan", 20.0f, false}, {"-f:", 20.0f, false},
                 {"-f:20,5", 20.0f, false}, {"-f:20 5", 20.0f, false}, {"-f: 25", 25.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        loca00.fcalc = 20.0f;
        rguard00.qset_f = false;
        ::testing::internal::CaptureStderr();
        const CommandLine cl = parse({c.arg});
        const std::string err = ::testing::internal::GetCapturedStderr();
        // A ratio the option does not allow is a usage error that names the argument.
        EXPECT_EQ(cl.end_program, !c.set);
        EXPECT_EQ(cl.exit_status, c.set ? 0 : kUsageStatus);
        EXPECT_EQ(err.find(std::string(c.arg) + " : the working glide ratio must be a number above 5"),
                  c.set ? std::string::npos : 0u)
            << err;
        EXPECT_FLOAT_EQ(loca00.fcalc, c.fcalc);
        EXPECT_EQ(rguard00.qset_f, c.set);
    }
}

TEST_F(Options, MapColour) {
    parse({"-map:1E90FF"});
    EXPECT_TRUE(rguard02.qgenmap);
    EXPECT_EQ(rguard02.iw_r, 30);
    EXPECT_EQ(rguard02.iw_g, 144);
    EXPECT_EQ(rguard02.iw_b, 255);
    parse({"-map:"});
    EXPECT_EQ(rguard02.iw_r + rguard02.iw_g + rguard02.iw_b, 0);
    // A colour that is not six hexadecimal digits is a usage error that names it; the colour before
    // it stays and nothing after it is read.
    for (const char* bad : {"-map:ZZ0000", "-map:1E90F", "-map:1E90FF0", "-map:1E 0FF"}) {
        SCOPED_TRACE(bad);
        rguard02.iw_r = 7;
        rguard02.qbatch = false;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const CommandLine cl = parse({bad, "-B"});
        const std::string err = ::testing::internal::GetCapturedStderr();
        (void)::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(cl.end_program);
        EXPECT_EQ(cl.exit_status, kUsageStatus);
        EXPECT_EQ(err.find(std::string(bad) + " : the water colour must be six hexadecimal digits (-map:RRGGBB)\n"), 0u)
            << err;
        EXPECT_EQ(rguard02.iw_r, 7);
        EXPECT_FALSE(rguard02.qbatch);
    }
}

TEST_F(Options, DoubleDashEndsTheOptions) {
    const CommandLine cl = parse({"-B", "a.igc", "--", "-x.igc", "-help", "--", "-I"});
    EXPECT_FALSE(cl.end_program);
    EXPECT_TRUE(rguard02.qbatch);
    EXPECT_EQ(cl.files, (std::vector<std::string>{"a.igc", "-x.igc", "-help", "--", "-I"}));
    EXPECT_EQ(cl.file_positions, (std::vector<int>{2, 4, 5, 6, 7}));
    EXPECT_FALSE(cl.ini_given);
    // -help after "--" is a file: nothing is answered before the start-up.
    int status = 9;
    std::vector<const char*> args{"rangeguard", "--", "-help"};
    EXPECT_FALSE(answered_before_start(int(args.size()), args.data(), status));
    EXPECT_EQ(status, 9);
}

TEST_F(Options, SettingsFileAndFileArguments) {
    CommandLine cl = parse({"a.igc", "-d", "b.ftr", "-I", "my.ini"});
    EXPECT_EQ(cl.files, (std::vector<std::string>{"a.igc", "b.ftr"}));
    EXPECT_EQ(cl.file_positions, (std::vector<int>{1, 3}));
    EXPECT_EQ(cl.ini_file, "my.ini");
    EXPECT_TRUE(verdbg00.qdbg_l_0);
    EXPECT_TRUE(rd_ftr_2.qdbg);
    EXPECT_FALSE(verdbg00.qdbg_l_1);

    // -I without a name after it (nothing, or an option) is a usage error.
    for (const std::vector<const char*>& args : {std::vector<const char*>{"-I", "-B"}, {"-I"}, {"a.igc", "-I", "  "}}) {
        rguard02.qbatch = false;
        ::testing::internal::CaptureStderr();
        cl = parse(args);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(cl.end_program);
        EXPECT_EQ(cl.exit_status, kUsageStatus);
        EXPECT_TRUE(cl.ini_file.empty());
        EXPECT_FALSE(rguard02.qbatch);  // nothing after the error is read
        EXPECT_EQ(err.find("-I : the name of a settings file must follow it"), 0u) << err;
    }
    cl = parse({"-D", "-EN   "});  // trailing blanks do not count
    EXPECT_TRUE(verdbg00.qdbg_l_1);
    EXPECT_FALSE(cl.end_program);
}

TEST_F(Options, HelpAndUnrecognisedOptionsEndTheProgram) {
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(parse({"-help", "-B"}).end_program);
    (void)::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(rguard02.qbatch);  // nothing after -help is read
    for (const char* bad : {"-h", "-b", "-Help", "-", "--help"}) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(parse({bad}).end_program) << bad;
        (void)::testing::internal::GetCapturedStderr();
        (void)::testing::internal::GetCapturedStdout();
    }
}

// The start-up itself, in this process: the command line, then the settings file named with -I.
class StartupRun : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_.path() / "wine");
        cwd_ = std::make_unique<rg_test::ScopedCwd>(dir_.path());
        for (const char* v : {"DISPLAY", "LC_ALL", "LC_MESSAGES", "RANGEGUARD_DEFAULT_CUP_URL",
                              "RANGEGUARD_DEFAULT_AIRSPACE_URL", "RANGEGUARD_DIALOG_SCRIPT"})
            env_.push_back(std::make_unique<rg_test::ScopedEnv>(v, nullptr));
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("RANGEGUARD_DIALOGS", "none"));
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("LANG", "C"));
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("WINEPREFIX", (dir_.path() / "wine")));
    }
    void TearDown() override {
        env_.clear();
        cwd_.reset();
        reset_shared_state();
    }
    // The start-up with these options and a settings file holding `settings`; false when it ended.
    bool start(const std::vector<std::string>& options, const std::string& settings) {
        const fs::path ini = dir_.path() / "club.ini";
        rg_test::write_file(ini, settings);
        std::vector<std::string> args{"rangeguard", "-I", ini.string()};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        reset_shared_state();
        CommandLine cl;
        std::string ini_file;
        ::testing::internal::CaptureStdout();
        SettingsInUse in_use;
        const bool started = rangeguard_startup(int(argv.size()), argv.data(), cl, ini_file, in_use);
        (void)::testing::internal::GetCapturedStdout();
        return started;
    }
    std::string log() const { return rg_test::read_file(dir_.path() / "Rangeguard.log"); }

    rg_test::TempDir dir_;
    std::unique_ptr<rg_test::ScopedCwd> cwd_;
    std::vector<std::unique_ptr<rg_test::ScopedEnv>> env_;
};

// An option typed for the run outranks the line of the settings file that the file reads after it
// (every settings file made from the template has these lines); the log says which line it replaced.
TEST_F(StartupRun, OptionsOutrankTheSettingsFile) {
    const std::string file = "Version_Number=4120\nAuto_Update_Data=0\nCupFile=fields.cup\n"
                             "Check Airspace=0\nDefault_Map=0\nOptimise=1\n";
    const std::string with_airspace = file + "AirspaceFile=zones.txt\n";
    const struct Row {
        std::vector<std::string> options;
        std::string settings;
        bool check_airspace;
        int relief_shading;
        bool field_sorting;
        std::string said;  // in the log ("" nothing)
    } rows[] = {
        {{}, with_airspace, false, 0, true, ""},  // the file's values
        {{"-AS"}, with_airspace, true, 0, true, "-AS (command line) holds over Check Airspace of the settings file"},
        {{"-RS"}, with_airspace, false, 1, true, "-RS (command line) holds over Default_Map of the settings file"},
        {{"-noopt"}, with_airspace, false, 0, false, "-noopt (command line) holds over Optimise of the settings file"},
        // No airspace file: there is nothing to check, and the log says so.
        {{"-AS"}, file, false, 0, true, "-AS: no airspace file in the settings, airspace is not checked"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "row " << (&r - rows));
        ASSERT_TRUE(start(r.options, r.settings));
        EXPECT_EQ(as0003.qcheckas, r.check_airspace);
        EXPECT_EQ(rguard00.nrelsha, r.relief_shading);
        EXPECT_EQ(rguard00.qopt_sort, r.field_sorting);
        const std::string text = log();
        if (r.said.empty()) EXPECT_EQ(text.find("(command line)"), std::string::npos) << text;
        else EXPECT_NE(text.find(r.said), std::string::npos) << text;
    }
}

// ---- The executable -----------------------------------------------------------------------------

const char* const kUsage =
    "Rangeguard  [-help|--help][--version][-d|-D][-EN|-FR][-AS][-f:GR][-chk][-geojson][-B][-I file]\n"
    "            [-trn][-map:RRGGBB][-RS][-IC][-list][-noopt][-s][--]  file ...\n"
    "-help       print this\n"
    "-d          debug mode\n"
    "-D          debug mode (even more verbose)\n"
    "-EN         force English\n"
    "-FR         force French\n"
    "-AS         check airspace\n"
    "-f:GR       sets working Glide Ratio (aka L/D) to GR (glider type will be ignored)\n"
    "-chk        verify altitudes in .cup file(s) and exit\n"
    "-geojson    generate .geojson file with tracks\n"
    "-B          batch run: checks each flight file given (none: picked in a dialog), one CSV report\n"
    "            line each; exit status 0 all checked, 1 a flight not checked or its answer incomplete,\n"
    "            or an input gave less than asked (named in the report), 2 command line or settings\n"
    "            unusable, 3 the memory ran out (the flights left named in the report), 4 no report\n"
    "            written, 70 a line of the dialog script of another kind than its dialog (a dialog it has\n"
    "            no line for is cancelled; for the report's name: 4), 128+N ended by signal N\n"
    "-I file     the settings file to read (instead of Rangeguard.ini)\n"
    "-trn        make a terrain (.trn) from an elevation grid, then its map image, and exit\n"
    "-map:RRGGBB make the map image of the terrain; pixels of colour RRGGBB are water (000000 none)\n"
    "-RS         relief shading instead of the landscape's map image\n"
    "-IC         a Condor IGC file is handled like any other IGC file\n"
    "-list       write the list of the airspace zones kept (<airspace file>_LIST.txt)\n"
    "-noopt      do not re-sort the landing fields by distance during the check\n"
    "-s          accepted, no effect\n"
    "--help      the same as -help\n"
    "--version   print the version and exit\n"
    "--          end of the options: every argument after it is a file, even one beginning with -\n"
    "file        flight recording file to start with (.igc or .ftr)\n";

std::string exe_path() { return rg_test::rangeguard_exe(); }

// The runs below have no display: after the start-up the interactive run ends with kNoDisplayStatus.
class Executable : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(prog());
        fs::create_directories(work());
        fs::create_directories(dir_.path() / "nobin");
        fs::create_directories(dir_.path() / "wine");
        fs::copy_file(exe_path(), prog() / "rangeguard");
        fs::copy_file(fs::path(RG_SOURCE_DIR) / "app" / "Rangeguard_default.ini", prog() / "Rangeguard_default.ini");
        cwd_ = std::make_unique<rg_test::ScopedCwd>(work());
        // The child never waits on a dialog, never finds curl (no web at all) and sees an empty prefix.
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("RANGEGUARD_DIALOGS", "none"));
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("DISPLAY", nullptr));
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("PATH", (dir_.path() / "nobin")));
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("WINEPREFIX", (dir_.path() / "wine")));
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("LANG", "C"));
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("LC_ALL", nullptr));
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("LC_MESSAGES", nullptr));
    }
    void TearDown() override {
        env_.clear();
        cwd_.reset();
    }
    int run(const std::vector<std::string>& args, std::string* out) {
        std::vector<std::string> argv{(prog() / "rangeguard").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return rg_test::run_program(argv, out);
    }
    // run() as a user who is not root (uid and gid 65534 when the tests run as root), so that
    // permissions hold as they do for a pilot. The folders the run needs must be open to that user.
    int run_unprivileged(const std::vector<std::string>& args, std::string* out) {
        const fs::path out_file = dir_.path() / "unprivileged.out";
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            const int in = ::open("/dev/null", O_RDONLY);
            if (fd < 0 || in < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0 || ::dup2(in, 0) < 0) ::_exit(250);
            if (::geteuid() == 0 && (::setgroups(0, nullptr), ::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(251);
            std::vector<std::string> argv{(prog() / "rangeguard").string()};
            argv.insert(argv.end(), args.begin(), args.end());
            std::vector<char*> cargv;
            for (auto& a : argv) cargv.push_back(a.data());
            cargv.push_back(nullptr);
            ::execv(cargv[0], cargv.data());
            ::_exit(252);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (out) *out = rg_test::read_file(out_file);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
    }
    // Opens the test's folders to every user (the unprivileged runs).
    void open_folders() {
        for (const fs::path& p : {dir_.path(), prog(), work()}) ::chmod(p.c_str(), 0777);
    }
    fs::path prog() const { return dir_.path() / "prog"; }
    fs::path work() const { return dir_.path() / "work"; }
    std::string log() const { return rg_test::read_file(work() / "Rangeguard.log"); }
    // Settings that keep the run off the web.
    static std::string offline(const std::string& more) {
        return "Auto_Update_Data=0\nCupFile=fields.cup\nAirspaceFile=zones.txt\n" + more;
    }

    rg_test::TempDir dir_;
    std::unique_ptr<rg_test::ScopedCwd> cwd_;
    std::vector<std::unique_ptr<rg_test::ScopedEnv>> env_;
};

// -help, --help and --version answer before anything else: the usage (every option the program
// takes) or the version is all the output, and nothing of a run happens (the log of the current
// folder stays as it was, no settings file is made).
TEST_F(Executable, HelpAndVersionAnswerBeforeAnythingElse) {
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"-help"}, kUsage},
        {{"--help"}, kUsage},
        {{"a.igc", "-B", "-I", "x.ini", "-f:30", "-map:000000", "--help", "-h"}, kUsage},
        {{"--version"}, "Rangeguard 4.1.2.0\n"},
        {{"-d", "--version", "-help"}, "Rangeguard 4.1.2.0\n"},
    };
    for (const auto& c : cases) {
        rg_test::write_file(work() / "Rangeguard.log", "an old log\n");
        std::string out;
        EXPECT_EQ(run(c.args, &out), 0) << c.args.front();
        EXPECT_EQ(out, c.out) << c.args.front();
        EXPECT_EQ(log(), "an old log\n");
        EXPECT_FALSE(fs::exists(prog() / "Rangeguard.ini"));  // nothing after the answer runs
    }
    // Every option the start-up takes is in the usage.
    for (const char* o : {"-help", "-d ", "-D ", "-EN", "-FR", "-AS", "-f:GR", "-chk", "-geojson", "-B ", "-I file",
                          "-trn", "-map:RRGGBB", "-RS", "-IC", "-list", "-noopt", "-s ", "--help", "--version",
                          "-- "})
        EXPECT_NE(std::string(kUsage).find(std::string("\n") + o), std::string::npos) << o;
}

TEST_F(Executable, UnrecognisedOption) {
    for (const char* bad : {"-h", "-b"}) {
        rg_test::write_file(work() / "Rangeguard.log", "the previous run's log\n");
        std::string out;
        EXPECT_EQ(run({"x.igc", bad, "-B"}, &out), kUsageStatus);  // the program could not start
        EXPECT_NE(out.find(std::string(bad) + " : unrecognized option\n" + kUsage), std::string::npos) << out;
        EXPECT_EQ(log(), "the previous run's log\n");  // options are read before the log is started
        EXPECT_FALSE(fs::exists(prog() / "Rangeguard.ini"));
    }
}

TEST_F(Executable, OlderSettingsFileIsRewrittenFromTheTemplate) {
    const fs::path ini = work() / "old.ini";
    const std::string old = offline("Version_Number=4099\r\nTime_step=35\r\nUnits=Imperial\r\n");
    rg_test::write_file(ini, old);
    std::string out;
    EXPECT_EQ(run({"-I", ini.string()}, &out), kNoDisplayStatus) << out;
    const std::string now = rg_test::read_file(ini);
    EXPECT_NE(now.find("\r\nVersion_Number=4120\r\n"), std::string::npos) << now;
    EXPECT_NE(now.find("\r\nTime_step=35\r\n"), std::string::npos);
    EXPECT_NE(now.find("\r\nUnits=Imperial\r\n"), std::string::npos);
    // The start-up 150 m is no whole number of feet (492 ft would read back as 149.96 m): written in
    // the metres it is held in, it reads back the same.
    EXPECT_NE(now.find("\r\nGround_clearance=150m\r\n"), std::string::npos) << now;
    EXPECT_NE(now.find("\r\nCupFile=%INST%\\fields.cup\r\n"), std::string::npos) << now;  // program folder
    EXPECT_EQ(now.find("\n*"), std::string::npos);  // the template's notes stay out
    EXPECT_EQ(rg_test::read_file(ini.string() + ".bak"), old);
    const std::string text = log();
    // The message names the file it is about (not "Rangeguard.ini" when another file was read).
    EXPECT_NE(text.find("The " + ini.string() + " file version (4.0.9.9)\nis older than the software version (4.1.2.0)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("The file has been updated"), std::string::npos);
    EXPECT_NE(text.find("No Condor installation detected"), std::string::npos);
}

TEST_F(Executable, CurrentSettingsFileIsLeftAlone) {
    for (const char* version : {"4100", "4199"}) {
        const fs::path ini = work() / "cur.ini";
        const std::string text = offline(std::string("Version_Number=") + version + "\n");
        rg_test::write_file(ini, text);
        std::string out;
        EXPECT_EQ(run({"-I", ini.string()}, &out), kNoDisplayStatus);
        EXPECT_EQ(rg_test::read_file(ini), text);
        EXPECT_FALSE(fs::exists(ini.string() + ".bak"));
        EXPECT_EQ(log().find("The file has been updated"), std::string::npos);
    }
}

TEST_F(Executable, BareSettingsNameIsTakenInTheProgramFolder) {
    rg_test::write_file(work() / "here.ini", "Version_Number=4120\n");  // not this one
    rg_test::write_file(prog() / "here.ini", offline("Version_Number=4120\n"));
    std::string out;
    EXPECT_EQ(run({"-I", "here.ini"}, &out), kNoDisplayStatus);
    EXPECT_NE(out.find("Inifile : " + (prog() / "here.ini").string()), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(prog() / "here.ini.bak"));
}

TEST_F(Executable, BareSettingsNameFoundOnlyInTheCurrentFolderIsTakenFromThere) {
    // In the current folder and not beside the program: read (and brought up to date) where it is.
    rg_test::write_file(work() / "mine.ini", offline("Version_Number=4099\nTime_step=35\n"));
    std::string out;
    EXPECT_EQ(run({"-I", "mine.ini"}, &out), kNoDisplayStatus) << out;
    EXPECT_NE(out.find("Inifile : " + (work() / "mine.ini").string()), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(prog() / "mine.ini"));  // no fresh copy of the template beside the program
    EXPECT_NE(rg_test::read_file(work() / "mine.ini").find("\r\nTime_step=35\r\n"), std::string::npos);
    EXPECT_NE(log().find("The " + (work() / "mine.ini").string() + " file version (4.0.9.9)"), std::string::npos)
        << log();

    // In neither folder: a mistake of the command line, named where the program looked; nothing made.
    EXPECT_EQ(run({"-I", "fresh.ini"}, &out), kUsageStatus) << out;
    EXPECT_FALSE(fs::exists(prog() / "fresh.ini"));
    EXPECT_FALSE(fs::exists(work() / "fresh.ini"));
    EXPECT_NE(out.find("The settings file " + (prog() / "fresh.ini").string() + " cannot be used: it does not exist"),
              std::string::npos)
        << out;
}

TEST_F(Executable, NoSettingsFileWritesOneFromTheTemplate) {
    // No web address configured for this installation: nothing is fetched, the CUP line stays blank.
    rg_test::ScopedEnv cup("RANGEGUARD_DEFAULT_CUP_URL", nullptr);
    rg_test::ScopedEnv asp("RANGEGUARD_DEFAULT_AIRSPACE_URL", nullptr);
    std::string out;
    EXPECT_EQ(run({}, &out), kNoDisplayStatus);
    const std::string now = rg_test::read_file(prog() / "Rangeguard.ini");
    EXPECT_NE(now.find("Version_Number=4120\r\n"), std::string::npos);
    EXPECT_NE(now.find("\r\nCupFile=\r\n"), std::string::npos) << now;
    // The file did not exist: it was created, not "updated" from a version 0.0.0.0.
    EXPECT_NE(log().find("The settings file " + (prog() / "Rangeguard.ini").string() +
                         "\ndid not exist: it has been created from the template"),
              std::string::npos)
        << log();
    EXPECT_EQ(log().find("0.0.0.0"), std::string::npos) << log();
    EXPECT_EQ(log().find("has been updated"), std::string::npos) << log();
    EXPECT_EQ(log().find("Unable to retrieve modification date"), std::string::npos);
}

TEST_F(Executable, ConfiguredDefaultAddressesAreRefreshedAndWrittenBack) {
    // The installation names a default outlanding-field file: it is refreshed (curl is not found here).
    rg_test::ScopedEnv cup("RANGEGUARD_DEFAULT_CUP_URL", "https://fields.example.net/guide.cup");
    std::string out;
    EXPECT_EQ(run({}, &out), kNoDisplayStatus);
    const std::string now = rg_test::read_file(prog() / "Rangeguard.ini");
    EXPECT_NE(now.find("CupFile=https://fields.example.net/guide.cup\r\n"), std::string::npos) << now;
    EXPECT_NE(log().find("Unable to retrieve modification date"), std::string::npos);
}

// The download library is not linked: a run opens it only when it makes a download. ldd lists no
// libcurl; a --version run and a start-up that fetches nothing never look for it; a start-up that
// refreshes a web file opens it.
TEST_F(Executable, DownloadLibraryIsOpenedOnlyForADownload) {
    std::string out;
    ASSERT_EQ(rg_test::run_program({"/usr/bin/ldd", exe_path()}, &out), 0) << out;
    EXPECT_NE(out.find("libc.so.6"), std::string::npos) << out;
    EXPECT_EQ(out.find("libcurl"), std::string::npos) << out;

    rg_test::ScopedEnv debug("LD_DEBUG", "libs");
    EXPECT_EQ(run({"--version"}, &out), 0);
    EXPECT_NE(out.find("calling init"), std::string::npos) << "LD_DEBUG was not taken: " << out;
    EXPECT_EQ(out.find("libcurl"), std::string::npos) << out;

    rg_test::write_file(work() / "s.ini", offline("Version_Number=4120\n"));
    EXPECT_EQ(run({"-I", (work() / "s.ini").string()}, &out), kNoDisplayStatus);
    EXPECT_EQ(out.find("libcurl"), std::string::npos) << out;

    rg_test::ScopedEnv cup("RANGEGUARD_DEFAULT_CUP_URL", "http://127.0.0.1:9/guide.cup");
    EXPECT_EQ(run({}, &out), kNoDisplayStatus);  // the settings file made from the template
    EXPECT_NE(out.find("libcurl"), std::string::npos) << out;
}

TEST_F(Executable, FakeWinePrefixIsFound) {
    const fs::path wine = dir_.path() / "wine";
    fs::create_directories(wine / "drive_c" / "Condor3" / "Logs");
    rg_test::write_file(wine / "drive_c" / "Condor3" / "Logs" / "Logfile.txt", "Condor version: 3040\r\n");
    rg_test::write_file(wine / "drive_c" / "Condor3" / "Condor.exe", "MZ");
    rg_test::write_file(wine / "user.reg",
                        "WINE REGISTRY Version 2\n\n[Software\\\\Condor3] 1700000000\n"
                        "\"InstallDir\"=\"C:\\\\Condor3\"\n\n");
    rg_test::write_file(work() / "s.ini", offline("Version_Number=4120\n"));
    std::string out;
    EXPECT_EQ(run({"-I", (work() / "s.ini").string()}, &out), kNoDisplayStatus);
    EXPECT_NE(log().find("Condor 3 install path: " + (wine / "drive_c" / "Condor3").string()), std::string::npos)
        << log();
    EXPECT_EQ(log().find("No Condor installation detected"), std::string::npos);
}

// A settings file named with -I that is no file to read ends the run (status 2) with the file and the
// reason, never blocking on a FIFO and never touching what is there; the default settings file in the
// same state is reported and the run goes on with the start-up values.
TEST_F(Executable, SettingsThatAreNoFileAreReportedAndNeverBlock) {
    fs::create_directories(work() / "conf");
    const fs::path fifo = work() / "fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // A file too large to be a settings file (a sparse 50 MB file).
    const fs::path big = work() / "big.ini";
    rg_test::write_file(big, "");
    ASSERT_EQ(::truncate(big.c_str(), off_t(50) << 20), 0);
    const struct {
        fs::path file;
        std::string reason;
    } cases[] = {{work() / "absent.ini", "it does not exist"},
                 {work() / "conf", "it is a folder, not a file"},
                 {fifo, "it is not a regular file (a FIFO, a device or a socket)"},
                 {big, "it is larger than 16 MB: it is no settings file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        std::string out;
        EXPECT_EQ(run({"-I", c.file.string()}, &out), kUsageStatus) << out;
        EXPECT_NE(log().find("The settings file " + c.file.string() + " cannot be used: " + c.reason +
                             "\nNothing is checked: the program ends"),
                  std::string::npos)
            << log();
        EXPECT_EQ(log().find("The file has been updated"), std::string::npos);
        EXPECT_EQ(log().find("No Condor installation detected"), std::string::npos);  // the start-up stopped
    }
    EXPECT_TRUE(fs::is_directory(work() / "conf"));
    EXPECT_FALSE(fs::exists(work() / "absent.ini"));  // nothing made in its place
    EXPECT_FALSE(fs::exists(prog() / "absent.ini"));
    EXPECT_EQ(fs::file_size(big), std::uintmax_t(50) << 20);
    std::string out;
    fs::create_directories(prog() / "Rangeguard.ini");
    EXPECT_EQ(run({}, &out), kNoDisplayStatus) << out;
    EXPECT_TRUE(fs::is_directory(prog() / "Rangeguard.ini"));
    EXPECT_NE(log().find("Rangeguard.ini Error opening: it is a folder, not a file"), std::string::npos) << log();
    EXPECT_EQ(log().find("Error opening 2"), std::string::npos) << log();  // no raw error number
}

TEST_F(Executable, UnreadableSettingsFileGetsTheErrorAndIsKept) {
    open_folders();
    const fs::path ini = work() / "locked.ini";
    rg_test::write_file(ini, offline("Version_Number=4099\n"));
    ASSERT_EQ(::chmod(ini.c_str(), 0200), 0);
    std::string out;
    EXPECT_EQ(run_unprivileged({"-I", ini.string()}, &out), kUsageStatus) << out;
    ::chmod(ini.c_str(), 0644);
    EXPECT_EQ(rg_test::read_file(ini), offline("Version_Number=4099\n"));
    EXPECT_FALSE(fs::exists(ini.string() + ".bak"));
    EXPECT_NE(log().find("locked.ini cannot be used: permission denied"), std::string::npos) << log();
    EXPECT_EQ(log().find("The file has been updated"), std::string::npos);
}

TEST_F(Executable, Utf16AndCrOnlyFilesKeepTheirSettings) {
    // An older file saved by a Windows editor: its settings are read and carried into the new file.
    const std::string text = offline("Version_Number=4099\nTime_step=35\nUnits=Imperial\n");
    std::string cr, utf16 = "\xFF\xFE";
    for (char c : text) {
        cr += c == '\n' ? '\r' : c;
        if (c == '\n') utf16 += std::string("\r\0\n\0", 4);
        else utf16 += std::string{c, '\0'};
    }
    int k = 0;
    for (const std::string& bytes : {cr, utf16}) {
        const fs::path ini = work() / ("win" + std::to_string(++k) + ".ini");  // each with its own backup
        rg_test::write_file(ini, bytes);
        std::string out;
        EXPECT_EQ(run({"-I", ini.string()}, &out), kNoDisplayStatus) << out;
        const std::string now = rg_test::read_file(ini);
        EXPECT_NE(now.find("\r\nTime_step=35\r\n"), std::string::npos) << now;
        EXPECT_NE(now.find("\r\nUnits=Imperial\r\n"), std::string::npos);
        EXPECT_NE(now.find("\r\nVersion_Number=4120\r\n"), std::string::npos);
        EXPECT_EQ(rg_test::read_file(ini.string() + ".bak"), bytes);
        EXPECT_NE(log().find("The " + ini.string() + " file version (4.0.9.9)"), std::string::npos) << log();
    }
}

TEST_F(Executable, FileWithoutAnyKnownKeyIsNeverOverwritten) {
    // Named with -I (a flight named by mistake, another program's file): the run ends (status 2).
    const fs::path ini = work() / "other.ini";
    const std::string text = "[section]\nname=value\n\x01\x02 binary\n";
    rg_test::write_file(ini, text);
    std::string out;
    EXPECT_EQ(run({"-I", ini.string()}, &out), kUsageStatus) << out;
    EXPECT_EQ(rg_test::read_file(ini), text);
    EXPECT_FALSE(fs::exists(ini.string() + ".bak"));
    EXPECT_NE(log().find(ini.string() + " cannot be used: no setting recognised in it"), std::string::npos) << log();
    EXPECT_EQ(log().find("The file has been updated"), std::string::npos);
    // The default settings file in that state: said, kept, and the run goes on with the start-up values.
    rg_test::write_file(prog() / "Rangeguard.ini", text);
    EXPECT_EQ(run({}, &out), kNoDisplayStatus) << out;
    EXPECT_EQ(rg_test::read_file(prog() / "Rangeguard.ini"), text);
    EXPECT_NE(log().find("No setting recognised in the file:"), std::string::npos) << log();
    EXPECT_EQ(log().find("The file has been updated"), std::string::npos);
}

TEST_F(Executable, SettingsNameIsTakenWithItsExactCase) {
    rg_test::write_file(prog() / "settings.ini", offline("Version_Number=4120\nTime_step=35\n"));
    const std::string other = rg_test::read_file(prog() / "settings.ini");
    std::string out;
    // Settings.ini is not settings.ini: it does not exist, a mistake of the command line.
    EXPECT_EQ(run({"-I", "Settings.ini"}, &out), kUsageStatus) << out;
    EXPECT_NE(out.find("Inifile : " + (prog() / "Settings.ini").string()), std::string::npos) << out;
    EXPECT_NE(out.find("The settings file " + (prog() / "Settings.ini").string() + " cannot be used: it does not exist"),
              std::string::npos)
        << out;
    EXPECT_EQ(rg_test::read_file(prog() / "settings.ini"), other);  // another file: untouched
    EXPECT_FALSE(fs::exists(prog() / "Settings.ini"));
}

TEST_F(Executable, InstalledProgramKeepsItsSettingsInTheConfigFolder) {
    // An installed program: the user may not write its folder. The settings are made from the
    // template in $XDG_CONFIG_HOME/rangeguard/ on the first start, and read from there later; the log
    // goes to $XDG_STATE_HOME/rangeguard/, not to the folder the user stands in.
    open_folders();
    const fs::path config = dir_.path() / "config", state = dir_.path() / "state";
    for (const fs::path& p : {config, state}) {
        fs::create_directories(p);
        ::chmod(p.c_str(), 0777);
    }
    ASSERT_EQ(::chmod(prog().c_str(), 0555), 0);
    rg_test::ScopedEnv xdg("XDG_CONFIG_HOME", config);
    rg_test::ScopedEnv xdg_state("XDG_STATE_HOME", state);
    std::string out;
    EXPECT_EQ(run_unprivileged({}, &out), kNoDisplayStatus) << out;
    const fs::path ini = config / "rangeguard" / "Rangeguard.ini";
    EXPECT_NE(out.find("Inifile : " + ini.string()), std::string::npos) << out;
    ASSERT_TRUE(fs::exists(ini)) << out;
    EXPECT_NE(rg_test::read_file(ini).find("Version_Number=4120\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(prog() / "Rangeguard.ini"));
    const fs::path log_file = state / "rangeguard" / "Rangeguard.log";
    ASSERT_TRUE(fs::exists(log_file)) << out;
    EXPECT_FALSE(fs::exists(work() / "Rangeguard.log"));
    EXPECT_NE(rg_test::read_file(log_file).find("The settings file " + ini.string()), std::string::npos)
        << rg_test::read_file(log_file);
    // The second start reads it and leaves it alone: no error box on every start.
    const std::string first = rg_test::read_file(ini);
    EXPECT_EQ(run_unprivileged({}, &out), kNoDisplayStatus) << out;
    EXPECT_EQ(rg_test::read_file(ini), first);
    const std::string second = rg_test::read_file(log_file);
    EXPECT_NE(second.find("Rangeguard - Version 4.1.2.0"), std::string::npos) << second;
    EXPECT_EQ(second.find("Error writing"), std::string::npos) << second;
    EXPECT_EQ(second.find("The file has been updated"), std::string::npos) << second;
    EXPECT_EQ(second.find("did not exist"), std::string::npos) << second;
    // Nothing of the program's own is left in the folder the user stands in.
    EXPECT_TRUE(fs::is_empty(work())) << fs::directory_iterator(work())->path();
    ::chmod(prog().c_str(), 0755);
}

TEST_F(Executable, InstalledCopyFindsItsDataFilesInShare) {
    // `cmake --install`: programs in bin/, data files in share/rangeguard/.
    const fs::path usr = dir_.path() / "usr";
    std::string out;
    ASSERT_EQ(rg_test::run_program({"/bin/bash", RG_SOURCE_DIR "/tests/install/locked_install.sh", RG_CMAKE_COMMAND, RG_BINARY_DIR, usr.string()}, &out), 0)
        << out;
    for (const char* p : {"rangeguard", "rangeguard-setup", "rangeguard-map-setup"})
        EXPECT_TRUE(fs::exists(usr / "bin" / p)) << p;
    for (const auto& e : fs::directory_iterator(usr / "bin"))
        EXPECT_TRUE(e.is_regular_file() && e.path().extension().empty()) << "not a program: " << e.path();
    const fs::path share = usr / "share" / "rangeguard";
    for (const char* f : {"Rangeguard_default.ini", "AltCol.txt", "silhouette.txt", "Splash_EN.bmp", "Splash_FR.bmp",
                          "Rangeguard_icon.png", "Manual/Rangeguard_EN.html", "Manual/Rangeguard_FR.html"})
        EXPECT_TRUE(fs::is_regular_file(share / f)) << f;

    // The installed program, run by a user who may not write bin/: its settings are made from the
    // template in share/rangeguard/ in the user's config folder, its log goes to the state folder.
    open_folders();
    const fs::path config = dir_.path() / "config", state = dir_.path() / "state";
    for (const fs::path& p : {config, state}) {
        fs::create_directories(p);
        ::chmod(p.c_str(), 0777);
    }
    for (const fs::path& p : {dir_.path() / "usr", usr / "bin", usr / "share", share}) ::chmod(p.c_str(), 0755);
    rg_test::ScopedEnv xdg("XDG_CONFIG_HOME", config);
    rg_test::ScopedEnv xdg_state("XDG_STATE_HOME", state);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr), ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(251);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        const std::string exe = (usr / "bin" / "rangeguard").string();
        ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        ::_exit(252);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, kNoDisplayStatus);
    const fs::path ini = config / "rangeguard" / "Rangeguard.ini";
    ASSERT_TRUE(fs::exists(ini));
    EXPECT_NE(rg_test::read_file(ini).find("Version_Number=4120\r\n"), std::string::npos);
    const std::string text = rg_test::read_file(state / "rangeguard" / "Rangeguard.log");
    EXPECT_NE(text.find("did not exist: it has been created from the template"), std::string::npos) << text;
    EXPECT_EQ(text.find("Error opening"), std::string::npos) << text;
}

}  // namespace

// A build without the map window (the build for Windows, for now): every run that would show the
// window says so and ends with kNoDisplayStatus, with or without a display, before the checks of the
// display and of an unattended run; the batch road is the same program's (the demo under Wine).
TEST_F(Executable, BuildWithoutTheMapWindowSaysSoAndShowsNothing) {
    const std::string en = "This build of Rangeguard has no map window: nothing is shown and no map image is made.";
    const std::string fr =
        "Cette version de Rangeguard n'a pas de fenêtre de carte : rien n'est affiché et aucune image de carte n'est "
        "faite.";
    rg_test::write_file(work() / "s.ini", offline("Version_Number=4120\n"));
    const std::string ini = (work() / "s.ini").string();
    // The build with the window: no display, so the window cannot open.
    std::string out;
    ASSERT_EQ(run({"-I", ini}, &out), kNoDisplayStatus) << out;
    EXPECT_EQ(out.find(en), std::string::npos) << out;

    fs::copy_file(RG_WITHOUT_WINDOW_EXE, prog() / "rangeguard", fs::copy_options::overwrite_existing);
    struct Case {
        std::vector<std::string> args;
        const char* display;  // null: none
        const char* dialogs;
        std::string said;
    };
    const Case cases[] = {
        {{"-I", ini}, nullptr, "none", en},
        {{"-I", ini}, ":0", "none", en},     // a display and dialogs off: still the build's absence told
        {{"-I", ini}, ":0", "script", en},
        {{"-FR", "-I", ini}, ":0", "none", fr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " DISPLAY=" + (c.display ? c.display : "(none)") + " " + c.dialogs);
        rg_test::ScopedEnv display("DISPLAY", c.display);
        rg_test::ScopedEnv dialogs("RANGEGUARD_DIALOGS", c.dialogs);
        fs::remove(work() / "Rangeguard.log");
        EXPECT_EQ(run(c.args, &out), kNoDisplayStatus) << out;
        EXPECT_NE(out.find("rangeguard: " + c.said), std::string::npos) << out;
        EXPECT_NE(log().find(c.said), std::string::npos) << log();
        EXPECT_EQ(out.find("No display"), std::string::npos) << out;
        EXPECT_EQ(out.find("RANGEGUARD_DIALOGS=none"), std::string::npos) << out;
    }
}
