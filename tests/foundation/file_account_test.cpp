// The run's account of its files: every reader of the file layer notes what it opens, every writer
// refuses a file noted as something else (through any path to it), never writes through a link, and
// notes what it wrote; the run never reads its own report or log; the temporaries of a writer that is
// gone are removed by the next writer in their folder.
#include "foundation/file_account.hpp"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/atomic_write.hpp"
#include "foundation/file_read.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using rg_test::read_file;
using rg_test::TempDir;
using rg_test::write_file;

namespace {

// Each way of the file layer to read a file, noting it as `use`; 0 when read.
struct Reader {
    const char* name;
    std::function<int(const std::string&, FileUse)> read;
};
std::vector<Reader> readers() {
    return {
        {"read_regular_file",
         [](const std::string& p, FileUse u) {
             std::string data, why;
             return read_regular_file(p, data, kMaxTextFileBytes, why, u);
         }},
        {"read_regular_file_head",
         [](const std::string& p, FileUse u) {
             std::string data, why;
             return read_regular_file_head(p, data, 4, why, u);
         }},
        {"LineReader", [](const std::string& p, FileUse u) { return LineReader().open(p, u); }},
        {"LineStream", [](const std::string& p, FileUse u) { return LineStream().open(p, u); }},
        {"fopen_input",
         [](const std::string& p, FileUse u) {
             int err = 0;
             std::string why;
             std::FILE* f = fopen_input(p, u, err, why);
             if (f) std::fclose(f);
             return f ? 0 : err;
         }},
    };
}

// Each way of writing an output `as` at a path; 0 when written, else the errno and why.
struct Writer {
    const char* name;
    std::function<int(const std::string&, const WriteAs&, std::string&)> write;
};
std::vector<Writer> writers() {
    return {
        {"write_file_atomic",
         [](const std::string& p, const WriteAs& as, std::string& why) {
             return write_file_atomic(p, "the output\n", why, LinkPolicy::replace, as);
         }},
        {"OutputStream fresh",
         [](const std::string& p, const WriteAs& as, std::string& why) {
             OutputStream s;
             const int r = s.open(p, StreamStart::fresh, as);
             why = s.why();
             if (r == 0) s.line("the output");
             return r;
         }},
        {"OutputStream append",
         [](const std::string& p, const WriteAs& as, std::string& why) {
             OutputStream s;
             const int r = s.open(p, StreamStart::append, as);
             why = s.why();
             if (r == 0) s.line("the output");
             return r;
         }},
        {"fopen_output",
         [](const std::string& p, const WriteAs& as, std::string& why) {
             int err = 0;
             std::FILE* f = fopen_output(p, StreamStart::fresh, as, err, why);
             if (!f) return err;
             std::fputs("the output\n", f);
             std::fclose(f);
             return 0;
         }},
    };
}

// Every reader, every writer: a file read as a CUP file is refused to every output, whether it is
// named by the path it was read by, through "dir/../", or through a hard link; it is left byte for
// byte, and the refusal says what it is.
TEST(FileAccount, NoWriterWritesOverAFileTheRunRead) {
    for (const Reader& r : readers()) {
        for (const Writer& w : writers()) {
            SCOPED_TRACE(std::string(r.name) + " then " + w.name);
            account_clear();
            TempDir dir;
            fs::create_directories(dir.path() / "sub");
            const fs::path input = dir.path() / "fields.cup";
            write_file(input, "name,code\n\"Field\",F1\n");
            fs::create_hard_link(input, dir.path() / "same.cup");
            ASSERT_EQ(r.read(input.string(), FileUse::cup), 0);
            for (const fs::path& p : {input, dir.path() / "sub" / ".." / "fields.cup", dir.path() / "same.cup"}) {
                std::string why;
                EXPECT_EQ(w.write(p.string(), WriteAs{FileUse::summary, "x.igc"}, why), EPERM) << p;
                EXPECT_EQ(why, "it is a CUP file of the run (" + input.string() + ")") << p;
            }
            EXPECT_EQ(read_file(input), "name,code\n\"Field\",F1\n");
            // The same file rewritten as what it was read as (the settings file, the landing-area
            // list) is the run's own update.
            std::string why;
            EXPECT_EQ(w.write(input.string(), WriteAs{FileUse::cup, {}}, why), 0) << why;
        }
    }
}

// A file read without a word of what it is may be written again by a writer that says nothing of
// itself either (a scratch file of one part of the program), but by no named output.
TEST(FileAccount, AnUnnamedInputIsRefusedToNamedOutputsOnly) {
    account_clear();
    TempDir dir;
    const fs::path p = dir.path() / "stamp.txt";
    write_file(p, "20240101\n");
    std::string data, why;
    ASSERT_EQ(read_regular_file(p.string(), data, 100, why), 0);
    EXPECT_EQ(write_file_atomic(p.string(), "x", why, LinkPolicy::replace, WriteAs{FileUse::report, {}}), EPERM);
    EXPECT_EQ(why, "it is a file the run reads (" + p.string() + ")");
    EXPECT_EQ(write_file_atomic(p.string(), "20240102\n", why), 0) << why;
}

// Outputs of the run: an output of one flight is refused to the output of another flight and to
// another kind of output, and may be written again for its own flight.
TEST(FileAccount, AnOutputIsReplacedOnlyByItselfForTheSameFlight) {
    account_clear();
    TempDir dir;
    const std::string p = (dir.path() / "X_SUMMARY.txt").string();
    std::string why;
    ASSERT_EQ(write_file_atomic(p, "first", why, LinkPolicy::replace, WriteAs{FileUse::summary, "X.igc"}), 0) << why;
    EXPECT_EQ(write_file_atomic(p, "second", why, LinkPolicy::replace, WriteAs{FileUse::summary, "X.ftr"}), EPERM);
    EXPECT_EQ(why, "it is the summary of a flight of the run (" + p + ")");
    EXPECT_EQ(write_file_atomic(p, "trace", why, LinkPolicy::replace, WriteAs{FileUse::debug_trace, {}}), EPERM);
    EXPECT_EQ(read_file(p), "first");
    EXPECT_EQ(write_file_atomic(p, "again", why, LinkPolicy::replace, WriteAs{FileUse::summary, "X.igc"}), 0) << why;
    EXPECT_EQ(read_file(p), "again");
}

// The run's report, log and traces are never read back as inputs, whatever the reader; the French
// words of the account.
TEST(FileAccount, TheRunsOwnReportAndLogAreNeverReadAsInputs) {
    for (const FileUse use : {FileUse::report, FileUse::log, FileUse::dialog_log, FileUse::summary,
                              FileUse::debug_listing, FileUse::reach_times}) {
        account_clear();
        TempDir dir;
        const std::string p = (dir.path() / "out.txt").string();
        OutputStream s;
        ASSERT_EQ(s.open(p, StreamStart::fresh, WriteAs{use, {}}), 0) << s.why();
        s.line("a line");
        s.close();
        for (const Reader& r : readers()) EXPECT_EQ(r.read(p, FileUse::cup), EPERM) << r.name;
        std::string data, why;
        read_regular_file(p, data, 100, why, FileUse::cup);
        EXPECT_EQ(why, "it is " + file_use_phrase(use, false) + " (" + p + ")");
    }
    EXPECT_EQ(file_use_phrase(FileUse::settings, true), "le fichier de réglages du contrôle");
    EXPECT_EQ(file_use_phrase(FileUse::flight, true), "l'un des vols à contrôler");
    EXPECT_EQ(file_use_phrase(FileUse::airspace, false), "the airspace file of the run");
    // A file the run makes and reads back (a terrain, a map image) is read as it was written.
    account_clear();
    TempDir dir;
    const std::string p = (dir.path() / "new.trn").string();
    std::string why, data;
    ASSERT_EQ(write_file_atomic(p, "grid", why, LinkPolicy::replace, WriteAs{FileUse::terrain, {}}), 0);
    EXPECT_EQ(read_regular_file(p, data, 100, why, FileUse::terrain), 0) << why;
}

// A note whose path no longer leads to its file (the file deleted, or another put in its place) is
// dropped: the file now at that path is not taken for the one read.
TEST(FileAccount, ANoteOfAFileReplacedSinceIsDropped) {
    account_clear();
    TempDir dir;
    const fs::path p = dir.path() / "zones.txt";
    write_file(p, "AC D\n");
    std::string data, why;
    ASSERT_EQ(read_regular_file(p.string(), data, 100, why, FileUse::airspace), 0);
    EXPECT_EQ(account_find_path(p.string()).size(), 1u);
    write_file(dir.path() / "other.txt", "other\n");
    fs::rename(dir.path() / "other.txt", p);
    EXPECT_TRUE(account_find_path(p.string()).empty());
    EXPECT_EQ(write_file_atomic(p.string(), "summary", why, LinkPolicy::replace, WriteAs{FileUse::summary, "a.igc"}), 0)
        << why;
    // The identity of a file read lives on under another name once its own name is gone (as an inode
    // given to a new file would): the note does not hold any more, and that file is not taken for it.
    const fs::path q = dir.path() / "cup.txt", other_name = dir.path() / "kept.txt";
    write_file(q, "name,code\n");
    ASSERT_EQ(read_regular_file(q.string(), data, 100, why, FileUse::cup), 0);
    fs::create_hard_link(q, other_name);
    EXPECT_EQ(account_find_path(other_name.string()).size(), 1u);
    fs::remove(q);
    EXPECT_TRUE(account_find_path(other_name.string()).empty());
    OutputStream s;
    EXPECT_EQ(s.open(other_name.string(), StreamStart::append, WriteAs{FileUse::debug_trace, {}}), 0) << s.why();
}

// A note keeps the file it was made for whatever path names it: noted by an absolute path, by a path
// relative to the folder the run was in, the note holds through the other path, and after the run moves
// to another folder where a file of the same relative name is another file, the note still holds (and
// that other file is not taken for it).
TEST(FileAccount, ANoteHoldsWhateverThePathItWasMadeByAndTheFolderTheRunIsIn) {
    TempDir dir;
    const fs::path before = fs::current_path();
    fs::create_directories(dir.path() / "run" / "flights");
    fs::create_directories(dir.path() / "elsewhere" / "flights");
    write_file(dir.path() / "run" / "flights" / "a.igc", "A\n");
    write_file(dir.path() / "elsewhere" / "flights" / "a.igc", "another\n");
    const fs::path abs = dir.path() / "run" / "flights" / "a.igc";
    for (const bool relative : {false, true}) {
        account_clear();
        fs::current_path(dir.path() / "run");
        account_note_path(relative ? "flights/a.igc" : abs.string(), FileUse::flight);
        const std::string where = relative ? "noted by a relative path" : "noted by an absolute path";
        EXPECT_EQ(account_find_path(abs.string()).size(), 1u) << where;
        EXPECT_EQ(account_find_path("flights/a.igc").size(), 1u) << where;
        fs::current_path(dir.path() / "elsewhere");
        EXPECT_TRUE(account_find_path("flights/a.igc").empty()) << where;  // another file
        const std::vector<AccountNote> found = account_find_path(abs.string());
        ASSERT_EQ(found.size(), 1u) << where;
        EXPECT_EQ(found[0].path, relative ? "flights/a.igc" : abs.string()) << where;
        EXPECT_EQ(found[0].use, FileUse::flight) << where;
    }
    fs::current_path(before);
    account_clear();
}

// A link planted where a growing output goes is replaced, its target untouched, whether the output
// starts afresh or appends; a folder or a FIFO in its place is refused.
TEST(OutputStream, NeverWritesThroughALinkNorIntoWhatIsNoFile) {
    account_clear();
    for (const StreamStart start : {StreamStart::fresh, StreamStart::append}) {
        TempDir dir;
        const fs::path victim = dir.path() / "victim.txt", at = dir.path() / "trace.txt";
        write_file(victim, "another member's file\n");
        fs::create_symlink(victim, at);
        OutputStream s;
        ASSERT_EQ(s.open(at.string(), start, WriteAs{FileUse::debug_trace, {}}), 0) << s.why();
        EXPECT_TRUE(s.line("trace"));
        EXPECT_TRUE(s.close());
        EXPECT_EQ(read_file(victim), "another member's file\n");
        EXPECT_FALSE(fs::is_symlink(at));
        EXPECT_EQ(read_file(at), "trace\n");
        fs::create_directories(dir.path() / "folder");
        EXPECT_EQ(s.open((dir.path() / "folder").string(), start), EISDIR);
        ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
        EXPECT_EQ(s.open((dir.path() / "fifo").string(), start), EINVAL);
    }
    // Appending keeps what the file holds; starting afresh empties it.
    TempDir dir;
    const std::string p = (dir.path() / "times.txt").string();
    write_file(p, "earlier\n");
    OutputStream s;
    ASSERT_EQ(s.open(p, StreamStart::append), 0);
    s.line("later");
    s.close();
    EXPECT_EQ(read_file(p), "earlier\nlater\n");
    ASSERT_EQ(s.open(p, StreamStart::fresh), 0);
    s.line("alone");
    s.close();
    EXPECT_EQ(read_file(p), "alone\n");
}

// The hidden entries of a folder.
std::vector<std::string> hidden(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().front() == '.') found.push_back(e.path().filename().string());
    return found;
}

