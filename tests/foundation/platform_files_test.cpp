// The seam to the system for files and programs: descriptors opened with or without following a link,
// names taken only while free, a folder held while its entries are reached, the report's lock, reads
// at an offset, a process's start mark; and the command line of a Windows program, checked against a
// reader of the documented splitting rules written here.
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/files.hpp"
#include "foundation/platform/process.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using rg_test::TempDir;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Splits a command line as a Windows program's C runtime does (the rules Microsoft documents for
// "Parsing C command-line arguments"): blanks and tabs part arguments outside quotes; a quote opens or
// closes a quoted part; 2n backslashes before a quote give n backslashes and the quote acts, 2n + 1
// give n backslashes and a quote taken as it is; other backslashes are themselves.
std::vector<std::string> split_as_windows(const std::string& line) {
    std::vector<std::string> args;
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i == line.size()) return args;
        std::string arg;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            std::size_t slashes = 0;
            while (i < line.size() && line[i] == '\\') {
                ++slashes;
                ++i;
            }
            if (i < line.size() && line[i] == '"') {
                arg.append(slashes / 2, '\\');
                if (slashes % 2 == 1) {
                    arg += '"';
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(slashes, '\\');
                if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
            }
        }
        args.push_back(arg);
    }
}

}  // namespace

TEST(WindowsCommandLine, EveryArgumentComesBackAsGiven) {
    // A few lines by hand: plain words stay plain; anything else is quoted so that it reads back whole.
    const struct {
        std::vector<std::string> argv;
        std::string line;
    } cases[] = {
        {{"prog", "plain"}, "prog plain"},
        {{"prog", "two words"}, "prog \"two words\""},
        {{"prog", ""}, "prog \"\""},
        {{"prog", "C:\\a b\\"}, "prog \"C:\\a b\\\\\""},
        {{"prog", "a\\\"b"}, "prog \"a\\\\\\\"b\""},
        {{"prog", "C:\\Program Files\\x"}, "prog \"C:\\Program Files\\x\""},
        {{"prog", "back\\slash"}, "prog back\\slash"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windows_command_line(c.argv), c.line);
        EXPECT_EQ(split_as_windows(c.line), c.argv);
    }
    // Then many arguments made of the characters that matter, read back by the rules above.
    std::mt19937 gen(20261217);
    const std::string alphabet = std::string("a \t\"\\x") + "\xc3\xa9";
    for (int round = 0; round < 5000; ++round) {
        std::vector<std::string> argv{"prog"};
        const int n = int(gen() % 4) + 1;
        for (int k = 0; k < n; ++k) {
            std::string a;
            const int len = int(gen() % 9);
            for (int j = 0; j < len; ++j) a += alphabet[gen() % alphabet.size()];
            argv.push_back(a);
        }
        const std::string line = windows_command_line(argv);
        ASSERT_EQ(split_as_windows(line), argv) << line;
    }
}

TEST(PlatformFiles, ALinkIsNeverFollowedWhereItMayNotBe) {
    RG_REQUIRE_SYMBOLIC_LINKS();
    TempDir dir;
    put(dir / "target.txt", "kept");
    rg_test::make_symlink(dir / "target.txt", dir / "link.txt");
    const std::string link = (dir / "link.txt").string();

    OpenFlags write_as_is;
    write_as_is.access = FileAccess::write;
    write_as_is.create = FileCreate::truncate;
    write_as_is.follow_links = false;
    errno = 0;
    EXPECT_EQ(open_descriptor(link, write_as_is), -1);
    EXPECT_EQ(errno, ELOOP);
    OpenFlags fresh = write_as_is;
    fresh.create = FileCreate::must;
    errno = 0;
    EXPECT_EQ(open_descriptor(link, fresh), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(slurp(dir / "target.txt"), "kept");

    // Followed where it may be: the target is read.
    const int fd = open_descriptor(link, OpenFlags{});
    ASSERT_GE(fd, 0);
    char buf[8] = {};
    EXPECT_EQ(read_descriptor(fd, buf, sizeof buf), 4);
    EXPECT_EQ(std::string(buf, 4), "kept");
    const std::optional<FileInfo> st = descriptor_info(fd);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->kind, FileKind::regular);
    EXPECT_EQ(st->id, file_info((dir / "target.txt").string())->id);
    EXPECT_TRUE(close_descriptor_checked(fd));

    EXPECT_EQ(link_info(link)->kind, FileKind::link);
    EXPECT_EQ(read_link(link), (dir / "target.txt").string());
    errno = 0;
    EXPECT_FALSE(read_link((dir / "target.txt").string()));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_TRUE(remove_file(link));
    EXPECT_TRUE(fs::exists(dir / "target.txt"));
}

TEST(PlatformFiles, ANameIsTakenOnlyWhileFree) {
    TempDir dir;
    put(dir / "a", "new");
    put(dir / "b", "old");
    const std::string a = (dir / "a").string(), b = (dir / "b").string(), c = (dir / "c").string();
    errno = 0;
    EXPECT_FALSE(rename_without_replacing(a, b));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(slurp(dir / "b"), "old");
    EXPECT_TRUE(rename_without_replacing(a, c));
    EXPECT_EQ(slurp(dir / "c"), "new");
    EXPECT_TRUE(rename_replacing(c, b));
    EXPECT_EQ(slurp(dir / "b"), "new");
    EXPECT_FALSE(fs::exists(dir / "c"));
    const std::vector<std::string> names = folder_names(dir.path().string());
    EXPECT_EQ(names, std::vector<std::string>{"b"});
}

