// Writing a whole file through a temporary file: content, links, modes, read-only targets, failures.
#include "foundation/atomic_write.hpp"

#include <cerrno>
#include <filesystem>
#include <string>

#include <csignal>

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/test_support.hpp"

namespace fs = std::filesystem;
using rg_test::read_file;
using rg_test::TempDir;
using rg_test::write_file;

namespace {

mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode;
}

mode_t current_umask() {
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

// The folder's entries: nothing left behind but what the test made.
std::size_t entries(const fs::path& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

// Runs write_file_atomic in a child process that is not root (uid and gid 65534 when the test runs
// as root), so permission checks hold as they do for a pilot; returns the child's status code.
int write_unprivileged(const std::string& path, const std::string& bytes) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr), ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(250);
        std::string why;
        const int r = write_file_atomic(path, bytes, why);
        ::_exit(r > 249 ? 249 : r);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

}  // namespace

TEST(AtomicWrite, CreatesAndReplacesWithNoTemporaryLeft) {
    TempDir d;
    const fs::path p = d / "a.igc";
    std::string why;
    ASSERT_EQ(write_file_atomic(p.string(), "first\r\n", why), 0) << why;
    EXPECT_EQ(read_file(p), "first\r\n");
    ASSERT_EQ(write_file_atomic(p.string(), std::string("x\0y", 3), why), 0) << why;
    EXPECT_EQ(read_file(p), std::string("x\0y", 3));
    ASSERT_EQ(write_file_atomic(p.string(), "", why), 0) << why;
    EXPECT_EQ(read_file(p), "");
    EXPECT_EQ(entries(d.path()), 1u);
    // A bare name is a file in the current folder.
    rg_test::ScopedCwd cwd(d.path());
    ASSERT_EQ(write_file_atomic("b.igc", "b", why), 0) << why;
    EXPECT_EQ(read_file(d / "b.igc"), "b");
}

TEST(AtomicWrite, NewFileGetsTheUsualModeUnderTheUmask) {
    TempDir d;
    std::string why;
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        const mode_t old = ::umask(mask);
        const fs::path p = d / ("m" + std::to_string(mask));
        const int r = write_file_atomic(p.string(), "m", why);
        ::umask(old);
        ASSERT_EQ(r, 0) << why;
        EXPECT_EQ(mode_of(p) & 07777, 0666 & ~mask) << "umask " << mask;
    }
}

TEST(AtomicWrite, ExistingFileKeepsItsMode) {
    TempDir d;
    const fs::path p = d / "k.igc";
    write_file(p, "old");
    for (const mode_t m : {mode_t{0640}, mode_t{0600}, mode_t{0664}, mode_t{0755}}) {
        ASSERT_EQ(::chmod(p.c_str(), m), 0);
        std::string why;
        ASSERT_EQ(write_file_atomic(p.string(), "new", why), 0) << why;
        EXPECT_EQ(mode_of(p) & 07777, m);
        EXPECT_EQ(read_file(p), "new");
    }
}

