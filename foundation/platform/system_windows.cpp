// The system's answers of system.hpp on Windows. Paths are UTF-8 texts, handed to the system's wide
// (UTF-16) calls.
#include "foundation/platform/system.hpp"

#include <cstdio>
#include <random>
#include <string_view>

#include <io.h>
#include <windows.h>

namespace {

std::wstring wide(const std::string& s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(std::size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

// 100-nanosecond ticks since 1601-01-01 UTC to nanoseconds since 1970-01-01 UTC.
std::int64_t unix_ns(const FILETIME& ft) {
    const std::int64_t ticks = std::int64_t((std::uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    return (ticks - 116444736000000000LL) * 100;
}

std::optional<FileInfo> look(const std::string& path, bool follow) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE h = CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION bh{};
    const bool ok = GetFileInformationByHandle(h, &bh) != 0;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    const bool tagged = (bh.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                        GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) != 0;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    if (!ok) return std::nullopt;
    FileInfo i;
    const bool link = !follow && tagged &&
                      (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT);
    i.kind = link                                                    ? FileKind::link
             : (bh.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::folder
             : type == FILE_TYPE_DISK                                ? FileKind::regular
                                                                     : FileKind::other;
    i.size = (std::uintmax_t(bh.nFileSizeHigh) << 32) | bh.nFileSizeLow;
    const std::int64_t ns = unix_ns(bh.ftLastWriteTime);
    i.mtime_s = ns >= 0 ? ns / 1000000000 : -((-ns + 999999999) / 1000000000);
    i.mtime_subns = ns - i.mtime_s * 1000000000;
    i.id = {bh.dwVolumeSerialNumber, (std::uint64_t(bh.nFileIndexHigh) << 32) | bh.nFileIndexLow};
    i.links = bh.nNumberOfLinks;
    i.owned = true;  // a file the user may open is treated as the user's own
    return i;
}

bool has_extension(const std::string& path, std::string_view ext) {
    if (path.size() < ext.size()) return false;
    for (std::size_t k = 0; k < ext.size(); ++k) {
        char c = path[path.size() - ext.size() + k];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != ext[k]) return false;
    }
    return true;
}

}  // namespace

std::optional<FileInfo> file_info(const std::string& path) { return look(path, true); }

std::optional<FileInfo> link_info(const std::string& path) { return look(path, false); }

bool path_is_missing(const std::string& path) {
    if (GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
}

// A folder may be written when a file can be made in it: one is made there and goes when closed.
bool folder_writable(const std::string& path) {
    const DWORD a = GetFileAttributesW(wide(path.empty() ? "." : path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
    std::random_device rd;
    const std::string probe = (path.empty() ? std::string(".") : path) + "\\.rangeguard-probe-" + std::to_string(rd());
    const HANDLE h = CreateFileW(wide(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

bool file_writable(const std::string& path) {
    const DWORD a = GetFileAttributesW(wide(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) == 0;
}

bool file_runnable(const std::string& path) {
    const DWORD a = GetFileAttributesW(wide(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    return has_extension(path, ".exe") || has_extension(path, ".com") || has_extension(path, ".bat") ||
           has_extension(path, ".cmd");
}

void make_file_writable(const std::string& path) {
    const std::wstring w = wide(path);
    const DWORD a = GetFileAttributesW(w.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesW(w.c_str(), a & ~DWORD(FILE_ATTRIBUTE_READONLY));
}

std::string make_private_folder(const std::string& prefix) {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int k = 0; k < 6; ++k) name += kChars[rd() % (sizeof kChars - 1)];
        if (CreateDirectoryW(wide(name).c_str(), nullptr)) return name;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

std::tm local_time(std::time_t t) {
    std::tm tm{};
    localtime_s(&tm, &t);
    return tm;
}

std::tm universal_time(std::time_t t) {
    std::tm tm{};
    gmtime_s(&tm, &t);
    return tm;
}

std::int64_t now_ns() {
    FILETIME ft{};
    GetSystemTimePreciseAsFileTime(&ft);
    return unix_ns(ft);
}

// Kernel and user time together, as on POSIX systems.
double process_cpu_time() {
    FILETIME created{}, ended{}, kernel{}, user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
    const auto ticks = [](const FILETIME& ft) { return (std::uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; };
    return 1e-7 * double(ticks(kernel) + ticks(user));
}

bool page_requests_offered() { return false; }

void request_pages_for_writing(void*, std::size_t) {}

void advise_huge_pages(void*, std::size_t) {}

void hold_allocator_thresholds() {}

// A Windows program started without a standard stream has no descriptor to take its place.
void open_closed_standard_streams() {}

void ignore_write_failure_signals() {}

int send_standard_output_to_error() {
    std::fflush(stdout);
    const int saved = _dup(1);
    if (saved >= 0) _dup2(2, 1);
    return saved;
}

void restore_standard_output(int saved) {
    std::fflush(stdout);
    if (saved < 0) return;
    _dup2(saved, 1);
    _close(saved);
}

void close_descriptor(int fd) { _close(fd); }

void wipe_bytes(void* p, std::size_t n) { SecureZeroMemory(p, n); }
