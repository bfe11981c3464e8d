#include "terrain/relshade.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/atomic_write.hpp"
#include "foundation/map_hooks.hpp"
#include "foundation/hvc.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/paths.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "settings/settings_file.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/constants.hpp"
#include "shared/map_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/terrain_records.hpp"

namespace {

constexpr const char* kTraceFile = "relshade_trace.csv";

// Colour of every cell when no colour table could be read.
constexpr int32_t kNoTableGrey = 210;

std::string num(float v) { return shortest_text(v); }
std::string num(double v) { return shortest_text(v); }
std::string num(int64_t v) { return std::to_string(v); }
std::string num(int32_t v) { return std::to_string(v); }

// A value under the edit descriptor 1PEw.d: one digit before the point ("5.578E-01"), right-aligned;
// asterisks when it does not fit.
std::string fmt_1pe(double v, int w, int d) {
    if (!std::isfinite(v)) return std::string(std::size_t(w), '*');
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, d);
    std::string s(buf, r.ptr);
    for (char& c : s)
        if (c == 'e') c = 'E';
    if (int(s.size()) > w) return std::string(std::size_t(w), '*');
    return std::string(std::size_t(w) - s.size(), ' ') + s;
}

int32_t clamp_byte(int32_t v) { return std::clamp(v, 0, 255); }

// The lines of a text file: LF, CRLF or CR, a leading UTF-8 byte-order mark skipped. Only a regular
// file of sane size is read (a folder or a FIFO gives its error status, never an exception).
bool read_lines(std::string_view fname, std::vector<std::string>& lines, int32_t& status) {
    std::string all;
    const int err = read_regular_file(std::string(fname), std::uintmax_t(64) << 20, all, FileUse::program_data);
    if (err != 0) {
        status = err;
        return false;
    }
    std::vector<std::string> got = text_lines(std::move(all), std::string::npos);
    lines.insert(lines.end(), std::make_move_iterator(got.begin()), std::make_move_iterator(got.end()));
    status = 0;
    return true;
}

// First word of a line: the text up to the first blank or tab.
std::string_view first_word(std::string_view s) {
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_first_of(" \t", b);
    return s.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
}

// One entry read list-directed from lines[li..]: the four items may spread over several lines and
// what follows the fourth on its line is skipped. 1 read, 0 end of the file, -1 an item that does not
// read (a null item or a slash counts as one: it would leave a value of the previous entry behind).
int read_entry(const std::vector<std::string>& lines, std::size_t& li, float& z, int32_t (&c)[3]) {
    int got = 0;
    while (got < 4) {
        if (li >= lines.size()) return 0;
        ListReader r(lines[li]);
        ++li;
        while (got < 4) {
            int st = got == 0 ? r.read(z) : r.read(c[got - 1]);
            if (st == LR_END) break;  // the entry goes on on the next line
            if (st != LR_OK || r.last_null()) return -1;
            ++got;
        }
    }
    return 1;
}

}  // namespace

int32_t read_altcol(std::string_view fname, altcol_table& t) {
    t = altcol_table{};
    std::vector<std::string> lines;
    int32_t status = 0;
    bool opened = read_lines(fname, lines, status);
    console_free(std::string(fname) + " " + num(status));
    if (!opened) return status;

    std::size_t li = 0;
    if (!lines.empty()) {
        std::string_view w = first_word(lines[0]);
        if (w == "[HVC]") {
            t.qhvc = true;
            li = 1;
        } else if (w == "[RGB]") {
            li = 1;
        }
    }
    for (;;) {
        float z = 0.0f;
        int32_t c[3] = {0, 0, 0};
        if (read_entry(lines, li, z, c) != 1) break;
        if (t.n == altcol_max) {
            t.truncated = true;
            console_free("AltCol: more than " + num(altcol_max) + " entries, the rest is ignored");
            break;
        }
        ++t.n;
        t.zc(t.n) = z;
        if (t.qhvc) {
            int32_t h = c[0], v = c[1], ch = c[2];
            tsthvc(h, v, ch, true);
            int32_t r = 0, g = 0, b = 0;
            hvcrgb(h, v, ch, r, g, b);
            c[0] = r;
            c[1] = g;
            c[2] = b;
        }
        t.rc(t.n) = clamp_byte(c[0]);
        t.gc(t.n) = clamp_byte(c[1]);
        t.bc(t.n) = clamp_byte(c[2]);
    }
    return 0;
}

int32_t altcol_entry(const altcol_table& t, float zg, int32_t& m) {
    if (t.n <= 1) {
        m = 1;
        return 1;
    }
    m = std::clamp(m, 1, t.n - 1);
    while (m < t.n - 1 && t.zc(m + 1) < zg) ++m;
    while (m > 1 && t.zc(m) > zg) --m;
    if (zg < t.zc(1)) return 1;  // below the first elevation: the first colour
    return m + 1;                // above the last elevation this is the last colour
}

