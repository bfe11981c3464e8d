#include "tasks/polars.hpp"

#include <cmath>
#include <filesystem>
#include <string>

#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "shared/shared_state.hpp"
#include "tasks/read_cup.hpp"

namespace {

constexpr std::size_t kPolLineLen = 132;

std::string num(float v, std::string_view fmt = "(F12.4)") {
    if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity");
    return f2b_text(v, fmt);
}

// The warning of a glider line that is not used: "<start>/It is not used." with the table's name.
void refuse(std::string_view polfile, std::string_view glna, const std::string& en, const std::string& fr) {
    const std::string file = std::filesystem::path(std::string(polfile)).filename().string();
    const std::string g = slash_safe(trimmed(glna));
    const std::string msg = cmndta001.qfr
        ? "Table des polaires " + slash_safe(file) + " : planeur " + g + " : " + fr +
              "/Elle n'est pas utilisée."
        : "Polar table " + slash_safe(file) + ": glider " + g + ": " + en + "/It is not used.";
    error_message_rgd(s_warning, msg);
}

// km/h per m/s: the table's speeds are in km/h.
constexpr float kKmhPerMs = 3.6f;

// The reference polar of a glider line's values 1..8 (mass, a, b, c, d, Vb, Vmin, Vzmin).
ReferencePolar polar_of(const float (&v)[pol_nb_values]) {
    const float f = kKmhPerMs;
    ReferencePolar p;
    p.rmass = v[0];
    p.pol_a00 = v[1] * f * f;
    p.pol_b00 = v[2] * f;
    p.pol_c00 = v[3];
    p.pol_d00 = v[4] * f * f;
    p.pol_v00 = v[5] / f;
    p.vmin_00 = v[6] / f;
    p.vvzm_00 = v[7] / f;
    return p;
}

// Speed and ratio of best glide from the reference polar; false (members unchanged) when the
// parabola has no tangent from the origin.
bool derive_best_glide(ReferencePolar& p) {
    const float a = p.pol_a00, b = p.pol_b00, c = p.pol_c00;
    if (a == 0.0f || !(c / a > 0.0f)) return false;
    const float v = std::sqrt(c / a);
    p.vfmax_00 = v;
    p.fmax_00 = std::fabs(v / ((a * v + b) * v + c));
    return true;
}

enum class PolValues { read, bad_value, too_few };

// The values of a glider line (the text after its "="), as the table's reader takes them: `read` with 7
// or 8 finite numbers in `values` (nval of them); else why not (a value that is no finite number, more
// than 8, fewer than 7), in why_en and why_fr.
PolValues pol_line_values(const std::string& val, float (&values)[pol_nb_values], int32_t& nval, std::string& why_en,
                          std::string& why_fr) {
    nval = 0;
    std::string rest = val;
    while (!trimmed(rest).empty()) {
        std::string field;
        extract_comma(rest, field);
        float x = 0.0f;
        if (nval == pol_nb_values || !read_real(field, x) || !std::isfinite(x)) {
            if (nval == pol_nb_values) {
                why_en = "its line has more than 8 values.";
                why_fr = "sa ligne a plus de 8 valeurs.";
            } else {
                why_en = "value " + std::to_string(nval + 1) + " of its line is not a usable number.";
                why_fr = "la valeur " + std::to_string(nval + 1) + " de sa ligne n'est pas un nombre utilisable.";
            }
            return PolValues::bad_value;
        }
        values[nval++] = x;
    }
    if (nval < pol_nb_values - 1) {
        why_en = "its line has " + std::to_string(nval) + " values, 7 or 8 are needed.";
        why_fr = "sa ligne a " + std::to_string(nval) + " valeurs, il en faut 7 ou 8.";
        return PolValues::too_few;
    }
    return PolValues::read;
}

}  // namespace

std::string polar_table_problem(std::string_view polfile) {
    const bool fr = cmndta001.qfr;
    TextLines src;
    int32_t ios = 0;
    if (!src.open(trimmed(polfile), ios, FileUse::polars)) return fr ? "il ne peut pas être lu" : "it cannot be read";
    std::string line;
    while (src.next(line, kPolLineLen, ios)) {
        if (trimmed(line).empty() || line[0] == '#') continue;
        std::string key, val;
        extract_key_val(line, key, val);
        if (trimmed(left_adjust(key)).empty()) continue;
        float values[pol_nb_values] = {};
        int32_t nval = 0;
        std::string why_en, why_fr;
        if (pol_line_values(val, values, nval, why_en, why_fr) == PolValues::read) return {};
    }
    return fr ? "aucune ligne de planeur (nom = 7 ou 8 valeurs) dans ce fichier"
              : "no glider line (name = 7 or 8 values) in it";
}

void init_fconv() {
    misc00.fconv_def(0) = 3.6f;
    misc00.fconv_def(1) = 1.9438444f;
    misc00.fconv_def(2) = 2.2369363f;
    misc00.fconv_def(3) = 6.0132294f;
}

