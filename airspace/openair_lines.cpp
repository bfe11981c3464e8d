#include "airspace/openair_lines.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>

#include "airspace/airspace_text.hpp"
#include "foundation/coord_text.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/text.hpp"
#include "foundation/utm.hpp"
#include "shared/constants.hpp"
#include "shared/text_field.hpp"

namespace {

constexpr double kPi = std::numbers::pi;
// A radius beyond half the earth's circumference is no radius.
constexpr double kMaxRadius = 2.0e7;
// Bearings are taken within a few turns; beyond that a text is no bearing.
constexpr double kMaxBearing = 3600.0;

bool blank_line(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

// Whether a line of an OpenAir file opens a zone: an "AC" record, once a "*AC " note is cut off.
bool opens_zone(std::string_view raw) {
    const std::string_view l = raw.substr(0, raw.find("*AC "));
    return !blank_line(l) && l[0] != '*' && l.substr(0, 2) == "AC";
}

std::string cut(std::string_view s, std::size_t from, std::size_t n = std::string_view::npos) {
    if (from >= s.size()) return {};
    return std::string(s.substr(from, n));
}

// One finite number of a record field.
bool read_number(std::string_view text, double& v) {
    float f = 0.0f;
    if (!read_real(text, f) || !std::isfinite(f)) return false;
    v = f;
    return true;
}

}  // namespace

// Points of arcs and circles kept by one decoding at most (more are made again as they are used).
constexpr std::size_t kDecodedPointsKept = std::size_t(1) << 20;

// Decodes the lines of an airspace file one after the other into `out`: what each asks of the zone
// reader, with the problems it has, as its text decides them (the arc centre and direction, whether a
// zone began and its outline did, carried from line to line).
class LineDecoder::Decoding {
public:
    explicit Decoding(AsDecodedLines& out) : out_(out), qfr_(out.french) {}

    // raw: the line as the reader takes it (its first kLineLen characters).
    void line(const std::string& raw) {
        const int32_t first = int32_t(out_.ops.size());
        decode(raw);
        out_.lines.push_back({raw.compare(0, 2, "AC") == 0, first, int32_t(out_.ops.size()) - first});
    }

private:
    AsLineOp& op(AsLineOp::Kind kind, std::string text = {}) {
        AsLineOp& o = out_.ops.emplace_back();
        o.kind = kind;
        o.text = std::move(text);
        return o;
    }
    void told(int32_t level, std::string text) { op(AsLineOp::Kind::told, std::move(text)).level = level; }
    void skip(std::string why) { op(AsLineOp::Kind::skip, std::move(why)); }

    bool coord(std::string_view text, double& x, double& y) {
        float lat = 0.0f, lon = 0.0f;
        int32_t level_seen = -1;
        std::string first_msg;
        const int32_t r = extract_coord(text, lat, lon, [&](int32_t level, const std::string& msg) {
            if (level == s_info) op(AsLineOp::Kind::console, msg);
            else if (level == s_warning) told(level, msg);
            else if (level_seen < 0) { level_seen = level; first_msg = msg; }
        });
        if (r != 0) {
            skip(first_msg);
            return false;
        }
        float fx = 0.0f, fy = 0.0f;
        if (latlontoxy(out_.frame, lat, lon, fx, fy) != 1) {
            skip("UTM NOT INITIALIZED");
            return false;
        }
        x = fx;
        y = fy;
        return true;
    }

    // The n + 1 points of an arc or a circle: kept while the decoding keeps few, else made as used.
    void curve(const AsLineOp::Arc& a) {
        AsLineOp& o = op(AsLineOp::Kind::points);
        o.count = int32_t(a.n + 1);
        o.arc = a;
        if (out_.points.size() + std::size_t(a.n + 1) > kDecodedPointsKept) return;
        const int64_t first = int64_t(out_.points.size());
        for (int64_t k = 0; k <= a.n; ++k) out_.points.push_back(out_.point(o, k));
        o.first = first;  // the same points, kept
    }

