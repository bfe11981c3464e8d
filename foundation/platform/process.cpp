// The runner in use and the test double of process.hpp; the runs themselves are in process_posix.cpp
// and process_windows.cpp.
#include "foundation/platform/process.hpp"

// Carries the process calls that do not depend on the platform. The short forms make a temporary
// runner and pass the work to its virtual run or start; the longer forms take the caller's runner.
// An argument vector becomes one line in two ways: quoted for Windows, or joined by plain blanks
// for the recorder's log. The recorder starts nothing and only notes calls.
ProcessResult run_process(const ProcessRequest& req) { return ProcessRunner{}.run(req); }

int run_command(const std::vector<std::string>& argv, double timeout_s) {
    ProcessRunner system_runner;
    return run_command(system_runner, argv, timeout_s);
}

int run_command(ProcessRunner& runner, const std::vector<std::string>& argv, double timeout_s) {
    ProcessRequest req;
    req.argv = argv;
    req.timeout_s = timeout_s;
    const ProcessResult r = runner.run(req);
    return r.started ? r.exit_status : -1;
}

int start_process(const std::vector<std::string>& argv) { return ProcessRunner{}.start(argv); }

int open_document(const std::string& path) {
    ProcessRunner system_runner;
    return open_document(system_runner, path);
}

namespace {

// An empty argument is quoted as well, since without quotes it would vanish from the line and
// shift the arguments after it.
std::string quoted_argument(const std::string& a) {
    if (!a.empty() && a.find_first_of(" \t\n\v\"") == std::string::npos) return a;
    std::string q = "\"";
    for (std::size_t i = 0;; ++i) {
        std::size_t slashes = 0;
        while (i < a.size() && a[i] == '\\') {
            ++i;
            ++slashes;
        }
        if (i == a.size()) {
            q.append(slashes * 2, '\\');  // before the closing quote
            break;
        }
        if (a[i] == '"') {
            // One backslash before an inner quote becomes three: two stand for the backslash, the
            // third escapes the quote.
            q.append(slashes * 2 + 1, '\\');
            q += '"';
        } else {
            q.append(slashes, '\\');
            q += a[i];
        }
    }
    q += '"';
    return q;
}

}  // namespace

std::string windows_command_line(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& a : argv) {
        if (!line.empty()) line += ' ';
        line += quoted_argument(a);
    }
    return line;
}

namespace {
std::string join_argv(const std::vector<std::string>& argv) {
    std::string s;
    for (const auto& a : argv) {
        if (!s.empty()) s += ' ';
        s += a;
    }
    return s;
}
}  // namespace

ProcessResult RecordingProcessRunner::run(const ProcessRequest& req) {
    calls.push_back(join_argv(req.argv));
    requests.push_back(req);
    // Answers are used up in call order, so a test queues them in the order of the runs it
    // expects.
    if (!answers.empty()) {
        ProcessResult r = answers.front();
        answers.erase(answers.begin());
        return r;
    }
    ProcessResult r;
    r.started = true;
    r.exit_status = 0;
    return r;
}

int RecordingProcessRunner::start(const std::vector<std::string>& argv) {
    calls.push_back("start " + join_argv(argv));
    return 0;
}
