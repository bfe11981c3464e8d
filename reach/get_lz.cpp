#include "reach/get_lz.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "foundation/atomic_write.hpp"
#include "foundation/file_read.hpp"
#include "foundation/map_hooks.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/platform/system.hpp"
#include "foundation/text.hpp"
#include "foundation/utm.hpp"
#include "reach/za_list.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/flight_records.hpp"
#include "shared/landing_records.hpp"
#include "shared/plan_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/terrain_records.hpp"
#include "shared/text_field.hpp"
#include "tasks/read_apt.hpp"
#include "tasks/read_cup.hpp"
#include "terrain/topogr.hpp"

namespace {

constexpr int32_t list_capacity = 15000;

std::string fnum(const char* fmt, double v) {
    char b[64];
    std::snprintf(b, sizeof b, fmt, v);
    return b;
}

std::string pad36(std::string_view s) {
    std::string t(trimmed(s));
    if (t.size() < std::size_t(namlen)) t.append(std::size_t(namlen) - t.size(), ' ');
    return t;
}

// The working lists of one build.
struct WorkLists {
    WpTextArray name, cod, dsc;
    WpRealArray lat, lon, frq, rwd, rwl;
    WpIntArray elev, typ;

    // false (with the log line naming the list) when one cannot be had; nothing is kept then.
    bool create() {
        struct Item {
            const char* label;
            bool ok;
        };
        const FRange r{1, list_capacity};
        const Item items[] = {
            {"apt_typ", typ.allocate(r)},  {"apt_elev", elev.allocate(r)}, {"apt_frq", frq.allocate(r)},
            {"apt_rwd", rwd.allocate(r)},  {"apt_rwl", rwl.allocate(r)},   {"apt_lon", lon.allocate(r)},
            {"apt_lat", lat.allocate(r)},  {"apt_cod", cod.allocate(r)},   {"apt_dsc", dsc.allocate(r)},
            {"apt_name", name.allocate(r)},
        };
        for (const Item& it : items) {
            if (!it.ok) {
                log_message_f(std::string("Allocate ") + it.label + " failed");
                release();
                return false;
            }
        }
        return true;
    }
    void release() {
        name.deallocate();
        cod.deallocate();
        dsc.deallocate();
        lat.deallocate();
        lon.deallocate();
        frq.deallocate();
        rwd.deallocate();
        rwl.deallocate();
        elev.deallocate();
        typ.deallocate();
    }
};

// The rectangle of interest of a position in the working window t, each index limited to the
// rectangles in use.
bool in_flagged_rect(const WorkingWindow& t, float x, float y) {
    if (t.nx_rect < 1 || t.ny_rect < 1 || !(t.dx_rect > 0.0f) || !(t.dy_rect > 0.0f)) return false;
    const float fi = (x - t.xmin_r) / t.dx_rect;
    const float fj = (y - t.ymin_r) / t.dy_rect;
    int32_t i = std::isfinite(fi) ? int32_t(std::clamp(fi, -1.0f, 100.0f)) + 1 : 1;
    int32_t j = std::isfinite(fj) ? int32_t(std::clamp(fj, -1.0f, 100.0f)) + 1 : 1;
    i = std::clamp(i, 1, std::min(t.nx_rect, 50));
    j = std::clamp(j, 1, std::min(t.ny_rect, 50));
    return t.qrect(i, j);
}

bool in_window(const WorkingWindow& t, float x, float y) {
    return x >= t.xmin_r && x <= t.xmax_r && y >= t.ymin_r && y <= t.ymax_r;
}

// Elevation of the grid cell under a position, -999 outside the grid.
float cell_elevation(const TerrainGrid& zp, float x, float y) {
    int32_t ii = 0, jj = 0;
    if (!zp.allocated() || !rechxy(zp, x, y, ii, jj)) return -999.0f;
    return z_ground(x, y, ii, jj, zp);
}

void console_window(const WorkingWindow& t, int32_t count) {
    console_free(fnum("%.1f", t.xmin_r) + " " + fnum("%.1f", t.xmax_r) + " " + fnum("%.1f", t.ymin_r) + " " +
                 fnum("%.1f", t.ymax_r) + " " + std::to_string(count));
}

// Adds the next record to the table; false (with one warning per build) when the table is full.
bool add_record(std::vector<airport>& table, bool& full_reported, float x, float y, float z, int32_t stl, int32_t dif,
                std::string_view nam) {
    if (int32_t(table.size()) >= maxlnd) {
        if (!full_reported) {
            full_reported = true;
            error_message_rgd(s_warning, cmndta001.qfr
                                             ? "Table des terrains pleine : " + std::to_string(maxlnd) +
                                                   " terrains retenus, les suivants sont ignorés"
                                             : "Landing-zone table full: " + std::to_string(maxlnd) +
                                                   " fields kept, the others are left out");
        }
        return false;
    }
    airport& a = table.emplace_back();
    a.x = x;
    a.y = y;
    a.z = z;
    a.stl = stl;
    a.dif = dif;
    set_text(a.nam, nam, namlen);
    return true;
}

// Landing class of a CUP style-and-class code.
void split_cup_code(int32_t code, int32_t& stl, int32_t& dif) {
    stl = code % 1000;
    const int32_t q = code / 1000;
    if (q >= 4)
        dif = 4;
    else if (q >= 1)
        dif = q;
    else
        dif = stl == 3 ? 2 : 0;
}

// The altitude-check CSV of one CUP file while it is written.
struct ChkCsv {
    std::string name;
    OutputStream out;
    int32_t rows = 0;

