/*
 * Converts between latitude/longitude and a metre frame with transverse Mercator series, and
 * computes such frames from a terrain header's values or by fitting one inside a
 * latitude/longitude box. A frame starts as its zone's projection with zero origin, then receives
 * its origin and extents. It stays a plain value until utm_set copies it into the shared utm000
 * and utm001. The conversions use the projection they are handed, so a caller working in the
 * shared frame first takes it with projection_in_force.
 */
#include "foundation/utm.hpp"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "shared/projection_records.hpp"
#include "foundation/logfile.hpp"
#include "foundation/text.hpp"
#include "shared/text_field.hpp"
#include "foundation/platform/system.hpp"
#include "foundation/numtext.hpp"

namespace {

// Steps of 90 m tried when an edge of a grid's frame is searched: far more than any box spans.
constexpr int kMaxEdgeSteps = 200000;

void not_initialized() {
    console_free("UTM NOT INITIALIZED");
    log_message_f("UTM NOT INITIALIZED");
}

// Forward series; frame metres in double.
void forward(const Projection& u, double rlat, double rlon, double& x, double& y) {
    const double phi = rlat * u.degrad;
    const double lam = rlon * u.degrad;
    const double lam0 = u.rlon0 * u.degrad;
    const double sp = std::sin(phi), cp = std::cos(phi), t = std::tan(phi);
    const double n = re / std::sqrt(1.0 - ee2 * sp * sp);
    const double tt = t * t;
    const double c = eee * cp * cp;
    // Longitude distance from the central meridian, scaled by the cosine of the latitude. On the
    // meridian a is 0, so e_km is 500 and x is orig_e - 500000.
    const double a = (lam - lam0) * cp;
    // Meridian arc from the equator to phi, in km. utm_inverse_row undoes it with constants of its
    // own, so the two sets must change together.
    const double m = re * (0.9983242980772261 * phi - 0.0025146076243454745 * std::sin(2.0 * phi) +
                           2.6390477787598745e-6 * std::sin(4.0 * phi) - 3.4180483819265186e-9 * std::sin(6.0 * phi));
    const double a2 = a * a, a3 = a2 * a, a4 = a3 * a, a5 = a4 * a, a6 = a5 * a, a7 = a6 * a, a8 = a7 * a;
    const double c2 = c * c, c3 = c2 * c, c4 = c3 * c;
    // Odd powers of a make the easting, which mirrors about the meridian; the even powers below
    // make the northing, equal on both sides. utm_inverse_x takes the 500 km off again.
    const double e_km =
        500.0 + ko * n *
                    (a + (1.0 - tt + c) * a3 / 6.0 +
                     (5.0 - 18.0 * tt + tt * tt + 72.0 * c - 58.0 * eee + 13.0 * c2 + 4.0 * c3 - 64.0 * c2 * tt -
                      24.0 * c3 * tt) * a5 / 120.0 +
                     (61.0 - 479.0 * tt + 179.0 * tt * tt - tt * tt * tt) * a7 / 5040.0);
    const double n_km =
        ko * (m + n * t *
                      (a2 / 2.0 + (5.0 - tt + 9.0 * c + 4.0 * c2) * a4 / 24.0 +
                       (61.0 - 58.0 * tt + tt * tt + 600.0 * c - 330.0 * eee + 445.0 * c2 + 324.0 * c3 -
                        680.0 * c2 * tt + 88.0 * c4 - 600.0 * c3 * tt - 192.0 * c4 * tt) * a6 / 720.0 +
                       (1385.0 - 3111.0 * tt + 543.0 * tt * tt - tt * tt * tt) * a8 / 40320.0));
    // x is measured back from orig_e, hence westward: with orig_e 600000, an easting of 580 km
    // gives x = 20000.
    x = u.orig_e - 1000.0 * e_km;
    y = 1000.0 * n_km + u.n0 - u.orig_n;
}

// Inverse series; degrees in double.
void inverse(const Projection& u, double rx, double ry, double& rlat, double& rlon) {
    const double x_km = utm_inverse_x(u, rx);
    const double y_km = (ry + u.orig_n - u.n0) / 1000.0;
    // Only a trace, with both values in km; the point is still converted below.
    if (std::fabs(x_km) > 1000000.0 || std::fabs(y_km) > 1000000.0)
        console_free(decimals_text(x_km, 6) + " " + decimals_text(y_km, 6));
    utm_inverse_cell(utm_inverse_row(u, ry), x_km, rlat, rlon);
}

// Fits the frame of a latitude/longitude grid (box lat1..lat2, lon1..lon2, ncol columns) inside
// its box, with edges stepped by 90 m: from the frame f of the box's zone with zero origin, its
// origin and its width and height. False when an edge is not found within kMaxEdgeSteps steps.
bool fit_grid_frame(double lat1, double lat2, double lon1, double lon2, int32_t ncol, UtmFrame& f) {
    const double dlon = (lon2 - lon1) / ncol;
    const bool north = f.zlat != 'S';
    // Taken while the origin is still zero: x is then minus the easting and y is the northing,
    // which the origin assignments at the end rely on.
    const Projection p = f.projection;
    auto lon_at = [&p](float x, float y) {
        float la = 0, lo = 0;
        xytolatlon(p, x, y, la, lo);
        return double(lo);
    };
    auto lat_at = [&p](float x, float y) {
        float la = 0, lo = 0;
        xytolatlon(p, x, y, la, lo);
        return double(la);
    };
    // Corners on the parallel that limits the frame's width, and the opposite parallel's extreme y.
    const double lat_c = north ? lat1 : lat2;
    const double lat_o = north ? lat2 : lat1;
    float x_e = 0, y_e = 0, x_w = 0, y_w = 0;
    latlontoxy(p, float(lat_c), float(lon2), x_e, y_e);
    latlontoxy(p, float(lat_c), float(lon1), x_w, y_w);
    float y_o = north ? 10000000.0f : -10000000.0f;
    // Walks the opposite parallel westward, one column at a time. A parallel is curved in this
    // frame, so its corners alone would not give the extreme y: the lowest point bounds the top
    // edge in the north, the highest the bottom edge in the south.
    for (int64_t k = 0;; ++k) {
        const double lon = lon2 - double(k) * dlon;
        float x = 0, y = 0;
        latlontoxy(p, float(lat_o), float(lon), x, y);
        y_o = north ? std::fmin(y_o, y) : std::fmax(y_o, y);
        // Tested after the sample, so the point at lon1 counts too: 10 columns give k = 0 to 10,
        // and one more if rounding leaves the last above lon1. The negated comparison also ends
        // the loop on a NaN.
        if (!(lon > lon1) || k > ncol + 1) break;
    }
    // East and west edges along y_o.
    float x_east = x_e;
    int steps = 0;
    // x grows westward, so adding 90 moves the east edge into the box until its longitude drops
    // below lon2. An edge already inside is not moved.
    while (lon_at(x_east, y_o) >= lon2) {
        x_east += 90.0f;
        if (++steps > kMaxEdgeSteps) return false;
    }
    float x_west = x_w;
    steps = 0;
    while (lon_at(x_west, y_o) <= lon1) {
        x_west -= 90.0f;
        if (++steps > kMaxEdgeSteps) return false;
    }
    // The remaining edge, searched along the side that reaches less far.
    float y_c = y_o;
    steps = 0;
    if (north) {
        const float xs = y_e > y_w ? x_east : x_west;
        // Looks one step ahead and moves only if that position is still north of lat1, so y_c
        // never leaves the box. The southern branch does the same upwards against lat2.
        while (lat_at(xs, y_c - 90.0f) > lat1) {
            y_c -= 90.0f;
            if (++steps > kMaxEdgeSteps) return false;
        }
    } else {
        const float xs = y_e < y_w ? x_east : x_west;
        while (lat_at(xs, y_c + 90.0f) < lat2) {
            y_c += 90.0f;
            if (++steps > kMaxEdgeSteps) return false;
        }
    }
    const float y_bottom = north ? y_c : y_o;
    const float y_top = north ? y_o : y_c;
    // The south-east corner of the fitted frame becomes (0, 0): x_east is minus its easting, so
    // the sign is turned back here.
    f.projection.orig_e = -double(x_east);
    f.projection.orig_n = double(y_bottom);
    // Cut to whole steps of 90 m: a width of 10050 m is 111.67 steps and becomes 9990 m.
    const float rxm = 90.0f * std::trunc((x_west - x_east) / 90.0f);
    const float rym = 90.0f * std::trunc((y_top - y_bottom) / 90.0f);
    // The negated form refuses NaN as well as negative sizes; zero passes. The origin in f is
    // already overwritten, so the caller must drop f on false.
    if (!(rxm >= 0.0f) || !(rym >= 0.0f)) return false;
    f.xmax = rxm;
    f.ymax = rym;
    return true;
}

}  // namespace

