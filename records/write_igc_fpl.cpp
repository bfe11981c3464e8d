#include "records/write_igc_fpl.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/numtext.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "shared/flight_records.hpp"
#include "shared/glider_records.hpp"
#include "shared/plan_records.hpp"
#include "tasks/write_fpl_V3.hpp"

namespace {

// Penalty-zone records of a generation-2 header block.
constexpr int32_t kZones2 = 8;

// Little-endian values of a byte buffer; bytes beyond its end read as 0.
uint32_t word_at(const std::string& b, std::size_t off) {
    uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t i = off + k;
        const uint32_t byte = i < b.size() ? static_cast<unsigned char>(b[i]) : 0u;
        v |= byte << (8 * k);
    }
    return v;
}
int32_t int_at(const std::string& b, std::size_t off) { return static_cast<int32_t>(word_at(b, off)); }
float float_at(const std::string& b, std::size_t off) {
    const uint32_t w = word_at(b, off);
    float f = 0.0f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}
int32_t byte_at(const std::string& b, std::size_t off) {
    return off < b.size() ? static_cast<int32_t>(static_cast<signed char>(b[off])) : 0;
}

std::string itext(int32_t v) {
    std::string s;
    int32_t lb = 0;
    i2b(v, s, lb);
    return s;
}
std::string f6(float v) { return fpl_real_text(v, "(F16.6)"); }
std::string rounded(float v) { return itext(nint(v)); }
std::string hours(float v) {
    std::string s;
    int32_t lb = 0;
    t2b(v, s, lb);
    return s;
}

class LWriter {
public:
    LWriter(std::ostream& out, std::string_view eol) : out_(out), eol_(eol) {}
    void plan(std::string_view text) { out_ << "LCONFPL" << text << eol_; }
    void plan(std::string_view key, std::string_view value) { out_ << "LCONFPL" << key << value << eol_; }
    void info(std::string_view key, std::string_view value) { out_ << "LCONFlightInfo" << key << value << eol_; }
    void close_record() { out_ << "LCONFHALVENOR" << "Interpolation=" << eol_; }

private:
    std::ostream& out_;
    std::string_view eol_;
};

