// A batch run of several different flights gives the same outputs whatever its thread setting (every
// thread of the setting taken, however busy the machine): the report, the log (its stopwatch times and the lines that say the thread setting and the threads a
// pass family used aside), standard output and error, and every summary, byte for byte.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/terrain_fixtures.hpp"
#include "support/program_folder.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

// DEMO.IGC with every altitude of its fixes raised by `raise` metres (pressure and GNSS, columns 26-35
// of the B records): a flight of its own over the same ground.
std::string raised_flight(const std::string& igc, int raise) {
    std::string out;
    for (const std::string& line : rg_test::lines_of(igc)) {
        std::string l = line;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l.size() >= 35 && l[0] == 'B') {
            for (const std::size_t at : {std::size_t(25), std::size_t(30)}) {
                char field[8];
                std::snprintf(field, sizeof field, "%05d", std::stoi(l.substr(at, 5)) + raise);
                l.replace(at, 5, field);
            }
        }
        out += l + "\r\n";
    }
    return out;
}

// A text of the run with what differs from one thread setting to another, or from one run to the
// next, masked: the run's folder, dates, stopwatch readings, the thread setting and the threads the
// passes used.
std::string masked(std::string text, const fs::path& folder) {
    static const std::vector<std::pair<std::regex, std::string>> masks{
        {std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})"), "<date>"},
        {std::regex(R"(\d{4}_\d{2}_\d{2}_\d{2}_\d{2}_\d{2})"), "<date>"},
        {std::regex(R"(\d+:\d{2}:\d{2}\.\d+)"), "<t>"},
        {std::regex(R"(\|  (CHECK_LOCAL|Computing time :|GEOGRA|copy_to_local|Terrain loading|FINISH|Map [0-9])[^\n]*)"), "<stopwatch>"},
        {std::regex(R"(\|  DEM->UTM [^\n]*)"), "<grid load>"},
        {std::regex(R"(\|  AIRSPACE : (\d+) [0-9.]+\n)"), "AIRSPACE $1 <t>\n"},
        // The terrain folders' scan: its list, then the stopwatch reading that ends it ("%.3f").
        {std::regex(R"(\|  longest path[^\n]*\n(?:[^\n]*\n)*?\|  \d+\.\d{3}\n)"), "<longest path>\n"},
        {std::regex(R"(\|  THREADS \d+)"), "THREADS <n>"},
        {std::regex(R"((Reach grid passes|Terrain grid load|Check steps|Flights checked at once): [^\n]*\n)"), ""},
    };
    std::string f = folder.string();
    for (std::size_t at = text.find(f); at != std::string::npos; at = text.find(f, at)) text.replace(at, f.size(), "<run>");
    for (const auto& [re, by] : masks) text = std::regex_replace(text, re, by);
    return text;
}

// The runs take every thread of their setting whatever else the machine runs.
class BatchThreads : public rg_test::ProgramFolder {
protected:
    void SetUp() override {
        rg_test::ProgramFolder::SetUp();
        fs::copy_file(RG_EVERY_THREAD_EXE, prog() / "rangeguard", fs::copy_options::overwrite_existing);
    }

    // What a batch run writes into its folder, masked: its status, report, log and console, and the
    // add-CUP questions it showed.
    struct Outputs {
        int status = -1;
        std::string report, log, console;
        std::size_t questions = 0;
    };
    // Runs the program with `args`, the dialogs answered by `answers`, its report saved in `folder`.
    Outputs batch_outputs(const fs::path& folder, const std::vector<std::string>& args, const std::string& answers) {
        fs::remove(dialog_log());
        Outputs o;
        o.status = run(args, answers, &o.console);
        const std::string shown = dialogs();
        for (std::size_t at = shown.find("Add a cup file"); at != std::string::npos; at = shown.find("Add a cup file", at + 1))
            ++o.questions;
        o.report = masked(rg_test::read_file(folder / "report.csv"), folder);
        o.log = masked(log(), folder);
        fs::remove(work() / "Rangeguard.log");
        o.console = masked(o.console, folder);
        return o;
    }
};

