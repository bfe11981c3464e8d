/*
 * Turns a flight plan held in the record tables into the text of "key=value" lines under section
 * headers. write_fpl_V3 first limits the counts to the table sizes, then walks through the
 * sections in one fixed order and hands each line to a small writer object, which adds the IGC tag
 * or the blank lines and the line ending. Real values pass through fpl_real_text, which picks a
 * text that reads back as the same number. The stream's own state carries write failures along,
 * and it is turned into iost near the end and again after the flush.
 */
#include "tasks/write_fpl_V3.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "foundation/numtext.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "shared/constants.hpp"
#include "shared/glider_records.hpp"
#include "shared/plan_records.hpp"

// Tries the fixed format first and keeps that text only if it parses back to exactly v. For
// 0.0000012 six decimals leave 0.000001, which is another number, so the second way gives
// 0.0000012. An infinite or NaN value skips the read-back test and takes the second way too.
std::string fpl_real_text(float v, std::string_view fstr) {
    std::string text;
    int32_t lb = 0;
    f2b(v, text, fstr, lb);
    float back = 0.0f;
    if (std::isfinite(v) && !text.empty() && parse_real_item(text, back) && back == v) return text;
    // 128 characters are ample: the longest fixed text of a float needs fewer than 60, whether it
    // is a huge value of 39 digits or a tiny one with its leading zeros.
    char buf[128];
    // Without a precision argument std::to_chars gives the fewest digits that still identify the
    // float, and it does not depend on the locale.
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (r.ec != std::errc()) return text;
    return std::string(buf, r.ptr);
}

namespace {

// Radians per degree as the plan reader takes it back (degrees = radians * 180 / 3.1415927).
constexpr float kPi = 3.1415927f;

// Formats the lines of one plan. It holds a reference to the stream and a view of the line ending,
// so both must outlive it. It does not look at stream errors; a failed write leaves its mark in
// the stream, where write_fpl_V3 finds it.
class PlanWriter {
public:
    PlanWriter(std::ostream& out, bool qigc, std::string_view eol) : out_(out), qigc_(qigc), eol_(eol) {}

    void line(std::string_view text) {
        // The tag stands directly before the text with no separator, so a count line in the IGC
        // form reads LCONFPLCount=3.
        if (qigc_) out_ << "LCONFPL";
        out_ << text << eol_;
    }
    // A section header, after a blank line in the plain form.
    void header(std::string_view text) {
        // The blank line bypasses line(), because going through it would add the line ending
        // without the tag rule being needed. In the IGC form a blank line would break the run of L
        // records, so none is written.
        if (!qigc_) out_ << eol_;
        line(text);
    }
    // The line is put together in full before it goes to line(), so the tag and the ending are
    // added in one place for every kind of value.
    void key(std::string_view k, std::string_view value) {
        std::string s(k);
        s += '=';
        s += value;
        line(s);
    }
    void key_int(std::string_view k, int32_t v) { key(k, int_text(v)); }
    void key_real(std::string_view k, float v) { key(k, fpl_real_text(v)); }
    // For values held as reals that the plan gives as whole numbers: nint is applied before the
    // text is made, so no decimals appear.
    void key_rounded(std::string_view k, float v) { key(k, int_text(nint(v))); }
    void key_flag(std::string_view k, bool q) { key_int(k, log2int(q)); }

    // Static, so that key names can be numbered by indexed() without a writer at hand.
    static std::string int_text(int32_t v) {
        std::string b;
        int32_t lb = 0;
        i2b(v, b, lb);
        return b;
    }

private:
    std::ostream& out_;
    bool qigc_;
    std::string_view eol_;
};

// Puts the number right behind the name: indexed("TPName", 2) gives TPName2.
std::string indexed(std::string_view k, int32_t n) { return std::string(k) + PlanWriter::int_text(n); }

}  // namespace

