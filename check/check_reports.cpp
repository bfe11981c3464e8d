#include "check/check_reports.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "check/trace.hpp"
#include "foundation/atomic_write.hpp"
#include "foundation/coord_text.hpp"
#include "foundation/file_read.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/files.hpp"
#include "foundation/platform/path_separators.hpp"
#include "foundation/platform/system.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "foundation/utm.hpp"
#include "records/read_igc.hpp"
#include "settings/read_local.hpp"
#include "shared/airspace_records.hpp"
#include "shared/flight_records.hpp"
#include "shared/check_records.hpp"
#include "shared/terrain_records.hpp"
#include "shared/text_field.hpp"
#include "terrain/topogr.hpp"

namespace {

std::string hms_trim(float t) { return left_adjust(whole_hms(t)); }
// The text without trailing blanks, then one blank: where "at lt + 2" puts the next piece.
void at_next(std::string& msg, const std::string& piece) {
    msg = trimmed(msg);
    msg += ' ';
    msg += piece;
}
// The share of the flight time a time takes, in percent, from the whole seconds both are shown in
// (whole_hms): a time shown equal to the flight time is 100 %, and a share agrees with the times beside it.
float time_share(float part, float whole) {
    const float w = whole_seconds(whole);
    return w > 0.0f ? 100.0f * whole_seconds(part) / w : 0.0f;
}
std::string percent(float part, float whole) { return left_adjust(fmt_f(time_share(part, whole), 5, 1)) + "%"; }
std::string int_text(float v) {
    std::string b;
    int32_t lb = 0;
    i2b(nint(v), b, lb);
    return b;
}

// The spellings of a flight file's extension (the case of each letter either way), in byte order:
// the order that decides which of two flights of one stem keeps the plain output names.
std::vector<std::string> flight_extensions() {
    std::vector<std::string> out;
    for (const char* ext : {"ftr", "igc"})
        for (int m = 0; m < 8; ++m) {
            std::string e = ext;
            for (int k = 0; k < 3; ++k)
                if (m & (1 << k)) e[std::size_t(k)] = char(e[std::size_t(k)] - 'a' + 'A');
            out.push_back(e);
        }
    std::sort(out.begin(), out.end());
    return out;
}

std::string name_of(const std::string& path) { return std::string(path_file_name(path)); }

}  // namespace

namespace {

// The base of a flight's output names and the flight file that keeps the plain ones.
void base_of(const std::string& flight, OutputNames& n) {
    const std::size_t dot = path_extension_dot(flight);
    if (dot == std::string::npos) {
        n.base = flight;
        return;
    }
    n.base = flight.substr(0, dot);
    const std::string ext = flight.substr(dot + 1);
    const std::optional<FileInfo> self = file_info(flight);
    if (!self) return;
    for (const std::string& other : flight_extensions()) {
        if (ext.compare(other) <= 0) break;  // only a flight whose extension comes first takes the name
        const std::string sibling = n.base + "." + other;
        const std::optional<FileInfo> st = file_info(sibling);
        if (!st || st->kind != FileKind::regular) continue;
        if (st->id == self->id) continue;  // the same file (a folder blind to case)
        n.sibling = sibling;
        n.base = flight;
        return;
    }
}

}  // namespace

OutputNames output_names(const std::string& flight) {
    OutputNames n;
    base_of(flight, n);
    n.summary = n.base + "_SUMMARY.txt";
    n.geojson = n.base + ".geojson";
    n.debug_listing = n.base + "_LOCAL.txt";
    n.profile_stem = name_of(n.base);
    for (char& c : n.profile_stem)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    return n;
}

std::string summary_file_name(const std::string& flight) { return output_names(flight).summary; }

std::string geojson_file_name(const std::string& flight) { return output_names(flight).geojson; }

std::vector<PlannedOutput> planned_flight_outputs(const std::string& flight, const CheckSettings& set) {
    std::vector<PlannedOutput> out;
    if (flight.empty()) return out;
    const OutputNames names = output_names(flight);  // looked for once: it looks at the folder
    if (set.summary) out.push_back({names.summary, FileUse::summary});
    if (set.geojson) out.push_back({names.geojson, FileUse::geojson});
    if (set.debug) {
        out.push_back({names.debug_listing, FileUse::debug_listing});
        out.push_back({"Tracks/" + names.profile_stem + ".csv", FileUse::track_profile});
    }
    return out;
}

