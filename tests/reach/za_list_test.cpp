// The landing-area list: matching of list lines against field names, applying a list file to the
// field and class flags, writing and loading a list through the dialogs, and the window's flag
// setters; and the list named in the settings applied by the load road itself.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/reader_env.hpp"
#include "foundation/platform/dialogs.hpp"
#include "mapwindow/landing_list.hpp"
#include "reach/za_list.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;

struct Field {
    std::string name;
    int dif;
    bool sel;
};

class ZaList : public ::testing::Test {
protected:
    void SetUp() override {
        cmndta000.app_name = "Rangeguard";
        cmndta000.app_path = env.path("").string();
    }
    // Fills the table; every class on.
    void table(const std::vector<Field>& fs) {
        lz0000.nb_lnd = int32_t(fs.size());
        for (std::size_t i = 0; i < fs.size(); ++i) {
            airport& a = lz0000.apt(int32_t(i) + 1);
            a.nam = fs[i].name;
            a.dif = fs[i].dif;
            a.sel = fs[i].sel;
        }
        for (int k = 0; k <= 4; ++k) lz0000.quse(k) = true;
    }
    std::vector<int> sel() const {
        std::vector<int> s;
        for (int i = 1; i <= lz0000.nb_lnd; ++i) s.push_back(lz0000.apt(i).sel ? 1 : 0);
        return s;
    }
    std::vector<int> use() const {
        std::vector<int> u;
        for (int k = 0; k <= 4; ++k) u.push_back(lz0000.quse(k) ? 1 : 0);
        return u;
    }
    std::string list(const std::string& name, const std::string& text) {
        rg_test::write_file(env.path(name), text);
        return env.path(name).string();
    }
    static DialogAnswer chosen(const std::string& path) { return DialogAnswer{true, path, 1}; }
    // The list applied to the table of the record, which takes the result, as the window applies one.
    static ZaListRead apply(const std::string& path, const std::vector<std::string>* known = nullptr) {
        Fields f = fields_of(lz0000);
        const ZaListRead r = apply_za_list(path, f, known);
        lz0000 = f;
        return r;
    }

    rg_test::ReaderEnv env;
    RecordingDialogBackend dialogs;
    ScopedDialogBackend dialogs_scope{&dialogs};
};

TEST(ZaListMatch, LinesAgainstNames) {
    const std::string name36(36, 'N');
    struct Case {
        const char* what;
        std::string line, name;
        bool match;
    } cases[] = {
        {"same text", "Les Eyzies", "Les Eyzies", true},
        {"case counts", "Les Eyzies", "LES EYZIES", false},
        {"a leading blank of the name counts", "Les Eyzies", " Les Eyzies", false},
        {"a leading blank of the line counts", " Les Eyzies", "Les Eyzies", false},
        {"inner blanks count", "Les  Eyzies", "Les Eyzies", false},
        {"trailing blanks of the line", "Les Eyzies     ", "Les Eyzies", true},
        {"trailing blanks of the name", "Les Eyzies", "Les Eyzies   ", true},
        {"a Windows line end", "Les Eyzies\r", "Les Eyzies", true},
        {"a prefix is not the name", "Les", "Les Eyzies", false},
        {"a full 36-character name", name36, name36, true},
        {"a line longer than a name", name36 + "X", name36 + "X", false},
        {"only 120 characters are read", "Field" + std::string(200, ' ') + "junk", "Field", true},
        {"a blank line names a blank name only", "", "Field", false},
    };
    for (const Case& c : cases) EXPECT_EQ(za_list_line_matches(c.line, c.name), c.match) << c.what;
}

