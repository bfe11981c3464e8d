#include "settings/update_webfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "foundation/atomic_write.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/web.hpp"
#include "foundation/text.hpp"
#include "settings/settings_file.hpp"
#include "shared/shared_state.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kConnectSeconds = 3;    // to reach the server
constexpr int kHeaderSeconds = 20;    // whole header request
constexpr int kDownloadSeconds = 300; // whole download

int32_t today_local() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

// A time (seconds since 1970, UTC) as YYYYMMDDhhmm, for the console trace.
std::string minute_stamp(int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min);
    return buf;
}

// Whole minutes since 1970: two dates in the same minute are equal.
int64_t minutes_of(int64_t t) { return t >= 0 ? t / 60 : (t - 59) / 60; }

// A warning (level 2) or an error (level 1): logged, counted, and shown unless silent.
void report(int32_t level, const std::string& text, bool qsil) {
    log_message_f((level == s_error ? "{E}" : "{W}") + text);
    if (level == s_error) ++cmndta001.nberr;
    else ++cmndta001.nbwarn;
    if (!qsil) {
        int32_t st = level;
        std::string msg = text;
        error_message_tit(st, cmndta000.app_name, msg, cmndta001.qline);
    }
}

// A yes/no question; with the console-lines switch the answer stays as it was, which counts as yes.
bool ask(const std::string& text) {
    int32_t st = s_yesno;
    std::string msg = text;
    error_message_tit(st, cmndta000.app_name, msg, cmndta001.qline);
    return st != 0;
}

// A new file of a name not taken yet beside `path` ("<path>.part-XXXXXX"), opened for writing without
// following any link, with the given mode (under the umask). -1 when none could be made.
int open_fresh(const std::string& path, mode_t mode, std::string& name) {
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = path + ".part-";
        for (int i = 0; i < 6; ++i) name += digits[rd() % (sizeof digits - 1)];
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Takes the group's and others' permissions off an existing regular file (not through a link).
void keep_private(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) ::fchmod(fd, st.st_mode & 0700);
    ::close(fd);
}

// The local copy's modification time (seconds since 1970), following a link; -1 when there is none.
int64_t local_time(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_mtime);
}

// The interval between two checks: true when a check is due now (and recorded as made), false when the
// last one is too recent or the last-check file cannot be written.
bool check_due(const std::string& chkfil) {
    int32_t stored = 0;
    std::string head;
    if (read_file_head(chkfil, 256, head) == 0) {
        const std::vector<std::string> lines = text_lines(std::move(head), 256);
        if (!lines.empty() && !read_int(lines[0], stored)) stored = 0;
    }
    const int32_t today = today_local();
    if (static_cast<int64_t>(today) < static_cast<int64_t>(stored) + cmndta001.nauto_upd) {
        console_free("update_webfile: checked on " + std::to_string(stored) + ", next check later");
        return false;
    }
    // Recorded before the outcome is known: a check that fails counts as a check.
    std::string why;
    return write_file_atomic(chkfil, fmt_i(today, 8) + "\n", why) == 0;
}

}  // namespace

std::string web_copy_path(std::string_view folder, std::string_view locfile) {
    std::string fold = trimmed(left_adjust(folder));
    for (char& ch : fold)
        if (ch == '\\') ch = '/';
    if (!fold.empty() && fold.back() != '/') fold += '/';
    if (fold.empty() || fold.front() != '/') fold = downloads_folder() + fold;
    return fold + trimmed(left_adjust(locfile));
}

