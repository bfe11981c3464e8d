/*
 * Gives the tests their common ground: scoped changes of folder and environment, temporary and
 * special files, child processes, and small text helpers. The scoped classes save the old state
 * when made and put it back when destroyed, so they must end in reverse order when they touch the
 * same thing. Child processes inherit that state, and their output is drained before they are
 * waited for. A global test environment compares the sample folder before and after all tests.
 */
#include "support/test_support.hpp"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <sstream>
#include <thread>

#include "foundation/platform/environment.hpp"
#include "foundation/platform/files.hpp"
#include "foundation/platform/platform_helpers.hpp"
#include "foundation/platform/process.hpp"
#include "foundation/platform/symbolic_links.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. run_program hands it to the child, which therefore
// sees what ScopedEnv has set.
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace rg_test {

std::string utf8_of(const fs::path& p) {
    // u8string gives UTF-8 on every platform, whatever the code page; its char8_t elements are
    // then copied into plain chars.
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

fs::path data_dir_looked_for() {
    if (const char* env = std::getenv("RANGEGUARD_TEST_DATA"); env && *env) return fs::path(env);
    std::error_code ec;
    const fs::path p(RG_DATA_DIR);
    // weakly_canonical accepts a path whose end does not exist, so an absent folder still gets a
    // tidy name for data_absent_reason.
    const fs::path canonical = fs::weakly_canonical(p, ec);
    return ec ? p : canonical;
}

fs::path data_dir() {
    const fs::path p = data_dir_looked_for();
    std::error_code ec;
    // The empty path is the sign for "absent" that data_file and data_absent_reason test for.
    return fs::is_directory(p, ec) ? p : fs::path();
}

bool data_required() {
    const char* env = std::getenv("RANGEGUARD_REQUIRE_TEST_DATA");
    // Unset, empty and "0" mean no; any other text means yes, even "false".
    return env && *env && std::string(env) != "0";
}

std::string data_absent_reason() {
    if (!data_dir().empty()) return {};
    return "public sample folder " + data_dir_looked_for().string() + " is absent; nothing to read";
}

fs::path data_file(const std::string& relative) {
    fs::path d = data_dir();
    // Without a sample folder the result stays empty, rather than becoming `relative` under the
    // current folder.
    return d.empty() ? d : d / relative;
}

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = fs::temp_directory_path() / ("rgtest-" + std::to_string(rd()) + std::to_string(process_id()));
        std::error_code ec;
        // create_directory also returns false when the folder is already there, so a name is taken
        // only if this call made it. A clash moves on to another random number.
        if (fs::create_directory(p, ec)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    // The error code form does not throw for file system errors, which a destructor must not let
    // out.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

// prev_ is read in the initialiser list, before the body changes the folder.
ScopedCwd::ScopedCwd(const fs::path& dir) : prev_(fs::current_path()) { fs::current_path(dir); }
ScopedCwd::~ScopedCwd() {
    std::error_code ec;
    fs::current_path(prev_, ec);
}

// A null value unsets the variable for the scope. had_ tells a variable that was unset from one
// that was empty, and the old text is copied before the change because getenv's pointer may not
// survive it.
ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        had_ = true;
        old_ = old;
    }
    const bool done = value ? set_environment_variable(name_, value) : unset_environment_variable(name_);
    if (!done) ADD_FAILURE() << "cannot set the environment variable " << name_;
}
ScopedEnv::~ScopedEnv() {
    if (had_)
        set_environment_variable(name_, old_);
    else
        unset_environment_variable(name_);
}

std::vector<std::string> NotRegularFiles::all() const {
    std::vector<std::string> paths;
    if (!fifo.empty()) paths.push_back(fifo);
    paths.push_back(device);
    return paths;
}

void Latch::arrive_and_wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // With left_ at 2, the first thread makes it 1 and waits; the second makes it 0, wakes the
    // first and goes on. The count is never raised here, so later arrivals pass straight through.
    if (--left_ <= 0) {
        all_came_.notify_all();
        return;
    }
    // The condition is checked again after each wake-up, since a wait may end without a
    // notification.
    all_came_.wait(lock, [this] { return left_ <= 0; });
}