// Expects the texts of a run on one thread (a) and on eight (b) line by line the same, naming the
// first line that differs.
void same(const std::string& what, const std::string& a, const std::string& b) {
    const auto la = rg_test::lines_of(a), lb = rg_test::lines_of(b);
    const auto d = std::mismatch(la.begin(), la.end(), lb.begin(), lb.end());
    EXPECT_TRUE(d.first == la.end() && d.second == lb.end())
        << what << " line " << (d.first - la.begin()) + 1 << ":\n  1 thread:  " << (d.first == la.end() ? "<end>" : *d.first)
        << "\n  8 threads: " << (d.second == lb.end() ? "<end>" : *d.second);
}

}  // namespace

TEST_F(BatchThreads, DifferentFlightsGiveTheSameOutputsOnOneThreadAndOnEight) {
    RG_REQUIRE_DATA();
    const std::string demo = rg_test::read_file(rg_test::data_file("igc/DEMO.IGC"));
    const fs::path dem = rg_test::data_file("dem/DEMO.DEM");
    const fs::path cup = rg_test::data_file("cup/DEMO_points.cup");
    const fs::path air = rg_test::data_file("openair/DEMO.txt");
    const fs::path far = rg_test::data_file("igc/20150509.igc");  // far from DEMO.DEM: not checked
    // Eight flights over the grid, a flight no terrain covers and a missing one among them.
    const std::vector<int> raises{0, 40, 80, 120, 160, 200, 240, 280};
    struct Run {
        std::string report, log, console;
        std::vector<std::string> summaries;
    };
    auto batch = [&](int threads) {
        const fs::path folder = work() / ("threads_" + std::to_string(threads));
        fs::create_directories(folder);
        std::vector<std::string> flights;
        for (std::size_t k = 0; k < raises.size(); ++k) {
            const fs::path f = folder / ("raised_" + std::to_string(raises[k]) + ".igc");
            rg_test::write_file(f, raised_flight(demo, raises[k]));
            flights.push_back(f.string());
            if (k == 2) flights.push_back((folder / "missing.igc").string());
            if (k == 5) {
                fs::copy_file(far, folder / "far.igc");
                flights.push_back((folder / "far.igc").string());
            }
        }
        const fs::path ini = folder / "batch.ini";
        rg_test::write_file(ini, "Version_Number=4120\nUnits=Metric\nAuto_Update_Data=0\nAuto L/D=0\nWrite_Summary=1\n"
                                 "Number_of_threads=" + std::to_string(threads) + "\nCupFile=" + cup.string() +
                                     "\nTrnFile=" + dem.string() + "\nAirspaceFile=" + air.string() +
                                     "\nCheck Airspace=1\nShow Airspace=1\n");
        std::vector<std::string> args{"-B", "-I", ini.string()};
        args.insert(args.end(), flights.begin(), flights.end());
        Run r;
        EXPECT_EQ(run(args, "save " + (folder / "report.csv").string() + "\n", &r.console), 1) << r.console;
        r.report = masked(rg_test::read_file(folder / "report.csv"), folder);
        r.log = masked(log(), folder);
        fs::remove(work() / "Rangeguard.log");
        r.console = masked(r.console, folder);
        for (const int raise : raises)
            r.summaries.push_back(
                masked(rg_test::read_file(folder / ("raised_" + std::to_string(raise) + "_SUMMARY.txt")), folder));
        return r;
    };
    const Run one = batch(1);
    const Run eight = batch(8);

    // Eight flights checked, each with an answer of its own; two not checked.
    const auto lines = rg_test::lines_of(one.report);
    std::set<std::string> answers;
    for (std::size_t k = 1; k <= raises.size() && k < lines.size(); ++k) answers.insert(lines[k].substr(lines[k].find(',')));
    EXPECT_EQ(answers.size(), raises.size()) << one.report;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Not checked :", 0) == 0; }),
              2)
        << one.report;

    same("report", one.report, eight.report);
    same("log", one.log, eight.log);
    same("standard output and error", one.console, eight.console);
    for (std::size_t k = 0; k < raises.size(); ++k)
        same("summary " + std::to_string(raises[k]), one.summaries[k], eight.summaries[k]);
}

