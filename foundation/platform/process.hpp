// Running external programs (the setup programs, zenity, the document viewer).
// A program is always started from an argument vector: no shell ever sees a file name or a message,
// so blanks, quotes, ";" or "$( )" in an argument reach the program as they are.
// The system's runner is a ProcessRunner value (it holds nothing); a caller that a test must watch takes
// a ProcessRunner& (tests hand RecordingProcessRunner), the others run through the system's.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct ProcessRequest {
    enum class Stream { inherit, discard, capture };

    std::vector<std::string> argv;  // argv[0] is looked up on PATH when it holds no '/'
    std::string workdir;            // empty: the current folder
    Stream out = Stream::inherit;   // standard output
    Stream err = Stream::inherit;   // standard error
    bool stdin_null = true;         // standard input from /dev/null (a child never waits on the terminal)
    double timeout_s = 0;           // > 0: the program is ended (TERM, then KILL) after that many seconds
    std::vector<std::pair<std::string, std::string>> env;  // variables set for the child only
    std::function<void()> idle;     // when set, called about every 50 ms while waiting
};

struct ProcessResult {
    bool started = false;    // false: the program could not be started (not found, not executable)
    int exit_status = -1;    // its exit code; 128 + signal number when a signal ended it; -1 not started
    bool timed_out = false;  // ended by the time bound
    std::string out;         // captured standard output
    std::string err;         // captured standard error
    std::string error;       // why it did not start
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Runs the program and waits for its end.
    virtual ProcessResult run(const ProcessRequest& req);
    // Starts the program and returns at once (its end is collected in the background).
    // 0 when started, otherwise the error number of the failed start.
    virtual int start(const std::vector<std::string>& argv);
};

// Runs through the system's runner.
ProcessResult run_process(const ProcessRequest& req);
// Runs argv (through `runner`, else the system's), waits, and returns its exit status, or -1 when it
// could not be started.
int run_command(const std::vector<std::string>& argv, double timeout_s = 0);
int run_command(ProcessRunner& runner, const std::vector<std::string>& argv, double timeout_s = 0);
// Starts argv without waiting: 0 when started, otherwise an error number.
int start_process(const std::vector<std::string>& argv);
// Opens a document (the manual) with the desktop's viewer (xdg-open; explorer.exe on Windows), without
// waiting, through `runner`, else the system's.
int open_document(const std::string& path);
int open_document(ProcessRunner& runner, const std::string& path);

// The command line of a Windows program that gives it `argv` as its arguments (CreateProcessW takes one
// line; the program's C runtime, like CommandLineToArgvW, splits it again): an argument without blank,
// tab or quote as it is, any other in quotes, with a backslash before each quote inside and the
// backslashes that come before a quote doubled.
std::string windows_command_line(const std::vector<std::string>& argv);

// Test double: records each argv (joined by blanks, one line per call, "start " in front of the
// programs started without waiting) and answers from a queue of results (default: exit status 0).
class RecordingProcessRunner : public ProcessRunner {
public:
    std::vector<std::string> calls;
    std::vector<ProcessRequest> requests;
    std::vector<ProcessResult> answers;  // taken from the front; when empty, started with status 0
    ProcessResult run(const ProcessRequest& req) override;
    int start(const std::vector<std::string>& argv) override;
};