TEST_F(ZaList, ListDecidesFieldsAndClasses) {
    table({{"Les Eyzies", 2, false},
           {"LES EYZIES", 2, true},
           {" Les Eyzies", 2, true},
           {"Sarlat", 2, true},
           {"Twin", 1, false},
           {"Twin", 1, false},
           {"Other", 3, true}});
    // Trailing blanks, a Windows line end, an unknown name and a duplicate name.
    ASSERT_TRUE(apply(list("l.txt", "Les Eyzies   \r\nTwin\nNowhere\n")).read);
    EXPECT_EQ(sel(), (std::vector<int>{1, 0, 0, 0, 1, 1, 0}));
    EXPECT_EQ(use(), (std::vector<int>{0, 1, 1, 0, 0}));  // classes of the listed fields only

    // A list of class-2 fields only; then class 3 switched on selects every field of class 3.
    table({{"A", 2, false}, {"B", 3, false}, {"C", 2, false}, {"D", 3, false}});
    ASSERT_TRUE(apply(list("two.txt", "A\nC")).read);  // last line without its line feed
    EXPECT_EQ(use(), (std::vector<int>{0, 0, 1, 0, 0}));
    EXPECT_EQ(sel(), (std::vector<int>{1, 0, 1, 0}));
    set_use(3, 7);
    EXPECT_EQ(use(), (std::vector<int>{0, 0, 1, 1, 0}));
    EXPECT_EQ(sel(), (std::vector<int>{1, 1, 1, 1}));
    set_use(2, 0);
    EXPECT_EQ(sel(), (std::vector<int>{0, 1, 0, 1}));

    // An empty list deselects everything and turns every class off.
    ASSERT_TRUE(apply(list("empty.txt", "")).read);
    EXPECT_EQ(sel(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(use(), (std::vector<int>{0, 0, 0, 0, 0}));
}

// A list gives back its names that name no field (of the table, or of the names known), once each in
// its order, and the count of fields it selects; a byte-order mark before the first name is no part
// of it.
TEST_F(ZaList, NamesNamingNoFieldAreGivenBack) {
    table({{"Alpha", 0, false}, {"Beta", 1, false}, {"Twin", 2, false}, {"Twin", 2, false}});
    ZaListRead r = apply(list("bom.txt", "\xEF\xBB\xBF" "Alpha\r\nBetta\n\nTwin\nGamma\nBetta\n" +
                                                   std::string(40, 'L') + "\n"));
    ASSERT_TRUE(r.read);
    EXPECT_EQ(sel(), (std::vector<int>{1, 0, 1, 1}));
    EXPECT_EQ(r.selected, 3);
    EXPECT_EQ(r.unmatched, (std::vector<std::string>{"Betta", "Gamma", std::string(40, 'L')}));
    // Names known beyond the table (fields far from the flight) name something.
    const std::vector<std::string> known = {"Gamma", "Delta"};
    r = apply(list("far.txt", "Gamma\nDelta\nEpsilon\n"), &known);
    EXPECT_EQ(r.selected, 0);
    EXPECT_EQ(r.unmatched, (std::vector<std::string>{"Epsilon"}));
    EXPECT_EQ(sel(), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(ZaList, UnreadableListChangesNothing) {
    table({{"A", 2, true}, {"B", 3, false}});
    fs::create_directory(env.path("folder.txt"));
    for (const std::string& p : {env.path("missing.txt").string(), env.path("folder.txt").string(), std::string()}) {
        const ZaListRead r = apply(p);
        EXPECT_FALSE(r.read) << p;
        EXPECT_FALSE(r.why.empty()) << p;
        EXPECT_EQ(sel(), (std::vector<int>{1, 0})) << p;
        EXPECT_EQ(use(), (std::vector<int>{1, 1, 1, 1, 1})) << p;
    }
}

TEST_F(ZaList, MalformedInputStaysInsideTheTables) {
    // A table count beyond the table, classes outside 0..4, and a list of binary bytes and long lines.
    table({{"A", 9, false}, {"B", -3, false}});
    lz0000.nb_lnd = 5000;
    lz0000.apt(maxlnd).nam = "Last";
    std::string junk(70000, 'x');
    junk += "\nA\n";
    junk += std::string("\0\xff\n\n\nB\n", 7);
    ASSERT_TRUE(apply(list("junk.txt", junk + "Last\n")).read);
    EXPECT_TRUE(lz0000.apt(1).sel);
    EXPECT_TRUE(lz0000.apt(2).sel);
    EXPECT_TRUE(lz0000.apt(maxlnd).sel);
    EXPECT_EQ(use(), (std::vector<int>{1, 0, 0, 0, 1}));  // out-of-range classes counted at the ends

    std::vector<int> atmp(maxlnd + 1, -1), itmp(6, -1);
    get_use(atmp.data(), itmp.data());
    EXPECT_EQ(atmp[maxlnd], -1);  // nothing past the table
    EXPECT_EQ(itmp[5], -1);
    set_use(5, 1);
    set_use(-1, 1);
    set_apt_sel(-1, 1);
    set_apt_sel(maxlnd, 1);
    EXPECT_EQ(use(), (std::vector<int>{1, 0, 0, 0, 1}));
}

TEST_F(ZaList, WindowSetters) {
    table({{"First", 0, false}, {"Second", 4, true}});
    lz0000.quse(1) = false;
    set_apt_sel(0, 5);  // window number 0 is the table's first field
    std::vector<int> atmp(2, -1), itmp(5, -1);
    get_use(atmp.data(), itmp.data());
    EXPECT_EQ(atmp, (std::vector<int>{1, 1}));
    EXPECT_EQ(itmp, (std::vector<int>{1, 0, 1, 1, 1}));
    set_apt_sel(1, 0);
    get_use(atmp.data(), nullptr);
    EXPECT_EQ(atmp, (std::vector<int>{1, 0}));
}

TEST_F(ZaList, SaveNames) {
    const std::pair<const char*, const char*> cases[] = {{"fields", "fields.txt"},
                                                         {"fields.TXT", "fields.TXT.txt"},
                                                         {"fields.txt", "fields.txt"},
                                                         {"fields.txt  ", "fields.txt"},
                                                         {"a.txt.bak", "a.txt.bak.txt"}};
    for (const auto& [given, expected] : cases) EXPECT_EQ(za_list_file_name(given), expected) << given;
}

TEST_F(ZaList, WriteAndLoadAgainThroughTheDialogs) {
    table({{"  Lead blanks", 0, true}, {"Mid", 1, false}, {"Pad   ", 2, true}, {"Four", 4, true}});
    dialogs.answers = {chosen(env.path("fields").string())};
    write_list();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].kind, DialogKind::save);
    EXPECT_EQ(dialogs.requests[0].title, "Rangeguard: LA list");
    EXPECT_EQ(dialogs.requests[0].patterns, (std::vector<std::string>{"*.txt"}));
    EXPECT_EQ(rguard01.listfile, env.path("fields.txt").string());
    EXPECT_EQ(rg_test::read_file(env.path("fields.txt")), "  Lead blanks\nPad\nFour\n");

    // Changed flags; loading the list gives the saved selection back, also in the window's copies.
    const std::vector<int> saved = sel();
    for (int i = 1; i <= 4; ++i) lz0000.apt(i).sel = !lz0000.apt(i).sel;
    rguard01.listfile.clear();
    cmndta001.qfr = true;
    dialogs.answers = {chosen(env.path("fields.txt").string())};
    std::vector<int> apt_s1(4, -1), uza(5, -1);
    read_za_list(1, apt_s1.data(), uza.data());
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_EQ(dialogs.requests[1].kind, DialogKind::open);
    EXPECT_EQ(dialogs.requests[1].title, "Rangeguard : Charger liste ZA");
    EXPECT_EQ(sel(), saved);
    EXPECT_EQ(apt_s1, saved);
    EXPECT_EQ(uza, (std::vector<int>{1, 0, 1, 0, 1}));
    EXPECT_EQ(rguard01.listfile, env.path("fields.txt").string());

    // Cancelled dialogs change nothing and write nothing.
    for (int i = 1; i <= 4; ++i) lz0000.apt(i).sel = false;
    dialogs.answers.clear();
    std::fill(apt_s1.begin(), apt_s1.end(), -1);
    read_za_list(1, apt_s1.data(), uza.data());
    write_list();
    EXPECT_EQ(sel(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(apt_s1, (std::vector<int>{-1, -1, -1, -1}));
    EXPECT_EQ(rguard01.listfile, env.path("fields.txt").string());
}

TEST_F(ZaList, UnwritableListWritesNothing) {
    table({{"A", 0, true}});
    const std::string target = env.path("no_such_folder/l.txt").string();
    dialogs.answers = {chosen(target)};
    write_list();
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(rguard01.listfile, target);  // the name is kept, as the settings would save it
}

TEST_F(ZaList, SettingsListOnTheLoadRoad) {
    table({{"A", 1, true}, {"B", 3, false}});
    // No list named: nothing changes, no dialog.
    rguard01.listfile = "";
    read_za_list(0);
    EXPECT_EQ(sel(), (std::vector<int>{1, 0}));
    // A list named in the settings is applied without any dialog, the arrays left alone.
    rguard01.listfile = list("batch.txt", "B\n");
    std::vector<int> apt_s1(2, -1), uza(5, -1);
    read_za_list(0, apt_s1.data(), uza.data());
    EXPECT_EQ(sel(), (std::vector<int>{0, 1}));
    EXPECT_EQ(use(), (std::vector<int>{0, 0, 0, 1, 0}));
    EXPECT_EQ(apt_s1, (std::vector<int>{-1, -1}));
    EXPECT_TRUE(dialogs.requests.empty());
    // A name in the program folder's form.
    list("inst.txt", "A\n");
    rguard01.listfile = "%INST%\\inst.txt";
    read_za_list(0);
    EXPECT_EQ(sel(), (std::vector<int>{1, 0}));
}

// The map window's entries are these routines (and not the window's stand-in defaults).
TEST_F(ZaList, WindowEntriesReachTheTable) {
    table({{"A", 0, false}, {"B", 1, true}, {"C", 1, true}});
    mw::set_apt_sel(0, 1);
    mw::set_use(1, 0);
    std::vector<int> atmp(3, -1), itmp(5, -1);
    mw::get_use(atmp.data(), itmp.data());
    EXPECT_EQ(atmp, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(itmp, (std::vector<int>{1, 0, 1, 1, 1}));
    dialogs.answers = {chosen(env.path("w").string())};
    mw::write_list();
    EXPECT_EQ(rg_test::read_file(env.path("w.txt")), "A\n");
    rg_test::write_file(env.path("c.txt"), "C\n");
    dialogs.answers = {chosen(env.path("c.txt").string())};
    mw::read_za_list(1, atmp.data(), itmp.data());
    EXPECT_EQ(atmp, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(itmp, (std::vector<int>{0, 1, 0, 0, 0}));
}

}  // namespace
