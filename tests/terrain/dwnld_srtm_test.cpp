// Terrain download: file names, the key building, the check of the answer, the installation's settings,
// and whole downloads against a loopback HTTP server started here (Python's http.server on 127.0.0.1):
// a good grid lands and loads, error pages, empty and truncated answers and the invalid-key answer are
// refused and leave nothing behind, and the key shows up nowhere but in the query the server received.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/logfile.hpp"
#include "shared/shared_state.hpp"
#include "fixtures/key_file.hpp"
#include "support/loopback_http.hpp"
#include "support/test_support.hpp"
#include "terrain/dwnld_srtm.hpp"
#include "terrain/read_trn.hpp"
#include "terrain/geogra.hpp"
#include "support/flight_support.hpp"

extern char** environ;

namespace fs = std::filesystem;
using rg_test::read_file;
using rg_test::ScopedCwd;
using rg_test::ScopedEnv;
using rg_test::TempDir;
using rg_test::write_file;

namespace {

using rg_fixture::key_file;
constexpr int32_t kM1 = rg_fixture::key_m1, kK = rg_fixture::key_k, kM2 = rg_fixture::key_m2;
const std::string kKey = "0123456789abcdeffedcba9876543210";

const std::string kGrid =
    "ncols        4\n"
    "nrows        3\n"
    "xllcorner    5.000000000000\n"
    "yllcorner    45.000000000000\n"
    "cellsize     0.000833333333\n"
    "NODATA_value  -32768\n"
    "100 110 120 130\n"
    "200 210 220 230\n"
    "300 310 -32768 330\n";

// A small HTTP server on a free loopback port, serving a folder; it writes every request line it
// answered into a log. Stopped by the destructor.
constexpr const char* kServer = R"PY(
import functools, http.server, os, sys
root, portfile, logfile = sys.argv[1], sys.argv[2], sys.argv[3]
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, fmt, *args):
        with open(logfile, 'a') as f:
            f.write(self.command + ' ' + self.path + '\n')
    def do_GET(self):
        # <root>/API.status holds an HTTP status for the /API/ paths, sent with the file's body.
        status = os.path.join(root, 'API.status')
        if self.path.startswith('/API/') and os.path.exists(status):
            with open(status) as f:
                code = int(f.read())
            with open(os.path.join(root, 'API', self.path[5:].split('?')[0]), 'rb') as f:
                body = f.read()
            self.send_response(code)
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        super().do_GET()
srv = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(Handler, directory=root))
with open(portfile + '.tmp', 'w') as f:
    f.write(str(srv.server_address[1]))
os.rename(portfile + '.tmp', portfile)
srv.serve_forever()
)PY";

class LoopbackServer {
public:
    explicit LoopbackServer(const fs::path& dir) : root_(dir / "www"), log_(dir / "server.log") {
        fs::create_directories(root_);
        const fs::path portfile = dir / "port";
        std::vector<std::string> args{"python3", "-c", kServer, root_.string(), portfile.string(), log_.string()};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "python3", nullptr, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
            return;
        }
        // A loaded machine may take long to start python: up to 60 s, or until the server died.
        for (int k = 0; k < 1200 && !fs::exists(portfile); ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
        }
        if (fs::exists(portfile)) port_ = std::stoi(read_file(portfile));
    }
    ~LoopbackServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return port_ > 0; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void serve(const std::string& path, const std::string& bytes) const {
        fs::create_directories((root_ / path).parent_path());
        write_file(root_ / path, bytes);
    }
    void remove(const std::string& path) const { fs::remove(root_ / path); }
    std::string log() const { return fs::exists(log_) ? read_file(log_) : std::string(); }

private:
    fs::path root_;
    fs::path log_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// Forwards to the real runner and keeps every command line.