void relshade_param(int32_t& ni, int32_t& nj, float& x_ori, float& y_ori, float& x_dim, float& y_dim) {
    ni = trn001.ni_00;
    nj = trn001.nj_00;
    x_ori = trn001.x_scn_mx - trn001.xmax_r;
    y_ori = trn001.ymin_r;
    x_dim = float(trn001.ni_00) * trn001.rew;
    y_dim = float(trn001.nj_00) * trn001.rns;
}

void get_border(float& xw1, float& xw2, float& yw1, float& yw2) {
    xw1 = trn001.x_scn_mx - trn001.xmin_r;
    xw2 = trn001.x_scn_mx - trn001.xmax_r;
    yw1 = trn001.ymin_r;
    yw2 = trn001.ymax_r;
}

void relshade_light(int32_t mode, float (&sol)[3], float (&sol2)[2]) {
    auto fixed = [&] {
        sol[0] = -1.0f;
        sol[1] = 1.0f;
        sol[2] = 0.70710677f;
    };
    if (mode == 2) {
        const float wx = loca00.wnd_x, wy = loca00.wnd_y;
        const float w = std::sqrt(wx * wx + wy * wy);
        if (w > 0.0f && std::isfinite(w)) {
            sol[0] = -wx;
            sol[1] = wy;
            sol[2] = w * std::sin(relsh001.relsh_swnd * 3.1415927f / 180.0f);
        } else {
            console_free("relshade: no wind, fixed light");
            fixed();
        }
    } else if (mode == 3) {
        const int32_t d0 = jd(relsh001.annee, relsh001.mois, relsh001.jour);
        int32_t n0;
        float lat;
        if (relsh001.cur_lat > 0.0f) {
            n0 = jd(relsh001.annee, 1, 1) - 10;
            lat = relsh001.cur_lat;
        } else {
            n0 = jd(relsh001.annee, 6, 21);
            lat = std::fabs(relsh001.cur_lat);
        }
        lat *= 0.017453292f;
        const int32_t nds = d0 - n0;
        console_free("Date " + num(d0) + " " + num(n0) + " " + num(nds));
        const float delta = -0.40903538f * std::cos(float(nds) * 6.2831855f / 365.0f);
        console_free("delta, lat " + num(delta) + " " + num(relsh001.cur_lat) + " " + num(lat) + " " +
                     num(relsh001.heure) + " " + num((relsh001.heure - 12.0f) * 15.0f));
        const float ah = (relsh001.heure - 12.0f) * 0.2617994f;
        const float sin_h = std::clamp(
            std::sin(lat) * std::sin(delta) + std::cos(lat) * std::cos(delta) * std::cos(ah), -1.0f, 1.0f);
        console_free("sin_h " + num(sin_h));
        const float h = std::asin(sin_h);
        // With the sun at the zenith the azimuth has no meaning (and no effect: the light is vertical).
        float cos_a = 1.0f;
        if (std::cos(h) > tiny)
            cos_a = (std::sin(lat) * std::cos(delta) * std::cos(ah) - std::cos(lat) * std::sin(delta)) / std::cos(h);
        cos_a = std::clamp(cos_a, -1.0f, 1.0f);
        console_free("cos_a " + num(cos_a));
        const float a = std::copysign(std::acos(cos_a), ah);
        sol[0] = -std::sin(a);
        sol[1] = relsh001.cur_lat > 0.0f ? -cos_a : cos_a;
        sol[2] = sin_h;
        console_free("AH,a,h " + num(ah * 57.29578f) + " " + num(a * 57.29578f) + " " + num(h * 57.29578f));
    } else {
        fixed();
    }
    float l3 = std::sqrt(sol[0] * sol[0] + sol[1] * sol[1] + sol[2] * sol[2]);
    if (!(l3 > 0.0f) || !std::isfinite(l3)) {
        console_free("relshade: light without direction, fixed light");
        fixed();
        l3 = std::sqrt(sol[0] * sol[0] + sol[1] * sol[1] + sol[2] * sol[2]);
    }
    const float l2 = std::sqrt(sol[0] * sol[0] + sol[1] * sol[1]);
    if (l2 > 0.0f) {
        sol2[0] = sol[0] / l2;
        sol2[1] = sol[1] / l2;
    } else {
        sol2[0] = 0.0f;
        sol2[1] = 0.0f;
    }
    for (float& s : sol) s /= l3;
    console_free("sol2 " + num(sol2[0]) + " " + num(sol2[1]));
    console_free("sol " + num(sol[0]) + " " + num(sol[1]) + " " + num(sol[2]));
}