// A question a flight's load comes to (here: logger flights and no landing-field file named, the
// add-CUP dialog) is asked as in a run of one flight at a time, whatever the thread setting: once, at
// the first flight, and its answer serves that flight and every flight after it; the outputs of one
// thread and of eight are the same.
TEST_F(BatchThreads, AQuestionOfTheLoadsIsAskedOnceAndServesTheFlightsAfterIt) {
    RG_REQUIRE_DATA();
    const std::string demo = rg_test::read_file(rg_test::data_file("igc/DEMO.IGC"));
    const fs::path dem = rg_test::data_file("dem/DEMO.DEM");
    const fs::path cup = rg_test::data_file("cup/DEMO_points.cup");
    const std::vector<int> raises{0, 50, 100, 150, 200, 250};
    using Run = Outputs;
    auto batch = [&](int threads) {
        const fs::path folder = work() / ("asked_" + std::to_string(threads));
        fs::create_directories(folder);
        std::vector<std::string> flights;
        for (const int raise : raises) {
            const fs::path f = folder / ("raised_" + std::to_string(raise) + ".igc");
            rg_test::write_file(f, raised_flight(demo, raise));
            flights.push_back(f.string());
        }
        const fs::path ini = folder / "batch.ini";
        rg_test::write_file(ini, "Version_Number=4120\nUnits=Metric\nAuto_Update_Data=0\nAuto L/D=0\nWrite_Summary=1\n"
                                 "Number_of_threads=" + std::to_string(threads) + "\nTrnFile=" + dem.string() + "\n");
        std::vector<std::string> args{"-B", "-I", ini.string()};
        args.insert(args.end(), flights.begin(), flights.end());
        return batch_outputs(folder, args, "save " + (folder / "report.csv").string() + "\nopen " + cup.string() + "\n");
    };
    const Run one = batch(1);
    const Run eight = batch(8);
    for (const Run* r : {&one, &eight}) {
        EXPECT_EQ(r->status, 0) << r->console;
        EXPECT_EQ(r->questions, 1u) << r->console;
        // Every flight checked, each with an answer of its own, the file answered named in the trailer.
        const auto lines = rg_test::lines_of(r->report);
        std::set<std::string> answers;
        for (std::size_t k = 1; k < lines.size() && !lines[k].empty(); ++k) answers.insert(lines[k].substr(lines[k].find(',')));
        EXPECT_EQ(answers.size(), raises.size()) << r->report;
        EXPECT_NE(r->report.find("CUP file :," + cup.string()), std::string::npos) << r->report;
        EXPECT_EQ(r->report.find("Not checked"), std::string::npos) << r->report;
    }
    EXPECT_EQ(one.report, eight.report);
    EXPECT_EQ(one.log, eight.log);
    EXPECT_EQ(one.console, eight.console);
}

