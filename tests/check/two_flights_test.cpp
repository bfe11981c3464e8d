// Two different flights checked one after the other in one process, nothing set up between the two
// checks, each give byte for byte the answer a fresh process gives for that flight alone: the totals,
// the time in each airspace zone, the checked fixes, the escape records and the track with escape
// paths, the summary file and the GeoJSON file. The fresh process is this test program itself, run
// once per flight with RG_CHECK_ALONE naming the flight: it loads and checks that flight only and
// leaves what it got in RG_CHECK_ALONE_OUT.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/as_display.hpp"
#include "app/load_services.hpp"
#include "app/open_file.hpp"
#include "check/check_local.hpp"
#include "fixtures/demo_stage.hpp"
#include "fixtures/reader_env.hpp"
#include "foundation/map_hooks.hpp"
#include "foundation/platform/process.hpp"
#include "shared/shared_state.hpp"
#include "support/demo_copy.hpp"
#include "support/test_support.hpp"
#include "terrain/geogra.hpp"
#include "tools/rgdemo/demo_landscape.hpp"
#include "foundation/messages.hpp"
#include "foundation/utm.hpp"

namespace fs = std::filesystem;

namespace {

// What the load of one flight handed over for its check: the load's result (with the landing-field
// table it gathered) and the landscape.
struct Loaded {
    LoadResult load;
    Landscape landscape;
};

// The check's entry, given what the load of a flight handed over: the one call of the check in this
// file.
CheckResult check_entry(const Loaded& l) {
    MessageBuffer told;
    CheckResult r = check_flight(l.load.flight, l.landscape, l.load.fields, *l.load.airspace, l.load.check.glide,
                                 l.load.check.settings, told);
    give_out(told);
    return r;
}

// A float to the last bit.
std::string bits(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%a", double(v));
    return b;
}

// Everything one check gave back, as text: its totals, its time in each zone, the fixes it checked,
// its escape records and its track with escape paths, floats to the last bit.
std::string answer_text(const CheckResult& r) {
    const CheckOutcome& o = r.outcome;
    std::string t = "result " + std::to_string(r.result) + "\nflight " + o.flight + "\n";
    t += "dt_noloc " + bits(o.dt_noloc) + " dt_fly " + bits(o.dt_fly) + " dh_mean " + bits(o.dh_mean) +
         " dh_noloc_max " + bits(o.dh_noloc_max) + " dt_flat " + bits(o.dt_flat) + " dhg_min " + bits(o.dhg_min) +
         " as_dt_tot " + bits(o.as_dt_tot) + "\n";
    t += "steps " + std::to_string(o.steps) + " n_deg " + std::to_string(o.n_deg) + " n_rel " + std::to_string(o.n_rel) +
         " n_circ " + std::to_string(o.n_circ) + " n_fin " + std::to_string(o.n_fin) + "\nzones";
    for (float z : o.as_dt) t += " " + bits(z);
    t += "\nfixes";
    for (int32_t k : o.step_fixes) t += " " + std::to_string(k);
    t += "\nchecked " + std::to_string(r.checked.ntot) + "\n";
    for (int32_t k = 1; k <= r.checked.ntot; ++k) t += bits(r.checked.ppsec(3, k)) + " " + bits(r.checked.ppsec(4, k)) + "\n";
    const EscapeTrack& e = r.escapes;
    t += "\ntrack " + std::to_string(e.ntot_dg) + "\n";
    for (int32_t k = 1; k <= e.ntot_dg; ++k) {
        for (int32_t v = 0; v <= nvar; ++v) t += bits(e.ppsec_dg(v, k)) + " ";
        t += "\n";
    }
    for (int32_t d = 1; d <= o.n_deg; ++d) {
        t += "escape " + e.deg_nam(d) + " type " + std::to_string(e.deg_typ(d)) + " prm " +
             std::to_string(e.deg_prm(1, d)) + " " + std::to_string(e.deg_prm(2, d)) + " " +
             std::to_string(e.deg_prm(3, d)) + " points";
        for (int32_t p = 1; p <= e.deg_len(d); ++p)
            t += " " + bits(e.deg_pos(1, p, d)) + "," + bits(e.deg_pos(2, p, d)) + "," + bits(e.deg_pos(3, p, d));
        t += "\n";
    }
    return t;
}

// Where two texts first differ: the line's number and both lines ("" when they are equal).
std::string first_difference(const std::string& got, const std::string& want) {
    if (got == want) return "";
    const std::vector<std::string> a = rg_test::lines_of(got), b = rg_test::lines_of(want);
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return "line " + std::to_string(i + 1) + ": got \"" + (i < a.size() ? a[i] : "(end)") + "\", want \"" +
           (i < b.size() ? b[i] : "(end)") + "\"";
}

// One flight's answer: the check's own, its summary file and its GeoJSON file.
struct Answer {
    std::string check, summary, geojson;
};

// The time out of gliding range the check found, read back from its text (-1 when it has none).
float out_of_range(const Answer& a) {
    const std::string key = "dt_noloc ";
    const std::size_t at = a.check.find(key);
    return at == std::string::npos ? -1.0f : std::strtof(a.check.c_str() + at + key.size(), nullptr);
}

class TwoFlights : public ::testing::Test {
protected:
    void SetUp() override {
        files_ = rg_test::demo_copy(env_.path("demo"));
        rg_fixture::stage_demo_batch(files_);
        rguard00.qgeojson = true;
        rguard01.trnf_00 = (files_.landscape_dir / "RGDemo.trn").string();
        as000c.aspfile = files_.airspace.string();
        as0003.qcheckas = true;
        // The window's store reads in the frame in force, which the window puts there from the load's.
        kept_.read_airspace = [this](const UtmFrame& f, const rd_fpl_5_t& disabled, const WindowRecords& w) {
            utm_set(f);
            rd_fpl_5 = disabled;
            window_records_take(w);
            return airspace_.load().airspace;
        };
    }