bool is_report_text(std::string_view text) {
    return text.rfind("CN,File,Date,", 0) == 0 || text.rfind("CN;Fichier;Date;", 0) == 0;
}

namespace {

// The first line of a summary (English or French) and the line that names its flight.
constexpr std::string_view kSummaryStarts[] = {"Working glide ratio :", "Finesse de travail :"};
constexpr std::string_view kSummaryFlight[] = {"Flight: ", "Vol : "};
constexpr std::string_view kGeojsonStart = "{\n\"type\": \"FeatureCollection\",\n\"features\": [";
constexpr std::string_view kGeojsonFlight = "\"flight\": ";

// A look at a file the run means to replace (an earlier output of its own): all of it, or nothing when
// it is no regular file of at most max bytes. Not an input of the run: nothing is noted.
std::string peek(const std::string& path, std::size_t max) {
    std::string data, why;
    const std::optional<FileInfo> st = file_info(path);
    if (!st || st->size > max) return {};
    if (peek_regular_file(path, data, max, why) != 0) data.clear();
    return data;
}

// The flight a summary or GeoJSON text names: nullopt when the text is no such output, "" when it is
// one written before outputs named their flight.
std::optional<std::string> flight_named(FileUse use, const std::string& text) {
    if (use == FileUse::summary) {
        bool ours = false;
        for (std::string_view s : kSummaryStarts) ours = ours || text.rfind(s, 0) == 0;
        if (!ours) return std::nullopt;
        std::string named;
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            const std::string_view line(text.data() + at, end - at);
            for (std::string_view f : kSummaryFlight)
                if (line.rfind(f, 0) == 0) named = std::string(line.substr(f.size()));
            at = end + 1;
        }
        return named;
    }
    if (text.rfind(kGeojsonStart, 0) != 0) return std::nullopt;
    const std::size_t at = text.find(kGeojsonFlight);
    if (at == std::string::npos) return std::string();
    const std::size_t end = text.find('\n', at);
    std::string value = text.substr(at + kGeojsonFlight.size(), end == std::string::npos ? std::string::npos
                                                                                         : end - at - kGeojsonFlight.size());
    if (!value.empty() && value.back() == ',') value.pop_back();
    return value;  // as written: a JSON string
}

// What the file `name` is to an output `use` of the flight `flight` (its name without folder): "" when
// the output may take that name (nothing there, a link the writer replaces, an earlier output of the
// same kind for the same flight), else what it is.
std::string holder_of(const std::string& name, FileUse use, const std::string& flight, bool fr) {
    const std::optional<FileInfo> st = link_info(name);
    if (!st || st->kind == FileKind::link) return {};
    if (st->kind != FileKind::regular) return fr ? "autre chose qu'un fichier" : "no file";
    const std::optional<std::string> named = flight_named(use, peek(name, kMaxTextFileBytes));
    const std::string mine = use == FileUse::summary ? to_display_utf8(flight) : json_text(flight);
    if (named && !named->empty() && *named != mine) {
        std::string other = *named;
        if (use == FileUse::geojson && other.size() >= 2 && other.front() == '"' && other.back() == '"')
            other = other.substr(1, other.size() - 2);
        if (use == FileUse::summary) return (fr ? "le résumé de " : "the summary of ") + other;
        return (fr ? "le fichier GeoJSON de " : "the GeoJSON file of ") + other;
    }
    const std::string clash = account_write_clash(st->id, use, flight, fr);
    if (!clash.empty()) return clash;
    if (!named) return fr ? "un autre fichier" : "another file";
    return {};
}

}  // namespace

std::string output_place_warning(const OutputPlace& p, bool fr) {
    if (p.name.empty() || p.name == p.first) return {};
    const bool summary = p.use == FileUse::summary;
    if (fr)
        return std::string(summary ? "résumé écrit sous le nom " : "fichier GeoJSON écrit sous le nom ") +
               name_of(p.name) + " : " + name_of(p.first) + " est " + p.held_by;
    return std::string(summary ? "summary written as " : "GeoJSON file written as ") + name_of(p.name) + ": " +
           name_of(p.first) + " is " + p.held_by;
}

