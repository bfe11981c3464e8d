#include "foundation/atomic_write.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "shared/app_records.hpp"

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

// The start time of process `pid` (field 22 of /proc/<pid>/stat, clock ticks after boot); empty when
// there is no such process.
std::string process_start(long pid) {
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

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

constexpr std::string_view kTmpMark = ".rg";
constexpr std::string_view kTmpEnd = ".tmp";

// Splits a temporary's name: its writer's pid and start time; false for a name of another pattern.
bool temporary_writer(std::string_view name, long& pid, std::string& start) {
    if (name.size() < 2 || name.front() != '.' || name.size() <= kTmpEnd.size() ||
        name.substr(name.size() - kTmpEnd.size()) != kTmpEnd)
        return false;
    const std::string_view stem = name.substr(0, name.size() - kTmpEnd.size());
    const std::size_t mark = stem.rfind(kTmpMark);
    if (mark == std::string_view::npos || mark == 0) return false;
    std::string_view tail = stem.substr(mark + kTmpMark.size());
    std::string_view part[4];
    for (int k = 0; k < 4; ++k) {
        const std::size_t dash = k < 3 ? tail.find('-') : tail.size();
        if (dash == std::string_view::npos) return false;
        part[k] = tail.substr(0, dash);
        if (!all_digits(part[k])) return false;
        tail = k < 3 ? tail.substr(dash + 1) : std::string_view();
    }
    if (part[0].size() > 9) return false;
    pid = std::stol(std::string(part[0]));
    start = std::string(part[1]);
    return true;
}

// Removes, in `dir`, the temporaries of write_file_atomic whose writer is gone: regular files of this
// user only, never a link.
void remove_stale_temporaries(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d))
        if (stale_temporary(e->d_name)) stale.emplace_back(e->d_name);
    ::closedir(d);
    for (const std::string& name : stale) {
        const std::string p = dir + "/" + name;
        struct stat st {};
        if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) ::unlink(p.c_str());
    }
}

// The thread's own number, for the temporary's name.
long thread_number() { return static_cast<long>(::syscall(SYS_gettid)); }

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

bool stale_temporary(std::string_view name) {
    long pid = 0;
    std::string start;
    if (!temporary_writer(name, pid, start)) return false;
    if (pid <= 0) return true;
    const std::string now = process_start(pid);
    return now.empty() || now != start;
}

namespace {

// A temporary file beside `path` (in its folder `dir`), of the pattern stale_temporary knows, made with
// O_EXCL and mode 0600: its descriptor and name, or -1 with errno set. The first make of a process in
// a folder removes the temporaries that writers which are gone left there.
// Gives the file `from` the name `to` only while nothing holds that name (EEXIST otherwise, errno
// set); where the file system cannot rename so, a second name made with link() and the first removed.
bool put_without_replacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

int make_temporary(const std::string& dir, const std::string& name, std::string& tmpname) {
    if (account_first_visit(dir)) remove_stale_temporaries(dir);
    const std::string stem = dir + "/." + name + std::string(kTmpMark) + std::to_string(::getpid()) + "-" +
                             process_start(::getpid()) + "-" + std::to_string(thread_number()) + "-";
    int fd = -1;
    for (int n = 0; n < 100 && fd < 0; ++n) {
        tmpname = stem + std::to_string(n) + std::string(kTmpEnd);
        fd = ::open(tmpname.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    return fd;
}

// Gives the new file at `fd` the old file's mode (and owner when we may keep it), or the usual mode of
// a new file when there was none. False with errno set.
bool take_mode(int fd, bool existed, const struct stat& old) {
    if (!existed) return ::fchmod(fd, 0666 & ~current_umask()) == 0;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Only the owner's group may be kept by a non-owner; the mode is what matters.
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

std::string name_in_folder(const std::string& path) {
    const std::size_t s = path.find_last_of('/');
    return s == std::string::npos ? path : path.substr(s + 1);
}

// The start of the regular file at `path` (at most max bytes), never through a link, never waiting.
std::string head_of(const std::string& path, std::size_t max) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string head(max, '\0');
    ssize_t got = 0;
    do got = ::pread(fd, head.data(), max, 0);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    head.resize(got > 0 ? std::size_t(got) : 0);
    return head;
}

// Whether the output `as` may take the name `path`: nothing there (or a link, which is replaced), an
// empty file, or a file whose start is an output of its kind; a file the run's account holds only when
// it holds it as this output. What is no regular file is left to the writer's own refusal.
bool name_is_free_or_own(const std::string& path, const WriteAs& as) {
    struct stat st {};
    if (!as.own || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    if (!account_find(FileId{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)}).empty())
        return account_write_clash(FileId{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)}, as.use, as.flight, false).empty();
    return st.st_size == 0 || as.own(head_of(path, 512));
}

// Copies what the file at `from` holds into the descriptor `to`. False with errno set.
bool copy_into(int from, int to) {
    char buf[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!write_all(to, std::string_view(buf, std::size_t(n)))) return false;
        at += n;
    }
}

}  // namespace

