// Reading a settings file (or its template) as lines of text, safely: only a regular file of a sane
// size is opened, nothing ever blocks (a FIFO or a device named as a settings file is refused), no
// exception leaves the reader, and the encodings Windows editors write are understood.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Largest settings file that is read: a real one holds a few kilobytes.
inline constexpr std::uintmax_t settings_file_max_bytes = std::uintmax_t(16) << 20;

// The whole file as bytes. 0 when read; otherwise an errno value: ENOENT (missing), EISDIR (a
// folder), EINVAL (not a regular file: FIFO, device, socket), EFBIG (larger than max_bytes), or the
// error of the failed open or read (EACCES, EIO...). `bytes` is empty on failure.
int read_regular_file(const std::string& path, std::uintmax_t max_bytes, std::string& bytes);

// The first max_bytes bytes of a regular file (all of a shorter one), as read_regular_file opens it:
// 0 or an errno (ENOENT, EISDIR, EINVAL for a file that is not regular, the open or read error).
int read_file_head(const std::string& path, std::size_t max_bytes, std::string& bytes);

// Splits text into lines: LF, CRLF and CR alone all end a line; a leading UTF-8 byte-order mark is
// dropped; text in UTF-16 (little- or big-endian, with its byte-order mark) becomes UTF-8 first.
// Each line is cut at max_line bytes.
std::vector<std::string> text_lines(std::string bytes, std::size_t max_line);

// read_regular_file with settings_file_max_bytes, then text_lines. 0 or the errno of the failure.
int read_settings_lines(const std::string& path, std::size_t max_line, std::vector<std::string>& lines);

// The message for a settings file that cannot be read: its name, " Error opening " (French
// " Ouverture impossible ") and the error number.
std::string settings_open_error_text(const std::string& path, int err);