    void start(const std::string& cup) {
        name = chk_csv_name(cup);
        rows = 0;
        if (out.open(name, StreamStart::fresh, WriteAs{FileUse::altitude_check, {}}) != 0) {
            error_message_rgd(s_warning, (cmndta001.qfr ? "Impossible de créer le fichier/" : "Cannot create file/") +
                                             slash_safe(name) + " (" + slash_safe(out.why()) + ")");
            return;
        }
        std::string h = "Name,Alt,Gnd,Err";
        const int32_t l = subs_dot_comma(h);
        out.line(h.substr(0, std::size_t(l)));
    }
    void row(std::string_view nam, int32_t elev, float ground) {
        ++rows;
        out.line(chk_csv_row(nam, elev, ground));
    }
    void finish() {
        if (rows > 0) {
            const std::string line = name + " : " + std::to_string(rows) + " altitude corrections";
            console_free(line);
            log_message_f(line);
            std::string msg = cmndta001.qfr ? "Différences d'altitude trouvées dans le fichier .cup/Voir le fichier :"
                                            : "Altitude differences found in .cup file(s)/See: ";
            msg += slash_safe(name);
            if (msg.size() > 256) msg.resize(256);
            error_message_rgd(s_warning, msg);
            log_message_f(msg);
        }
        out.close();
    }
};

// The names of a list, quoted and separated, cut after about 150 characters.
std::string quoted_names(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (out.size() > 150) {
            out += ", ...";
            break;
        }
        out += (i == 0 ? "\"" : ", \"") + names[i] + "\"";
    }
    return out;
}

// Applies the landing-area list the settings name (`listfile` as they name it) to the fields of
// `table`; what it could not use goes to `read`. False when the list cannot be read.
bool select_by_list(const std::string& listfile, const std::vector<std::string>& names_read, Fields& table,
                    LandingFieldsRead& read) {
    const bool fr = cmndta001.qfr;
    const int32_t n = table.nb_lnd();
    const ZaListRead list = apply_za_list(settings_za_list_path(), table, &names_read);
    if (!list.read) {
        read.shortfalls.push_back(
            {listfile, fr ? "illisible (" + list.why + ") : les terrains des classes en service sont tous pris"
                          : "cannot be read (" + list.why + "): every field of the classes in use is taken"});
        return false;
    }
    if (!list.unmatched.empty()) {
        const std::string k = std::to_string(list.unmatched.size());
        read.shortfalls.push_back({listfile, fr ? k + " nom(s) ne nommant aucun terrain : " + quoted_names(list.unmatched)
                                                : k + " name(s) naming no field: " + quoted_names(list.unmatched)});
    }
    if (n > 0 && list.selected == 0) {
        read.list_selects_none = true;
        const std::string k = std::to_string(n);
        read.shortfalls.push_back({listfile,
                                   fr ? "ne choisit aucun des " + k + " terrains proches du vol"
                                      : "selects none of the " + k + " fields near the flight",
                                   ShortfallOf::flight});
    }
    return true;
}

