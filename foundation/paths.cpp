#include "foundation/paths.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "foundation/atomic_write.hpp"
#include "foundation/messages.hpp"
#include "foundation/platform/files.hpp"
#include "foundation/platform/path_separators.hpp"
#include "foundation/platform/platform_helpers.hpp"
#include "foundation/platform/registry.hpp"
#include "foundation/text.hpp"
#include "shared/app_records.hpp"
#include "shared/constants.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPathText = 1024;  // bytes of a path that extract_path_name looks at
constexpr int kExePathRoom = 4096;       // room for the executable's path (PATH_MAX)

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool has_drive(std::string_view p) { return p.size() >= 2 && is_drive_letter(p[0]) && p[1] == ':'; }

// A name compared without regard to case: shown as UTF-8 (a Latin-1 name meets its UTF-8 spelling),
// ASCII letters in lower case.
std::string fold(std::string_view s) {
    std::string u = to_display_utf8(s);
    for (char& c : u) c = lower_ascii(c);
    return u;
}

// True when something (a dangling link included) has that name.
bool present(const std::string& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

#ifndef _WIN32
// The entry of folder dir whose name matches comp without regard to case (the first in byte order
// when several do).
std::optional<std::string> find_entry(const std::string& dir, const std::string& comp) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return std::nullopt;
    const std::string want = fold(comp);
    std::vector<std::string> hits;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        if (fold(name) == want) hits.push_back(std::move(name));
    }
    if (hits.empty()) return std::nullopt;
    std::sort(hits.begin(), hits.end());
    return hits.front();
}

std::string join(const std::string& base, const std::string& name) {
    return with_trailing_separator(base) + name;
}
#endif

// The folder a drive letter stands for in the Wine prefix.
std::string drive_root(char letter) {
    const fs::path prefix = wine_prefix();
    const fs::path dev = prefix / "dosdevices" / (std::string(1, lower_ascii(letter)) + ":");
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(dev, ec);
    if (!ec && fs::is_symlink(st)) {
        fs::path target = fs::read_symlink(dev, ec);
        if (!ec) {
            if (target.is_relative()) target = dev.parent_path() / target;
            return target.lexically_normal().string();
        }
    }
    if (!ec && fs::exists(st)) return dev.string();
    if (lower_ascii(letter) == 'c') return (prefix / "drive_c").string();
    return dev.string();
}

std::string escape_for_box(std::string_view s) { return slash_safe(s); }

// share/rangeguard/ beside the bin/ folder `inst`, with its trailing '/'; "" for a blank folder.
std::string share_folder_of(const std::string& inst) {
    if (inst.empty()) return {};
    std::string folder = (fs::path(inst) / ".." / "share" / "rangeguard").lexically_normal().string();
    return folder.empty() ? std::string("/") : with_trailing_separator(folder);
}

}  // namespace

// ---- Splitting paths ---------------------------------------------------------------------------------

void extract_path_name(std::string_view path, std::string& p1, std::string& n1) {
    const std::string p = trimmed(path.substr(0, kPathText));
    if (p.empty()) {
        p1.clear();
        n1.clear();
        return;
    }
    if (p == "..") {
        p1 = "../";
        n1.clear();
        return;
    }
    const PathParts parts = split_path(p);
    if (parts.folder.empty()) {
        p1 = "./";
        n1 = p;
        return;
    }
    p1 = parts.folder;
    n1 = parts.name;
}

void extract_name(std::string_view path, std::string& n1) {
    n1 = path_file_name(trimmed(path));
}

void updir(std::string_view path, std::string& n1) {
    const std::string p = trimmed(path);
    const std::size_t n = p.size();
    n1.clear();
    if (n < 2) return;
    // Look from position n - 1 (1-based) down to 1: a separator at position n itself is skipped.
    const std::size_t k = std::string_view(p).substr(0, n - 1).find_last_of(kPathSeparators);
    if (k == std::string::npos) return;
    n1 = k == 0 ? p : p.substr(0, k);
}

