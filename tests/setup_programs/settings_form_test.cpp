// The settings editor's contents: its fields come from the reader's key table, values are checked
// as the reader checks them, and saving changes only the edited lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "foundation/units.hpp"
#include "settings/read_local.hpp"
#include "setup_programs/settings_form.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using setup::Field;
using setup::Form;
using setup::SettingsDoc;

namespace {

class SettingsFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shared_state();
        init_units();
        init_local_settings();
        verdbg00.qdis_wrn = true;
    }
    void TearDown() override { reset_shared_state(); }

    static std::string template_text() {
        return rg_test::read_file(fs::path(RG_SOURCE_DIR) / "app" / "Rangeguard_default.ini");
    }
    static std::string set(SettingsDoc& doc, const std::string& label, const std::string& value) {
        const int i = doc.find_label(label);
        EXPECT_GE(i, 0) << label;
        if (i < 0) return "?";
        doc.fields()[i].value = value;
        return doc.problem(doc.fields()[i], false);
    }
};

TEST_F(SettingsFormTest, EveryKeyOfTheReaderIsAFieldAndNothingElse) {
    std::vector<std::string_view> reader = settings_read_keys();
    std::vector<std::string_view> described = setup::described_keys();
    std::set<std::string_view> a(reader.begin(), reader.end()), b(described.begin(), described.end());
    EXPECT_EQ(a, b) << "the editor's key descriptions and the reader's key table differ";
    EXPECT_EQ(described.size(), b.size()) << "a key described twice";

    SettingsDoc doc;
    doc.load_text(template_text());
    // One field per key, ten for CupFile.
    EXPECT_EQ(doc.fields().size(), reader.size() + setup::kMaxCup - 1);
    std::size_t k = 0;
    for (std::string_view key : reader) {
        ASSERT_LT(k, doc.fields().size());
        EXPECT_EQ(doc.fields()[k].key, key);
        k += key == "CupFile" ? setup::kMaxCup : 1;
    }
    // The template's values are shown as the file holds them and none is flagged.
    EXPECT_EQ(doc.fields()[doc.find("Ground_clearance")].value, "150m");
    EXPECT_EQ(doc.fields()[doc.find("Key Zoom In")].value, "\"5\"");
    EXPECT_TRUE(doc.flagged_at_load().empty());
    EXPECT_FALSE(doc.changed());
    EXPECT_EQ(doc.exit_code(), 0);
    EXPECT_EQ(doc.text(), template_text());
    // The comment right above a key explains it.
    EXPECT_EQ(doc.fields()[doc.find("Time_step")].note, "Seconds between two checked fixes");
}

// A value the reader would refuse cannot be saved; anything the reader takes can.
TEST_F(SettingsFormTest, ValuesAreCheckedAsTheReaderChecksThem) {
    SettingsDoc doc;
    doc.load_text(template_text());
    struct Case {
        const char* key;
        std::string value;
        bool savable;
    };
    const Case cases[] = {
        {"Time_step", "30", true},
        {"Time_step", "abc", false},          // not a number
        {"Time_step", "900", true},           // clamped by the reader, not refused
        {"Safety_height", "300ft", true},
        {"Safety_height", "m300", false},     // a unit word without a number
        {"Max_Reachable_Area_Size", "km", false},
        {"Max_Reachable_Area_Size", "100.62 km", true},
        {"Transition_Speed", "kt", false},
        {"Window Size", "800x", false},       // the second number cannot be read
        {"Window Size", "FULL", true},
        {"Window Position", "AUTO", true},
        {"Show_paths", "True", false},        // never stops the reader, but is read as 0: refused
        {"Show_paths", "Y", true},
        {"Task_line_color", "orange", false}, // the reader makes it grey: refused
        {"Task_line_color", "#FF8000", true},
        {"Key Help", "CTRL+\"h\"", true},
        {"Time_step", "", false},             // the running program would keep its value: refused
        {"AirspaceFile", "", true},           // a file name may be emptied
        {"TrnFile", std::string(250, 'a'), true},   // a long path: the reader takes lines of settings_line_max
        {"TrnFile", std::string(settings_line_max, 'a'), false},  // the line would pass the reader's limit
        {"TrnFile", "/maps/alps.trn", true},
    };
    for (const Case& c : cases) {
        const std::string why = set(doc, c.key, c.value);
        EXPECT_EQ(why.empty(), c.savable) << c.key << "=" << c.value << " : " << why;
    }
    EXPECT_FALSE(doc.invalid(false).empty());
}

