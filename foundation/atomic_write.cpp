#include "foundation/atomic_write.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::string err_text(int e) { return std::strerror(e); }

std::string folder_of(const std::string& p) {
    const std::size_t s = p.find_last_of('/');
    if (s == std::string::npos) return ".";
    if (s == 0) return "/";
    return p.substr(0, s);
}

// Follows symbolic links from `path` to the file they finally name (which need not exist). False
// with errno set on a loop or an unreadable link.
bool resolve_links(std::string& path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        for (;;) {
            const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
            if (n < 0) return false;
            if (static_cast<std::size_t>(n) < buf.size()) {
                std::string target(buf.data(), static_cast<std::size_t>(n));
                if (target.empty()) {
                    errno = ENOENT;
                    return false;
                }
                path = target[0] == '/' ? target : folder_of(path) + "/" + target;
                break;
            }
            buf.resize(buf.size() * 2);
        }
    }
    errno = ELOOP;
    return false;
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

bool write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The signals that end a run from outside.
sigset_t termination_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

// Holds the termination signals back in this thread for its lifetime; a signal that came meanwhile
// takes effect when it ends.
class TerminationDeferred {
public:
    TerminationDeferred() {
        const sigset_t set = termination_signals();
        held_ = ::pthread_sigmask(SIG_BLOCK, &set, &before_) == 0;
    }
    ~TerminationDeferred() {
        if (held_) ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    TerminationDeferred(const TerminationDeferred&) = delete;
    TerminationDeferred& operator=(const TerminationDeferred&) = delete;

private:
    sigset_t before_{};
    bool held_ = false;
};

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

void install_termination_handlers() {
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

int write_file_atomic(const std::string& path_in, std::string_view bytes, std::string& why, LinkPolicy links) {
    why.clear();
    if (path_in.empty()) {
        why = "no file name";
        return ENOENT;
    }
    std::string path = path_in;
    if (links == LinkPolicy::follow && !resolve_links(path)) {
        const int e = errno;
        why = "cannot follow the link: " + err_text(e);
        return e;
    }

    // A link that is to be replaced counts as no file: the new file takes its place.
    struct stat st {};
    bool exists = ::lstat(path.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        exists = false;
        errno = ENOENT;
    }
    if (!exists && errno != ENOENT) {
        const int e = errno;
        why = err_text(e);
        return e;
    }
    if (exists) {
        if (!S_ISREG(st.st_mode)) {
            why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
            return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        }
        // A file nobody may write is read-only for us too, even with the power to override it.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            why = "the file is read-only";
            return EACCES;
        }
    }

    const std::string dir = folder_of(path);
    const std::size_t s = path.find_last_of('/');
    const std::string name = s == std::string::npos ? path : path.substr(s + 1);
    std::string tmpl = dir + "/." + name + ".XXXXXX";
    const TerminationDeferred deferred;  // until the temporary file is renamed or removed
    std::vector<char> tmp(tmpl.begin(), tmpl.end());
    tmp.push_back('\0');
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        const int e = errno;
        why = "cannot create a temporary file in " + dir + ": " + err_text(e);
        return e;
    }
    const std::string tmpname(tmp.data());
    auto fail = [&](int e, const std::string& what) {
        ::close(fd);
        ::unlink(tmpname.c_str());
        why = what + ": " + err_text(e);
        return e;
    };

    // The old file's mode (and owner when we may keep it), or the usual mode of a new file.
    if (exists) {
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Only the owner's group may be kept by a non-owner; the mode is what matters.
            (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
        }
        if (::fchmod(fd, st.st_mode & 07777) != 0) return fail(errno, "cannot set the file's mode");
    } else if (::fchmod(fd, 0666 & ~current_umask()) != 0) {
        return fail(errno, "cannot set the file's mode");
    }

    if (!write_all(fd, bytes)) return fail(errno, "write failed");
    if (::fsync(fd) != 0) return fail(errno, "cannot flush the file");
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(tmpname.c_str());
        why = "write failed: " + err_text(e);
        return e;
    }
    if (::rename(tmpname.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmpname.c_str());
        why = "cannot put the file in place: " + err_text(e);
        return e;
    }
    // The rename itself reaches the disk with the folder.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    return 0;
}