namespace {

// A path of the program (UTF-8) as the library's: on Windows a narrow text would be read in the ANSI
// code page.
fs::path as_fs_path(std::string_view p) {
#ifdef _WIN32
    return fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(p.data()), p.size()));
#else
    return fs::path(p);
#endif
}

}  // namespace

bool same_path(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    const fs::path pa = as_fs_path(a), pb = as_fs_path(b);
    if (fs::exists(pa, ec) && fs::exists(pb, ec)) {
        const bool eq = fs::equivalent(pa, pb, ec);
        if (!ec) return eq;
    }
    const fs::path na = fs::absolute(pa, ec).lexically_normal();
    if (ec) return false;
    const fs::path nb = fs::absolute(pb, ec).lexically_normal();
    if (ec) return false;
    return na == nb;
}

void get_inst_path(std::string& instpath) {
    std::string exe;
    if (GetExePath(exe, kExePathRoom) >= 1) {
        std::string name;
        extract_path_name(exe, instpath, name);
    } else {
        instpath.clear();
    }
}

int32_t locate_file(std::string& fff, bool qcur) {
    const std::string name = trimmed(fff);
    console_free(name);
    std::string inst;
    get_inst_path(inst);
    console_free(inst);

    if (name.rfind("%INST%\\", 0) == 0 || name.rfind("%INST%/", 0) == 0) {
        fff = find_path_nocase(join_relative_path(inst, name.substr(kInstPrefix.size())));
        return 0;
    }
    const std::size_t sep = name.find_first_of("/\\");
    if (sep != std::string::npos) {
        fff = is_windows_path(name) ? linux_path(name) : name;
        return static_cast<int32_t>(sep + 1);
    }
    if (qcur && !name.empty() && present(name)) {
        fff = name;
        return 1;
    }
    if (inst.empty()) {
        fff = name;
        return 0;
    }
    // An installed program's data files lie in share/rangeguard/ beside its bin/ folder.
    fff = find_path_nocase(inst + name);
    if (!present(fff)) {
        const std::string installed = find_path_nocase(share_folder_of(inst) + name);
        if (present(installed)) fff = installed;
    }
    return 0;
}

std::string to_inst_form(std::string_view path) {
    const std::string& inst = cmndta000.app_path;
    if (inst.empty() || path.size() < inst.size() || path.substr(0, inst.size()) != inst) return std::string(path);
    std::string rest(path.substr(inst.size()));
    std::replace(rest.begin(), rest.end(), '/', '\\');
    return std::string(kInstPrefix) + rest;
}

int32_t delete_file(std::string_view fnam) {
    console_free("delete_file");
    const std::string name = trimmed(fnam);
    const std::optional<FileInfo> st = name.empty() ? std::nullopt : file_info(name);
    if (!st) {
        console_free("INEXISTING");
        return -1;
    }
    // Opened for writing as an existing file first, so that a file the user may not write stays.
    OpenFlags how;
    how.access = FileAccess::write;
    how.wait = false;
    const int fd = open_descriptor(name, how);
    const int open_status = fd < 0 ? errno : 0;
    console_free("OPEN " + std::to_string(open_status));
    if (fd < 0) return open_status;
    close_descriptor(fd);
    const int del_status = remove_file(name) ? 0 : errno;
    // Gone: the run's account forgets it (its identity may be given to another file).
    if (del_status == 0 && st->links <= 1) account_forget(st->id);
    console_free("DELETE " + std::to_string(del_status));
    return del_status;
}

