/*
 * Builds an Airspace value out of the reader's display arrays and carries such values to and from
 * the global records as0001 and airspace_mod. copy_as1 runs first, once per zone, and records that
 * zone's limits; copy_to_local then runs once to add points, outline ranges, names and activity
 * flags, and it reads the limits back for its trace. fill_airspace_records publishes the finished
 * value, airspace_in_force copies the records back into a value, and the two setters at the end
 * change single flags in the records. Zone numbers passed as nzon are counts, so the zone meant is
 * at index nzon - 1.
 */
#include "airspace/airspace_store.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "airspace/airspace_text.hpp"
#include "foundation/map_hooks.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "shared/app_records.hpp"
#include "shared/text_field.hpp"

namespace {

struct ClassPen {
    int32_t style, width, r, g, b;
};

// Indexed by class number. Should mxtyp grow past the rows given here, the language fills the new
// ones with zeros, a pen of width 0 in black, without any compile error.
constexpr ClassPen kDefaultPens[mxtyp] = {
    {0, 2, 255, 0, 0},     {0, 2, 0, 0, 255},     {0, 2, 0, 0, 255},     {0, 2, 0, 0, 255},
    {0, 2, 200, 200, 255}, {0, 2, 200, 200, 255}, {0, 2, 200, 200, 255}, {0, 2, 255, 0, 0},
    {0, 2, 255, 0, 0},     {0, 2, 0, 0, 0},       {0, 2, 0, 255, 0},     {1, 1, 255, 0, 0},
    {0, 2, 0, 0, 255},     {0, 2, 255, 0, 0},     {0, 2, 128, 128, 128}, {0, 2, 128, 128, 128},
    {0, 2, 128, 128, 128}, {0, 2, 128, 128, 128}, {0, 2, 128, 128, 128}, {0, 2, 128, 128, 128},
};

}  // namespace

AsRoom airspace_room(int32_t megabytes) {
    // The upper clamp also keeps the products within int32_t: 32767 * 57344 is 1,878,990,848. The
    // lower one guarantees 8192 zones and 3,670,016 points even for a zero or negative setting.
    const int32_t mb = std::clamp(megabytes, 64, 32767);
    return {mb * 128, mb * 57344};
}

AsRoom airspace_room() { return airspace_room(as0003.as_maxmeg); }

bool AsDisplayArrays::allocate(int32_t maxzon, int32_t maxpts) {
    nbzon = 0;
    // Bounds are inclusive, so a room of 0 or less asks for the empty range 0 to -1. When the zone
    // array fails, the point array is not attempted.
    return zon.allocate({0, 2}, {0, std::max(0, maxzon) - 1}) && pp.allocate({0, 1}, {0, std::max(0, maxpts) - 1});
}

void init_airspace_col(AsPens& sp, AsBrushes& sb) {
    for (int32_t i = 0; i < mxtyp; ++i) {
        const ClassPen& p = kDefaultPens[i];
        sp(0, i) = p.style;
        sp(1, i) = p.width;
        sp(2, i) = p.r;
        sp(3, i) = p.g;
        sp(4, i) = p.b;
        for (int32_t c = 0; c < 3; ++c) sb(c, i) = -1;
    }
}

