// Reading files of outside input: a regular file of bounded size read in one go, the one line reader
// every text format of the program goes through, and the same lines read through a fixed buffer for
// the long files (flights, airspace). Only regular files are opened, without waiting on a FIFO, and a
// file is sized before anything is read or allocated.
//
// Every file the program reads is opened here, and each one opened is noted in the run's account
// (foundation/file_account.hpp) with what it is to the run (the FileUse the caller gives), so that no
// output of the run is ever written over it. A file the run wrote as its report, its log or a trace is
// refused here ("it is the report of the run (...)", EPERM): the run never reads its own outputs as
// inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "foundation/file_account.hpp"
#include "foundation/platform/system.hpp"

// Larger than any real text file the program reads (flights, plans, waypoints, polars, airspace).
inline constexpr std::size_t kMaxTextFileBytes = std::size_t{512} << 20;

// Reads the whole file at path into data, in one read into a buffer sized from the file. Only a
// regular file is read: a folder, a FIFO, a device (/dev/zero) or a socket is refused without
// waiting on it, and so is a file larger than max_bytes. Returns 0, or an errno value with why
// holding a short English reason ("not a regular file", "larger than 512 MB", the system's text).
// A read failure part-way keeps the bytes read before it in data and returns its errno; a buffer that
// cannot be allocated gives ENOMEM.
int read_regular_file(const std::string& path, std::string& data, std::size_t max_bytes, std::string& why,
                      FileUse use = FileUse::input);

// The first max_bytes bytes of a regular file (all of a shorter one), opened and refused as by
// read_regular_file; a larger file is not an error.
int read_regular_file_head(const std::string& path, std::string& data, std::size_t max_bytes, std::string& why,
                           FileUse use = FileUse::input);

// The first max_bytes bytes of a regular file the run means to replace (an earlier output of its own,
// read to tell what it is): as read_regular_file_head reads, but no input of the run: nothing is noted
// in the account, and an output of the run's own is read too.
int peek_regular_file(const std::string& path, std::string& data, std::size_t max_bytes, std::string& why);

// A regular file opened for reading (refused as by read_regular_file, whatever its size) and noted in
// the account as `use`: its descriptor, or -1 with err the errno and why the reason. For readers that
// seek in binary files (terrain grids, images).
int open_input(const std::string& path, FileUse use, int& err, std::string& why);
// The same as a stdio stream ("rb"); null with err and why set.
std::FILE* fopen_input(const std::string& path, FileUse use, int& err, std::string& why);

// Whether path names a regular file (following links), found without opening it: 0, or ENOENT and
// the other errors of stat with why the system's text, or EISDIR / EINVAL with why "not a regular
// file (a folder)", "(a FIFO)", "(a device)" or "(a socket)".
int regular_file_status(const std::string& path, std::string& why);

// Text converted for the line reader: UTF-16 (little- or big-endian, with its byte-order mark, or
// without one when the text starts with an ASCII character and a zero byte) becomes UTF-8; other
// text is returned unchanged. True when it converted.
bool utf16_to_utf8(std::string& text);

// The lines of a text held in memory: a line ends at a line feed, a carriage return, or a carriage
// return followed by a line feed; a leading UTF-8 byte-order mark is skipped and UTF-16 text is read
// as UTF-8. Lines are views into the text, valid until the next open or close.
class LineReader {
public:
    // Reads the file (see read_regular_file; max_bytes bounds it). Returns 0 or the errno; why()
    // tells the reason. On a read failure part-way the lines before it stay readable.
    int open(const std::string& path, std::size_t max_bytes = kMaxTextFileBytes, FileUse use = FileUse::input);
    int open(const std::string& path, FileUse use) { return open(path, kMaxTextFileBytes, use); }
    // Uses text as the file's content.
    void open_text(std::string text);
    void close();
    // The next line without its end characters; false at the end.
    bool next(std::string_view& line);
    // The text held (after conversion) and the position of the next line in it.
    std::size_t size() const { return data_.size(); }
    std::size_t pos() const { return pos_; }
    const std::string& why() const { return why_; }

private:
    void start();
    std::string data_;
    std::size_t pos_ = 0;
    std::string why_;
};

// The lines of a regular file read through a fixed buffer, as LineReader gives them (the same line
// ends, byte-order mark and UTF-16 rules), without holding the whole file: the file is refused as by
// read_regular_file before anything is read, and a line longer than kMaxStreamLine bytes is cut to
// its first kMaxStreamLine (the rest of it is passed over). UTF-16 text, rare, is read whole and
// converted. Lines are views into the buffer, valid until the next call.
inline constexpr std::size_t kMaxStreamLine = std::size_t{64} << 10;
class LineStream {
public:
    LineStream();
    ~LineStream();
    LineStream(const LineStream&) = delete;
    LineStream& operator=(const LineStream&) = delete;
    // Opens the file (regular, at most max_bytes). Returns 0 or the errno; why() tells the reason.
    int open(const std::string& path, std::size_t max_bytes = kMaxTextFileBytes, FileUse use = FileUse::input);
    int open(const std::string& path, FileUse use) { return open(path, kMaxTextFileBytes, use); }
    // As open, but the file is neither noted in the run's account nor refused as the run's own output:
    // a read done ahead of its turn, which notes the file itself in its turn (identity).
    int open_unnoted(const std::string& path, std::size_t max_bytes = kMaxTextFileBytes);
    // The identity (device, number) of the file opened without a note (0, 0 otherwise).
    FileId identity() const { return id_; }
    void close();
    bool is_open() const { return open_; }
    // The next line without its end characters; false at the end (or after a read failure, whose
    // reason is then in why()).
    bool next(std::string_view& line);
    // Everything after the last line given, to the end of the file, as it stands in the file (after
    // the UTF-16 conversion). The stream then stands at the end.
    std::string rest();
    // The file's size in bytes (0 when not open).
    std::size_t file_size() const { return file_size_; }
    // 0, or the errno of the failed open or of a read that failed part-way (the lines before it were
    // given); why() tells the reason.
    int status() const { return status_; }
    const std::string& why() const { return why_; }

private:
    int open_as(const std::string& path, std::size_t max_bytes, FileUse use, bool noted);
    std::size_t fill();    // more of the file behind the bytes held; the bytes added
    void pass_line_end();  // passes over the rest of a cut line, or the LF of a CR LF split by a fill
    int fd_ = -1;
    std::string buf_;                // the buffer; the whole converted text for UTF-16
    std::size_t beg_ = 0, end_ = 0;  // the bytes not yet given
    std::size_t left_ = 0;           // bytes of the file not yet read into the buffer
    std::size_t file_size_ = 0;
    int status_ = 0;
    bool open_ = false;
    bool eof_ = false;
    bool skip_line_ = false;  // the last line given was cut: the rest of it is passed over
    bool after_cr_ = false;   // the last line ended with a CR at the end of the buffer
    std::string why_;
    FileId id_;
};