OutputWrite write_flight_output(FileUse use, const std::string& first, const std::string& infile,
                                const std::string& suffix, std::string_view bytes, bool french) {
    const bool fr = french;
    OutputWrite w;
    w.place.use = use;
    w.place.first = first;
    w.place.sibling = output_names(infile).sibling;
    const std::string flight = name_of(infile);
    const std::string whole = infile + suffix;
    std::vector<std::string> names{first};
    if (whole != first) names.push_back(whole);
    for (int n = 2; n <= 99; ++n) names.push_back(infile + "_" + std::to_string(n) + suffix);
    std::string chosen;
    for (const std::string& name : names) {
        const std::string held = holder_of(name, use, flight, fr);
        if (held.empty()) {
            chosen = name;
            break;
        }
        if (name == first) w.place.held_by = held;
    }
    if (chosen.empty()) {
        w.written = false;
        w.failure = first + " (" + w.place.held_by + ")";
        error_message_rgd(1, (fr ? "Fichier non écrit : " : "File not written: ") + slash_safe(w.failure));
        return w;
    }
    w.place.name = chosen;
    if (chosen != first) {
        // Told as every output that takes another name: in the log and on standard error.
        const std::string said = output_place_warning(w.place, fr);
        console_free(said);
        tell_output_kept(flight + (fr ? " : " : ": ") + said);
    }
    w.written = write_output_file(chosen, bytes, fr, &w.failure, WriteAs{use, flight});
    return w;
}

namespace {

// Writes a text file whole in UTF-8 (write_output_file).
bool write_text_file(const std::string& name, const std::string& text, bool french, const WriteAs& as) {
    return write_output_file(name, to_display_utf8(text), french, nullptr, as);
}
// The characters of a text (a byte that does not start a whole UTF-8 character counts as one).
std::size_t characters(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += utf8_cut_length(s.substr(i), 1)) ++n;
    return n;
}
// The label in columns 1..col-1 (cut when longer), then the value; a column is one character.
std::string at_column(const std::string& label, std::size_t col, const std::string& value) {
    std::string s = label.substr(0, utf8_cut_length(label, col - 1));
    s.append(col - 1 - characters(s), ' ');
    return s + value;
}

// A zone's time in the summary, as every time the user reads (a leading blank kept).
std::string zone_time(float t) { return whole_hms(t); }
// A line of the summary's zone times: the time, then the name from column 10, a blank at least
// between them however long the time.
std::string zone_line(const std::string& time, const std::string& name) {
    return time.size() < 9 ? at_column(time, 10, name) : time + " " + name;
}

}  // namespace

bool write_output_file(const std::string& name, std::string_view bytes, bool french, std::string* failure,
                       const WriteAs& as) {
    std::string why;
    if (write_file_atomic(name, bytes, why, LinkPolicy::replace, as) == 0) return true;
    error_message_rgd(1, (french ? "Fichier non écrit : " : "File not written: ") + slash_safe(name) +
                             " (" + slash_safe(why) + ")");
    if (failure) *failure = name + " (" + why + ")";
    return false;
}

void report_dim(int32_t n1, int32_t n2) {
    loca02.npt_mx = n1;
    loca02.ndeg_mx = n2;
    rg_check::trace("npt_mx, ndeg_mx", n1, n2);
}