int32_t check_writable_folder(std::string_view folder, std::string_view msg_tit) {
    const std::string dir = trimmed(folder);
    const std::string file = with_trailing_separator(dir) + "tmp_TMP_tmp_TMP_tmp_TMP_tmp_TMP_tmp.txt";
    int open_status = 0, write_status = 0, del_status = 0;
    std::string why;
    const int fd = open_output(file, StreamStart::fresh, WriteAs{}, open_status, why);
    if (fd >= 0) {
        const std::string line = "TMP TMP TMP TMPTMP TMPTMP TMP TMP TMP TMP TMP\n";
        if (write_descriptor(fd, line.data(), line.size()) != static_cast<long long>(line.size()))
            write_status = errno ? errno : 5;
        const std::optional<FileInfo> st = descriptor_info(fd);
        if (!close_descriptor_checked(fd) && write_status == 0) write_status = errno;
        if (!remove_file(file)) del_status = errno;
        else if (st) account_forget(st->id);
    }
    console_free(std::to_string(open_status) + " " + std::to_string(write_status) + " " + std::to_string(del_status));
    if (open_status == 0 && write_status == 0 && del_status == 0) return 1;

    std::string msg = cmndta001.qfr
        ? "Le dossier " + escape_for_box(dir) +
              " n'est pas accessible en écriture/Modifiez les droit d'accès du dossier"
              "/Ou installez Dorvik à un autre emplacement"
        : "The " + escape_for_box(dir) +
              " folder is not writable/Change the access rights of the folder/Or install in another location";
    int32_t st = s_error;
    error_message_tit(st, msg_tit, msg, false);
    return 0;
}

// ---- Where the program's own files live ---------------------------------------------------------------

namespace {

std::string program_folder_in_use() {
    std::string inst = cmndta000.app_path;
    if (inst.empty()) get_inst_path(inst);
    return inst;
}

}  // namespace

CopyKind copy_kind(std::string_view folder) {
    std::string inst(folder);
    if (inst.empty()) return CopyKind::portable;
    if (!folder_writable(inst)) return CopyKind::installed;
    inst = without_trailing_separators(inst);
    const fs::path bin = fs::path(inst).lexically_normal();
    std::error_code ec;
    if (bin.filename() == "bin" && fs::is_directory(bin.parent_path() / "share" / "rangeguard", ec))
        return CopyKind::installed;
    return CopyKind::portable;
}

CopyKind program_copy_kind() { return copy_kind(program_folder_in_use()); }

bool program_folder_writable() {
    const std::string inst = program_folder_in_use();
    return inst.empty() || folder_writable(inst);
}

std::string xdg_user_folder(const char* var, std::string_view home_default) {
    const std::string folder = user_program_folder(var, home_default);
    if (folder.empty()) return {};
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) return {};
    return folder;
}

std::string state_folder() {
    if (program_copy_kind() == CopyKind::portable) return {};
    return xdg_user_folder("XDG_STATE_HOME", ".local/state");
}

std::string state_file(std::string_view name) { return state_folder() + std::string(name); }

std::string downloads_folder() {
    const std::string& inst = cmndta000.app_path;
    if (program_copy_kind() == CopyKind::portable) return inst;
    const std::string data = xdg_user_folder("XDG_DATA_HOME", ".local/share");
    return data.empty() ? inst : data;
}

std::string installed_data_folder() { return share_folder_of(cmndta000.app_path); }

std::string program_data_file(std::string_view name) { return program_data_file(cmndta000.app_path, name); }

std::string program_data_file(std::string_view folder, std::string_view name) {
    const std::string inst = with_trailing_separator(std::string(folder));
    const std::string beside = inst + std::string(name);
    if (inst.empty() || present(beside)) return beside;
    const std::string installed = share_folder_of(inst) + std::string(name);
    return present(installed) ? installed : beside;
}

// ---- Windows-form paths ------------------------------------------------------------------------------

bool is_windows_path(std::string_view path) {
    return path.find('\\') != std::string_view::npos || has_drive(path);
}

std::string linux_path(std::string_view path) {
#ifdef _WIN32
    // On Windows a Windows path is the system's own: no Wine prefix stands between (even where the
    // program runs under Wine, whose WINEPREFIX its environment holds).
    return std::string(path);
#endif
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    if (has_drive(p)) {
        std::string rest = p.substr(2);
        const std::size_t b = rest.find_first_not_of('/');
        rest = b == std::string::npos ? std::string() : rest.substr(b);
        std::string root = drive_root(p[0]);
        if (root.empty() || root.back() != '/') root += '/';
        p = root + rest;
    }
    return find_path_nocase(p);
}