// The result is a snapshot that a later utm_set or utm_forget does not change. With no frame in
// force it comes back with initialized false, and the conversions refuse it.
Projection projection_in_force() {
    Projection p;
    p.orig_e = utm000.orig_e;
    p.orig_n = utm000.orig_n;
    p.n0 = utm000.n0;
    p.rlon0 = utm000.rlon0;
    p.raddeg = utm000.raddeg;
    p.degrad = utm000.degrad;
    p.initialized = utm001.initialized;
    return p;
}

UtmInverseRow utm_inverse_row(const Projection& u, double ry) {
    UtmInverseRow r;
    const double y_km = (ry + u.orig_n - u.n0) / 1000.0;
    // Removes the scale, then divides by re times the leading coefficient of m in forward
    // (6378.137 * 0.99832430 = 6367.449). The sine series below turns that angle into the
    // footpoint latitude.
    const double mu = y_km / ko / 6367.4491435653845;
    const double phi1 = mu + 0.002518827150110556 * std::sin(2.0 * mu) + 3.7009506980609384e-6 * std::sin(4.0 * mu) +
                        7.44781878578177e-9 * std::sin(6.0 * mu) + 1.703600854355413e-11 * std::sin(8.0 * mu);
    const double s1 = std::sin(phi1), c1s = std::cos(phi1), t1 = std::tan(phi1);
    const double c1 = eee * c1s * c1s;
    const double tt1 = t1 * t1;
    const double w = 1.0 - ee2 * s1 * s1;
    const double n1 = re / std::sqrt(w);
    const double r1 = 6335.43931773519 / std::pow(w, 1.5);
    const double c12 = c1 * c1, c13 = c12 * c1, c14 = c13 * c1;
    r.phi1 = phi1;
    r.kn = ko * n1;
    r.q = n1 * t1 / r1;
    // All that depends on the row is folded into these coefficients once, which leaves
    // utm_inverse_cell only powers of x_km / kn for each point.
    r.p4 = 5.0 + 3.0 * tt1 + 10.0 * c1 - 4.0 * c12 - 9.0 * eee;
    r.p6 = 61.0 + 90.0 * tt1 + 298.0 * c1 + 45.0 * tt1 * tt1 - 252.0 * eee - 3.0 * c12 + 100.0 * c13 -
           66.0 * c12 * tt1 - 90.0 * c1 * tt1 * tt1 + 255.0 * c12 * tt1 * tt1 + 84.0 * c13 * tt1 + 88.0 * c14 -
           192.0 * c14 * tt1;
    r.p8 = 1385.0 + 3633.0 * tt1 + 4095.0 * tt1 * tt1 + 1574.0 * tt1 * tt1 * tt1;
    r.l3 = 1.0 + 2.0 * tt1 + c1;
    r.l5 = 5.0 - 2.0 * c1 + 28.0 * tt1 - 3.0 * c12 + 8.0 * eee + 24.0 * tt1 * tt1 + 4.0 * c12 * tt1 - 4.0 * c13 +
           24.0 * c13 * tt1;
    r.l7 = 61.0 + 662.0 * tt1 + 1320.0 * tt1 * tt1 + 720.0 * tt1 * tt1 * tt1;
    r.cos_phi1 = c1s;
    r.lam0 = u.rlon0 * u.degrad;
    r.raddeg = u.raddeg;
    return r;
}