// Programs a download could start, each standing on PATH as a script that writes its command line to
// a file; PATH holds nothing else while the trap is set. Another program is not found.
class ProgramTrap {
public:
    explicit ProgramTrap(const fs::path& folder) : folder_(folder), log_(folder / "started.txt") {
        fs::create_directories(folder_);
        for (const char* name : {"curl", "wget", "sh", "bash", "python3", "xdg-open", "zenity", "rangeguard-map-setup"}) {
            const fs::path stub = folder_ / name;
            write_file(stub, "#!/bin/sh\necho \"$0 $*\" >> '" + log_.string() + "'\n");
            fs::permissions(stub, fs::perms::owner_all);
        }
        path_ = std::make_unique<ScopedEnv>("PATH", folder_.c_str());
    }
    // The command lines of the programs started, one a line.
    std::string started() const { return fs::exists(log_) ? read_file(log_) : ""; }

private:
    fs::path folder_, log_;
    std::unique_ptr<ScopedEnv> path_;
};

bool contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// The program folder, the current folder, the temporary folder and the dialog script of one download.
class Download : public ::testing::Test {
protected:
    TempDir dir;
    fs::path prog, work, tmp;
    std::unique_ptr<ScopedCwd> cwd;
    std::vector<std::unique_ptr<ScopedEnv>> env;

    void SetUp() override {
        reset_shared_state();
        prog = dir / "prog";
        work = dir / "work";
        tmp = dir / "tmp";
        fs::create_directories(prog);
        fs::create_directories(work);
        fs::create_directories(tmp);
        cwd = std::make_unique<ScopedCwd>(work);
        cmndta000.app_path = prog.string() + "/";
        cmndta000.app_name = "Rangeguard";
        cmndta001.nauto_upd = -1;  // refresh the key file at every call
        write_file(dir / "script.txt", "");
        set_env("RANGEGUARD_DIALOG_SCRIPT", (dir / "script.txt").string());
        set_env("RANGEGUARD_DIALOG_LOG", (dir / "dialogs.log").string());
        set_env("TMPDIR", tmp.string());
        set_env("RANGEGUARD_MAKER_SERVER", nullptr);
        set_env("RANGEGUARD_ELEVATION_SERVICE", nullptr);
        set_env("RANGEGUARD_KEY_CONSTANTS", nullptr);
        set_log_file_name((work / "Rangeguard.log").string());
    }
    void TearDown() override {
        set_log_file_name("");
        while (!env.empty()) env.pop_back();  // the latest first, so each variable gets its first value back
        cwd.reset();
    }
    void set_env(const char* name, const std::string& v) { env.push_back(std::make_unique<ScopedEnv>(name, v)); }
    void set_env(const char* name, std::nullptr_t) { env.push_back(std::make_unique<ScopedEnv>(name, nullptr)); }
    void configure(const LoopbackServer& srv) {
        set_env("RANGEGUARD_MAKER_SERVER", srv.url());
        set_env("RANGEGUARD_ELEVATION_SERVICE", srv.url() + "/");
        set_env("RANGEGUARD_KEY_CONSTANTS", std::to_string(kM1) + "," + std::to_string(kK) + "," + std::to_string(kM2));
    }
    std::string dialogs() const { return fs::exists(dir / "dialogs.log") ? read_file(dir / "dialogs.log") : ""; }
    std::string logtext() const { return fs::exists(work / "Rangeguard.log") ? read_file(work / "Rangeguard.log") : ""; }
    fs::path grid_path() const { return prog / "Maps" / "OpenTopography-45N-46.5N-5E-7.5E.asc"; }
    int32_t download() { return dwnld_srtm(mapmap01.kkk32, 45.0f, 46.5f, 5.0f, 7.5f, rguard01.trnf_00); }
};

#define RG_REQUIRE_SERVER(srv)                                                            \
    do {                                                                                  \
        ASSERT_TRUE((srv).running()) << "the loopback HTTP server (python3) did not start within 60 s"; \
    } while (0)

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pieces

TEST(SrtmNames, FileNameOfTheBox) {
    struct Case {
        float s, n, w, e;
        const char* name;
    };
    const Case cases[] = {
        {45.0f, 46.5f, 5.0f, 7.5f, "OpenTopography-45N-46.5N-5E-7.5E.asc"},
        {-33.5f, -32.0f, -70.5f, -69.0f, "OpenTopography-33.5S-32S-70.5W-69W.asc"},
        {0.0f, 1.24f, 0.0f, 0.76f, "OpenTopography-0S-1.2N-0W-0.8E.asc"},
        {-0.5f, 0.5f, 179.5f, 180.0f, "OpenTopography-0.5S-0.5N-179.5E-180E.asc"},
    };
    for (const Case& c : cases) EXPECT_EQ(srtm_file_name(c.s, c.n, c.w, c.e), c.name);
}

