// What the README tells a user to run on a batch run's outputs, run as written there: the pandas lines
// that read the report (one row per checked flight, in English and in French, with a flight that was
// not checked in the trailer), and the ogr2ogr command that turns a GeoJSON file into GPX keeping each
// route's status.
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_folder.hpp"
#include "support/readme_text.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

// The lines of the README's "Batch runs" section.
std::vector<std::string> batch_runs_section() { return rg_test::readme_section("### Batch runs"); }

// The README's Python block of the section.
std::vector<std::string> readme_python() {
    const auto blocks = rg_test::code_blocks(batch_runs_section(), "python");
    EXPECT_EQ(blocks.size(), 1u) << "Python blocks in the README's \"Batch runs\"";
    return blocks.empty() ? std::vector<std::string>() : blocks[0];
}

// The one line of `lines` that holds `what`; "" (and a test failure) when there is not exactly one.
std::string line_with(const std::vector<std::string>& lines, const std::string& what) {
    std::vector<std::string> found;
    for (const std::string& l : lines)
        if (l.find(what) != std::string::npos) found.push_back(l);
    EXPECT_EQ(found.size(), 1u) << "README lines holding " << what;
    return found.size() == 1 ? found[0] : std::string();
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from << " in " << text;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

const char* const kReadmeReport = "RangeguardReport_2026_06_15_18_00_00.csv";

// The report's numeric columns (from 0): time out, missing heights, glide ratio, safety heights, time
// low and its smallest height, time in airspace.
const int kNumeric[] = {4, 7, 8, 10, 11, 12, 14, 16, 18};

class ReportReading : public rg_test::ProgramFolder {
protected:
    // A batch run of the demo's two flights and one without a fix, in the language given; the report.
    fs::path batch_report(const std::string& lang) {
        const fs::path broken = work() / "broken.igc";
        rg_test::write_file(broken, "AXXX broken\r\nHFDTE150626\r\n");
        const fs::path rep = work() / ("report" + lang + ".csv");
        std::string out;
        std::vector<std::string> args{lang};
        for (const std::string& a : demo_args({files_.track.string(), broken.string(), files_.igc.string()}))
            args.push_back(a);
        EXPECT_EQ(run(args, "save " + rep.string() + "\n", &out), 1) << out;  // a flight not checked
        const std::string text = rg_test::read_file(rep);
        const std::size_t trailer = text.find("\n\n");
        EXPECT_NE(trailer, std::string::npos) << text;
        EXPECT_NE(text.find("broken.igc", trailer == std::string::npos ? 0 : trailer), std::string::npos)
            << "the flight without a fix is not in the trailer:\n"
            << text;
        return rep;
    }
    // The Python found on Debian's paths with pandas, or "" when there is none.
    static std::string python_with_pandas() {
        if (rg_test::run_program({"/bin/sh", "-c", "python3 -c 'import pandas' 2>/dev/null"}) != 0) return {};
        return "python3";
    }
};

// The report read with the README's lines gives one row per checked flight, whatever the language,
// with the numbers the report holds: the flight without a fix, named in the trailer, is no row.
TEST_F(ReportReading, ReadmePandasLinesGiveOneRowPerCheckedFlight) {
    const std::vector<std::string> block = readme_python();
    ASSERT_FALSE(block.empty()) << "no Python block in the README's \"Batch runs\"";
    const std::string import = line_with(block, "import ");
    const std::string text_line = line_with(block, kReadmeReport);
    struct Lang {
        const char* option;
        const char* readme_mark;  // the comment that ends the README's line for the language
        char sep;
    };
    const Lang langs[] = {{"-EN", "# English", ','}, {"-FR", "# French", ';'}};
    // The manual gives the same lines.
    for (const char* m : {"Rangeguard_EN.html", "Rangeguard_FR.html"}) {
        const std::string html = rg_test::read_file(fs::path(RG_SOURCE_DIR) / "manual" / m);
        for (const std::string& l : block) EXPECT_NE(html.find(l), std::string::npos) << m << " lacks: " << l;
    }
    std::map<std::string, fs::path> reports;
    for (const Lang& l : langs) reports[l.option] = batch_report(l.option);
    rg_test::ScopedEnv path("PATH", "/usr/local/bin:/usr/bin:/bin");
    const std::string python = python_with_pandas();
    if (python.empty()) GTEST_SKIP() << "python3 with pandas is not installed (Debian: python3-pandas)";
    for (const Lang& l : langs) {
        SCOPED_TRACE(l.option);
        const fs::path rep = reports[l.option];
        const std::string read_line = line_with(block, l.readme_mark);
        ASSERT_FALSE(read_line.empty());
        // The README's three lines as they stand, on this report; then what pandas made of it.
        std::string numeric = "[";
        for (int c : kNumeric) numeric += std::to_string(c) + ",";
        numeric += "]";
        const std::string script =
            import + "\n" + replaced(text_line, kReadmeReport, rep.string()) + "\n" + read_line +
            "\n"
            "print(len(flights))\n"
            "print('|'.join(flights.columns))\n"
            "for c in " +
            numeric +
            ":\n"
            "    print(flights.columns[c], pandas.api.types.is_numeric_dtype(flights.iloc[:, c]))\n"
            "for _, row in flights.iterrows():\n"
            "    print(row.iloc[0], row.iloc[1], ' '.join(repr(float(row.iloc[c])) for c in " +
            numeric + "))\n";
        const fs::path py = work() / "read_report.py";
        rg_test::write_file(py, script);
        std::string out;
        ASSERT_EQ(rg_test::run_program({python, py.string()}, &out), 0) << script << out;
        const auto got = rg_test::lines_of(out);

        // What the report holds: its header, and the lines up to the empty line.
        const auto lines = rg_test::lines_of(rg_test::read_file(rep));
        std::vector<std::vector<std::string>> rows;
        for (std::size_t i = 1; i < lines.size() && !lines[i].empty(); ++i)
            rows.push_back(rg_test::csv_columns(lines[i], l.sep));
        ASSERT_EQ(rows.size(), 2u) << rg_test::read_file(rep);
        const std::size_t n_numeric = sizeof kNumeric / sizeof kNumeric[0];
        ASSERT_EQ(got.size(), 2 + n_numeric + rows.size()) << out;
        EXPECT_EQ(got[0], "2");
        // The columns as the header names them, opening blanks and all.
        std::string header = lines[0];
        for (char& ch : header)
            if (ch == l.sep) ch = '|';
        EXPECT_EQ(got[1], header);
        for (std::size_t k = 0; k < n_numeric; ++k)
            EXPECT_EQ(got[2 + k].substr(got[2 + k].rfind(' ') + 1), "True") << got[2 + k];
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::istringstream s(got[2 + n_numeric + r]);
            std::string cn, file;
            s >> cn >> file;
            EXPECT_EQ(cn, rows[r][0]);
            EXPECT_EQ(file, rows[r][1]);
            for (int c : kNumeric) {
                std::string v;
                s >> v;
                std::string field = rows[r][std::size_t(c)];
                if (field == "=NA()") {
                    EXPECT_EQ(v, "nan") << "column " << c;
                    continue;
                }
                if (l.sep == ';')
                    for (char& ch : field)
                        if (ch == ',') ch = '.';
                EXPECT_DOUBLE_EQ(std::stod(v), std::stod(field)) << "column " << c << ": " << rows[r][std::size_t(c)];
            }
        }
    }
}