// Turns the sign back to east positive: orig_e 600000 and rx 20000 give 580 - 500 = 80 km east of
// the central meridian.
double utm_inverse_x(const Projection& p, double rx) { return (p.orig_e - rx) / 1000.0 - 500.0; }

// The result is rounded to float only at the end. Near 5000000 m neighbouring floats lie 0.5 m
// apart, so a frame with a nearby origin keeps finer positions than one with zero origin.
int32_t latlontoxy(const Projection& p, float rlat, float rlon, float& rx, float& ry) {
    if (!p.initialized) {
        not_initialized();
        return 0;
    }
    double x = 0, y = 0;
    forward(p, rlat, rlon, x, y);
    rx = float(x);
    ry = float(y);
    return 1;
}

int32_t xytolatlon(const Projection& p, float rx, float ry, float& rlat, float& rlon) {
    if (!p.initialized) {
        not_initialized();
        return 0;
    }
    double la = 0, lo = 0;
    inverse(p, rx, ry, la, lo);
    rlat = float(la);
    rlon = float(lo);
    return 1;
}

// The name is cut to 4096 characters and its trailing blanks are removed before the file is looked
// up, so a padded name gives the same source as a plain one.
UtmSource utm_source_of(std::string_view name) {
    UtmSource src;
    src.name = std::string(trim_trailing_blanks(name.substr(0, std::min<std::size_t>(name.size(), 4096))));
    if (const std::optional<FileInfo> st = file_info(src.name)) {
        src.size = st->size;
        src.mtime_ns = st->mtime_ns();
    }
    return src;
}

