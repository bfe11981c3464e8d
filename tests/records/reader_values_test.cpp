// The flight readers give what they read as values and write no plan or track record: a generated plan
// read as a plan file and as the plan an IGC file embeds, and a track read whole, each leave the
// records as they were and give back the values written.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/ftr_writer.hpp"
#include "fixtures/plan_snapshot.hpp"
#include "fixtures/reader_env.hpp"
#include "fixtures/record_sentinels.hpp"
#include "records/read_ftr.hpp"
#include "records/read_igc.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "tasks/read_fpl.hpp"

using namespace rg_test;

namespace {

// A generated plan: its task points, its weather zones' wind, its disabled zones.
struct GeneratedPlan {
    // Coordinates are drawn as whole metres from 1000 to 90000, which a float holds exactly. The
    // text made with int() and the value read back can therefore be compared with EXPECT_EQ.
    std::vector<std::array<float, 2>> points;  // x, y
    std::vector<int32_t> radius;
    std::vector<std::array<float, 2>> wind;    // direction, speed
    // Kept in the order drawn, unsorted, and the same number may occur twice; expect_plan allows
    // for that.
    std::vector<int32_t> disabled;
    std::string text;  // as a plan file
};

// Each draw goes into a vector and, from there, into the text, so the two agree whatever numbers
// come out. A seed repeats its plan with the same standard library, but the distributions may give
// other numbers with another one.
GeneratedPlan generated_plan(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> n_points(2, 12), n_zones(1, 5), metres(1000, 90000), r(200, 9000), d(1, 8000);
    GeneratedPlan g;
    std::string& t = g.text;
    t = "[Version]\nCondor version=3100\n[Task]\nLandscape=AA3\n";
    const int np = n_points(rng);
    t += "Count=" + std::to_string(np) + "\n";
    for (int k = 0; k < np; ++k) {
        g.points.push_back({float(metres(rng)), float(metres(rng))});
        g.radius.push_back(r(rng));
        const std::string n = std::to_string(k);
        // The sector type isn't stored: it alternates 0, 1, 0, ... with the index, and expect_plan
        // works it out again as k % 2. A change here must be made there too.
        t += "TPName" + n + "=P" + n + "\nTPPosX" + n + "=" + std::to_string(int(g.points[k][0])) + "\nTPPosY" + n +
             "=" + std::to_string(int(g.points[k][1])) + "\nTPSectorType" + n + "=" + std::to_string(k % 2) +
             "\nTPRadius" + n + "=" + std::to_string(g.radius[k]) + "\nTPAngle" + n + "=90\n";
    }
    // Zero to four zones. With none, the key DisabledAirspaces is still written, with nothing
    // after the equals sign.
    for (int k = 0, n = d(rng) % 5; k < n; ++k) g.disabled.push_back(d(rng));
    t += "DisabledAirspaces=";
    for (std::size_t k = 0; k < g.disabled.size(); ++k) t += (k ? "," : "") + std::to_string(g.disabled[k]);
    t += "\n[Weather]\n";
    const int nz = n_zones(rng);
    t += "WZCount=" + std::to_string(nz) + "\n";
    for (int z = 0; z < nz; ++z) {
        g.wind.push_back({float(d(rng) % 360), float(d(rng) % 20)});
        t += "[WeatherZone" + std::to_string(z) + "]\nName=Z" + std::to_string(z) + "\nWindDir=" +
             std::to_string(int(g.wind[z][0])) + "\nWindSpeed=" + std::to_string(int(g.wind[z][1])) + "\n";
    }
    return g;
}

// The plan as written, field by field, in what a reader gave back.
void expect_plan(const FlightPlan& p, const GeneratedPlan& g) {
    // The count is asserted because it bounds the indexes below. A failed ASSERT leaves only this
    // function, and the calling test goes on to its next check.
    ASSERT_EQ(p.f0.nb_wp, int32_t(g.points.size()));
    for (std::size_t k = 0; k < g.points.size(); ++k) {
        EXPECT_EQ(p.f2.tpnam(int(k)), "P" + std::to_string(k));
        EXPECT_EQ(p.f1.tpx(int(k)), g.points[k][0]);
        EXPECT_EQ(p.f1.tpy(int(k)), g.points[k][1]);
        EXPECT_EQ(p.f1.tprad(int(k)), g.radius[k]);
        EXPECT_EQ(p.f1.tpsec(int(k)), int32_t(k % 2));
    }
    ASSERT_EQ(p.w2.wzcount, int32_t(g.wind.size()));
    for (std::size_t z = 0; z < g.wind.size(); ++z) {
        EXPECT_EQ(p.w1.winddir(int(z)), g.wind[z][0]);
        EXPECT_EQ(p.w1.windspeed(int(z)), g.wind[z][1]);
    }
    int flagged = 0;
    // The upper index is included in the scan, so a flag set at the very end of the table is
    // counted too.
    for (int k = 0; k <= cmaxdisabledairspaceblockscount; ++k) flagged += p.f5.qas_disa(k);
    // A number drawn twice sets one flag: {7, 3, 7} must give two. The equal count and the
    // membership check below together prove that the flagged set is exactly the written one.
    std::vector<int32_t> distinct = g.disabled;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(flagged, int(distinct.size()));
    for (int32_t k : g.disabled) EXPECT_TRUE(p.f5.qas_disa(k)) << k;
}

TEST(ReaderValues, GeneratedPlansComeBackAsValuesAndTheRecordsStay) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ReaderEnv env;
        const GeneratedPlan g = generated_plan(seed);