void relshade(int32_t ni, int32_t nj, int32_t nd, std::span<uint8_t> rgb) {
    const int32_t mode = rguard00.nrelsha;
    console_free("relshade " + num(ni) + " " + num(nj) + " " + num(nd) + " " + num(mode));
    console_free("relshade " + num(relsh001.relsh_smin) + " " + num(relsh001.relsh_smax) + " " +
                 num(relsh001.relsh_swnd) + " " + num(relsh001.relsh_cntr));
    const float t0 = elapsed_time();

    float sol[3];
    float sol2[2];
    relshade_light(mode, sol, sol2);

    std::fill(rgb.begin(), rgb.end(), uint8_t(255));

    const int32_t ni0 = trn001.ni_00, nj0 = trn001.nj_00;
    auto& zp = altitude.zp;
    if (ni != ni0 || nj != nj0 || nd < 3 || ni < 0 || nj < 0 ||
        rgb.size() < std::size_t(nd) * std::size_t(ni) * std::size_t(nj)) {
        console_free("relshade: image " + num(ni) + " x " + num(nj) + " x " + num(nd) + " (" +
                     num(int64_t(rgb.size())) + " bytes) does not fit the window " + num(ni0) + " x " +
                     num(nj0) + "; left white");
        return;
    }
    if (!zp.allocated() || zp.lbound(1) > 1 || zp.lbound(2) > 1 || zp.ubound(1) < ni0 || zp.ubound(2) < nj0) {
        console_free("relshade: no elevation grid; left white");
        return;
    }

    // Contrast: brightness f = a L + b.
    float b = 1.0f / (relsh001.relsh_cntr + 1.0f);
    if (!std::isfinite(b)) b = 1.0f;
    const float a = 1.0f - b;

    altcol_table tab;
    read_altcol(program_data_file("AltCol.txt"), tab);
    if (tab.n > 0 && tab.zc(1) > 0.0f) {
        error_message_rgd(s_error, cmndta001.qfr ? "AltCol.txt : sur la première ligne l'altitude doit être 0"
                                                 : "AltCol.txt: first line elevation must be 0");
    }
    if (tab.n == 0) {
        console_free("relshade: no colour table, grey relief");
        tab.n = 1;
        tab.zc(1) = 0.0f;
        tab.rc(1) = tab.gc(1) = tab.bc(1) = kNoTableGrey;
    }

    console_free(num(ni0) + " " + num(nj0));
    const bool qwater = rguard02.qgenmap && (rguard02.iw_r > 0 || rguard02.iw_g > 0 || rguard02.iw_b > 0);
    if (!rguard02.qbatch) prg_bar(-4);
    const bool progress_to_window =
        !rguard02.qbatch && (rguard00.qgot_srtm || (!rguard02.qgentrn && !rguard02.qgenmap));

    const float rew = trn001.rew > 0.0f ? trn001.rew : dxy_c;
    const float rns = trn001.rns > 0.0f ? trn001.rns : dxy_c;
    const float dx2 = 2.0f * rew, dy2 = 2.0f * rns;
    const float smin = relsh001.relsh_smin, smax = relsh001.relsh_smax;
    const float srange = smax - smin;

    OutputStream trace;
    bool trace_tried = false;
    const bool qtrace = verdbg00.qdbg_l_0;

    int32_t m = 1;
    int32_t last5 = -1;
    int64_t nshaded = 0;
    double vsum = 0.0;
    for (int32_t j = nj0 - 1; j >= 2; --j) {
        if (verdbg00.qdbg_l_0) console_free(num(j));
        int32_t pct = nint(100.0f * float(nj0 - j - 2) / float(nj0 - 2));
        pct = std::clamp(pct, 0, 100);  // the first row would give a small negative value, a stage code
        if (pct / 5 > last5) {
            last5 = pct / 5;
            std::string line = "Relief" + fmt_i(pct, 3) + "%";
            if (progress_to_window) {
                console_free(line);
                console_free("call prg_bar");
                prg_bar(pct);
            } else {
                line = " " + line + "\r";
                std::fwrite(line.data(), 1, line.size(), stdout);
                std::fflush(stdout);
            }
        }
        uint8_t* row = rgb.data() + std::size_t(j - 1) * std::size_t(ni) * std::size_t(nd);
        for (int32_t ii = ni0 - 1; ii >= 2; --ii) {
            const int32_t i = ni0 + 1 - ii;
            uint8_t* px = row + std::size_t(i - 1) * std::size_t(nd);
            const float zg = zp(ii, j);
            if (zg <= -0.99f) continue;  // no data: white
            if (zg < 0.5f && !qwater) {
                px[0] = uint8_t(tab.rc(1));
                px[1] = uint8_t(tab.gc(1));
                px[2] = uint8_t(tab.bc(1));
                continue;
            }
            const float dzx = zp(ii + 1, j) - zp(ii - 1, j);
            const float dzy = zp(ii, j + 1) - zp(ii, j - 1);
            const float p = dzx / dx2, q = dzy / dy2;
            float n1 = dy2 * dzx, n2 = -dx2 * dzy, n3 = dx2 * dy2;
            const float nl = std::sqrt(n1 * n1 + n2 * n2 + n3 * n3);
            n1 /= nl;
            n2 /= nl;
            n3 /= nl;
            const float nh = std::sqrt(n1 * n1 + n2 * n2);
            const float slope = nh > 0.0f ? 90.0f - std::atan(n3 / nh) * 57.295776f : 0.0f;
            const float d = std::max(0.0f, n1 * sol[0] + n2 * sol[1] + n3 * sol[2]);
            const float g = std::sqrt(p * p + q * q);
            const float e = g > 1e-6f ? std::max(0.0f, (p * sol2[0] - q * sol2[1]) / g) : 0.0f;
            float L;
            if (slope < smin) {
                L = d;
            } else if (slope > smax) {
                L = e;
            } else {
                const float u = srange > 0.0f ? (slope - smin) / srange : 0.0f;
                L = (1.0f - u) * d + u * e;
            }
            const int32_t k = altcol_entry(tab, zg, m);
            const float f = a * L + b;
            const int32_t r = clamp_byte(nint(float(tab.rc(k)) * f));
            const int32_t gg = clamp_byte(nint(float(tab.gc(k)) * f));
            const int32_t bb = clamp_byte(nint(float(tab.bc(k)) * f));
            px[0] = uint8_t(r);
            px[1] = uint8_t(gg);
            px[2] = uint8_t(bb);
            int32_t hh = 0, vv = 0, cc = 0;
            rgbhvc(r, gg, bb, hh, vv, cc);
            vsum += double(vv) / 100.0;
            ++nshaded;
            if (qtrace && zg >= 2000.0f && zg <= 2010.0f && L > 0.01f) {
                if (!trace_tried) {
                    trace_tried = true;
                    if (trace.open(kTraceFile, StreamStart::fresh, WriteAs{FileUse::debug_trace, {}}) != 0)
                        console_free(std::string(kTraceFile) + " not written: " + trace.why());
                }
                std::string tl = fmt_f(zg, 8, 1) + "," + fmt_f(slope, 8, 3) + "," + fmt_1pe(f, 12, 5);
                subs_dot_comma(tl);
                trace.line(tl);
            }
        }
    }
    trace.close();

    console_line("");
    console_free(num(nshaded) + " " + num(vsum) + " " + num(nshaded > 0 ? vsum / double(nshaded) : 0.0));
    const float dt = elapsed_since(t0, elapsed_time());
    std::string hms;
    to_hms(dt, hms, 12);
    console_free("Relief Shading " + hms);
    const double npix = double(ni0) * double(nj0);
    console_free(fmt_1pe(npix > 0 ? double(dt) / npix : 0.0, 12, 3) + " s/pix");
}

