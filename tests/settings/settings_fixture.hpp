// A clean settings world for one test: zero records, the settings' start-up values, metric units, a
// program folder holding the template, a current folder, a log of the test's own, no web access
// (Auto_Update_Data 0) and dialogs answered by a recording back-end (an empty queue answers "no").
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "foundation/platform/dialogs.hpp"
#include "support/test_support.hpp"


// A relative path written with '/' as the program writes it below a folder of the system's own form:
// on Windows the folders of the tests (temporary folders of the system) hold '\', and a relative path
// joined to one takes that separator throughout.
inline std::string in_folder_form(std::string relative) {
#ifdef _WIN32
    for (char& c : relative)
        if (c == '/') c = '\\';
#endif
    return relative;
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file (bytes as given) below the current folder and returns its path.
    std::string put(const std::string& name, const std::string& bytes);
    // The text of every box shown so far, one per line.
    std::string box_texts() const;
    // The test's log so far.
    std::string log_text() const;
    // The program folder (with its trailing "/") and the current folder.
    std::string prog() const { return (dir_.path() / "prog").string() + "/"; }
    std::filesystem::path work() const { return dir_.path() / "work"; }

    rg_test::TempDir dir_;
    std::unique_ptr<rg_test::ScopedCwd> cwd_;
    RecordingDialogBackend boxes_;
    std::unique_ptr<ScopedDialogBackend> boxes_scope_;
};