        earlier_flight();
        // Taken after earlier_flight and before the read, so the later comparison covers what the
        // read itself does and nothing else.
        const Records before_fpl;
        TextUnit unit;
        unit.open_text(g.text, "gen.fpl");
        const FplRead r = read_fpl(unit, FplReadOptions{});
        EXPECT_EQ(r.result, 1);
        expect_plan(r.plan, g);
        expect_unchanged(before_fpl);

        // The same plan embedded in an IGC file after its fixes.
        std::string igc = "AXXX001\nHFDTE210810\nB1000004530000N00930000EA0100001010\n"
                          "B1001004530000N00930000EA0100001010\nLCONFPL[Version]\n";
        // Gives each plan line its own LCONFPL prefix. The generated text ends with a line feed,
        // so find succeeds on every pass and p finishes exactly at the size.
        std::size_t p = 0;
        while (p < g.text.size()) {
            const std::size_t e = g.text.find('\n', p);
            igc += "LCONFPL" + g.text.substr(p, e - p) + "\n";
            p = e + 1;
        }
        write_file(env.path("gen.igc"), igc);
        earlier_flight();
        const Records before_igc;
        const IgcReadResult i = read_igc(env.path("gen.igc").string(), false);
        EXPECT_EQ(i.nrec, 2);
        // The text states version 3100; the plan embedded in an IGC file reports it as 3.
        EXPECT_EQ(i.plan.f0.nvcnd(), 3);
        expect_plan(i.plan, g);
        expect_unchanged(before_igc);
    }
}

TEST(ReaderValues, ATrackComesBackAsValuesAndTheRecordsStay) {
    ReaderEnv env;
    FtrTrack t;
    t.version = 3040;
    t.task_date = 44000.75;
    t.first_name = "Jean";
    t.second_name = "Dupont";
    t.comp_id = "JD";
    t.landscape = "AA3";
    t.turnpoints = {
        {"Take-off", 2000, 0, 450, 1, 0, 0, 3000, 90, 1500, 0, 5000, 0},
        {"Start", 5000, 4000, 600, 0, 1, 2, 3000, 180, 1500, 0, 2500, 45},
        {"Finish", 5000, 10000, 300, 1, 0, 0, 500, 360, 1500, 0, 5000, 0},
    };
    // Fixes one second apart, expressed in hours. This is where the dtmin of 1.0 expected at the
    // end comes from.
    for (int i = 0; i < 5; ++i) t.fixes.push_back({12.0 + i / 3600.0, 1000.0f + float(i), 2000.0f, 500.0f, 0.0f});
    write_ftr(env.path("t.ftr"), t);
    earlier_flight();
    const Records before;
    OpenFtrTrack track;
    // The three reads share one open track and follow the order of the file. The header comes
    // first because it yields the number of points that the fix reader needs.
    const FtrHeader h = read_ftr_header(track, env.path("t.ftr").string());
    ASSERT_EQ(h.npts, 5);
    const FtrFixes f = read_ftr_fixes_304(track, h.npts, false);
    EXPECT_EQ(f.nrec, 5);
    read_ftr_trl(track);
    expect_unchanged(before);
    // What was written, in the track's values.
    EXPECT_EQ(track.plan.f0.fpl_vers, 3040);
    // Turnpoints count from 0: index 1 is "Start" and index 2 is "Finish", with x 5000 and radius
    // 500.
    EXPECT_EQ(track.plan.f0.nb_wp, 3);
    EXPECT_EQ(track.plan.f2.landscape, "AA3");
    EXPECT_EQ(track.plan.f2.tpnam(1), "Start");
    EXPECT_EQ(track.plan.f1.tpx(2), 5000.0f);
    EXPECT_EQ(track.plan.f1.tprad(2), 500);
    EXPECT_EQ(track.values.c.pilot_name, "Jean Dupont");
    EXPECT_EQ(track.values.id.cn, "JD");
    EXPECT_EQ(track.values.s.nwp, 3);
    EXPECT_EQ(track.values.s.dtmin, 1.0f);
}

}  // namespace
