// Helpers for the tests: where the public sample files are, scratch folders, small file I/O.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/flight_support.hpp"

namespace rg_test {

// A path as UTF-8 text (its native form on POSIX systems; converted from UTF-16 on Windows).
std::string utf8_of(const std::filesystem::path& p);

// The folder of public sample files (IGC, CUP, OpenAir, plans, elevation grid), or an empty path when
// it is absent (a source tree whose tests/data was left out, or RANGEGUARD_TEST_DATA naming no folder).
// RANGEGUARD_TEST_DATA overrides it.
std::filesystem::path data_dir();

// Path of a file inside the sample folder (empty when the folder is absent).
std::filesystem::path data_file(const std::string& relative);

// Where the sample folder is looked for: $RANGEGUARD_TEST_DATA when set, else tests/data of the source
// tree.
std::filesystem::path data_dir_looked_for();

// Whether the sample folder must be there (RANGEGUARD_REQUIRE_TEST_DATA=1, as CI sets it): a test
// that needs it then fails instead of skipping.
bool data_required();

// Why a test that needs the sample folder cannot run (empty when the folder is there).
std::string data_absent_reason();

// A fresh folder below the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
private:
    std::filesystem::path path_;
};

// Makes the process's current folder `dir` for a scope.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::filesystem::path& dir);
    ~ScopedCwd();
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;
private:
    std::filesystem::path prev_;
};

// Sets (or with nullptr unsets) an environment variable for a scope. A path is set as UTF-8 text on
// every system (never its native form, wide text on Windows).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ScopedEnv(const char* name, const std::filesystem::path& value) : ScopedEnv(name, utf8_of(value)) {}
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

// The paths that are no regular file, which a reader must refuse at once (never waiting on them, never
// reading without end): a FIFO made at `fifo` on POSIX systems ("" on Windows, whose file system has
// none), and a device that never ends ("/dev/zero"; Windows: "NUL").
struct NotRegularFiles {
    std::string fifo;
    std::string device;
    std::vector<std::string> all() const;
};
NotRegularFiles not_regular_files(const std::filesystem::path& fifo);
// Lets a reader that waits on the FIFO at `fifo` go (a writer that comes and goes gives it the end of
// the file), without waiting itself; nothing on Windows ("" for `fifo`).
void release_fifo(const std::string& fifo);

// A file's modification time as the program reads it (file_info: nanoseconds since 1970), and the file
// given such a time back, to the precision its file system keeps (std::filesystem::last_write_time
// keeps whole seconds under MinGW: a time put back through it would differ from the one read). Each
// fails the test when it cannot (write_time_ns then gives -1).
std::int64_t write_time_ns(const std::filesystem::path& p);
void put_write_time_back(const std::filesystem::path& p, std::int64_t mtime_ns);