TEST(SrtmKey, BuiltFromTheKeyFileWithTheConstants) {
    TempDir dir;
    write_file(dir / "OTK.dat", key_file(kKey));
    OffsetArray<int32_t, 1, 32> raw{};
    ASSERT_EQ(read_key_file((dir / "OTK.dat").string(), raw), 0);
    srtm_service_t s;
    s.key_mod = kM1;
    s.key_mult = kK;
    s.key_offmod = kM2;
    OffsetArray<int32_t, 1, 32> kkk{};
    std::string key;
    ASSERT_TRUE(build_srtm_key(raw, s, kkk, key));
    EXPECT_EQ(key, kKey);
    for (int i = 1; i <= 32; ++i) EXPECT_EQ(kkk(i), raw(i) % kM1);

    // Constants that do not match the file give digits outside 0..15: no key.
    s.key_mult = 3;
    s.key_offmod = 60;
    EXPECT_FALSE(build_srtm_key(raw, s, kkk, key));
    EXPECT_TRUE(key.empty());

    // Layouts other than one record of 128 bytes are refused.
    write_file(dir / "short.dat", key_file(kKey).substr(0, 100));
    EXPECT_NE(read_key_file((dir / "short.dat").string(), raw), 0);
    std::string bad = key_file(kKey);
    bad[0] = 'x';
    write_file(dir / "bad.dat", bad);
    EXPECT_NE(read_key_file((dir / "bad.dat").string(), raw), 0);
    EXPECT_NE(read_key_file((dir / "none.dat").string(), raw), 0);
}

std::string& why_unused() {
    static std::string w;
    return w;
}

TEST(SrtmGrid, OnlyACompleteGridPasses) {
    TempDir dir;
    struct Case {
        std::string text;
        int32_t status;
    };
    const Case cases[] = {
        {kGrid, 0},
        {"\xEF\xBB\xBF" + kGrid, 0},
        {"ncols 2\r\nnrows 1\r\nxllcorner 5\r\nyllcorner 45\r\ncellsize 0.1\r\nNODATA_value -9999\r\n1 2\r\n", 0},
        {"", -66},
        {"\n\n", -66},
        {"Error: Not a valid format API Key\n", -88},
        {"<!DOCTYPE html>\n<html><body>Service unavailable</body></html>\n", -55},
        {kGrid.substr(0, kGrid.size() - 12), -55},                       // truncated
        {kGrid.substr(0, kGrid.find("NODATA")), -55},                     // header only
        {"NCOLS 4\nNROWS 3\nXLLCORNER 5\nYLLCORNER 45\nCELLSIZE 1\nNODATA_value 0\n" + std::string(12 * 2, '1'), -55},
        // The terrain loader reads these, so they pass: a centre key, no NODATA_value line.
        {"ncols 2\nnrows 1\nxllcenter 5\nyllcorner 45\ncellsize 0.1\nNODATA_value -9999\n1 2\n", 0},
        {"ncols 2\nnrows 2\nxllcorner 5\nyllcorner 45\ncellsize 0.1\n1 2\n3 4\n", 0},
        // ... and refuses these, so they fail: a value beyond 16 bits, a box beyond the pole.
        {"ncols 2\nnrows 1\nxllcorner 5\nyllcorner 45\ncellsize 0.1\nNODATA_value -9999\n1 40000\n", -55},
        {"ncols 2\nnrows 1\nxllcorner 5\nyllcorner 89.95\ncellsize 0.1\nNODATA_value -9999\n1 2\n", -55},
        {"ncols 2\nnrows 1\nxllcorner 5\nyllcorner 45\ncellsize 0.1\nNODATA_value -9999\n1 x\n", -55},
        {"ncols 0\nnrows 1\nxllcorner 5\nyllcorner 45\ncellsize 0.1\nNODATA_value -9999\n", -55},
    };
    int k = 0;
    for (const Case& c : cases) {
        const fs::path f = dir / ("g" + std::to_string(k++) + ".asc");
        write_file(f, c.text);
        std::string why;
        EXPECT_EQ(check_srtm_grid(f.string(), why), c.status) << c.text;
        EXPECT_EQ(why.empty(), c.status == 0);
        // One validation: what passes the check loads as terrain, what fails it does not.
        if (c.status == 0 || c.status == -55) {
            asc_header_t h;
            std::vector<int16_t> g;
            const bool loads = read_asc_header(f.string(), h, false) == 0 && read_asc_grid(f.string(), h, g) == 0;
            EXPECT_EQ(loads, c.status == 0) << c.text;
        }
    }
    fs::create_directories(dir / "folder.asc");
    EXPECT_NE(check_srtm_grid((dir / "folder.asc").string(), why_unused()), 0);
    std::string why;
    EXPECT_NE(check_srtm_grid((dir / "missing.asc").string(), why), 0);
}