void write_plan2(LWriter& w, const FlightPlan& plan, const FtrTrackValues& track) {
    const std::string& h = track.h.hdr;
    const rd_fpl_1_t& f1 = plan.f1;
    const bool dbg = rd_ftr_2.qdbg;
    auto dbg_float = [&](std::size_t off) {
        if (dbg) console_free(std::to_string(off) + " " + f6(float_at(h, off)));
    };

    w.plan("[Version]");
    w.plan("Condor version=", itext(int_at(h, 3)));
    w.plan("[Task]");
    w.plan("Landscape=", trimmed(plan.f2.landscape));
    const int32_t nwp = std::clamp(track.s.nwp, 0, maxtp + 1);
    w.plan("Count=", itext(nwp));
    for (int32_t n = 0; n < nwp; ++n) {
        const std::string ns = itext(n);
        std::string name = plan.f2.tpnam(n).substr(0, 32);
        name.resize(32, ' ');
        w.plan("TPName" + ns + "=", name);
        w.plan("TPPosX" + ns + "=", f6(f1.tpx(n)));
        w.plan("TPPosY" + ns + "=", f6(f1.tpy(n)));
        w.plan("TPPosZ" + ns + "=", rounded(f1.tpz(n)));
        w.plan("TPAirport" + ns + "=", itext(f1.tpair(n)));
        w.plan("TPSectorType" + ns + "=", itext(f1.tpsec(n)));
        w.plan("TPRadius" + ns + "=", itext(f1.tprad(n)));
        w.plan("TPAngle" + ns + "=", itext(f1.tpang(n)));
        w.plan("TPAltitude" + ns + "=", rounded(f1.tpalt(n)));
        w.plan("TPWidth" + ns + "=", rounded(f1.tpwid(n)));
        w.plan("TPHeight" + ns + "=", rounded(f1.tphei(n)));
        w.plan("TPAzimuth" + ns + "=", rounded(f1.tpazi(n)));
    }

    const int32_t npz = std::clamp(int_at(h, 1111), 0, kZones2);
    w.plan("PZCount=", itext(npz));
    for (int32_t z = 0; z < npz; ++z) {
        const std::size_t b = 1115 + 60 * static_cast<std::size_t>(z);
        const std::string zs = itext(z);
        for (int32_t c = 0; c <= 3; ++c) {
            const std::string cs = itext(c);
            const std::size_t cx = b + 12 * static_cast<std::size_t>(c);
            dbg_float(cx);
            dbg_float(cx + 4);
            w.plan("PZPos" + cs + "X" + zs + "=", f6(float_at(h, cx)));
            w.plan("PZPos" + cs + "Y" + zs + "=", f6(float_at(h, cx + 4)));
        }
        dbg_float(b + 48);
        dbg_float(b + 52);
        dbg_float(b + 56);
        w.plan("PZBase" + zs + "=", rounded(float_at(h, b + 48)));
        w.plan("PZTop" + zs + "=", rounded(float_at(h, b + 52)));
        w.plan("PZPenaltyTimeFactor" + zs + "=", rounded(float_at(h, b + 56)));
    }

    w.plan("[Weather]");
    w.plan("WindDir=", f6(float_at(h, 1631)));
    w.plan("WindSpeed=", f6(float_at(h, 1635)));
    w.plan("WindUpperSpeed=", f6(float_at(h, 1639)));
    w.plan("WindDirVariation=", itext(int_at(h, 1643)));
    w.plan("WindSpeedVariation=", itext(int_at(h, 1647)));
    w.plan("WindTurbulence=", itext(int_at(h, 1651)));
    w.plan("ThermalsTemp=", f6(float_at(h, 1655)));
    w.plan("ThermalsTempVariation=", itext(int_at(h, 1659)));
    if (dbg) console_free("ThermalsDew 1663 " + f6(float_at(h, 1663)));
    w.plan("ThermalsDew=", f6(float_at(h, 1663)));
    w.plan("ThermalsStrength=", itext(int_at(h, 1667)));
    w.plan("ThermalsStrengthVariation=", itext(int_at(h, 1671)));
    if (dbg) console_free("ThermalsInversionheight 1675 " + f6(float_at(h, 1675)));
    w.plan("ThermalsInversionheight=", f6(float_at(h, 1675)));
    w.plan("ThermalsWidth=", itext(int_at(h, 1679)));
    w.plan("ThermalsWidthVariation=", itext(int_at(h, 1683)));
    w.plan("ThermalsActivity=", itext(int_at(h, 1687)));
    w.plan("ThermalsTurbulence=", itext(int_at(h, 1691)));
    w.plan("ThermalsFlatsActivity=", itext(int_at(h, 1695)));
    w.plan("ThermalsStreeting=", itext(int_at(h, 1699)));
    w.plan("HighCloudsCoverage=", itext(int_at(h, 1711)));
    w.plan("WavesStability=", itext(int_at(h, 1703)));
    w.plan("WavesMoisture=", itext(int_at(h, 1707)));
    w.plan("Pressure=", f6(float_at(h, 1715)));
    w.plan("WeatherPreset=", itext(int_at(h, 1719)));
    if (dbg) console_free("RandomizeWeatherOnEachFlight 1723 " + itext(int_at(h, 1723)));
    w.plan("RandomizeWeatherOnEachFlight=", itext(int_at(h, 1723)));

    w.plan("[Plane]");
    w.plan("Class=", trimmed(track.c.compclass));
    w.plan("Name=", trimmed(plan.g1.glider));
    w.plan("Water=", rounded(plan.gm.wmass));
    w.plan("FixedMass=", rounded(plan.gm.fmass));
    w.plan("CGBias=", itext(int_at(h, 1803)));

    w.plan("[GameOptions]");
    w.plan("StartTime=", f6(float_at(h, 7)));
    w.plan("StartTimeWindow=", f6(float_at(h, 19)));
    w.plan("RaceStartDelay=", f6(float_at(h, 15)));
    w.plan("TaskDate=", itext(track.s.nndate));
    w.plan("IconsVisibleRange=", itext(int_at(h, 35)));
    w.plan("ThermalHelpersRange=", itext(int_at(h, 39)));
    w.plan("TurnpointHelpersRange=", itext(int_at(h, 43)));
    static constexpr std::array<std::pair<const char*, std::size_t>, 8> allow = {{
        {"AllowPDA=", 47},
        {"AllowRealtimeScoring=", 48},
        {"AllowExternalView=", 49},
        {"AllowPadlockView=", 50},
        {"AllowSmoke=", 51},
        {"AllowPlaneRecovery=", 52},
        {"AllowHeightRecovery=", 53},
        {"AllowMidairCollisionRecovery=", 54},
    }};
    for (const auto& [key, off] : allow) w.plan(key, itext(byte_at(h, off)));
    static constexpr std::array<std::pair<const char*, std::size_t>, 11> ints = {{
        {"PenaltyCloudFlying=", 55},
        {"PenaltyPlaneRecovery=", 59},
        {"PenaltyHeightRecovery=", 63},
        {"PenaltyWrongWindowEnterance=", 67},
        {"PenaltyWindowCollision=", 71},
        {"PenaltyPenaltyZoneEnterance=", 75},
        {"PenaltyThermalHelpers=", 79},
        {"RandSeed=", 83},
        {"StartType=", 87},
        {"StartHeight=", 91},
        {"BreakProb=", 95},
    }};
    for (const auto& [key, off] : ints) w.plan(key, itext(int_at(h, off)));
    w.plan("RopeLength=", rounded(float_at(h, 99)));
    w.plan("AcroFlight=", itext(int_at(h, 119)));
}

// Names of the player statuses 1..10.
const char* status_name(int32_t s) {
    static constexpr std::array<const char*, 5> names = {"Warmup", "Racing", "Landed", "Crashed", "Finished"};
    if (s >= 1 && s <= 5) return names[static_cast<std::size_t>(s - 1)];
    return "??????";
}

}  // namespace

void write_igc_fpl(std::ostream& out, bool qtrailonly, const FlightPlan& plan, const FtrTrackValues& track,
                   std::string_view eol) {
    LWriter w(out, eol);
    if (!qtrailonly) write_plan2(w, plan, track);

    const std::string& t = track.h.trl;
    w.info("RaceID=", itext(int_at(t, 0)));
    w.info("StartTime=", hours(float_at(t, 4)));
    w.info("FlightTime=", hours(float_at(t, 8)));
    w.info("TaskStart=", hours(float_at(t, 12)));
    w.info("TaskTime=", hours(float_at(t, 16)));
    w.info("PlayerStatus=", std::string(status_name(int_at(t, 20))).substr(0, 20));
    w.info("DistanceFlown=", f2b_text(float_at(t, 24) / 1000.0f, "(F16.2)") + " km");
    w.info("AverageSpeed=", f2b_text(float_at(t, 28) / 1000.0f, "(F16.2)") + " km/h");
    w.info("PenaltyPoints=", f2b_text(float_at(t, 32), "(F16.1)"));
    w.info("GhostCount=", itext(int_at(t, 36)));
    w.close_record();
}
