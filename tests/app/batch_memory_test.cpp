// A batch short of memory checks on with fewer flights at once: under a limit on the memory the run
// may map, chosen from the least that a run of one flight at a time needs (found by the test on this
// machine), a run that checks eight flights at once checks every flight, with the report, standard
// output and standard error of one thread; a flight that does not fit even alone is named, and the
// others are checked.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/machine.hpp"
#include "support/program_folder.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

// DEMO.IGC with every altitude of its fixes raised by `raise` metres (pressure and GNSS): a flight of
// its own over the same ground. `rounds` > 1: its B records flown again after each other, each
// round two hours later, a flight of `rounds` times its fixes.
std::string raised_flight(const std::string& igc, int raise, int rounds = 1) {
    std::string head, fixes, out;
    std::vector<std::string> b;
    for (const std::string& line : rg_test::lines_of(igc)) {
        std::string l = line;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l.size() >= 35 && l[0] == 'B') {
            for (const std::size_t at : {std::size_t(25), std::size_t(30)}) {
                char field[8];
                std::snprintf(field, sizeof field, "%05d", std::stoi(l.substr(at, 5)) + raise);
                l.replace(at, 5, field);
            }
            b.push_back(l);
        } else if (b.empty()) {
            head += l + "\r\n";
        }
    }
    out = head;
    for (int r = 0; r < rounds; ++r)
        for (std::string l : b) {
            char hms[8];
            std::snprintf(hms, sizeof hms, "%02d", std::stoi(l.substr(1, 2)) + 2 * r);
            l.replace(1, 2, hms);
            out += l + "\r\n";
        }
    return out;
}

// The runs take every thread of their setting whatever else the machine runs.
class BatchMemory : public rg_test::ProgramFolder {
protected:
    void SetUp() override {
        rg_test::ProgramFolder::SetUp();
        fs::copy_file(RG_EVERY_THREAD_EXE, prog() / "rangeguard", fs::copy_options::overwrite_existing);
    }

    struct Run {
        int status = -1;
        std::string console, report, log;
    };

    // A batch of `flights` on `threads` threads over the sample landscape, its memory limited to `mb`
    // megabytes of address space (0: no limit); the report saved in `folder`.
    // `more`: more settings lines.
    Run batch(const fs::path& folder, const std::vector<fs::path>& flights, int threads, long mb,
              const std::string& more = {}) {
        const fs::path ini = folder / ("batch_" + std::to_string(threads) + ".ini");
        rg_test::write_file(ini, "Version_Number=4120\nUnits=Metric\nAuto_Update_Data=0\nAuto L/D=0\nWrite_Summary=1\n"
                                 "Number_of_threads=" + std::to_string(threads) +
                                     "\nCupFile=" + rg_test::data_file("cup/DEMO_points.cup").string() +
                                     "\nTrnFile=" + rg_test::data_file("dem/DEMO.DEM").string() +
                                     "\nAirspaceFile=" + rg_test::data_file("openair/DEMO.txt").string() +
                                     "\nCheck Airspace=1\nShow Airspace=1\n" + more);
        const fs::path rep = folder / "report.csv";
        std::error_code ec;
        fs::remove(rep, ec);
        fs::remove(work() / "Rangeguard.log", ec);
        rg_test::write_file(script(), "save " + rep.string() + "\n");
        // The limit set by the shell that starts the program: nothing of the test's own memory counts.
        std::vector<std::string> argv{"/bin/sh", "-c", "ulimit -v \"$0\" && exec \"$@\"",
                                      mb > 0 ? std::to_string(mb * 1024) : "unlimited", (prog() / "rangeguard").string(),
                                      "-B", "-I", ini.string()};
        for (const fs::path& f : flights) argv.push_back(f.string());
        Run r;
        r.status = rg_test::run_program(argv, &r.console);
        r.report = fs::exists(rep) ? rg_test::read_file(rep) : std::string();
        r.log = fs::exists(work() / "Rangeguard.log") ? log() : std::string();
        // What differs from one run to the next: the report's name in its folder, the time.
        for (std::string* t : {&r.console, &r.report})
            for (std::size_t at = t->find(folder.string()); at != std::string::npos; at = t->find(folder.string(), at))
                t->replace(at, folder.string().size(), "<run>");
        return r;
    }

    // The least limit, in steps of 2 MB, under which a run of `flights` on `threads` threads checks
    // every flight, its report that of `whole` (the run on one thread without a limit).
    long least_limit(const fs::path& folder, const std::vector<fs::path>& flights, const Run& whole, int threads,
                     const std::string& more = {}) {
        long lo = 8, hi = 1024;  // lo fails, hi holds
        EXPECT_EQ(batch(folder, flights, threads, hi, more).report, whole.report) << "the run does not hold under " << hi << " MB";
        while (hi - lo > 2) {
            const long mid = (lo + hi) / 2;
            const Run r = batch(folder, flights, threads, mid, more);
            (r.status == whole.status && r.report == whole.report ? hi : lo) = mid;
        }
        return hi;
    }

    // Whether the program runs under a limit of its address space at all: a build whose sanitizers
    // reserve terabytes of address space cannot.
    bool runs_limited(const fs::path& folder, const std::vector<fs::path>& flights) {
        const Run r = batch(folder, flights, 1, 2048);
        return r.status != 127 && r.report != "";
    }

    // The report's data lines: between its header and the empty line before the trailer.
    static std::vector<std::string> data_of(const std::string& report) {
        const auto lines = rg_test::lines_of(report);
        std::vector<std::string> d;
        for (std::size_t k = 1; k < lines.size() && !lines[k].empty(); ++k) d.push_back(lines[k]);
        return d;
    }

