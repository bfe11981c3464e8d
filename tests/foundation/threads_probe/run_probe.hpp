// Runs the thread tests' probe program (threads_probe.cpp) in a child process and reads what it
// printed.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "reach/scoped_affinity.hpp"

extern char** environ;

namespace rg_test {

// What the probe printed, "key value" per line, and its exit status.
struct ProbeRun {
    int status = -1;
    std::map<std::string, std::string> out;
    double num(const std::string& k) const {
        const auto it = out.find(k);
        return it == out.end() ? -1.0 : std::atof(it->second.c_str());
    }
    std::string text(const std::string& k) const {
        const auto it = out.find(k);
        return it == out.end() ? std::string() : it->second;
    }
};

// In a child process of root: becomes the user nobody (uid and gid 65534). False when that cannot be
// done.
inline bool leave_root() {
    return ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0);
}

// In a child process before it runs a program: the system refuses it any further thread or process
// (RLIMIT_NPROC of 1). Root is exempt from that limit, so a child of root first becomes the user
// nobody. False when that cannot be done.
inline bool refuse_new_threads() {
    const rlimit one{1, 1};
    return leave_root() && ::setrlimit(RLIMIT_NPROC, &one) == 0;
}

// The test's environment less its OMP_ and GOMP_ variables, plus `vars`.
inline std::vector<std::string> environment_without_openmp(const std::vector<std::string>& vars) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "OMP_", 4) != 0 && std::strncmp(*e, "GOMP_", 5) != 0) env.emplace_back(*e);
    env.insert(env.end(), vars.begin(), vars.end());
    return env;
}

// The environment `env` for a process that is refused new threads: the leak checker of a sanitizer
// build, which starts a thread of its own at the exit, is turned off (other builds ignore it).
inline void without_leak_check(std::vector<std::string>& env) {
    for (std::string& e : env)
        if (e.rfind("ASAN_OPTIONS=", 0) == 0) {
            e += ":detect_leaks=0";
            return;
        }
    env.emplace_back("ASAN_OPTIONS=detect_leaks=0");
}

// The strings as an argument or environment vector for execve (valid while `v` lives).
inline std::vector<char*> exec_vector(std::vector<std::string>& v) {
    std::vector<char*> p;
    for (std::string& s : v) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

struct ProbeOptions {
    std::vector<std::string> vars;  // added to the environment
    std::vector<int> cpus;          // its CPU affinity; empty: the caller's
    std::vector<std::string> args;
    bool refuse_threads = false;    // run under refuse_new_threads()
};

// The CPU set of `cpus`, for the probe's child.
inline cpu_set_t cpu_set_of(const std::vector<int>& cpus) {
    cpu_set_t s;
    CPU_ZERO(&s);
    for (int c : cpus) CPU_SET(c, &s);
    return s;
}

// Runs the probe with the test's environment less its OMP_ and GOMP_ variables, plus the options'.
inline ProbeRun run_probe(const ProbeOptions& o) {
    std::vector<std::string> env = environment_without_openmp(o.vars);
    if (o.refuse_threads) without_leak_check(env);
    std::vector<std::string> args{RG_THREADS_PROBE};
    args.insert(args.end(), o.args.begin(), o.args.end());
    const std::vector<char*> envp = exec_vector(env), argv = exec_vector(args);
    const cpu_set_t set = cpu_set_of(o.cpus);
    int fd[2];
    ProbeRun r;
    if (::pipe2(fd, O_CLOEXEC) != 0) return r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fd[1], 1);
        if (!o.cpus.empty()) ::sched_setaffinity(0, sizeof set, &set);
        if (o.refuse_threads && !refuse_new_threads()) ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(fd[1]);
    std::string text;
    char buf[512];
    for (ssize_t k; (k = ::read(fd[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(k));
    ::close(fd[0]);
    int st = 0;
    if (pid > 0 && ::waitpid(pid, &st, 0) == pid && WIFEXITED(st)) r.status = WEXITSTATUS(st);
    std::istringstream in(text);
    for (std::string k, v; in >> k >> v;) r.out[k] = v;
    return r;
}

}  // namespace rg_test
