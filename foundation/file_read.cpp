/*
 * Turns files into bytes, descriptors, streams or lines, with one way in for all of them. Each
 * open goes through open_regular, which checks the opened descriptor and, for inputs, asks the
 * run's account before noting the file; the reads then go through read_some. LineReader loads a
 * whole text and walks a position through it. LineStream slides a window over the file: beg_ and
 * end_ bound the bytes not yet given, left_ counts those still to read, and two flags carry an
 * unfinished line end from one call to the next. Both convert UTF-16 before cutting lines.
 */
#include "foundation/file_read.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "foundation/platform/files.hpp"

namespace {

// Only exact multiples of 1 MiB are shown in MB, so a message never rounds a limit: 512 << 20
// gives "512 MB", 1500000 gives "1500000 bytes".
std::string size_text(std::size_t bytes) {
    if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " bytes";
}

// Appends one code point as one to four bytes, six bits in each byte after the first: U+00E9
// becomes C3 A9, U+20AC becomes E2 82 AC. Surrogates are not checked here; utf16_to_utf8 has
// replaced them before the call.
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

namespace {

// Opens path for reading when it is a regular file: non-blocking, so that a FIFO never waits for a
// writer, and refused without reading when it is not a regular file or, with `whole`, when it is
// larger than limit. Returns the descriptor (size = the bytes to read: the file's size, at most
// limit) or -1 with err and why set.
int open_regular(const std::string& path, std::size_t limit, bool whole, std::size_t& size, int& err,
                 std::string& why, FileUse use, bool input = true) {
    size = 0;
    err = 0;
    why.clear();
    OpenFlags how;
    how.wait = false;
    const int fd = open_descriptor(path, how);
    if (fd < 0) {
        err = errno;
        why = std::strerror(err);
        return -1;
    }
    // Kind and size come from the open descriptor, not from the path, so they describe the very
    // file that will be read even if the path is given to another file meanwhile.
    const std::optional<FileInfo> st = descriptor_info(fd);
    if (!st) {
        // errno is saved before the descriptor is closed, because closing may change it.
        err = errno;
        close_descriptor(fd);
        why = std::strerror(err);
        return -1;
    }
    if (st->kind != FileKind::regular) {
        close_descriptor(fd);
        why = st->kind == FileKind::folder ? "it is a folder" : "not a regular file";
        err = st->kind == FileKind::folder ? EISDIR : EINVAL;
        return -1;
    }
    if (whole && static_cast<uint64_t>(st->size) > limit) {
        close_descriptor(fd);
        why = "larger than " + size_text(limit);
        err = EFBIG;
        return -1;
    }
    // With whole the size is already within limit; without it, this clamp is what cuts a head
    // read: a 10000-byte file with limit 4096 gives 4096.
    size = static_cast<std::size_t>(std::min<uint64_t>(static_cast<uint64_t>(st->size), limit));
    if (!input) return fd;
    // The run's own report, log or trace is never taken for an input; anything else read is noted.
    const std::string own = account_read_clash(st->id, false);
    // The clash is asked for before the note is made, so a refused file leaves no note as an
    // input. size goes back to 0 because it was set above.
    if (!own.empty()) {
        close_descriptor(fd);
        size = 0;
        why = "it is " + own;
        err = EPERM;
        return -1;
    }
    account_note(st->id, path, use);
    return fd;
}

// Reads up to n bytes into p, retrying after signals; the bytes read, err set on a failure.
std::size_t read_some(int fd, char* p, std::size_t n, int& err) {
    std::size_t done = 0;
    // A read may return fewer bytes than asked, so the loop goes on until n bytes, the end of the
    // file or an error. Bytes a growing file gains beyond n are not read.
    while (done < n) {
        const long long r = read_descriptor(fd, p + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        if (r == 0) break;  // the file shrank while being read
        done += static_cast<std::size_t>(r);
    }
    return done;
}

// Reads a regular file: all of it (refused beyond limit when whole), or its first limit bytes.
int read_regular(const std::string& path, std::string& data, std::size_t limit, bool whole, std::string& why,
                 FileUse use, bool input = true) {
    data.clear();
    std::size_t size = 0;
    int err = 0;
    const int fd = open_regular(path, limit, whole, size, err, why, use, input);
    if (fd < 0) return err;
    try {
        // Caught here because the descriptor is a plain number with no owner: an exception leaving
        // this function would leave it open.
        data.resize(size);
    } catch (const std::bad_alloc&) {
        close_descriptor(fd);
        data.clear();
        why = std::strerror(ENOMEM);
        return ENOMEM;
    }
    const std::size_t done = read_some(fd, data.data(), size, err);
    close_descriptor(fd);
    // Trims the buffer to what really arrived, so a file that shrank or failed part-way leaves no
    // zero bytes at the end of data.
    data.resize(done);
    if (err != 0) why = std::strerror(err);
    return err;
}

}  // namespace

int read_regular_file(const std::string& path, std::string& data, std::size_t max_bytes, std::string& why,
                      FileUse use) {
    return read_regular(path, data, max_bytes, true, why, use);
}

int read_regular_file_head(const std::string& path, std::string& data, std::size_t max_bytes, std::string& why,
                           FileUse use) {
    return read_regular(path, data, max_bytes, false, why, use);
}

int peek_regular_file(const std::string& path, std::string& data, std::size_t max_bytes, std::string& why) {
    // The last argument, false, skips both the clash check and the note, so the FileUse passed
    // here has no effect.
    return read_regular(path, data, max_bytes, false, why, FileUse::output, false);
}

int open_input(const std::string& path, FileUse use, int& err, std::string& why) {
    std::size_t size = 0;
    // A limit of 0 without whole refuses no size; the size that comes back is 0 and is not used,
    // since the caller reads through the descriptor itself.
    const int fd = open_regular(path, 0, false, size, err, why, use);
    if (fd < 0) return -1;
    // Reads of a regular file never wait; the descriptor is handed over in blocking mode all the same.
    set_descriptor_waiting(fd, true);
    return fd;
}

std::FILE* fopen_input(const std::string& path, FileUse use, int& err, std::string& why) {
    const int fd = open_input(path, use, err, why);
    if (fd < 0) return nullptr;
    std::FILE* f = stream_of_descriptor(fd, "rb");
    if (!f) {
        err = errno;
        why = std::strerror(err);
        // No stream was made to take over the descriptor, so it is closed here, after errno has
        // been saved.
        close_descriptor(fd);
    }
    return f;
}

int regular_file_status(const std::string& path, std::string& why) {
    why.clear();
    const std::optional<FileInfo> st = file_info(path);
    if (!st) {
        const int e = errno;
        why = std::strerror(e);
        return e;
    }
    if (st->kind == FileKind::regular) return 0;
    const char* kind = st->kind == FileKind::folder   ? "a folder"
                       : st->kind == FileKind::fifo   ? "a FIFO"
                       : st->kind == FileKind::socket ? "a socket"
                       : st->kind == FileKind::device ? "a device"
                                                      : "not a file";
    why = std::string("not a regular file (") + kind + ")";
    return st->kind == FileKind::folder ? EISDIR : EINVAL;
}

namespace {

// The byte order of a text that starts as UTF-16 (with its byte-order mark, or an ASCII character
// and a zero byte): 1 little-endian, 2 big-endian, 0 not UTF-16. bom: the bytes of the mark.
int utf16_order(std::string_view t, std::size_t& bom) {
    bom = 0;
    if (t.size() < 2) return 0;
    const unsigned char b0 = static_cast<unsigned char>(t[0]), b1 = static_cast<unsigned char>(t[1]);
    if (b0 == 0xFF && b1 == 0xFE) {
        bom = 2;
        return 1;
    }
    if (b0 == 0xFE && b1 == 0xFF) {
        bom = 2;
        return 2;
    }
    // Without a mark, one ASCII character decides: 41 00 is little-endian, 00 41 big-endian. Two
    // zero bytes, or a first character beyond ASCII, count as not UTF-16 and the text stays as it
    // is.
    if (b0 != 0 && b0 < 0x80 && b1 == 0) return 1;
    if (b0 == 0 && b1 != 0 && b1 < 0x80) return 2;
    return 0;
}

}  // namespace

bool utf16_to_utf8(std::string& text) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t start = 0;
    const int order = utf16_order(text, start);
    if (order == 0) return false;
    const bool le = order == 1;
    std::string out;
    out.reserve(text.size() / 2 + 4);
    const std::size_t n = text.size();
    auto unit = [&](std::size_t i) -> uint32_t {
        return le ? (uint32_t(b(i)) | uint32_t(b(i + 1)) << 8) : (uint32_t(b(i)) << 8 | uint32_t(b(i + 1)));
    };
    // Starts after the mark, if there is one, and takes whole two-byte units; an odd last byte is
    // dropped.
    for (std::size_t i = start; i + 1 < n; i += 2) {
        uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < n) {
            const uint32_t lo = unit(i + 2);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // A pair carries ten bits in each half above 0x10000: D83D DE00 gives 0x10000 +
                // (0x3D << 10) + 0x200 = 0x1F600. The extra step of 2 passes over the low half.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            } else {
                // Only the lone high half is replaced; the unit after it is not consumed and is
                // read as a character of its own on the next turn.
                cp = 0xFFFD;
            }
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        put_utf8(out, cp);
    }
    // The text is replaced only now, since b and unit read from it during the whole loop.
    text = std::move(out);
    return true;
}