// What a field file's reading depends on besides its text: the file (device, inode, size, modification
// time), its kind (the landscape's airports or a CUP file) and the reading's settings.
struct ReadingKey {
    std::string path;
    bool airports = false;
    FileId id;
    std::uintmax_t size = 0;
    long long mtime_s = 0, mtime_ns = 0;
    bool qline = false, qsilent = false, qfr = false;
    bool operator==(const ReadingKey&) const = default;
};

// The key of a file as it is now, read with `settings`; false when it cannot be examined.
bool reading_key(const std::string& path, bool airports, const FieldReadSettings& settings, ReadingKey& key) {
    const std::optional<FileInfo> st = file_info(path);
    if (!st || st->kind != FileKind::regular) return false;
    key = {path,
           airports,
           st->id,
           st->size,
           static_cast<long long>(st->mtime_s),
           static_cast<long long>(st->mtime_subns),
           settings.qline,
           settings.qsilent,
           settings.qfr};
    return true;
}

// The settings in force.
FieldReadSettings read_settings_in_force() { return {cmndta001.qline, rguard02.qbatch, cmndta001.qfr}; }

bool reading_key(const std::string& path, bool airports, ReadingKey& key) {
    return reading_key(path, airports, read_settings_in_force(), key);
}

}  // namespace

// One CUP file's reading that gave its fields: the fields (1..nb), what it gave less of than asked, and
// what it told the log.
struct FieldFilesKept::Reading {
    ReadingKey key;
    WorkLists lists;
    int32_t nb = 0;
    std::vector<Shortfall> shortfalls;
    std::vector<LoggedText> told;
};

struct FieldFilesKept::Later {
    std::future<FieldFilesAhead> ahead;
};

FieldFilesKept::FieldFilesKept() = default;
FieldFilesKept::~FieldFilesKept() = default;

std::string chk_csv_name(std::string_view cupfile) {
    const std::string t = trimmed(cupfile);
    const std::size_t p = t.find(".cup");
    if (p == std::string::npos) return t + ".csv";
    return t.substr(0, p) + ".csv";
}

std::string chk_csv_row(std::string_view name, int elev_file, float ground) {
    std::string nam(trimmed(name));
    subs_dot_comma(nam);
    if (nam.find(';') != std::string::npos) {
        std::string q = "\"";
        for (char c : nam) {
            if (c == '"') q += '"';
            q += c;
        }
        nam = q + "\"";
    }
    if (nam.size() < std::size_t(namlen)) nam.append(std::size_t(namlen) - nam.size(), ' ');
    const int32_t g = nint(ground);
    std::string line = nam + ";" + fmt_i(elev_file, 5) + ";" + fmt_i(g, 5) + ";" + fmt_i(int64_t(elev_file) - g, 5);
    return trimmed(line);
}