// A pid no process has now.
long unused_pid() {
    for (long pid = 4194000; pid > 1000; --pid)
        if (!fs::exists("/proc/" + std::to_string(pid))) return pid;
    return 0;
}

// The temporaries' names tell their writer: those of a writer that is gone (no such pid, or a pid now
// held by a process started at another time) are stale; this process's own are not, nor names of
// another pattern.
TEST(AtomicWriteTemporaries, StaleOnesAreToldByTheirWritersPidAndStartTime) {
    const long dead = unused_pid();
    ASSERT_GT(dead, 0);
    std::string own_start;
    {
        std::string stat = read_file("/proc/self/stat");
        std::size_t at = stat.rfind(')') + 2;
        for (int field = 3; field < 22; ++field) at = stat.find(' ', at) + 1;
        own_start = stat.substr(at, stat.find(' ', at) - at);
    }
    const std::string me = std::to_string(::getpid());
    const struct {
        std::string name;
        bool stale;
    } cases[] = {
        {".f01_SUMMARY.txt.rg" + std::to_string(dead) + "-123-45-0.tmp", true},
        {".f01_SUMMARY.txt.rg" + me + "-" + own_start + "-45-0.tmp", false},
        {".f01_SUMMARY.txt.rg" + me + "-1" + own_start + "-45-0.tmp", true},
        {".f01_SUMMARY.txt.rg1-" + own_start + "-45-0.tmp", true},  // pid 1 started at another time
        {".f01_SUMMARY.txt.Ab12Cd", false},                          // no writer told
        {"f01_SUMMARY.txt.rg" + std::to_string(dead) + "-1-2-0.tmp", false},
        {".x.rgA-1-2-0.tmp", false},
        {".x.rg12-1-2.tmp", false},
    };
    for (const auto& c : cases) EXPECT_EQ(stale_temporary(c.name), c.stale) << c.name;
}