TEST(SrtmSettings, FromTheEnvironmentOrTheFileBesideTheProgram) {
    TempDir dir;
    reset_shared_state();
    cmndta000.app_path = dir.path().string() + "/";
    ScopedEnv e1("RANGEGUARD_MAKER_SERVER", nullptr);
    ScopedEnv e2("RANGEGUARD_ELEVATION_SERVICE", nullptr);
    ScopedEnv e3("RANGEGUARD_KEY_CONSTANTS", nullptr);
    srtm_service_t s;
    std::string why;
    EXPECT_FALSE(srtm_service_settings(s, why));
    EXPECT_TRUE(contains(why, "RANGEGUARD_MAKER_SERVER")) << why;

    write_file(dir / "Rangeguard_web.cfg",
               "# this installation's web settings\r\nMaker_Server = https://maker.example/\r\n"
               "Elevation_Service=https://dem.example\r\nKey_Constants = 11, 3, 5\r\n");
    ASSERT_TRUE(srtm_service_settings(s, why)) << why;
    EXPECT_EQ(s.maker_server, "https://maker.example");
    EXPECT_EQ(s.elevation_service, "https://dem.example");
    EXPECT_EQ(s.key_mod, 11);
    EXPECT_EQ(s.key_mult, 3);
    EXPECT_EQ(s.key_offmod, 5);
    {
        // The environment wins over the file.
        ScopedEnv e("RANGEGUARD_ELEVATION_SERVICE", "http://127.0.0.1:8080");
        ASSERT_TRUE(srtm_service_settings(s, why));
        EXPECT_EQ(s.elevation_service, "http://127.0.0.1:8080");
    }
    // Values that could not be used safely are refused.
    // The key travels to the elevation service: plain http only to this machine's loopback host.
    for (const char* good : {"http://localhost:8080", "http://[::1]:8080", "http://127.0.0.1/dem"}) {
        ScopedEnv e("RANGEGUARD_ELEVATION_SERVICE", good);
        EXPECT_TRUE(srtm_service_settings(s, why)) << good << " " << why;
    }
    for (const char* bad : {"ftp://dem.example", "https://dem.example/\"x", "https://dem example", "dem.example",
                            "https://a\nb", "http://dem.example", "http://127.0.0.1.example.net", "http://localhost.evil"}) {
        ScopedEnv e("RANGEGUARD_ELEVATION_SERVICE", bad);
        EXPECT_FALSE(srtm_service_settings(s, why)) << bad;
        EXPECT_TRUE(s.elevation_service.empty());
    }
    for (const char* bad : {"11,3", "0,3,5", "11,3,0", "a,b,c"}) {
        ScopedEnv e("RANGEGUARD_KEY_CONSTANTS", bad);
        EXPECT_FALSE(srtm_service_settings(s, why)) << bad;
    }
}

// ---------------------------------------------------------------------------------------------
// Whole downloads

