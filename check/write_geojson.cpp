#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "foundation/platform/path_separators.hpp"
#include "check/check_reports.hpp"
#include "foundation/numtext.hpp"
#include "foundation/text.hpp"
#include "shared/check_records.hpp"

std::string json_text(std::string_view raw) {
    const std::string utf8 = to_display_utf8(raw);
    std::string out = "\"";
    for (const char ch : utf8) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (c < 0x20) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", c);
            out += b;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

namespace {

std::string number5(float v) { return left_adjust(fmt_f(v, 24, 5)); }

std::string position(float lat, float lon, float alt) {
    return "[" + number5(lon) + "," + number5(lat) + "," + std::to_string(nint(alt)) + "]";
}

// What a feature says of the flight, for a map's style: the track's stretches within (ok) and out of
// gliding range (not_ok); an escape route reaching its field with the safety height (ok), reaching it
// lower (not_ok) or meeting the ground (crash); none for a landing area.
enum class Verdict { none, ok, not_ok, crash };

std::string verdict_json(Verdict v) {
    switch (v) {
        case Verdict::ok: return "\"OK\"";
        case Verdict::not_ok: return "\"NOT OK\"";
        case Verdict::crash: return "\"CRASH\"";
        case Verdict::none: break;
    }
    return "null";
}

// One feature's properties: its name, its status text ("OK: 1913m AGL"), its verdict and the arrival
// height above the field in metres (when the route has one).
struct FeatureProps {
    std::string name;
    std::string status;
    Verdict verdict = Verdict::none;
    std::optional<int32_t> arrival_agl_m;
};

// Every feature is a MultiLineString (one geometry type for the whole layer, as GIS formats such as
// GPX and Shapefile need): a track stretch, a route or an outline is one line string, a cross two; the
// last position of each line string is followed by its closing bracket. Features marked on top (the
// track out of gliding range) are written after all others, so that a map draws them over the rest.
struct Writer {
    std::vector<std::string> placed;  // the features written in their place
    std::vector<std::string> on_top;  // the features written last
    std::string cur;                  // the feature being written
    bool cur_on_top = false;
    std::string flight;  // the flight file's name, as a JSON string: every feature names it
    void line(const std::string& s) { cur += s + "\n"; }
    void open_feature(bool top = false) {
        cur.clear();
        cur_on_top = top;
        line("\"type\": \"Feature\",");
        line("\"geometry\": {");
        line("\"type\": \"MultiLineString\",");
        line("\"coordinates\": [[");
    }
    void close_feature(const FeatureProps& p) {
        line("]");
        line("}");
        line(",\"properties\": {");
        line("\"name\": " + json_text(p.name) + ",");
        line("\"status\": " + json_text(p.status) + ",");
        line("\"verdict\": " + verdict_json(p.verdict) + ",");
        line("\"arrival_agl_m\": " + (p.arrival_agl_m ? std::to_string(*p.arrival_agl_m) : std::string("null")) + ",");
        line("\"flight\": " + flight);
        line("}");
        line("}");
        (cur_on_top ? on_top : placed).push_back(std::move(cur));
        cur.clear();
    }
    // The whole feature list, the ones on top last.
    std::string features() const {
        std::string out;
        bool first = true;
        for (const auto* list : {&placed, &on_top})
            for (const std::string& f : *list) {
                out += first ? "{\n" : ",{\n";
                first = false;
                out += f;
            }
        return out;
    }
};

}  // namespace

std::string geojson_name(const std::string& infile, const std::string& debug_listing) {
    const std::string in = trimmed(infile);
    const std::string dbg = trimmed(debug_listing);
    const std::size_t p = dbg.rfind("_LOCAL");
    if (!dbg.empty() && p != std::string::npos) {
        const std::string base = dbg.substr(0, p);
        const std::size_t dot = path_extension_dot(in);
        const bool flights_own = dot != std::string::npos &&
                                 in.compare(0, dot, base) == 0 && base.size() == dot;
        if (!flights_own) return base + ".geojson";
    }
    return geojson_file_name(in);
}

OutputWrite write_geojson(const std::string& fnam, const std::string& tnam, const FArray<float, 2>& trk_pos,
                          const FArray<int32_t, 1>& trk_col, int32_t n_deg, const FArray<int32_t, 1>& deg_len,
                          const FArray<int32_t, 1>& deg_typ, const FArray<float, 3>& deg_pos,
                          const FArray<std::string, 1>& deg_nam, bool french) {
    const int32_t ntot = trk_pos.allocated() ? trk_pos.ubound(2) : 0;
    if (ntot < 1) return {};
    auto track_props = [&](int32_t n) {
        const bool out = trk_col(n) == 2;
        return FeatureProps{tnam, out ? "NOT OK" : "OK", out ? Verdict::not_ok : Verdict::ok, std::nullopt};
    };
    auto pos = [&](int32_t i, int32_t k) { return position(deg_pos(1, i, k), deg_pos(2, i, k), deg_pos(3, i, k)); };
    Writer w;
    w.flight = json_text(tnam);

    // The track, one LineString per stretch of equal status; a fix where it changes ends one and
    // starts the next. The stretches out of gliding range go on top.
    w.open_feature(trk_col(1) == 2);
    for (int32_t i = 1; i <= ntot; ++i) {
        const std::string p = position(trk_pos(1, i), trk_pos(2, i), trk_pos(3, i));
        if (i == ntot) {
            w.line(p + "]");
            w.close_feature(track_props(i));
        } else if (trk_col(i + 1) != trk_col(i)) {
            w.line(p + "]");
            w.close_feature(track_props(i));
            w.open_feature(trk_col(i + 1) == 2);
            w.line(p + ",");
        } else {
            w.line(p + ",");
        }
    }

    // Escape and landing-area records.
    for (int32_t k = 1; k <= n_deg; ++k) {
        const int32_t typ = deg_typ(k);
        const int32_t len = std::max(1, std::min(deg_len(k), ldegmax));
        FeatureProps props;
        props.name = trimmed(deg_nam(k));
        if (typ == 4 || typ == 3 || typ == 2) {
            props.status = typ == 4 ? "OK" : typ == 3 ? "LOW" : "CRASH";
            props.verdict = typ == 4 ? Verdict::ok : typ == 3 ? Verdict::not_ok : Verdict::crash;
            for (int32_t j = n_deg; j >= 1; --j) {
                if (deg_typ(j) != 6 || trimmed(deg_nam(j)) != props.name) continue;
                // A route that meets the ground reaches no field: its height is in its status text, as
                // the map window says it, never an arrival height.
                const int32_t agl = nint(deg_pos(3, len, k) - deg_pos(3, 1, j));
                if (typ != 2) props.arrival_agl_m = agl;
                props.status += ": " + std::to_string(agl) + "m AGL";
                break;
            }
        } else if (typ == 6) {
            props.status = "LNDAREA: " + std::to_string(nint(deg_pos(3, 1, k))) + "m";
        }
        if (len > 1) {
            w.open_feature();
            for (int32_t i = 1; i <= len; ++i) w.line(pos(i, k) + (i < len ? "," : "]"));
            w.close_feature(props);
        }
        const int32_t corners = typ == 6 ? 4 : typ == 3 ? 3 : 0;
        if (corners > 0 && len + corners <= ldegmax) {
            w.open_feature();
            for (int32_t c = 1; c <= corners; ++c) w.line(pos(len + c, k) + ",");
            w.line(pos(len + 1, k) + "]");
            w.close_feature(props);
        }
        if ((typ == 2 || typ == 6) && len + 4 <= ldegmax) {
            w.open_feature();
            w.line(pos(len + 1, k) + ",");
            w.line(pos(len + 3, k) + "],");
            w.line("[" + pos(len + 2, k) + ",");
            w.line(pos(len + 4, k) + "]");
            w.close_feature(props);
        }
    }
    const std::string text = "{\n\"type\": \"FeatureCollection\",\n\"features\": [\n" + w.features() + "]\n}\n";

    // The flight file lies in the folder of its GeoJSON file's first name.
    const std::string infile = std::string(path_folder(fnam)) + tnam;
    return write_flight_output(FileUse::geojson, fnam, infile, ".geojson", text, french);
}