// A run killed outright (SIGKILL) while it writes may leave its temporary; the next writer in that
// folder removes it (and only temporaries whose writer is gone).
TEST(AtomicWriteTemporaries, TheNextWriterRemovesThoseOfAWriterKilledOutright) {
    account_clear();
    TempDir dir;
    const std::string target = (dir.path() / "f01_SUMMARY.txt").string();
    const std::string big(std::size_t(8) << 20, 'x');
    int left = 0;
    for (int round = 0; round < 8; ++round) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (;;) {
                std::string why;
                write_file_atomic(target, big, why);
            }
        }
        ::usleep(useconds_t(20000 + 7000 * round));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        left += int(hidden(dir.path()).size());
        // Another process's write in the folder (a later run).
        const pid_t next = ::fork();
        if (next == 0) {
            std::string why;
            ::_exit(write_file_atomic((dir.path() / "other.txt").string(), "x", why) == 0 ? 0 : 1);
        }
        ::waitpid(next, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(hidden(dir.path()), std::vector<std::string>{}) << "round " << round;
    }
    // Planted: one of a writer that is gone, one of a writer still running (this process), one of
    // another pattern; a later process's write removes the first only.
    const std::string gone = ".a.txt.rg" + std::to_string(unused_pid()) + "-1-1-0.tmp";
    std::string start = read_file("/proc/self/stat");
    std::size_t at = start.rfind(')') + 2;
    for (int field = 3; field < 22; ++field) at = start.find(' ', at) + 1;
    const std::string running = ".a.txt.rg" + std::to_string(::getpid()) + "-" + start.substr(at, start.find(' ', at) - at) + "-1-0.tmp";
    for (const std::string& n : {gone, running, std::string(".a.txt.Q1w2E3")}) write_file(dir.path() / n, "part");
    const pid_t next = ::fork();
    if (next == 0) {
        std::string why;
        ::_exit(write_file_atomic((dir.path() / "a.txt").string(), "x", why) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(next, &status, 0);
    EXPECT_FALSE(fs::exists(dir.path() / gone));
    EXPECT_TRUE(fs::exists(dir.path() / running));
    EXPECT_TRUE(fs::exists(dir.path() / ".a.txt.Q1w2E3"));
    RecordProperty("temporaries_left_by_killed_writers", left);
}

// A growing output never writes into another name of a file: a fresh start puts a new file in the
// name's place, an append to a file with other hard links first puts a copy of it there; the other
// name keeps what it held, and the file written keeps the old one's mode. A file of one name is
// appended to in place.
TEST(OutputStream, NeverWritesThroughAHardLink) {
    account_clear();
    for (const StreamStart start : {StreamStart::fresh, StreamStart::append}) {
        for (const bool linked : {true, false}) {
            SCOPED_TRACE(std::string(start == StreamStart::fresh ? "fresh" : "append") + (linked ? ", linked" : ""));
            TempDir dir;
            const fs::path at = dir.path() / "trace.txt", archive = dir.path() / "archive.txt";
            write_file(at, "earlier\n");
            ::chmod(at.c_str(), 0640);
            if (linked) fs::create_hard_link(at, archive);
            struct stat before {};
            ASSERT_EQ(::stat(at.c_str(), &before), 0);
            OutputStream s;
            ASSERT_EQ(s.open(at.string(), start, WriteAs{FileUse::debug_trace, {}}), 0) << s.why();
            EXPECT_TRUE(s.line("later"));
            EXPECT_TRUE(s.close());
            EXPECT_EQ(read_file(at), start == StreamStart::append ? "earlier\nlater\n" : "later\n");
            if (linked) {
                EXPECT_EQ(read_file(archive), "earlier\n");
            }
            struct stat after {};
            ASSERT_EQ(::stat(at.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode & 0777, 0640u);
            EXPECT_EQ(after.st_nlink, 1u);
            // Appended in place only when the file had one name.
            EXPECT_EQ(after.st_ino == before.st_ino, start == StreamStart::append && !linked);
            EXPECT_TRUE(hidden(dir.path()).empty());
        }
    }
}

bool starts_with_mark(std::string_view head) { return head.rfind("MARK\n", 0) == 0; }

// An output of a fixed name replaces only nothing, an empty file or an earlier output of its kind;
// any other file there (a user's notes) is kept, and the output takes the first numbered name that
// is free or its own, told once in a run.
TEST(OutputStream, AFileThatIsNoOutputOfItsKindIsKept) {
    account_clear();
    TempDir dir;
    const WriteAs as{FileUse::airspace_debug, {}, starts_with_mark};
    const fs::path at = dir.path() / "ASP.txt", second = dir.path() / "ASP_2.txt", third = dir.path() / "ASP_3.txt";
    const struct {
        const char* what;
        std::string at, second;  // what the names hold before ("": nothing)
        fs::path written;
    } cases[] = {
        {"nothing there", "", "", at},
        {"an empty file", "\x01", "", at},  // "\x01": made empty
        {"an earlier output", "MARK\nold\n", "", at},
        {"a user's notes", "my notes\n", "", second},
        {"notes at both names", "my notes\n", "more notes\n", third},
        {"notes, an earlier output at the numbered name", "my notes\n", "MARK\nold\n", second},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& p : {at, second, third}) fs::remove(p);
        if (!c.at.empty()) write_file(at, c.at == "\x01" ? "" : c.at);
        if (!c.second.empty()) write_file(second, c.second);
        std::string told;
        for (int k = 0; k < 2; ++k) {  // twice in one run: told the first time only
            OutputStream s;
            ASSERT_EQ(s.open(at.string(), k == 0 ? StreamStart::fresh : StreamStart::append, as), 0) << s.why();
            EXPECT_EQ(s.path(), c.written.string());
            told += s.kept_text();
            s.write(k == 0 ? "MARK\n" : "more\n");
            s.close();
        }
        EXPECT_EQ(read_file(c.written), "MARK\nmore\n");
        if (c.written != at) {
            EXPECT_EQ(read_file(at), c.at);
            EXPECT_EQ(told, "the airspace debug listing is written as " + c.written.string() + ": " + at.string() +
                                " holds another file and is kept as it was");
        } else {
            EXPECT_EQ(told, "");
        }
        if (!c.second.empty() && c.written != second) {
            EXPECT_EQ(read_file(second), c.second);
        }
        account_clear();
    }
}

}  // namespace
