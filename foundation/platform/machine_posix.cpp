// The machine of machine.hpp on Linux: sysconf, the affinity mask and the files of /proc.
#include "foundation/platform/machine.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

int32_t cores_online() { return int32_t(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN))); }

int32_t cores_usable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    return std::max(1, CPU_COUNT(&set));
}

void name_this_thread(const std::string& name) { pthread_setname_np(pthread_self(), name.c_str()); }

namespace {

// The tasks of the whole machine that are running or ready to run at this instant (the fourth field
// of /proc/loadavg, "running/total"); -1 when it cannot be read.
int32_t runnable_now_in_proc() {
    const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char buf[160];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return -1;
    buf[n] = '\0';
    const char* p = buf;
    for (int field = 0; field < 3; ++field) {
        while (*p && *p != ' ') ++p;
        while (*p == ' ') ++p;
    }
    if (*p < '0' || *p > '9') return -1;
    return int32_t(std::strtol(p, nullptr, 10));
}

// Reads the small text file `path` into buf (NUL-terminated); its length, 0 when it cannot be read.
std::size_t read_small(const char* path, char* buf, std::size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const ssize_t n = ::read(fd, buf, size - 1);
    ::close(fd);
    if (n <= 0) return 0;
    buf[n] = '\0';
    return std::size_t(n);
}

// What a task's stat line (/proc/PID/stat, /proc/PID/task/TID/stat) says of its scheduling.
struct TaskStat {
    bool runnable = false;  // running or ready to run
    bool low = false;       // at a lower priority than the caller: a higher nice value, or the idle class
    int32_t threads = 1;    // of its process (a process's line)
};

// The fields after the command's closing parenthesis: 3 state, 19 nice, 20 threads, 41 policy.
bool parse_task_stat(const char* line, int own_nice, TaskStat& t) {
    const char* p = std::strrchr(line, ')');
    if (p == nullptr || p[1] != ' ') return false;
    p += 2;
    t.runnable = *p == 'R';
    long nice = 0, threads = 1, policy = 0;
    for (int field = 3; *p != '\0' && field <= 41; ++field) {
        if (field == 19) nice = std::strtol(p, nullptr, 10);
        else if (field == 20) threads = std::strtol(p, nullptr, 10);
        else if (field == 41) policy = std::strtol(p, nullptr, 10);
        while (*p != '\0' && *p != ' ') ++p;
        while (*p == ' ') ++p;
    }
    t.low = nice > own_nice || policy == SCHED_IDLE;
    t.threads = int32_t(std::max(1L, threads));
    return true;
}

// The scheduling group of process `pid`, within which alone nice values order tasks: its cgroup of the
// CPU controller (cgroup v1's line naming "cpu", else the v2 line "0::") and, when the kernel groups
// the tasks of each session apart (autogroup), its session's group. Between groups the scheduler shares
// the cores by group, whatever the nice values inside them.
std::string scheduling_group(long pid, bool autogroup) {
    char path[64];
    char buf[4096];
    std::string group;
    std::snprintf(path, sizeof path, "/proc/%ld/cgroup", pid);
    if (read_small(path, buf, sizeof buf) != 0) {
        std::string v2;
        for (const char* l = buf; *l != '\0';) {
            const char* end = std::strchr(l, '\n');
            const std::string entry(l, end != nullptr ? std::size_t(end - l) : std::strlen(l));
            l = end != nullptr ? end + 1 : l + entry.size();
            const std::size_t c1 = entry.find(':'), c2 = c1 == std::string::npos ? c1 : entry.find(':', c1 + 1);
            if (c2 == std::string::npos) continue;
            const std::string controllers = "," + entry.substr(c1 + 1, c2 - c1 - 1) + ",";
            if (controllers.find(",cpu,") != std::string::npos) group = entry.substr(c2 + 1);
            else if (controllers == ",," && entry.compare(0, c1, "0") == 0) v2 = entry.substr(c2 + 1);
        }
        if (group.empty()) group = v2;
    }
    if (autogroup) {
        std::snprintf(path, sizeof path, "/proc/%ld/autogroup", pid);
        if (read_small(path, buf, sizeof buf) != 0) group += " " + std::string(buf, std::strcspn(buf, " \n"));
    }
    return group;
}

}  // namespace

int32_t tasks_runnable_now() { return runnable_now_in_proc(); }

std::vector<int32_t> runnable_low_priority_tasks() {
    std::vector<int32_t> found;
    errno = 0;
    const int own_nice = ::getpriority(PRIO_PROCESS, 0);  // the calling thread's on Linux
    if (errno != 0) return found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return found;
    const long self = long(::getpid());
    char path[96];
    char line[1024];
    const bool autogroup = read_small("/proc/sys/kernel/sched_autogroup_enabled", line, sizeof line) != 0 && line[0] == '1';
    const std::string own_group = scheduling_group(self, autogroup);
    while (const dirent* d = ::readdir(proc)) {
        if (d->d_name[0] < '1' || d->d_name[0] > '9') continue;
        const long pid = std::strtol(d->d_name, nullptr, 10);
        if (pid == self) continue;
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        TaskStat t;
        if (read_small(path, line, sizeof line) == 0 || !parse_task_stat(line, own_nice, t) || !t.low) continue;
        // A task of another group does not give way: its group keeps its share.
        if (scheduling_group(pid, autogroup) != own_group) continue;
        if (t.threads == 1) {
            if (t.runnable) found.push_back(int32_t(pid));
            continue;
        }
        std::snprintf(path, sizeof path, "/proc/%ld/task", pid);
        DIR* tasks = ::opendir(path);
        if (tasks == nullptr) continue;
        while (const dirent* e = ::readdir(tasks)) {
            if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
            std::snprintf(path, sizeof path, "/proc/%ld/task/%.20s/stat", pid, e->d_name);
            TaskStat u;
            if (read_small(path, line, sizeof line) != 0 && parse_task_stat(line, own_nice, u) && u.low && u.runnable)
                found.push_back(int32_t(pid));
        }
        ::closedir(tasks);
    }
    ::closedir(proc);
    return found;
}
