// Running external programs (process.hpp) on POSIX systems: posix_spawnp, pipes read with poll.
#include "foundation/platform/process.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The child's environment: ours, with the request's variables replacing or adding to it.
std::vector<std::string> child_environment(const ProcessRequest& req) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        bool replaced = false;
        for (const auto& [name, value] : req.env) {
            // The '=' must follow the name directly, so that setting HOME does not drop an
            // inherited HOMEDIR=/x.
            if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
                entry[name.size()] == '=') {
                replaced = true;
                break;
            }
        }
        if (!replaced) env.emplace_back(entry);
    }
    for (const auto& [name, value] : req.env) env.push_back(name + "=" + value);
    return env;
}

// The pointers lead into the strings of v, which must outlive the result and stay unchanged. The
// null at the end is how posix_spawnp finds the end of the list.
std::vector<char*> c_vector(const std::vector<std::string>& v) {
    std::vector<char*> out;
    out.reserve(v.size() + 1);
    for (const auto& s : v) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

// Owns both ends of a pipe; -1 marks an end that is not open, so closing twice does no harm and
// each early return releases what was opened.
struct Pipe {
    int rd = -1;
    int wr = -1;
    bool open() {
        int fds[2];
        // Close-on-exec keeps both original ends out of the started program. The copy that dup2
        // makes on descriptor 1 or 2 does not carry the flag, so the child keeps just that one.
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        rd = fds[0];
        wr = fds[1];
        return true;
    }
    void close_rd() {
        if (rd >= 0) ::close(rd);
        rd = -1;
    }
    void close_wr() {
        if (wr >= 0) ::close(wr);
        wr = -1;
    }
    ~Pipe() {
        close_rd();
        close_wr();
    }
};

// Sets the stream of descriptor fd of the child; false when a pipe cannot be made.
bool plan_stream(posix_spawn_file_actions_t* fa, int fd, ProcessRequest::Stream how, Pipe& p) {
    switch (how) {
    case ProcessRequest::Stream::inherit:
        return true;
    case ProcessRequest::Stream::discard:
        posix_spawn_file_actions_addopen(fa, fd, "/dev/null", O_WRONLY, 0);
        return true;
    case ProcessRequest::Stream::capture:
        if (!p.open()) return false;
        posix_spawn_file_actions_adddup2(fa, p.wr, fd);
        return true;
    }
    return true;
}

// Reads what is available on p into dst; closes the read end at end of file.
void read_available(Pipe& p, std::string& dst) {
    // Needs a non-blocking read end: the loop stops when read reports that nothing is left, and on
    // a blocking pipe it would hang there while the child is silent.
    if (p.rd < 0) return;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(p.rd, buf, sizeof buf);
        if (n > 0) {
            dst.append(buf, std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) p.close_rd();
        return;  // 0: end of file; -1 EAGAIN: nothing more for now
    }
}

// An exit code of 3 gives 3; a program ended by SIGKILL (9) gives 137.
int decode_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

ProcessResult ProcessRunner::run(const ProcessRequest& req) {
    ProcessResult r;
    if (req.argv.empty() || req.argv[0].empty()) {
        r.error = "no program given";
        return r;
    }
    Pipe outp, errp;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (req.stdin_null) posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (!plan_stream(&fa, 1, req.out, outp) || !plan_stream(&fa, 2, req.err, errp)) {
        posix_spawn_file_actions_destroy(&fa);
        r.error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return r;
    }
    // The child changes folder before the program is executed, so a relative argv[0] that holds a
    // '/' is found from workdir, not from our folder.
    if (!req.workdir.empty()) posix_spawn_file_actions_addchdir_np(&fa, req.workdir.c_str());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Blocked and ignored signals are passed on through exec. The child therefore starts with an
    // empty mask and default handling of the signals listed below, whatever our own process has
    // set.
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    // With a time bound the child leads a new group, so that the signals at the deadline also
    // reach the programs it started. Without one it stays in our group.
    const bool own_group = req.timeout_s > 0;
    if (own_group) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attr, 0);
    }
    posix_spawnattr_setflags(&attr, flags);
    sigset_t none, defaults;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigdefault(&attr, &defaults);

    const auto args = c_vector(req.argv);
    // Must stay a named variable, as envp points into its strings until the spawn is done.
    const auto env_strings = child_environment(req);
    const auto envp = c_vector(env_strings);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &fa, &attr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    // Our copies of the write ends have to go once the child has its own; while we held them, the
    // read ends would never report end of file.
    outp.close_wr();
    errp.close_wr();
    if (rc != 0) {
        r.error = std::strerror(rc);
        return r;
    }
    r.started = true;
    // The flag is set on our read ends only, so the child's writes still block normally when a
    // pipe is full.
    for (Pipe* p : {&outp, &errp})
        if (p->rd >= 0) ::fcntl(p->rd, F_SETFL, ::fcntl(p->rd, F_GETFL) | O_NONBLOCK);

    // With no time bound, idle call or captured stream there is nothing to do meanwhile, and one
    // blocking wait is enough.
    const bool polling = req.timeout_s > 0 || req.idle || outp.rd >= 0 || errp.rd >= 0;
    if (!polling) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        r.exit_status = decode_status(status);
        return r;
    }

    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(req.timeout_s > 0 ? req.timeout_s : 0));
    Clock::time_point kill_at{};
    // A negative pid addresses the whole process group, which exists under that number only when
    // own_group was set.
    const auto signal_child = [&](int sig) { ::kill(own_group ? -pid : pid, sig); };
    for (;;) {
        pollfd fds[2];
        nfds_t nfds = 0;
        for (Pipe* p : {&outp, &errp})
            if (p->rd >= 0) fds[nfds++] = pollfd{p->rd, POLLIN, 0};
        // Both waits are short so that the child's end, the deadline and idle are looked at
        // regularly. A pipe at end of file has been closed and is left out, since poll would
        // return for it at once and the loop would spin.
        if (nfds > 0) {
            ::poll(fds, nfds, 50);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The pipes are emptied on each turn, before the child's end: a child that fills a pipe
        // nobody reads would block in its write and never finish.
        read_available(outp, r.out);
        read_available(errp, r.err);

        int status = 0;
        const pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) {
            // The program has ended; what it wrote is in the pipes (a program it left running
            // may keep them open, so read what is there and stop).
            read_available(outp, r.out);
            read_available(errp, r.err);
            r.exit_status = decode_status(status);
            if (r.timed_out && own_group) ::kill(-pid, SIGKILL);  // leftovers of its group
            return r;
        }
        // The child's status cannot be had: started stays true and exit_status stays -1, with the
        // reason in error.
        if (w < 0 && errno != EINTR) {
            r.error = std::strerror(errno);
            return r;
        }
        const auto now = Clock::now();
        // With a bound of 2 s, SIGTERM goes out at about 2 s and SIGKILL from about 3 s on, once a
        // second until the child is collected. A child that ends on the SIGTERM gives status 143,
        // and timed_out remains set.
        if (req.timeout_s > 0 && !r.timed_out && now >= deadline) {
            r.timed_out = true;
            signal_child(SIGTERM);
            kill_at = now + std::chrono::seconds(1);
        } else if (r.timed_out && now >= kill_at) {
            signal_child(SIGKILL);
            kill_at = now + std::chrono::seconds(1);
        }
        // Runs on the calling thread between two checks, so a slow idle delays both the reading
        // and the time bound.
        if (req.idle) req.idle();
    }
}

int ProcessRunner::start(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return EINVAL;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);  // a Ctrl+C in our terminal does not close the viewer
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    const auto args = c_vector(argv);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &fa, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return rc;
    // Waiting for the child keeps it from remaining a zombie after its end. The thread takes pid
    // by value because start has returned long before a viewer is closed.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 0;
}

// A result of 0 says that xdg-open was started, not that the document was found or shown, as its
// exit status is dropped by start.
int open_document(ProcessRunner& runner, const std::string& path) { return runner.start({"xdg-open", path}); }