std::int64_t write_time_ns(const fs::path& p) {
    const std::optional<FileInfo> info = file_info(utf8_of(p));
    if (!info) {
        ADD_FAILURE() << "write_time_ns: cannot look at " << utf8_of(p) << ": " << std::strerror(errno);
        return -1;
    }
    return info->mtime_ns();
}

void put_write_time_back(const fs::path& p, std::int64_t mtime_ns) {
    if (!set_file_mtime(utf8_of(p), mtime_ns))
        ADD_FAILURE() << "put_write_time_back: cannot set the time of " << utf8_of(p) << ": " << std::strerror(errno);
}

NotRegularFiles not_regular_files(const fs::path& fifo) {
#ifdef _WIN32
    (void)fifo;
    // The empty FIFO name makes all() leave it out and release_fifo do nothing.
    return {"", "NUL"};
#else
    if (!make_fifo(fifo.string())) ADD_FAILURE() << "cannot make the FIFO " << fifo;
    return {fifo.string(), "/dev/zero"};
#endif
}

// Opens the FIFO for writing and closes it again, so that a reader blocked in its open gets a
// writer and then end of file. Not waiting keeps this call from blocking itself when no reader is
// there.
void release_fifo(const std::string& fifo) {
    if (fifo.empty()) return;
    OpenFlags how;
    how.access = FileAccess::write;
    how.wait = false;
    const int fd = open_descriptor(fifo, how);
    if (fd >= 0) close_descriptor_checked(fd);
}

std::string program_file_name(const std::string& name) {
#ifdef _WIN32
    return name + ".exe";
#else
    return name;
#endif
}

std::string under_wine() {
    const char* wine = std::getenv("RANGEGUARD_UNDER_WINE");
    return wine ? wine : "";
}

void make_symlink(const fs::path& target, const fs::path& link, bool folder) {
    if (!make_symbolic_link(utf8_of(target), utf8_of(link), folder))
        throw fs::filesystem_error("cannot create symlink", target, link, std::error_code(errno, std::generic_category()));
}

std::string symbolic_links_absent_reason() {
    // Worked out once, at the first call, and kept for the rest of the process. An empty reason
    // means that links work.
    static const std::string reason = [] {
        // A link made and read through: it must lead to its target's bytes (Wine's CreateSymbolicLinkW
        // says it made one where it made none).
        TempDir dir;
        write_file(dir / "target", "through the link");
        const bool made = make_symbolic_link("target", utf8_of(dir / "link"), false);
        // errno is turned into text here, before the file read below can change it.
        const std::string why = made ? std::string("the link made does not lead to its target") : std::strerror(errno);
        if (made && read_file(dir / "link") == "through the link") return std::string();
        const char* wine = std::getenv("RANGEGUARD_UNDER_WINE");
        return std::string("symbolic links cannot be made here") + (wine && *wine ? " (" + std::string(wine) + ")" : "") +
               ": " + why;
    }();
    return reason;
}