std::string end_of_check_message(const CheckOutcome& o, const CheckSettings& set) {
    const bool fr = set.french;
    std::string msg = o.flight + " : ";
    at_next(msg, hms_trim(o.dt_noloc) + (fr ? " hors local" : " outside gliding range"));
    std::string s = std::string("(") + (fr ? "F=" : "GR=") + fmt_i(nint(o.glide.fcalc), 2);
    if (o.glide.qwind) {
        const WindReading w = wind_reading(o.glide.wnd_x, o.glide.wnd_y);
        s += ";W=" + int_text(w.speed * set.speed_factor) + set.speed_unit + "-" + int_text(w.direction);
    }
    s += ";DH=" + int_text(o.glide.sfty_h * set.alt_factor) + "/" + int_text(o.glide.sfty_g * set.alt_factor) + " " +
         set.alt_unit;
    s += set.total_energy ? ";TE)" : ")";
    at_next(msg, s);
    at_next(msg, (fr ? "sur " : "out of ") + hms_trim(o.dt_fly));
    at_next(msg, "(" + percent(o.dt_noloc, o.dt_fly) + ")");
    if (set.sfty_f > 0.0f && o.dt_flat > 0.0f) {
        msg += " -- " + hms_trim(o.dt_flat);
        at_next(msg, fr ? " en dessous de" : " below");
        msg += " " + left_adjust(fmt_i(nint(set.sfty_f * set.alt_factor), 3)) + " " + set.alt_unit + " AGL (" +
               percent(o.dt_flat, o.dt_fly) + ")";
    }
    if (o.airspace_unread.failed) {
        std::string file;
        extract_name(o.airspace_unread.file, file);
        msg += (fr ? " -- espace aérien non contrôlé (" : " -- airspace not checked (") + file + ": " +
               o.airspace_unread.reason + ")";
    } else if (set.check_airspace && o.as_dt_tot > 0.0f) {
        msg += " -- " + hms_trim(o.as_dt_tot);
        at_next(msg, fr ? " EA" : " AS");
        msg += " (" + percent(o.as_dt_tot, o.dt_fly) + ")";
    }
    // 256 characters, an accented letter counting as one, whatever its bytes.
    msg.resize(utf8_cut_length(msg, 256));
    return trimmed(msg);
}

void SummaryFile::open(const std::string& name, const std::string& infile, const GlideParams& glide,
                       const std::string& time_line, bool french) {
    const bool fr = french;
    open_ = true;
    fr_ = french;
    name_ = name;
    infile_ = infile;
    text_.clear();
    rg_check::trace("SUMMARY FILE", name_);
    text_ += at_column(fr ? "Finesse de travail :" : "Working glide ratio :", 30, fmt_f(glide.fcalc, 5, 1)) + "\n";
    text_ += at_column(fr ? "Hauteur à l'arrivée :" : "Safety height at arrival :", 30,
                       fmt_i(nint(glide.sfty_h), 5)) + "\n";
    text_ += at_column(fr ? "Hauteur mini au-dessus du sol :" : "Minimal ground clearance :", 30,
                       fmt_i(nint(glide.sfty_g), 5)) + "\n";
    text_ += "\n";
    if (!time_line.empty()) text_ += (fr ? "Attention : " : "Warning: ") + time_line + "\n\n";
    head_end_ = text_.size();
}

void SummaryFile::notes(const std::vector<std::string>& lines) {
    if (!open_ || lines.empty()) return;
    std::string add;
    for (const std::string& l : lines) add += (fr_ ? "Attention : " : "Warning: ") + l + "\n";
    text_.insert(head_end_, add + "\n");
}

void SummaryFile::event(const Projection& proj, bool local, float t, float x, float y, float z) {
    if (!open_) return;
    // The time of the day, as the logger wrote it.
    const std::string ts = whole_hms(std::fmod(float(nint(t)), 86400.0f));
    float lat = 0.0f, lon = 0.0f;
    xytolatlon(proj, x, y, lat, lon);
    std::string clat, clon;
    dms(lat, 1, clat);
    dms(lon, 2, clon);
    const std::string line = at_column(local ? "Local OK" : "Sortie local", 16, trimmed(ts)) + " " + trimmed(clat) +
                             " " + trimmed(clon) + fmt_i(nint(z), 5);
    text_ += line + "\n";
}

void SummaryFile::airspace(const Airspace& as, const std::vector<float>& as_dt, float as_dt_tot) {
    if (!open_) return;
    text_ += "\n\n";
    for (int32_t k = 0; k < as.nb_zon && std::size_t(k) < as_dt.size(); ++k) {
        if (!(as_dt[std::size_t(k)] > 0.0f)) continue;
        const std::string name = as.as_nm.allocated() && k <= as.as_nm.ubound(1) ? trimmed(as.as_nm(k)) : "";
        const std::string ts = zone_time(as_dt[std::size_t(k)]);
        text_ += zone_line(ts, name) + "\n";
        console_free(ts + " " + name);
    }
    const std::string ts = zone_time(as_dt_tot);
    text_ += zone_line(ts, "total") + "\n";
    console_free(ts + " total");
}