TEST_F(SettingsFormTest, AnUnreadableLineIsFlaggedAndNothingElseIsLost) {
    const std::string text =
        "# my settings\r\nUnits=Metric\r\nTime_step=abc\r\nMy own key=kept\r\n  # indented\r\nSafety_height=250m\r\n";
    SettingsDoc doc;
    doc.load_text(text);
    ASSERT_EQ(doc.flagged_at_load().size(), 1u);
    const Field& f = doc.fields()[doc.flagged_at_load()[0]];
    EXPECT_EQ(f.key, "Time_step");
    EXPECT_EQ(f.line, 2);  // third line
    EXPECT_EQ(f.value, "abc");
    EXPECT_EQ(doc.fields()[doc.find("Safety_height")].value, "250m");
    EXPECT_EQ(doc.text(), text) << "an untouched document writes back every byte";
    // Fixing the value changes that line alone.
    EXPECT_EQ(set(doc, "Time_step", "25"), "");
    EXPECT_EQ(doc.text(),
              "# my settings\r\nUnits=Metric\r\nTime_step=25\r\nMy own key=kept\r\n  # indented\r\nSafety_height=250m\r\n");
    EXPECT_TRUE(doc.invalid(false).empty());
}

// The exit code: 1 for a change, +2 when the check's results are stale, +4 when a shown reach area
// must be computed again.
TEST_F(SettingsFormTest, ExitCodeCarriesTheEffectsOfTheEditedKeys) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> edits;
        int code;
    };
    const Case cases[] = {
        {{}, 0},
        {{{"Show_paths", "1"}}, 1},
        {{{"Time_step", "30"}}, 1 | 2},
        {{{"Max_Grid_size", "2"}}, 1 | 4},
        {{{"Working_L/D", "25"}}, 1 | 2 | 4},
        {{{"Time_step", "30"}, {"Max_passes", "2"}}, 1 | 2 | 4},
        {{{"Time_step", "20"}}, 0},  // the value it had: no change
    };
    for (const Case& c : cases) {
        SettingsDoc doc;
        doc.load_text(template_text());
        for (auto [k, v] : c.edits) set(doc, k, v);
        EXPECT_EQ(doc.exit_code(), c.code) << (c.edits.empty() ? "" : c.edits[0].first);
    }
}

TEST_F(SettingsFormTest, CupLinesDuplicatesAndMissingKeys) {
    const std::string text = "CupFile=a.cup\nTime_step=10\nTime_step=15\nCupFile=b.cup\n# end\n";
    SettingsDoc doc;
    doc.load_text(text);
    EXPECT_EQ(doc.fields()[doc.find("CupFile", 1)].value, "a.cup");
    EXPECT_EQ(doc.fields()[doc.find("CupFile", 2)].value, "b.cup");
    EXPECT_EQ(doc.fields()[doc.find("CupFile", 3)].line, -1);
    // The last line of a key is the one in force, and the one edited.
    EXPECT_EQ(doc.fields()[doc.find("Time_step")].value, "15");
    set(doc, "Time_step", "12");
    // A third CupFile goes after the last one; a key the file lacks goes at the end.
    set(doc, "CupFile#3", "c.cup");
    set(doc, "Safety_height", "200m");
    EXPECT_EQ(doc.text(),
              "CupFile=a.cup\nTime_step=10\nTime_step=12\nCupFile=b.cup\nCupFile=c.cup\n# end\nSafety_height=200m\n");
    EXPECT_EQ(doc.find_label("CupFile#x"), -1);
    EXPECT_EQ(doc.find_label("CupFile#11"), -1);
}

