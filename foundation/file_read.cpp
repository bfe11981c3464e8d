#include "foundation/file_read.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string size_text(std::size_t bytes) {
    if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " bytes";
}

void put_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

int read_regular_file(const std::string& path, std::string& data, std::size_t max_bytes, std::string& why) {
    data.clear();
    why.clear();
    // Non-blocking, so that opening a FIFO never waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        why = std::strerror(e);
        return e;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        why = std::strerror(e);
        return e;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        why = S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file";
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > max_bytes) {
        ::close(fd);
        why = "larger than " + size_text(max_bytes);
        return EFBIG;
    }
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    data.resize(size);
    std::size_t done = 0;
    int err = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data.data() + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        if (n == 0) break;  // the file shrank while being read
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    data.resize(done);
    if (err != 0) why = std::strerror(err);
    return err;
}

bool utf16_to_utf8(std::string& text) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text.size() < 2) return false;
    bool le;
    std::size_t start = 0;
    if (b(0) == 0xFF && b(1) == 0xFE) {
        le = true;
        start = 2;
    } else if (b(0) == 0xFE && b(1) == 0xFF) {
        le = false;
        start = 2;
    } else if (b(0) != 0 && b(0) < 0x80 && b(1) == 0) {
        le = true;
    } else if (b(0) == 0 && b(1) != 0 && b(1) < 0x80) {
        le = false;
    } else {
        return false;
    }
    std::string out;
    out.reserve(text.size() / 2 + 4);
    const std::size_t n = text.size();
    auto unit = [&](std::size_t i) -> uint32_t {
        return le ? (uint32_t(b(i)) | uint32_t(b(i + 1)) << 8) : (uint32_t(b(i)) << 8 | uint32_t(b(i + 1)));
    };
    for (std::size_t i = start; i + 1 < n; i += 2) {
        uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < n) {
            const uint32_t lo = unit(i + 2);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            } else {
                cp = 0xFFFD;
            }
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        put_utf8(out, cp);
    }
    text = std::move(out);
    return true;
}

// ---------------------------------------------------------------------------------------------

int LineReader::open(const std::string& path, std::size_t max_bytes) {
    close();
    const int r = read_regular_file(path, data_, max_bytes, why_);
    if (r != 0 && data_.empty()) return r;
    start();
    return r;
}

void LineReader::open_text(std::string text) {
    close();
    data_ = std::move(text);
    start();
}

void LineReader::start() {
    utf16_to_utf8(data_);
    pos_ = data_.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
}

void LineReader::close() {
    data_.clear();
    data_.shrink_to_fit();
    pos_ = 0;
    why_.clear();
}

bool LineReader::next(std::string_view& line) {
    const std::size_t size = data_.size();
    if (pos_ >= size) return false;
    const char* const base = data_.data();
    const char* const b = base + pos_;
    const std::size_t left = size - pos_;
    const char* lf = static_cast<const char*>(std::memchr(b, '\n', left));
    const std::size_t upto = lf ? static_cast<std::size_t>(lf - b) : left;
    // A carriage return ends the line too: before the line feed, or at the end without one.
    const char* cr = static_cast<const char*>(std::memchr(b, '\r', upto));
    std::size_t len, next;
    if (cr) {
        len = static_cast<std::size_t>(cr - b);
        next = len + (len + 1 < left && cr[1] == '\n' ? 2 : 1);
    } else {
        len = upto;
        next = lf ? upto + 1 : upto;
    }
    line = std::string_view(b, len);
    pos_ += next;
    return true;
}