// The answer to a load's question serves the flights after it however they are loaded: here the
// landing-field file a logger's flight asks for also serves the simulator's tracks after it, which ask
// nothing. On eight threads their answers are those of a run whose settings name the file.
TEST_F(BatchThreads, TheFlightsAfterAQuestionAreLoadedWithItsAnswer) {
    const std::vector<std::string> settings = rg_test::lines_of(rg_test::read_file(files_.settings));
    auto batch = [&](const std::string& name, int threads, bool cup_named, bool ridges, std::string* dialogs_shown) {
        const fs::path folder = work() / name;
        fs::create_directories(folder);
        std::vector<std::string> flights;
        for (const std::string tag : {"a", "b", "c"}) {
            fs::copy_file(files_.igc, folder / ("ridge_" + tag + ".igc"));
            fs::copy_file(files_.track, folder / ("track_" + tag + ".ftr"));
            if (ridges) flights.push_back((folder / ("ridge_" + tag + ".igc")).string());
            flights.push_back((folder / ("track_" + tag + ".ftr")).string());
        }
        std::string ini_text = "Number_of_threads=" + std::to_string(threads) + "\n";
        for (const std::string& l : settings)
            if (cup_named || l.rfind("CupFile=", 0) != 0) ini_text += l + "\n";
        const fs::path ini = folder / "batch.ini";
        rg_test::write_file(ini, ini_text);
        std::vector<std::string> args{"-B", "-I", ini.string()};
        args.insert(args.end(), flights.begin(), flights.end());
        fs::remove(dialog_log());
        std::string console;
        const std::string answers = "save " + (folder / "report.csv").string() + "\n" +
                                    (cup_named || !ridges ? std::string() : "open " + files_.cup.string() + "\n");
        EXPECT_EQ(run(args, answers, &console), 0) << console;
        if (dialogs_shown) *dialogs_shown = dialogs();
        // Each flight's report line, and the log's count of the landing fields it was checked with.
        std::vector<std::string> data;
        const auto lines = rg_test::lines_of(masked(rg_test::read_file(folder / "report.csv"), folder));
        for (std::size_t k = 1; k < lines.size() && !lines[k].empty(); ++k) data.push_back(lines[k]);
        for (const std::string& l : rg_test::lines_of(log()))
            if (l.find(" landing fields") != std::string::npos) data.push_back(l);
        fs::remove(work() / "Rangeguard.log");
        return data;
    };
    const std::vector<std::string> named = batch("named", 1, true, true, nullptr);
    ASSERT_EQ(named.size(), 12u);
    std::string shown;
    const std::vector<std::string> asked = batch("asked", 8, false, true, &shown);
    EXPECT_EQ(asked, named);
    std::size_t questions = 0;
    for (std::size_t at = shown.find("Add a cup file"); at != std::string::npos; at = shown.find("Add a cup file", at + 1))
        ++questions;
    EXPECT_EQ(questions, 1u) << shown;
    // Without the file, the tracks' answers differ: the file is what the tracks after the question need.
    const std::vector<std::string> without = batch("without", 1, false, false, nullptr);
    ASSERT_EQ(without.size(), 6u);
    EXPECT_NE(without[3], named[7]) << "the first track's landing fields";
}

