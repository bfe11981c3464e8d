// Runs of the rangeguard program as a user makes them: a program folder of its own (the program and
// its settings template), a current folder, the generated demo landscape and flights in a Wine prefix
// of their own, no display, no web, English texts, and dialogs answered by a script and recorded.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.hpp"
#include "tools/rgdemo/demo_landscape.hpp"

namespace rg_test {

class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the program of the folder with args, the dialogs answered by `answers` (script lines);
    // returns its exit status, with standard output and error in *out.
    int run(const std::vector<std::string>& args, const std::string& answers, std::string* out = nullptr);
    // The options of a batch run of `flights` with the demo's settings.
    std::vector<std::string> demo_args(const std::vector<std::string>& flights) const;
    // The dialog answer that saves the batch report as report().
    std::string save_report() const { return "save " + report().string() + "\n"; }

    std::filesystem::path prog() const { return dir_.path() / "prog"; }
    // The program in prog() (rangeguard; rangeguard.exe on Windows).
    std::filesystem::path program() const { return prog() / program_file_name("rangeguard"); }
    std::filesystem::path work() const { return dir_.path() / "work"; }
    std::filesystem::path report() const { return work() / "report.csv"; }
    std::filesystem::path script() const { return dir_.path() / "answers.txt"; }
    std::filesystem::path dialog_log() const { return dir_.path() / "dialogs.log"; }
    std::filesystem::path trn() const { return files_.landscape_dir / "RGDemo.trn"; }
    // The run's log, the dialogs it showed, the report's lines.
    std::string log() const;
    std::string dialogs() const;
    std::vector<std::string> report_lines() const;
    // The report's data lines: those between its header and the empty line before the trailer.
    std::vector<std::string> data_lines() const;
    // The trailer's lines of single flights: "Not checked :" and "Warning :" lines, in order.
    std::vector<std::string> trailer_flight_lines() const;

    TempDir dir_;
    rg_demo::DemoFiles files_;
    std::unique_ptr<ScopedCwd> cwd_;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
};

}  // namespace rg_test