int write_file_atomic(const std::string& path_in, std::string_view bytes, std::string& why, LinkPolicy links,
                      const WriteAs& as) {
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
    if (exists && as.keep_existing) {
        why = "the name holds another file";
        return EEXIST;
    }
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
        // Never over a file the run reads, nor over another of its outputs.
        const std::string clash = account_write_clash(FileId{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)}, as.use, as.flight, false);
        if (!clash.empty()) {
            why = "it is " + clash;
            return EPERM;
        }
    }

    const std::string dir = folder_of(path);
    const std::size_t s = path.find_last_of('/');
    const std::string name = s == std::string::npos ? path : path.substr(s + 1);
    const TerminationDeferred deferred;  // until the temporary file is renamed or removed
    std::string tmpname;
    const int fd = make_temporary(dir, name, tmpname);
    if (fd < 0) {
        const int e = errno;
        why = "cannot create a temporary file in " + dir + ": " + err_text(e);
        return e;
    }
    auto fail = [&](int e, const std::string& what) {
        ::close(fd);
        ::unlink(tmpname.c_str());
        why = what + ": " + err_text(e);
        return e;
    };

    // The old file's mode (and owner when we may keep it), or the usual mode of a new file.
    if (!take_mode(fd, exists, st)) return fail(errno, "cannot set the file's mode");

    if (!write_all(fd, bytes)) return fail(errno, "write failed");
    if (::fsync(fd) != 0) return fail(errno, "cannot flush the file");
    struct stat made {};
    if (::fstat(fd, &made) != 0) return fail(errno, "cannot see the file written");
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(tmpname.c_str());
        why = "write failed: " + err_text(e);
        return e;
    }
    // The target once more, just before it is replaced: it may have become an input of the run since.
    struct stat now {};
    const bool there = ::lstat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode);
    if (there) {
        const std::string clash = account_write_clash(FileId{std::uint64_t(now.st_dev), std::uint64_t(now.st_ino)}, as.use, as.flight, false);
        if (!clash.empty()) {
            ::unlink(tmpname.c_str());
            why = "it is " + clash;
            return EPERM;
        }
    }
    if (as.keep_existing ? !put_without_replacing(tmpname, path) : ::rename(tmpname.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmpname.c_str());
        why = "cannot put the file in place: " + err_text(e);
        return e;
    }
    // The file replaced is gone (unless another name holds it); the new one is what was written.
    if (there && now.st_nlink <= 1) account_forget(FileId{std::uint64_t(now.st_dev), std::uint64_t(now.st_ino)});
    // The file is new: a note of its identity is of a file gone since (its inode used again).
    account_forget(FileId{std::uint64_t(made.st_dev), std::uint64_t(made.st_ino)});
    account_note(FileId{std::uint64_t(made.st_dev), std::uint64_t(made.st_ino)}, path, as.use, as.flight);
    // The rename itself reaches the disk with the folder.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    return 0;
}

std::string backup_name(const std::string& path, int n) {
    return path + (n <= 1 ? std::string(".bak") : ".bak_" + std::to_string(n));
}

BackupWrite write_backup(const std::string& path, std::string_view bytes, FileUse use) {
    BackupWrite b;
    for (int n = 1; n <= 99; ++n) {
        const std::string name = backup_name(path, n);
        if (const std::optional<FileInfo> st = link_info(name)) {
            // A backup this run made of the file already holds it as it was before the run first
            // changed it: it is kept, and no other is made.
            if (st->kind == FileKind::regular)
                for (const AccountNote& a : account_find(st->id))
                    if (a.use == use && a.path == name) {
                        b.path = name;
                        return b;
                    }
            continue;
        }
        b.err = write_file_atomic(name, bytes, b.why, LinkPolicy::replace, WriteAs{use, {}, nullptr, true});
        if (b.err == EEXIST) continue;  // taken meanwhile by another writer
        if (b.err == 0) b.path = name;
        return b;
    }
    b.err = EEXIST;
    b.why = backup_name(path, 1) + " to " + backup_name(path, 99) + " are all taken";
    return b;
}

