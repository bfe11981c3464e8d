// Files and folders of files.hpp on Windows: CreateFileW handles under the C runtime's descriptors
// (_open_osfhandle), shared for reading, writing and deleting so that a file open here can still be
// renamed over or removed, as on POSIX systems. A symbolic link or a junction is never followed where
// POSIX would not follow one (FILE_FLAG_OPEN_REPARSE_POINT), and a hard link is told by its count of
// names (nNumberOfLinks), so the rule that nothing is written through a link holds alike.
#include "foundation/platform/files.hpp"

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "foundation/platform/windows_text.hpp"

namespace {

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A path in the system's form: backslashes, for the calls that take no slash (FindFirstFileW).
std::string with_backslashes(std::string p) {
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

bool is_link(const std::optional<FileInfo>& i) { return i && i->kind == FileKind::link; }

}  // namespace

int open_descriptor(const std::string& path, const OpenFlags& how) {
    // Not through a link: a link at the name is refused, and one planted meanwhile is opened as itself
    // and refused too.
    if (!how.follow_links && is_link(link_info(path))) {
        errno = how.create == FileCreate::must ? EEXIST : ELOOP;
        return -1;
    }
    // Every handle may be asked what file it holds (descriptor_info): a handle for writing only is
    // given the right to read the file's attributes too, or its volume is not told (Wine gives 0)
    // and the file seems another than the one at its name.
    const DWORD access = how.access == FileAccess::read    ? GENERIC_READ
                         : how.access == FileAccess::write ? GENERIC_WRITE | FILE_READ_ATTRIBUTES
                                                           : GENERIC_READ | GENERIC_WRITE;
    const DWORD disposition = how.create == FileCreate::never      ? OPEN_EXISTING
                              : how.create == FileCreate::may      ? OPEN_ALWAYS
                              : how.create == FileCreate::must     ? CREATE_NEW
                                                                   : OPEN_ALWAYS;
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (!how.follow_links) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    // A folder opened for reading is opened (and told to be a folder by descriptor_info), as on POSIX.
    if (how.access == FileAccess::read) flags |= FILE_FLAG_BACKUP_SEMANTICS;
    const HANDLE h = CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, disposition, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        const DWORD a = GetFileAttributesW(wide(path).c_str());
        errno = e == ERROR_ACCESS_DENIED && a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0
                    ? EISDIR
                    : errno_of(e);
        return -1;
    }
    if (!how.follow_links) {
        BY_HANDLE_FILE_INFORMATION bh{};
        if (GetFileInformationByHandle(h, &bh) != 0 && (bh.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            CloseHandle(h);
            errno = ELOOP;
            return -1;
        }
    }
    if (how.create == FileCreate::truncate && (SetFilePointer(h, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
                                               !SetEndOfFile(h))) {
        set_errno_from_last_error();
        CloseHandle(h);
        return -1;
    }
    int crt = _O_BINARY | _O_NOINHERIT;
    if (how.access == FileAccess::read) crt |= _O_RDONLY;
    if (how.append) crt |= _O_APPEND;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), crt);
    if (fd < 0) {
        CloseHandle(h);
        errno = EMFILE;
    }
    return fd;
}

// Reads and writes of a disk file never wait for another program.
void set_descriptor_waiting(int, bool) {}

// The C runtime fixes the appending mode when the descriptor is made; a file put in place after a copy
// of its earlier content is written at its end, where the copy left the position.
void set_descriptor_appending(int fd) { (void)_lseeki64(fd, 0, SEEK_END); }

long long read_descriptor(int fd, void* buf, std::size_t n) {
    return _read(fd, buf, unsigned(n > unsigned(INT_MAX) ? unsigned(INT_MAX) : n));
}

// At `offset` without moving the descriptor's position, as pread does.
long long read_descriptor_at(int fd, void* buf, std::size_t n, std::uint64_t offset) {
    const long long at = _lseeki64(fd, 0, SEEK_CUR);
    if (at < 0 || _lseeki64(fd, (long long)offset, SEEK_SET) < 0) return -1;
    const long long got = read_descriptor(fd, buf, n);
    const int e = errno;
    (void)_lseeki64(fd, at, SEEK_SET);
    errno = e;
    return got;
}

