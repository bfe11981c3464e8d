#include "settings/update_webfile.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/process.hpp"
#include "foundation/text.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_paths.hpp"
#include "shared/shared_state.hpp"

namespace fs = std::filesystem;

namespace {

constexpr double kHeaderSeconds = 20;     // whole header request
constexpr double kDownloadSeconds = 300;  // whole download

// curl's options: a 3-second connection time-out, no progress output, redirects followed, a fixed
// user agent, HTTP errors as failures, no URL globbing, and only http and https, also for redirects.
std::vector<std::string> curl_base(double max_seconds) {
    return {"curl", "--connect-timeout", "3", "--max-time", std::to_string(static_cast<int>(max_seconds)),
            "-s", "-L", "-A", "Mozilla", "--fail", "--globoff", "--proto", "=http,https",
            "--proto-redir", "=http,https"};
}

const char* const kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

int32_t today_local() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

// The "Last-Modified" date of an HTTP date text ("Tue, 04 Jun 2024 16:05:09 GMT") as YYYYMMDDhhmm.
bool web_stamp(const std::string& date, std::string& stamp) {
    std::size_t comma = date.find(',');
    if (trimmed(date).empty() || comma == std::string::npos) return false;
    std::string rest = date.substr(comma + 1);
    int32_t day = 0, year = 0;
    std::string mon;
    if (list_read(rest, day, mon, year) != LR_OK) return false;
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (mon == kMonths[i]) month = i + 1;
    std::size_t colon = rest.find(':');
    if (colon == std::string::npos || colon < 2 || colon + 3 > rest.size()) return false;
    if (day < 0 || day > 99 || year < 0 || year > 9999) return false;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", year, month, day);
    stamp = std::string(buf) + rest.substr(colon - 2, 2) + rest.substr(colon + 1, 2);
    return true;
}

// The modification time of a file, in UTC, as YYYYMMDDhhmm.
std::string file_stamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::string();
    std::tm tm{};
    gmtime_r(&st.st_mtime, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min);
    return buf;
}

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

}  // namespace