std::string numbered_output_name(const std::string& path, int n) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t from = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    const std::string num = "_" + std::to_string(n);
    if (dot == std::string::npos || dot <= from) return path + num;
    return path.substr(0, dot) + num + path.substr(dot);
}

std::string output_kept_text(const OutputOpen& o, FileUse use, bool fr) {
    if (o.kept.empty()) return {};
    // Every numbered name holds another file too: the output is written nowhere.
    if (o.path.empty())
        return fr ? file_use_noun(use, true) + " n'est pas écrit : " + o.kept + " et ses noms numérotés (" +
                        numbered_output_name(o.kept, 2) + " à " + numbered_output_name(o.kept, 99) +
                        ") contiennent d'autres fichiers et restent tels quels"
                  : file_use_noun(use, false) + " is not written: " + o.kept + " and its numbered names (" +
                        numbered_output_name(o.kept, 2) + " to " + numbered_output_name(o.kept, 99) +
                        ") hold other files and are kept as they were";
    return fr ? file_use_noun(use, true) + " est écrit sous le nom " + o.path + " : " + o.kept +
                    " contient un autre fichier et reste tel quel"
              : file_use_noun(use, false) + " is written as " + o.path + ": " + o.kept +
                    " holds another file and is kept as it was";
}

namespace {

// Opens the growing output at exactly `path` (see open_output_placed).
int open_output_at(const std::string& path, StreamStart start, const WriteAs& as, int& err, std::string& why,
                   bool lock = false) {
    err = 0;
    why.clear();
    if (path.empty()) {
        err = ENOENT;
        why = "no file name";
        return -1;
    }
    auto fail = [&](int e, std::string text) {
        err = e;
        why = std::move(text);
        return -1;
    };
    // A link in the file's place is replaced, never followed.
    struct stat before {};
    bool existed = ::lstat(path.c_str(), &before) == 0;
    const bool link = existed && S_ISLNK(before.st_mode);
    if (link) {
        existed = false;
    } else if (existed && !S_ISREG(before.st_mode)) {
        return fail(S_ISDIR(before.st_mode) ? EISDIR : EINVAL,
                    S_ISDIR(before.st_mode) ? "it is a folder" : "it is not a regular file");
    } else if (!existed && errno != ENOENT) {
        const int e = errno;
        return fail(e, err_text(e));
    }
    if (existed) {
        // A file nobody may write is read-only for us too, even with the power to override it.
        if ((before.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
            ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
            return fail(EACCES, "the file is read-only");
        const std::string clash = account_write_clash(FileId{std::uint64_t(before.st_dev), std::uint64_t(before.st_ino)}, as.use, as.flight, false);
        if (!clash.empty()) return fail(EPERM, "it is " + clash);
    }
    // An append to a file of one name only: written where it is.
    if (start == StreamStart::append && existed && before.st_nlink <= 1) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            const int e = errno;
            return fail(e, e == ELOOP ? std::string("the file changed while it was opened") : err_text(e));
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != before.st_dev || st.st_ino != before.st_ino ||
            st.st_nlink > 1) {
            ::close(fd);
            return fail(EAGAIN, "the file changed while it was opened");
        }
        const int fl = ::fcntl(fd, F_GETFL);
        if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
        account_note(FileId{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)}, path, as.use, as.flight);
        return fd;
    }
    // Otherwise a new file, put in the name's place at once: a fresh start, a file that was not there,
    // or an append to a file with other names (which it starts as a copy of).
    const std::string dir = folder_of(path);
    const TerminationDeferred deferred;  // until the temporary file is renamed or removed
    std::string tmpname;
    const int fd = make_temporary(dir, name_in_folder(path), tmpname);
    if (fd < 0) {
        const int e = errno;
        return fail(e, "cannot create a temporary file in " + dir + ": " + err_text(e));
    }
    auto undo = [&](int e, const std::string& what) {
        ::close(fd);
        ::unlink(tmpname.c_str());
        return fail(e, what + err_text(e));
    };
    if (!take_mode(fd, existed, before)) return undo(errno, "cannot set the file's mode: ");
    // Locked before it takes the name: another run that opens the name finds it locked.
    if (lock && ::flock(fd, LOCK_EX | LOCK_NB) != 0) return undo(errno, "cannot lock the file: ");
    if (start == StreamStart::append && existed) {
        const int from = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (from < 0) return undo(errno, "cannot read the file to append to: ");
        const bool copied = copy_into(from, fd);
        const int e = errno;
        ::close(from);
        if (!copied) return undo(e, "cannot copy the file to append to: ");
    }
    struct stat made {};
    if (::fstat(fd, &made) != 0) return undo(errno, "cannot see the file made: ");
    // The name once more, just before it is taken: it may have become a file of the run since.
    struct stat now {};
    const bool there = ::lstat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode);
    if (there) {
        const std::string clash = account_write_clash(FileId{std::uint64_t(now.st_dev), std::uint64_t(now.st_ino)}, as.use, as.flight, false);
        if (!clash.empty()) {
            ::close(fd);
            ::unlink(tmpname.c_str());
            return fail(EPERM, "it is " + clash);
        }
    }
    if (::rename(tmpname.c_str(), path.c_str()) != 0) return undo(errno, "cannot put the file in place: ");
    if (there && now.st_nlink <= 1) account_forget(FileId{std::uint64_t(now.st_dev), std::uint64_t(now.st_ino)});
    if (start == StreamStart::append) {
        const int fl = ::fcntl(fd, F_GETFL);
        if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl | O_APPEND);
    }
    account_note(FileId{std::uint64_t(made.st_dev), std::uint64_t(made.st_ino)}, path, as.use, as.flight);
    return fd;
}

}  // namespace