OutputWrite SummaryFile::close(const std::string& message) {
    if (!open_) return {};
    if (!message.empty()) {
        const std::size_t sep = message.find(" : ");
        text_ += "\n" + (sep == std::string::npos ? message : message.substr(sep + 3)) + "\n";
    }
    // The flight, so that a later run tells this flight's summary from another's of the same name.
    const std::string flight_line =
        std::string(fr_ ? kSummaryFlight[1] : kSummaryFlight[0]) + name_of(infile_) + "\n";
    const OutputWrite w = write_flight_output(FileUse::summary, name_, infile_, "_SUMMARY.txt",
                                              to_display_utf8(text_) + to_display_utf8(flight_line), fr_);
    *this = SummaryFile{};
    return w;
}


namespace {

// A name as a report field (the names keep their dots, French lines too): quoted when it holds the
// separator, a quote or a line end; an apostrophe before a leading formula sign.
std::string name_field(std::string v, bool fr) {
    const char sep = fr ? ';' : ',';
    if (!v.empty() && (v[0] == '=' || v[0] == '+' || v[0] == '-' || v[0] == '@')) v.insert(0, "'");
    if (v.find(sep) != std::string::npos || v.find('"') != std::string::npos || v.find('\n') != std::string::npos ||
        v.find('\r') != std::string::npos) {
        std::string q = "\"";
        for (char c : v) q += c == '"' ? std::string("\"\"") : std::string(1, c);
        v = q + "\"";
    }
    return v;
}

// A number field: French decimal commas.
std::string num_field(std::string v, bool fr) {
    if (fr) std::replace(v.begin(), v.end(), '.', ',');
    return v;
}

// A time as hours:minutes:seconds, as every time the user reads (a leading blank kept).
std::string hms_field(float t) { return whole_hms(t); }

}  // namespace

// ---- The report file of a batch run ----------------------------------------------------------------

ReportFile::~ReportFile() {
    if (fd_ >= 0) close_descriptor(fd_);
    if (held_fd_ >= 0) close_descriptor(held_fd_);
}

int ReportFile::hold(const std::string& path, std::string& why) {
    if (fd_ >= 0) close_descriptor(fd_);
    if (held_fd_ >= 0) close_descriptor(held_fd_);
    fd_ = -1;
    held_fd_ = -1;
    own_.reset();
    path_ = path;
    size_ = 0;
    lines_ = 0;
    failed_ = false;
    made_ = false;
    other_ = false;
    why_.clear();
    auto fail = [&](int err, std::string text) {
        if (fd_ >= 0) close_descriptor(fd_);
        fd_ = -1;
        if (made_) remove_file(path);
        made_ = false;
        why = std::move(text);
        return err;
    };
    // Opened without waiting (a FIFO or a device never blocks the run) and without emptying it: a
    // report that another run is writing stays whole. A symbolic link in its place is never written
    // through: it is replaced by the report, its target left as it is.
    const std::optional<FileInfo> before = link_info(path);
    const bool existed = before.has_value();
    const bool link = existed && before->kind == FileKind::link;
    if (link) {
        if (!remove_file(path)) {
            const int err = errno;
            return fail(err, std::strerror(err));
        }
    } else if (existed && before->kind != FileKind::regular) {
        return fail(before->kind == FileKind::folder ? EISDIR : EINVAL,
                    before->kind == FileKind::folder ? std::strerror(EISDIR) : "not a regular file");
    }
    const bool excl = !existed || link;
    // Opened for reading too, to tell an earlier report from another file; a file that may only be
    // written cannot be told, and is taken for another file.
    OpenFlags how;
    how.access = FileAccess::read_write;
    how.create = excl ? FileCreate::must : FileCreate::may;
    how.follow_links = false;
    how.wait = false;
    bool readable = true;
    fd_ = open_descriptor(path, how);
    if (fd_ < 0 && errno == EACCES && existed) {
        readable = false;
        how.access = FileAccess::write;
        fd_ = open_descriptor(path, how);
    }
    if (fd_ < 0) {
        const int err = errno;
        // A link planted again between the two steps, or a file made meanwhile: refused.
        return fail(err, err == ELOOP || err == EEXIST ? std::string("the file changed while it was opened")
                                                       : std::string(std::strerror(err)));
    }
    made_ = excl;
    const std::optional<FileInfo> st = descriptor_info(fd_);
    if (!st) {
        const int err = errno;
        return fail(err, std::strerror(err));
    }
    if (st->kind != FileKind::regular) return fail(EINVAL, "not a regular file");
    if (!lock_descriptor(fd_)) {
        const int err = errno;
        if (err == EWOULDBLOCK) return fail(err, "another Rangeguard run is writing this report");
        return fail(err, std::strerror(err));
    }
    set_descriptor_waiting(fd_, true);
    // A file that was there: an earlier report, or something else the report may not replace.
    if (!made_ && st->size > 0) {
        char head[64] = {};
        long long got = 0;
        if (readable) {
            do got = read_descriptor_at(fd_, head, sizeof head, 0);
            while (got < 0 && errno == EINTR);
        }
        other_ = !is_report_text(std::string_view(head, got > 0 ? std::size_t(got) : 0));
    }
    return 0;
}