PolarRead read_pol(std::string_view polfile, std::string_view glna) {
    const std::string path = trimmed(polfile);
    const std::string name = trimmed(glna);
    console_free("read_pol " + path + " : " + name);
    PolarRead out;
    out.status = 1;
    ReferencePolar& pol = out.polar;

    TextLines src;
    int32_t ios = 0;
    bool found = false;
    int32_t nval = 0;
    if (!src.open(path, ios, FileUse::polars)) {
        out.status = 0;
    } else {
        std::string line;
        while (src.next(line, kPolLineLen, ios)) {
            if (trimmed(line).empty() || line[0] == '#') continue;
            std::string key, val;
            extract_key_val(line, key, val);
            if (trimmed(left_adjust(key)) != name) continue;

            found = true;
            const std::size_t n = trimmed(val).size();
            // The whole line is read before anything is taken: a refused line leaves nothing behind.
            float values[pol_nb_values] = {};
            std::string why_en, why_fr;
            const PolValues got = pol_line_values(val, values, nval, why_en, why_fr);
            if (got == PolValues::bad_value) {
                log_message_f(slash_safe(path));
                log_message_f(slash_safe("*** VPOL : ERROR ***" + line.substr(0, std::min(n, line.size()))));
            }
            if (got != PolValues::read) {
                out.status = 0;
                refuse(path, name, why_en, why_fr);
            } else {
                // The eighth value (minimum-sink speed) is not used; without it the member is 0.
                if (nval < pol_nb_values) values[pol_nb_values - 1] = 0.0f;
                pol = polar_of(values);
            }
            break;
        }
        if (!found) {
            out.status = -1;
            log_message_f(slash_safe(name + " not found in file: " + path));
        }
    }

    const bool derived = derive_best_glide(pol);
    if (found && out.status == 1) {
        if (!derived) {
            pol = ReferencePolar{};
            out.status = 0;
            refuse(path, name, "no best glide ratio can be derived from its polar.",
                   "aucune finesse max ne peut être déduite de sa polaire.");
        } else if (!std::isfinite(pol.fmax_00) || pol.fmax_00 < fmax_plausible_min ||
                   pol.fmax_00 > fmax_plausible_max) {
            const std::string r = num(pol.fmax_00, "(F10.2)");
            pol = ReferencePolar{};
            out.status = 0;
            refuse(path, name, "best glide ratio " + r + " is not plausible (5 to 80).",
                   "finesse max " + r + " non plausible (5 à 80).");
        }
    }

    if (pol.pol_v00 < 0.0001f) {
        pol.pol_v00 = 1000.0f;
        console_free("pol_v00 " + num(pol.pol_v00));
    }
    const float f = kKmhPerMs;
    console_free("rmass " + num(pol.rmass) + " a " + num(pol.pol_a00, "(F14.8)") + " b " +
                 num(pol.pol_b00, "(F14.8)") + " c " + num(pol.pol_c00) + " d " +
                 num(pol.pol_d00, "(F14.8)") + " Vb " + num(pol.pol_v00));
    console_free("Vmin " + num(pol.vmin_00 * f) + " km/h  Vzmin " + num(pol.vvzm_00 * f) + " km/h");
    console_free("Vfmax " + num(pol.vfmax_00 * f) + " km/h  fmax " + num(pol.fmax_00));
    console_free("EXIT READ_POL " + std::to_string(out.status));
    return out;
}

void put_polar_in_records(const ReferencePolar& p) {
    gggmas.rmass = p.rmass;
    gggpol.pol_a00 = p.pol_a00;
    gggpol.pol_b00 = p.pol_b00;
    gggpol.pol_c00 = p.pol_c00;
    gggpol.pol_d00 = p.pol_d00;
    gggpol.pol_v00 = p.pol_v00;
    gggpol.vmin_00 = p.vmin_00;
    gggpol.vvzm_00 = p.vvzm_00;
    gggpol.vfmax_00 = p.vfmax_00;
    gggpol.fmax_00 = p.fmax_00;
}

void update_wl() { gggmas.cmass = gggmas.rmass + gggmas.fmass + gggmas.wmass; }

void update_pol() {
    update_wl();
    const float f = std::sqrt(gggmas.cmass / gggmas.rmass);
    float ff = f, g = 1.0f;
    if (!misc00.qpolar) {
        ff = f * gggpol.fmulatm;
        g = gggpol.gforce <= 0.1f ? 0.31622776f : std::sqrt(gggpol.gforce);
    }
    gggpol.pol_a(1) = gggpol.pol_a00 / ff;
    gggpol.pol_b(1) = gggpol.pol_b00;
    gggpol.pol_c(1) = gggpol.pol_c00 * ff;
    gggpol.pol_d = gggpol.pol_d00 / ff;
    gggpol.pol_v = gggpol.pol_v00 * ff;
    gggpol.vmin = gggpol.vmin_00 * ff * g;
    gggpol.vvzm = gggpol.vvzm_00 * ff * g;
    gggpol.v_vzmin = -gggpol.pol_b(1) / (2.0f * gggpol.pol_a(1));
    gggpol.pol_a(2) = gggpol.pol_a(1) + gggpol.pol_d;
    gggpol.pol_b(2) = gggpol.pol_b(1) - 2.0f * gggpol.pol_d * gggpol.pol_v;
    gggpol.pol_c(2) = gggpol.pol_c(1) + gggpol.pol_d * gggpol.pol_v * gggpol.pol_v;
}