OutputOpen open_output_placed(const std::string& path, StreamStart start, const WriteAs& as) {
    OutputOpen o;
    o.path = path;
    if (!path.empty() && !name_is_free_or_own(path, as)) {
        // The file at the name is kept: the first numbered name that is free or the output's own.
        o.kept = path;
        o.path.clear();
        for (int n = 2; n <= 99 && o.path.empty(); ++n) {
            const std::string name = numbered_output_name(path, n);
            if (name_is_free_or_own(name, as)) o.path = name;
        }
        if (o.path.empty()) {
            o.err = EEXIST;
            o.why = "it holds another file, and so do its numbered names";
            return o;
        }
        // Said once: a name this run has written as this output already was told then.
        for (const AccountNote& n : account_find_path(o.path))
            if (n.use == as.use) o.kept.clear();
    }
    o.fd = open_output_at(o.path, start, as, o.err, o.why);
    if (o.fd < 0) o.kept.clear();
    return o;
}

OutputOpen open_locked_output(const std::string& path, const WriteAs& as) {
    OutputOpen o;
    o.path = path;
    o.fd = open_output_at(path, StreamStart::fresh, as, o.err, o.why, true);
    return o;
}

std::string gone_from_its_name(int fd, const std::string& path) {
    struct stat mine {}, named {};
    if (fd < 0 || ::fstat(fd, &mine) != 0) return {};
    if (::stat(path.c_str(), &named) == 0)
        return named.st_dev == mine.st_dev && named.st_ino == mine.st_ino ? std::string()
                                                                          : "another file took its place during the run";
    const int e = errno;
    struct stat folder {};
    const std::string dir = folder_of(path);
    if (e == ENOENT && ::stat(dir.c_str(), &folder) != 0)
        return "its folder " + dir + " was removed during the run";
    if (e == ENOENT) return "it was removed during the run";
    return "it can no longer be found: " + err_text(e);
}

int open_output(const std::string& path, StreamStart start, const WriteAs& as, int& err, std::string& why) {
    OutputOpen o = open_output_placed(path, start, as);
    err = o.err;
    why = o.why;
    return o.fd;
}

std::FILE* fopen_output(const std::string& path, StreamStart start, const WriteAs& as, int& err, std::string& why) {
    const int fd = open_output(path, start, as, err, why);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, start == StreamStart::append ? "ab" : "wb");
    if (!f) {
        err = errno;
        why = err_text(err);
        ::close(fd);
    }
    return f;
}

OutputStream::~OutputStream() { close(); }

int OutputStream::open(const std::string& path, StreamStart start, const WriteAs& as) {
    close();
    failed_ = false;
    OutputOpen o = open_output_placed(path, start, as);
    path_ = o.fd >= 0 ? o.path : path;
    why_ = o.why;
    kept_ = output_kept_text(o, as.use, cmndta001.qfr);
    fd_ = o.fd;
    return fd_ < 0 ? o.err : 0;
}

bool OutputStream::write(std::string_view bytes) {
    if (fd_ < 0 || failed_) return false;
    if (!write_all(fd_, bytes)) {
        failed_ = true;
        why_ = err_text(errno);
        return false;
    }
    return true;
}

bool OutputStream::line(std::string_view text) {
    std::string l(text);
    l += '\n';
    return write(l);
}

bool OutputStream::close() {
    if (fd_ < 0) return !failed_;
    if (::close(fd_) != 0 && !failed_) {
        failed_ = true;
        why_ = err_text(errno);
    }
    fd_ = -1;
    return !failed_;
}