namespace {

// The reading the run keeps for a file as it is now (key), or null.
const FieldFilesKept::Reading* kept_reading(const FieldFilesKept& files_kept, const ReadingKey& key) {
    for (const auto& r : files_kept.readings)
        if (r->key == key) return r.get();
    return nullptr;
}

// Keeps the reading of a file as it is now: its nb fields of `w`, what it gave less of than asked and
// what it told the log, in place of a reading of the same file before. Throws std::bad_alloc when the
// memory runs out.
std::unique_ptr<FieldFilesKept::Reading> made_reading(const ReadingKey& key, const WorkLists& w, int32_t nb,
                                                      const std::vector<Shortfall>& shortfalls,
                                                      std::vector<LoggedText> told) {
    auto r = std::make_unique<FieldFilesKept::Reading>();
    r->key = key;
    r->nb = nb;
    r->shortfalls = shortfalls;
    r->told = std::move(told);
    const FRange range{1, std::max(nb, 1)};
    WorkLists& l = r->lists;
    if (!l.typ.allocate(range) || !l.elev.allocate(range) || !l.frq.allocate(range) || !l.rwd.allocate(range) ||
        !l.rwl.allocate(range) || !l.lon.allocate(range) || !l.lat.allocate(range) || !l.cod.allocate(range) ||
        !l.dsc.allocate(range) || !l.name.allocate(range))
        throw std::bad_alloc();
    for (int32_t k = 1; k <= nb; ++k) {
        l.typ(k) = w.typ(k);
        l.elev(k) = w.elev(k);
        l.frq(k) = w.frq(k);
        l.rwd(k) = w.rwd(k);
        l.rwl(k) = w.rwl(k);
        l.lon(k) = w.lon(k);
        l.lat(k) = w.lat(k);
        l.cod(k) = w.cod(k);
        l.dsc(k) = w.dsc(k);
        l.name(k) = w.name(k);
    }
    return r;
}

// Keeps reading `r` in place of a reading of the same file before.
const FieldFilesKept::Reading* keep_made(FieldFilesKept& files_kept, std::unique_ptr<FieldFilesKept::Reading> r) {
    const ReadingKey& key = r->key;
    std::erase_if(files_kept.readings,
                  [&](const auto& old) { return old->key.path == key.path && old->key.airports == key.airports; });
    files_kept.readings.push_back(std::move(r));
    return files_kept.readings.back().get();
}

const FieldFilesKept::Reading* keep_reading(FieldFilesKept& files_kept, const ReadingKey& key, const WorkLists& w,
                                            int32_t nb, const std::vector<Shortfall>& shortfalls,
                                            std::vector<LoggedText> told) {
    return keep_made(files_kept, made_reading(key, w, nb, shortfalls, std::move(told)));
}

}  // namespace

FieldFilesAhead::FieldFilesAhead() = default;
FieldFilesAhead::~FieldFilesAhead() = default;
FieldFilesAhead::FieldFilesAhead(FieldFilesAhead&&) noexcept = default;
FieldFilesAhead& FieldFilesAhead::operator=(FieldFilesAhead&&) noexcept = default;

FieldFilesAhead read_field_files_ahead(const std::vector<std::string>& cups, const FieldReadSettings& settings) {
    FieldFilesAhead ahead;
    WorkLists w;
    for (const std::string& cup : cups) {
        ReadingKey key;
        if (cup.empty() || !reading_key(cup, false, settings, key)) continue;
        if (!w.name.allocated() && !w.create()) throw std::bad_alloc();
        int32_t nb = 0, ios = 0;
        const LogTextsKept told;
        const std::vector<Shortfall> cup_short =
            read_cup(cup, list_capacity, w.name, w.lat, w.lon, w.elev, w.typ, w.rwl, w.rwd, w.frq, w.cod, w.dsc, nb,
                     true, settings.qline, settings.qsilent, ios);
        if (ios == ENOMEM) throw std::bad_alloc();
        if (ios == 0) ahead.readings.push_back(made_reading(key, w, nb, cup_short, told.texts()));
    }
    return ahead;
}

void FieldFilesKept::take_later(std::future<FieldFilesAhead> ahead) {
    later_ = std::make_unique<Later>();
    later_->ahead = std::move(ahead);
}

void FieldFilesKept::take_ahead() {
    if (!later_) return;
    const std::unique_ptr<Later> later = std::move(later_);
    if (!later->ahead.valid()) return;
    FieldFilesAhead read;
    try {
        read = later->ahead.get();
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): nothing read: the load reads the files
    }
    for (auto& r : read.readings) keep_made(*this, std::move(r));
}