std::optional<FileId> ReportFile::identity() const {
    if (fd_ < 0) return std::nullopt;
    const std::optional<FileInfo> st = descriptor_info(fd_);
    if (!st) return std::nullopt;
    return st->id;
}

int ReportFile::start(std::string& why) {
    if (fd_ < 0) {
        why = std::strerror(EBADF);
        return EBADF;
    }
    // The report is a new file put in the name's place (a temporary renamed over it): a file of other
    // names at the name (a hard link in an archive or a backup snapshot) keeps what it held. The file
    // held stays open and locked until the report is closed, and the new one is locked before it
    // takes the name: another run finds the report locked through either. Where an open file cannot
    // be replaced (Windows), the file held is let go just before: the new file, locked already,
    // keeps a second run out once it has the name, and a run that took the file held meanwhile
    // keeps it open, so that the replace is refused and this run stops.
    if (!open_file_may_be_replaced()) {
        close_descriptor(fd_);
        fd_ = -1;
    }
    const OutputOpen made = open_locked_output(path_, WriteAs{FileUse::report, {}});
    if (made.fd < 0) {
        if (fd_ >= 0) close_descriptor(fd_);
        fd_ = -1;
        if (made_) remove_file(path_);
        made_ = false;
        why = made.why;
        return made.err;
    }
    held_fd_ = fd_;
    fd_ = made.fd;
    own_ = identity_at_its_name(fd_, path_);
    made_ = false;
    other_ = false;
    return 0;
}

int ReportFile::open(const std::string& path, std::string& why) {
    const int err = hold(path, why);
    return err != 0 ? err : start(why);
}

void ReportFile::release() {
    if (held_fd_ >= 0) close_descriptor(held_fd_);
    held_fd_ = -1;
    own_.reset();
    if (fd_ < 0) return;
    if (made_) remove_file(path_);
    close_descriptor(fd_);
    fd_ = -1;
    made_ = false;
}

