/*
 * Fetches an elevation grid for a box of latitudes and longitudes from a web service and hands
 * back the path of the stored file. dwnld_srtm drives the steps: it checks the settings, refreshes
 * and reads the key file, derives the key, sends the query into a scratch file, has
 * check_srtm_grid judge the answer, and only then renames the file to its final name. A failing
 * step sets a negative status, shows an error box and ends with the result 0. The key and the
 * numbers behind it are overwritten as soon as the next step no longer needs them, so the order of
 * the wipes matters. The smaller functions also tell other code whether downloads are configured
 * and which folders are used.
 */
#include "terrain/dwnld_srtm.hpp"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/files.hpp"
#include "foundation/platform/system.hpp"
#include "foundation/platform/web.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_paths.hpp"
#include "settings/update_webfile.hpp"
#include "settings/web_config.hpp"
#include "shared/app_records.hpp"
#include "shared/constants.hpp"
#include "terrain/read_trn.hpp"

namespace fs = std::filesystem;

namespace {

// Used both as the name of the local copy and in the error box when that copy cannot be read.
constexpr const char* kKeyFile = "OTK.dat";
constexpr const char* kServicePath = "/API/globaldem";
// Searched for in the first 4096 bytes of an answer, so the refusal is recognised whatever text
// surrounds it there.
constexpr const char* kInvalidKeyAnswer = "Error: Not a valid format API Key";
constexpr int kConnectTimeout = 5;     // s, to reach the service
constexpr int kTransferTimeout = 900;  // s, for the whole answer
// The largest grid the service delivers (4 050 000 km² at 3 arc-seconds) is some 2.5 GB of text.
constexpr int64_t kGridMaxBytes = int64_t(4) << 30;

// Statuses of the download (0: a grid arrived).
constexpr int32_t st_key = -99;        // key file missing, unreadable or made for other constants
constexpr int32_t st_invalid = -88;    // the service refused the key
constexpr int32_t st_no_file = -77;    // no answer could be written or none arrived
constexpr int32_t st_empty = -66;      // empty answer
constexpr int32_t st_not_grid = -55;   // an answer that is not a complete grid
constexpr int32_t st_settings = -44;   // the installation's settings are missing

// Falls back to a fixed name while app_name is still empty, so an error box has a title even then.
std::string program_name() { return cmndta000.app_name.empty() ? std::string("Rangeguard") : cmndta000.app_name; }

// An error box titled with the program's name, and the same text in the log.
void report_error(std::string text) {
    log_message_f("{E}" + text);
    int32_t st = s_error;
    error_message_tit(st, program_name(), text, cmndta001.qline);
}

// A download failure: the file's name, then the reason.
void report_failure(std::string_view file, std::string_view reason_en, std::string_view reason_fr) {
    // Only the last part of the path is shown. It goes through slash_safe because a "/" in these
    // message texts separates their parts.
    std::string t = slash_safe(fs::path(std::string(file)).filename().string());
    t += cmndta001.qfr ? "/Échec du téléchargement du terrain : " : "/Terrain download failed: ";
    t += cmndta001.qfr ? reason_fr : reason_en;
    report_error(t);
}

// Expects M1, K and M2 in that order. M1 and M2 are divisors in build_srtm_key and must be above
// 0; K may be 0. s is changed only after all three have passed, so a refused text leaves it as it
// was.
bool parse_constants(std::string_view text, srtm_service_t& s) {
    int32_t m1 = 0, k = 0, m2 = 0;
    if (list_read(text, m1, k, m2) != LR_OK) return false;
    if (m1 <= 0 || m2 <= 0 || k < 0) return false;
    s.key_mod = m1;
    s.key_mult = k;
    s.key_offmod = m2;
    return true;
}

// "API_Key=<anything up to & or the end>" shown as 32 asterisks.
std::string mask_key(std::string text) {
    static const std::string tag = "API_Key=";
    std::size_t p = 0;
    // Handles each occurrence in turn: "API_Key=ab&x=1" keeps "&x=1" and gets 32 asterisks for
    // "ab". The mask has a fixed length, so it does not show how long the value was.
    while ((p = text.find(tag, p)) != std::string::npos) {
        std::size_t b = p + tag.size();
        std::size_t e = text.find_first_of("&\" \r\n", b);
        if (e == std::string::npos) e = text.size();
        text.replace(b, e - b, std::string(32, '*'));
        // The search goes on at the mask, behind the tag just handled; starting at the tag again
        // would find it forever.
        p = b;
    }
    return text;
}

// An http(s) address whose host is this machine's loopback interface.
bool loopback_address(std::string_view url) {
    const std::size_t b = url.find("://");
    if (b == std::string_view::npos) return false;
    std::string_view host = url.substr(b + 3);
    host = host.substr(0, host.find('/'));
    // The bracketed IPv6 form comes first because it contains colons, and the cut at the port
    // below would leave only "[". After the bracket only the end or a port is accepted.
    if (host.rfind("[::1]", 0) == 0) return host.size() == 5 || host[5] == ':';
    host = host.substr(0, host.find(':'));
    return host == "localhost" || host == "127.0.0.1";
}

void wipe(std::string& s) {
    // clear() only sets the length to 0 and leaves the characters in memory, so they are
    // overwritten first, while size() still tells how many there are.
    if (!s.empty()) wipe_bytes(s.data(), s.size());
    s.clear();
}

// Gives f2b's text as a return value, for use inside longer expressions such as the file name and
// the query.
std::string coord_text(float v, std::string_view fmt) {
    std::string b;
    int32_t lb = 0;
    f2b(v, b, fmt, lb);
    return b;
}

}  // namespace