void write_fpl_V3(std::ostream& nunit, int32_t& iost, bool qigc, const FlightPlan& plan,
                  std::string_view new_landscape, std::string_view eol) {
    // Short names for the plan's records; they are references, so nothing is copied and the plan
    // stays unchanged.
    const rd_fpl_0_t& f0 = plan.f0;
    const rd_fpl_1_t& f1 = plan.f1;
    const rd_fpl_2_t& f2 = plan.f2;
    const rd_fpl_6_t& f6 = plan.f6;
    const rd_fpl_wz1_t& w1 = plan.w1;
    const rd_fpl_wz2_t& w2 = plan.w2;
    PlanWriter w(nunit, qigc, eol);

    // The landscape comes from the argument, not from the plan, so a caller can write the same
    // plan under another landscape name.
    const std::string landscape = trimmed(new_landscape);
    console_free(std::string("write_fpl_V3 ") + (qigc ? "T" : "F"));
    console_free(landscape + " " + (qigc ? "LCONFPL<key>=<value>" : "<key>=<value>"));

    // Counts within the tables.
    const int32_t nb_wp = std::clamp(f0.nb_wp, 0, maxtp + 1);
    // The tables start at index 0, so a table whose last index is maxpz holds maxpz + 1 entries. A
    // negative count becomes 0 and its loop is skipped.
    const int32_t nb_pz = std::clamp(f0.nb_pz, 0, maxpz + 1);
    const int32_t wzcount = std::clamp(w2.wzcount, 0, maxwz + 1);
    // The lower limit is 1, not 0, because the "Text=" line is written even for a plan without a
    // description.
    const int32_t nb_desc = std::clamp(f0.nb_fpldesc, 1, 16);
    // This is the last index, not a count, and the loop below includes it. No lower limit is
    // needed: with -1 the loop does not run and the list stays empty.
    const int32_t last_dis = std::min(f0.last_dis_as, cmaxdisabledairspaceblockscount);
    if (nb_wp != f0.nb_wp || nb_pz != f0.nb_pz || wzcount != w2.wzcount)
        console_free("write_fpl_V3: counts cut to the tables " + std::to_string(nb_wp) + " " +
                     std::to_string(nb_pz) + " " + std::to_string(wzcount));

    w.line("[Version]");
    w.key("Condor version", "3000");

    w.header("[Task]");
    w.key("Landscape", landscape);
    // Writes the limited count, which is also the bound of the loop, so the number stated matches
    // the points that follow.
    w.key_int("Count", nb_wp);
    for (int32_t n = 0; n < nb_wp; ++n) {
        console_free(std::to_string(n) + " " + fpl_real_text(f1.tpwid(n)));
        w.key(indexed("TPName", n), trimmed(f2.tpnam(n)));
        w.key_real(indexed("TPPosX", n), f1.tpx(n));
        w.key_real(indexed("TPPosY", n), f1.tpy(n));
        w.key_real(indexed("TPPosZ", n), f1.tpz(n));
        w.key_int(indexed("TPAirport", n), f1.tpair(n));
        w.key_int(indexed("TPSectorType", n), f1.tpsec(n));
        w.key_int(indexed("TPSectorDirection", n), f1.tpsecdir(n));
        // Radius and angle as held, also when below 1: the reader takes them back unchanged.
        w.key_int(indexed("TPRadius", n), f1.tprad(n));
        w.key_int(indexed("TPAngle", n), f1.tpang(n));
        w.key_real(indexed("TPAltitude", n), f1.tpalt(n));
        w.key_real(indexed("TPWidth", n), f1.tpwid(n));
        w.key_real(indexed("TPHeight", n), f1.tphei(n));
        // Held in degrees, written in radians.
        w.key_real(indexed("TPAzimuth", n), f1.tpazi(n) * kPi / 180.0f);
    }

    w.key_int("PZCount", nb_pz);
    for (int32_t z = 0; z < nb_pz; ++z) {
        for (int32_t c = 0; c <= 3; ++c) {
            // The corner number stands inside the key and the zone number at its end: corner 2 of
            // zone 0 gives PZPos2X0 and PZPos2Y0. In pzp the first index selects x (1) or y (2).
            const std::string cz = PlanWriter::int_text(c);
            const std::string zz = PlanWriter::int_text(z);
            w.key("PZPos" + cz + "X" + zz, fpl_real_text(f1.pzp(1, c, z)));
            w.key("PZPos" + cz + "Y" + zz, fpl_real_text(f1.pzp(2, c, z)));
        }
        // The first index of pza selects the quantity: 1 the base, 2 the top, 3 the penalty time
        // factor.
        w.key_rounded(indexed("PZBase", z), f1.pza(1, z));
        w.key_rounded(indexed("PZTop", z), f1.pza(2, z));
        w.key_rounded(indexed("PZPenaltyTimeFactor", z), f1.pza(3, z));
    }

    console_free("Airspace zones : " + std::to_string(f0.nb_as_zones) + " " + std::to_string(f0.last_dis_as));
    std::string list;
    for (int32_t n = 0; n <= last_dis; ++n) {
        if (!plan.f5.qas_disa(n)) continue;
        list += PlanWriter::int_text(n);
        // The comma is left out only at index last_dis. With zones 2 and 5 disabled and last_dis 5
        // the list is "2,5".
        if (n != last_dis) list += ',';
    }
    w.key("DisabledAirspaces", list);

    w.header("[Weather]");
    w.key_flag("RandomizeWeatherOnEachFlight", w2.randomizeweatheroneachflight);
    w.key_int("WZCount", wzcount);
    console_free("WZCount " + std::to_string(wzcount));
    for (int32_t i = 0; i < wzcount; ++i) {
        w.header("[WeatherZone" + PlanWriter::int_text(i) + "]");
        w.key("Name", trimmed(f2.wznam(i)));
        // Each zone has its own point count, limited here so that the polygon loop stays within
        // the table and agrees with the PointCount line.
        const int32_t np = std::clamp(w2.pointcount(i), 0, maxwzpt + 1);
        w.key_int("PointCount", np);
        for (int32_t p = 0; p < np; ++p) {
            const std::string pp = PlanWriter::int_text(p);
            w.key("Polygon" + pp + "X", fpl_real_text(f1.wzp(1, p, i)));
            w.key("Polygon" + pp + "Y", fpl_real_text(f1.wzp(2, p, i)));
        }
        w.key_real("MoveDir", w1.movedir(i));
        w.key_real("MoveSpeed", w1.movespeed(i));
        w.key_real("BorderWidth", w1.borderwidth(i));
        w.key_real("WindDir", w1.winddir(i));
        w.key_real("WindSpeed", w1.windspeed(i));
        w.key_real("WindUpperSpeed", w1.windupperspeed(i));
        w.key_int("WindDirVariation", w2.winddirvariation(i));
        w.key_int("WindSpeedVariation", w2.windspeedvariation(i));
        w.key_int("WindTurbulence", w2.windturbulence(i));
        // Held in kelvin, written in degrees Celsius.
        w.key_real("ThermalsTemp", w1.thermalstemp(i) - 273.15f);
        w.key_int("ThermalsTempVariation", w2.thermalstempvariation(i));
        // Written as held, without the 273.15 that is taken off the temperature above.
        w.key_real("ThermalsDew", w1.thermalsdew(i));
        w.key_int("ThermalsStrength", w2.thermalsstrength(i));
        w.key_int("ThermalsStrengthVariation", w2.thermalsstrengthvariation(i));
        w.key_real("ThermalsInversionheight", w1.thermalsinversionheight(i));
        w.key_real("ThermalsOverdevelopment", w2.thermalsoverdevelopment(i));
        w.key_int("ThermalsWidth", w2.thermalswidth(i));
        w.key_int("ThermalsWidthVariation", w2.thermalswidthvariation(i));
        w.key_int("ThermalsActivity", w2.thermalsactivity(i));
        w.key_int("ThermalsActivityVariation", w2.thermalsactivityvariation(i));
        w.key_int("ThermalsTurbulence", w2.thermalsturbulence(i));
        w.key_int("ThermalsFlatsActivity", w2.thermalsflatsactivity(i));
        w.key_int("ThermalsStreeting", w2.thermalsstreeting(i));
        w.key_int("ThermalsBugs", w2.thermalsbugs(i));
        w.key_int("WavesStability", w2.wavesstability(i));
        w.key_int("WavesMoisture", w2.wavesmoisture(i));
        w.key_int("HighCloudsCoverage", w2.highcloudscoverage(i));
    }

    w.header("[Plane]");
    // The glider's values come from the plan's g1, g2 and gm records, while the task, weather and
    // options come from the f and w records.
    w.key("Class", trimmed(plan.g1.glclass));
    w.key("Name", trimmed(plan.g1.glider));
    w.key("Skin", trimmed(plan.g1.glskin));
    w.key_real("Water", plan.gm.wmass);
    w.key_real("FixedMass", plan.gm.fmass);
    w.key_real("CGBias", plan.g2.cgbias);
    w.key_int("Seat", plan.g2.glseat);
    w.key_flag("Bugwipers", plan.g2.qbugwipers);

    w.header("[GameOptions]");
    w.key_int("TaskDate", f6.taskdate);
    w.key_real("StartTime", f6.starttime);
    w.key_real("StartTimeWindow", f6.starttimewindow);
    w.key_real("RaceStartDelay", f6.racestartdelay);
    w.key_real("AATTime", f6.aattime);
    w.key_int("IconsVisibleRange", f6.iconsvisiblerange);
    w.key_int("ThermalHelpersRange", f6.thermalhelpersrange);
    w.key_int("TurnpointHelpersRange", f6.turnpointhelpersrange);
    w.key_flag("AAT", f6.qaat);
    w.key_flag("AllowBugwipers", f6.allowbugwipers);
    w.key_flag("AllowPDA", f6.allowpda);
    w.key_flag("AllowRealtimeScoring", f6.allowrealtimescoring);
    w.key_flag("AllowExternalView", f6.allowexternalview);
    w.key_flag("AllowPadlockView", f6.allowpadlockview);
    w.key_flag("AllowSmoke", f6.allowsmoke);
    w.key_flag("AllowPlaneRecovery", f6.allowplanerecovery);
    w.key_flag("AllowHeightRecovery", f6.allowheightrecovery);
    w.key_flag("AllowMidairCollisionRecovery", f6.allowmidaircollisionrecovery);
    w.key_int("PenaltyCloudFlying", f6.penaltycloudflying);
    w.key_int("PenaltyPlaneRecovery", f6.penaltyplanerecovery);
    w.key_int("PenaltyHeightRecovery", f6.penaltyheightrecovery);
    w.key_int("PenaltyWrongWindowEnterance", f6.penaltywrongwindowenterance);
    w.key_int("PenaltyWindowCollision", f6.penaltywindowcollision);
    w.key_int("PenaltyAirspaceEnterance", f6.penaltyairspaceenterance);
    w.key_int("PenaltyPenaltyZoneEnterance", f6.penaltypenaltyzoneenterance);
    w.key_int("PenaltyThermalHelpers", f6.penaltythermalhelpers);
    w.key_int("MaxStartGroundSpeed", f6.maxstartgroundspeed);
    w.key_int("PenaltyStartSpeed", f6.penaltystartspeed);
    w.key_int("PenaltyHighStart", f6.penaltyhighstart);
    w.key_int("PenaltyLowFinish", f6.penaltylowfinish);
    w.key_int("RandSeed", f6.randseed);
    w.key_int("StartType", f6.starttype);
    w.key_int("StartHeight", f6.startheight);
    w.key_int("BreakProb", f6.breakprob);
    // Two decimals are tried here instead of six. A length of 45.125 would not survive that, so
    // fpl_real_text falls back to the longer text and still writes 45.125.
    w.key("RopeLength", fpl_real_text(f6.ropelength, "(F12.2)"));
    w.key_int("MaxWingLoading", f6.maxwingloading);
    w.key_int("MaxTeams", f6.maxteams);
    w.key_int("AcroFlight", f6.acroflight);

    w.header("[Description]");
    // Catches a failure in any section written so far. The maximum keeps a larger status that the
    // caller passed in.
    if (!nunit.good()) iost = std::max(iost, 1);
    // Only the first description line has a key. The others follow as bare lines, which in the IGC
    // form still get the tag through line().
    w.key("Text", trimmed(f2.fpldesc(1)));
    for (int32_t k = 2; k <= nb_desc; ++k) w.line(trimmed(f2.fpldesc(k)));
    // Buffered text may fail only when it is pushed out, so the flush has to come before the last
    // look at the stream.
    nunit.flush();
    if (!nunit.good()) iost = std::max(iost, 1);
}
