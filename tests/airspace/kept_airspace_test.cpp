// A run that reads the same airspace file for many flights keeps its text and its decoding: each
// flight's read gives exactly what a read of the file afresh gives (zones, order, shortfalls, display
// arrays, dialogs, log and console lines), whatever its window, plan, room or frame; a changed file is
// read and decoded again.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "airspace/airspace.hpp"
#include "foundation/map_hooks.hpp"
#include "foundation/utm.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "terrain/terrain_test_env.hpp"
#include "tools/generators/airspace_frame.hpp"

namespace {

constexpr float kHalf = 100000.0f;  // the frame: 200 km square, (45.5 N, 6 E) in its middle
constexpr float kKm = 1000.0f;

// "dd:mm:ss.sss N ddd:mm:ss.sss E" of a point of the frame in force.
std::string coord(float x, float y) { return as_frame::openair_coord(x, y); }

// The same coordinate with dots written in place of its colons (read with a correction).
std::string dotted(float x, float y) {
    std::string c = coord(x, y);
    std::replace(c.begin(), c.end(), ':', '.');
    return c;
}

std::string square(float x, float y, float side, bool with_dots = false) {
    const auto c = [&](float a, float b) { return with_dots ? dotted(a, b) : coord(a, b); };
    return "DP " + c(x, y) + "\nDP " + c(x + side, y) + "\nDP " + c(x + side, y + side) + "\nDP " + c(x, y + side) + "\n";
}

std::string zone(const std::string& cls, const std::string& name, const std::string& body,
                 const std::string& floor = "SFC") {
    return "AC " + cls + "\nAN " + name + "\nAL " + floor + "\nAH FL100\n" + body;
}

// Everything a read gave, as text: what it found, the zones it kept (the check's value and the
// display arrays, pens included) and what it told.
struct Seen {
    int32_t kept = 0;  // zones kept
    std::string value;
    std::string told;
};

class KeptAirspace : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shared_state();
        as_frame::frame_around(45.5, 6.0, kHalf);
        as_frame::start_up_classes();
        as0003.qshow_unreach_as = true;
    }

    // One read of `file` (with the keep, or afresh), and everything it gave.
    Seen read(const std::string& file, AirspaceTextKeep* keep, int32_t maxzon, int32_t maxpts) {
        as000c.aspfile = file;
        return seen([&](AsDisplayArrays& a) {
            return read_airspace(0, a.sp, a.sb, a.nbzon, a.zon, a.pp, maxzon, maxpts, keep);
        });
    }
    // One read made by `reading` into display arrays of its own, and everything it gave.
    Seen seen(const std::function<AsReadInfo(AsDisplayArrays&)>& reading) {
        AsDisplayArrays a;
        init_airspace_col(a.sp, a.sb);
        const std::size_t dialogs_before = quiet.dialogs().size();
        const std::size_t log_before = quiet.log_text().size();
        ::testing::internal::CaptureStdout();
        const AsReadInfo info = reading(a);
        const std::string console = ::testing::internal::GetCapturedStdout();
        Seen s;
        s.kept = info.result == 1 ? a.nbzon : 0;
        std::ostringstream v;
        v << info.result << ' ' << info.zones_in_file << ' ' << info.zones_kept << ' ' << info.zones_left_out << ' '
          << info.points << ' ' << info.points_repeated << ' ' << info.skipped_lines << ' ' << info.zones_dropped_bad
          << ' ' << info.zone_limit << info.point_limit << '\n';
        const Airspace& as = *info.airspace;
        v << as.read.file << '|' << as.read.failed << '|' << as.read.reason << '\n';
        for (const Shortfall& f : as.read.shortfalls) v << "shortfall " << f.file << '|' << f.what << '\n';
        v << "zones " << as.nb_zon << " display " << a.nbzon << '\n';
        for (int32_t k = 0; k < as.nb_zon; ++k) {
            v << as.as_nm(k) << " act " << as.as_act(k) << " class " << as.as_nb(0, k) << " lim";
            for (int r = 1; r <= 6; ++r) v << ' ' << as.as_lim(r, k);
            v << " pts";
            for (int32_t i = 0; i < as.as_nb(2, k); ++i)
                v << ' ' << as.as_pp(0, as.as_nb(1, k) + i) << ',' << as.as_pp(1, as.as_nb(1, k) + i);
            v << '\n';
        }
        for (int32_t k = 0; k < a.nbzon; ++k) {
            v << "display " << a.zon(0, k) << ' ' << a.zon(1, k) << ' ' << a.zon(2, k);
            for (int32_t i = a.zon(1, k); i <= a.zon(2, k); ++i) v << ' ' << a.pp(0, i) << ',' << a.pp(1, i);
            v << '\n';
        }
        for (int32_t t = 0; t < mxtyp; ++t) {
            v << "pen";
            for (int i = 0; i <= 4; ++i) v << ' ' << a.sp(i, t);
            for (int i = 0; i <= 2; ++i) v << ' ' << a.sb(i, t);
            v << '\n';
        }
        s.value = v.str();
        const auto dialogs = quiet.dialogs();
        for (std::size_t i = dialogs_before; i < dialogs.size(); ++i) s.told += "dialog " + dialogs[i] + '\n';
        // Clock times and elapsed seconds masked.
        static const std::regex times(R"([0-9]{1,2}:[0-9]{2}:[0-9]{2}(\.[0-9]+)?)"), seconds(R"([0-9]+\.[0-9]+)");
        s.told += "log\n" + std::regex_replace(quiet.log_text().substr(log_before), times, "T");
        s.told += "console\n" + std::regex_replace(console, seconds, "N");
        return s;
    }

    QuietRun quiet;
    rg_test::TempDir dir;
};