    // The demo flight of that file name.
    fs::path demo_flight(const std::string& name) const {
        for (const fs::path& f : {files_.track, files_.igc})
            if (f.filename() == name) return f;
        ADD_FAILURE() << "no demo flight " << name;
        return {};
    }

    Loaded load(const fs::path& file) {
        FlightDisplay out;
        Loaded l;
        testing::internal::CaptureStdout();  // the load's console trace
        l.load = open_file(file.string(), out, kept_, SettingsWind{});
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(l.load.status, LoadStatus::checked) << file << ": " << l.load.reason;
        if (l.load.frame) utm_set(*l.load.frame);  // as the window takes it
        l.landscape = landscape_in_force();
        return l;
    }

    // The answer of the check of the loaded flight: the outputs its load wrote are removed first, so
    // that the files read are those the check wrote.
    Answer check(const Loaded& l) {
        std::vector<fs::path> outputs;
        for (const OutputPlace& p : l.load.outcome.placed) outputs.emplace_back(p.name);
        for (const fs::path& p : outputs) fs::remove(p);
        testing::internal::CaptureStdout();
        const CheckResult r = check_entry(l);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(r.result, 1) << l.load.flight.file;
        Answer a;
        a.check = answer_text(r);
        for (const OutputPlace& p : r.outcome.placed) {
            EXPECT_TRUE(fs::exists(p.name)) << p.name;
            (p.use == FileUse::summary ? a.summary : a.geojson) = rg_test::read_file(p.name);
        }
        EXPECT_FALSE(a.summary.empty()) << l.load.flight.file;
        EXPECT_FALSE(a.geojson.empty()) << l.load.flight.file;
        return a;
    }

    // The flights loaded first, in the order given, then checked one after the other.
    std::vector<Answer> in_turn(const std::vector<std::string>& names) {
        std::vector<Loaded> loaded;
        for (const std::string& n : names) loaded.push_back(load(demo_flight(n)));
        std::vector<Answer> answers;
        for (const Loaded& l : loaded) answers.push_back(check(l));
        return answers;
    }

    // The answer a fresh process of this test program gives for the flight alone.
    Answer alone(const std::string& name) {
        const fs::path out = env_.path("alone-" + name);
        fs::create_directories(out);
        ProcessRequest req;
        const std::string self = rg_test::this_program();
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
                                 std::string(".") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        req.argv = {self, "--gtest_filter=" + test};
        req.out = ProcessRequest::Stream::capture;
        req.err = ProcessRequest::Stream::capture;
        req.timeout_s = 240;
        req.env = {{"RG_CHECK_ALONE", name}, {"RG_CHECK_ALONE_OUT", out.string()}};
        const ProcessResult r = run_process(req);
        EXPECT_TRUE(r.started) << r.error;
        EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
        return Answer{rg_test::read_file(out / "check.txt"), rg_test::read_file(out / "summary.txt"),
                      rg_test::read_file(out / "track.geojson")};
    }

    rg_test::ReaderEnv env_;
    MapHooks hooks_;  // a run without a window
    ScopedMapHooks hooks_in_place_{&hooks_};
    AirspaceDisplay airspace_;  // the airspace read for the flights, as a run without a window reads it
    rg_demo::DemoFiles files_;
    LoadMemory kept_;  // what the load road keeps from one load to the next
};

TEST_F(TwoFlights, EachAnswerIsThatOfAFreshProcess) {
    const std::string track = files_.track.filename().string(), igc = files_.igc.filename().string();
    // The fresh process: the flight alone, its answer left for the test that started it.
    if (const char* name = std::getenv("RG_CHECK_ALONE")) {
        const Answer a = in_turn({name}).at(0);
        const fs::path out = std::getenv("RG_CHECK_ALONE_OUT");
        rg_test::write_file(out / "check.txt", a.check);
        rg_test::write_file(out / "summary.txt", a.summary);
        rg_test::write_file(out / "track.geojson", a.geojson);
        return;
    }
    const std::vector<Answer> fresh{alone(track), alone(igc)};
    // The demo's design: the track stays within range of a field, the logger's flight leaves it behind
    // the ridge and crosses the demo's airspace zone; so the two answers differ.
    EXPECT_EQ(out_of_range(fresh[0]), 0.0f) << fresh[0].check;
    EXPECT_GT(out_of_range(fresh[1]), 0.0f) << fresh[1].check;
    EXPECT_NE(fresh[1].summary.find("DEMO TMA"), std::string::npos) << fresh[1].summary;
    EXPECT_NE(fresh[0].geojson, fresh[1].geojson);

    // Each order, in one process: the first flight's check leaves nothing that moves the second's.
    for (const bool track_first : {true, false}) {
        SCOPED_TRACE(track_first ? "the track first" : "the logger's flight first");
        const std::vector<Answer> got = in_turn(track_first ? std::vector<std::string>{track, igc}
                                                            : std::vector<std::string>{igc, track});
        ASSERT_EQ(got.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            const Answer& want = fresh[(i == 0) == track_first ? 0 : 1];
            EXPECT_EQ(first_difference(got[i].check, want.check), "") << "the check's answer, flight " << i + 1;
            EXPECT_EQ(first_difference(got[i].summary, want.summary), "") << "the summary, flight " << i + 1;
            EXPECT_EQ(first_difference(got[i].geojson, want.geojson), "") << "the GeoJSON file, flight " << i + 1;
        }
    }
}

}  // namespace