void update_webfile(std::string_view url, std::string_view folder, std::string_view cmt, std::string_view locfile,
                    bool qas0, bool qsi0) {
    const bool qask = qas0;
    const bool qsil = qsi0;
    const std::string u = trimmed(left_adjust(url));
    const std::string c = trimmed(cmt);
    const std::string name = trimmed(left_adjust(locfile));
    std::string fold = trimmed(left_adjust(folder));
    for (char& ch : fold)
        if (ch == '\\') ch = '/';
    if (!fold.empty() && fold.back() != '/') fold += '/';
    const std::string locpath = fold + name;
    const bool fr = cmndta001.qfr;
    console_free("update_webfile " + u + " | " + fold + " | " + c + " | " + name + " | " + std::to_string(qask) +
                 " " + std::to_string(qsil));

    if (cmndta001.nauto_upd == 0) return;
    if (u.empty()) {
        log_message_f(c + (fr ? " : pas d'adresse web configurée, pas de mise à jour"
                              : " : no web address configured, not refreshed"));
        return;
    }

    if (!safe_file_name(name)) {
        report(s_error,
               c + " : " + slash_safe(u) +
                   (fr ? "/Pas de nom de fichier local dans cette adresse web" : "/No local file name in this web address"),
               qsil);
        return;
    }
    std::error_code ec;
    if (!fold.empty()) fs::create_directories(fold, ec);

    if (cmndta001.nauto_upd > 0) {
        const std::string chkfil = locpath + "__LAST_CHECK.txt";
        int32_t stored = 0;
        {
            std::string head;
            if (read_file_head(chkfil, 256, head) == 0) {
                const std::vector<std::string> lines = text_lines(std::move(head), 256);
                if (!lines.empty() && !read_int(lines[0], stored)) stored = 0;
            }
        }
        const int32_t today = today_local();
        if (static_cast<int64_t>(today) < static_cast<int64_t>(stored) + cmndta001.nauto_upd) {
            console_free("update_webfile: checked on " + std::to_string(stored) + ", next check later");
            return;
        }
        std::ofstream out(chkfil, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out << fmt_i(today, 8) << '\n';
        out.close();
        if (!out) return;
    }

    // The web copy's modification date.
    ProcessRequest head;
    head.argv = curl_base(kHeaderSeconds);
    head.argv.push_back("-I");
    head.argv.push_back(u);
    head.out = ProcessRequest::Stream::capture;
    head.err = ProcessRequest::Stream::discard;
    head.timeout_s = kHeaderSeconds + 10;
    const ProcessResult hr = run_process(head);
    console_free("curl -I " + std::to_string(hr.started) + " " + std::to_string(hr.exit_status));
    std::string date;
    if (hr.started && hr.exit_status == 0 && !hr.timed_out) {
        std::size_t start = 0;
        const std::string& out = hr.out;
        while (start < out.size()) {
            std::size_t nl = out.find('\n', start);
            std::string line = out.substr(start, (nl == std::string::npos ? out.size() : nl) - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() > 256) line.resize(256);
            majusc(line);
            console_free(line);
            if (line.compare(0, 14, "LAST-MODIFIED:") == 0) {
                date = line.substr(14);
                break;
            }
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
    std::string dl_tim;
    if (!web_stamp(date, dl_tim)) {
        report(s_warning,
               c + " : " + slash_safe(locpath) +
                   (fr ? "/Impossible de récupérer la date de modification" : "/Unable to retrieve modification date"),
               qsil);
        return;
    }

    // The local copy.
    if (!fs::exists(locpath, ec)) {
        if (qask && !ask(fr ? c + "/Le fichier " + slash_safe(locpath) + " n'existe pas\nVoulez-vous le télécharger ?"
                            : c + "/File " + slash_safe(locpath) + " does not exist\nDo you want to download it ?"))
            return;
    } else {
        const std::string lo_tim = file_stamp(locpath);
        console_free("web " + dl_tim + " local " + lo_tim);
        if (dl_tim > lo_tim) {
            if (qask && !ask(fr ? c + "\nUne nouvelle version du fichier " + slash_safe(locpath) +
                                      " est disponible\nVoulez-vous la télécharger ?"
                                : c + "\nA new version of file " + slash_safe(locpath) +
                                      " is available\nDo you want to download it ?"))
                return;
        } else {
            log_message_f("{I}\"" + c + " : File " + locpath + " is up to date\"");
            return;
        }
    }

    // The download, into a temporary file beside the local copy.
    const std::string part = locpath + ".part";
    ProcessRequest get;
    get.argv = curl_base(kDownloadSeconds);
    get.argv.push_back(u);
    get.argv.push_back("-o");
    get.argv.push_back(part);
    get.out = ProcessRequest::Stream::discard;
    get.err = ProcessRequest::Stream::discard;
    get.timeout_s = kDownloadSeconds + 10;
    std::string cmdline;
    for (const std::string& a : get.argv) cmdline += (cmdline.empty() ? "" : " ") + a;
    log_message_f("\"" + cmdline + "\"");
    const ProcessResult gr = run_process(get);
    console_free("curl " + std::to_string(gr.started) + " " + std::to_string(gr.exit_status));

    bool ok = gr.started && gr.exit_status == 0 && !gr.timed_out;
    if (ok) {
        const auto size = fs::file_size(part, ec);
        ok = !ec && size > 0;
    }
    if (ok) {
        if (fs::exists(locpath, ec)) fs::copy_file(locpath, locpath + ".bak", fs::copy_options::overwrite_existing, ec);
        fs::rename(part, locpath, ec);
        ok = !ec;
    }
    if (!ok) {
        fs::remove(part, ec);
        report(s_error, c + " : " + slash_safe(locpath) + (fr ? "/Le téléchargement a échoué" : "/Download failed"),
               qsil);
        return;
    }
    log_message_f("{I}\"" + c + " : File " + locpath + " has been updated\"");
}
