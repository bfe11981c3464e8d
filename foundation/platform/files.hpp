// Files and folders through the system, for the writers and readers outside this folder: descriptors
// opened with or without following a link, read and written, flushed, locked; names replaced or taken
// only while free; a folder held open so that its entries are reached without following a link on
// the way; the program's termination signals held back while a temporary file exists. A failed call
// returns -1 (or false, or nothing) with errno set to the reason, as the POSIX calls do, so that the
// callers' messages and statuses are the same on every system. POSIX implementation in files_posix.cpp,
// Windows in files_windows.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "foundation/platform/system.hpp"

enum class FileAccess { read, write, read_write };
enum class FileCreate {
    never,     // the file must exist
    may,       // made when missing
    must,      // made; fails (EEXIST) when the name holds anything
    truncate,  // made when missing, emptied when there
};

// How a file is opened. The descriptor is never inherited by a program started later, and a terminal
// never becomes the program's controlling one.
struct OpenFlags {
    FileAccess access = FileAccess::read;
    FileCreate create = FileCreate::never;
    bool follow_links = true;  // false: a symbolic link (or junction) at the name fails with ELOOP
    bool append = false;       // every write goes to the end
    bool wait = true;          // false: opening never waits (a FIFO, a device); see set_descriptor_waiting
    unsigned mode = 0666;      // a new file's permission bits, under the umask (POSIX only)
};

// A file read as it is: never through a link, never waiting.
inline constexpr OpenFlags kReadNoFollow{FileAccess::read, FileCreate::never, false, false, false, 0};

// A descriptor of the file at `path`, or -1 with errno set.
int open_descriptor(const std::string& path, const OpenFlags& how);
// Whether reads and writes of `fd` wait (a descriptor opened with wait false does not).
void set_descriptor_waiting(int fd, bool wait);
// Makes every later write of `fd` go to the end of the file.
void set_descriptor_appending(int fd);

// What the file open at `fd` is; nothing (errno set) when it cannot be looked at.
std::optional<FileInfo> descriptor_info(int fd);
// Reads at most `n` bytes at the current position (at `offset` for read_at): the count read, 0 at
// the end, -1 with errno set (EINTR included: the caller tries again).
long long read_descriptor(int fd, void* buf, std::size_t n);
long long read_descriptor_at(int fd, void* buf, std::size_t n, std::uint64_t offset);
// Writes at most `n` bytes: the count written, or -1 with errno set.
long long write_descriptor(int fd, const void* buf, std::size_t n);
// Writes all the bytes, again after an interruption; false with errno set (EIO when none were taken).
bool write_all_descriptor(int fd, const void* buf, std::size_t n);
// The file's content reaches the disk; false with errno set.
bool sync_descriptor(int fd);
// Cuts the file at `size` and puts the position there; false with errno set.
bool truncate_descriptor(int fd, std::uint64_t size);
// An exclusive lock on the whole file, taken at once or not at all (EWOULDBLOCK when another holds it).
bool lock_descriptor(int fd);
// Closes `fd`; false with errno set (a write that failed late).
bool close_descriptor_checked(int fd);
// A stdio stream over `fd` ("rb", "wb", "ab"), which owns it from then on; null with errno set.
std::FILE* stream_of_descriptor(int fd, const char* mode);
// The descriptor under a stdio stream.
int descriptor_of_stream(std::FILE* f);

// Gives the new file open at `fd` the permission bits (and, where the program may, the owner) of the
// file it replaces, `old`, or the usual ones of a new file (0666 under the umask) when there was none.
// False with errno set.
bool give_file_mode(int fd, const FileInfo* old);
// Takes the group's and the others' permissions off the regular file open at `fd`.
void make_descriptor_private(int fd);
// Whether the existing file `path` (`info` is what it is) may be written by this program: a file nobody
// may write (no write permission bit, the read-only attribute) is read-only even for a user with the
// power to override it.
bool may_write_existing(const std::string& path, const FileInfo& info);