TEST_F(Download, GoodGridLandsLoadsAndTheKeyStaysSecret) {
    LoopbackServer srv(dir.path());
    RG_REQUIRE_SERVER(srv);
    srv.serve("Rangeguard/OTK.txt", key_file(kKey));
    srv.serve("API/globaldem", kGrid);
    configure(srv);
    rguard01.trnf_00 = "previous.trn";
    mapmap01.kkk32.fill(12345);

    fs::create_directories(grid_path().parent_path());
    write_file(grid_path(), "earlier grid of the same box");
    const ProgramTrap trap(dir / "trap");
    testing::internal::CaptureStdout();
    const int32_t r = download();
    const std::string console = testing::internal::GetCapturedStdout();

    ASSERT_EQ(r, 1) << console;
    EXPECT_EQ(rguard01.trnf_00, grid_path().string());
    EXPECT_EQ(read_file(grid_path()), kGrid);
    EXPECT_EQ(std::distance(fs::directory_iterator(grid_path().parent_path()), fs::directory_iterator()), 1);
    // The key file beside this portable program, where its settings are, readable by the user alone.
    EXPECT_EQ(fs::status(prog / "OTK.dat").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(work / "OTK.dat"));
    // The service received the query with the key built from the key file.
    const std::string served = srv.log();
    EXPECT_TRUE(contains(served, "GET /API/globaldem?demtype=SRTMGL3&south=45&north=46.5&west=5&east=7.5"
                                 "&outputFormat=AAIGrid&API_Key=" + kKey))
        << served;
    // ... and nothing else ever saw it.
    EXPECT_FALSE(contains(console, kKey));
    EXPECT_TRUE(contains(console, "API_Key=********************************")) << console;
    EXPECT_FALSE(contains(logtext(), kKey));
    EXPECT_FALSE(contains(dialogs(), kKey));
    // No program is started: the query is made in process and never lies on a command line.
    EXPECT_EQ(trap.started(), "");
    for (int i = 1; i <= 32; ++i) EXPECT_EQ(mapmap01.kkk32(i), 0);
    EXPECT_TRUE(fs::is_empty(tmp)) << "no query file is left";
    EXPECT_EQ(dialogs(), "");

    // The grid is read like any other ASCII terrain.
    std::string why;
    EXPECT_EQ(check_srtm_grid(rguard01.trnf_00, why), 0);
}

// A grid large enough for a working window: the downloaded file is loaded by the terrain loader.
TEST_F(Download, DownloadedGridLoadsAsTerrain) {
    LoopbackServer srv(dir.path());
    RG_REQUIRE_SERVER(srv);
    srv.serve("Rangeguard/OTK.txt", key_file(kKey));
    std::string grid = "ncols 240\nnrows 180\nxllcorner 9.3\nyllcorner 45.7\ncellsize 0.000833333333\n"
                       "NODATA_value -32768\n";
    for (int r = 0; r < 180; ++r) {
        for (int c = 0; c < 240; ++c) grid += std::to_string(300 + c + 2 * (179 - r)) + " ";
        grid += "\n";
    }
    srv.serve("API/globaldem", grid);
    configure(srv);
    ASSERT_EQ(dwnld_srtm(mapmap01.kkk32, 45.7f, 45.85f, 9.3f, 9.5f, rguard01.trnf_00), 1);
    EXPECT_EQ(rguard01.trnf_00, (prog / "Maps" / "OpenTopography-45.7N-45.8N-9.3E-9.5E.asc").string());

    trn00c.trnfile = rguard01.trnf_00;
    rguard00.qdem = true;
    rguard02.qgenmap = true;  // the whole terrain as window
    rguard02.qbatch = true;
    verdbg00.qdis_wrn = true;
    testing::internal::CaptureStdout();
    const int32_t r = geogra_flight(rg_test::flight()).result;
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(r, 1);
    EXPECT_TRUE(rguard00.qasc);
    ASSERT_GE(trn001.ni_00, 64);
    ASSERT_GE(trn001.nj_00, 64);
    // Inside the grid the elevations are the served ones: 300 at the south-west corner, rising by
    // one a column eastward and two a row northward.
    int inside = 0;
    for (int j = 1; j <= trn001.nj_00; ++j)
        for (int i = 1; i <= trn001.ni_00; ++i) {
            const float z = altitude.zp(i, j);
            if (z == -1.0f) continue;
            ++inside;
            EXPECT_GE(z, 300.0f);
            EXPECT_LE(z, 300.0f + 239.0f + 2 * 179.0f);
        }
    EXPECT_GT(inside, trn001.ni_00 * trn001.nj_00 / 2);
}