// Checks all three settings and collects every complaint in why, so that the user sees them
// together and not one per attempt. Returns true only when why stayed empty.
bool srtm_service_settings(srtm_service_t& s, std::string& why) {
    s = srtm_service_t{};
    std::string maker = web_config_value("Maker_Server");
    std::string service = web_config_value("Elevation_Service");
    std::string constants = web_config_value("Key_Constants");

    why.clear();
    // Joins the complaints with ", " and puts nothing before the first.
    auto add = [&why](std::string_view what) {
        if (!why.empty()) why += ", ";
        why += what;
    };
    if (maker.empty()) add("RANGEGUARD_MAKER_SERVER not set");
    else if (!clean_web_address(maker)) add("RANGEGUARD_MAKER_SERVER is not an http(s) address");
    if (service.empty()) add("RANGEGUARD_ELEVATION_SERVICE not set");
    else if (!clean_web_address(service)) add("RANGEGUARD_ELEVATION_SERVICE is not an http(s) address");
    else if (service.rfind("https://", 0) != 0 && !loopback_address(service))
        add("RANGEGUARD_ELEVATION_SERVICE must be an https address (it receives the key)");
    if (constants.empty()) add("RANGEGUARD_KEY_CONSTANTS not set");
    else if (!parse_constants(constants, s)) add("RANGEGUARD_KEY_CONSTANTS is not three numbers M1,K,M2");
    if (!why.empty()) {
        // parse_constants may already have stored its numbers although another setting failed; the
        // reset makes sure that a false result comes with an empty record.
        s = srtm_service_t{};
        return false;
    }
    s.maker_server = maker;
    s.elevation_service = service;
    return true;
}

// The box 45.5 to 46.5 and -1.5 to 2.5 gives OpenTopography-45.5N-46.5N-1.5W-2.5E.asc. The name
// keeps one decimal, so boxes that agree to a tenth of a degree share a file and the later
// download replaces the earlier one. A coordinate of exactly 0 gets S or W.
std::string srtm_file_name(float min_lat, float max_lat, float min_lon, float max_lon) {
    auto part = [](float v, char pos, char neg) {
        return coord_text(std::fabs(v), "(F8.1)") + (v > 0.0f ? pos : neg);
    };
    return "OpenTopography-" + part(min_lat, 'N', 'S') + "-" + part(max_lat, 'N', 'S') + "-" +
           part(min_lon, 'E', 'W') + "-" + part(max_lon, 'E', 'W') + ".asc";
}