#ifdef _WIN32
namespace {

// The length of a Windows path's root: a share "\\\\server\\share\\", a drive "C:\\" or "C:", a leading
// separator; 0 for a relative path.
std::size_t windows_root_length(std::string_view p) {
    if (p.size() >= 2 && is_path_separator(p[0]) && is_path_separator(p[1])) {
        std::size_t k = p.find_first_of(kPathSeparators, 2);  // after the server
        if (k != std::string_view::npos) k = p.find_first_of(kPathSeparators, k + 1);  // after the share
        return k == std::string_view::npos ? p.size() : k + 1;
    }
    if (has_drive(p)) return p.size() > 2 && is_path_separator(p[2]) ? 3 : 2;
    return !p.empty() && is_path_separator(p[0]) ? 1 : 0;
}

// The entry of folder dir named comp as the folder holds it: comp itself when an entry has exactly
// that name, else the first in byte order that matches it without regard to case.
std::optional<std::string> held_spelling(const std::string& dir, const std::string& comp) {
    std::error_code ec;
    fs::directory_iterator it(as_fs_path(dir.empty() ? std::string(".") : dir), ec);
    if (ec) return std::nullopt;
    const std::string want = fold(comp);
    std::vector<std::string> hits;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const std::u8string u8 = it->path().filename().u8string();
        std::string name(u8.begin(), u8.end());
        if (name == comp) return name;
        if (fold(name) == want) hits.push_back(std::move(name));
    }
    if (hits.empty()) return std::nullopt;
    std::sort(hits.begin(), hits.end());
    return hits.front();
}

}  // namespace

// Windows' file systems open a file whatever the case of its name: each component is named as its
// folder holds it, the separators, the root and "." and ".." kept as given; from the first component
// no folder holds on, the rest is kept as given.
std::string find_path_nocase(std::string_view path) {
    const std::string p(path);
    const std::size_t root = windows_root_length(p);
    std::string built = p.substr(0, root);
    bool looking = true;
    std::size_t start = root;
    while (start < p.size()) {
        std::size_t end = p.find_first_of(kPathSeparators, start);
        if (end == std::string::npos) end = p.size();
        std::string comp = p.substr(start, end - start);
        if (looking && !comp.empty() && comp != "." && comp != "..") {
            if (auto hit = held_spelling(built, comp)) comp = *hit;
            else looking = false;
        }
        built += comp;
        if (end < p.size()) built += p[end];
        start = end + 1;
    }
    return built;
}
#else
std::string find_path_nocase(std::string_view path) {
    const std::string p(path);
    if (p.empty()) return p;
    {
        std::error_code ec;
        if (fs::exists(fs::path(p), ec)) return p;
    }
    const bool absolute = p.front() == '/';
    const bool trailing = p.size() > 1 && p.back() == '/';
    std::string built = absolute ? "/" : "";
    bool looking = true;
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        const std::string comp = p.substr(start, end - start);
        start = end + 1;
        if (comp.empty()) continue;
        std::string next = join(built, comp);
        if (looking && comp != "." && comp != ".." && !present(next)) {
            if (auto hit = find_entry(built.empty() ? "." : built, comp)) next = join(built, *hit);
            else looking = false;
        }
        built = std::move(next);
    }
    if (trailing && (built.empty() || built.back() != '/')) built += '/';
    return built;
}
#endif

// ---- Names from outside input ------------------------------------------------------------------------

bool safe_file_name(std::string_view name) {
    if (trimmed(name).empty()) return false;
    if (name.find_first_of("/\\") != std::string_view::npos) return false;
    if (name.find('\0') != std::string_view::npos) return false;
    if (name.find("..") != std::string_view::npos) return false;
    if (name == ".") return false;
    return true;
}

bool check_file_name(std::string_view name) {
    if (safe_file_name(name)) return true;
    std::string shown(name.substr(0, name.find('\0')));
    const std::string msg = cmndta001.qfr
        ? "Nom refusé : \"" + slash_safe(shown) +
              "\"/Un nom lu dans un fichier ne peut contenir ni séparateur de dossier ni \"..\""
        : "Name refused: \"" + slash_safe(shown) +
              "\"/A name read from a file may not hold a folder separator or \"..\"";
    error_message_rgd(s_error, msg);
    return false;
}
