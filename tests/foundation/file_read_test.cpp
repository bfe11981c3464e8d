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

TEST(ReadRegularFile, HeadReadsTheStartOfAnyLengthButOnlyOfARegularFile) {
    TempDir d;
    const std::string text = "0123456789abcdef";
    write_file(d / "f", text);
    std::string data, why;
    struct Case {
        std::size_t max;
        std::size_t expect;  // bytes read: the bound, or the whole file when it is shorter
    } const cases[] = {{4, 4}, {16, 16}, {1000, 16}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        ASSERT_EQ(read_regular_file_head((d / "f").string(), data, c.max, why), 0) << why;
        EXPECT_EQ(data, text.substr(0, c.expect));
    }
    // A file far beyond the bound is not refused: only its start is read.
    fs::resize_file(d / "f", kMaxTextFileBytes + 1);
    ASSERT_EQ(read_regular_file_head((d / "f").string(), data, 10, why), 0) << why;
    EXPECT_EQ(data, text.substr(0, 10));
    ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0644), 0);
    EXPECT_EQ(read_regular_file_head((d / "pipe").string(), data, 10, why), EINVAL);
    EXPECT_EQ(read_regular_file_head(d.path().string(), data, 10, why), EISDIR);
    EXPECT_EQ(read_regular_file_head((d / "missing").string(), data, 10, why), ENOENT);
    EXPECT_TRUE(data.empty());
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

// ---------------------------------------------------------------------------------------------
// LineStream: the same lines as LineReader, read through a fixed buffer.

namespace {

std::vector<std::string> stream_lines(const fs::path& p) {
    LineStream s;
    EXPECT_EQ(s.open(p.string()), 0) << s.why();
    std::vector<std::string> out;
    std::string_view l;
    while (s.next(l)) out.emplace_back(l);
    return out;
}

// LineReader's lines, each cut as the stream cuts a line longer than its buffer.
std::vector<std::string> reader_lines_cut(const std::string& text) {
    std::vector<std::string> out = lines_of_text(text);
    for (std::string& l : out)
        if (l.size() > kMaxStreamLine) l.resize(kMaxStreamLine);
    return out;
}

}  // namespace

TEST(LineStream, GivesTheLinesOfTheLineReaderAcrossBufferEdges) {
    TempDir d;
    const std::size_t B = kMaxStreamLine;
    struct Case {
        const char* what;
        std::string text;
    };
    std::vector<Case> cases = {
        {"line ends", "a\r\nb\rc\nd\n\n\r\n\rx"},
        {"byte-order mark", "\xEF\xBB\xBFname\r\nx"},
        {"nothing", ""},
        {"CR LF split by the buffer's edge", std::string(B - 1, 'a') + "\r\nnext\r\n"},
        {"CR at the buffer's edge, no LF", std::string(B - 1, 'a') + "\rnext"},
        {"LF at the buffer's edge", std::string(B - 1, 'a') + "\nnext"},
        {"a line of exactly the buffer", std::string(B, 'b') + "\r\nnext"},
        {"a long line cut, CR LF after it", std::string(3 * B + 5, 'c') + "\r\nafter\n"},
        {"a long line cut, CR at a later edge", std::string(2 * B - 1, 'c') + "\r\nafter"},
        {"a long last line without an end", "x\n" + std::string(2 * B + 3, 'e')},
    };
    // Many short lines of every length around the buffer's edges.
    std::string many;
    for (int i = 0; many.size() < 3 * B; ++i) many += std::string(std::size_t(i % 97), 'k') + (i % 3 ? "\r\n" : "\n");
    cases.push_back({"many lines", many});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(d / "f", c.text);
        EXPECT_EQ(stream_lines(d / "f"), reader_lines_cut(c.text));
    }
}

TEST(LineStream, Utf16IsReadAsUtf8) {
    TempDir d;
    std::string s = "\xFF\xFE";
    for (char c : std::string("ab\r\ncd\n")) s += std::string{c, '\0'};
    write_file(d / "u", s);
    EXPECT_EQ(stream_lines(d / "u"), (std::vector<std::string>{"ab", "cd"}));
}

TEST(LineStream, RefusesAtOnceWhatIsNotARegularFileOrTooLarge) {
    TempDir d;
    ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0644), 0);
    LineStream s;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(s.open((d / "pipe").string()), EINVAL);
    EXPECT_EQ(s.why(), "not a regular file");
    EXPECT_EQ(s.open("/dev/zero"), EINVAL);
    EXPECT_EQ(s.open(d.path().string()), EISDIR);
    EXPECT_EQ(s.open((d / "missing").string()), ENOENT);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    std::string_view l;
    EXPECT_FALSE(s.next(l));
    // A sparse file beyond the limit is refused before anything is read.
    {
        std::FILE* f = std::fopen((d / "huge").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    fs::resize_file(d / "huge", kMaxTextFileBytes + 1);
    EXPECT_EQ(s.open((d / "huge").string()), EFBIG);
    EXPECT_EQ(s.why(), "larger than 512 MB");
    write_file(d / "f", std::string(1000, 'x'));
    EXPECT_EQ(s.open((d / "f").string(), 999), EFBIG);
    EXPECT_EQ(s.open((d / "f").string(), 1000), 0);
    EXPECT_EQ(s.file_size(), 1000u);
}

TEST(LineStream, RestIsTheUnreadTextAsItStands) {
    TempDir d;
    const std::string tail = "L3\r\n" + std::string(2 * kMaxStreamLine, 'z') + "\r\nL5";
    for (const char* head : {"L1\r\nL2\r\n", "L1\r\nL2\r"}) {
        SCOPED_TRACE(head);
        write_file(d / "f", head + tail);
        LineStream s;
        ASSERT_EQ(s.open((d / "f").string()), 0);
        std::string_view l;
        ASSERT_TRUE(s.next(l));
        ASSERT_TRUE(s.next(l));
        EXPECT_EQ(l, "L2");
        EXPECT_EQ(s.rest(), tail);
        EXPECT_FALSE(s.next(l));
        EXPECT_EQ(s.status(), 0);
    }
}

TEST(RegularFileStatus, SaysWhatAPathIsWithoutOpeningIt) {
    TempDir d;
    write_file(d / "f", "x");
    ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0644), 0);
    std::string why;
    EXPECT_EQ(regular_file_status((d / "f").string(), why), 0);
    EXPECT_EQ(regular_file_status((d / "pipe").string(), why), EINVAL);
    EXPECT_EQ(why, "not a regular file (a FIFO)");
    EXPECT_EQ(regular_file_status(d.path().string(), why), EISDIR);
    EXPECT_EQ(why, "not a regular file (a folder)");
    EXPECT_EQ(regular_file_status("/dev/null", why), EINVAL);
    EXPECT_EQ(why, "not a regular file (a device)");
    EXPECT_EQ(regular_file_status((d / "missing").string(), why), ENOENT);
}