LandingFieldsRead get_lz(const Landscape& land, const Fields& in_force, bool qrcmp, const GlideParams& glide,
                         FieldFilesKept* const run_files_kept, const std::optional<std::string>& airport_file) {
    const bool dbg = verdbg00.qdbg_l_0;
    const bool dbg1 = verdbg00.qdbg_l_1;
    const bool chk = rguard00.qcheck_cup;

    // 1. The user's choices against the class flags.
    std::vector<std::string> apt_sel_dif;
    if (qrcmp) {
        for (const airport& a : in_force.apts) {
            const bool q = in_force.quse(std::clamp(a.dif, 0, 4));
            if (a.sel != q) {
                console_free(trimmed(a.nam) + " " + (a.sel ? "T" : "F") + " " + (q ? "T" : "F"));
                apt_sel_dif.push_back(pad36(a.nam));
            }
        }
        console_free("nb_lnd_dif " + std::to_string(apt_sel_dif.size()));
        for (const auto& s : apt_sel_dif) console_free(trimmed(s));
    }

    // 2. Working lists. The memory running out is the run's (std::bad_alloc), not a table without field.
    LandingFieldsRead read;
    Fields lz;  // the table gathered, with the class flags in force
    lz.quse = in_force.quse;
    std::vector<airport>& table = lz.apts;
    WorkLists w;  // made when a file is read
    const auto lists = [&w]() -> WorkLists& {
        if (!w.name.allocated() && !w.create()) throw std::bad_alloc();
        return w;
    };
    // The names of every field read, near the flight or not: a list's name is matched to them.
    std::vector<std::string> names_read;
    // The run's readings of the field files, kept while the files are unchanged (a batch run).
    FieldFilesKept* const files_kept = chk ? nullptr : run_files_kept;
    if (files_kept) files_kept->take_ahead();

    bool full_reported = false;
    int32_t nb_apt = 0;
    // The first file whose field found the table full, and the fields left out.
    std::string full_at;
    int32_t left_out = 0;
    auto keep = [&](const std::string& file, float x, float y, float z, int32_t stl, int32_t dif, std::string_view nam) {
        if (add_record(table, full_reported, x, y, z, stl, dif, nam)) return true;
        if (full_at.empty()) full_at = file;
        ++left_out;
        return false;
    };

    // 3. Airports.
    const std::string aptfile = trimmed(airport_file ? *airport_file : rguard01.aptfile);
    if (!aptfile.empty()) {
        console_free("call read_apt");
        if (dbg) console_free(aptfile);
        int32_t ios = 0;
        ReadingKey key;
        const bool keyed = files_kept && reading_key(aptfile, true, key);
        const FieldFilesKept::Reading* kept = keyed ? kept_reading(*files_kept, key) : nullptr;
        if (kept) {
            log_again(kept->told);
            nb_apt = kept->nb;
        } else {
            lists();
            const LogTextsKept told;
            read_apt(aptfile, list_capacity, w.name, w.lat, w.lon, w.elev, w.typ, w.rwd, w.rwl, w.frq, nb_apt, ios);
            if (ios == ENOMEM) throw std::bad_alloc();
            // Kept: the file as it is now gave these airports (a file that could not be read whole is
            // read again by the next flight).
            if (keyed && ios == 0) kept = keep_reading(*files_kept, key, w, nb_apt, {}, told.texts());
        }
        if (ios != 0) error_message_rgd(s_error, "*** " + slash_safe(aptfile) + " : Error ***");
        console_free("after read_apt " + std::to_string(nb_apt));
        console_window(land.window, nb_apt);
        const WorkLists& src = kept ? kept->lists : w;  // the file's airports
        for (int32_t k = 1; k <= nb_apt; ++k) {
            float x = 0.0f, y = 0.0f;
            if (dbg)
                console_free(std::to_string(k) + " " + trimmed(src.name(k)) + " " + fnum("%.5f", src.lat(k)) + " " +
                             fnum("%.5f", src.lon(k)));
            latlontoxy(land.projection, src.lat(k), src.lon(k), x, y);
            if (!in_window(land.window, x, y) || !in_flagged_rect(land.window, x, y)) continue;
            const float z = cell_elevation(land.grid(), x, y);
            if (dbg) {
                int32_t ii = 0, jj = 0;
                float tx = 0.0f, ty = 0.0f;
                const float zi =
                    rechxy_i(land.grid(), x, y, ii, jj, tx, ty) ? z_ground_i(ii, jj, tx, ty, land.grid()) : -999.0f;
                console_free(std::to_string(k) + " " + trimmed(src.name(k)) + " " + fnum("%.5f", src.lat(k)) + " " +
                             fnum("%.5f", src.lon(k)) + " " + fnum("%.1f", x) + " " + fnum("%.1f", y) + " " +
                             fnum("%.1f", z) + " " + fnum("%.1f", zi) + " " + fnum("%.1f", z - zi));
            }
            keep(aptfile, x, y, z, src.typ(k), 0, src.name(k));
        }
        for (int32_t k = 1; k <= nb_apt; ++k) names_read.push_back(src.name(k));
    }

    // 4. CUP files.
    int32_t nb_za_tot = 0;
    int32_t ndupl = 0;
    int32_t difmax = 0;
    const int32_t nbcup = std::clamp(loca00.nbcup, 0, maxcup);
    for (int32_t ic = 1; ic <= nbcup; ++ic) {
        const std::string cup = trimmed(rguard01.cupfile(ic));
        console_free(std::to_string(ic) + " " + cup);
        // The file as the user named it: a web address, for the copy of one.
        const std::string url = trimmed(rguard01.cupurl(ic));
        const std::string named = url.empty() ? cup : url;
        // A reading the run keeps for this file as it is now: its fields, and its log lines told again.
        ReadingKey key;
        const bool keyed = files_kept && reading_key(cup, false, key);
        const FieldFilesKept::Reading* kept = keyed ? kept_reading(*files_kept, key) : nullptr;
        int32_t nb = 0, ios = 0;
        std::vector<Shortfall> cup_short;
        if (kept) {
            log_again(kept->told);
            nb = kept->nb;
            cup_short = kept->shortfalls;
        } else {
            lists();
            const LogTextsKept told;
            // What the file gives less of than asked comes back as its shortfalls, which a batch run
            // tells once (its trailer and standard error): the reader itself shows nothing then, and logs.
            cup_short = read_cup(cup, list_capacity, w.name, w.lat, w.lon, w.elev, w.typ, w.rwl, w.rwd, w.frq, w.cod,
                                 w.dsc, nb, true, cmndta001.qline, rguard02.qbatch, ios);
            if (ios == ENOMEM) throw std::bad_alloc();
            // Kept: the file as it is now gave these fields (a file that could not be read is tried
            // again by the next flight).
            if (keyed && ios == 0) kept = keep_reading(*files_kept, key, w, nb, cup_short, told.texts());
        }
        if (ios != 0) {
            // Said with the reason: the file's opening again tells it, else the read's status.
            LineStream probe;
            const int open_status = probe.open(cup, FileUse::cup);
            const std::string why = open_status != 0 ? probe.why() : std::string(std::strerror(ios > 0 ? ios : EIO));
            // A web file without a copy was told by its refresh, with its cause.
            if (!url.empty() && open_status == ENOENT) continue;
            if (!rguard02.qbatch)
                error_message_rgd(s_warning, slash_safe(named) + (cmndta001.qfr ? "/Erreur : " : "/Error: ") + slash_safe(why));
            read.shortfalls.push_back({named, (cmndta001.qfr ? "non lu : " : "not read: ") + why});
            continue;
        }
        count_told(s_info);
        for (Shortfall& f : cup_short)
            if (f.file == cup) f.file = named;
        read.shortfalls.insert(read.shortfalls.end(), cup_short.begin(), cup_short.end());
        const WorkLists& src = kept ? kept->lists : w;  // the file's fields
        for (int32_t k = 1; k <= nb; ++k) names_read.push_back(src.name(k));
        const float sep = rd_fpl_4.tp_septhr;
        ChkCsv csv;
        if (chk) csv.start(cup);
        console_window(land.window, nb);
        for (int32_t k = 1; k <= nb; ++k) {
            if (dbg1)
                console_free(trimmed(src.cod(k)) + " " + fnum("%.0f", src.rwd(k)) + " " + trimmed(src.dsc(k)));
            float x = 0.0f, y = 0.0f;
            latlontoxy(land.projection, src.lat(k), src.lon(k), x, y);
            const float zg = cell_elevation(land.grid(), x, y);
            if (chk) {
                if (zg != -999.0f && std::fabs(float(src.elev(k)) - zg) > loca00.dzmax_cup) csv.row(src.name(k), src.elev(k), zg);
                continue;
            }
            if (!in_window(land.window, x, y) || !(trn002.qshow_unreach || in_flagged_rect(land.window, x, y))) continue;
            int32_t dup = 0;
            for (int32_t r = 1; r <= lz.nb_lnd(); ++r) {
                const airport& a = lz.apt(r);
                if (std::fabs(x - a.x) < sep && std::fabs(y - a.y) < sep) {
                    dup = r;
                    break;
                }
            }
            if (dup > 0) {
                ++ndupl;
                if (dbg) {
                    const airport& a = lz.apt(dup);
                    const std::string line = "DUPL: " + trimmed(a.nam) + " " + trimmed(src.name(k)) + " " +
                                             fnum("%.1f", x - a.x) + " " + fnum("%.1f", y - a.y) + " " +
                                             fnum("%.1f", zg - a.z);
                    console_free(line);
                    log_message_f(line);
                }
                continue;
            }
            int32_t stl = 0, dif = 0;
            split_cup_code(src.typ(k), stl, dif);
            if (!keep(cup, x, y, zg, stl, dif, src.name(k))) continue;
            difmax = std::max(difmax, dif);
            if (dbg) console_free(trimmed(src.name(k)) + " " + std::to_string(stl) + " " + std::to_string(dif));
        }
        if (chk) csv.finish();
        nb_za_tot += nb;
    }

    // 5. Count and classes.
    const int32_t n = lz.nb_lnd();
    console_free("difmax " + std::to_string(difmax) + " " + (difmax > 0 ? "T" : "F"));
    const std::string listfile = trimmed(rguard01.listfile);
    console_free("LISTFILE " + std::to_string(listfile.size()) + " " + listfile);

    if (left_out > 0)
        read.shortfalls.push_back(
            {full_at, cmndta001.qfr ? std::to_string(left_out) + " terrain(s) ignoré(s) : la table des terrains est "
                                                                  "pleine (" + std::to_string(maxlnd) + " terrains)"
                                    : std::to_string(left_out) + " field(s) left out: the landing-zone table is full (" +
                                          std::to_string(maxlnd) + " fields)",
             ShortfallOf::flight});

    // 6. Selection: the list decides every field and class flag when one is named and can be read; else
    // the class flags decide.
    const bool by_list = !listfile.empty() && select_by_list(listfile, names_read, lz, read);
    if (!by_list) {
        for (int32_t i = 1; i <= n; ++i) {
            airport& a = lz.apt(i);
            a.sel = lz.quse(std::clamp(a.dif, 0, 4));
            if (dbg) console_free(trimmed(a.nam) + " " + std::to_string(a.dif) + " " + (a.sel ? "T" : "F"));
        }
        if (qrcmp && !apt_sel_dif.empty()) {
            for (int32_t i = 1; i <= n; ++i) {
                airport& a = lz.apt(i);
                const std::string key = pad36(a.nam);
                if (std::find(apt_sel_dif.begin(), apt_sel_dif.end(), key) == apt_sel_dif.end()) continue;
                const bool q = lz.quse(std::clamp(a.dif, 0, 4));
                a.sel = !q;
                console_free(trimmed(a.nam) + " " + (a.sel ? "T" : "F") + " " + (q ? "T" : "F"));
            }
        }
    }

    // 7. Summary.
    const bool to_log = dbg || chk;
    auto summary = [&](const std::string& line) {
        console_free(line);
        if (to_log) log_message_f(line);
    };
    if (!chk) summary(std::to_string(nb_apt) + " airports read in .apt file");
    summary(std::to_string(nb_za_tot) + " landable areas read in .cup file(s)");
    if (!chk) {
        summary(std::to_string(ndupl) + " duplicates found");
        summary(std::to_string(n) + " possibly reachable airports and landing areas");
    }

    // 8. Straight-glide range from the flight's highest altitude.
    console_free("DistMax " + fnum("%.1f", land.box.zmax * glide.fcalc / 1000.0f));
    read.table = std::move(lz);
    return read;
}

void sort_lz(std::vector<airport>& table, float xc, float yc) {
    const std::size_t n = table.size();
    std::vector<float> dist(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float dx = table[i].x - xc;
        const float dy = table[i].y - yc;
        dist[i] = std::sqrt(dx * dx + dy * dy);
    }
    std::size_t lim = n;
    while (lim > 1) {
        bool swapped = false;
        for (std::size_t i = 0; i + 1 < lim; ++i) {
            if (dist[i] > dist[i + 1]) {
                std::swap(dist[i], dist[i + 1]);
                std::swap(table[i], table[i + 1]);
                swapped = true;
            }
        }
        if (!swapped) break;
        --lim;
    }
}