// A flight as the read sees it: its airspace window, the zone its plan disables, the room, and the
// frame (an origin moved by `shift` metres east and north... of the frame's middle).
struct Flight {
    const char* what;
    float xmin, xmax, ymin, ymax;  // km
    int disabled;                  // the zone (by its "AC" line) the plan disables, -1 none
    bool coarse;                   // Simplify_Distant_Airspace
    int32_t maxzon;
    bool other_frame;  // the landscape of another frame (a frame of 400 km around the same point)
};

TEST_F(KeptAirspace, EachFlightGetsWhatAFreshReadGives) {
    // Zones are placed in the first frame: the other frame puts the same points 100 km further north
    // and east... of its own origin.
    const std::string sw = square(10 * kKm, 10 * kKm, 20 * kKm);
    const std::string crossing = square(50 * kKm, 50 * kKm, 30 * kKm);
    const std::string ne = square(150 * kKm, 150 * kKm, 20 * kKm);
    const std::string centre = coord(100 * kKm, 100 * kKm);
    const std::string airway = "V W=2\nDY " + coord(20 * kKm, 100 * kKm) + "\nDY " + coord(40 * kKm, 100 * kKm) + "\n";
    const std::string damaged =
        "garbage line\nAC Q\nDP nothing\n" + zone("D", "Z1", square(10 * kKm, 10 * kKm, 20 * kKm, true), "xyz") +
        zone("C", "Z2", "SP 1,2,x\nSB 3,4,5\nDA 5,0,90\n" + ne) + "V X=not a coordinate\n";
    const std::string zones = zone("D", "SW", sw) + zone("C", "CROSSING", "SP 1,2,3,4,5\n" + crossing) +
                              zone("R", "NE", ne) + zone("P", "CIRCLE", "V X=" + centre + "\nDC 5\n") +
                              zone("D", "AIRWAY", airway) + zone("R", "ARC", "V D=-\nDB " + coord(110 * kKm, 100 * kKm) +
                                                                                 "," + coord(100 * kKm, 110 * kKm) + "\n");
    const Flight flights[] = {
        {"whole frame", 0, 200, 0, 200, -1, false, 2000, false},
        {"south-west window", 0, 60, 0, 60, -1, false, 2000, false},
        {"second zone disabled", 0, 200, 0, 200, 1, false, 2000, false},
        {"north-east window, distant zones simplified", 100, 200, 100, 200, -1, true, 2000, false},
        {"room for two zones", 0, 200, 0, 200, -1, false, 3, false},
        {"another frame", 0, 400, 0, 400, -1, false, 2000, true},
    };
    const struct {
        const char* what;
        std::string text;
        std::vector<int32_t> kept;  // per flight: zones kept, counted by hand from the layout
    } files[] = {
        {"damaged lines", damaged, {2, 1, 1, 1, 2, 2}},
        {"zones away, crossing, arcs and an airway", zones, {6, 2, 5, 3, 2, 6}},
        {"empty file", "", {0, 0, 0, 0, 0, 0}},
        {"no zone in it", "* a comment\nAN nothing\n", {0, 0, 0, 0, 0, 0}},
    };
    const int32_t maxpts = airspace_room(64).points;
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        SetUp();
        const std::string file = (dir.path() / "air.txt").string();
        rg_test::write_file(file, f.text);
        AirspaceTextKeep keep;
        for (std::size_t i = 0; i < std::size(flights); ++i) {
            const Flight& fl = flights[i];
            SCOPED_TRACE(fl.what);
            if (fl.other_frame) as_frame::frame_around(45.5, 6.0, 2.0f * kHalf);
            as_frame::window(fl.xmin * kKm, fl.xmax * kKm, fl.ymin * kKm, fl.ymax * kKm);
            for (int z = 0; z < 8; ++z) rd_fpl_5.qas_disa(z) = z == fl.disabled;
            as0003.qcoarsedist = fl.coarse;
            const Seen kept = read(file, &keep, fl.maxzon, maxpts);
            // The reference: a keep of its own whose decoding is made for this read (one read before it,
            // for another room of points, makes the first problem already shown, as for the run's keep).
            AirspaceTextKeep fresh;
            if (i > 0) read(file, &fresh, fl.maxzon, maxpts + 1);
            const Seen ref = read(file, &fresh, fl.maxzon, maxpts);
            EXPECT_EQ(fresh.decodes(), i > 0 ? 2 : 1);
            EXPECT_EQ(kept.value, ref.value);
            EXPECT_EQ(kept.told, ref.told);
            EXPECT_EQ(kept.kept, f.kept[i]);
            if (i == 0) {  // the first read of a run tells as a read without any keep
                const Seen alone = read(file, nullptr, fl.maxzon, maxpts);
                EXPECT_EQ(kept.value, alone.value);
                EXPECT_EQ(kept.told, alone.told);
            }
        }
        // Read from disk once, decoded once for each frame.
        EXPECT_EQ(keep.reads(), 1);
        EXPECT_EQ(keep.decodes(), 2);
    }
}

