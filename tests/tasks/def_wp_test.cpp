/*
 * Feeds flight-plan records to def_wp_n and checks what reaches the map: positions, names,
 * altitude limits and the outline of each task point. The plan goes in through shared records,
 * written directly by plan() or by the plan reader, and the handed-over values come back through
 * the recording map hooks in rec. Plan x runs against map x, so the fixture mirrors it on the way
 * in and expects map positions on the way out. Because the records are shared state, loops that
 * need a blank start reset them and then set the terrain extent again. The later tests call the
 * zone functions with plain arguments, and the last one reads key codes from an ini file.
 */
#include "tasks/def_wp.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/reader_values.hpp"
#include "foundation/map_hooks.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "tasks/read_fpl.hpp"
#include "tasks/task_test_env.hpp"

namespace {

constexpr float kExtent = 100000.0f;  // x extent of the terrain: map x = kExtent - landscape x
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// The task of the plan records handed to the map, the points as handed over kept in the records.
void def_wp_from_records() { put_task_in_records(def_wp_n(plan_in_records(), task_in_records())); }

// One task point in map coordinates. The tables below fill it by position, so the order of the
// fields matters; whatever a row leaves out keeps its default, a 90 degree sector of radius 3000.
struct Pt {
    float mx, my;          // map position
    int32_t sec = 0;       // 0 sector, else window
    int32_t rad = 3000;
    int32_t ang = 90;
    // For a sector, wid is the lowest and hei the highest altitude; for a window they are its
    // width and its height, centred on alt.
    float wid = 0.0f, hei = 10000.0f, z = 100.0f, alt = 0.0f, azi = 0.0f;
    std::string name = "TP";
};

// Fixture for the outline tests: the plan goes in through the shared records, the result is read
// from rec.
class DefWp : public TaskTestEnv {
protected:
    void SetUp() override {
        TaskTestEnv::SetUp();
        // Needed before def_wp_n runs, since map x is derived from this extent; without it every
        // expected x would be off.
        trn001.x_scn_mx = kExtent;
    }
    // Fills the plan records and the rows of wp_pp the flight loader sets.
    void plan(const std::vector<Pt>& pts) {
        // A count, not the last index: the points occupy 0 to nb_wp - 1.
        rd_fpl_0.nb_wp = static_cast<int32_t>(pts.size());
        for (int n = 0; n < static_cast<int>(pts.size()); ++n) {
            const Pt& p = pts[std::size_t(n)];
            // Mirrored into the landscape frame, so a point at map x 20000 is stored as 80000 and
            // has to come back as 20000.
            rd_fpl_1.tpx(n) = kExtent - p.mx;
            rd_fpl_1.tpy(n) = p.my;
            rd_fpl_1.tpz(n) = p.z;
            rd_fpl_1.tpsec(n) = p.sec;
            rd_fpl_1.tprad(n) = p.rad;
            rd_fpl_1.tpang(n) = p.ang;
            rd_fpl_1.tpwid(n) = p.wid;
            rd_fpl_1.tphei(n) = p.hei;
            rd_fpl_1.tpalt(n) = p.alt;
            rd_fpl_1.tpazi(n) = p.azi;
            rd_fpl_2.tpnam(n) = p.name;
            // Only rows 2 and 3 are filled here. Row 1, map x, is left for the code under test to
            // work out, and the first test checks it.
            rdigc001.wp_pp(2, n) = p.my;
            rdigc001.wp_pp(3, n) = p.z;
        }
    }
    // Bearing (degrees) of outline point k of task point n from the point's centre.
    double angle_of(int k, int n) const {
        // Measured in the map frame, counter-clockwise from +x: 90 is towards +y.
        const double dx = rec.wp_pps(1, k, n) - rec.wp_pp(1, n), dy = rec.wp_pps(2, k, n) - rec.wp_pp(2, n);
        return std::atan2(dy, dx) / kDeg;
    }
    double dist_of(int k, int n) const {
        return std::hypot(rec.wp_pps(1, k, n) - rec.wp_pp(1, n), rec.wp_pps(2, k, n) - rec.wp_pp(2, n));
    }
    // Brings an angle into (-180, 180], so differences of bearings can be compared with 0. An edge
    // expected at 180 but measured as -180 differs by -360, which becomes 0.
    static double wrap(double a) {
        while (a > 180.0) a -= 360.0;
        while (a <= -180.0) a += 360.0;
        return a;
    }

