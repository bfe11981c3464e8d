// Reading whole files: a regular file of bounded size read in one go, and the one line reader every
// text format of the program goes through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Larger than any real text file the program reads (flights, plans, waypoints, polars, airspace).
inline constexpr std::size_t kMaxTextFileBytes = std::size_t{512} << 20;

// Reads the whole file at path into data, in one read into a buffer sized from the file. Only a
// regular file is read: a folder, a FIFO, a device (/dev/zero) or a socket is refused without
// waiting on it, and so is a file larger than max_bytes. Returns 0, or an errno value with why
// holding a short English reason ("not a regular file", "larger than 512 MB", the system's text).
// A read failure part-way keeps the bytes read before it in data and returns its errno.
int read_regular_file(const std::string& path, std::string& data, std::size_t max_bytes, std::string& why);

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
    int open(const std::string& path, std::size_t max_bytes = kMaxTextFileBytes);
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
