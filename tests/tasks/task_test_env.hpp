// Common ground of the tests of the task folder: clean records, a log file and a dialog transcript in
// a scratch folder, dialogs answered by an empty script so that nothing waits for a user.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "foundation/logfile.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"

class TaskTestEnv : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shared_state();
        rg_test::write_file(dir / "dialogs.script", "");
        script_ = std::make_unique<rg_test::ScopedEnv>("RANGEGUARD_DIALOG_SCRIPT",
                                                       (dir / "dialogs.script"));
        dlog_ = std::make_unique<rg_test::ScopedEnv>("RANGEGUARD_DIALOG_LOG", (dir / "dialogs.log"));
        set_log_file_name((dir / "test.log").string());
    }
    void TearDown() override {
        set_log_file_name("");
        reset_shared_state();
    }

    // What the log file holds so far.
    std::string log_text() const {
        return std::filesystem::exists(dir / "test.log") ? rg_test::read_file(dir / "test.log") : std::string();
    }
    // The dialog transcript so far.
    std::string dialog_text() const {
        return std::filesystem::exists(dir / "dialogs.log") ? rg_test::read_file(dir / "dialogs.log")
                                                           : std::string();
    }
    // Number of transcript lines (boxes shown) that contain `what`.
    int boxes_with(const std::string& what) const {
        const std::string t = dialog_text();
        int n = 0;
        std::size_t start = 0;
        while (start < t.size()) {
            std::size_t end = t.find('\n', start);
            if (end == std::string::npos) end = t.size();
            if (t.compare(start, 6, "DIALOG") == 0 && t.substr(start, end - start).find(what) != std::string::npos) ++n;
            start = end + 1;
        }
        return n;
    }
    static int count_of(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
        return n;
    }

    rg_test::TempDir dir;

private:
    std::unique_ptr<rg_test::ScopedEnv> script_;
    std::unique_ptr<rg_test::ScopedEnv> dlog_;
};