void water(int32_t ni, int32_t nj, int32_t nd, std::span<uint8_t> rgb, int32_t nd0,
           std::span<const uint8_t> rgb0) {
    const int32_t wr = rguard02.iw_r, wg = rguard02.iw_g, wb = rguard02.iw_b;
    console_free("Water : " + num(wr) + " " + num(wg) + " " + num(wb) + " " + num(ni) + " " + num(nj) + " " +
                 num(nd) + " " + num(nd0));
    if (wr == 0 && wg == 0 && wb == 0) return;
    if (ni <= 0 || nj <= 0 || nd < 3 || nd0 < 3) return;
    const std::size_t npix = std::size_t(ni) * std::size_t(nj);
    if (rgb.size() < npix * std::size_t(nd) || rgb0.size() < npix * std::size_t(nd0)) {
        console_free("Water : the images are smaller than " + num(ni) + " x " + num(nj) + "; nothing done");
        return;
    }
    for (std::size_t k = 0; k < npix; ++k) {
        const uint8_t* s = rgb0.data() + k * std::size_t(nd0);
        if (std::abs(int32_t(s[0]) - wr) <= 1 && std::abs(int32_t(s[1]) - wg) <= 1 &&
            std::abs(int32_t(s[2]) - wb) <= 1) {
            uint8_t* t = rgb.data() + k * std::size_t(nd);
            t[0] = uint8_t(clamp_byte(wr));
            t[1] = uint8_t(clamp_byte(wg));
            t[2] = uint8_t(clamp_byte(wb));
        }
    }
}
