// Runs a program that the kernel ends (SIGKILL) as soon as the test thread that started it ends, the
// test process's death included (a fatal X error, a crash, a kill from outside): a test that dies
// never leaves its window open on the test run's X server, where it would take the next test's input.
//
//   rg_child_of_test PARENT_PID PROGRAM [ARGUMENT...]
//
// PARENT_PID is the test process; when it has already ended, the program is not started. The
// program replaces this one (same process, same process group), so its exit status and the signals
// sent to it are those of a program started directly.
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PARENT_PID PROGRAM [ARGUMENT...]\n", argv[0]);
        return 127;
    }
    char* end = nullptr;
    const long parent = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || parent <= 1) {
        std::fprintf(stderr, "%s: not a process id: %s\n", argv[0], argv[1]);
        return 127;
    }
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
        std::fprintf(stderr, "%s: cannot tie the program to its test: %s\n", argv[0], std::strerror(errno));
        return 127;
    }
    // The test may have ended before the tie was made: its child was then given to another process.
    if (getppid() != pid_t(parent)) return 127;
    execvp(argv[2], argv + 2);
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[2], std::strerror(errno));
    return 127;
}