TEST_F(Download, AnswersThatAreNoGridAreRefused) {
    LoopbackServer srv(dir.path());
    RG_REQUIRE_SERVER(srv);
    srv.serve("Rangeguard/OTK.txt", key_file(kKey));
    configure(srv);
    struct Case {
        const char* what;
        bool serve;
        std::string body;
        const char* message;
    };
    const Case cases[] = {
        {"HTTP error page (404)", false, "", "HTTP error"},
        {"error page with status 200", true, "<html><body><h1>Service temporarily unavailable</h1></body></html>\n",
         "not an elevation grid"},
        {"invalid key", true, "Error: Not a valid format API Key\n", "Invalid OpenTopography key"},
        {"invalid key with an HTTP error status", true, "Error: Not a valid format API Key\n",
         "Invalid OpenTopography key"},
        {"grid beyond 16 bits", true, "ncols 2\nnrows 1\nxllcorner 5\nyllcorner 45\ncellsize 0.1\n1 40000\n",
         "whole numbers from -32768 to 32767"},
        {"empty answer", true, "", "empty answer"},
        {"truncated grid", true, kGrid.substr(0, kGrid.size() - 20), "incomplete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.serve)
            srv.serve("API/globaldem", c.body);
        else
            srv.remove("API/globaldem");
        if (std::string(c.what).find("HTTP error status") != std::string::npos) srv.serve("API.status", "401");
        else srv.remove("API.status");
        fs::remove(dir / "dialogs.log");
        rguard01.trnf_00 = "previous.trn";
        // A grid of the same box from an earlier download survives the failed one.
        fs::create_directories(grid_path().parent_path());
        write_file(grid_path(), "earlier grid");
        testing::internal::CaptureStdout();
        const int32_t r = download();
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(r, 0);
        EXPECT_EQ(rguard01.trnf_00, "previous.trn");
        EXPECT_EQ(read_file(grid_path()), "earlier grid");
        EXPECT_EQ(std::distance(fs::directory_iterator(grid_path().parent_path()), fs::directory_iterator()), 1)
            << "the answer is not left behind";
        EXPECT_TRUE(contains(dialogs(), c.message)) << dialogs();
        EXPECT_TRUE(contains(logtext(), c.message)) << logtext();
        EXPECT_FALSE(contains(console, kKey));
        EXPECT_FALSE(contains(logtext(), kKey));
        EXPECT_TRUE(fs::is_empty(tmp));
    }
}

TEST_F(Download, NotConfiguredFetchesNothing) {
    const ProgramTrap trap(dir / "trap");
    rguard01.trnf_00 = "previous.trn";
    EXPECT_EQ(download(), 0);
    EXPECT_EQ(trap.started(), "");
    EXPECT_EQ(rguard01.trnf_00, "previous.trn");
    EXPECT_TRUE(contains(dialogs(), "not configured")) << dialogs();
    EXPECT_FALSE(fs::exists(work / "OTK.dat"));
    EXPECT_FALSE(fs::exists(prog / "OTK.dat"));
    EXPECT_FALSE(fs::exists(prog / "Maps"));
}

TEST_F(Download, SettingsFileBesideTheProgramServesAsWell) {
    LoopbackServer srv(dir.path());
    RG_REQUIRE_SERVER(srv);
    srv.serve("Rangeguard/OTK.txt", key_file(kKey));
    srv.serve("API/globaldem", kGrid);
    write_file(prog / "Rangeguard_web.cfg", "Maker_Server=" + srv.url() + "\nElevation_Service=" + srv.url() +
                                                "\nKey_Constants=97,7,5\n");
    EXPECT_EQ(download(), 1);
    EXPECT_EQ(rguard01.trnf_00, grid_path().string());
}

TEST_F(Download, MissingKeyFileStopsBeforeTheQuery) {
    LoopbackServer srv(dir.path());
    RG_REQUIRE_SERVER(srv);
    srv.serve("API/globaldem", kGrid);
    configure(srv);
    rguard01.trnf_00 = "previous.trn";
    EXPECT_EQ(download(), 0);
    EXPECT_TRUE(contains(dialogs(), "OTK.dat") && contains(dialogs(), "Error opening or reading")) << dialogs();
    EXPECT_TRUE(contains(logtext(), std::string(kLogBannerError)) &&
                contains(logtext(), "OTK.dat\nError opening or reading"))
        << logtext();
    EXPECT_FALSE(contains(srv.log(), "/API/"));
    EXPECT_EQ(rguard01.trnf_00, "previous.trn");

    // A key file made for other constants is refused the same way.
    srv.serve("Rangeguard/OTK.txt", key_file(kKey));
    set_env("RANGEGUARD_KEY_CONSTANTS", "97,3,60");
    fs::remove(dir / "dialogs.log");
    EXPECT_EQ(download(), 0);
    EXPECT_TRUE(contains(dialogs(), "Error opening or reading")) << dialogs();
    EXPECT_FALSE(contains(srv.log(), "/API/"));
}

TEST_F(Download, FrenchMessages) {
    LoopbackServer srv(dir.path());
    RG_REQUIRE_SERVER(srv);
    srv.serve("Rangeguard/OTK.txt", key_file(kKey));
    srv.serve("API/globaldem", "Error: Not a valid format API Key\n");
    configure(srv);
    cmndta001.qfr = true;
    EXPECT_EQ(download(), 0);
    EXPECT_TRUE(contains(dialogs(), "Clé OpenTopography invalide")) << dialogs();
}

// A Maps folder planted as a link to another folder is refused before the query: nothing is written
// there, nothing is asked of the service.
TEST_F(Download, MapsFolderThatIsALinkIsRefused) {
    LoopbackServer srv(dir.path());
    RG_REQUIRE_SERVER(srv);
    srv.serve("Rangeguard/OTK.txt", key_file(kKey));
    srv.serve("API/globaldem", kGrid);
    configure(srv);
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere);
    write_file(elsewhere / grid_path().filename(), "precious");
    fs::create_directory_symlink(elsewhere, prog / "Maps");
    rguard01.trnf_00 = "previous.trn";
    EXPECT_EQ(download(), 0);
    EXPECT_EQ(rguard01.trnf_00, "previous.trn");
    EXPECT_EQ(read_file(elsewhere / grid_path().filename()), "precious");
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
    EXPECT_TRUE(contains(dialogs(), "is a symbolic link: nothing is downloaded into it")) << dialogs();
    EXPECT_FALSE(contains(srv.log(), "/API/")) << srv.log();
    for (int i = 1; i <= 32; ++i) EXPECT_EQ(mapmap01.kkk32(i), 0);
}