// Lets a caller reuse the frame in force instead of computing it again. On false, rxm and rym are
// left as they were.
bool utm_frame_of(const UtmSource& src, float& rxm, float& rym) {
    if (!utm001.initialized || !(src == utm000.source)) return false;
    console_free("utm_init : ALREADY INITIALIZED T");
    rxm = float(utm000.xmax);
    rym = float(utm000.ymax);
    return true;
}

// Clearing the source as well keeps it from matching later. The origin, zone and extents stay in
// utm000, where utm_get_ori still reads them.
void utm_forget() {
    utm001.initialized = false;
    utm000.source = UtmSource{};
}

namespace {

// The frame of the zone and hemisphere, its origin at the zone's false origin, from the source src.
UtmFrame zone_frame(const UtmSource& src, int32_t zone, char zlat) {
    UtmFrame f;
    Projection& p = f.projection;
    p.raddeg = 57.29577951308232;
    p.degrad = 0.017453292519943295;
    p.initialized = true;
    // Central meridian in degrees, zones being 6 degrees wide: zone 1 gives -177, zone 31 gives 3.
    p.rlon0 = 6.0 * zone - 183.0;
    p.n0 = zlat == 'S' ? 10000000.0 : 0.0;
    f.source = src;
    f.nzon = zone;
    f.zlat = zlat;
    return f;
}

}  // namespace

// The header values go into the frame as given, with no range check here.
UtmFrame utm_frame_trn(const UtmSource& src, float xmax, float ymax, float orig_e, float orig_n, float orien,
                       int32_t zone, char zlat) {
    console_free("utm_init " + src.name);
    UtmFrame f = zone_frame(src, zone, zlat);
    f.projection.orig_e = orig_e;
    f.projection.orig_n = orig_n;
    f.ori = orien;
    f.xmax = xmax;
    f.ymax = ymax;
    return f;
}