bool set_modified_time(const fs::path& p, long long seconds) {
    const std::chrono::sys_seconds t{std::chrono::seconds(seconds)};
    std::error_code ec;
    // The file clock may count from another epoch than Unix time, so the seconds are converted and
    // not used as they are.
    fs::last_write_time(p, std::chrono::file_clock::from_sys(t), ec);
    return !ec;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    // A file that cannot be opened adds nothing, so it reads as an empty text. Binary mode keeps
    // line ends as they are stored.
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    // "a\n\nb\n" gives "a", "" and "b": the last line feed starts no further line. A carriage
    // return stays at the end of its line.
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string this_program() {
    std::string exe;
    if (GetExePath(exe, 4096) <= 0) ADD_FAILURE() << "the test program's path is unknown";
    return exe;
}

std::string rgprobe_path() {
    const char* p = std::getenv("RGPROBE");
#ifdef _WIN32
    return p ? p : RG_BINARY_DIR "/tools/rgprobe/rgprobe.exe";
#else
    return p ? p : RG_BINARY_DIR "/tools/rgprobe/rgprobe";
#endif
}

#ifndef _WIN32
std::vector<std::string> ended_with_test(const std::vector<std::string>& argv) {
    // {"prog", "x"} becomes the helper, this process's id, "prog", "x"; the command itself is
    // unchanged.
    std::vector<std::string> tied = {RG_CHILD_OF_TEST, std::to_string(process_id())};
    tied.insert(tied.end(), argv.begin(), argv.end());
    return tied;
}
#endif

#ifdef _WIN32
// On Windows through the platform's runner: standard output, then standard error (not interleaved as
// they were written); standard input is the null device.
int run_program(const std::vector<std::string>& argv, std::string* out, const std::string& stdin_file) {
    if (stdin_file != "/dev/null") {
        ADD_FAILURE() << "run_program: on Windows a program's standard input is the null device, not " << stdin_file;
        return -1;
    }
    ProcessRequest req;
    req.argv = argv;
    req.out = ProcessRequest::Stream::capture;
    req.err = ProcessRequest::Stream::capture;
    const ProcessResult r = run_process(req);
    if (!r.started) return -1;
    if (out) *out = r.out + r.err;
    return r.exit_status;
}
#else
int run_program(const std::vector<std::string>& argv, std::string* out, const std::string& stdin_file) {
    std::vector<char*> args;
    // The pointers lead into argv's own strings, which outlive the spawn. The list must end with a
    // null pointer.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int pipefd[2];
    if (::pipe(pipefd) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Output and error share one pipe, so their text arrives in the order in which the child wrote
    // it.
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 2);
    posix_spawn_file_actions_addclose(&fa, pipefd[0]);
    posix_spawn_file_actions_addopen(&fa, 0, stdin_file.c_str(), O_RDONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    // The write end in this process is closed next: while it stays open, the read loop below would
    // never see end of file.
    posix_spawn_file_actions_destroy(&fa);
    ::close(pipefd[1]);
    std::string collected;
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) collected.append(buf, std::size_t(n));
    }
    ::close(pipefd[0]);
    if (rc != 0) return -1;
    // The child is waited for only after the pipe is drained; otherwise a child with more output
    // than the pipe holds would block, and both would wait for ever.
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (out) *out = collected;
    // A child ended by a signal gives 128 plus its number, as shells do: signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Takes over the child and both descriptors: it closes each at its end and reaps the child.
// Polling both keeps a child from blocking on one full pipe while the other is being read. A
// negative descriptor counts as a stream that is not wanted.
int collect_child(long child, int out_fd, int err_fd, std::string* out, std::string* err) {
    std::string o, e;
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    int open_fds = (out_fd >= 0) + (err_fd >= 0);
    while (open_fds > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int k = 0; k < 2; ++k) {
            // A closed pipe may report POLLHUP without POLLIN; it must still be read, because the
            // read that returns 0 is what closes it.
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
            if (n > 0) {
                (k == 0 ? o : e).append(buf, std::size_t(n));
            } else {
                ::close(fds[k].fd);
                // poll skips entries with a negative descriptor.
                fds[k].fd = -1;
                --open_fds;
            }
        }
    }
    int status = 0;
    ::waitpid(pid_t(child), &status, 0);
    if (out) *out = o;
    if (err) *err = e;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
#endif

}  // namespace rg_test