// std::latch's arrive_and_wait over a mutex and a condition variable, for threads that must start
// together: MinGW's std::latch (GCC 12, through std::atomic's wait) may lose its wake and sleep for ever.
class Latch {
public:
    explicit Latch(int count) : left_(count) {}
    void arrive_and_wait();
    Latch(const Latch&) = delete;
    Latch& operator=(const Latch&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable all_came_;
    int left_;
};

// A program's file name on this system: `name` itself on POSIX systems, `name`.exe on Windows.
std::string program_file_name(const std::string& name);

// The version of Wine the tests run under ("" when they run on the system they were built for):
// cmake/wine_run.sh sets RANGEGUARD_UNDER_WINE.
std::string under_wine();

// Makes a symbolic link at `link` naming `target` (a folder's link when `folder`), through the
// platform (std::filesystem makes none on Windows); throws std::filesystem::filesystem_error as
// std::filesystem::create_symlink does when it cannot.
void make_symlink(const std::filesystem::path& target, const std::filesystem::path& link, bool folder = false);
// Why symbolic links cannot be made here ("" when they can): tried once in a scratch folder, before
// any code under test runs. A test that plants links skips by it (RG_REQUIRE_SYMBOLIC_LINKS).
std::string symbolic_links_absent_reason();

// Sets a file's modification time to `seconds` after 1970-01-01 00:00 UTC; whether it could.
bool set_modified_time(const std::filesystem::path& p, long long seconds);

std::string read_file(const std::filesystem::path& p);
// The lines of a text (split at '\n', the line feeds removed).
std::vector<std::string> lines_of(const std::string& text);
void write_file(const std::filesystem::path& p, const std::string& bytes);

// The path of this test program (a test that runs a fresh process of itself).
std::string this_program();

// Path of the rgprobe executable (from the RGPROBE environment variable set by CTest).
std::string rgprobe_path();

// Asks `done` until it returns true, every poll_s, for at most timeout_s: whether it did. For a test
// that waits on something another process or the X server brings about: wait on the condition itself,
// with a deadline a busy machine meets, never a fixed sleep.
bool wait_until(const std::function<bool()>& done, double timeout_s, double poll_s = 0.02);

// Runs a program with an argument vector and returns its exit status; standard output and error are
// collected into *out when given; its standard input reads stdin_file. On Windows (the platform's
// runner) the output holds standard output followed by standard error, and standard input is the null
// device only.
int run_program(const std::vector<std::string>& argv, std::string* out = nullptr,
                const std::string& stdin_file = "/dev/null");

#ifndef _WIN32
// `argv` started so that the program ends (SIGKILL) when the test thread that starts it ends, the
// test process's death included: a test that dies never leaves its window on the test run's X
// server, where it would take the next test's input. The program replaces the launcher put in front
// of it: its process, exit status and signals are its own.
std::vector<std::string> ended_with_test(const std::vector<std::string>& argv);
#endif

// POSIX systems only (a child's process number and pipes, the user it runs as):
#ifndef _WIN32
// Reads a started child's standard output and standard error from the read ends of their pipes
// (out_fd -1: no output pipe to read) until both are closed, closes them, and waits for the child.
// Returns its exit status (128 + the signal when a signal ended it); what it wrote goes to *out and
// *err when given.
int collect_child(long pid, int out_fd, int err_fd, std::string* out = nullptr, std::string* err = nullptr);

// Runs body in a child process as a user who is not root (uid and gid 65534 when the tests run as
// root), so that folder permissions hold as they do for a pilot; the child's exit status (body's
// result; 250 when the user could not be changed, 254 when body threw).
int as_unprivileged_user(const std::function<int()>& body);
#endif

// Path of the rangeguard executable (RANGEGUARD_EXE, set by CTest, or the build's).
std::string rangeguard_exe();
// A copy of the window program with its data files (settings template, colours, glider silhouette,
// splash screens, icon) in `folder`, which it makes: a portable copy, whose Save setup writes beside
// it; the settings editor is not among them. Returns the program's path.
std::filesystem::path copy_window_program(const std::filesystem::path& folder);
// How many times `what` stands in `text` (not overlapping).
int count_of(const std::string& text, const std::string& what);
// The columns of a report line split at `sep`, leading blanks dropped.
std::vector<std::string> csv_columns(const std::string& line, char sep = ',');

}  // namespace rg_test

// Skips the current test, naming the facility, where symbolic links cannot be made (Wine without
// them).
#define RG_REQUIRE_SYMBOLIC_LINKS()                                                                   \
    do {                                                                                            \
        if (const std::string rg_why_ = ::rg_test::symbolic_links_absent_reason(); !rg_why_.empty()) \
            GTEST_SKIP() << rg_why_;                                                                \
    } while (0)

// Skips the current test under Wine, naming the facility it needs that Wine lacks, before the code
// under test runs.
#define RG_SKIP_UNDER_WINE(facility)                                                               \
    do {                                                                                           \
        if (const std::string rg_wine_ = ::rg_test::under_wine(); !rg_wine_.empty())               \
            GTEST_SKIP() << "Wine (" << rg_wine_ << ") lacks " << (facility);                      \
    } while (0)

// Skips the current test, saying why, when the public sample folder is absent; fails it instead when
// the folder must be there (RANGEGUARD_REQUIRE_TEST_DATA=1).
#define RG_REQUIRE_DATA()                                                                                           \
    do {                                                                                                            \
        if (const std::string rg_absent_ = ::rg_test::data_absent_reason(); !rg_absent_.empty()) {                  \
            if (::rg_test::data_required()) GTEST_FAIL() << rg_absent_ << " (RANGEGUARD_REQUIRE_TEST_DATA is set)"; \
            GTEST_SKIP() << rg_absent_;                                                                             \
        }                                                                                                           \
    } while (0)
