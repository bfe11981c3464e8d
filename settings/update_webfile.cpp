#include "settings/update_webfile.hpp"
#include "foundation/platform/path_separators.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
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
#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/files.hpp"
#include "foundation/platform/system.hpp"
#include "foundation/platform/web.hpp"
#include "foundation/text.hpp"
#include "settings/settings_file.hpp"
#include "shared/shared_state.hpp"

namespace {

constexpr int kConnectSeconds = 3;    // to reach the server
constexpr int kHeaderSeconds = 20;    // whole header request
constexpr int kDownloadSeconds = 300; // whole download
constexpr int64_t kCopyMaxBytes = int64_t(256) << 20;  // far above any fields, airspace or polar file
constexpr int64_t kDaySeconds = 86400;

int32_t today_local() {
    const std::tm tm = local_time(std::time(nullptr));
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

// The day `ymd` (YYYYMMDD) as a count of days since 1970-01-01; false when it is no calendar date.
bool day_count(int32_t ymd, int64_t& days) {
    if (ymd <= 0) return false;
    const std::chrono::year_month_day d{std::chrono::year(ymd / 10000), std::chrono::month(unsigned(ymd / 100 % 100)),
                                        std::chrono::day(unsigned(ymd % 100))};
    if (!d.ok()) return false;
    days = std::chrono::sys_days(d).time_since_epoch().count();
    return true;
}

std::tm utc_of(int64_t t) {
    return universal_time(static_cast<std::time_t>(t));
}

// A time (seconds since 1970, UTC) as YYYYMMDDhhmm, for the console trace.
std::string minute_stamp(int64_t t) {
    const std::tm tm = utc_of(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min);
    return buf;
}

// A copy's date as a user reads it: "2024-06-04 16:05 UTC".
std::string copy_date(int64_t t) {
    const std::tm tm = utc_of(t);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d UTC", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min);
    return buf;
}

// Whole minutes since 1970: two dates in the same minute are equal.
int64_t minutes_of(int64_t t) { return t >= 0 ? t / 60 : (t - 59) / 60; }

// A warning (level 2) or an error (level 1): logged, counted, and shown unless silent. A batch run never
// waits at one (in a terminal a box waits for Enter): the log holds it, and the report's trailer names
// what the run was given less of.
void report(int32_t level, const std::string& text, bool qsil) {
    log_message_f((level == s_error ? "{E}" : "{W}") + text);
    if (level == s_error) ++cmndta001.nberr;
    else ++cmndta001.nbwarn;
    if (!qsil && !rguard02.qbatch) {
        int32_t st = level;
        std::string msg = text;
        error_message_tit(st, cmndta000.app_name, msg, cmndta001.qline);
    }
}

// A run nobody watches: its dialogs are answered by a script, or cannot be shown at all.
bool unattended_run() {
    const std::string backend = dialog_backend_name();
    return backend == "script" || backend == "none";
}

// A yes/no question; with the console-lines switch the answer stays as it was, which counts as yes.
// An unattended run is not asked: the question's default (yes) is taken, and the log says so.
bool ask(const std::string& text) {
    if (unattended_run()) {
        log_message_f("{I}" + text + (cmndta001.qfr ? "/Exécution sans surveillance : réponse oui (le choix par défaut)"
                                                    : "/Unattended run: answered yes (the default answer)"));
        return true;
    }
    int32_t st = s_yesno;
    std::string msg = text;
    error_message_tit(st, cmndta000.app_name, msg, cmndta001.qline);
    return st != 0;
}

// A new file of a name not taken yet in the folder ("<name>.part-XXXXXX"), opened for writing without
// following any link, with the given mode (under the umask). -1 when none could be made.
int open_fresh(const HeldFolder& dir, const std::string& name, unsigned mode, std::string& part) {
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        part = name + ".part-";
        for (int i = 0; i < 6; ++i) part += digits[rd() % (sizeof digits - 1)];
        OpenFlags how;
        how.access = FileAccess::write;
        how.create = FileCreate::must;
        how.follow_links = false;
        how.mode = mode;
        const int fd = open_in_folder(dir, part, how);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Takes the group's and others' permissions off an existing regular file (not through a link).
void keep_private(const HeldFolder& dir, const std::string& name) {
    const int fd = open_in_folder(dir, name, kReadNoFollow);
    if (fd < 0) return;
    make_descriptor_private(fd);
    close_descriptor(fd);
}

// The local copy's modification time (seconds since 1970); -1 when there is no regular file of that
// name (a link is no copy).
int64_t copy_time_of(const HeldFolder& dir, const std::string& name) {
    const std::optional<FileInfo> st = entry_info(dir, name);
    if (!st || st->kind != FileKind::regular) return -1;
    return st->mtime_s;
}

// Removes a symbolic link planted at the copy's name (never what it points to). True when one was there.
bool remove_planted_link(const HeldFolder& dir, const std::string& name) {
    const std::optional<FileInfo> st = entry_info(dir, name);
    if (!st || st->kind != FileKind::link) return false;
    return remove_in_folder(dir, name);
}

// The date of the last check that reached the server (YYYYMMDD), 0 when none is recorded. The file is
// read only when it is a regular file of its own (not through a link).
int32_t last_check(const HeldFolder& dir, const std::string& name) {
    const int fd = open_in_folder(dir, name, kReadNoFollow);
    if (fd < 0) return 0;
    char buf[256];
    long long n = 0;
    const std::optional<FileInfo> st = descriptor_info(fd);
    if (st && st->kind == FileKind::regular) n = read_descriptor(fd, buf, sizeof buf);
    close_descriptor(fd);
    if (n <= 0) return 0;
    const std::vector<std::string> lines = text_lines(std::string(buf, std::size_t(n)), 256);
    int32_t stored = 0;
    if (lines.empty() || !read_int(lines[0], stored)) return 0;
    return stored;
}

// Records today as the day of the last check (a link planted at its name is replaced, not followed);
// only with an interval of days (a negative one checks at every call and keeps no record).
void record_check(const std::string& chkfil) {
    if (cmndta001.nauto_upd <= 0) return;
    std::string why;
    if (write_file_atomic(chkfil, fmt_i(today_local(), 8) + "\n", why) != 0)
        log_message_f("\"" + chkfil + ": " + why + "\"");
}

// What the run has instead of a fresh copy, in the language of the messages.
std::string copy_used(int64_t copy_time, bool fr) {
    if (copy_time < 0) return fr ? "il n'y en a aucune copie" : "there is no copy of it";
    return fr ? "la copie du " + copy_date(copy_time) + " est utilisée" : "the copy of " + copy_date(copy_time) + " is used";
}

// FNV-1a, 32 bits.
uint32_t address_digest(std::string_view s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

}  // namespace

bool web_check_due(int32_t last, int32_t today, int32_t interval) {
    int64_t from = 0, to = 0;
    if (!day_count(last, from) || !day_count(today, to) || to < from) return true;
    return to - from >= int64_t(interval);
}

std::string web_copy_name(std::string_view url) {
    const std::string u = trimmed(left_adjust(url));
    const std::string last = web_copy_earlier_name(u);
    if (last.empty()) return {};
    char digest[16];
    std::snprintf(digest, sizeof digest, "-%08x", unsigned(address_digest(u)));
    const std::size_t dot = last.rfind('.');
    if (dot == std::string::npos || dot == 0) return last + digest;
    return last.substr(0, dot) + digest + last.substr(dot);
}

std::string web_copy_earlier_name(std::string_view url) {
    const std::string u = trimmed(left_adjust(url));
    const std::size_t slash = u.rfind('/');
    const std::string last = slash == std::string::npos ? u : u.substr(slash + 1);
    if (trimmed(last).empty() || last == "." || last == "..") return {};
    return last;
}

bool is_web_copy_path(std::string_view path, std::string_view folder, std::string_view url) {
    const std::string name = web_copy_name(url);
    if (name.empty()) return false;
    const std::string earlier = web_copy_earlier_name(url);
    return path == web_copy_path(folder, name) || path == web_copy_path(folder, earlier);
}

std::string web_copy_path(std::string_view folder, std::string_view locfile) {
    // A folder of the settings is written with either slash; a relative one lies in the downloads folder
    // and takes its separator.
    std::string fold = trimmed(left_adjust(folder));
    if (!is_path_separator('\\'))
        for (char& ch : fold)
            if (ch == '\\') ch = '/';
    if (!is_absolute_path(fold)) fold = join_relative_path(downloads_folder(), fold);
    return join_path(fold, trimmed(left_adjust(locfile)));
}

DownloadFolder::DownloadFolder(std::string_view base, std::string_view sub, bool make) {
    const bool fr = cmndta001.qfr;
    std::string b(base);
    if (b.empty()) b = ".";  // the program folder unknown: the current folder
    b = std::string(without_trailing_separators(b));
    path_ = b;
    auto refuse = [&](int err) {
        if (err == ENOENT) missing_ = true;
        // Opened without following, a link is "not a folder": told as the link it is.
        if (err == ENOTDIR) {
            const std::optional<FileInfo> st = link_info(path_);
            if (st && st->kind == FileKind::link) err = ELOOP;
        }
        why_ = err == ELOOP ? (fr ? "le dossier " + path_ + " est un lien symbolique : rien n'y est téléchargé"
                                  : "the folder " + path_ + " is a symbolic link: nothing is downloaded into it")
               : err == ENOTDIR ? (fr ? path_ + " n'est pas un dossier : rien n'y est téléchargé"
                                      : path_ + " is not a folder: nothing is downloaded into it")
                                : path_ + ": " + std::strerror(err);
    };
    if (make) {
        std::error_code ec;
        std::filesystem::create_directories(b, ec);
    }
    HeldFolder held = hold_folder(b);
    if (!held.open()) {
        refuse(errno);
        return;
    }
    std::string rest(sub);
    for (char& c : rest)
        if (c == '\\') c = '/';
    std::size_t p = 0;
    while (p <= rest.size()) {
        std::size_t e = rest.find('/', p);
        if (e == std::string::npos) e = rest.size();
        const std::string part = rest.substr(p, e - p);
        p = e + 1;
        if (part.empty() || part == ".") continue;
        path_ = join_path(path_, part);
        if (part == "..") {
            release_folder(held);
            refuse(EINVAL);
            return;
        }
        HeldFolder next = hold_folder_in(held, part, make);
        const int err = errno;
        release_folder(held);
        if (!next.open()) {
            refuse(err);
            return;
        }
        held = next;
    }
    path_ = with_trailing_separator(path_);
    held.path = path_;
    dir_ = held;
}

DownloadFolder::~DownloadFolder() { release_folder(dir_); }

WebCopyResult update_webfile(std::string_view url, std::string_view folder, std::string_view cmt,
                             std::string_view locfile, bool qas0, bool qsi0, WebCopyAccess access,
                             const WebCopyCheck& check) {
    const bool qask = qas0;
    const bool qsil = qsi0;
    const std::string u = trimmed(left_adjust(url));
    const std::string c = trimmed(cmt);
    const std::string name = trimmed(left_adjust(locfile));
    const bool fr = cmndta001.qfr;
    WebCopyResult res;
    res.address = u;
    console_free("update_webfile " + u + " | " + trimmed(left_adjust(folder)) + " | " + c + " | " + name + " | " +
                 std::to_string(qask) + " " + std::to_string(qsil));

    // The local name must stay inside its folder.
    const bool usable = safe_file_name(name);
    const std::string downloads = downloads_folder();
    const std::string locpath = usable ? web_copy_path(folder, name) : std::string();
    res.path = locpath;
    const bool owner_only = access == WebCopyAccess::owner_only;
    const bool updates_on = cmndta001.nauto_upd != 0;
    // The copy's folder: below the downloads folder, or an absolute folder as given.
    const std::string folder_of_copy = locpath.substr(0, locpath.size() - name.size());
    const std::string base =
        !downloads.empty() && folder_of_copy.rfind(downloads, 0) == 0 ? downloads : folder_of_copy;
    const std::string sub = folder_of_copy.substr(base.size());

    if (u.empty() || !usable) {
        if (u.empty() && updates_on)
            log_message_f(c + (fr ? " : pas d'adresse web configurée, pas de mise à jour"
                                  : " : no web address configured, not refreshed"));
        if (u.empty() && usable && owner_only) {
            const DownloadFolder dir(base, sub, false);
            if (dir.ok()) {
                keep_private(dir.held(), name);
                keep_private(dir.held(), name + ".bak");
            }
        }
        if (!u.empty()) {
            if (updates_on) {
                report(s_error,
                       c + " : " + slash_safe(u) +
                           (fr ? "/Pas de nom de fichier local dans cette adresse web"
                               : "/No local file name in this web address"),
                       qsil);
                res.outcome = WebCopyOutcome::failed;
            }
            res.lost = fr ? "pas de nom de fichier local dans cette adresse web" : "no local file name in this web address";
        }
        return res;
    }

    const DownloadFolder dir(base, sub, updates_on);
    if (!dir.ok() && (updates_on || !dir.missing())) {
        // A folder of the chain that is a link, or no folder: nothing is written (web updates off: said
        // all the same).
        if (updates_on) {
            report(s_error, c + " : " + slash_safe(u) + "/" + slash_safe(locpath) + "/" + slash_safe(dir.why()), qsil);
            res.outcome = WebCopyOutcome::failed;
        }
        res.lost = dir.why();
        return res;
    }
    if (dir.ok() && remove_planted_link(dir.held(), name))
        report(s_warning,
               c + " : " + slash_safe(u) +
                   (fr ? "/Un lien symbolique à la place de la copie a été supprimé (le fichier visé est intact) : "
                       : "/A symbolic link in place of the copy was removed (the file it named is untouched): ") +
                   slash_safe(locpath),
               qsil);
    if (dir.ok() && owner_only) {
        keep_private(dir.held(), name);
        keep_private(dir.held(), name + ".bak");
    }
    const int64_t lo_time = dir.ok() ? copy_time_of(dir.held(), name) : -1;
    // Without a copy of its name, a copy kept under the address's earlier name (before copies carried
    // its digest) is the copy used until one of the new name comes; it decides no download.
    int64_t used_time = lo_time;
    if (lo_time < 0 && dir.ok() && name == web_copy_name(u)) {
        const std::string earlier = web_copy_earlier_name(u);
        const int64_t t = earlier != name && safe_file_name(earlier) ? copy_time_of(dir.held(), earlier) : -1;
        if (t >= 0) {
            used_time = t;
            res.path = folder_of_copy + earlier;
            log_message_f("{I}\"" + c + " : " + res.path +
                          (fr ? " (le nom d'avant les copies nommées par adresse) est la copie utilisée jusqu'à ce que " +
                                    locpath + " arrive\""
                              : " (the name before copies were named by address) is the copy used until " + locpath +
                                    " comes\""));
        }
    }
    res.copy_time = used_time;

    if (!updates_on) {
        if (used_time < 0)
            res.lost = fr ? "les mises à jour par le web sont désactivées (Auto_Update_Data=0) et il n'y en a aucune copie"
                          : "web updates are off (Auto_Update_Data=0) and there is no copy of it";
        return res;
    }

    const std::string chkname = name + "__LAST_CHECK.txt";
    const std::string chkfil = locpath + "__LAST_CHECK.txt";
    if (cmndta001.nauto_upd > 0) {
        const int32_t stored = last_check(dir.held(), chkname);
        if (!web_check_due(stored, today_local(), cmndta001.nauto_upd)) {
            console_free("update_webfile: checked on " + std::to_string(stored) + ", next check later");
            if (used_time < 0)
                res.lost = fr ? "il n'y en a aucune copie (le serveur a été interrogé le " + std::to_string(stored) +
                                    ", il le sera de nouveau dans " + std::to_string(cmndta001.nauto_upd) + " jour(s))"
                              : "there is no copy of it (the server was asked on " + std::to_string(stored) +
                                    ", and is asked again after " + std::to_string(cmndta001.nauto_upd) + " day(s))";
            return res;
        }
    }

    // The web copy's modification date. A check that does not reach the server counts for nothing: the
    // next call checks again.
    WebRequest head;
    head.url = u;
    head.head_only = true;
    head.connect_timeout_s = kConnectSeconds;
    head.max_time_s = kHeaderSeconds;
    const WebResult hr = web_request(head);
    console_free("HEAD " + std::to_string(hr.http_code) + " " + std::to_string(hr.modified) + " " + hr.error);
    if (hr.status != WebStatus::ok) {
        const std::string cause = web_failure_text(hr, fr);
        log_message_f("\"" + u + ": " + hr.error + "\"");
        report(s_warning,
               c + " : " + slash_safe(u) +
                   (fr ? "/Impossible de récupérer la date de modification" : "/Unable to retrieve modification date") +
                   "/" + slash_safe(cause) + "/" + copy_used(used_time, fr),
               qsil);
        res.outcome = WebCopyOutcome::check_failed;
        res.lost = (fr ? "la vérification a échoué : " : "the check failed: ") + cause + (fr ? " ; " : "; ") +
                   copy_used(used_time, fr);
        return res;
    }

    // Whether to download: no copy; a newer web copy; without a usable date from the server, a copy at
    // least the check interval old (a day at least).
    bool wanted = lo_time < 0;
    if (lo_time >= 0 && hr.modified >= 0) {
        console_free("web " + minute_stamp(hr.modified) + " local " + minute_stamp(lo_time));
        wanted = minutes_of(hr.modified) > minutes_of(lo_time);
    } else if (lo_time >= 0) {
        const int64_t days = cmndta001.nauto_upd > 1 ? cmndta001.nauto_upd : 1;
        const int64_t age = static_cast<int64_t>(std::time(nullptr)) - lo_time;
        log_message_f("{I}\"" + c + " : " + u + (fr ? " ne donne pas de date de modification : la copie est renouvelée après " : " gives no modification date: the copy is renewed after ") +
                      std::to_string(days) + (fr ? " jour(s)\"" : " day(s)\""));
        wanted = age >= days * kDaySeconds;
    }
    if (!wanted) {
        record_check(chkfil);
        log_message_f("{I}\"" + c + " : File " + res.path + " is up to date\"");
        res.outcome = WebCopyOutcome::up_to_date;
        return res;
    }
    if (qask) {
        const std::string q =
            lo_time < 0 ? (fr ? c + "/Il n'y a aucune copie de " + slash_safe(u) + "\nVoulez-vous le télécharger ?"
                              : c + "/There is no copy of " + slash_safe(u) + "\nDo you want to download it ?")
                        : (fr ? c + "\nUne nouvelle version de " + slash_safe(u) +
                                    " est disponible\nVoulez-vous la télécharger ?"
                              : c + "\nA new version of " + slash_safe(u) +
                                    " is available\nDo you want to download it ?");
        if (!ask(q)) {
            record_check(chkfil);
            res.outcome = WebCopyOutcome::declined;
            if (used_time < 0)
                res.lost = fr ? "le téléchargement a été refusé : il n'y en a aucune copie"
                              : "the download was declined: there is no copy of it";
            return res;
        }
    }

    // The download, into a fresh file beside the local copy; only the server's copy newer than ours.
    log_message_f("\"Download " + u + " to " + locpath + "\"");
    std::string part;
    const int fd = open_fresh(dir.held(), name, owner_only ? 0600 : 0666, part);
    WebResult gr;
    if (fd >= 0) {
        WebRequest get;
        get.url = u;
        get.connect_timeout_s = kConnectSeconds;
        get.max_time_s = kDownloadSeconds;
        get.max_bytes = kCopyMaxBytes;
        // Conditional on the copy's date when the server dates its files; otherwise the copy's age
        // decided, and the file is fetched whole.
        get.if_modified_since = hr.modified >= 0 ? lo_time : -1;
        get.out_fd = fd;
        gr = web_request(get);
        if (!close_descriptor_checked(fd) && gr.status == WebStatus::ok) {
            gr.status = WebStatus::failed;
            gr.failure = WebFailure::not_written;
            gr.error = "the answer could not be written to the file";
        }
    } else {
        part.clear();
        gr.failure = WebFailure::not_written;
        gr.error = "no file could be made beside " + locpath;
    }
    console_free("GET " + std::to_string(gr.http_code) + " " + gr.error);

    if (gr.status == WebStatus::not_modified) {
        remove_in_folder(dir.held(), part);
        record_check(chkfil);
        log_message_f("{I}\"" + c + " : File " + res.path + " is up to date\"");
        res.outcome = WebCopyOutcome::up_to_date;
        return res;
    }
    bool ok = gr.status == WebStatus::ok;
    std::string cause = web_failure_text(gr, fr);
    if (ok) {
        const std::optional<FileInfo> ps = entry_info(dir.held(), part);
        ok = ps && ps->size > 0;
        if (!ok) cause = fr ? "la réponse est vide" : "the answer is empty";
    }
    if (ok && check) {
        // Only a file its reader takes replaces the copy.
        const std::string why = check(dir.path() + part);
        if (!why.empty()) {
            ok = false;
            cause = why;
        }
    }
    if (ok) {
        // The replaced copy becomes the backup (moved, never copied through a link planted there).
        const bool had_copy = lo_time >= 0 && rename_in_folder(dir.held(), name, name + ".bak");
        ok = rename_in_folder(dir.held(), part, name);
        if (!ok) {
            cause = std::string(fr ? "la copie n'a pas pu être mise en place : " : "the copy could not be put in place: ") +
                    std::strerror(errno);
            if (had_copy) rename_in_folder(dir.held(), name + ".bak", name);
        }
    }
    if (!ok) {
        if (!part.empty()) remove_in_folder(dir.held(), part);
        if (!gr.error.empty()) log_message_f("\"" + u + ": " + gr.error + "\"");
        report(s_error,
               c + " : " + slash_safe(u) + (fr ? "/Le téléchargement a échoué" : "/Download failed") + "/" +
                   slash_safe(cause) + "/" + copy_used(used_time, fr),
               qsil);
        res.outcome = WebCopyOutcome::failed;
        res.lost = (fr ? "le téléchargement a échoué : " : "the download failed: ") + cause + (fr ? " ; " : "; ") +
                   copy_used(used_time, fr);
        return res;
    }
    record_check(chkfil);
    res.path = locpath;
    res.copy_time = copy_time_of(dir.held(), name);
    log_message_f("{I}\"" + c + " : File " + locpath + " has been updated\"");
    res.outcome = WebCopyOutcome::updated;
    return res;
}