// Removes the name `path` (a file or a link, never a folder); false with errno set.
bool remove_file(const std::string& path);
// Gives the file `from` the name `to`, replacing what holds it; the change reaches the disk.
bool rename_replacing(const std::string& from, const std::string& to);
// Whether a name may be replaced while its file is open: on POSIX systems; not on Windows, which
// refuses the replace while any handle to the file is open, shared for deletion or not.
bool open_file_may_be_replaced();
// Gives the file `from` the name `to` only while nothing holds that name (EEXIST otherwise).
bool rename_without_replacing(const std::string& from, const std::string& to);
// The entries of the folder `dir` made to reach the disk (a rename in it).
void sync_folder(const std::string& dir);
// The names in the folder `dir` ("." and ".." left out); empty when it cannot be read.
std::vector<std::string> folder_names(const std::string& dir);
// Makes a FIFO (a named pipe a reader waits on) at `path`, for the tests of the readers that refuse
// one; false with errno set (ENOSYS on Windows, which has none in its file system).
bool make_fifo(const std::string& path);
// Whether `path` starts at a root (POSIX "/"; Windows also "C:" and a backslash).
bool is_absolute_path(const std::string& path);
// The target a symbolic link names, as written in it; nothing (errno set) when `path` is no link.
std::optional<std::string> read_link(const std::string& path);

// The program's process number, the calling thread's number, and a mark of the start of process
// `pid` that differs between two processes that had the same number ("" when no such process runs).
long process_id();
long thread_number();
std::string process_start_mark(long pid);

// A folder held open: its entries are reached by their names in it, never through a link in the path
// that led to it.
struct HeldFolder {
    int fd = -1;       // POSIX: the folder's descriptor
    std::string path;  // the folder's path, ending with a slash
    bool open() const { return fd >= 0; }
};
// The folder `path` held, not through a symbolic link at its last name; fd -1 with errno set.
HeldFolder hold_folder(const std::string& path);
// The folder `name` inside `dir` (made first with `make`), not through a link; fd -1 with errno set.
HeldFolder hold_folder_in(const HeldFolder& dir, const std::string& name, bool make);
void release_folder(HeldFolder& dir);
// The entry `name` of a held folder, opened, looked at (not through a link), removed, renamed.
int open_in_folder(const HeldFolder& dir, const std::string& name, const OpenFlags& how);
std::optional<FileInfo> entry_info(const HeldFolder& dir, const std::string& name);
bool remove_in_folder(const HeldFolder& dir, const std::string& name);
bool rename_in_folder(const HeldFolder& dir, const std::string& from, const std::string& to);

// Holds the termination requests from outside (POSIX: SIGTERM, SIGINT, SIGHUP; Windows: the console's
// Ctrl+C, Ctrl+Break and close) back in this thread for its lifetime; one that came meanwhile takes
// effect when it ends.
class TerminationHeld {
public:
    TerminationHeld();
    ~TerminationHeld();
    TerminationHeld(const TerminationHeld&) = delete;
    TerminationHeld& operator=(const TerminationHeld&) = delete;

private:
    alignas(8) unsigned char before_[128] = {};
    bool held_ = false;
};
// Makes the termination requests wait for a thread that holds them back (a request the program was
// started to ignore stays ignored).
void install_termination_signal_handlers();

// For its lifetime, what the program writes on its standard output (descriptor 1, stdio's stdout
// included) goes nowhere; the output it had is given back when it ends. For a tool that calls a
// routine whose console trace it does not show.
class StandardOutputSilenced {
public:
    StandardOutputSilenced();
    ~StandardOutputSilenced();
    StandardOutputSilenced(const StandardOutputSilenced&) = delete;
    StandardOutputSilenced& operator=(const StandardOutputSilenced&) = delete;

private:
    int saved_ = -1;  // the output it had (-1: it could not be kept, and nothing was changed)
};
