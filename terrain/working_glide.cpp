// The working glide ratio of a terrain load and the glider polar table it may come from: the ratio
// given on the command line, the glider's polar from the table, or the settings' Working_L/D.
#include "terrain/working_glide.hpp"
#include "foundation/platform/path_separators.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/numtext.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/system.hpp"
#include "foundation/text.hpp"
#include "settings/settings_paths.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/text_field.hpp"
#include "terrain/geogra.hpp"

namespace {

constexpr const char* kPolarTable = "Polars_data.txt";

// The working glide ratio of -f:GR (0: none given).
float g_command_line_ratio = 0.0f;

bool regular_file(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(name), ec);
}

// The folders the polar table is looked for in, in order (settings folder, beside the program or in
// its installed data folder, the current folder), without repeats.
std::vector<std::string> polar_table_folders() {
    std::vector<std::string> folders;
    auto add = [&](const std::string& f) {
        if (std::find(folders.begin(), folders.end(), f) == folders.end()) folders.push_back(f);
    };
    add(settings_folder());
    add(cmndta000.app_path);
    // An installed program's data folder, share/rangeguard/ beside its bin/.
    const std::string shared = installed_data_folder();
    std::error_code ec;
    if (!shared.empty() && std::filesystem::is_directory(shared, ec)) add(shared);
    add("");
    return folders;
}

std::string num(double v) { return decimals_text(v, 3); }

// The table is missing: said once per run (`told`, the run's), with the glide ratio used instead.
void polar_table_missing(float used, std::atomic<bool>& told) {
    console_free(std::string(kPolarTable) + " not found");
    if (told.exchange(true)) return;
    std::string where;
    for (const std::string& f : polar_table_folders()) {
        std::error_code ec;
        const std::string shown = f.empty() ? with_trailing_separator(std::filesystem::current_path(ec).string()) : f;
        where += "/  " + slash_safe(shown);
    }
    char ld[32];
    std::snprintf(ld, sizeof ld, "%.1f", double(used));
    error_message_rgd(s_warning, cmndta001.qfr
        ? "Table des polaires " + std::string(kPolarTable) + " introuvable, cherchée dans :" + where +
              "/La finesse de travail des réglages (Working_L\\/D = " + ld + ") sert pour tous les planeurs"
        : "Glider polar table " + std::string(kPolarTable) + " not found; looked for in:" + where +
              "/The working glide ratio of the settings (Working_L\\/D = " + ld + ") is used for every glider");
}

}  // namespace

GlideParams glide_params_with(float fcalc, const std::optional<SettingsWind>& wind) {
    return wind ? glide_params(fcalc, wind->wnd_x, wind->wnd_y, wind->qwind) : glide_params(fcalc);
}

WorkingGlide set_working_glide_ratio(std::string_view glider_named, const std::optional<SettingsWind>& wind,
                                     const TerrainNeighbours& with, std::atomic<bool>& missing_told) {
    WorkingGlide out;
    const loca00_t& l = loca00;
    float f = l.fcalc_igc;
    if (rguard00.qset_f && g_command_line_ratio > 0.0f) {
        f = g_command_line_ratio;
        console_free("Working L/D from the command line " + num(f));
    } else if (rguard00.qautowg && with.polar_applies.value_or(!rguard00.qigc || rguard00.qigc_condor)) {
        if (with.polar_refresh)
            if (std::optional<Shortfall> lost = with.polar_refresh()) out.shortfalls.push_back(std::move(*lost));
        int32_t istat = 0;
        const std::string table = polar_table_file();
        const std::string glider(trim_trailing_blanks(glider_named));
        if (!table.empty()) {
            console_free(table + " " + glider);
            const PolarRead read = with.polar_read ? with.polar_read(table, glider) : PolarRead{};
            istat = read.status;
            if (istat == 1) out.polar = read.polar;
            console_free(std::to_string(istat) + " " + table + " " + glider);
            if (istat == -1)
                log_message_f("\"" + std::string(cmndta001.qfr ? "Planeur absent de la table des polaires : "
                                                                 : "Glider not in the polar table: ") +
                              glider + " (" + table + "), Working_L/D\"");
            if (istat != 1) {
                char ld[32];
                std::snprintf(ld, sizeof ld, "%.1f", double(f));
                std::string used = ld;
                if (cmndta001.qfr) subs_dot_comma(used);
                const std::string named = "\"" + glider + "\"";
                out.shortfalls.push_back(
                    {table, cmndta001.qfr
                                ? (istat == -1 ? "planeur " + named + " absent de la table"
                                               : "pas de polaire utilisable pour le planeur " + named) +
                                      " : la finesse de travail des réglages (Working_L/D = " + used + ") sert"
                                : (istat == -1 ? "glider " + named + " not in the table"
                                               : "no usable polar for glider " + named) +
                                      ": the working glide ratio of the settings (Working_L/D = " + used +
                                      ") is used"});
            }
        } else {
            polar_table_missing(f, missing_told);
        }
        if (out.polar) {
            const float fmax = out.polar->fmax_00;
            const float fp = fmax * l.fcoeff;
            console_free(num(fmax) + " " + num(l.fcoeff) + " " + num(fp));
            // A polar without a usable best glide ratio leaves the configured one.
            if (fp > 0.0f && std::isfinite(fp)) f = fp;
        }
    }
    out.glide = glide_params_with(f, wind);
    return out;
}

std::string polar_table_refresh_folder() {
    // Where the table is found when that folder may be written, else the settings folder (beside a
    // portable program), where it is looked for first. An installed copy writes only the user's
    // folders: its table is refreshed in the settings folder, whoever may write share/rangeguard/.
    const std::string found = polar_table_file();
    if (!found.empty() && program_copy_kind() == CopyKind::portable) {
        const std::string f = found.substr(0, found.size() - std::strlen(kPolarTable));
        if (folder_writable(f.empty() ? "." : f)) return f;
    }
    return settings_folder();
}

std::string polar_table_file() {
    for (const std::string& f : polar_table_folders())
        if (regular_file(f + kPolarTable)) return f + kPolarTable;
    return {};
}

void set_command_line_glide_ratio(float gr) { g_command_line_ratio = gr > 0.0f && std::isfinite(gr) ? gr : 0.0f; }

std::string_view polar_table_comment() { return cmndta001.qfr ? "Données des planeurs" : "Glider data"; }
