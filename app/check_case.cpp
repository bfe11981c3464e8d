#include "app/check_case.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "app/load_services.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/platform/system.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "settings/settings_paths.hpp"
#include "settings/update_webfile.hpp"
#include "shared/shared_state.hpp"

namespace {

// A flight checked for more than this time this far below its terrain is told: its terrain may not be
// the flight's.
constexpr float kFarBelowTerrain = 300.0f;  // m
constexpr float kFarBelowTime = 60.0f;      // s

void add_once(std::vector<Shortfall>& to, const Shortfall& s) {
    if (std::find(to.begin(), to.end(), s) == to.end()) to.push_back(s);
}

// A flight that runs far below its terrain (a pressure altitude may be some 200 m off on the ground, a
// terrain of another place or frame gives far more): what its answer lacks, in the language of the
// settings; told in a box in an interactive run (a batch run tells it in its trailer and on standard
// error). "" when it does not.
std::string far_below_terrain(const CheckCase& c, const LoadedFlight& flight, const CheckOutcome& o) {
    const BelowTerrain below = time_below_terrain(flight, c.landscape.grid(), o.n_rel, o.n_circ, kFarBelowTerrain);
    if (!(below.seconds > kFarBelowTime)) return {};
    const std::string terrain = trimmed(c.landscape.trnfile);
    const std::string t = left_adjust(whole_hms(below.seconds)), deep = std::to_string(nint(below.deepest));
    const std::string en = "the flight runs more than " + std::to_string(nint(kFarBelowTerrain)) +
                           " m below its terrain for " + t + " of its checked time (down to " + deep +
                           " m below): " + terrain + " may not be the flight's terrain";
    const std::string fr = "le vol passe plus de " + std::to_string(nint(kFarBelowTerrain)) +
                           " m sous son terrain pendant " + t + " de son temps contrôlé (jusqu'à " + deep +
                           " m dessous) : " + terrain + " n'est peut-être pas le terrain du vol";
    const bool french = c.inputs.settings.french;
    if (!c.inputs.settings.batch)
        error_message_rgd_told(s_warning, slash_safe(c.file) + "/" + slash_safe(french ? fr : en));
    return french ? fr : en;
}

// The airspace file that could not be read for a check of airspace: a shortfall of the input (every
// flight of a run meets it), named as the user named it, the web address of a copy. A web file
// without a copy was told by its refresh, with its cause: nothing more is said of it.
std::optional<Shortfall> airspace_not_checked(const AirspaceRead& unread, bool french) {
    if (!unread.failed) return std::nullopt;
    const std::string url = trimmed(rguard01.aspurl);
    const bool web_copy = !url.empty() && is_web_copy_path(unread.file, kAirspaceFolder, url);
    if (web_copy && path_is_missing(unread.file)) return std::nullopt;
    return Shortfall{web_copy ? url : unread.file,
                     (french ? "espace aérien non contrôlé : " : "airspace not checked: ") + unread.reason};
}

}  // namespace

CheckCase prepare_check_case(CheckCaseValues v) {
    CheckCase c;
    c.inputs.glide = v.glide;
    c.inputs.settings = std::move(v.settings);
    c.landscape = std::move(v.landscape);
    c.fields = std::move(v.fields);
    c.airspace = v.airspace ? std::move(v.airspace) : std::make_shared<const Airspace>();
    c.instead = std::move(v.instead);
    for (const Shortfall& s : v.met) add_once(c.shortfalls, s);
    for (const Shortfall& s : c.airspace->read.shortfalls) add_once(c.shortfalls, s);
    c.file = std::move(v.file);
    return c;
}

CaseAnswer check_case(const CheckCase& c, LoadedFlight& flight, FlightDisplay& out) {
    CaseAnswer a;
    a.check = run_flight_check(c.inputs, c.landscape, c.fields, *c.airspace, flight, out);
    if (a.check.result != 1) return a;
    CheckResult& r = a.check;
    a.shortfalls = c.shortfalls;
    a.warnings = r.told;
    a.lacking = r.lacking;
    // The terrain the settings name, passed over: a shortfall of that input, and for the flight which
    // terrain served instead.
    if (!c.instead.text.empty()) {
        a.warnings.push_back(c.instead.text);
        a.shortfalls.push_back(c.instead.input);
    }
    const std::string below = far_below_terrain(c, flight, r.outcome);
    if (!below.empty()) a.lacking.push_back(below);
    if (std::optional<Shortfall> s = airspace_not_checked(r.outcome.airspace_unread, c.inputs.settings.french))
        add_once(a.shortfalls, *s);
    return a;
}

std::vector<Shortfall> answer_gaps(const std::vector<Shortfall>& settings, const std::vector<Shortfall>& inputs,
                                   const std::vector<std::string>& lacking, const std::string& flight_file) {
    std::vector<Shortfall> gaps = settings;
    gaps.insert(gaps.end(), inputs.begin(), inputs.end());
    for (const std::string& l : lacking) gaps.push_back(Shortfall{flight_file, l, ShortfallOf::flight});
    return gaps;
}