    // Declared before scope, which is given its address: members are destroyed in reverse order,
    // so rec outlives scope.
    RecordingMapHooks rec;
    ScopedMapHooks scope{&rec};
};

// Take-off, start, two turnpoints, finish.
std::vector<Pt> five_points() {
    // Columns in the order of Pt: map x, map y, type, radius, angle, lowest altitude, highest
    // altitude, elevation, alt, azi, name.
    return {{10000, 10000, 0, 3000, 90, 0, 0, 150, 0, 0, "Takeoff"},
            {20000, 10000, 0, 5000, 180, 0, 3000, 160, 0, 0, "Start"},
            {40000, 10000, 0, 500, 360, 0, 10000, 170, 0, 0, "Cylinder"},
            {40000, 30000, 0, 3000, 90, 0, 10000, 180, 0, 0, "Sector"},
            {20000, 30000, 0, 1000, 360, 0, 10000, 190, 0, 0, "Finish"}};
}

TEST_F(DefWp, FivePointTaskOutlinesForEveryPointButTheTakeOff) {
    plan(five_points());
    def_wp_from_records();
    EXPECT_EQ(rec.count("update_wp_n"), 1);
    EXPECT_EQ(rec.wp_count, 5);
    EXPECT_EQ(rec.count("update_wp_nam"), 5);
    // The angle decides the outline: 360 gives the 73 points of a closed circle, 180 and 90 give
    // 75 because the arc is joined to the centre at both ends. The take-off gets none, and entry 5
    // lies past the end of the task.
    EXPECT_EQ(rec.wp_nns(0), 0);
    EXPECT_EQ(rec.wp_nns(1), 75);
    EXPECT_EQ(rec.wp_nns(2), 73);
    EXPECT_EQ(rec.wp_nns(3), 75);
    EXPECT_EQ(rec.wp_nns(4), 73);
    EXPECT_EQ(rec.wp_nns(5), 0);
    for (int n = 0; n < 5; ++n) {
        EXPECT_FLOAT_EQ(rec.wp_pp(1, n), five_points()[std::size_t(n)].mx);  // map x handed over
        EXPECT_FLOAT_EQ(rdigc001.wp_pp(1, n), kExtent - rd_fpl_1.tpx(n));
        EXPECT_EQ(rec.wp_names[std::size_t(n)], five_points()[std::size_t(n)].name);
    }
    // The take-off gets no altitude limits either, although its record has an elevation and a
    // height.
    EXPECT_FLOAT_EQ(rec.wp_ma(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(rec.wp_ma(1, 0), 0.0f);
    EXPECT_FLOAT_EQ(rec.wp_ma(0, 1), 160.0f);  // no minimum: the point's elevation
    EXPECT_FLOAT_EQ(rec.wp_ma(1, 1), 3000.0f);
    // Sector: centre, 73 arc points at the radius, centre.
    EXPECT_FLOAT_EQ(rec.wp_pps(1, 0, 3), 40000.0f);
    EXPECT_FLOAT_EQ(rec.wp_pps(2, 74, 3), 30000.0f);
    for (int k = 1; k <= 73; ++k) EXPECT_NEAR(dist_of(k, 3), 3000.0, 0.05);
    // Cylinder: 73 arc points, the first and last coincide.
    for (int k = 0; k <= 72; ++k) EXPECT_NEAR(dist_of(k, 2), 500.0, 0.05);
    EXPECT_NEAR(rec.wp_pps(1, 0, 2), rec.wp_pps(1, 72, 2), 0.05);
    EXPECT_NEAR(rec.wp_pps(2, 0, 2), rec.wp_pps(2, 72, 2), 0.05);
}

// A turn's sector faces away from the inside of the turn. In east and out north, the way back lies
// at 180 and the way out at 90; their bisector is 135, so the axis is the opposite, -45. A start
// faces away from the next point, a finish carries on along the last leg.
TEST_F(DefWp, SectorAxesOfTheTableOfTurns) {
    const struct {
        const char* what;
        std::vector<Pt> pts;
        int n;           // the point whose sector is checked
        double axis;     // expected bearing of the axis, degrees
    } cases[] = {
        {"start, first leg due north", {{0, 0}, {50000, 50000}, {50000, 60000}, {50000, 70000}}, 1, -90.0},
        {"finish continues the last leg", {{0, 0}, {50000, 50000}, {60000, 50000}, {60000, 40000}}, 3, -90.0},
        {"left turn: in east, out north", {{0, 0}, {40000, 50000}, {50000, 50000}, {50000, 60000}}, 2, -45.0},
        {"right turn: in east, out south", {{0, 0}, {40000, 50000}, {50000, 50000}, {50000, 40000}}, 2, 45.0},
        {"task doubles back (out west)", {{0, 0}, {40000, 50000}, {50000, 50000}, {40000, 50000}}, 2, 0.0},
        {"task doubles back, slightly south", {{0, 0}, {40000, 50000}, {50000, 50000}, {40000, 49999}}, 2, 0.0},
        {"in north, out east", {{0, 0}, {50000, 40000}, {50000, 50000}, {60000, 50000}}, 2, 135.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from blank records. The extent is set after the reset so that the reset
        // cannot undo it.
        reset_shared_state();
        trn001.x_scn_mx = kExtent;
        plan(c.pts);
        def_wp_from_records();
        ASSERT_EQ(rec.wp_nns(c.n), 75);
        // Arc from axis - 45 to axis + 45.
        EXPECT_NEAR(wrap(angle_of(1, c.n) - (c.axis - 45.0)), 0.0, 0.01);
        // Arc points run from 1 to 73, so 37 is the middle one, 36 steps from either edge, and
        // lies on the axis.
        EXPECT_NEAR(wrap(angle_of(37, c.n) - c.axis), 0.0, 0.01);
        EXPECT_NEAR(wrap(angle_of(73, c.n) - (c.axis + 45.0)), 0.0, 0.01);
        // The same points in map coordinates, to call sector_axis directly; it has to agree with
        // the axis read off the outline.
        TpReal mx{}, my{};
        for (int i = 0; i < static_cast<int>(c.pts.size()); ++i) {
            mx(i) = c.pts[std::size_t(i)].mx;
            my(i) = c.pts[std::size_t(i)].my;
        }
        EXPECT_NEAR(wrap(sector_axis(c.n, static_cast<int32_t>(c.pts.size()), mx, my) - c.axis), 0.0, 0.01);
    }
}

// With no opening angle all 73 arc points fall on one spot, at the radius along the axis. The next
// point is due north, so the axis is -90 and the spot is (50000, 50000 - 2000).
TEST_F(DefWp, SectorAngleZeroCollapsesOnTheAxis) {
    std::vector<Pt> pts = {{0, 0}, {50000, 50000}, {50000, 60000}};
    pts[1].ang = 0;
    pts[1].rad = 2000;
    plan(pts);
    def_wp_from_records();
    ASSERT_EQ(rec.wp_nns(1), 75);
    for (int k = 1; k <= 73; ++k) {
        EXPECT_NEAR(rec.wp_pps(1, k, 1), 50000.0f, 0.01);
        EXPECT_NEAR(rec.wp_pps(2, k, 1), 48000.0f, 0.01);
    }
}

TEST_F(DefWp, WindowTurnpoints) {
    const struct {
        float wid, azi;
        // r is half the drawn crossing line: half the width, but at least 1000, so a width of 1200
        // gives 1000 rather than 600 and 3000 gives 1500. q, the length of the two end strokes, is
        // a quarter of r.
        double r, q;
    } cases[] = {{1200.0f, 0.0f, 1000.0, 250.0}, {3000.0f, 0.0f, 1500.0, 375.0}, {3000.0f, 90.0f, 1500.0, 375.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wid);
        std::vector<Pt> pts = {{0, 0}, {30000, 30000}, {50000, 50000}, {70000, 30000}};
        pts[2].sec = 1;
        pts[2].wid = c.wid;
        pts[2].hei = 400.0f;
        pts[2].alt = 1500.0f;
        pts[2].azi = c.azi;
        plan(pts);
        def_wp_from_records();
        ASSERT_EQ(rec.wp_nns(2), 4);
        // The altitude plus and minus half the height: 1500 - 200 and 1500 + 200.
        EXPECT_FLOAT_EQ(rec.wp_ma(0, 2), 1300.0f);
        EXPECT_FLOAT_EQ(rec.wp_ma(1, 2), 1700.0f);
        // The outline is an open bracket: stroke end, two ends of the crossing line, stroke end.
        // With azi 0 and r 1000, th is 180 degrees and the points are (49000, 49750), (49000,
        // 50000), (51000, 50000) and (51000, 49750). With azi 90 the line lies along y and the
        // strokes point to -x.
        const double th = (c.azi + 180.0) * kDeg, cs = std::cos(th), sn = std::sin(th);
        const double X = 50000.0, Y = 50000.0;
        const double want[4][2] = {{X + c.r * cs + c.q * sn, Y - c.r * sn + c.q * cs},
                                   {X + c.r * cs, Y - c.r * sn},
                                   {X - c.r * cs, Y + c.r * sn},
                                   {X - c.r * cs + c.q * sn, Y + c.r * sn + c.q * cs}};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(rec.wp_pps(1, k, 2), want[k][0], 0.01) << k;
            EXPECT_NEAR(rec.wp_pps(2, k, 2), want[k][1], 0.01) << k;
        }
        // The crossing line runs through the turnpoint with half-length r.
        EXPECT_NEAR(std::hypot(rec.wp_pps(1, 1, 2) - X, rec.wp_pps(2, 1, 2) - Y), c.r, 0.01);
    }
}

// A lowest altitude of 0 means none is set, and the point's elevation is handed over instead. The
// highest is capped at 10000, so 12000 becomes 10000, while 0 passes as 0. At the finish the
// larger of the plan's finish minimum and the point's own value counts: 500 against 800 gives 800.
TEST_F(DefWp, AltitudeLimitsAndTheFinishMinimum) {
    const struct {
        float hei3, wid3, finishmin, wid_fin;
        float low3, high3, low_fin, fimialt_eff;
    } cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 190.0f, 0.0f},
        {12000.0f, 250.0f, 0.0f, 0.0f, 250.0f, 10000.0f, 190.0f, 0.0f},
        {5000.0f, 0.0f, 500.0f, 0.0f, 100.0f, 5000.0f, 500.0f, 500.0f},
        {5000.0f, 0.0f, 500.0f, 800.0f, 100.0f, 5000.0f, 800.0f, 800.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.finishmin);
        reset_shared_state();
        trn001.x_scn_mx = kExtent;
        std::vector<Pt> pts = five_points();
        pts[3].hei = c.hei3;
        pts[3].wid = c.wid3;
        pts[3].z = 100.0f;
        pts[4].wid = c.wid_fin;
        plan(pts);
        rd_fpl_4.finishminalt = c.finishmin;
        // A value no case expects, so the 0 expected when no minimum is set must have been written
        // by the call. The map gets the elevation 190 in that case, but fimialt_eff stays at 0.
        rd_fpl_4.fimialt_eff = -1.0f;
        def_wp_from_records();
        EXPECT_FLOAT_EQ(rec.wp_ma(0, 3), c.low3);
        EXPECT_FLOAT_EQ(rec.wp_ma(1, 3), c.high3);
        EXPECT_FLOAT_EQ(rec.wp_ma(0, 4), c.low_fin);
        EXPECT_FLOAT_EQ(rd_fpl_4.fimialt_eff, c.fimialt_eff);
    }
}

TEST_F(DefWp, ShortTasksAndNames) {
    // No task: only the count reaches the map.
    rd_fpl_4.fimialt_eff = 7.0f;
    def_wp_from_records();
    EXPECT_EQ(rec.wp_count, 0);
    // The hooks record each call as text with its arguments, so this matches a count of 0 and not
    // just any count.
    EXPECT_EQ(rec.count("update_wp_n 0"), 1);
    EXPECT_EQ(rec.count("update_wp_nam"), 0);

    // One or two points: handed over without outlines; the finish minimum is left alone.
    for (int nb : {1, 2}) {
        std::vector<Pt> pts = {{10000, 10000}, {20000, 20000}};
        pts.resize(std::size_t(nb));
        pts[0].name = "A twenty-char name!!";
        plan(pts);
        rd_fpl_4.finishminalt = 500.0f;
        def_wp_from_records();
        EXPECT_EQ(rec.wp_count, nb);
        for (int n = 0; n < nb; ++n) EXPECT_EQ(rec.wp_nns(n), 0);
        // Still the 7 set at the top, although finishminalt is now 500: tasks this short do not
        // touch it.
        EXPECT_FLOAT_EQ(rd_fpl_4.fimialt_eff, 7.0f);
        // Names are cut to 15 characters; this one has 20.
        EXPECT_EQ(rec.wp_names[0], "A twenty-char n");
    }
    // The last pass had two points, so the name of point 1, the default one, is the final call.
    EXPECT_EQ(rec.calls.back(), "update_wp_nam 1 TP");

    // A name of 15 characters followed by blanks is handed over without them.
    std::vector<Pt> pts = five_points();
    // The x is the 19th character, so the cut at 15 drops it together with the blanks before it.
    pts[1].name = "Fifteen chars!!   x";
    pts[2].name = "Short ";
    plan(pts);
    def_wp_from_records();
    EXPECT_EQ(rec.wp_names[1], "Fifteen chars!!");
    EXPECT_EQ(rec.wp_names[2], "Short");
}

// A shorter task after a longer one must leave nothing behind: points 3 and 4 had outlines from
// the first call, and both their counts and their coordinates have to be back at 0.
TEST_F(DefWp, EachCallRebuildsTheTask) {
    plan(five_points());
    def_wp_from_records();
    ASSERT_EQ(rec.wp_nns(4), 73);
    plan({{10000, 10000}, {20000, 10000}, {30000, 10000}});
    def_wp_from_records();
    EXPECT_EQ(rec.wp_count, 3);
    EXPECT_EQ(rec.wp_nns(3), 0);
    EXPECT_EQ(rec.wp_nns(4), 0);
    EXPECT_FLOAT_EQ(rec.wp_pps(1, 0, 4), 0.0f);
}

// The plan records take maxtp + 1 = 31 points, the map one fewer. The surplus point is left out of
// the handover and named in the log.
TEST_F(DefWp, ThirtyOnePointPlanHandsOverWhatTheMapStoreHolds) {
    std::vector<Pt> pts;
    for (int n = 0; n <= maxtp; ++n) {
        // A zigzag, odd points 3000 further north, so every inner point is a real turn. Both
        // neighbours of point 29 lie south of it, which puts its axis at 90; taken for the finish,
        // it would continue the leg from point 28 at about 56 degrees.
        Pt p{10000.0f + 2000.0f * n, 20000.0f + (n % 2) * 3000.0f};
        p.name = "P" + std::to_string(n);
        pts.push_back(p);
    }
    plan(pts);
    def_wp_from_records();
    EXPECT_EQ(rec.wp_count, 30);
    EXPECT_EQ(rec.count("update_wp_nam"), 30);
    EXPECT_EQ(rec.calls.back(), "update_wp_nam 29 P29");
    for (int n = 1; n <= 29; ++n) EXPECT_EQ(rec.wp_nns(n), 75) << n;
    EXPECT_EQ(rec.wp_nns(30), 0);  // nothing built beyond the store
    EXPECT_FLOAT_EQ(rec.wp_pps(1, 0, 30), 0.0f);
    // The shared record still gets the map x of point 30; only the map goes without it.
    EXPECT_FLOAT_EQ(rdigc001.wp_pp(1, 30), pts[30].mx);
    EXPECT_NE(log_text().find("the task has 31 points; the map shows the first 30, point 30 (P30) is left out"),
              std::string::npos);
    // Point 29's axis still bisects the turn towards point 30.
    EXPECT_NEAR(wrap(angle_of(37, 29) - 90.0), 0.0, 0.01);
}

// Plans read by the plan reader, then set up as the flight loader does before the first check.
class DefWpPlan : public DefWp {
protected:
    // Reads a plan file into the records and returns the reader's status, which the tests expect
    // to be 1. As in plan(), rows 2 and 3 of wp_pp are filled here and row 1 is left to def_wp_n.
    int32_t read_plan(const std::string& path) {
        int32_t nl = 0, ios = 0;
        const int32_t r = rg_test::read_fpl_file_to_records(path, false, false, nl, ios);
        // The count is bounded by the number of points the records can take, so a larger one
        // cannot lead past the rows.
        for (int32_t n = 0; n < std::min(rd_fpl_0.nb_wp, maxtp + 1); ++n) {
            rdigc001.wp_pp(2, n) = rd_fpl_1.tpy(n);
            rdigc001.wp_pp(3, n) = rd_fpl_1.tpz(n);
        }
        return r;
    }
};

TEST_F(DefWpPlan, RealRacePlan) {
    RG_REQUIRE_DATA();
    ASSERT_EQ(read_plan(rg_test::data_file("fpl/race_AA3_8tp.fpl").string()), 1);
    // This landscape is wider than kExtent, so the extent from SetUp is replaced before the map
    // positions are worked out.
    trn001.x_scn_mx = 900000.0f;
    def_wp_from_records();
    ASSERT_EQ(rec.wp_count, 8);
    const int counts[8] = {0, 75, 73, 73, 73, 73, 73, 75};  // start and finish half discs, cylinders
    for (int n = 0; n < 8; ++n) EXPECT_EQ(rec.wp_nns(n), counts[n]) << n;
    EXPECT_FLOAT_EQ(rec.wp_pp(1, 1), 900000.0f - 753425.75f);
    EXPECT_FLOAT_EQ(rec.wp_ma(1, 1), 2000.0f);  // start ceiling
    EXPECT_FLOAT_EQ(rec.wp_ma(0, 7), 1120.0f);  // finish minimum of the plan
    EXPECT_FLOAT_EQ(rd_fpl_4.fimialt_eff, 1120.0f);
    EXPECT_EQ(rec.wp_names[2], "Col De Cou Huet");
    // The start's half disc opens away from point 2.
    const double away = std::atan2(rec.wp_pp(2, 1) - rec.wp_pp(2, 2), rec.wp_pp(1, 1) - rec.wp_pp(1, 2)) / kDeg;
    EXPECT_NEAR(wrap(angle_of(37, 1) - away), 0.0, 0.01);
    EXPECT_NEAR(dist_of(37, 1), 1000.0, 0.1);
}

TEST_F(DefWpPlan, ThirtyOnePointPlanFile) {
    std::string fpl = "[Version]\nCondor version=3100\n\n[Task]\nLandscape=AA3\nCount=31\n";
    for (int n = 0; n <= maxtp; ++n) {
        const std::string i = std::to_string(n);
        // Landscape x falls by 2000 per point, so map x rises from 10000 to 70000. Every third
        // point gets a full circle and the others a 90 degree sector, which is why the outlines
        // below alternate between 73 and 75 points.
        fpl += "TPName" + i + "=Point number " + i + "\nTPPosX" + i + "=" + std::to_string(90000 - 2000 * n) +
               "\nTPPosY" + i + "=" + std::to_string(20000 + (n % 2) * 3000) + "\nTPPosZ" + i +
               "=300\nTPSectorType" + i + "=0\nTPRadius" + i + "=1000\nTPAngle" + i + "=" +
               (n % 3 == 0 ? "360" : "90") + "\nTPWidth" + i + "=0\nTPHeight" + i + "=10000\n";
    }
    rg_test::write_file(dir / "long.fpl", fpl);
    ASSERT_EQ(read_plan((dir / "long.fpl").string()), 1);
    ASSERT_EQ(rd_fpl_0.nb_wp, 31);
    def_wp_from_records();
    EXPECT_EQ(rec.wp_count, 30);
    EXPECT_EQ(rec.count("update_wp_nam"), 30);
    // Exactly 15 characters, the longest name that passes uncut.
    EXPECT_EQ(rec.wp_names[29], "Point number 29");
    for (int n = 1; n <= 29; ++n) EXPECT_EQ(rec.wp_nns(n), n % 3 == 0 ? 73 : 75) << n;
    EXPECT_EQ(rec.wp_nns(30), 0);
    EXPECT_NE(log_text().find("the task has 31 points"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Zone tests of the task module

TEST(TaskZones, StartAndFinishZones) {
    // Point 1 at the origin, point 2 to the east; radius 1000, altitudes 200..2000.
    const struct {
        // The half disc opens away from point 2, to the west: 500 west is in, 500 east is out, and
        // (0, 900) on its straight edge still counts. A full circle ignores the direction. Angle
        // 90 gives false even straight behind the point; such sectors are tested through in_sector
        // below.
        float x, y, z;
        int32_t ang;
        bool in;
    } cases[] = {
        {-500, 0, 1000, 180, true},   {500, 0, 1000, 180, false},  {0, 900, 1000, 180, true},
        {-1001, 0, 1000, 180, false}, {-500, 0, 100, 180, false},  {-500, 0, 2100, 180, false},
        {500, 0, 1000, 360, true},    {-500, 0, 1000, 90, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(in_sta_fin(c.x, c.y, c.z, 0, 0, 5000, 0, 1000, c.ang, 200, 2000), c.in)
            << c.x << " " << c.y << " " << c.z << " " << c.ang;
}

TEST(TaskZones, SectorsOfALeftTurn) {
    // Landscape frame, points 0, 1 (start), 2 (turn), 3 (finish): a left turn at point 2.
    TpReal x{}, y{}, wid{}, hei{};
    TpInt rad{}, ang{};
    x(0) = 0, y(0) = 0;
    x(1) = 0, y(1) = 10000;
    x(2) = 10000, y(2) = 10000;  // incoming bearing 0 (along +x)
    x(3) = 10000, y(3) = 20000;  // outgoing 90: axis -45
    // An angle of 90 spreads 45 to each side of the axis, so the sector at point 2 covers bearings
    // -90 to 0, out to 3000 and up to altitude 3000.
    for (int n = 0; n <= 3; ++n) {
        rad(n) = 3000;
        ang(n) = 90;
        hei(n) = 3000.0f;
    }
    // The finish has its own minimum of 100, but the call passes 300 and the larger one holds:
    // altitude 50 is out, 350 is in.
    wid(3) = 100.0f;
    const struct {
        int32_t n;
        float x, y, z;
        bool in;
    } cases[] = {
        {2, 11000, 9000, 500, true},     // on the axis (-45)
        {2, 11000, 11000, 500, false},   // inside the turn
        {2, 12500, 10100, 500, false},   // just outside the 0 edge
        {2, 12500, 9900, 500, true},     // just inside it
        {2, 10100, 7500, 500, true},     // near the -90 edge
        {2, 9900, 7500, 500, false},
        {2, 13000, 7000, 500, false},    // beyond the radius
        {2, 11000, 9000, 3500, false},   // above
        {1, -1000, 9500, 500, true},     // start: axis points away from point 2 (180)
        {1, -1000, 10000, 500, true},
        {1, 1000, 10000, 500, false},
        {3, 10000, 21000, 50, false},    // finish below max(fimialt, tpwid)
        {3, 10000, 21000, 350, true},
        {3, 10000, 19000, 350, false},   // behind the finish
    };
    for (const auto& c : cases)
        EXPECT_EQ(in_sector(c.x, c.y, c.z, c.n, 4, x, y, rad, ang, wid, hei, 300.0f), c.in)
            << c.n << " " << c.x << " " << c.y << " " << c.z;
    // A full circle has no direction: the spot inside the turn refused above is now in, as it is
    // only about 1414 from the point.
    ang(2) = 360;
    EXPECT_TRUE(in_sector(11000, 11000, 500, 2, 4, x, y, rad, ang, wid, hei, 0.0f));
}

// The result tells the side: 1 before the window, seen along the direction (dx, dy), 2 beyond it,
// 0 outside the opening. Here the opening reaches 1000 to each side and from 800 to 1200 in
// altitude. The lateral edge itself is outside, while the lower altitude limit still counts as
// inside.
TEST(TaskZones, WindowSides) {
    TpReal x{}, y{}, alt{}, wid{}, hei{}, dx{}, dy{};
    x(1) = 1000, y(1) = 1000, alt(1) = 1000, wid(1) = 2000, hei(1) = 400, dx(1) = 1, dy(1) = 0;
    EXPECT_EQ(in_window(900, 1000, 1000, 1, 3, x, y, alt, wid, hei, dx, dy), 1);
    EXPECT_EQ(in_window(1100, 1000, 1000, 1, 3, x, y, alt, wid, hei, dx, dy), 2);
    EXPECT_EQ(in_window(1000, 2000, 1000, 1, 3, x, y, alt, wid, hei, dx, dy), 0);  // at half the width
    EXPECT_EQ(in_window(900, 1000, 1250, 1, 3, x, y, alt, wid, hei, dx, dy), 0);
    EXPECT_EQ(in_window(900, 1000, 800, 1, 3, x, y, alt, wid, hei, dx, dy), 1);
}

// opt_branch gives an offset from the point's centre, as long as the radius, towards the side
// where the route is shorter. At point 2 the unit vectors west (-1, 0) and north (0, 1) add up to
// a north-west direction, so radius 1000 gives (-707, 707).
TEST(TaskZones, OptimalBranchOfCylinders) {
    TpReal x{}, y{};
    TpInt ang{}, rad{};
    x(1) = 0, y(1) = 0;
    x(2) = 10000, y(2) = 0;
    x(3) = 10000, y(3) = 10000;
    for (int n = 1; n <= 3; ++n) {
        ang(n) = 360;
        rad(n) = 1000;
    }
    // Neither 9 is an expected result, so the first call has to write both outputs.
    float dx = 9, dy = 9;
    opt_branch(1, 4, x, y, ang, rad, dx, dy);
    EXPECT_NEAR(dx, 1000.0f, 1e-3);
    EXPECT_NEAR(dy, 0.0f, 1e-3);
    opt_branch(2, 4, x, y, ang, rad, dx, dy);  // inner bisector of west and north
    EXPECT_NEAR(dx, -707.107f, 1e-2);
    EXPECT_NEAR(dy, 707.107f, 1e-2);
    opt_branch(3, 4, x, y, ang, rad, dx, dy);  // finish: towards point 2
    EXPECT_NEAR(dx, 0.0f, 1e-3);
    EXPECT_NEAR(dy, -1000.0f, 1e-3);
    x(3) = 20000, y(3) = 0;  // straight on: the two unit vectors cancel
    opt_branch(2, 4, x, y, ang, rad, dx, dy);
    EXPECT_FLOAT_EQ(dx, 0.0f);
    EXPECT_FLOAT_EQ(dy, 0.0f);
    // Only full circles are cut short this way; for a 90 degree sector the offset is zero.
    ang(1) = 90;
    opt_branch(1, 4, x, y, ang, rad, dx, dy);
    EXPECT_FLOAT_EQ(dx, 0.0f);
    EXPECT_FLOAT_EQ(dy, 0.0f);
}

TEST(TaskZones, TaskBoxKeptInsideTheTerrain) {
    reset_shared_state();
    trn001.x_scn_mx = 100000.0f;
    trn001.y_scn_mx = 50000.0f;
    TpReal x{}, y{};
    TpInt rad{};
    x(0) = 1000, y(0) = 20000, rad(0) = 500;
    x(1) = 60000, y(1) = 49000, rad(1) = 3000;
    // The box passed in lies within the expected one, so each of the four limits has to move:
    // outwards to the points plus their radii, then back to 2880 from the terrain's edge where
    // that goes too far. For yma, 49000 + 3000 = 52000 becomes 50000 - 2880 = 47120.
    float xmi = 30000, xma = 40000, ymi = 30000, yma = 30000;
    task_minmax(2, x, y, rad, xmi, xma, ymi, yma);
    EXPECT_FLOAT_EQ(xmi, 2880.0f);   // 500 clamped
    EXPECT_FLOAT_EQ(xma, 63000.0f);
    EXPECT_FLOAT_EQ(ymi, 19500.0f);
    EXPECT_FLOAT_EQ(yma, 47120.0f);  // 52000 clamped
}

class ControlsIni : public TaskTestEnv {};

TEST_F(ControlsIni, KeyboardSectionOfEitherGeneration) {
    // Only the middle section may be used: the ones around it repeat 3074 and 3042 with other
    // values. It also holds a number that no check expects, 2999, a key with no value, and line
    // ends that differ from those of its neighbours.
    const std::string ini =
        "[{00000000-0000-0000-0000-000000000000}]\n3074=99\n"
        "[{6F1D2B61-D5A0-11CF-BFC7-444553540000}]\r\n"
        "3074=46\r\n3030=19\r\n3042=49\r\n3043=48\r\n3044=30\r\n3023=17\r\n3040=12\r\n3071=13\r\n2999=5\r\n3050=\r\n"
        "[{11111111-0000-0000-0000-000000000000}]\n3042=77\n";
    rg_test::write_file(dir / "controls.ini", ini);
    // The first flag picks the set of key numbers: true takes the chat key from 3074 (46), false
    // from 3040 (12).
    EXPECT_EQ(read_controls_ini((dir / "controls.ini").string(), true, false, "Key missing", ""), 0);
    EXPECT_EQ(keydef_cndr.scnchato, 46);
    EXPECT_EQ(keydef_cndr.scngrst, 19);
    EXPECT_EQ(keydef_cndr.scnnxtp, 49);
    EXPECT_EQ(keydef_cndr.scnprtp, 48);
    EXPECT_EQ(keydef_cndr.scnadvtp, 30);
    EXPECT_EQ(keydef_cndr.scnbugw, 17);
    EXPECT_NE(log_text().find("ScnChatO: 46"), std::string::npos);
    EXPECT_EQ(cmndta001.nbwarn, 0);

    // Cleared so that codes from the first read cannot pass for results of the second. The file
    // has no next-point key for this generation, so scnnxtp stays 0.
    reset_shared_state();
    EXPECT_EQ(read_controls_ini((dir / "controls.ini").string(), false, false, "Key missing", ""), 0);
    EXPECT_EQ(keydef_cndr.scnchato, 12);
    EXPECT_EQ(keydef_cndr.scngrst, 13);
    EXPECT_EQ(keydef_cndr.scnnxtp, 0);

    // No chat key and none set in the settings: a warning.
    reset_shared_state();
    rg_test::write_file(dir / "empty.ini", "[{6F1D2B61-D5A0-11CF-BFC7-444553540000}]\n");
    EXPECT_EQ(read_controls_ini((dir / "empty.ini").string(), true, false, "Key missing", ""), 0);
    // A missing chat key is no read error: the status is still 0, and the text passed in goes to
    // the log as one warning.
    EXPECT_EQ(cmndta001.nbwarn, 1);
    EXPECT_NE(log_text().find("Key missing"), std::string::npos);

    // A file that does not exist is reported through a positive status instead.
    EXPECT_GT(read_controls_ini((dir / "none.ini").string(), true, false, "x", ""), 0);
}

}  // namespace