// Returns 0 with raw filled, the system's error number when the file cannot be opened (2 if none
// was set), EINVAL when it is not a regular file, or -1 when the record is short or its markers
// are wrong. raw is written only on success.
int32_t read_key_file(std::string_view fname, OffsetArray<int32_t, 1, 32>& raw) {
    // Read straight into a local record (no stream buffer keeps a copy), wiped before returning.
    std::array<unsigned char, 4 + 128 + 4> rec{};
    OpenFlags how;
    how.wait = false;
    const int fd = open_descriptor(std::string(fname), how);
    if (fd < 0) return errno != 0 ? int32_t(errno) : 2;
    // The kind is asked of the open descriptor and not of the path, so the answer concerns the
    // very file that is read below.
    const std::optional<FileInfo> st = descriptor_info(fd);
    if (!st || st->kind != FileKind::regular) {
        close_descriptor(fd);
        return EINVAL;
    }
    std::size_t got = 0;
    // One read may deliver less than was asked for, so it is repeated until the record is full. An
    // interrupted read is tried again; the end of the file or an error stops the loop and leaves
    // got short, which gives -1 below.
    while (got < rec.size()) {
        const long long n = read_descriptor(fd, rec.data() + got, rec.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::size_t(n);
    }
    close_descriptor(fd);
    // Builds the number byte by byte, lowest first, so the result does not depend on the machine's
    // byte order. The shifts are done unsigned because a high top byte would not fit a signed
    // shift.
    auto le = [&rec](std::size_t o) {
        return int32_t(uint32_t(rec[o]) | uint32_t(rec[o + 1]) << 8 | uint32_t(rec[o + 2]) << 16 |
                       uint32_t(rec[o + 3]) << 24);
    };
    int32_t result = 0;
    // The record is a length of 128, then 32 numbers of 4 bytes, then the length again. Number 1
    // starts at byte 4 and number 32 at byte 128, just before the closing length at 132.
    if (got != rec.size() || le(0) != 128 || le(4 + 128) != 128) result = -1;
    else
        for (int i = 1; i <= 32; ++i) raw(i) = le(4 + 4 * std::size_t(i - 1));
    wipe_bytes(rec.data(), rec.size());
    return result;
}

// Each of the 32 key digits is raw(i) mod key_mod, less (i * key_mult) mod key_offmod. With
// made-up constants 100, 7 and 10 and raw(3) = 1209 this is 9 - 1 = 8, the digit "8". A false
// result leaves key empty.
bool build_srtm_key(const OffsetArray<int32_t, 1, 32>& raw, const srtm_service_t& s,
                    OffsetArray<int32_t, 1, 32>& kkk, std::string& key) {
    wipe(key);
    if (s.key_mod <= 0 || s.key_offmod <= 0) return false;
    // The string gets its full length at once and the digits are set in place, so no regrowth
    // leaves part of the key in freed memory.
    key.assign(32, ' ');
    static const char hex[] = "0123456789abcdef";
    for (int i = 1; i <= 32; ++i) {
        kkk(i) = raw(i) % s.key_mod;
        // Multiplied in 64 bits, because i times a large key_mult can exceed 32 bits.
        const int64_t off = (int64_t(i) * s.key_mult) % s.key_offmod;
        const int64_t d = int64_t(kkk(i)) - off;
        // A value outside 0 to 15 is no hex digit and shows that the file and the constants do not
        // belong together. The converse does not hold: a wrong pair could still give 32 digits,
        // and then only the service can refuse the key.
        if (d < 0 || d > 15) {
            wipe(key);
            kkk.fill(0);
            return false;
        }
        key[std::size_t(i - 1)] = hex[d];
    }
    return true;
}

// Returns 0 for a complete grid, or one of the negative statuses with an English reason in why.
// The tests run from cheap to costly: a look at the start of the file, then the header, then every
// value.
int32_t check_srtm_grid(std::string_view fname, std::string& why) {
    why.clear();
    const std::string name(fname);
    std::string head;
    const int err = read_file_head(name, 4096, head);
    if (err != 0) {
        why = "no answer arrived";
        return st_no_file;
    }
    if (head.find(kInvalidKeyAnswer) != std::string::npos) {
        why = "the service refused the key";
        return st_invalid;
    }
    if (head.find_first_not_of(" \t\r\n") == std::string::npos) {
        std::error_code ec;
        // A blank start means an empty answer only if the file has nothing beyond the part read.
        // If the size cannot be found, file_size gives its largest value, so the file goes on to
        // the header test instead.
        if (fs::file_size(name, ec) <= head.size()) {
            why = "empty answer";
            return st_empty;
        }
    }
    // The very reading of the terrain loader: what passes here loads, what the loader refuses fails.
    asc_header_t h;
    std::string detail;
    int32_t st = read_asc_header(name, h, false, &detail);
    // Missing keys, or an end of file before five keys were found, mean some other kind of text,
    // such as an error page. Any other failure comes from something that does look like a grid
    // header.
    if (st == asc_missing_keys || (st == trn_read_end && h.nkeys < 5)) {
        why = "the answer is not an elevation grid";
        return st_not_grid;
    }
    if (st != 0) {
        why = "the grid's header does not describe a grid" + (detail.empty() ? std::string() : " (" + detail + ")");
        return st_not_grid;
    }
    // The values are read in full only to prove that they can be; the vector is dropped on return,
    // so the check needs memory for the whole grid.
    std::vector<int16_t> g;
    st = read_asc_grid(name, h, g, &detail);
    if (st == trn_read_end) {
        // dwnld_srtm compares the start of this sentence to choose its French text, so both places
        // must change together.
        why = "the grid is incomplete (" + detail + ")";
        return st_not_grid;
    }
    if (st != 0) {
        why = "the grid holds something other than whole numbers from -32768 to 32767 (" + detail + ")";
        return st_not_grid;
    }
    return 0;
}

// Runs the full settings check and drops the reason. It contacts no server and does not look for
// the key file, so true does not promise that a download will succeed.
bool terrain_download_configured() {
    srtm_service_t s;
    std::string why;
    return srtm_service_settings(s, why);
}

std::string terrain_download_folder() { return downloads_folder() + "Maps/"; }

std::string srtm_key_folder() { return settings_folder(); }

std::string srtm_key_file() { return web_copy_path(srtm_key_folder(), kKeyFile); }

// The advice shown where a download is not possible: the places where a terrain file of the user's
// own is found. The folder goes through slash_safe so that its slashes are not taken for the
// separators of the message.
std::string terrain_instead_text() {
    const std::string maps = slash_safe(terrain_download_folder());
    return cmndta001.qfr
        ? "Le téléchargement de terrain n'est pas configuré sur cet ordinateur./"
          "Placez un fichier de terrain (.DEM, .asc ou .trn) qui couvre le vol/dans " + maps +
              "/ou un .DEM dans le dossier indiqué par LK8000_Map_Path dans les réglages,/"
              "ou choisissez un terrain (.trn, .dem, .asc) avec Config. > Terrain (IGC)."
        : "Terrain download is not configured on this computer./"
          "Put a terrain file (.DEM, .asc or .trn) that covers the flight/in " + maps +
              "/or a .DEM in the folder named by LK8000_Map_Path in the settings,/"
              "or choose a terrain (.trn, .dem, .asc) with Setup > Terrain (IGC).";
}

// Returns 1 with trnf_00 set to the path of the new grid, or 0 with trnf_00 unchanged. The
// detailed status goes only to the console. kkk comes back filled with zeros whatever the result.
int32_t dwnld_srtm(OffsetArray<int32_t, 1, 32>& kkk, float min_lat, float max_lat, float min_lon, float max_lon,
                   std::string& trnf_00) {
    const bool fr = cmndta001.qfr;
    int32_t istat = 0;
    kkk.fill(0);

    srtm_service_t svc;
    std::string why;
    if (!srtm_service_settings(svc, why)) {
        console_free("dwnld_srtm: " + why);
        report_error(fr ? "Téléchargement de terrain non configuré/" + why +
                              "/(variables d'environnement ou " + std::string(kWebConfigFile) + " à côté du programme)"
                        : "Terrain download not configured/" + why +
                              "/(environment variables or " + std::string(kWebConfigFile) + " beside the program)");
        istat = st_settings;
        console_free("ISTAT,ICMD " + std::to_string(istat) + " 0");
        return 0;
    }

    // 1. The key file, kept where only the user may read it.
    update_webfile(otk_url(), srtm_key_folder(), fr ? "Clé OpenTopography" : "OpenTopography key", kKeyFile, false,
                   false, WebCopyAccess::owner_only);

    // 2 and 3. The key.
    OffsetArray<int32_t, 1, 32> raw{};
    std::string key;
    // The result of the refresh above is not looked at; what counts is whether a usable file can
    // be read now. The key is built only if the read succeeded, and both failures share one status
    // and one message.
    if (read_key_file(srtm_key_file(), raw) != 0 || !build_srtm_key(raw, svc, kkk, key)) {
        wipe_bytes(raw.data(), sizeof(int32_t) * 32);
        report_error(std::string(kKeyFile) +
                     (fr ? "/Ouverture impossible ou erreur de lecture" : "/Error opening or reading"));
        istat = st_key;
        console_free("ISTAT,ICMD " + std::to_string(istat) + " 0");
        return 0;
    }
    // The raw numbers are wiped on both paths, here and before the error box above, since the key
    // itself is all that is needed from now on.
    wipe_bytes(raw.data(), sizeof(int32_t) * 32);

    // 4. The output file, in the Maps folder opened without following a link (a Maps folder, or a
    // downloads folder, that is a symbolic link is refused: nothing is written).
    const DownloadFolder maps(downloads_folder(), "Maps", true);
    const std::string outname = srtm_file_name(min_lat, max_lat, min_lon, max_lon);
    // A path is formed even when the folder was refused, because the failure message takes the
    // file's name from it.
    const std::string outfile = (maps.ok() ? maps.path() : terrain_download_folder()) + outname;
    console_free(outfile);
    if (!maps.ok()) {
        wipe(key);
        kkk.fill(0);
        report_failure(outfile, slash_safe(maps.why()), slash_safe(maps.why()));
        istat = st_no_file;
        console_free("ISTAT,ICMD " + std::to_string(istat) + " 0");
        return 0;
    }
    // The answer goes to a scratch name first and replaces the grid of that name (perhaps the terrain
    // of the settings, from an earlier download of the same box) only once it has passed the checks.
    const std::string partname = outname.substr(0, outname.size() - 4) + ".part";
    // The checks read the scratch file by this path, while creating, renaming and removing it go
    // through the folder held open in maps.
    const std::string partfile = maps.path() + partname;
    // Clears away a scratch file that an interrupted download may have left, before the name is
    // created anew.
    remove_in_folder(maps.held(), partname);
    OpenFlags how;
    how.access = FileAccess::write;
    how.create = FileCreate::must;
    how.follow_links = false;
    // A failed open does not return at once: the steps below skip the request, still wipe the key
    // and then report the failure.
    const int fd = open_in_folder(maps.held(), partname, how);

    // 5. The query; the key goes to the service alone and is wiped from here once the request is made.
    std::string url = svc.elevation_service + kServicePath + "?demtype=SRTMGL3&south=" +
                      coord_text(min_lat, "(F13.6)") + "&north=" + coord_text(max_lat, "(F13.6)") +
                      "&west=" + coord_text(min_lon, "(F13.6)") + "&east=" + coord_text(max_lon, "(F13.6)") +
                      "&outputFormat=AAIGrid&API_Key=";
    // Logged before the key is appended, with asterisks in its place, so the console shows the
    // query without the key.
    console_free("GET " + url + std::string(32, '*'));
    WebRequest req;
    // Built in place in room reserved beforehand: no temporary copy of the key is ever freed unwiped.
    req.url.reserve(url.size() + key.size());
    req.url += url;
    req.url += key;
    // From here on req.url is the only one of these strings that holds the key, until it is wiped
    // after the request.
    wipe(key);
    wipe(url);
    kkk.fill(0);
    // Plain http only to this machine's loopback host; never redirected elsewhere with the key.
    req.https_only = !loopback_address(svc.elevation_service);
    req.follow_redirects = false;
    req.connect_timeout_s = kConnectTimeout;
    req.max_time_s = kTransferTimeout;
    req.max_bytes = kGridMaxBytes;
    req.out_fd = fd;
    req.body_on_error = true;  // the service's key error may come with an HTTP error status

    // 6. Run it.
    WebResult res;
    if (fd >= 0) {
        res = web_request(req);
        // Some write errors show up only on closing, so a failed close turns a finished transfer
        // into a failure. The close is the first operand, so it runs whatever the status is.
        if (!close_descriptor_checked(fd) && res.status == WebStatus::ok) {
            res.status = WebStatus::failed;
            res.error = "the answer could not be written to the file";
        }
    }
    // Done before anything is logged or shown, and also when no request was made.
    wipe(req.url);
    console_free("status= " + std::to_string(res.http_code) + " code= " + std::to_string(res.library_code) + " " +
                 mask_key(res.error));

    // 7. Judge the answer.
    if (fd < 0) {
        istat = st_no_file;
        report_failure(outfile, "the answer could not be written in the folder",
                       "la réponse n'a pas pu être écrite dans le dossier");
    } else if (res.status == WebStatus::http_error && check_srtm_grid(partfile, why) == st_invalid) {
        // The service's key error, sent with an HTTP error status.
        istat = st_invalid;
        report_error(fr ? "Clé OpenTopography invalide/Merci de contacter le support"
                        : "Invalid OpenTopography key/Please contact support");
    } else if (res.status != WebStatus::ok) {
        // Covers a failed transfer as well as an HTTP error whose text is not the key refusal. The
        // failure text of the library passes through mask_key in case it quotes the query.
        istat = st_no_file;
        const int code = res.library_code;
        const bool in_time = code == 28;  // the library's time-out
        const bool unreachable = code == 6 || code == 7;  // no such host, no connection
        const std::string detail = res.status == WebStatus::http_error ? "the service answered with an HTTP error"
                                   : in_time ? "no complete answer in time"
                                   : unreachable ? "the service cannot be reached"
                                                 : mask_key(web_failure_text(res, false));
        const std::string detail_fr = res.status == WebStatus::http_error ? "le service a répondu par une erreur HTTP"
                                      : in_time ? "pas de réponse complète à temps"
                                      : unreachable ? "le service est injoignable"
                                                    : mask_key(web_failure_text(res, true));
        report_failure(outfile, detail, detail_fr);
    } else {
        // 7. Open the answer; show its first line.
        {
            // Shows at most 80 bytes, cut at the first line end and masked, as a trace of what the
            // service sent.
            std::string head;
            if (read_file_head(partfile, 80, head) == 0)
                console_free(mask_key(head.substr(0, head.find_first_of("\r\n"))));
        }
        // A transfer without error says nothing about the content, so the same check decides here
        // whether the file is a grid.
        std::string what;
        istat = check_srtm_grid(partfile, what);
        if (istat == st_invalid) {
            report_error(fr ? "Clé OpenTopography invalide/Merci de contacter le support"
                            : "Invalid OpenTopography key/Please contact support");
        } else if (istat == st_empty) {
            report_failure(outfile, "empty answer", "réponse vide");
        } else if (istat == st_no_file) {
            report_failure(outfile, "no answer arrived", "aucune réponse reçue");
        } else if (istat != 0) {
            report_failure(outfile, what,
                           what.rfind("the grid is incomplete", 0) == 0 ? "la grille est incomplète"
                                                                         : "la réponse n'est pas une grille d'altitudes");
        }
    }
    // Reached with status 0 only after the whole grid was read successfully, so an earlier grid of
    // the same name stays in place through every failure before this step.
    if (istat == 0 && !rename_in_folder(maps.held(), partname, outname)) {
        // errno is read first, before another call can change it.
        const std::string why = std::strerror(errno);
        istat = st_no_file;
        report_failure(outfile, "the grid could not be saved (" + why + ")",
                       "la grille n'a pas pu être enregistrée (" + why + ")");
    }
    // A failed rename has set istat as well, so its scratch file is removed here too. Without a
    // descriptor this call created no file, and there is nothing to remove.
    if (istat != 0 && fd >= 0) remove_in_folder(maps.held(), partname);

    // 8. Result.
    console_free("ISTAT,ICMD " + std::to_string(istat) + " 0");
    // trnf_00 is set only past this point, so after a failure the caller keeps the terrain it had.
    if (istat != 0) return 0;
    trnf_00 = outfile;
    return 1;
}