bool ReportFile::write_line(std::string_view line) {
    if (fd_ < 0 || failed_) return false;
    std::string bytes = to_display_utf8(trimmed(line));
    bytes += '\n';
    std::size_t done = 0;
    while (done < bytes.size()) {
        const long long n = write_descriptor(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const int err = n < 0 ? errno : EIO;
        failed_ = true;
        why_ = std::strerror(err);
        // Nothing of a line that could not be written whole stays in the report.
        if (!truncate_descriptor(fd_, std::uint64_t(size_)))
            why_ += std::string(" (and the line cut could not be taken back: ") + std::strerror(errno) + ")";
        return false;
    }
    size_ += static_cast<long long>(bytes.size());
    ++lines_;
    return still_in_place();
}

bool ReportFile::still_in_place() {
    const std::string gone = own_ ? gone_from_its_name(own_, path_) : gone_from_its_name(fd_, path_);
    if (gone.empty()) return true;
    failed_ = true;
    why_ = gone;
    return false;
}

bool ReportFile::close() {
    if (held_fd_ >= 0) close_descriptor(held_fd_);
    held_fd_ = -1;
    if (fd_ < 0) return !failed_;
    if (!failed_) still_in_place();
    if (!sync_descriptor(fd_) && errno != EINVAL && errno != EROFS && !failed_) {
        failed_ = true;
        why_ = std::strerror(errno);
    }
    if (!close_descriptor_checked(fd_) && !failed_) {
        failed_ = true;
        why_ = std::strerror(errno);
    }
    fd_ = -1;
    return !failed_;
}

std::string batch_report_line(const CheckOutcome& o, const LoadedFlight& flight, const CheckSettings& set) {
    const bool fr = set.french;
    const std::string sep = fr ? ";" : ",";
    auto pct = [&](float part) {
        return num_field(fmt_f(time_share(part, o.dt_fly), 5, 1), fr) + "%";
    };
    std::vector<std::string> f;
    f.push_back(name_field(trimmed(flight.found.cn), fr));
    f.push_back(name_field(o.flight, fr));
    const std::string d = trimmed(flight.found.fldate);
    f.push_back(d.size() >= 6 ? d.substr(0, 2) + "/" + d.substr(2, 2) + "/20" + d.substr(4, 2) : std::string());
    f.push_back(pct(o.dt_noloc));
    f.push_back(num_field(fmt_f(whole_seconds(o.dt_noloc), 8, 1), fr));
    f.push_back(hms_field(o.dt_noloc));
    f.push_back(hms_field(o.dt_fly));
    f.push_back(fmt_i(nint(o.dh_mean * set.alt_factor), 6));
    f.push_back(fmt_i(nint(o.dh_noloc_max * set.alt_factor), 6));
    f.push_back(name_field(report_glider(flight), fr));
    f.push_back(fmt_i(nint(o.glide.fcalc), 4));
    f.push_back(fmt_i(nint(o.glide.sfty_h * set.alt_factor), 4));
    f.push_back(fmt_i(nint(o.glide.sfty_g * set.alt_factor), 4));
    if (set.sfty_f > 0.0f) {
        f.push_back(pct(o.dt_flat));
        f.push_back(num_field(fmt_f(whole_seconds(o.dt_flat), 8, 1), fr));
        f.push_back(hms_field(o.dt_flat));
        std::string m = "=NA()";
        if (o.dt_flat > 0.0f && o.dhg_min < 10000.0f) {
            int32_t lb = 0;
            f2b(o.dhg_min, m, "(F8.1)", lb);
            m = num_field(m, fr);
        }
        f.push_back(m);
    }
    if (set.check_airspace && o.airspace_unread.failed) {
        for (int k = 0; k < 3; ++k) f.push_back("=NA()");
    } else if (set.check_airspace) {
        f.push_back(pct(o.as_dt_tot));
        f.push_back(num_field(fmt_f(whole_seconds(o.as_dt_tot), 8, 1), fr));
        f.push_back(hms_field(o.as_dt_tot));
    }
    std::string line;
    for (std::size_t k = 0; k < f.size(); ++k) line += (k ? sep : std::string()) + f[k];
    return trimmed(line);
}

std::string report_name_field(std::string_view text, const CheckSettings& set) {
    return name_field(std::string(text), set.french);
}

std::string report_glider(const LoadedFlight& flight) {
    std::string g = trimmed(flight.glider.name);
    if (g.empty()) set_text(g, header_glider_type(flight.igc_hdr, flight.nhdr), 32);
    return g;
}

void write_track_profile(const CheckOutcome& o, const LoadedFlight& flight, const TerrainGrid& zp,
                         const CheckSettings& set) {
    const bool fr = set.french;
    const std::string fnam = "Tracks/" + o.flight_base + ".csv";
    std::string text = fr ? "t,Altitude,Sol,Hauteur manquante" : "t,Altitude,Ground,Missing height";
    subs_dot_comma(text);
    text += "\n";
    const auto& p = flight.ppsec;
    for (int32_t n = 1; n <= flight.ntot; ++n) {
        int32_t ii = 0, jj = 0;
        float tx = 0.0f, ty = 0.0f, zg = -999.0f;
        if (rechxy_i(zp, p(1, n), p(2, n), ii, jj, tx, ty)) zg = z_ground_i(ii, jj, tx, ty, zp);
        std::string line = trimmed(hms_text(p(0, n), 20)) + "," + left_adjust(fmt_f(p(3, n), 8, 1)) + "," +
                           left_adjust(fmt_f(zg, 8, 1)) + "," + left_adjust(fmt_f(p(4, n), 8, 1));
        subs_dot_comma(line);
        text += trimmed(line) + "\n";
    }
    // Written whole; skipped when there is no Tracks folder.
    std::error_code ec;
    if (!std::filesystem::is_directory("Tracks", ec)) return;
    write_text_file(fnam, text, fr, WriteAs{FileUse::track_profile, {}});
}