// Needs zon(1, k) and zon(2, k), the zone's first and last point, to be final. It must run before
// copy_to_local, which mirrors the x values in pp. A null window means the one in as0002.
void copy_as1(Airspace& as, const AsPens& sp, const AsBrushes& sb, int32_t /*nbzon*/, const AsZones& zon,
              const AsPoints& pp, int32_t /*maxzon*/, int32_t /*maxpts*/, int32_t nzon, std::string_view asn,
              std::string_view asl, std::string_view ash, OutputStream* debug, const as0002_t* window) {
    const int32_t k = nzon - 1;
    if (k < 0) return;
    auto& lim = as.as_lim;
    if (!lim.allocated() || k > lim.ubound(2)) {
        // Doubling keeps regrowth rare: the first zone makes 64 columns, and zone 65 (k = 64, past
        // ubound 63) makes 128.
        const int32_t room = std::max({k + 1, 64, lim.allocated() ? 2 * (lim.ubound(2) + 1) : 0});
        const bool grown = lim.allocated() ? lim.resize_last(room - 1) : lim.allocate({1, 13}, {0, room - 1});
        if (!grown) {
            log_message_f("Allocate AS_LIM failed");
            throw std::bad_alloc();
        }
    }
    const int32_t i1 = zon(1, k), i2 = zon(2, k);
    // The extremes start inverted so that the first point replaces them; an outline without points
    // leaves them inverted.
    float xmin = 1e10f, xmax = -1e10f, ymin = 1e10f, ymax = -1e10f;
    for (int32_t i = i1; i <= i2; ++i) {
        xmin = std::min(xmin, pp(0, i));
        xmax = std::max(xmax, pp(0, i));
        ymin = std::min(ymin, pp(1, i));
        ymax = std::max(ymax, pp(1, i));
    }
    const as0002_t& w = window ? *window : as0002;
    // The stored box is the zone's box cut to the window. A zone wholly outside comes out with
    // minimum above maximum: x from 0 to 1000 against a window from 2000 to 5000 stores 2000 and
    // 1000.
    const float cxmin = std::max(xmin, w.as_xmin), cxmax = std::min(xmax, w.as_xmax);
    const float cymin = std::max(ymin, w.as_ymin), cymax = std::min(ymax, w.as_ymax);
    lim(1, k) = cxmin;
    lim(2, k) = cxmax;
    lim(3, k) = cymin;
    lim(4, k) = cymax;
    lim(5, k) = decode_alt_as(asl);
    lim(6, k) = decode_alt_as(ash);
    for (int32_t r = 7; r <= 13; ++r) lim(r, k) = 0.0f;

    console_line(std::string(trim_trailing_blanks(asn)));
    console_free(decimals_text(xmin, 3) + " " + decimals_text(xmax, 3) + " " + decimals_text(ymin, 3) + " " +
                 decimals_text(ymax, 3));
    console_free(decimals_text(cxmin, 3) + " " + decimals_text(cxmax, 3) + " " + decimals_text(cymin, 3) + " " +
                 decimals_text(cymax, 3));
    console_line("");

    if (verdbg00.qdbg_l_0 && debug && debug->is_open()) {
        const int32_t c = zon(0, k);
        debug->line("-");
        debug->line(std::to_string(nzon) + " " + std::string(trim_trailing_blanks(asn)));
        debug->line(decimals_text(cxmin, 3) + " " + decimals_text(cxmax, 3));
        debug->line(decimals_text(cymin, 3) + " " + decimals_text(cymax, 3));
        debug->line(decimals_text(lim(5, k), 3) + " " + decimals_text(lim(6, k), 3));
        // The class number indexes the pens, the brushes and the type names, so a number out of
        // range leaves these two lines out of the listing.
        if (c >= 0 && c < mxtyp) {
            std::string pens;
            for (int32_t v = 0; v < 5; ++v) pens += std::to_string(sp(v, c)) + " ";
            for (int32_t v = 0; v < 3; ++v) pens += std::to_string(sb(v, c)) + " ";
            debug->line(trimmed(pens));
            debug->line(std::to_string(c) + " " + std::to_string(i1) + " " + std::to_string(i2) + " " +
                        as000c.typ0(c));
        }
        if (i1 < i2)
            for (int32_t i = i1; i <= i2; ++i)
                debug->line(std::to_string(i) + " " + decimals_text(pp(0, i), 3) + " " + decimals_text(pp(1, i), 3));
    }
}

void clear_airspace_store() { fill_airspace_records(Airspace{}); }

// The class selection and the read result held in the value are not written to the records; the
// selection in as0001 stays as it was.
void fill_airspace_records(const Airspace& as) {
    // Each array made anew (an assignment of a smaller one would keep the room of the former).
    const auto made = [](auto& to, const auto& from) { to = std::remove_cvref_t<decltype(from)>(from); };
    airspace_mod_t& m = airspace_mod;
    made(m.as_pp, as.as_pp);
    made(m.as_nb, as.as_nb);
    made(m.as_nm, as.as_nm);
    made(m.as_act, as.as_act);
    made(as0001.as_lim, as.as_lim);
    as0001.nb_zon = as.nb_zon;
}

Airspace airspace_in_force(AirspaceRead read) {
    const airspace_mod_t& m = airspace_mod;
    Airspace as;
    as.nb_zon = as0001.nb_zon;
    as.as_lim = as0001.as_lim;
    as.as_pp = m.as_pp;
    as.as_nb = m.as_nb;
    as.as_nm = m.as_nm;
    as.as_act = m.as_act;
    // This is the selection at the time of the call, which set_class_sel may have changed since
    // the records were filled.
    as.qseltyp = as0001.qseltyp;
    as.read = std::move(read);
    return as;
}