// ---------------------------------------------------------------------------------------------

int LineReader::open(const std::string& path, std::size_t max_bytes, FileUse use) {
    close();
    const int r = read_regular_file(path, data_, max_bytes, why_, use);
    // A failure that left some bytes still goes on to start(), so a caller can get a nonzero
    // result and readable lines together.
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
    // Conversion comes first, as it may replace data_ altogether; pos_ is then set in the final
    // text. A text shorter than three bytes simply fails the comparison.
    utf16_to_utf8(data_);
    pos_ = data_.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
}

void LineReader::close() {
    data_.clear();
    data_.shrink_to_fit();
    pos_ = 0;
    why_.clear();
}

// Takes the nearest line end and moves pos_ past it. With "a\r\nb" the first call gives "a" and
// moves 3 bytes, the second gives "b", the third returns false. An empty line is given as an empty
// view, but a line end closing the text adds no further line.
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

// ---------------------------------------------------------------------------------------------

namespace {
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
}

LineStream::LineStream() = default;

LineStream::~LineStream() { close(); }

// Leaves status_, why_ and id_ as they are, so the reason for a failure can still be asked for
// after closing; open_as resets them itself. The swap gives the buffer's memory back, which
// clearing alone would not do.
void LineStream::close() {
    if (fd_ >= 0) close_descriptor(fd_);
    fd_ = -1;
    std::string().swap(buf_);
    beg_ = end_ = left_ = file_size_ = 0;
    open_ = eof_ = skip_line_ = after_cr_ = false;
}