long long write_descriptor(int fd, const void* buf, std::size_t n) {
    return _write(fd, buf, unsigned(n > unsigned(INT_MAX) ? unsigned(INT_MAX) : n));
}

bool sync_descriptor(int fd) {
    if (FlushFileBuffers(handle_of(fd))) return true;
    set_errno_from_last_error();
    return false;
}

bool truncate_descriptor(int fd, std::uint64_t size) {
    return _chsize_s(fd, (long long)size) == 0 && _lseeki64(fd, (long long)size, SEEK_SET) == (long long)size;
}

// LockFileEx on the whole file; on Windows the lock also keeps other programs from writing the file.
bool lock_descriptor(int fd) {
    OVERLAPPED ov{};
    if (LockFileEx(handle_of(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &ov))
        return true;
    const DWORD e = GetLastError();
    errno = e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING ? EWOULDBLOCK : errno_of(e);
    return false;
}

bool close_descriptor_checked(int fd) { return _close(fd) == 0; }

std::FILE* stream_of_descriptor(int fd, const char* mode) { return _fdopen(fd, mode); }

int descriptor_of_stream(std::FILE* f) { return _fileno(f); }

// A file's permissions are its folder's (the user's own): only the read-only attribute is kept, and a
// read-only file is never replaced (may_write_existing).
bool give_file_mode(int, const FileInfo*) { return true; }

void make_descriptor_private(int) {}

bool may_write_existing(const std::string&, const FileInfo& info) { return (info.mode & 0222) != 0; }

// As unlink: a read-only file goes too (its folder decides), and a link to a folder (a directory
// symbolic link, a junction) is removed as the link it is.
bool remove_file(const std::string& path) {
    const std::wstring w = wide(path);
    if (DeleteFileW(w.c_str())) return true;
    DWORD e = GetLastError();
    const DWORD a = GetFileAttributesW(w.c_str());
    if (e == ERROR_ACCESS_DENIED && a != INVALID_FILE_ATTRIBUTES) {
        if ((a & FILE_ATTRIBUTE_DIRECTORY) != 0 && (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            if (RemoveDirectoryW(w.c_str())) return true;
            e = GetLastError();
        } else if ((a & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            errno = EISDIR;
            return false;
        } else if ((a & FILE_ATTRIBUTE_READONLY) != 0 && SetFileAttributesW(w.c_str(), a & ~DWORD(FILE_ATTRIBUTE_READONLY))) {
            if (DeleteFileW(w.c_str())) return true;
            e = GetLastError();
            SetFileAttributesW(w.c_str(), a);
        }
    }
    errno = errno_of(e);
    return false;
}

// MoveFileExW replaces the name itself (a link there is replaced, not written through) and returns once
// the change is on the disk.
bool rename_replacing(const std::string& from, const std::string& to) {
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    set_errno_from_last_error();
    return false;
}

bool open_file_may_be_replaced() { return false; }

bool rename_without_replacing(const std::string& from, const std::string& to) {
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    set_errno_from_last_error();
    return false;
}

// The renames are made with MOVEFILE_WRITE_THROUGH: nothing more to flush.
void sync_folder(const std::string&) {}

std::vector<std::string> folder_names(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW fd{};
    const std::string pattern = with_backslashes(dir.empty() ? std::string(".") : dir) + "\\*";
    const HANDLE h = FindFirstFileW(wide(pattern).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string n = narrow(fd.cFileName);
        if (n != "." && n != "..") names.push_back(n);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return names;
}

bool make_fifo(const std::string&) {
    errno = ENOSYS;
    return false;
}

bool is_absolute_path(const std::string& path) {
    if (path.empty()) return false;
    if (path[0] == '/' || path[0] == '\\') return true;
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// The file a link finally leads to (GetFinalPathNameByHandleW), the system's prefix taken off: the
// chain is followed at once, and a link whose target is missing cannot be followed (ENOENT).
std::optional<std::string> read_link(const std::string& path) {
    if (!is_link(link_info(path))) {
        if (errno != ENOENT) errno = EINVAL;
        return std::nullopt;
    }
    const HANDLE h = CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        set_errno_from_last_error();
        return std::nullopt;
    }
    std::wstring buf(1024, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, buf.data(), DWORD(buf.size()), FILE_NAME_NORMALIZED);
    if (n >= buf.size()) {
        buf.resize(n + 1);
        n = GetFinalPathNameByHandleW(h, buf.data(), DWORD(buf.size()), FILE_NAME_NORMALIZED);
    }
    const DWORD e = GetLastError();
    CloseHandle(h);
    if (n == 0 || n >= buf.size()) {
        errno = errno_of(e);
        return std::nullopt;
    }
    buf.resize(n);
    if (buf.rfind(L"\\\\?\\UNC\\", 0) == 0) buf = L"\\\\" + buf.substr(8);
    else if (buf.rfind(L"\\\\?\\", 0) == 0) buf = buf.substr(4);
    return narrow(buf);
}

long process_id() { return long(GetCurrentProcessId()); }

long thread_number() { return long(GetCurrentThreadId()); }

// The process's creation time (100-nanosecond ticks since 1601), while it runs.
std::string process_start_mark(long pid) {
    const HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!h) return {};
    FILETIME created{}, ended{}, kernel{}, user{};
    DWORD code = 0;
    const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    const bool timed = GetProcessTimes(h, &created, &ended, &kernel, &user) != 0;
    CloseHandle(h);
    if (!running || !timed) return {};
    return std::to_string((std::uint64_t(created.dwHighDateTime) << 32) | created.dwLowDateTime);
}

// The folder is held open without sharing its deletion: it can be neither removed nor renamed, nor
// replaced by a link, while it is held.
HeldFolder hold_folder(const std::string& path) {
    HeldFolder f;
    f.path = path;
    const std::optional<FileInfo> i = link_info(path);
    if (!i) return f;
    if (i->kind == FileKind::link) {
        errno = ELOOP;
        return f;
    }
    if (i->kind != FileKind::folder) {
        errno = ENOTDIR;
        return f;
    }
    const HANDLE h = CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        set_errno_from_last_error();
        return f;
    }
    f.fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_NOINHERIT);
    if (f.fd < 0) {
        CloseHandle(h);
        errno = EMFILE;
    }
    return f;
}

HeldFolder hold_folder_in(const HeldFolder& dir, const std::string& name, bool make) {
    const std::string base = dir.path.empty() || dir.path.back() == '/' || dir.path.back() == '\\' ? dir.path : dir.path + "/";
    if (make) CreateDirectoryW(wide(base + name).c_str(), nullptr);
    HeldFolder f = hold_folder(base + name);
    f.path = base + name + "/";
    return f;
}

void release_folder(HeldFolder& dir) {
    if (dir.fd >= 0) _close(dir.fd);
    dir.fd = -1;
}

namespace {

std::string entry_path(const HeldFolder& dir, const std::string& name) {
    return dir.path.empty() || dir.path.back() == '/' || dir.path.back() == '\\' ? dir.path + name
                                                                                 : dir.path + "/" + name;
}

}  // namespace

int open_in_folder(const HeldFolder& dir, const std::string& name, const OpenFlags& how) {
    return open_descriptor(entry_path(dir, name), how);
}

std::optional<FileInfo> entry_info(const HeldFolder& dir, const std::string& name) {
    return link_info(entry_path(dir, name));
}

bool remove_in_folder(const HeldFolder& dir, const std::string& name) { return remove_file(entry_path(dir, name)); }

bool rename_in_folder(const HeldFolder& dir, const std::string& from, const std::string& to) {
    return rename_replacing(entry_path(dir, from), entry_path(dir, to));
}

// The console's Ctrl+C and close end the program where it is: a temporary it leaves is removed by the
// next writer in its folder (stale_temporary), its writer being gone.
TerminationHeld::TerminationHeld() = default;
TerminationHeld::~TerminationHeld() = default;

void install_termination_signal_handlers() {}

StandardOutputSilenced::StandardOutputSilenced() {
    std::fflush(stdout);
    const int null = ::_open("NUL", _O_WRONLY | _O_NOINHERIT);
    if (null < 0) return;
    saved_ = ::_dup(1);
    if (saved_ >= 0 && ::_dup2(null, 1) < 0) {
        ::_close(saved_);
        saved_ = -1;
    }
    ::_close(null);
}

StandardOutputSilenced::~StandardOutputSilenced() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    ::_dup2(saved_, 1);
    ::_close(saved_);
}
