// The check is a function of what it is given: flights checked one after the other in this process,
// nothing reset between them, each get the answer a fresh run of the program gives that flight alone
// (its report line, its summary and its GeoJSON file, byte for byte).
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/load_services.hpp"
#include "app/open_file.hpp"
#include "app/startup.hpp"
#include "airspace/airspace.hpp"
#include "check/check_reports.hpp"
#include "foundation/logfile.hpp"
#include "foundation/map_hooks.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/text.hpp"
#include "shared/shared_state.hpp"
#include "support/program_folder.hpp"
#include "support/test_support.hpp"
#include "terrain/read_dir.hpp"

namespace fs = std::filesystem;

namespace {

// What a check of one flight leaves: its report line and its two files.
struct Answer {
    std::string line, summary, geojson;
};
bool operator==(const Answer& a, const Answer& b) {
    return a.line == b.line && a.summary == b.summary && a.geojson == b.geojson;
}

class FlightsInOneProcess : public rg_test::ProgramFolder {
protected:
    void TearDown() override {
        ProgramFolder::TearDown();
        reset_shared_state();
    }
    std::vector<std::string> options() const {
        return {"-B", "-geojson", "-I", files_.settings.string()};
    }
    // The flight's summary and GeoJSON file, taken away (the next check writes them afresh).
    static Answer take_files(const std::string& flight, std::string line) {
        Answer a{std::move(line), rg_test::read_file(summary_file_name(flight)),
                 rg_test::read_file(geojson_file_name(flight))};
        fs::remove(summary_file_name(flight));
        fs::remove(geojson_file_name(flight));
        return a;
    }
    // The flight alone, in a fresh run of the program.
    Answer fresh_run(const std::string& flight) {
        std::vector<std::string> args = options();
        args.push_back(flight);
        std::string out;
        EXPECT_EQ(run(args, save_report(), &out), 0) << out;
        const std::vector<std::string> data = data_lines();
        EXPECT_EQ(data.size(), 1u) << out;
        return take_files(flight, data.empty() ? std::string() : data[0]);
    }
    // This process started as the program starts with the same command line: whether it started, what
    // it printed, and the settings in use.
    struct Started {
        bool started = false;
        std::string said;
        SettingsInUse in_use;
    };
    Started start_as_the_program() const {
        std::vector<std::string> args{(prog() / "rangeguard").string()};
        for (const std::string& o : options()) args.push_back(o);
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        CommandLine cl;
        std::string ini_file;
        Started s;
        ::testing::internal::CaptureStdout();
        s.started = rangeguard_startup(int(argv.size()), argv.data(), cl, ini_file, s.in_use);
        s.said = ::testing::internal::GetCapturedStdout();
        return s;
    }
};

TEST_F(FlightsInOneProcess, EachFlightGetsItsOwnAnswer) {
    // The logger's flight behind the ridge (out of range, escape paths blocked, an airspace zone
    // crossed) and the simulator's track that stays in range: the second checked after the first, and
    // the first again after the second.
    const std::string ridge = files_.igc.string(), track = files_.track.string();
    std::map<std::string, Answer> alone;
    for (const std::string& f : {ridge, track}) alone[f] = fresh_run(f);
    ASSERT_FALSE(alone[ridge].line.empty());
    ASSERT_FALSE(alone[track].line.empty());
    ASSERT_NE(alone[ridge].summary, alone[track].summary);
    ASSERT_NE(alone[ridge].summary.find("DEMO TMA"), std::string::npos) << "the ridge flight crosses the zone";

    // This process starts as the program does with the same command line, then loads and checks the
    // flights through the load road as a batch run does, with nothing reset between them.
    const Started start = start_as_the_program();
    ASSERT_TRUE(start.started) << start.said;
    const SettingsInUse& in_use = start.in_use;
    ::testing::internal::CaptureStdout();  // what the loads print
    get_trn_list();
    MapHooks hooks;  // no window
    ScopedMapHooks scope(&hooks);
    // Each flight's airspace read as a batch run reads it, the file's text kept.
    AirspaceTextKeep keep;
    LoadMemory kept;
    kept.read_airspace = [&keep](const UtmFrame& f, const rd_fpl_5_t& disabled, const WindowRecords& w) {
        return read_flight_airspace(keep, f.projection, disabled, w).airspace;
    };
    std::vector<Answer> in_turn;
    for (const std::string& f : {ridge, track, ridge}) {
        FlightDisplay scratch;
        const LoadResult r = open_file(f, scratch, kept, in_use.wind);
        EXPECT_EQ(r.status, LoadStatus::checked) << f << ": " << r.reason;
        in_turn.push_back(take_files(f, batch_report_line(r.outcome, r.flight, r.check.settings)));
    }
    (void)::testing::internal::GetCapturedStdout();
    ASSERT_EQ(in_turn.size(), 3u);
    EXPECT_EQ(in_turn[0].line, alone[ridge].line);
    EXPECT_EQ(in_turn[1].line, alone[track].line);
    EXPECT_EQ(in_turn[2].line, alone[ridge].line);
    EXPECT_TRUE(in_turn[0] == alone[ridge]) << in_turn[0].summary << "\n---\n" << alone[ridge].summary;
    EXPECT_TRUE(in_turn[1] == alone[track]) << in_turn[1].summary << "\n---\n" << alone[track].summary;
    EXPECT_TRUE(in_turn[2] == alone[ridge]) << in_turn[2].summary << "\n---\n" << alone[ridge].summary;
}

// A load that may not ask (a batch's flight loaded on its work line) stops before a question of its
// flight, having asked nothing; loaded again where it may ask, the flight asks it once, and its answer
// serves the loads after it, which then ask nothing. Here the question is the landing-field file a
// logger's flight asks for when the settings name none.
TEST_F(FlightsInOneProcess, ALoadThatMayNotAskStopsBeforeItsQuestion) {
    const Started start = start_as_the_program();
    ASSERT_TRUE(start.started) << start.said;
    const SettingsInUse& in_use = start.in_use;
    get_trn_list();
    MapHooks hooks;
    ScopedMapHooks scope(&hooks);
    RecordingDialogBackend dialogs;
    ScopedDialogBackend with(&dialogs);
    loca00.nbcup = 0;  // no landing-field file named
    LoadMemory kept;
    const std::string flight = files_.igc.string();
    auto load = [&](LoadQuestions q) {
        MessageBuffer told;  // what the load tells, kept aside as a batch keeps it
        const TellInto into(told);
        FlightDisplay scratch;
        return open_file(flight, scratch, kept, in_use.wind, LoadUpTo::check_inputs, q).status;
    };
    EXPECT_EQ(load(LoadQuestions::left_to_the_run), LoadStatus::asks);
    EXPECT_TRUE(dialogs.requests.empty()) << dialogs.requests.front().title;
    EXPECT_EQ(loca00.nbcup, 0);

    DialogAnswer cup;
    cup.given = true;
    cup.text = files_.cup.string();
    dialogs.answers.push_back(cup);
    EXPECT_EQ(load(LoadQuestions::asked), LoadStatus::loaded);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].kind, DialogKind::open);
    EXPECT_EQ(loca00.nbcup, 1);

    // The answer known, a load that may not ask goes through, as far as a load that may.
    EXPECT_EQ(load(LoadQuestions::left_to_the_run), LoadStatus::loaded);
    EXPECT_EQ(dialogs.requests.size(), 1u);
}

}  // namespace