// Flights over three landscapes taking turns (the simulator's tracks over the demo landscape, logger
// flights over the grid the settings name and logger flights over a grid of the terrain catalogue), the
// first logger flight coming to a question (no landing-field file named: the add-CUP dialog) after a
// track: on eight threads, where each logger flight is read and projected ahead of its load in whatever
// frame the load before it left, the outputs are those of one thread, byte for byte, the question is
// asked once, and each flight's report line is the one it has in a batch of its own landscape alone.
TEST_F(BatchThreads, FlightsOverThreeLandscapesAndAQuestionGiveOnEightThreadsWhatOneGives) {
    RG_REQUIRE_DATA();
    const std::string demo = rg_test::read_file(rg_test::data_file("igc/DEMO.IGC"));
    const fs::path dem = rg_test::data_file("dem/DEMO.DEM");
    const fs::path cup = rg_test::data_file("cup/DEMO_points.cup");
    const fs::path far = rg_test::data_file("igc/20150509.igc");  // 47.2 N 10.7 E, beyond DEMO.DEM
    // A grid of the catalogue (the program's Maps folder) under the far flights: 45.8 to 48.2 N, 9.5 to
    // 12.0 E, hills.
    rg_fixture::DemGrid g;
    g.lonmin = 9.5;
    g.lonmax = 12.0;
    g.latmin = 45.8;
    g.latmax = 48.2;
    g.dlatlon = 1.0 / 120.0;
    g.lng = 300;
    g.larg = 288;
    g.z = [](int32_t c, int32_t r) { return int16_t(400 + (c * 7 + r * 11) % 900); };
    fs::create_directories(prog() / "Maps");
    rg_fixture::write_dem(prog() / "Maps" / "FAR.DEM", g);
    // Every input written an hour ago: what a run keeps of a file it reads (a file not written in the
    // two seconds before) is then the same whenever each run starts.
    const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const fs::path& top : {prog(), files_.settings.parent_path()})
        for (const auto& e : fs::recursive_directory_iterator(top))
            if (e.is_regular_file()) fs::last_write_time(e.path(), hour_ago);
    const std::vector<std::string> settings = rg_test::lines_of(rg_test::read_file(files_.settings));
    struct Run : Outputs {
        std::vector<std::string> summaries;
        std::map<std::string, std::string> lines;  // each flight's report line, from its date on
    };
    const std::vector<int> raises{0, 60, 120};
    // kinds: 't' tracks, 'r' raised flights, 'f' far flights, in that order for each raise.
    auto batch = [&](const std::string& name, int threads, const std::string& kinds, bool cup_named) {
        const fs::path folder = work() / name;
        fs::create_directories(folder);
        std::vector<std::string> flights, names;
        for (std::size_t k = 0; k < raises.size(); ++k) {
            const std::string n = std::to_string(k);
            if (kinds.find('t') != std::string::npos) {
                fs::copy_file(files_.track, folder / ("track_" + n + ".ftr"));
                names.push_back("track_" + n);
                flights.push_back((folder / ("track_" + n + ".ftr")).string());
            }
            if (kinds.find('r') != std::string::npos) {
                rg_test::write_file(folder / ("raised_" + n + ".igc"), raised_flight(demo, raises[k]));
                names.push_back("raised_" + n);
                flights.push_back((folder / ("raised_" + n + ".igc")).string());
            }
            if (kinds.find('f') != std::string::npos) {
                rg_test::write_file(folder / ("far_" + n + ".igc"), raised_flight(rg_test::read_file(far), raises[k]));
                names.push_back("far_" + n);
                flights.push_back((folder / ("far_" + n + ".igc")).string());
            }
        }
        std::string ini_text = "Number_of_threads=" + std::to_string(threads) + "\n";
        for (const std::string& l : settings) {
            if (l.rfind("CupFile=", 0) == 0) {
                if (cup_named) ini_text += "CupFile=" + cup.string() + "\n";
                continue;
            }
            ini_text += (l.rfind("TrnFile=", 0) == 0 ? "TrnFile=" + dem.string() : l) + "\n";
        }
        const fs::path ini = folder / "batch.ini";
        rg_test::write_file(ini, ini_text);
        std::vector<std::string> args{"-B", "-I", ini.string()};
        args.insert(args.end(), flights.begin(), flights.end());
        Run r;
        static_cast<Outputs&>(r) = batch_outputs(
            folder, args, "save " + (folder / "report.csv").string() + (cup_named ? "\n" : "\nopen " + cup.string() + "\n"));
        for (const std::string& n : names) r.summaries.push_back(masked(rg_test::read_file(folder / (n + "_SUMMARY.txt")), folder));
        const auto lines = rg_test::lines_of(r.report);
        for (std::size_t k = 1; k < lines.size() && !lines[k].empty(); ++k) {
            const std::size_t file = lines[k].find(',') + 1, date = lines[k].find(',', file);
            const std::string f = lines[k].substr(file, date - file);
            r.lines[f.substr(f.rfind('/') + 1)] = lines[k].substr(date);
        }
        return r;
    };
    const Run one = batch("mixed_1", 1, "trf", false);
    const Run eight = batch("mixed_8", 8, "trf", false);
    // Each landscape alone: the frame never changes from one flight to the next.
    const Run raised_alone = batch("raised_alone", 1, "r", true);
    const Run far_alone = batch("far_alone", 1, "f", true);
    ASSERT_EQ(raised_alone.lines.size(), raises.size()) << raised_alone.report;
    ASSERT_EQ(far_alone.lines.size(), raises.size()) << far_alone.report;
    EXPECT_NE(far_alone.log.find("FAR.DEM"), std::string::npos);
    for (const Run* r : {&one, &eight}) {
        EXPECT_EQ(r->questions, 1u) << r->console;
        EXPECT_EQ(r->lines.size(), 3 * raises.size()) << r->report;
        EXPECT_EQ(r->report.find("Not checked"), std::string::npos) << r->report;
        for (std::size_t k = 0; k < raises.size(); ++k) {
            const std::string n = std::to_string(k);
            EXPECT_EQ(r->lines.at("raised_" + n + ".igc"), raised_alone.lines.at("raised_" + n + ".igc"));
            EXPECT_EQ(r->lines.at("far_" + n + ".igc"), far_alone.lines.at("far_" + n + ".igc"));
        }
    }
    same("report", one.report, eight.report);
    same("log", one.log, eight.log);
    same("standard output and error", one.console, eight.console);
    for (std::size_t k = 0; k < one.summaries.size(); ++k)
        same("summary " + std::to_string(k), one.summaries[k], eight.summaries[k]);
}

