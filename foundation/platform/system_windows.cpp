// The system's answers of system.hpp on Windows. Paths are UTF-8 texts, handed to the system's wide
// (UTF-16) calls (windows_text.hpp).
#include "foundation/platform/system.hpp"

#include <cerrno>

#include <cstdio>
#include <cwchar>
#include <random>
#include <string_view>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "foundation/platform/files.hpp"
#include "foundation/platform/windows_text.hpp"

namespace {

// 100-nanosecond ticks since 1601-01-01 UTC to nanoseconds since 1970-01-01 UTC.
std::int64_t unix_ns(const FILETIME& ft) {
    // The high half is widened before the shift, or its bits would be lost. A count of
    // 116444736000000001 ticks comes out as 100 ns.
    const std::int64_t ticks = std::int64_t((std::uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    return (ticks - 116444736000000000LL) * 100;
}

// What the file open at `h` is; a symbolic link or a junction (opened as itself) is of kind link.
std::optional<FileInfo> info_of_handle(HANDLE h) {
    const DWORD type = GetFileType(h);
    // Pipes and consoles have no file information to query, so they return early with a fixed
    // mode, and their size, times and id keep the defaults of FileInfo.
    if (type != FILE_TYPE_DISK) {
        FileInfo i;
        i.kind = type == FILE_TYPE_PIPE ? FileKind::fifo : type == FILE_TYPE_CHAR ? FileKind::device : FileKind::other;
        i.mode = 0666;
        i.owned = true;
        return i;
    }
    BY_HANDLE_FILE_INFORMATION bh{};
    if (GetFileInformationByHandle(h, &bh) == 0) {
        set_errno_from_last_error();
        return std::nullopt;
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    // Other reparse points exist besides links, so the tag has to be read. If that query fails,
    // the entry is reported as a plain folder or file.
    const bool tagged = (bh.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                        GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) != 0;
    FileInfo i;
    const bool link = tagged && (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT);
    const bool folder = (bh.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    i.kind = link ? FileKind::link : folder ? FileKind::folder : FileKind::regular;
    i.mode = folder ? 0777 : (bh.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    i.size = (std::uintmax_t(bh.nFileSizeHigh) << 32) | bh.nFileSizeLow;
    const std::int64_t ns = unix_ns(bh.ftLastWriteTime);
    // Rounds the seconds down so that the fraction is never negative. For ns = -1 this gives -1 s,
    // and the next line leaves 999999999 ns.
    i.mtime_s = ns >= 0 ? ns / 1000000000 : -((-ns + 999999999) / 1000000000);
    i.mtime_subns = ns - i.mtime_s * 1000000000;
    // Volume serial number and file index together identify the file, in the role of device and
    // inode on POSIX.
    i.id = {bh.dwVolumeSerialNumber, (std::uint64_t(bh.nFileIndexHigh) << 32) | bh.nFileIndexLow};
    i.links = bh.nNumberOfLinks;
    i.owned = true;  // a file the user may open is treated as the user's own
    return i;
}

std::optional<FileInfo> look(const std::string& path, bool follow) {
    // CreateFileW opens a folder only with the backup flag. The reparse flag opens a link itself
    // rather than its target.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE h = CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        set_errno_from_last_error();
        return std::nullopt;
    }
    const std::optional<FileInfo> i = info_of_handle(h);
    // Keeps the reason of a failed query in errno for the caller, whatever the closing does.
    const int e = errno;
    CloseHandle(h);
    errno = e;
    return i;
}

// Only the path's ASCII letters are lowered, so `ext` must be given in lower case: "RUN.EXE"
// matches ".exe".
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

bool set_file_mtime(const std::string& path, std::int64_t mtime_ns) {
    // Asks only for the right to change attributes, and shares the file fully so that other open
    // handles with compatible sharing do not block it.
    const HANDLE h = CreateFileW(wide(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        set_errno_from_last_error();
        return false;
    }
    // Nanoseconds since 1970 to 100-nanosecond ticks since 1601 (rounded down).
    const std::int64_t q = mtime_ns / 100 - (mtime_ns % 100 < 0 ? 1 : 0);
    // Adds the distance between the two epochs. For -50 ns, q is -1 and the tick count is
    // 116444735999999999, just before 1970.
    const std::uint64_t ticks = std::uint64_t(q + 116444736000000000LL);
    FILETIME ft;
    ft.dwLowDateTime = DWORD(ticks & 0xffffffffu);
    ft.dwHighDateTime = DWORD(ticks >> 32);
    // The null arguments leave the creation and access times unchanged.
    const bool ok = SetFileTime(h, nullptr, nullptr, &ft) != 0;
    if (!ok) set_errno_from_last_error();
    const int e = errno;
    CloseHandle(h);
    errno = e;
    return ok;
}

std::optional<FileInfo> descriptor_info(int fd) {
    // The handle still belongs to the descriptor, so it must not be closed here.
    const intptr_t h = _get_osfhandle(fd);
    if (h == -1) {
        errno = EBADF;
        return std::nullopt;
    }
    return info_of_handle(reinterpret_cast<HANDLE>(h));
}

bool path_is_missing(const std::string& path) {
    if (GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD e = GetLastError();
    // The second code stands for a missing parent folder. Any other error, such as a denied
    // access, does not prove that the path is missing.
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
}

std::string user_login_name() {
    wchar_t buf[257];
    DWORD n = 257;
    // On success n counts the terminator, so "alice" gives 6 and five characters are kept.
    return GetUserNameW(buf, &n) && n > 0 ? narrow(std::wstring(buf, n - 1)) : std::string();
}

std::string user_home_folder() {
    // Called without a buffer, this returns the length needed, terminator included; the second
    // call returns the length without it. If the variable grew in between, `got` is not below n
    // and the result is empty.
    const DWORD n = GetEnvironmentVariableW(L"USERPROFILE", nullptr, 0);
    if (n == 0) return {};
    std::wstring w(n, L'\0');
    const DWORD got = GetEnvironmentVariableW(L"USERPROFILE", w.data(), n);
    w.resize(got < n ? got : 0);
    return narrow(w);
}

std::vector<std::string> environment_entries() {
    std::vector<std::string> out;
    wchar_t* block = GetEnvironmentStringsW();
    if (!block) return out;
    // The block is a run of terminated strings closed by an empty one, so each step skips the text
    // and its terminator.
    for (const wchar_t* e = block; *e; e += std::wcslen(e) + 1)
        if (*e != L'=') out.push_back(narrow(e));  // "=C:=C:\..." entries are the drives' folders
    FreeEnvironmentStringsW(block);
    return out;
}

std::string user_program_folder(const char*, std::string_view) {
    wchar_t* path = nullptr;
    std::string base;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path) == S_OK && path) base = narrow(path);
    // The buffer has to be released even when the call failed; a null pointer is accepted.
    CoTaskMemFree(path);
    if (base.empty()) return {};
    if (base.back() != '\\' && base.back() != '/') base += '/';
    return base + "Rangeguard/";
}

// A folder may be written when a file can be made in it: one is made there and goes when closed.
bool folder_writable(const std::string& path) {
    // An empty path stands for the current folder.
    const DWORD a = GetFileAttributesW(wide(path.empty() ? "." : path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
    std::random_device rd;
    const std::string probe = (path.empty() ? std::string(".") : path) + "\\.rangeguard-probe-" + std::to_string(rd());
    // CREATE_NEW fails if the name is taken, so an existing file is never opened and then deleted
    // by the close.
    const HANDLE h = CreateFileW(wide(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

bool file_writable(const std::string& path) {
    const DWORD a = GetFileAttributesW(wide(path).c_str());
    // Judges by the read-only attribute alone; access rights are not consulted.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) == 0;
}

bool file_runnable(const std::string& path) {
    const DWORD a = GetFileAttributesW(wide(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    // Windows files carry no execute bit, so the extension decides.
    return has_extension(path, ".exe") || has_extension(path, ".com") || has_extension(path, ".bat") ||
           has_extension(path, ".cmd");
}

void make_file_writable(const std::string& path) {
    const std::wstring w = wide(path);
    const DWORD a = GetFileAttributesW(w.c_str());
    // Clears this one attribute and writes the others, such as hidden, back unchanged.
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesW(w.c_str(), a & ~DWORD(FILE_ATTRIBUTE_READONLY));
}

std::string make_private_folder(const std::string& prefix) {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        // One is subtracted for the string's terminator, which must not end up in a name; 36
        // characters remain.
        for (int k = 0; k < 6; ++k) name += kChars[rd() % (sizeof kChars - 1)];
        if (CreateDirectoryW(wide(name).c_str(), nullptr)) return name;
        // Creation fails on an existing name, so a returned folder is always new. Only such a
        // clash is worth another draw, up to 100 times; any other error would recur and ends the
        // search.
        if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

std::tm local_time(std::time_t t) {
    std::tm tm{};
    // Microsoft's version takes the result first and the time second, the reverse of localtime_r.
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
    // A tick is 1e-7 s: 15000000 kernel ticks and 5000000 user ticks make 2 seconds.
    return 1e-7 * double(ticks(kernel) + ticks(user));
}

// Must stay false as long as the request below does nothing.
bool page_requests_offered() { return false; }

void request_pages_for_writing(void*, std::size_t) {}

void advise_huge_pages(void*, std::size_t) {}

void hold_allocator_thresholds() {}

// A Windows process has no address-space limit of its own (a job object's limits are not read).
int64_t address_space_limit() { return -1; }
void fit_allocator_and_stacks(int32_t, int64_t) {}

// A Windows program started without a standard stream has no descriptor to take its place.
void open_closed_standard_streams() {}

// Windows raises neither SIGPIPE nor SIGXFSZ; a failed write just returns an error.
void ignore_write_failure_signals() {}

int send_standard_output_to_error() {
    // Flushed first so that text already buffered still reaches the old target.
    std::fflush(stdout);
    const int saved = _dup(1);
    if (saved >= 0) _dup2(2, 1);
    return saved;
}

void restore_standard_output(int saved) {
    std::fflush(stdout);
    // The flush above is wanted in any case, but without a saved descriptor there is nothing to
    // restore.
    if (saved < 0) return;
    _dup2(saved, 1);
    _close(saved);
}

void send_standard_output_to_null() {
    // NUL is the Windows null device. If it cannot be opened, the output stays where it was.
    const int fd = _open("NUL", _O_WRONLY);
    if (fd >= 0) {
        _dup2(fd, 1);
        _close(fd);
    }
}

void close_descriptor(int fd) { _close(fd); }

// This call is guaranteed not to be optimised away, even when the buffer is about to be released.
void wipe_bytes(void* p, std::size_t n) { SecureZeroMemory(p, n); }