// The README's ogr2ogr command turns each GeoJSON file into GPX without an error, and every feature
// keeps its status: the track's stretches ("OK", "NOT OK") and each escape route's verdict.
TEST_F(ReportReading, ReadmeGpxCommandKeepsEachRoutesStatus) {
    std::string out;
    ASSERT_EQ(run({"-B", "-geojson", "-I", files_.settings.string(), files_.track.string(), files_.igc.string()},
                  save_report(), &out),
              0)
        << out;
    // The command is the section's one mention of "ogr2ogr -f GPX", between backquotes.
    std::string command;
    for (const std::string& l : batch_runs_section()) {
        const std::size_t at = l.find("`ogr2ogr -f GPX");
        if (at == std::string::npos) continue;
        EXPECT_TRUE(command.empty()) << "two commands: " << command << " / " << l;
        command = l.substr(at + 1, l.find('`', at + 1) - at - 1);
    }
    ASSERT_FALSE(command.empty()) << "no ogr2ogr command in the README's \"Batch runs\"";
    for (const char* m : {"Rangeguard_EN.html", "Rangeguard_FR.html"})
        EXPECT_NE(rg_test::read_file(fs::path(RG_SOURCE_DIR) / "manual" / m).find("<code>" + command + "</code>"),
                  std::string::npos)
            << m << " lacks " << command;
    rg_test::ScopedEnv path("PATH", "/usr/local/bin:/usr/bin:/bin");
    if (rg_test::run_program({"/bin/sh", "-c", "command -v ogr2ogr >/dev/null"}) != 0)
        GTEST_SKIP() << "ogr2ogr is not installed (Debian: gdal-bin)";
    for (const fs::path& g :
         {files_.track.parent_path() / "local_flight.geojson", files_.igc.parent_path() / "behind_the_ridge.geojson"}) {
        SCOPED_TRACE(g.filename().string());
        const fs::path gpx = work() / (g.stem().string() + ".gpx");
        std::vector<std::string> argv;
        std::istringstream words(command);
        for (std::string w; words >> w;)
            argv.push_back(w == "tracks.gpx" ? gpx.string() : w == "flight.geojson" ? g.string() : w);
        ASSERT_EQ(rg_test::run_program(argv, &out), 0) << command << "\n" << out;
        EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
        // The statuses of the GeoJSON file's features, in order, and the GPX file's tracks with theirs.
        const std::string json = rg_test::read_file(g), text = rg_test::read_file(gpx);
        std::vector<std::string> statuses, kept;
        const std::string key = "\"status\": \"";
        for (std::size_t p = json.find(key); p != std::string::npos; p = json.find(key, p + 1))
            statuses.push_back(json.substr(p + key.size(), json.find('"', p + key.size()) - p - key.size()));
        for (std::size_t p = text.find("<trk>"); p != std::string::npos; p = text.find("<trk>", p + 1)) {
            const std::size_t end = text.find("</trk>", p);
            const std::string trk = text.substr(p, end - p);
            const std::size_t s = trk.find("<ogr:status>");
            kept.push_back(s == std::string::npos ? std::string("(none)")
                                                  : trk.substr(s + 12, trk.find("</ogr:status>", s) - s - 12));
        }
        ASSERT_GE(statuses.size(), 2u) << json.substr(0, 2000);
        EXPECT_EQ(kept, statuses);
        EXPECT_GT(rg_test::count_of(text, "<trkpt "), 100);
        const std::set<std::string> kinds(statuses.begin(), statuses.end());
        EXPECT_TRUE(kinds.count("OK")) << "the track within range";
    }
}

}  // namespace