    // Arc of radius r from angle t1 to t2 around the centre. closed_is_full: an arc that ends where it
    // starts (less than a metre of arc) is a full circle, not a point.
    void arc(double r, double t1, double t2, bool closed_is_full = false) {
        const double two_pi = 2.0 * kPi;
        if (qtrigo_) {
            if (t1 > t2) t2 += two_pi;
        } else {
            if (t2 > t1) t1 += two_pi;
        }
        double span = std::fabs(t1 - t2);
        if (closed_is_full && r * span < 1.0) span = two_pi;
        int64_t n = std::max<int64_t>(8, std::llround(r * span / 1000.0));
        n = std::min<int64_t>(n, out_.maxpts);
        curve({xcen_, ycen_, r, t1, (qtrigo_ ? span : -span) / double(n), n, false});
    }

    void circle(double r) {
        int64_t n = std::max<int64_t>(8, std::llround(2.0 * kPi * r / 1000.0));
        n = std::min<int64_t>(n, out_.maxpts);
        curve({xcen_, ycen_, r, 0.0, 0.0, n, true});
    }

    bool need_centre() {
        if (have_centre_) return true;
        skip(qfr_ ? "centre (V X=) manquant" : "no centre (V X=) given");
        return false;
    }

    void pen(std::string_view args, bool brush) {
        std::string rest(args), item;
        double v[5] = {0, 0, 0, 0, 0};
        const int n = brush ? 3 : 5;
        for (int i = 0; i < n; ++i) {
            extract_comma(rest, item);
            if (item.size() > 64) item.resize(64);
            if (!read_number(item, v[i]) || std::fabs(v[i]) > 1e6) {
                skip(qfr_ ? "valeur illisible" : "value cannot be read");
                return;
            }
        }
        AsLineOp& o = op(brush ? AsLineOp::Kind::brush : AsLineOp::Kind::pen);
        for (int i = 0; i < n; ++i) o.values[i] = int32_t(std::lround(v[i]));
    }