// Expects copy_as1 to have filled as.as_lim for zones 0 to nzon - 1, since no limits are allocated
// here. With names null, each name comes from get_as_name; a list shorter than nzon gives the
// remaining zones empty names.
void copy_to_local(Airspace& as, const AsPens& /*sp*/, const AsBrushes& /*sb*/, int32_t& nbzon, const AsZones& zon,
                   AsPoints& pp, int32_t /*maxzon*/, int32_t /*maxpts*/, int32_t npt, int32_t nzon, int32_t lmax1,
                   float x_scn_mx, const std::vector<std::string>* names) {
    const float t0 = elapsed_time();
    console_free("copy_to_local " + std::to_string(nbzon) + " " + std::to_string(nzon));
    nbzon = nzon;
    as.nb_zon = nzon;

    bool failed = false;
    // Failure is noted rather than thrown at once, so the log names each array that could not be
    // allocated.
    auto fail = [&](const char* what) {
        log_message_f(what);
        failed = true;
    };
    if (!as.as_pp.allocate({0, 1}, {0, npt - 1})) fail("Allocate AS_PP failed");
    if (!as.as_nb.allocate({0, 2}, {0, nzon - 1})) fail("Allocate AS_NB failed");
    if (!as.as_act.allocate({0, nzon - 1})) fail("Allocate AS_Act failed");
    if (!as.as_nm.allocate({0, nzon - 1})) fail("Allocate AS_NM failed");
    // A partly filled value never reaches the caller: the limits gathered earlier are dropped too,
    // and the count returns to 0 before the throw.
    if (failed) {
        as = Airspace{};
        nbzon = 0;
        error_message_rgd(s_error, "Memory allocation error - see logfile");
        throw std::bad_alloc();
    }

    for (int32_t i = 0; i < npt; ++i) {
        as.as_pp(0, i) = pp(0, i);
        as.as_pp(1, i) = pp(1, i);
        // The store keeps the unmirrored x, so it must be copied before this line. With x_scn_mx
        // 1000, a point at 300 stays 300 in as_pp and becomes 700 in pp. A second call on the same
        // pp would store mirrored points.
        pp(0, i) = x_scn_mx - pp(0, i);
    }

    double area = 0.0;
    for (int32_t k = 0; k < nzon; ++k) {
        as.as_nb(0, k) = zon(0, k);
        as.as_nb(1, k) = zon(1, k);
        // The display array holds an inclusive last index, the store a count: points 10 to 14
        // become 5.
        as.as_nb(2, k) = zon(2, k) - zon(1, k) + 1;
        std::string name(trim_trailing_blanks(!names                        ? get_as_name(k)
                                              : std::size_t(k) < names->size() ? (*names)[std::size_t(k)]
                                                                               : std::string()));
        // A negative lmax1 means no limit on the name's length, while 0 empties it.
        if (lmax1 >= 0 && name.size() > std::size_t(lmax1)) name.resize(std::size_t(lmax1));
        as.as_nm(k) = name;
        as.as_act(k) = true;

        const auto& lim = as.as_lim;
        const int32_t w = nint((lim(2, k) - lim(1, k)) / 100.0f);
        const int32_t h = nint((lim(4, k) - lim(3, k)) / 100.0f);
        // Sides are in rounded units of 100 and multiplied as doubles, because a product such as
        // 50,000 * 50,000 would overflow int32_t. The sum serves the trace below and is not
        // stored.
        area += double(w) * double(h);
        console_line("");
        console_line(name);
        console_free(decimals_text(lim(1, k), 3) + " " + decimals_text(lim(2, k), 3) + " " +
                     decimals_text(lim(3, k), 3) + " " + decimals_text(lim(4, k), 3) + " " +
                     decimals_text(lim(5, k), 3) + " " + decimals_text(lim(6, k), 3) + " " + std::to_string(w) + " " +
                     std::to_string(h));
        if (verdbg00.qdbg_l_0) {
            console_free(std::to_string(k) + " " + std::to_string(zon(0, k)) + " " + std::to_string(zon(1, k)) + " " +
                         std::to_string(zon(2, k)));
            console_free(std::to_string(k) + " " + name);
        }
    }
    console_line("");
    console_free(std::to_string(int64_t(area)) + " " + std::to_string(int64_t(area) / 262144));
    console_line("");
    console_free("copy_to_local " + decimals_text(elapsed_time() - t0, 3));
}

// Any nonzero j selects the class, and an index out of range is ignored. Just the flag changes:
// zones already stored are not chosen again here.
void set_class_sel(int32_t i, int32_t j) {
    if (i < 0 || i >= mxtyp) return;
    as0001.qseltyp(i) = j != 0;
    if (verdbg00.qdbg_l_0)
        console_free(std::to_string(i) + " " + as000c.typ0(i) + " " + (as0001.qseltyp(i) ? "T" : "F"));
}

void set_as_act(int32_t i, int32_t j) {
    // The index is checked against both the zone count and the array's own bound, and allocation
    // is tested before the bound is asked for, so a call on an empty store does nothing.
    if (i < 0 || i >= as0001.nb_zon || !airspace_mod.as_act.allocated() || i > airspace_mod.as_act.ubound()) return;
    airspace_mod.as_act(i) = j != 0;
    if (verdbg00.qdbg_l_0)
        console_free(std::to_string(i) + " " + std::to_string(j) + " " + (airspace_mod.as_act(i) ? "T" : "F"));
}