int LineStream::open(const std::string& path, std::size_t max_bytes, FileUse use) {
    return open_as(path, max_bytes, use, true);
}

int LineStream::open_unnoted(const std::string& path, std::size_t max_bytes) {
    return open_as(path, max_bytes, FileUse::input, false);
}

int LineStream::open_as(const std::string& path, std::size_t max_bytes, FileUse use, bool noted) {
    close();
    why_.clear();
    status_ = 0;
    id_ = {};
    std::size_t size = 0;
    const int fd = open_regular(path, max_bytes, true, size, status_, why_, use, noted);
    if (fd < 0) return status_;
    if (!noted) {
        // The account was told nothing, so the identity is kept for the caller to note the file
        // later.
        if (const std::optional<FileInfo> st = descriptor_info(fd)) id_ = st->id;
    }
    fd_ = fd;
    file_size_ = left_ = size;
    try {
        // A file shorter than kMaxStreamLine gets a buffer of just its size, and the first fill
        // then reads it whole.
        buf_.resize(std::min(size, kMaxStreamLine));
        fill();
        std::size_t bom = 0;
        if (utf16_order(std::string_view(buf_.data(), end_), bom) != 0) {
            // UTF-16: the whole text, converted, serves the lines.
            std::string whole(buf_, 0, end_);
            // The bytes already in the buffer are kept and the remaining left_ are read behind
            // them, since the descriptor stands after the first fill.
            whole.resize(end_ + left_);
            const std::size_t n = read_some(fd_, whole.data() + end_, left_, status_);
            whole.resize(end_ + n);
            close_descriptor(fd_);
            fd_ = -1;
            left_ = 0;
            eof_ = true;
            utf16_to_utf8(whole);
            buf_ = std::move(whole);
            beg_ = 0;
            end_ = buf_.size();
        }
    } catch (const std::bad_alloc&) { status_ = ENOMEM; }
    // An error in this first stage fails the whole open, even if some bytes were read;
    // LineReader::open keeps them instead. The code is copied first and set again along with the
    // reason.
    if (status_ != 0) {
        const int e = status_;
        close();
        why_ = std::strerror(e);
        status_ = e;
        return e;
    }
    if (std::string_view(buf_.data(), end_).substr(0, 3) == kUtf8Bom) beg_ = 3;
    open_ = true;
    return 0;
}

// Moves the bytes not yet given to the front, then reads into the space behind them. The move
// overwrites what earlier views point at, which is why a line is valid only until the next call. A
// full buffer reads nothing and returns 0 without setting eof_.
std::size_t LineStream::fill() {
    if (beg_ > 0) {
        std::memmove(buf_.data(), buf_.data() + beg_, end_ - beg_);
        end_ -= beg_;
        beg_ = 0;
    }
    const std::size_t want = std::min(buf_.size() - end_, left_);
    if (fd_ < 0 || want == 0) {
        if (left_ == 0) eof_ = true;
        return 0;
    }
    int err = 0;
    const std::size_t n = read_some(fd_, buf_.data() + end_, want, err);
    end_ += n;
    left_ = n < want ? 0 : left_ - n;  // a file that shrank, or failed, ends here
    if (err != 0) {
        status_ = err;
        why_ = std::strerror(err);
    }
    if (left_ == 0) {
        close_descriptor(fd_);
        fd_ = -1;
        eof_ = true;
    }
    return n;
}

