// The system's answers of system.hpp on POSIX systems (Linux).
#include "foundation/platform/system.hpp"

#include "foundation/platform/files.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Answers questions about files, the user, the clock, memory and the standard streams through
// POSIX calls, with Linux and glibc extras compiled in only where their macros exist. The
// stat-style lookups differ in how they name the file, then share one converter and give an empty
// optional when the call fails. The allocator, signal and stream functions change the state of the
// whole process. Redirecting standard output and restoring it form a pair, joined by the saved
// descriptor that the caller carries between them.
FileInfo info_of(const struct stat& st) {
    FileInfo i;
    // A link shows up only when the lookup did not follow it, since stat describes the target
    // instead.
    i.kind = S_ISREG(st.st_mode)   ? FileKind::regular
             : S_ISDIR(st.st_mode) ? FileKind::folder
             : S_ISLNK(st.st_mode) ? FileKind::link
             : S_ISFIFO(st.st_mode) ? FileKind::fifo
             : S_ISSOCK(st.st_mode) ? FileKind::socket
             : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? FileKind::device
                                   : FileKind::other;
    i.size = std::uintmax_t(st.st_size);
    i.mtime_s = std::int64_t(st.st_mtim.tv_sec);
    i.mtime_subns = std::int64_t(st.st_mtim.tv_nsec);
    i.id = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    i.links = std::uint64_t(st.st_nlink);
    i.owned = st.st_uid == ::geteuid();
    // Keeps the permission, set-ID and sticky bits and drops the file type, so 0100644 becomes
    // 0644.
    i.mode = std::uint32_t(st.st_mode & 07777);
    i.owner = std::uint32_t(st.st_uid);
    i.group = std::uint32_t(st.st_gid);
    return i;
}

}  // namespace

bool set_file_mtime(const std::string& path, std::int64_t mtime_ns) {
    std::int64_t s = mtime_ns / 1000000000, ns = mtime_ns % 1000000000;
    // Division truncates toward zero, but utimensat wants nanoseconds from 0 to 999999999. For -1
    // the split gives 0 s and -1 ns, which becomes -1 s and 999999999 ns.
    if (ns < 0) {
        --s;
        ns += 1000000000;
    }
    // The first entry is the access time, which UTIME_OMIT leaves as it is.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(s), long(ns)}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::optional<FileInfo> file_info(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return info_of(st);
}

std::optional<FileInfo> link_info(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return info_of(st);
}

std::optional<FileInfo> descriptor_info(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return info_of(st);
}

