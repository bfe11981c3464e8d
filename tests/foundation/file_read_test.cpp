// Whole-file reading (regular files only, bounded size) and the one line reader of every text format.
#include "foundation/file_read.hpp"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/test_support.hpp"

namespace fs = std::filesystem;
using rg_test::TempDir;
using rg_test::write_file;

namespace {

std::vector<std::string> all_lines(LineReader& r) {
    std::vector<std::string> out;
    std::string_view l;
    while (r.next(l)) out.emplace_back(l);
    return out;
}

std::vector<std::string> lines_of_text(const std::string& text) {
    LineReader r;
    r.open_text(text);
    return all_lines(r);
}

}  // namespace

TEST(ReadRegularFile, ReadsWholeFile) {
    TempDir d;
    std::string big(3 * 65536 + 17, 'a');
    for (std::size_t i = 0; i < big.size(); i += 97) big[i] = static_cast<char>('0' + i % 10);
    write_file(d / "f", big);
    std::string data, why;
    ASSERT_EQ(read_regular_file((d / "f").string(), data, kMaxTextFileBytes, why), 0) << why;
    EXPECT_EQ(data, big);
    write_file(d / "empty", "");
    ASSERT_EQ(read_regular_file((d / "empty").string(), data, kMaxTextFileBytes, why), 0);
    EXPECT_TRUE(data.empty());
}

TEST(ReadRegularFile, RefusesWhatIsNotARegularFileWithoutWaiting) {
    TempDir d;
    ASSERT_EQ(::mkfifo((d / "pipe.igc").c_str(), 0644), 0);
    std::string data, why;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(read_regular_file((d / "pipe.igc").string(), data, kMaxTextFileBytes, why), EINVAL);
    EXPECT_EQ(why, "not a regular file");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_EQ(read_regular_file("/dev/zero", data, kMaxTextFileBytes, why), EINVAL);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(read_regular_file(d.path().string(), data, kMaxTextFileBytes, why), EISDIR);
    EXPECT_EQ(read_regular_file((d / "missing").string(), data, kMaxTextFileBytes, why), ENOENT);
    EXPECT_FALSE(why.empty());
    // A link to a regular file is read; a link to a device is not.
    write_file(d / "real", "x\n");
    fs::create_symlink(d / "real", d / "link");
    EXPECT_EQ(read_regular_file((d / "link").string(), data, kMaxTextFileBytes, why), 0);
    EXPECT_EQ(data, "x\n");
    fs::create_symlink("/dev/zero", d / "zero.igc");
    EXPECT_EQ(read_regular_file((d / "zero.igc").string(), data, kMaxTextFileBytes, why), EINVAL);
}

TEST(ReadRegularFile, RefusesAFileLargerThanTheLimit) {
    TempDir d;
    write_file(d / "f", std::string(1000, 'x'));
    std::string data, why;
    EXPECT_EQ(read_regular_file((d / "f").string(), data, 1000, why), 0);
    EXPECT_EQ(data.size(), 1000u);
    EXPECT_EQ(read_regular_file((d / "f").string(), data, 999, why), EFBIG);
    EXPECT_EQ(why, "larger than 999 bytes");
    EXPECT_TRUE(data.empty());
    // A sparse file beyond the default limit is refused before anything is allocated.
    {
        std::FILE* f = std::fopen((d / "huge").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    fs::resize_file(d / "huge", kMaxTextFileBytes + 1);
    EXPECT_EQ(read_regular_file((d / "huge").string(), data, kMaxTextFileBytes, why), EFBIG);
    EXPECT_EQ(why, "larger than 512 MB");
    LineReader r;
    EXPECT_EQ(r.open((d / "huge").string()), EFBIG);
    EXPECT_EQ(r.why(), "larger than 512 MB");
}

TEST(LineReader, EveryLineEndAndByteOrderMark) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"LF", "a\nbb\n", {"a", "bb"}},
        {"CRLF", "a\r\nbb\r\n", {"a", "bb"}},
        {"CR only", "a\rbb\r", {"a", "bb"}},
        {"mixed", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"no end on the last line", "a\nlast", {"a", "last"}},
        {"empty lines kept", "\n\r\n\rx", {"", "", "", "x"}},
        {"CR at the very end", "a\r", {"a"}},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBFname\r\nx", {"name", "x"}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(lines_of_text(c.text), c.lines) << c.what;
}

TEST(LineReader, Utf16IsReadAsUtf8) {
    // "né,1\r\nB\n" in UTF-16, both byte orders, with and without the byte-order mark; é is U+00E9,
    // the last line holds U+1F600 as a surrogate pair.
    const std::u16string u = u"n\u00e9,1\r\nB\U0001F600\n";
    auto bytes = [&](bool le, bool bom) {
        std::string s;
        if (bom) s += le ? std::string("\xFF\xFE") : std::string("\xFE\xFF");
        for (char16_t c : u) {
            const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
            s += le ? std::string{lo, hi} : std::string{hi, lo};
        }
        return s;
    };
    const std::vector<std::string> want = {"n\xC3\xA9,1", "B\xF0\x9F\x98\x80"};
    for (bool le : {true, false})
        for (bool bom : {true, false}) EXPECT_EQ(lines_of_text(bytes(le, bom)), want) << le << bom;
    // Plain text is not taken for UTF-16.
    std::string plain = "ab\ncd";
    EXPECT_FALSE(utf16_to_utf8(plain));
    EXPECT_EQ(plain, "ab\ncd");
}

TEST(LineReader, FileAndReopen) {
    TempDir d;
    write_file(d / "a.txt", "one\r\ntwo");
    write_file(d / "b.txt", "three\n");
    LineReader r;
    ASSERT_EQ(r.open((d / "a.txt").string()), 0);
    EXPECT_EQ(all_lines(r), (std::vector<std::string>{"one", "two"}));
    ASSERT_EQ(r.open((d / "b.txt").string()), 0);
    EXPECT_EQ(all_lines(r), (std::vector<std::string>{"three"}));
    EXPECT_EQ(r.open((d / "none.txt").string()), ENOENT);
    std::string_view l;
    EXPECT_FALSE(r.next(l));
}