// This work waits for the following call because the view just given points into the buffer, and a
// fill made at once would overwrite it.
void LineStream::pass_line_end() {
    while (skip_line_) {
        const char* b = buf_.data() + beg_;
        const std::size_t avail = end_ - beg_;
        const char* lf = static_cast<const char*>(std::memchr(b, '\n', avail));
        const char* cr = static_cast<const char*>(std::memchr(b, '\r', lf ? std::size_t(lf - b) : avail));
        const char* e = cr ? cr : lf;
        if (e) {
            skip_line_ = false;
            beg_ += std::size_t(e - b) + 1;
            after_cr_ = cr != nullptr;
            break;
        }
        beg_ = end_;
        // A fill that brought bytes is searched on the next turn, even if it reached the end of
        // the file; only an empty one at the end stops the search.
        if (fill() == 0 && eof_) skip_line_ = false;
    }
    if (after_cr_) {
        after_cr_ = false;
        if (beg_ == end_) fill();
        // If one fill ends with "x\r" and the next begins with "\ny", this line feed belongs to
        // the line already given; kept, it would come out as an empty line.
        if (beg_ < end_ && buf_[beg_] == '\n') ++beg_;
    }
}

bool LineStream::next(std::string_view& line) {
    if (!open_) return false;
    pass_line_end();
    // Each turn looks for a line end in the bytes held and, failing that, fills and looks again. A
    // turn that fills either gains bytes or reaches eof_, so the loop ends.
    for (;;) {
        const char* b = buf_.data() + beg_;
        const std::size_t avail = end_ - beg_;
        const char* lf = static_cast<const char*>(std::memchr(b, '\n', avail));
        const std::size_t upto = lf ? std::size_t(lf - b) : avail;
        const char* cr = static_cast<const char*>(std::memchr(b, '\r', upto));
        if (cr || lf) {
            const std::size_t len = cr ? std::size_t(cr - b) : upto;
            std::size_t step = len + 1;
            if (cr) {
                if (len + 1 < avail) {
                    if (cr[1] == '\n') step = len + 2;
                } else {
                    after_cr_ = true;  // a line feed after it comes with the next fill
                }
            }
            // The cut matters for converted UTF-16, where the buffer holds the whole text and a
            // line in it can exceed kMaxStreamLine.
            line = std::string_view(b, std::min(len, kMaxStreamLine));
            beg_ += step;
            return true;
        }
        // The last line may have no line end. After a failed read, fill() has set eof_ too, so the
        // bytes read before it are given first and status() tells the failure from a normal end.
        if (eof_) {
            if (avail == 0) return false;
            line = std::string_view(b, std::min(avail, kMaxStreamLine));
            beg_ = end_;
            return true;
        }
        if (beg_ == 0 && end_ == buf_.size()) {
            // A line longer than the buffer: its start, the rest passed over.
            line = std::string_view(b, avail);
            beg_ = end_;
            // A line of exactly kMaxStreamLine bytes also comes here when more of the file
            // follows; the next call finds its line end at once and loses nothing.
            skip_line_ = true;
            return true;
        }
        fill();
    }
}

std::string LineStream::rest() {
    std::string out;
    if (!open_) return out;
    // Must come before the copy, or the tail of a cut line, or the second half of a CR LF, would
    // open the returned text.
    pass_line_end();
    out.assign(buf_, beg_, end_ - beg_);
    beg_ = end_;
    // For converted text, or a file already read to its end, fd_ is -1 and the bytes held are all
    // there is.
    if (fd_ >= 0 && left_ > 0) {
        const std::size_t have = out.size();
        try {
            out.resize(have + left_);
        } catch (const std::bad_alloc&) {
            out.resize(have);
            status_ = ENOMEM;
            why_ = std::strerror(ENOMEM);
            return out;
        }
        int err = 0;
        const std::size_t n = read_some(fd_, out.data() + have, left_, err);
        out.resize(have + n);
        if (err != 0) {
            status_ = err;
            why_ = std::strerror(err);
        }
        close_descriptor(fd_);
        fd_ = -1;
        left_ = 0;
    }
    eof_ = true;
    return out;
}