TEST(AtomicWrite, LinkIsWrittenThroughToItsTargetWhenFollowed) {
    TempDir d;
    fs::create_directory(d / "real");
    const fs::path target = d / "real" / "t.igc";
    write_file(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    fs::create_symlink("real/t.igc", d / "rel.igc");   // relative to the link's folder
    fs::create_symlink(d / "rel.igc", d / "abs.igc");  // a chain of two links
    std::string why;
    ASSERT_EQ(write_file_atomic((d / "abs.igc").string(), "via link", why, LinkPolicy::follow), 0) << why;
    EXPECT_TRUE(fs::is_symlink(d / "abs.igc"));
    EXPECT_TRUE(fs::is_symlink(d / "rel.igc"));
    EXPECT_EQ(read_file(target), "via link");
    EXPECT_EQ(mode_of(target) & 07777, 0640u);
    // A dangling link creates its target.
    fs::create_symlink("real/new.igc", d / "dangling.igc");
    ASSERT_EQ(write_file_atomic((d / "dangling.igc").string(), "n", why, LinkPolicy::follow), 0) << why;
    EXPECT_TRUE(fs::is_symlink(d / "dangling.igc"));
    EXPECT_EQ(read_file(d / "real" / "new.igc"), "n");
    // A loop is an error, and nothing is written.
    fs::create_symlink("loop2", d / "loop1");
    fs::create_symlink("loop1", d / "loop2");
    EXPECT_EQ(write_file_atomic((d / "loop1").string(), "x", why, LinkPolicy::follow), ELOOP);
    EXPECT_FALSE(why.empty());
}

// By default a link is replaced by the new file, as a rename replaces it: a link planted beside the
// file (in a folder others may write) never makes the write land on the file it points at, whatever
// that file is (writable, read-only, a folder), and a dangling or looping link is simply replaced.
TEST(AtomicWrite, LinkIsReplacedAndItsTargetKept) {
    TempDir d;
    fs::create_directory(d / "real");
    const fs::path target = d / "real" / "victim.txt";
    write_file(target, "another member's file");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const fs::path ro = d / "real" / "ro.txt";
    write_file(ro, "read-only");
    ASSERT_EQ(::chmod(ro.c_str(), 0444), 0);
    const struct {
        const char* name;
        fs::path points_at;
    } links[] = {{"to_file.txt", target}, {"to_ro.txt", ro}, {"to_folder.txt", d / "real"},
                 {"dangling.txt", d / "real" / "absent.txt"}, {"loop.txt", d / "loop.txt"}};
    for (const auto& l : links) {
        SCOPED_TRACE(l.name);
        fs::create_symlink(l.points_at, d / l.name);
        std::string why;
        ASSERT_EQ(write_file_atomic((d / l.name).string(), "new", why), 0) << why;
        EXPECT_FALSE(fs::is_symlink(d / l.name));
        EXPECT_EQ(read_file(d / l.name), "new");
        // A new file's mode, not the target's.
        EXPECT_EQ(mode_of(d / l.name) & 0777, 0666u & ~current_umask());
    }
    EXPECT_EQ(read_file(target), "another member's file");
    EXPECT_EQ(mode_of(target) & 07777, 0640u);
    EXPECT_EQ(read_file(ro), "read-only");
    EXPECT_FALSE(fs::exists(d / "real" / "absent.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(d / "real"), fs::directory_iterator()), 2);
}

TEST(AtomicWrite, ReadOnlyTargetIsRefusedAndKept) {
    TempDir d;
    // The folder is open to everyone, so only the file's own permission can stop the write.
    ASSERT_EQ(::chmod(d.path().c_str(), 0777), 0);
    const fs::path ro = d / "ro.igc";
    write_file(ro, "keep");
    ASSERT_EQ(::chmod(ro.c_str(), 0444), 0);
    std::string why;
    // No write bit at all: refused even for a process that could override it.
    EXPECT_EQ(write_file_atomic(ro.string(), "lost", why), EACCES);
    EXPECT_EQ(why, "the file is read-only");
    EXPECT_EQ(read_file(ro), "keep");
    EXPECT_EQ(mode_of(ro) & 07777, 0444u);

    // Writable by its owner only: another user is refused (the rename alone would have replaced it).
    const fs::path other = d / "other.igc";
    write_file(other, "keep");
    ASSERT_EQ(::chmod(other.c_str(), 0644), 0);
    if (::geteuid() != 0) {
        EXPECT_EQ(write_unprivileged(ro.string(), "lost"), EACCES);
    } else {
        EXPECT_EQ(write_unprivileged(other.string(), "lost"), EACCES);
        EXPECT_EQ(read_file(other), "keep");
        // The same child may still write a file of its own there.
        EXPECT_EQ(write_unprivileged((d / "mine.igc").string(), "mine"), 0);
        EXPECT_EQ(read_file(d / "mine.igc"), "mine");
    }
    EXPECT_EQ(entries(d.path()), ::geteuid() == 0 ? 3u : 2u);
}

TEST(AtomicWrite, FailureRemovesTheTemporaryAndKeepsTheOldFile) {
    TempDir d;
    std::string why;
    // Not a regular file.
    fs::create_directory(d / "dir.igc");
    EXPECT_EQ(write_file_atomic((d / "dir.igc").string(), "x", why), EISDIR);
    EXPECT_NE(write_file_atomic("/dev/null", "x", why), 0);
    // A missing folder.
    EXPECT_EQ(write_file_atomic((d / "no" / "x.igc").string(), "x", why), ENOENT);
    EXPECT_FALSE(why.empty());
    // A folder nobody may write: the old file stays as it was, no temporary is left.
    ASSERT_EQ(::chmod(d.path().c_str(), 0755), 0);
    fs::create_directory(d / "locked");
    write_file(d / "locked" / "f.igc", "old");
    ASSERT_EQ(::chmod((d / "locked").c_str(), 0555), 0);
    EXPECT_EQ(write_unprivileged((d / "locked" / "f.igc").string(), "new"), EACCES);
    ASSERT_EQ(::chmod((d / "locked").c_str(), 0755), 0);
    EXPECT_EQ(read_file(d / "locked" / "f.igc"), "old");
    EXPECT_EQ(entries(d / "locked"), 1u);
}

TEST(AtomicWrite, WriteErrorLeavesOldFileWhole) {
    // /dev/full refuses every byte: the write fails after the temporary was made, which must go.
    // A folder on a full disk cannot be made here; a file-size limit does the same job.
    TempDir d;
    const fs::path p = d / "big.igc";
    write_file(p, "old");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl {1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        std::string why;
        const int r = write_file_atomic(p.string(), std::string(100000, 'x'), why);
        ::_exit(r == EFBIG ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(p), "old");
    EXPECT_EQ(entries(d.path()), 1u);
}