std::optional<FileInfo> entry_info(const HeldFolder& dir, const std::string& name) {
    struct stat st {};
    // The name is resolved from the open folder, so a relative name still works after the folder
    // was renamed. A link is described itself, not followed.
    if (::fstatat(dir.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return info_of(st);
}

bool path_is_missing(const std::string& path) {
    struct stat st {};
    // Only ENOENT counts as missing: a path that cannot be examined, for lack of permission say,
    // gives false. A link whose target is gone counts as missing because stat follows it.
    return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

std::string user_login_name() {
    const passwd* pw = ::getpwuid(::getuid());
    // The record belongs to the C library and a later lookup may overwrite it, so the name is
    // copied into a string. A user without an entry gives "".
    return pw && pw->pw_name ? pw->pw_name : "";
}

std::string user_home_folder() {
    const passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

std::vector<std::string> environment_entries() {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
    return out;
}

std::string user_program_folder(const char* var, std::string_view home_default) {
    std::string base;
    const char* xdg = std::getenv(var);
    // Only an absolute path is accepted; an unset, empty or relative variable falls back to HOME,
    // which must be absolute too. With HOME=/home/u and the default ".config" the result is
    // /home/u/.config/rangeguard/.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return {};
        base = std::string(home) + "/" + std::string(home_default);
    }
    if (base.back() != '/') base += '/';
    return base + "rangeguard/";
}

// Making an entry in a folder takes search permission as well as write permission.
bool folder_writable(const std::string& path) { return ::access(path.c_str(), W_OK | X_OK) == 0; }

bool file_writable(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

bool file_runnable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

void make_file_writable(const std::string& path) {
    // The mask can only be read by setting another, so it is put back at once. With a mask of 022
    // the file gets 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(path.c_str(), 0666 & ~mask);
}

std::string make_private_folder(const std::string& prefix) {
    // mkdtemp replaces the six X's in place, so it needs a string of its own to write to.
    std::string templ = prefix + "XXXXXX";
    return ::mkdtemp(templ.data()) ? templ : std::string();
}

std::tm local_time(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::tm universal_time(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
}

std::int64_t now_ns() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + std::int64_t(now.tv_nsec);
}

double process_cpu_time() {
    // Adds up the time of all threads, so it can run faster than the wall clock.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

bool page_requests_offered() {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Settled when the program is built, by the same condition that guards the request below; the
    // running kernel is not asked.
    return true;
#else
    return false;
#endif
}

void request_pages_for_writing(void* p, std::size_t n) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    (void)madvise(p, n, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)n;
#endif
}

void advise_huge_pages(void* p, std::size_t n) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const long size = ::sysconf(_SC_PAGESIZE);
    const std::uintptr_t page = size > 0 ? std::uintptr_t(size) : 4096;
    // madvise needs an aligned start, so the range shrinks to the whole pages inside it. With
    // 4096-byte pages, p = 5000 and n = 10000 give lo = 8192 and hi = 12288, one page.
    const std::uintptr_t lo = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
    const std::uintptr_t hi = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(page - 1);
    // A block holding no whole page has hi at or below lo, and the unsigned difference could wrap
    // to a huge length.
    if (hi > lo) (void)madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);
#else
    (void)p;
    (void)n;
#endif
}

// Setting these values also stops glibc from adjusting the thresholds by itself as large blocks
// are freed.
void hold_allocator_thresholds() {
#if defined(__GLIBC__)
    (void)mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    (void)mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

int64_t address_space_limit() {
    rlimit rl{};
    if (::getrlimit(RLIMIT_AS, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return -1;
    // Capped because a larger limit would turn negative in the signed result, where -1 means no
    // limit.
    return int64_t(std::min<rlim_t>(rl.rlim_cur, rlim_t(INT64_MAX)));
}

void fit_allocator_and_stacks(int32_t arenas, int64_t stack_bytes) {
#if defined(__GLIBC__)
    (void)mallopt(M_ARENA_MAX, arenas);
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) == 0) {
        // The new default serves threads created later without attributes of their own. A size
        // that pthreads refuses leaves the old default in place.
        if (pthread_attr_setstacksize(&attr, std::size_t(stack_bytes)) == 0) (void)pthread_setattr_default_np(&attr);
        pthread_attr_destroy(&attr);
    }
#else
    (void)arenas;
    (void)stack_bytes;
#endif
}

void open_closed_standard_streams() {
    // A closed standard number would go to the next file opened, and output meant for the stream
    // would land in that file. Going upward keeps the lower numbers filled.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor: fd itself, the ones below it being open.
        const int null = ::open("/dev/null", O_RDWR | O_NOCTTY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

void ignore_write_failure_signals() {
    // With these signals ignored, a write past the file size limit or to a closed pipe fails with
    // an error code instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

int send_standard_output_to_error() {
    // Text still in the buffer was meant for the old target, so it must leave before the
    // descriptor changes.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    if (saved >= 0) ::dup2(STDERR_FILENO, STDOUT_FILENO);
    return saved;
}

void restore_standard_output(int saved) {
    std::fflush(stdout);
    // A negative value means the output was never redirected, so there is nothing to put back or
    // close.
    if (saved < 0) return;
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
}

void send_standard_output_to_null() {
    const int fd = ::open("/dev/null", O_WRONLY);
    if (fd >= 0) {
        ::dup2(fd, 1);
        ::close(fd);
    }
}

void close_descriptor(int fd) { ::close(fd); }

// Unlike a plain memset, this call is not dropped by the compiler when the memory is never read
// again.
void wipe_bytes(void* p, std::size_t n) { explicit_bzero(p, n); }