// A zone far from a flight's window is chosen from what its outline comes to, without making its
// points: over a generated file of polygons, circles and arcs inside, across the edge of, near and far
// from each flight's window (tiny circles that thinning makes fewer than three points of, an arc whose
// centre's box meets the window though its points do not, a room too small for a far zone's points),
// a read through a run's keep gives what a plain read of the file gives, and keeps the zones whose
// points' box meets the window, counted here from the layout.
TEST_F(KeptAirspace, FarZonesAreChosenAsAPlainReadChoosesThem) {
    struct Box {
        float x0, x1, y0, y1;  // km
    };
    std::string text;
    std::vector<Box> outlines;  // the box of each zone that may be kept
    std::vector<Box> boxes;     // the box of every zone
    int n = 0;
    const auto add = [&](const std::string& body, const Box& b, bool may_keep) {
        text += zone("D", "Z" + std::to_string(n++), body);
        boxes.push_back(b);
        if (may_keep) outlines.push_back(b);
    };
    const auto at = [](float x, float y) { return coord(x * kKm, y * kKm); };
    const float r_nm = 3.0f, r = r_nm * 1.852f;  // circles and arcs, km
    // First, a far circle of more points than the smallest room below holds.
    const float huge = 20.0f * 1.852f;
    add("V X=" + at(350, 300) + "\nDC 20\n", {350 - huge, 350 + huge, 300 - huge, 300 + huge}, true);
    const struct {
        float x, y;
        bool across;  // across a window's edge: shapes symmetric about their centre only
        bool tiny;    // a tiny circle there too
    } places[] = {
        {100, 100, false, false},   // inside the middle window
        {120, 100, true, false},    // across its east edge
        {160, 100, false, true},    // near it (within the distance where thinning grows)
        {20, 100, false, false},    // inside the west window
        {350, 100, false, true},    // far from both
        {100, -150, false, true},   // far
        {-150, -150, false, true},  // far
    };
    for (const auto& p : places) {
        std::string sq;
        for (const auto& [dx, dy] : {std::pair{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}) sq += "DP " + at(p.x + dx, p.y + dy) + "\n";
        add(sq, {p.x - 5, p.x + 5, p.y - 5, p.y + 5}, true);
        add("V X=" + at(p.x, p.y) + "\nDC " + std::to_string(r_nm) + "\n", {p.x - r, p.x + r, p.y - r, p.y + r}, true);
        if (!p.across) {
            add("V X=" + at(p.x, p.y) + "\nDA " + std::to_string(r_nm) + ",0,90\nDP " + at(p.x, p.y) + "\n",
                {p.x - r, p.x + r, p.y - r, p.y + r}, true);
            // A quarter arc from west to south of the centre, counter-clockwise.
            add("V X=" + at(p.x, p.y) + "\nDB " + at(p.x - 5, p.y) + "," + at(p.x, p.y - 5) + "\n",
                {p.x - 5, p.x, p.y - 5, p.y}, true);
        }
        if (p.tiny) {
            add("V X=" + at(p.x, p.y) + "\nDC 0.01\n", {p.x, p.x, p.y, p.y}, false);
        }
    }
    // The same quarter arc south-west of the middle window's corner: its centre's box meets the window,
    // its points do not.
    add("V X=" + at(86, 86) + "\nDB " + at(76, 86) + "," + at(86, 76) + "\n", {76, 86, 76, 86}, true);
    // A large circle from outside the middle window reaching 3 km into it (its box one radius smaller
    // would not meet the window).
    const float big = 8.0f * 1.852f;
    add("V X=" + at(117 + big, 100) + "\nDC 8\n", {117, 117 + 2 * big, 100 - big, 100 + big}, true);
    const std::string file = (dir.path() / "air.txt").string();
    rg_test::write_file(file, text);

    const struct {
        const char* what;
        float x0, x1, y0, y1;  // the window, km
        bool coarse;
        int32_t maxpts;  // 0: the room of the settings' default
    } flights[] = {
        {"middle window", 80, 120, 80, 120, false, 0},
        {"middle window, distant zones simplified", 80, 120, 80, 120, true, 0},
        {"west window, distant zones simplified", 0, 40, 80, 120, true, 0},
        {"west window", 0, 40, 80, 120, false, 0},
        {"room for few points", 80, 120, 80, 120, false, 80},
        {"room for few points, distant zones simplified", 80, 120, 80, 120, true, 80},
    };
    AirspaceTextKeep keep;
    for (const auto& fl : flights) {
        SCOPED_TRACE(fl.what);
        as_frame::window(fl.x0 * kKm, fl.x1 * kKm, fl.y0 * kKm, fl.y1 * kKm);
        as0003.qcoarsedist = fl.coarse;
        const int32_t maxpts = fl.maxpts > 0 ? fl.maxpts : airspace_room(64).points;
        AirspaceTextKeep fresh;
        const Seen first = read(file, &fresh, 2000, maxpts);  // the run's first read: tells as a plain one
        const Seen plain = read(file, nullptr, 2000, maxpts);
        EXPECT_EQ(first.value, plain.value);
        EXPECT_EQ(first.told, plain.told);
        const Seen later = read(file, &keep, 2000, maxpts);
        EXPECT_EQ(later.value, first.value);
        if (fl.maxpts > 0) {
            // Reading stopped where the room filled up, as a plain read stops.
            EXPECT_NE(plain.told.find("the airspace's room is full"), std::string::npos);
            continue;
        }
        int expected = 0;
        for (const Box& b : outlines) expected += b.x0 <= fl.x1 && b.x1 >= fl.x0 && b.y0 <= fl.y1 && b.y1 >= fl.y0;
        EXPECT_EQ(later.kept, expected);
        EXPECT_EQ(first.kept, expected);
        if (fl.coarse) {
            // Thinned to one point, and told wherever it lies: every zone less than 31.6 km across
            // whose box lies more than 100 km beyond the window (that thinning distance for all its
            // points), and the tiny circles (all farther than 20 km: 100 m or more).
            const float m = 100.0f;
            int expected_few = 0;
            for (const Box& b : boxes)
                expected_few += (b.x0 == b.x1) || (b.x1 - b.x0 < 31.6f && b.y1 - b.y0 < 31.6f &&
                                                   (b.x1 < fl.x0 - m || b.x0 > fl.x1 + m || b.y1 < fl.y0 - m ||
                                                    b.y0 > fl.y1 + m));
            static const std::regex few(R"(Zone ([0-9]+) \(Z[0-9]+\) : fewer than three)");
            std::set<std::string> told;
            for (std::sregex_iterator i(plain.told.begin(), plain.told.end(), few), e; i != e; ++i)
                told.insert((*i)[1]);
            EXPECT_EQ(int(told.size()), expected_few);
        }
    }
    EXPECT_EQ(keep.reads(), 1);
    EXPECT_EQ(keep.decodes(), 2);  // the default room, then the small one
}

// The map window's hooks, counting the zone names handed to them.
struct NameCountingHooks : MapHooks {
    int names = 0;
    void add_as_name(int nn, std::string_view lnam, std::string_view snam) override {
        ++names;
        MapHooks::add_as_name(nn, lnam, snam);
    }
};

// A batch takes each flight's text and place in the loads' order, and chooses its zones later, on any
// thread, while the records hold another flight's window, plan and frame: each flight gets what the
// read in its load gives (zones, display arrays, shortfalls, what it tells), and the map window is
// handed nothing by the later choice.
TEST_F(KeptAirspace, ZonesChosenLaterFromWhatTheFlightTookAreThoseOfItsRead) {
    const std::string zones = "garbage line\n" + zone("D", "SW", square(10 * kKm, 10 * kKm, 20 * kKm)) +
                              zone("C", "CROSSING", "SP 1,2,3,4,5\n" + square(50 * kKm, 50 * kKm, 30 * kKm)) +
                              zone("R", "NE", square(150 * kKm, 150 * kKm, 20 * kKm)) +
                              zone("P", "CIRCLE", "V X=" + coord(100 * kKm, 100 * kKm) + "\nDC 5\n");
    struct Place {
        const char* what;
        float xmin, xmax, ymin, ymax;  // km
        int disabled;
        bool coarse, other_frame;
        int32_t kept;  // zones kept, counted by hand from the layout
    } places[] = {
        {"whole frame", 0, 200, 0, 200, -1, false, false, 4},
        {"south-west window", 0, 60, 0, 60, -1, false, false, 2},
        {"north-east window, distant zones simplified", 100, 200, 100, 200, -1, true, false, 2},
        {"second zone disabled", 0, 200, 0, 200, 1, false, false, 3},
        {"another frame", 0, 400, 0, 400, -1, false, true, 4},
        {"south-west window again", 0, 60, 0, 60, -1, false, false, 2},
    };
    const std::string file = (dir.path() / "air.txt").string();
    rg_test::write_file(file, zones);
    as000c.aspfile = file;
    const int32_t maxzon = 2000, maxpts = airspace_room(64).points;
    NameCountingHooks hooks;
    ScopedMapHooks scope(&hooks);
    const auto place_in_force = [](const Place& p) {
        as_frame::frame_around(45.5, 6.0, p.other_frame ? 2.0f * kHalf : kHalf);
        as_frame::window(p.xmin * kKm, p.xmax * kKm, p.ymin * kKm, p.ymax * kKm);
        for (int z = 0; z < 8; ++z) rd_fpl_5.qas_disa(z) = z == p.disabled;
        as0003.qcoarsedist = p.coarse;
    };
    // Read in each flight's load, the flights one after the other.
    std::vector<Seen> in_load;
    {
        AirspaceTextKeep keep;
        for (const Place& p : places) {
            place_in_force(p);
            in_load.push_back(read(file, &keep, maxzon, maxpts));
        }
    }
    EXPECT_EQ(hooks.names, [&] {
        int n = 0;
        for (const Place& p : places) n += p.kept;
        return n;
    }());
    // Taken in the loads' order, chosen the last first.
    AirspaceTextKeep keep;
    std::vector<AirspaceTextTaken> texts;
    std::vector<AirspacePlace> taken_places;
    for (const Place& p : places) {
        place_in_force(p);
        texts.push_back(take_airspace_text(keep, projection_in_force(), maxzon, maxpts));
        taken_places.push_back(airspace_place_in_force());
    }
    EXPECT_EQ(keep.reads(), 1);
    EXPECT_EQ(keep.decodes(), 3);  // the frame, the other, the first again
    hooks.names = 0;
    for (std::size_t i = std::size(places); i-- > 0;) {
        SCOPED_TRACE(places[i].what);
        const Seen later = seen([&](AsDisplayArrays& a) {
            return read_airspace_taken(a.sp, a.sb, a.nbzon, a.zon, a.pp, maxzon, maxpts, texts[i], taken_places[i]);
        });
        EXPECT_EQ(in_load[i].kept, places[i].kept);
        EXPECT_EQ(later.kept, places[i].kept);
        EXPECT_EQ(later.value, in_load[i].value);
        EXPECT_EQ(later.told, in_load[i].told);
    }
    EXPECT_EQ(hooks.names, 0);
}

// A file changed under the same name is read and decoded again, whatever changed of it: its size, its
// time only (same size, another content), or the file itself (another one put in its place).
TEST_F(KeptAirspace, ChangedFileIsReadAgain) {
    const std::string file = (dir.path() / "air.txt").string();
    as_frame::window(0.0f, 2.0f * kHalf, 0.0f, 2.0f * kHalf);
    const std::string body = square(10 * kKm, 10 * kKm, 20 * kKm);
    const auto set_time = [&](long seconds) {
        ASSERT_TRUE(rg_test::set_modified_time(file, seconds));
    };
    const struct {
        const char* what;
        std::string name;  // the zone's name written ("": the file left as it is)
        long time;         // its modification time set after writing, s
        bool replace;      // written as another file put in its place
        std::string seen;  // the name the read gives
        int reads;
    } steps[] = {
        {"first read", "AAAA", 1000000, false, "AAAA", 1},
        {"unchanged", "", 0, false, "AAAA", 1},
        {"same size, another time", "BBBB", 2000000, false, "BBBB", 2},
        {"longer", "CCCCC", 2000000, false, "CCCCC", 3},
        {"same size and time, another file", "DDDDD", 2000000, true, "DDDDD", 4},
        {"unchanged again", "", 0, false, "DDDDD", 4},
    };
    AirspaceTextKeep keep;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (!s.name.empty()) {
            const std::string target = s.replace ? (dir.path() / "other.txt").string() : file;
            rg_test::write_file(target, zone("D", s.name, body));
            if (s.replace) std::filesystem::rename(target, file);
            set_time(s.time);
        }
        const Seen seen = read(file, &keep, 2000, airspace_room(64).points);
        EXPECT_EQ(seen.kept, 1);
        EXPECT_NE(seen.value.find("\n" + s.seen + " ("), std::string::npos) << seen.value;
        EXPECT_EQ(keep.reads(), s.reads);
        EXPECT_EQ(keep.decodes(), s.reads);
    }
}

}  // namespace
