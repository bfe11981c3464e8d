#include "settings/settings_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "foundation/messages.hpp"
#include "shared/shared_state.hpp"

namespace {

void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// UTF-16 text after its byte-order mark to UTF-8; an unpaired surrogate becomes U+FFFD, an odd last
// byte is dropped.
std::string utf16_to_utf8(const std::string& bytes, bool big_endian) {
    std::string out;
    out.reserve(bytes.size() / 2);
    auto unit = [&](std::size_t k) {
        const auto a = uint32_t(static_cast<unsigned char>(bytes[k]));
        const auto b = uint32_t(static_cast<unsigned char>(bytes[k + 1]));
        return big_endian ? (a << 8 | b) : (b << 8 | a);
    };
    for (std::size_t k = 2; k + 1 < bytes.size(); k += 2) {
        uint32_t cp = unit(k);
        if (cp >= 0xD800 && cp < 0xDC00 && k + 3 < bytes.size()) {
            const uint32_t lo = unit(k + 2);
            if (lo >= 0xDC00 && lo < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                k += 2;
            } else {
                cp = 0xFFFD;
            }
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        append_utf8(out, cp);
    }
    return out;
}

}  // namespace

namespace {

// Reads a regular file: all of it (refused beyond `limit` when `whole`), or its first `limit` bytes.
int read_regular(const std::string& path, std::uintmax_t limit, bool whole, std::string& bytes) {
    bytes.clear();
    // O_NONBLOCK: opening a FIFO for reading must not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno ? errno : EIO;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0) err = errno ? errno : EIO;
    else if (S_ISDIR(st.st_mode)) err = EISDIR;
    else if (!S_ISREG(st.st_mode)) err = EINVAL;
    else if (whole && std::uintmax_t(st.st_size) > limit) err = EFBIG;
    if (err == 0) {
        try {
            bytes.resize(std::size_t(std::min<std::uintmax_t>(std::uintmax_t(st.st_size), limit)));
        } catch (...) {
            err = ENOMEM;
        }
    }
    std::size_t got = 0;
    while (err == 0 && got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno ? errno : EIO;
        } else if (n == 0) {
            bytes.resize(got);  // the file shrank meanwhile
        } else {
            got += std::size_t(n);
        }
    }
    ::close(fd);
    if (err != 0) bytes.clear();
    return err;
}

}  // namespace

int read_regular_file(const std::string& path, std::uintmax_t max_bytes, std::string& bytes) {
    return read_regular(path, max_bytes, true, bytes);
}

int read_file_head(const std::string& path, std::size_t max_bytes, std::string& bytes) {
    return read_regular(path, max_bytes, false, bytes);
}

std::vector<std::string> text_lines(std::string bytes, std::size_t max_line) {
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') bytes = utf16_to_utf8(bytes, false);
    else if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') bytes = utf16_to_utf8(bytes, true);
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find_first_of("\r\n", start);
        const std::size_t stop = end == std::string::npos ? bytes.size() : end;
        lines.push_back(bytes.substr(start, std::min(stop - start, max_line)));
        if (end == std::string::npos) break;
        start = end + 1;
        if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
    }
    return lines;
}

int read_settings_lines(const std::string& path, std::size_t max_line, std::vector<std::string>& lines) {
    lines.clear();
    std::string bytes;
    const int err = read_regular_file(path, settings_file_max_bytes, bytes);
    if (err != 0) return err;
    try {
        lines = text_lines(std::move(bytes), max_line);
    } catch (...) {
        lines.clear();
        return ENOMEM;
    }
    return 0;
}

std::string settings_open_error_text(const std::string& path, int err) {
    return slash_safe(path) + (cmndta001.qfr ? " Ouverture impossible " : " Error opening ") + std::to_string(err);
}
