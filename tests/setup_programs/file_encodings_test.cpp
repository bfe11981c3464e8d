// Every settings file the program reads, the settings editor reads the same: the file is made in each
// encoding and with each line end the program reads, from one content; the real editor changes one
// key and adds one the file lacks, and saves; the program then reads the changed key and the added
// one, and every other value as it was. The file keeps its encoding and line ends, and every line the
// editor did not change keeps its bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "fixtures/settings_snapshot.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/units.hpp"
#include "settings/read_local.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

// A pilot's settings: a comment and a path in French, numbers above and below the Units line.
const std::vector<std::string> kBase = {
    "# R\xC3\xA9glages du pilote",
    "Safety_height=500",
    "Units=Metric",
    "Ground_clearance=200",
    "Wind_Speed=40",
    "Wind_Dir=270",
    "Time_step=20",
    "LK8000_Map_Path=/home/h\xC3\xA9l\xC3\xA8ne/cartes",
    "Active Airspace Classes=C,D",
    "",
    "Auto_Update_Data=0",
};

struct Variant {
    const char* name;
    TextEncoding encoding;
    LineEnd end;
    bool final_end = true;
};

std::string file_of(const std::vector<std::string>& lines, const Variant& v) {
    std::string mark;
    if (v.encoding == TextEncoding::utf8_bom) mark = "\xEF\xBB\xBF";
    if (v.encoding == TextEncoding::utf16le_bom) mark = "\xFF\xFE";
    if (v.encoding == TextEncoding::utf16be_bom) mark = "\xFE\xFF";
    std::string out = mark;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += encode_settings_line(lines[i], i + 1 == lines.size() && !v.final_end ? LineEnd::none : v.end, v.encoding);
    return out;
}

class EditedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        cwd_ = std::make_unique<rg_test::ScopedCwd>(dir_.path());
        for (const char* name : {"DISPLAY", "RANGEGUARD_DIALOG_SCRIPT", "LC_ALL", "LC_MESSAGES"})
            env_.push_back(std::make_unique<rg_test::ScopedEnv>(name, nullptr));
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("RANGEGUARD_DIALOGS", "none"));
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("LANG", "C"));
    }
    void TearDown() override {
        while (!env_.empty()) env_.pop_back();
        cwd_.reset();
        reset_shared_state();
    }
    // The program reading a file from its start-up values: the settings it then uses.
    static std::string program_reads(const std::string& path) {
        reset_shared_state();
        init_units();
        init_local_settings();
        cmndta001.nauto_upd = 0;
        read_settings(path);
        return rg_test::settings_in_use();
    }
    rg_test::TempDir dir_;
    std::unique_ptr<rg_test::ScopedCwd> cwd_;
    std::vector<std::unique_ptr<rg_test::ScopedEnv>> env_;
};

TEST_F(EditedFiles, EveryFileTheProgramReadsIsEditedInItsOwnEncodingAndLineEnds) {
    const Variant variants[] = {
        {"LF", TextEncoding::utf8, LineEnd::lf},
        {"CRLF", TextEncoding::utf8, LineEnd::crlf},
        {"CR only", TextEncoding::utf8, LineEnd::cr},
        {"CR only, no final line end", TextEncoding::utf8, LineEnd::cr, false},
        {"UTF-8 with BOM, CRLF", TextEncoding::utf8_bom, LineEnd::crlf},
        {"UTF-16 LE with BOM, CRLF", TextEncoding::utf16le_bom, LineEnd::crlf},
        {"UTF-16 BE with BOM, CRLF", TextEncoding::utf16be_bom, LineEnd::crlf},
        {"UTF-16 LE with BOM, CR only", TextEncoding::utf16le_bom, LineEnd::cr},
        {"UTF-16 LE without BOM, CRLF", TextEncoding::utf16le, LineEnd::crlf},
    };
    // What the program must read after the edit: the same content with the changed key and the
    // added one, written plainly.
    std::vector<std::string> edited = kBase;
    edited[1] = "Safety_height=450";
    edited.push_back("Min_AGL_height=250");
    const fs::path reference = dir_.path() / "reference.ini";
    rg_test::write_file(reference, file_of(edited, {"", TextEncoding::utf8, LineEnd::lf}));
    const std::string wanted = program_reads(reference.string());
    const fs::path answers = dir_.path() / "answers.txt";
    rg_test::write_file(answers, "set Safety_height=450\nset Min_AGL_height=250\nsave\n");

    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const fs::path ini = dir_.path() / "pilot.ini";
        const std::string before = file_of(kBase, v);
        rg_test::write_file(ini, before);
        const std::string as_read = program_reads(ini.string());
        ASSERT_NE(as_read, wanted);
        std::string out;
        const int code = rg_test::run_program(
            {(fs::path(RG_BINARY_DIR) / "app" / "rangeguard-setup").string(), "-EN", "-F:" + ini.string(), "--answers",
             answers.string()},
            &out);
        const std::string log = rg_test::read_file(dir_.path() / "Setup_Logfile.txt");
        EXPECT_EQ(code, 1 | 2 | 4) << out << log;
        EXPECT_NE(log.find("saved"), std::string::npos) << log;
        // The program reads what the pilot asked, and every other value as before.
        EXPECT_EQ(program_reads(ini.string()), wanted);
        // The file in its own encoding and line ends; the lines not edited byte for byte.
        const std::string after = rg_test::read_file(ini);
        const SettingsText a = split_settings_text(before), b = split_settings_text(after);
        EXPECT_EQ(b.encoding, v.encoding);
        ASSERT_EQ(b.lines.size(), a.lines.size() + 1) << ::testing::PrintToString(after);
        for (std::size_t i = 0; i < a.lines.size(); ++i) {
            if (i == 1) {
                EXPECT_EQ(b.lines[i].text, "Safety_height=450");
                EXPECT_EQ(b.lines[i].end, v.end);
            } else if (i + 1 < a.lines.size()) {
                EXPECT_EQ(b.lines[i].raw, a.lines[i].raw) << i;
            } else {
                EXPECT_EQ(b.lines[i].text, a.lines[i].text);  // the last line gets its end when one follows
                EXPECT_EQ(b.lines[i].end, v.end);
            }
        }
        EXPECT_EQ(b.lines.back().text, "Min_AGL_height=250");
        EXPECT_EQ(b.lines.back().end, v.end);
        // The file as it was is the backup the log names (the earlier variants' backups are kept).
        const std::string said = "the earlier file kept as ";
        const std::size_t at = log.find(said);
        ASSERT_NE(at, std::string::npos) << log;
        const std::string bak = log.substr(at + said.size(), log.find('\n', at) - at - said.size());
        EXPECT_EQ(bak.substr(0, ini.string().size() + 4), ini.string() + ".bak");
        EXPECT_EQ(rg_test::read_file(bak), before);
    }
}

}  // namespace
