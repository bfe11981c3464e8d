// The operating system's answers the program needs outside this folder, in calls of our own: what a
// path is (its kind, size, time and identity, through a link or not), whether it may be written or run,
// a temporary folder, the local and universal time, and the wiping of secrets from memory. Each call
// has a POSIX implementation (system_posix.cpp) and a Windows one (system_windows.cpp), chosen when
// the program is built; no folder but this one includes a system's own header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which file a path leads to: the device (volume) that holds it and its number there. Two paths lead
// to the same file when both are equal.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t number = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

enum class FileKind { regular, folder, link, fifo, socket, device, other };

struct FileInfo {
    FileKind kind = FileKind::other;
    std::uintmax_t size = 0;
    // The last modification: whole seconds since 1970-01-01 UTC and the nanoseconds past them.
    std::int64_t mtime_s = 0;
    std::int64_t mtime_subns = 0;
    FileId id;
    std::uint64_t links = 0;  // the number of names (hard links) the file has
    bool owned = false;       // the file belongs to the user the program runs as
    std::uint32_t mode = 0;   // the permission bits (Windows: 0444 for a read-only file, else 0666)
    std::uint32_t owner = 0;  // the owning user and group (POSIX only)
    std::uint32_t group = 0;

    // The modification time in nanoseconds since 1970.
    std::int64_t mtime_ns() const { return mtime_s * 1000000000 + mtime_subns; }
};

// What `path` leads to, through symbolic links; nothing (errno set) when it cannot be looked at.
std::optional<FileInfo> file_info(const std::string& path);
// What `path` itself is: a symbolic link (or a junction) is of kind link, not followed.
std::optional<FileInfo> link_info(const std::string& path);
// True when `path` cannot be looked at because nothing is there (not for a refusal or other error).
bool path_is_missing(const std::string& path);
// Gives the file at `path` (through links) the modification time `mtime_ns` (nanoseconds since 1970,
// as far as the file system keeps them: Windows' to the 100 ns); whether it could.
bool set_file_mtime(const std::string& path, std::int64_t mtime_ns);

// The user the program runs as: the login name and the home folder ("" when the system does not tell),
// and the program's environment, one "NAME=value" text an entry (UTF-8).
std::string user_login_name();
std::string user_home_folder();
std::vector<std::string> environment_entries();

// The program's own folder among the user's folders, ending with a slash ("" when there is none): on
// POSIX systems `var`'s folder (an XDG variable holding an absolute path), else $HOME/`home_default`,
// followed by "rangeguard/"; on Windows the user's roaming application data (%APPDATA%) followed by
// "Rangeguard/", whatever the kind of file.
std::string user_program_folder(const char* var, std::string_view home_default);

// Whether the program may write in the folder `path` (make and remove files there).
bool folder_writable(const std::string& path);
// Whether the program may write the file `path`.
bool file_writable(const std::string& path);
// Whether `path` is a file the system can run.
bool file_runnable(const std::string& path);
// Gives a file of the user's own the mode a new file of the user's gets (read-write for the user);
// nothing when it cannot.
void make_file_writable(const std::string& path);

// A new folder, private to the user, whose name starts with `prefix` (a path) followed by six characters
// chosen to be new; "" when none could be made.
std::string make_private_folder(const std::string& prefix);

// The calendar time of `t` in the local time zone, and in universal time.
std::tm local_time(std::time_t t);
std::tm universal_time(std::time_t t);
// The time now, in nanoseconds since 1970-01-01 UTC.
std::int64_t now_ns();
// The processor time the program's threads have used so far, in seconds.
double process_cpu_time();

// Whether the system can be asked to give the pages of memory a program is about to write all at once
// (cheaper than a fault at the first write of each), and the request for the pages of [p, p + n).
bool page_requests_offered();
void request_pages_for_writing(void* p, std::size_t n);
// Asks the system to back the whole pages inside [p, p + n) with huge pages where it can (a large array
// written once then faults a few times instead of once per small page); nothing where it cannot.
void advise_huge_pages(void* p, std::size_t n);

// The memory allocator of a program whose threads each end their work at their own time: blocks
// given back by a thread's work return to the system past a lower threshold, and large blocks are
// mapped on their own (glibc's allocator; nothing where the allocator decides alone).
void hold_allocator_thresholds();

// The address space the process may take, in bytes (its soft limit); -1 when it has none.
int64_t address_space_limit();
// Under an address-space limit: at most `arenas` allocator arenas, and `stack_bytes` for the stack of
// each thread started from now on (glibc; nothing where the system has no such settings).
void fit_allocator_and_stacks(int32_t arenas, int64_t stack_bytes);

// Opens each of the standard streams (input, output, error) that the program was started with closed
// on the null device, so that the first file opened does not take its place.
void open_closed_standard_streams();

// Writes past a file-size limit and to a closed pipe fail (EFBIG, EPIPE) instead of ending the program
// (POSIX signals SIGXFSZ and SIGPIPE ignored; Windows has neither signal).
void ignore_write_failure_signals();

// Sends standard output to standard error until restore_standard_output is given what this returned
// (-1 when it could not: standard output stays as it was).
int send_standard_output_to_error();
void restore_standard_output(int saved);

// Sends standard output to the null device for the rest of the run.
void send_standard_output_to_null();

// Closes a file descriptor the program opened (open_input of file_read.hpp).
void close_descriptor(int fd);

// Overwrites `n` bytes at `p` with zeros in a way the compiler keeps (a secret's last copy).
void wipe_bytes(void* p, std::size_t n);