WebCopyResult update_webfile(std::string_view url, std::string_view folder, std::string_view cmt,
                             std::string_view locfile, bool qas0, bool qsi0, WebCopyAccess access) {
    const bool qask = qas0;
    const bool qsil = qsi0;
    const std::string u = trimmed(left_adjust(url));
    const std::string c = trimmed(cmt);
    const std::string name = trimmed(left_adjust(locfile));
    const bool fr = cmndta001.qfr;
    WebCopyResult res;
    console_free("update_webfile " + u + " | " + trimmed(left_adjust(folder)) + " | " + c + " | " + name + " | " +
                 std::to_string(qask) + " " + std::to_string(qsil));

    // The local name must stay inside its folder.
    const bool usable = safe_file_name(name);
    const std::string locpath = usable ? web_copy_path(folder, name) : std::string();
    const std::string backup = locpath + ".bak";
    res.path = locpath;
    const bool owner_only = access == WebCopyAccess::owner_only;
    if (owner_only && usable) {
        keep_private(locpath);
        keep_private(backup);
    }

    if (cmndta001.nauto_upd == 0) return res;
    if (u.empty()) {
        log_message_f(c + (fr ? " : pas d'adresse web configurée, pas de mise à jour"
                              : " : no web address configured, not refreshed"));
        return res;
    }
    if (!usable) {
        report(s_error,
               c + " : " + slash_safe(u) +
                   (fr ? "/Pas de nom de fichier local dans cette adresse web" : "/No local file name in this web address"),
               qsil);
        res.outcome = WebCopyOutcome::failed;
        return res;
    }
    std::error_code ec;
    fs::create_directories(fs::path(locpath).parent_path(), ec);

    if (cmndta001.nauto_upd > 0 && !check_due(locpath + "__LAST_CHECK.txt")) return res;

    // The web copy's modification date.
    WebRequest head;
    head.url = u;
    head.head_only = true;
    head.connect_timeout_s = kConnectSeconds;
    head.max_time_s = kHeaderSeconds;
    const WebResult hr = web_request(head);
    console_free("HEAD " + std::to_string(hr.http_code) + " " + std::to_string(hr.modified) + " " + hr.error);
    if (hr.status != WebStatus::ok || hr.modified < 0) {
        report(s_warning,
               c + " : " + slash_safe(locpath) +
                   (fr ? "/Impossible de récupérer la date de modification" : "/Unable to retrieve modification date"),
               qsil);
        res.outcome = WebCopyOutcome::no_date;
        return res;
    }

    // The local copy.
    const int64_t lo_time = local_time(locpath);
    if (lo_time < 0) {
        if (qask && !ask(fr ? c + "/Le fichier " + slash_safe(locpath) + " n'existe pas\nVoulez-vous le télécharger ?"
                            : c + "/File " + slash_safe(locpath) + " does not exist\nDo you want to download it ?")) {
            res.outcome = WebCopyOutcome::declined;
            return res;
        }
    } else {
        console_free("web " + minute_stamp(hr.modified) + " local " + minute_stamp(lo_time));
        if (minutes_of(hr.modified) <= minutes_of(lo_time)) {
            log_message_f("{I}\"" + c + " : File " + locpath + " is up to date\"");
            res.outcome = WebCopyOutcome::up_to_date;
            return res;
        }
        if (qask && !ask(fr ? c + "\nUne nouvelle version du fichier " + slash_safe(locpath) +
                                  " est disponible\nVoulez-vous la télécharger ?"
                            : c + "\nA new version of file " + slash_safe(locpath) +
                                  " is available\nDo you want to download it ?")) {
            res.outcome = WebCopyOutcome::declined;
            return res;
        }
    }

    // The download, into a fresh file beside the local copy; only the server's copy newer than ours.
    log_message_f("\"Download " + u + " to " + locpath + "\"");
    std::string part;
    const int fd = open_fresh(locpath, owner_only ? 0600 : 0666, part);
    WebResult gr;
    if (fd >= 0) {
        WebRequest get;
        get.url = u;
        get.connect_timeout_s = kConnectSeconds;
        get.max_time_s = kDownloadSeconds;
        get.if_modified_since = lo_time;
        get.out_fd = fd;
        gr = web_request(get);
        if (::close(fd) != 0 && gr.status == WebStatus::ok) {
            gr.status = WebStatus::failed;
            gr.error = "the answer could not be written to the file";
        }
    } else {
        gr.error = "no file could be made beside " + locpath;
    }
    console_free("GET " + std::to_string(gr.http_code) + " " + gr.error);

    if (gr.status == WebStatus::not_modified) {
        fs::remove(part, ec);
        log_message_f("{I}\"" + c + " : File " + locpath + " is up to date\"");
        res.outcome = WebCopyOutcome::up_to_date;
        return res;
    }
    bool ok = gr.status == WebStatus::ok;
    if (ok) {
        const auto size = fs::file_size(part, ec);
        ok = !ec && size > 0;
    }
    if (ok) {
        // The replaced copy becomes the backup (moved, never copied through a link planted there).
        struct stat ls {};
        const bool had_copy = ::lstat(locpath.c_str(), &ls) == 0 && !S_ISDIR(ls.st_mode) &&
                              ::rename(locpath.c_str(), backup.c_str()) == 0;
        ok = ::rename(part.c_str(), locpath.c_str()) == 0;
        if (!ok && had_copy) ::rename(backup.c_str(), locpath.c_str());
    }
    if (!ok) {
        if (!part.empty()) fs::remove(part, ec);
        report(s_error, c + " : " + slash_safe(locpath) + (fr ? "/Le téléchargement a échoué" : "/Download failed"),
               qsil);
        res.outcome = WebCopyOutcome::failed;
        return res;
    }
    log_message_f("{I}\"" + c + " : File " + locpath + " has been updated\"");
    res.outcome = WebCopyOutcome::updated;
    return res;
}