    void decode(const std::string& raw) {
        std::string l = raw;
        const std::size_t c = l.find("*AC ");
        if (c != std::string::npos) l.resize(c);
        if (blank_line(l) || l[0] == '*') return;
        const std::string_view s(l);
        const std::string_view k2 = s.substr(0, 2);
        const std::string_view k4 = s.substr(0, 4);
        const bool qfr = qfr_;

        if (opens_zone(raw)) {
            op(AsLineOp::Kind::open_zone, cut(s, 3, 12));
            in_zone_ = true;
            reading_points_ = false;
            qtrigo_ = true;
            return;
        }
        if (k4 == "V X=") {
            double x = 0.0, y = 0.0;
            if (coord(cut(s, 4), x, y)) {
                xcen_ = x;
                ycen_ = y;
                have_centre_ = true;
            }
            return;
        }
        if (k4 == "V D=") {
            qtrigo_ = s.find('-', 4) == std::string_view::npos;
            return;
        }
        if (!in_zone_) return;  // nothing else means anything before the first zone

        if (k2 == "AN") {
            std::string asn = cut(s, 3);
            clean_text(asn);
            asn = to_display_utf8(trim_trailing_blanks(asn));
            if (asn.empty()) asn = "No name";
            op(AsLineOp::Kind::name, std::move(asn));
            return;
        }
        if (k2 == "AY" || k2 == "AL" || k2 == "AH") {
            if (reading_points_) return;
            const std::string text = cut(s, 3, 40);
            if (k2 == "AL") {
                op(AsLineOp::Kind::floor, text);
                if (!alt_as_readable(text))
                    told(s_warning, qfr ? "plancher \"" + slash_safe(trimmed(text)) +
                                              "\" illisible : la zone n'est jamais atteinte"
                                        : "floor \"" + slash_safe(trimmed(text)) +
                                              "\" cannot be read: the zone is never entered");
            } else if (k2 == "AH") {
                op(AsLineOp::Kind::ceiling, text);
                if (!alt_as_readable(text))
                    told(s_warning, qfr ? "plafond \"" + slash_safe(trimmed(text)) +
                                              "\" illisible : la zone n'a pas de plafond"
                                        : "ceiling \"" + slash_safe(trimmed(text)) +
                                              "\" cannot be read: the zone has no ceiling");
            } else {
                op(AsLineOp::Kind::type, text);
            }
            return;
        }
        if (k2 == "SP" || k2 == "SB") {
            pen(cut(s, 3, 80), k2 == "SB");
            return;
        }
        if (k4 == "V W=") {
            if (reading_points_) return;
            double w = 0.0;
            if (!read_number(cut(s, 4), w) || w <= 0.0 || w * 1852.0 > kMaxRadius) {
                skip(qfr ? "largeur illisible" : "width cannot be read");
                return;
            }
            op(AsLineOp::Kind::width).width = w * 1852.0;
            return;
        }
        if (k2 == "DP" || k2 == "DY") {
            double x = 0.0, y = 0.0;
            if (!coord(cut(s, 3), x, y)) return;
            reading_points_ = true;
            AsLineOp& o = op(AsLineOp::Kind::points);
            o.airway = k2 == "DY";
            o.first = int64_t(out_.points.size());
            o.count = 1;
            out_.points.emplace_back(float(x), float(y));
            return;
        }
        if (k2 == "DA") {
            std::string rest = cut(s, 3, 80), item;
            double v[3] = {0, 0, 0};
            for (double& x : v) {
                extract_comma(rest, item);
                if (item.size() > 64) item.resize(64);
                if (!read_number(item, x)) {
                    skip(qfr ? "arc illisible" : "arc cannot be read");
                    return;
                }
            }
            const double r = v[0] * 1852.0;
            if (r <= 0.0 || r > kMaxRadius || std::fabs(v[1]) > kMaxBearing || std::fabs(v[2]) > kMaxBearing) {
                skip(qfr ? "arc illisible" : "arc cannot be read");
                return;
            }
            if (!need_centre()) return;
            reading_points_ = true;
            arc(r, (v[1] + 90.0) * kPi / 180.0, (v[2] + 90.0) * kPi / 180.0);
            return;
        }
        if (k2 == "DB") {
            const std::string args = cut(s, 3);
            const std::size_t comma = args.find(',');
            double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
            if (comma == std::string::npos) {
                skip(qfr ? "arc illisible" : "arc cannot be read");
                return;
            }
            if (!coord(std::string_view(args).substr(0, comma), x1, y1) ||
                !coord(std::string_view(args).substr(comma + 1), x2, y2))
                return;
            if (!need_centre()) return;
            const double r = std::hypot(x1 - xcen_, y1 - ycen_);
            if (!(r > 0.0) || r > kMaxRadius) {
                skip(qfr ? "arc illisible" : "arc cannot be read");
                return;
            }
            reading_points_ = true;
            arc(r, std::atan2(y1 - ycen_, x1 - xcen_), std::atan2(y2 - ycen_, x2 - xcen_), true);
            return;
        }
        if (k2 == "DC") {
            double v = 0.0;
            if (!read_number(cut(s, 2), v) || v <= 0.0 || v * 1852.0 > kMaxRadius) {
                skip(qfr ? "cercle illisible" : "circle cannot be read");
                return;
            }
            if (!need_centre()) return;
            reading_points_ = true;
            circle(v * 1852.0);
            return;
        }
    }

    AsDecodedLines& out_;
    bool qfr_;
    bool in_zone_ = false;          // an "AC" line started a zone
    bool reading_points_ = false;   // the zone in progress had an outline record
    bool qtrigo_ = true;            // arcs turn counter-clockwise ("V D=")
    double xcen_ = 0.0, ycen_ = 0.0;  // arc centre, kept across zones
    bool have_centre_ = false;
};

LineDecoder::LineDecoder(AsDecodedLines& out) : d_(std::make_unique<Decoding>(out)) {}
LineDecoder::~LineDecoder() = default;
void LineDecoder::line(const std::string& raw) { d_->line(raw); }
