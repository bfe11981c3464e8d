// Reading a settings file (or its template) as lines of text, safely: only a regular file of a sane
// size is opened, nothing ever blocks (a FIFO or a device named as a settings file is refused), no
// exception leaves the reader, and the encodings Windows editors write are understood.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/file_account.hpp"
#include "foundation/settings_text.hpp"

// Largest settings file that is read: a real one holds a few kilobytes.
inline constexpr std::uintmax_t settings_file_max_bytes = std::uintmax_t(16) << 20;

// The whole file as bytes. 0 when read; otherwise an errno value: ENOENT (missing), EISDIR (a
// folder), EINVAL (not a regular file: FIFO, device, socket), EFBIG (larger than max_bytes), or the
// error of the failed open or read (EACCES, EIO...). `bytes` is empty on failure.
// `use`: what the file is to the run, for its account (foundation/file_account.hpp).
int read_regular_file(const std::string& path, std::uintmax_t max_bytes, std::string& bytes,
                      FileUse use = FileUse::input);

// The first max_bytes bytes of a regular file (all of a shorter one), as read_regular_file opens it:
// 0 or an errno (ENOENT, EISDIR, EINVAL for a file that is not regular, the open or read error).
int read_file_head(const std::string& path, std::size_t max_bytes, std::string& bytes, FileUse use = FileUse::input);

// Splits text into lines as split_settings_text does (foundation/settings_text.hpp): LF, CRLF and CR
// alone all end a line; a leading UTF-8 byte-order mark is dropped; UTF-16 text is read as UTF-8.
// Each line is cut at max_line bytes.
std::vector<std::string> text_lines(std::string bytes, std::size_t max_line);

// read_regular_file with settings_file_max_bytes, then split_settings_text: the lines whole, each
// with its own bytes; the file is noted in the run's account as `use`. 0 or the errno of the failure
// (the text is then empty).
int read_settings_text(const std::string& path, SettingsText& text, FileUse use = FileUse::input);
// read_settings_text, then each line's text cut at max_line bytes. 0 or the errno of the failure.
int read_settings_lines(const std::string& path, std::size_t max_line, std::vector<std::string>& lines,
                        FileUse use = FileUse::input);

// Why a file could not be read or written, in words (French with French messages): "it is a folder,
// not a file", "it is not a regular file (a FIFO, a device or a socket)", "it is larger than 16 MB: it
// is no settings file", "permission denied", ...; the system's text for other errors.
std::string file_error_reason(int err);

// The message for a settings file that cannot be read: its name, " Error opening: " (French
// " Ouverture impossible : ") and the reason in words.
std::string settings_open_error_text(const std::string& path, int err);
// The same for a settings file that cannot be written (" Error writing: ", " Ecriture impossible : ").
std::string settings_write_error_text(const std::string& path, int err);