// Each flight's report line names its own flight (its competition number, file, date and glider type,
// read from its header), whatever the flights checked beside it: the line is made on the thread that
// checked the flight, before its fixes are let go, while other flights are still checked.
TEST_F(BatchThreads, EachReportLineNamesItsOwnFlightOnEightThreads) {
    RG_REQUIRE_DATA();
    const std::string demo = rg_test::read_file(rg_test::data_file("igc/DEMO.IGC"));
    struct Case {
        std::string file, cn, glider, date_line, date;  // date_line: HFDTE's DDMMYY; date: the report's
    };
    const std::vector<Case> cases{
        {"alpha.igc", "A1", "LS4", "210810", "21/08/2010"},   {"bravo.igc", "B22", "ASW 20", "010911", "01/09/2011"},
        {"charlie.igc", "C3", "DG-300", "150612", "15/06/2012"}, {"delta.igc", "D44", "VENTUS", "310713", "31/07/2013"},
        {"echo.igc", "E5", "ASK 21", "020214", "02/02/2014"},    {"foxtrot.igc", "F6", "NIMBUS", "111115", "11/11/2015"},
    };
    // DEMO.IGC with the case's date, glider type and competition number in its header.
    auto flight_of = [&](const Case& c) {
        std::string out;
        for (const std::string& line : rg_test::lines_of(demo)) {
            std::string l = line;
            if (!l.empty() && l.back() == '\r') l.pop_back();
            if (l.rfind("HFDTE", 0) == 0) l = "HFDTE" + c.date_line;
            if (l.rfind("HFGTYGLIDERTYPE:", 0) == 0) l = "HFGTYGLIDERTYPE:" + c.glider + "\r\nHFCIDCOMPETITIONID:" + c.cn;
            out += l + "\r\n";
        }
        return out;
    };
    const fs::path folder = work() / "own_lines";
    fs::create_directories(folder);
    std::vector<std::string> args{"-B", "-I", (folder / "batch.ini").string()};
    for (const Case& c : cases) {
        rg_test::write_file(folder / c.file, flight_of(c));
        args.push_back((folder / c.file).string());
    }
    rg_test::write_file(folder / "batch.ini",
                        "Version_Number=4120\nUnits=Metric\nAuto_Update_Data=0\nAuto L/D=0\nNumber_of_threads=8\nCupFile=" +
                            rg_test::data_file("cup/DEMO_points.cup").string() +
                            "\nTrnFile=" + rg_test::data_file("dem/DEMO.DEM").string() + "\n");
    std::string console;
    ASSERT_EQ(run(args, "save " + (folder / "report.csv").string() + "\n", &console), 0) << console;
    const auto lines = rg_test::lines_of(rg_test::read_file(folder / "report.csv"));
    ASSERT_GT(lines.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        std::vector<std::string> fields;
        std::string field;
        for (const char ch : lines[k + 1] + ",") {
            if (ch != ',') {
                field += ch;
                continue;
            }
            fields.push_back(field);
            field.clear();
        }
        ASSERT_GT(fields.size(), 9u) << lines[k + 1];
        const Case& c = cases[k];
        EXPECT_EQ(fields[0], c.cn) << lines[k + 1];
        EXPECT_EQ(fields[1], c.file) << lines[k + 1];
        EXPECT_EQ(fields[2], c.date) << lines[k + 1];
        EXPECT_EQ(fields[9], c.glider) << lines[k + 1];
    }
}