TEST_F(Download, ProgramFolderWithBlanksReceivesTheGrid) {
    LoopbackServer srv(dir.path());
    RG_REQUIRE_SERVER(srv);
    srv.serve("Rangeguard/OTK.txt", key_file(kKey));
    srv.serve("API/globaldem", kGrid);
    configure(srv);
    const fs::path odd = dir / "my \"glider\" programs; $(x)";
    fs::create_directories(odd);
    cmndta000.app_path = odd.string() + "/";
    ASSERT_EQ(download(), 1);
    EXPECT_EQ(read_file(odd / "Maps" / "OpenTopography-45N-46.5N-5E-7.5E.asc"), kGrid);
}

namespace {

// The mode bits of a file (not of what a link points to).
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

// The maker's server and the elevation service on the loopback: the key file and a good grid.
class KeyFile : public Download {
protected:
    void SetUp() override {
        Download::SetUp();
        ASSERT_GT(srv.port(), 0);
        LoopbackHttp::Reply key;
        key.body = key_file(kKey);
        key.last_modified = "Tue, 04 Jun 2024 16:05:09 GMT";
        srv.set("/Rangeguard/OTK.txt", key);
        LoopbackHttp::Reply dem;
        dem.body = kGrid;
        srv.set("/API/globaldem", dem);
        set_env("RANGEGUARD_MAKER_SERVER", srv.url(""));
        set_env("RANGEGUARD_ELEVATION_SERVICE", srv.url(""));
        set_env("RANGEGUARD_KEY_CONSTANTS", std::to_string(kM1) + "," + std::to_string(kK) + "," + std::to_string(kM2));
    }
    LoopbackHttp srv;
};

}  // namespace

