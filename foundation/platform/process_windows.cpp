// Running external programs (process.hpp) on Windows: CreateProcessW with a command line built from
// the argument vector by the documented quoting rules (those CommandLineToArgvW and the C runtime
// undo), so that every argument reaches the program as it is; no shell (cmd.exe) is ever involved.
// Standard output and error are captured through anonymous pipes.
#include "foundation/platform/process.hpp"

#include <chrono>
#include <cwchar>
#include <map>
#include <thread>

#include <windows.h>

#include "foundation/platform/windows_text.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::wstring command_line(const std::vector<std::string>& argv) { return wide(windows_command_line(argv)); }

// The child's environment block: ours, with the request's variables replacing or adding to it (names
// compared without case, as Windows does); empty when there is nothing to change.
std::wstring environment_block(const ProcessRequest& req) {
    if (req.env.empty()) return {};
    std::map<std::wstring, std::wstring, bool (*)(const std::wstring&, const std::wstring&)> vars(
        [](const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; });
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* e = block; *e; e += std::wcslen(e) + 1) {
            const std::wstring entry(e);
            const std::size_t eq = entry.find(L'=', 1);  // "=C:=C:\..." entries start with '='
            if (eq != std::wstring::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : req.env) vars[wide(name)] = wide(value);
    std::wstring out;
    for (const auto& [name, value] : vars) {
        out += name + L"=" + value;
        out += L'\0';
    }
    out += L'\0';
    return out;
}

struct Pipe {
    HANDLE rd = nullptr;
    HANDLE wr = nullptr;
    bool open() {
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        if (!CreatePipe(&rd, &wr, &sa, 0)) return false;
        SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);  // only the child's end is inherited
        return true;
    }
    void close_wr() {
        if (wr) CloseHandle(wr);
        wr = nullptr;
    }
    ~Pipe() {
        if (rd) CloseHandle(rd);
        close_wr();
    }
};

HANDLE null_device(bool write) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(L"NUL", write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                       OPEN_EXISTING, 0, nullptr);
}

// Reads what the pipe holds now, without waiting.
void read_available(Pipe& p, std::string& dst) {
    if (!p.rd) return;
    for (;;) {
        DWORD avail = 0;
        if (!PeekNamedPipe(p.rd, nullptr, 0, nullptr, &avail, nullptr) || avail == 0) return;
        char buf[4096];
        DWORD got = 0;
        if (!ReadFile(p.rd, buf, avail < sizeof buf ? avail : DWORD(sizeof buf), &got, nullptr) || got == 0) return;
        dst.append(buf, got);
    }
}

std::string error_words(DWORD e) {
    wchar_t* msg = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, e, 0, reinterpret_cast<wchar_t*>(&msg), 0, nullptr);
    std::string s = n > 0 && msg ? narrow(std::wstring(msg, n)) : "error " + std::to_string(e);
    if (msg) LocalFree(msg);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
    return s;
}

}  // namespace

ProcessResult ProcessRunner::run(const ProcessRequest& req) {
    ProcessResult r;
    if (req.argv.empty() || req.argv[0].empty()) {
        r.error = "no program given";
        return r;
    }
    Pipe outp, errp;
    HANDLE in = req.stdin_null ? null_device(false) : GetStdHandle(STD_INPUT_HANDLE);
    HANDLE discard = null_device(true);
    auto stream = [&](ProcessRequest::Stream how, Pipe& p, DWORD std_handle) -> HANDLE {
        switch (how) {
        case ProcessRequest::Stream::inherit: return GetStdHandle(std_handle);
        case ProcessRequest::Stream::discard: return discard;
        case ProcessRequest::Stream::capture: return p.open() ? p.wr : INVALID_HANDLE_VALUE;
        }
        return INVALID_HANDLE_VALUE;
    };
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = stream(req.out, outp, STD_OUTPUT_HANDLE);
    si.hStdError = stream(req.err, errp, STD_ERROR_HANDLE);
    auto close_own = [&] {
        if (req.stdin_null && in != INVALID_HANDLE_VALUE) CloseHandle(in);
        if (discard != INVALID_HANDLE_VALUE) CloseHandle(discard);
    };
    if (si.hStdOutput == INVALID_HANDLE_VALUE || si.hStdError == INVALID_HANDLE_VALUE) {
        close_own();
        r.error = "cannot make a pipe: " + error_words(GetLastError());
        return r;
    }
    std::wstring line = command_line(req.argv);
    std::wstring env = environment_block(req);
    const std::wstring dir = wide(req.workdir);
    PROCESS_INFORMATION pi{};
    const BOOL ok = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                   CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, env.empty() ? nullptr : env.data(),
                                   dir.empty() ? nullptr : dir.c_str(), &si, &pi);
    const DWORD e = GetLastError();
    close_own();
    outp.close_wr();
    errp.close_wr();
    if (!ok) {
        r.error = error_words(e);
        return r;
    }
    CloseHandle(pi.hThread);
    r.started = true;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(req.timeout_s > 0 ? req.timeout_s : 0));
    for (;;) {
        const DWORD w = WaitForSingleObject(pi.hProcess, 50);
        read_available(outp, r.out);
        read_available(errp, r.err);
        if (w == WAIT_OBJECT_0) break;
        if (w == WAIT_FAILED) {
            r.error = error_words(GetLastError());
            CloseHandle(pi.hProcess);
            return r;
        }
        if (req.timeout_s > 0 && !r.timed_out && Clock::now() >= deadline) {
            // No gentle request reaches a program without a window: it is ended, with the status a
            // program ended by SIGTERM has on POSIX systems.
            r.timed_out = true;
            TerminateProcess(pi.hProcess, 128 + 15);
        }
        if (req.idle) req.idle();
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    r.exit_status = int(code);
    return r;
}

int ProcessRunner::start(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return EINVAL;
    std::wstring line = command_line(argv);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS,
                        nullptr, nullptr, &si, &pi))
        return errno_of(GetLastError());
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 0;
}

// The document opens in the program Windows associates with its kind (explorer.exe hands it over).
int open_document(ProcessRunner& runner, const std::string& path) {
    std::string p = path;
    for (char& c : p)
        if (c == '/') c = '\\';
    return runner.start({"explorer.exe", p});
}