std::optional<UtmFrame> utm_frame_grid(const UtmSource& src, double latmin, double latmax, double lonmin,
                                       double lonmax, int32_t ncol, int32_t zone, char zlat) {
    console_free("utm_init " + src.name);
    UtmFrame f = zone_frame(src, zone, zlat);
    if (!fit_grid_frame(latmin, latmax, lonmin, lonmax, ncol, f)) {
        log_message_f("UTM unable to read " + src.name);
        return std::nullopt;
    }
    f.ori = 90.0f;
    const float rxm = float(f.xmax), rym = float(f.ymax);
    // Corners in the order south-east, south-west, north-west, north-east. They are converted back
    // with the fitted origin for the console trace only and do not alter f.
    const float cx[4] = {0.0f, rxm, rxm, 0.0f};
    const float cy[4] = {0.0f, 0.0f, rym, rym};
    for (int k = 0; k < 4; ++k) {
        float la = 0, lo = 0;
        xytolatlon(f.projection, cx[k], cy[k], la, lo);
        console_free(decimals_text(cx[k], 6) + " " + decimals_text(cy[k], 6) + " " + decimals_text(la, 6) + " " +
                     decimals_text(lo, 6));
    }
    console_free(decimals_text(rxm, 6) + " " + decimals_text(rym, 6));
    console_free("UTM_INIT " + decimals_text(f.projection.orig_e, 6) + " " + decimals_text(f.projection.orig_n, 6) +
                 " " + decimals_text(f.xmax, 6) + " " + decimals_text(f.ymax, 6) + " " + std::to_string(f.nzon) + " " +
                 decimals_text(f.projection.rlon0, 6) + " " + std::string(1, f.zlat));
    return f;
}

void utm_set(const UtmFrame& f) {
    const Projection& p = f.projection;
    utm000.raddeg = p.raddeg;
    utm000.degrad = p.degrad;
    utm000.rlon0 = p.rlon0;
    utm000.n0 = p.n0;
    utm000.orig_e = p.orig_e;
    utm000.orig_n = p.orig_n;
    utm000.nzon = f.nzon;
    utm000.zlat = std::string(1, f.zlat);
    utm000.ori = f.ori;
    utm000.xmax = f.xmax;
    utm000.ymax = f.ymax;
    utm000.source = f.source;
    // The flag comes from the frame, so setting one whose projection is not initialized leaves no
    // frame in force.
    utm001.initialized = p.initialized;
}

std::optional<UtmFrame> utm_frame_in_force() {
    if (!utm001.initialized) return std::nullopt;
    UtmFrame f;
    f.projection = projection_in_force();
    f.xmax = utm000.xmax;
    f.ymax = utm000.ymax;
    f.ori = utm000.ori;
    f.nzon = utm000.nzon;
    f.zlat = utm000.zlat.empty() ? ' ' : utm000.zlat[0];
    f.source = utm000.source;
    return f;
}

int32_t utm_init_trn(const UtmSource& src, float xmax, float ymax, float orig_e, float orig_n, float orien,
                     int32_t zone, char zlat) {
    utm_set(utm_frame_trn(src, xmax, ymax, orig_e, orig_n, orien, zone, zlat));
    return 1;
}

int32_t utm_init_grid(const UtmSource& src, double latmin, double latmax, double lonmin, double lonmax, int32_t ncol,
                      int32_t zone, char zlat, float& rxm, float& rym) {
    const std::optional<UtmFrame> f = utm_frame_grid(src, latmin, latmax, lonmin, lonmax, ncol, zone, zlat);
    if (!f) {
        // A failed fit also drops the frame that was in force before; rxm and rym keep their old
        // values.
        utm_forget();
        return 0;
    }
    utm_set(*f);
    rxm = float(f->xmax);
    rym = float(f->ymax);
    return 1;
}

// Does not look at the initialized flag. The zone is narrowed to 8 bits, which holds 1 to 60.
void utm_get_ori(float& xo, float& yo, char& zla, int8_t& zlo) {
    xo = float(utm000.orig_e);
    yo = float(utm000.orig_n);
    zla = utm000.zlat.empty() ? ' ' : utm000.zlat[0];
    zlo = int8_t(utm000.nzon);
}

void utm_debug(int32_t flag) {
    utm001.debug = flag != 0;
    log_message_f(utm001.debug ? "UTM : Debug ACTIVATED" : "UTM : Debug STOPPED");
}