TEST_F(SettingsFormTest, ByteOrderMarkAndMissingFinalLineEndAreKept) {
    SettingsDoc doc;
    doc.load_text("\xEF\xBB\xBFTime_step=10\r\nShow_paths=0");
    set(doc, "Show_paths", "1");
    EXPECT_EQ(doc.text(), "\xEF\xBB\xBFTime_step=10\r\nShow_paths=1");
    set(doc, "Safety_height", "200m");
    EXPECT_EQ(doc.text(), "\xEF\xBB\xBFTime_step=10\r\nShow_paths=1\r\nSafety_height=200m\r\n");
}

TEST_F(SettingsFormTest, SaveReplacesTheFileAndKeepsTheOldOneAsBak) {
    rg_test::TempDir dir;
    const std::string path = (dir / "s.ini").string();
    rg_test::write_file(path, "Time_step=10\n");
    SettingsDoc doc;
    std::string err;
    ASSERT_TRUE(doc.load(path, err)) << err;
    set(doc, "Time_step", "30");
    ASSERT_TRUE(doc.save(path, err)) << err;
    EXPECT_EQ(rg_test::read_file(path), "Time_step=30\n");
    EXPECT_EQ(rg_test::read_file(path + ".bak"), "Time_step=10\n");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    // A folder that does not exist: nothing written, the reason given.
    EXPECT_FALSE(doc.save((dir / "no" / "s.ini").string(), err));
    EXPECT_NE(err.find("cannot be written"), std::string::npos);
    EXPECT_FALSE(doc.load((dir / "none.ini").string(), err));
}

// Another program writes the file while it is open in the editor: the save replaces neither version
// without a word. The other version stays in place, this one is written beside it, and the error says
// both; a save after one of its own (the file as this editor left it) replaces it as usual.
TEST_F(SettingsFormTest, ASaveNeverReplacesAFileThatChangedSinceItWasRead) {
    rg_test::TempDir dir;
    const std::string path = (dir / "s.ini").string();
    rg_test::write_file(path, "Time_step=10\n");
    SettingsDoc doc;
    std::string err;
    ASSERT_TRUE(doc.load(path, err)) << err;
    set(doc, "Time_step", "30");
    ASSERT_TRUE(doc.save(path, err)) << err;
    set(doc, "Time_step", "40");
    ASSERT_TRUE(doc.save(path, err)) << err;
    EXPECT_EQ(rg_test::read_file(path), "Time_step=40\n");
    // Now another program writes it.
    rg_test::write_file(path, "Time_step=10\nSafety_height=250m\n");
    set(doc, "Time_step", "50");
    EXPECT_FALSE(doc.save(path, err));
    EXPECT_NE(err.find("changed since it was opened"), std::string::npos) << err;
    EXPECT_NE(err.find(path + ".mine"), std::string::npos) << err;
    EXPECT_EQ(rg_test::read_file(path), "Time_step=10\nSafety_height=250m\n");
    EXPECT_EQ(rg_test::read_file(path + ".mine"), "Time_step=50\n");
    // The backup holds the file as it was before this run's first save: the original.
    EXPECT_EQ(rg_test::read_file(path + ".bak"), "Time_step=10\n");
    EXPECT_FALSE(fs::exists(path + ".bak_2"));
    // Refused again: the next free name.
    EXPECT_FALSE(doc.save(path, err));
    EXPECT_EQ(rg_test::read_file(path + ".mine_2"), "Time_step=50\n");
}

TEST_F(SettingsFormTest, UnitHintsFollowTheUnitSystem) {
    EXPECT_NE(setup::form_hint(Form::altitude, "Metric", false).find("bare: m)"), std::string::npos);
    EXPECT_NE(setup::form_hint(Form::altitude, "Imperial", false).find("bare: ft)"), std::string::npos);
    EXPECT_NE(setup::form_hint(Form::distance, "Imperial", false).find("bare: nm)"), std::string::npos);
    EXPECT_NE(setup::form_hint(Form::distance, "Australian", false).find("bare: m)"), std::string::npos);
    EXPECT_NE(setup::form_hint(Form::speed, "Australian", true).find("sans unité : kt)"), std::string::npos);
    EXPECT_NE(setup::form_hint(Form::speed, "imp", false).find("bare: km/h)"), std::string::npos);  // case counts
}

}  // namespace