TEST(PlatformFiles, AHeldFolderReachesItsEntriesButNoLinkOnTheWay) {
    RG_REQUIRE_SYMBOLIC_LINKS();
    TempDir dir;
    fs::create_directory(dir / "real");
    rg_test::make_symlink(dir / "real", dir / "linked", true);
    errno = 0;
    HeldFolder through_link = hold_folder((dir / "linked").string());
    EXPECT_FALSE(through_link.open());
    EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR) << errno;

    HeldFolder top = hold_folder(dir.path().string());
    ASSERT_TRUE(top.open());
    HeldFolder sub = hold_folder_in(top, "made", true);
    ASSERT_TRUE(sub.open());
    EXPECT_TRUE(fs::is_directory(dir / "made"));
    errno = 0;
    HeldFolder again = hold_folder_in(top, "linked", false);
    EXPECT_FALSE(again.open());

    OpenFlags fresh;
    fresh.access = FileAccess::write;
    fresh.create = FileCreate::must;
    fresh.follow_links = false;
    const int fd = open_in_folder(sub, "part", fresh);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(write_all_descriptor(fd, "12345", 5));
    EXPECT_TRUE(close_descriptor_checked(fd));
    EXPECT_EQ(entry_info(sub, "part")->size, 5u);
    EXPECT_EQ(open_in_folder(sub, "part", fresh), -1);
    EXPECT_TRUE(rename_in_folder(sub, "part", "whole"));
    EXPECT_EQ(slurp(dir / "made" / "whole"), "12345");
    EXPECT_FALSE(entry_info(sub, "part"));
    EXPECT_TRUE(remove_in_folder(sub, "whole"));
    EXPECT_FALSE(fs::exists(dir / "made" / "whole"));
    release_folder(sub);
    release_folder(top);
    EXPECT_FALSE(top.open());
}

TEST(PlatformFiles, TheLockIsHeldAgainstAnotherOpening) {
    TempDir dir;
    put(dir / "report.txt", "x");
    OpenFlags rw;
    rw.access = FileAccess::read_write;
    const int first = open_descriptor((dir / "report.txt").string(), rw);
    const int second = open_descriptor((dir / "report.txt").string(), rw);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_TRUE(lock_descriptor(first));
    errno = 0;
    EXPECT_FALSE(lock_descriptor(second));
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_TRUE(close_descriptor_checked(first));
    EXPECT_TRUE(lock_descriptor(second));
    EXPECT_TRUE(close_descriptor_checked(second));
}

TEST(PlatformFiles, AReadAtAnOffsetLeavesThePositionAndACutTakesItBack) {
    TempDir dir;
    put(dir / "f", "abcdef");
    OpenFlags rw;
    rw.access = FileAccess::read_write;
    const int fd = open_descriptor((dir / "f").string(), rw);
    ASSERT_GE(fd, 0);
    char buf[4] = {};
    EXPECT_EQ(read_descriptor(fd, buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "ab");
    EXPECT_EQ(read_descriptor_at(fd, buf, 3, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "def");
    EXPECT_EQ(read_descriptor(fd, buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "cd");
    EXPECT_TRUE(truncate_descriptor(fd, 4));
    EXPECT_TRUE(write_all_descriptor(fd, "XY", 2));
    EXPECT_TRUE(sync_descriptor(fd));
    EXPECT_TRUE(close_descriptor_checked(fd));
    EXPECT_EQ(slurp(dir / "f"), "abcdXY");
}

// A file's modification time set to the 100 ns (the finest step both systems' file systems keep here)
// reads back the same, before 1970 too; a time's seconds alone would not (std::filesystem's setter
// under MinGW); a missing file is refused.
TEST(PlatformFiles, AModificationTimeSetReadsBackToTheHundredNanoseconds) {
    TempDir dir;
    const std::string f = (dir / "f").string();
    put(f, "x");
    const std::int64_t s = 1000000000;
    for (const std::int64_t t : {std::int64_t(1700000000) * s + 123456700, std::int64_t(1700000000) * s,
                                 std::int64_t(1700000001) * s - 100, std::int64_t(-86400) * s + 500000000,
                                 std::int64_t(7) * s + 900}) {
        ASSERT_TRUE(set_file_mtime(f, t)) << t;
        const std::optional<FileInfo> i = file_info(f);
        ASSERT_TRUE(i.has_value());
        EXPECT_EQ(i->mtime_ns(), t) << t;
        EXPECT_EQ(i->mtime_s * s + i->mtime_subns, t) << t;
        EXPECT_TRUE(i->mtime_subns >= 0 && i->mtime_subns < s) << t;
    }
    EXPECT_FALSE(set_file_mtime((dir / "missing").string(), s));
}

TEST(PlatformFiles, AProcessStartMarkTellsARunningProcess) {
    const std::string mine = process_start_mark(process_id());
    EXPECT_FALSE(mine.empty());
    EXPECT_EQ(process_start_mark(process_id()), mine);
    EXPECT_EQ(process_start_mark(0x7ffffff0L), "");
    EXPECT_TRUE(is_absolute_path("/a"));
    EXPECT_FALSE(is_absolute_path("a/b"));
    EXPECT_FALSE(is_absolute_path(""));
}