    static int count_of(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

}  // namespace

TEST_F(BatchMemory, EightAtOnceShortOfMemoryCheckOnWithFewerFlightsAtOnce) {
    RG_REQUIRE_DATA();
    const std::string demo = rg_test::read_file(rg_test::data_file("igc/DEMO.IGC"));
    const fs::path folder = work() / "fewer";
    fs::create_directories(folder);
    // Flights of four rounds each, checked every two seconds with an escape path at every step: each
    // flight's own arrays are a good part of what a run of one flight at a time needs.
    const std::string fine = "Time_step=2\nPaths_frequency=1\n";
    std::vector<fs::path> flights;
    for (int k = 0; k < 8; ++k) {
        flights.push_back(folder / ("raised_" + std::to_string(10 * k) + ".igc"));
        rg_test::write_file(flights.back(), raised_flight(demo, 10 * k, 4));
    }
    if (!runs_limited(folder, flights)) GTEST_SKIP() << "the program does not run under a 2 GB address-space limit (a sanitizer build)";
    const Run one = batch(folder, flights, 1, 0, fine);
    ASSERT_EQ(one.status, 0) << one.console;
    ASSERT_EQ(data_of(one.report).size(), flights.size()) << one.report;
    // Eight threads under twice the least limit of one thread: what eight threads need beyond one is
    // their fixed cost (it was seven times one thread's need: each thread's allocator arena and stack),
    // but eight flights at once do not fit. Flights that ran out are checked again with fewer at once,
    // and the run is that of one thread.
    const long least_one = least_limit(folder, flights, one, 1, fine);
    const long limit = 2 * least_one;
    SCOPED_TRACE("one thread holds from " + std::to_string(least_one) + " MB, eight threads run under " +
                 std::to_string(limit) + " MB");
    const Run eight = batch(folder, flights, 8, limit, fine);
    EXPECT_EQ(eight.status, 0) << eight.console;
    EXPECT_EQ(eight.report, one.report);
    EXPECT_EQ(eight.console, one.console);
    // The program runs no more flights at once than the cores it may use: where fewer than eight
    // may run, twice one thread's need can hold all those at once, and nothing has to be checked again
    // (the run must still be that of one thread, as above).
    if (std::min(8, int(cores_usable())) == 8) {
        EXPECT_GE(count_of(eight.log, "checked again with fewer flights at once"), 1) << eight.log;
    }
}

TEST_F(BatchMemory, AFlightTooBigEvenAloneIsNamedAndTheOthersChecked) {
    RG_REQUIRE_DATA();
    const std::string demo = rg_test::read_file(rg_test::data_file("igc/DEMO.IGC"));
    const fs::path folder = work() / "big";
    fs::create_directories(folder);
    std::vector<fs::path> small;
    for (int k = 0; k < 6; ++k) {
        small.push_back(folder / ("raised_" + std::to_string(40 * k) + ".igc"));
        rg_test::write_file(small.back(), raised_flight(demo, 40 * k));
    }
    // A day of six such flights, checked at every second with an escape path at every second: the
    // check's arrays grow with its length.
    const fs::path big = folder / "long_day.igc";
    rg_test::write_file(big, raised_flight(demo, 20, 6));
    const std::string fine = "Time_step=1\nPaths_frequency=1\n";
    std::vector<fs::path> all = small;
    all.insert(all.begin() + 3, big);
    if (!runs_limited(folder, all)) GTEST_SKIP() << "the program does not run under a 2 GB address-space limit (a sanitizer build)";
    const Run whole_small = batch(folder, small, 1, 0, fine);
    const Run whole_big = batch(folder, {big}, 1, 0, fine);
    ASSERT_EQ(whole_small.status, 0) << whole_small.console;
    ASSERT_EQ(whole_big.status, 0) << whole_big.console;
    const long least_small = least_limit(folder, small, whole_small, 8, fine);
    const long least_big = least_limit(folder, {big}, whole_big, 8, fine);
    SCOPED_TRACE("the short flights hold from " + std::to_string(least_small) + " MB, the long one from " +
                 std::to_string(least_big) + " MB");
    ASSERT_GT(least_big, least_small + 6) << "the long flight needs no more memory than the others";
    // Between the two: every short flight fits, the long one does not, even alone.
    const long limit = (least_small + least_big) / 2;
    const Run r = batch(folder, all, 8, limit, fine);
    EXPECT_EQ(r.status, 3) << r.console;
    // The short flights' lines are those of their run on one thread without a limit, in their order;
    // the long one is named with the reason, once.
    EXPECT_EQ(data_of(r.report), data_of(whole_small.report)) << r.report;
    const std::string reason = "the memory ran out, even with this flight checked alone";
    EXPECT_EQ(count_of(r.report, "Not checked :,<run>/" + big.filename().string() + ",\"" + reason + "\"\n"), 1) << r.report;
    EXPECT_EQ(count_of(r.report, "Not checked :"), 1) << r.report;
    EXPECT_EQ(count_of(r.console, "4/7 <run>/" + big.filename().string() + ": not checked: " + reason + "\n"), 1) << r.console;
    // Each flight's progress line once, in order.
    std::vector<std::string> progress;
    for (const std::string& l : rg_test::lines_of(r.console))
        if (l.size() > 3 && l[1] == '/' && l[2] == '7') progress.push_back(l.substr(0, 4));
    EXPECT_EQ(progress, (std::vector<std::string>{"1/7 ", "2/7 ", "3/7 ", "4/7 ", "5/7 ", "6/7 ", "7/7 "})) << r.console;
}
