// Files and folders of files.hpp on POSIX systems (Linux).
#include "foundation/platform/files.hpp"

#include <cerrno>
#include <fstream>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int open_flags(const OpenFlags& how) {
    int f = O_CLOEXEC | O_NOCTTY;
    f |= how.access == FileAccess::read ? O_RDONLY : how.access == FileAccess::write ? O_WRONLY : O_RDWR;
    switch (how.create) {
    case FileCreate::never: break;
    case FileCreate::may: f |= O_CREAT; break;
    case FileCreate::must: f |= O_CREAT | O_EXCL; break;
    case FileCreate::truncate: f |= O_CREAT | O_TRUNC; break;
    }
    if (!how.follow_links) f |= O_NOFOLLOW;
    if (how.append) f |= O_APPEND;
    if (!how.wait) f |= O_NONBLOCK;
    return f;
}

// The process's umask, read without changing it when the system tells it.
mode_t current_umask() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            try {
                return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
            } catch (...) {
                break;
            }
        }
    }
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

int open_descriptor(const std::string& path, const OpenFlags& how) {
    return ::open(path.c_str(), open_flags(how), static_cast<mode_t>(how.mode));
}

void set_descriptor_waiting(int fd, bool wait) {
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) (void)::fcntl(fd, F_SETFL, wait ? fl & ~O_NONBLOCK : fl | O_NONBLOCK);
}

void set_descriptor_appending(int fd) {
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl | O_APPEND);
}

long long read_descriptor(int fd, void* buf, std::size_t n) { return ::read(fd, buf, n); }

long long read_descriptor_at(int fd, void* buf, std::size_t n, std::uint64_t offset) {
    return ::pread(fd, buf, n, off_t(offset));
}

long long write_descriptor(int fd, const void* buf, std::size_t n) { return ::write(fd, buf, n); }

bool sync_descriptor(int fd) { return ::fsync(fd) == 0; }

bool truncate_descriptor(int fd, std::uint64_t size) {
    return ::ftruncate(fd, off_t(size)) == 0 && ::lseek(fd, off_t(size), SEEK_SET) == off_t(size);
}

bool lock_descriptor(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

bool close_descriptor_checked(int fd) { return ::close(fd) == 0; }

std::FILE* stream_of_descriptor(int fd, const char* mode) { return ::fdopen(fd, mode); }

int descriptor_of_stream(std::FILE* f) { return ::fileno(f); }

bool give_file_mode(int fd, const FileInfo* old) {
    if (!old) return ::fchmod(fd, 0666 & ~current_umask()) == 0;
    if (::fchown(fd, uid_t(old->owner), gid_t(old->group)) != 0) {
        // Only the owner's group may be kept by a non-owner; the mode is what matters.
        (void)::fchown(fd, static_cast<uid_t>(-1), gid_t(old->group));
    }
    return ::fchmod(fd, mode_t(old->mode & 07777)) == 0;
}

void make_descriptor_private(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) ::fchmod(fd, st.st_mode & 0700);
}

bool may_write_existing(const std::string& path, const FileInfo& info) {
    return (info.mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool rename_replacing(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool open_file_may_be_replaced() { return true; }

// Where the file system cannot rename so, a second name made with link() and the first removed.
bool rename_without_replacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

void sync_folder(const std::string& dir) {
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
}

std::vector<std::string> folder_names(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    return names;
}

bool make_fifo(const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; }

bool is_absolute_path(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::optional<std::string> read_link(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    if (!S_ISLNK(st.st_mode)) {
        errno = EINVAL;
        return std::nullopt;
    }
    std::string buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0) return std::nullopt;
        if (static_cast<std::size_t>(n) < buf.size()) {
            buf.resize(static_cast<std::size_t>(n));
            return buf;
        }
        buf.resize(buf.size() * 2);
    }
}

long process_id() { return long(::getpid()); }

long thread_number() { return static_cast<long>(::syscall(SYS_gettid)); }

// The start time of process `pid` (field 22 of /proc/<pid>/stat, clock ticks after boot).
std::string process_start_mark(long pid) {
    std::string text;
    {
        std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
        if (!f) return {};
        std::getline(f, text);
    }
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return {};
    // Field 3 (the state) follows ") "; field 22 is 19 fields on.
    std::size_t at = close + 2;
    for (int field = 3; field < 22; ++field) {
        at = text.find(' ', at);
        if (at == std::string::npos) return {};
        ++at;
    }
    const std::size_t end = text.find(' ', at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

HeldFolder hold_folder(const std::string& path) {
    HeldFolder f;
    f.fd = ::open(path.c_str(), kDirFlags);
    f.path = path;
    return f;
}

HeldFolder hold_folder_in(const HeldFolder& dir, const std::string& name, bool make) {
    if (make) ::mkdirat(dir.fd, name.c_str(), 0777);
    HeldFolder f;
    f.fd = ::openat(dir.fd, name.c_str(), kDirFlags);
    f.path = dir.path + (dir.path.empty() || dir.path.back() == '/' ? "" : "/") + name + "/";
    return f;
}

void release_folder(HeldFolder& dir) {
    if (dir.fd >= 0) ::close(dir.fd);
    dir.fd = -1;
}

int open_in_folder(const HeldFolder& dir, const std::string& name, const OpenFlags& how) {
    return ::openat(dir.fd, name.c_str(), open_flags(how), static_cast<mode_t>(how.mode));
}

bool remove_in_folder(const HeldFolder& dir, const std::string& name) {
    return ::unlinkat(dir.fd, name.c_str(), 0) == 0;
}

bool rename_in_folder(const HeldFolder& dir, const std::string& from, const std::string& to) {
    return ::renameat(dir.fd, from.c_str(), dir.fd, to.c_str()) == 0;
}

namespace {

// The signals that end a run from outside.
sigset_t termination_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

// On the main thread (whose thread id is the process id): the signal's usual effect, once this
// handler returns. On any other thread: handed on to the main thread, which may be holding it back.
extern "C" void on_termination_signal(int sig) {
    const int saved = errno;
    const pid_t pid = ::getpid();
    if (static_cast<pid_t>(::syscall(SYS_gettid)) != pid) {
        ::syscall(SYS_tgkill, pid, pid, sig);
    } else {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        ::sigaction(sig, &dfl, nullptr);
        ::syscall(SYS_tgkill, pid, pid, sig);
    }
    errno = saved;
}

}  // namespace

static_assert(sizeof(sigset_t) <= 128 && alignof(sigset_t) <= 8);

TerminationHeld::TerminationHeld() {
    const sigset_t set = termination_signals();
    held_ = ::pthread_sigmask(SIG_BLOCK, &set, reinterpret_cast<sigset_t*>(before_)) == 0;
}

TerminationHeld::~TerminationHeld() {
    if (held_) ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(before_), nullptr);
}

void install_termination_signal_handlers() {
    struct sigaction sa {};
    sa.sa_handler = on_termination_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction before {};
        // A signal the program was started to ignore (nohup) stays ignored.
        if (::sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &sa, nullptr);
    }
}

StandardOutputSilenced::StandardOutputSilenced() {
    std::fflush(stdout);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    saved_ = ::fcntl(1, F_DUPFD_CLOEXEC, 0);
    if (saved_ >= 0 && ::dup2(null, 1) < 0) {
        ::close(saved_);
        saved_ = -1;
    }
    ::close(null);
}

StandardOutputSilenced::~StandardOutputSilenced() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
}