// An installed program (its folder not writable) run from a folder it may not write: the key file is
// kept in the user's config folder, readable by the user alone, and the grid lands in the data folder.
TEST_F(KeyFile, InstalledProgramKeepsItPrivateInTheConfigFolder) {
    const fs::path config = dir / "config", data = dir / "data", log = dir / "run.log";
    fs::create_directories(config);
    fs::create_directories(data);
    write_file(log, "");
    write_file(dir / "dialogs.log", "");
    for (const fs::path& p : {config, data, tmp}) ::chmod(p.c_str(), 0777);
    for (const fs::path& p : {log, dir / "dialogs.log"}) ::chmod(p.c_str(), 0666);
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(prog.c_str(), 0555);
    ::chmod(work.c_str(), 0555);
    set_env("XDG_CONFIG_HOME", config.string());
    set_env("XDG_DATA_HOME", data.string());
    set_log_file_name(log.string());
    const int st = rg_test::as_unprivileged_user([this] { return download() == 1 ? 0 : 1; });
    ::chmod(prog.c_str(), 0755);
    ::chmod(work.c_str(), 0755);
    EXPECT_EQ(st, 0) << read_file(log) << dialogs();
    const fs::path key = config / "rangeguard" / "OTK.dat";
    ASSERT_TRUE(fs::is_regular_file(key));
    EXPECT_EQ(mode_of(key), 0600u);
    EXPECT_EQ(read_file(key), key_file(kKey));
    EXPECT_EQ(read_file(data / "rangeguard" / "Maps" / "OpenTopography-45N-46.5N-5E-7.5E.asc"), kGrid);
    EXPECT_TRUE(fs::is_empty(work));
    EXPECT_TRUE(fs::is_empty(prog));
    EXPECT_FALSE(contains(read_file(log), kKey));
}

// A key file left readable by others (as an earlier version wrote it) is closed to them, and links
// planted at the key file's names are replaced: the files they point to are never written or opened up.
TEST_F(KeyFile, ReadableKeyFileIsClosedAndPlantedLinksAreReplaced) {
    write_file(prog / "OTK.dat", key_file(kKey));  // newer than the web copy: up to date
    write_file(prog / "OTK.dat.bak", key_file(kKey));
    ::chmod((prog / "OTK.dat").c_str(), 0644);
    ::chmod((prog / "OTK.dat.bak").c_str(), 0644);
    ASSERT_EQ(download(), 1) << dialogs();
    EXPECT_EQ(mode_of(prog / "OTK.dat"), 0600u);
    EXPECT_EQ(mode_of(prog / "OTK.dat.bak"), 0600u);
    EXPECT_EQ(srv.requests(), (std::vector<std::string>{"HEAD /Rangeguard/OTK.txt",
                                                         "GET /API/globaldem?demtype=SRTMGL3&south=45&north=46.5&west=5"
                                                         "&east=7.5&outputFormat=AAIGrid&API_Key=" + kKey}));

    fs::remove(prog / "OTK.dat");
    fs::remove(prog / "OTK.dat.bak");
    const fs::path victim = dir / "victim", victim_bak = dir / "victim.bak";
    for (const fs::path& v : {victim, victim_bak}) {
        write_file(v, "precious");
        ::chmod(v.c_str(), 0644);
        const std::time_t old = 1577836800;  // 2020-01-01: older than the web copy, so it is replaced
        const timespec ts[2] = {{old, 0}, {old, 0}};
        ::utimensat(AT_FDCWD, v.c_str(), ts, 0);
    }
    fs::create_symlink(victim, prog / "OTK.dat");
    fs::create_symlink(victim_bak, prog / "OTK.dat.bak");
    ASSERT_EQ(download(), 1) << dialogs();
    for (const fs::path& v : {victim, victim_bak}) {
        EXPECT_EQ(read_file(v), "precious") << v;
        EXPECT_EQ(mode_of(v), 0644u) << v;
    }
    EXPECT_FALSE(fs::is_symlink(prog / "OTK.dat"));
    EXPECT_EQ(mode_of(prog / "OTK.dat"), 0600u);
    EXPECT_EQ(read_file(prog / "OTK.dat"), key_file(kKey));
}