namespace rg_test {

#ifndef _WIN32
// Runs body in a forked copy of the process, so changes it makes in memory, recorded test failures
// included, do not reach the caller. Only the low eight bits of its result come back. 250 means
// that the rights could not be dropped, 254 that body threw, 255 that a signal ended the child.
int as_unprivileged_user(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The groups go before the user, since after setuid the process no longer has the right to
        // change them.
        if (::geteuid() == 0 && (::setgroups(0, nullptr), ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(250);
        int r = 254;
        try {
            r = body();
        } catch (...) {
        }
        ::_exit(r);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}
#endif

std::string rangeguard_exe() {
    const char* e = std::getenv("RANGEGUARD_EXE");
#ifdef _WIN32
    return e && *e ? e : std::string(RG_BINARY_DIR) + "/app/rangeguard.exe";
#else
    return e && *e ? e : std::string(RG_BINARY_DIR) + "/app/rangeguard";
#endif
}

std::filesystem::path copy_window_program(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path from = std::filesystem::path(rangeguard_exe()).parent_path();
    // copy_file throws when a source is missing or the target exists, so the folder must not hold
    // these files yet.
    for (const char* f : {"rangeguard", "Rangeguard_default.ini", "AltCol.txt", "silhouette.txt", "Splash_EN.bmp",
                          "Splash_FR.bmp", "Rangeguard_icon.png"})
        std::filesystem::copy_file(from / f, folder / f);
    return folder / "rangeguard";
}

bool wait_until(const std::function<bool()>& done, double timeout_s, double poll_s) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    for (;;) {
        // Checked before the clock, so done is asked at least once even with a timeout of 0. The
        // wait can overrun by about one poll_s.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::duration<double>(poll_s));
    }
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    // An empty text is found at the same place again and again, so the loop below would not end.
    if (what.empty()) return 0;
    // Matches do not overlap: "aa" is counted once in "aaa".
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
    return n;
}

std::vector<std::string> csv_columns(const std::string& line, char sep) {
    std::vector<std::string> c;
    std::size_t a = 0;
    // "a, b,,c" split at commas gives "a", "b", "" and "c"; a line without the separator gives one
    // column. Quotes have no special meaning.
    for (std::size_t b = line.find(sep);; b = line.find(sep, a)) {
        std::string v = line.substr(a, b == std::string::npos ? std::string::npos : b - a);
        // For a column of spaces alone the search gives npos, and erase then empties it.
        v.erase(0, v.find_first_not_of(' '));
        c.push_back(v);
        if (b == std::string::npos) break;
        a = b + 1;
    }
    return c;
}

}  // namespace rg_test

namespace {

// The sample folder is read in place and never written: every test program checks, after its tests,
// that no file appeared in it or changed (a program run on a sample flight writes its summary beside
// the flight: such a test copies the flight into its own folder first).
class SampleFolderUntouched : public ::testing::Environment {
public:
    void SetUp() override { before_ = listing(); }
    void TearDown() override {
        const auto after = listing();
        std::string changed;
        for (const auto& [name, stamp] : after) {
            const auto it = before_.find(name);
            if (it == before_.end()) changed += "  new: " + name + "\n";
            else if (it->second != stamp) changed += "  changed: " + name + "\n";
        }
        for (const auto& [name, stamp] : before_)
            if (!after.count(name)) changed += "  removed: " + name + "\n";
        if (!changed.empty()) ADD_FAILURE() << "the tests wrote into the sample folder " << rg_test::data_dir() << ":\n" << changed;
    }

private:
    using Stamp = std::pair<std::uintmax_t, fs::file_time_type>;
    // Maps each regular file, subfolders included, to its size and write time. An absent folder
    // gives an empty map both times, so nothing is reported.
    static std::map<std::string, Stamp> listing() {
        std::map<std::string, Stamp> files;
        const fs::path dir = rg_test::data_dir();
        if (dir.empty()) return files;
        std::error_code ec;
        // increment with an error code is used because ++ would throw; an error ends the walk.
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            std::error_code e2;
            if (!it->is_regular_file(e2)) continue;
            files[it->path().string()] = {it->file_size(e2), it->last_write_time(e2)};
        }
        return files;
    }
    std::map<std::string, Stamp> before_;
};

// The initialiser registers the check before main starts. GoogleTest owns the object and deletes
// it, so nothing here may.
const auto* const g_sample_guard = ::testing::AddGlobalTestEnvironment(new SampleFolderUntouched);

}  // namespace
