// Reading settings files as they come from users: encodings and line ends of Windows editors, things
// that are no regular file, unreadable files, unit words in any case, sizes beyond memory and web
// addresses that name no file.
#include "settings/settings_file.hpp"

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/logfile.hpp"
#include "foundation/units.hpp"
#include "settings/read_local.hpp"
#include "settings/update_webfile.hpp"
#include "settings/web_config.hpp"
#include "settings_fixture.hpp"
#include "shared/shared_state.hpp"

namespace fs = std::filesystem;

namespace {

// The text as UTF-16 with its byte-order mark (ASCII and Latin-1 letters only).
std::string utf16(const std::string& latin1, bool big_endian) {
    std::string out = big_endian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
    for (char c : latin1) {
        const char hi = 0, lo = c;
        out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

class SettingsFile : public SettingsTest {
protected:
    SettingsRead read(const std::string& text) { return read_settings(put("t.ini", text)); }
};

TEST_F(SettingsFile, EncodingsAndLineEndsOfWindowsEditors) {
    const std::string body = "Version_Number=4120\nTime_step=35\nUnits=Imperial\nGround_clearance=500\n";
    auto with_ends = [&](const std::string& end) {
        std::string s;
        for (char c : body) s += c == '\n' ? end : std::string(1, c);
        return s;
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"LF", body},
        {"CRLF", with_ends("\r\n")},
        {"CR only", with_ends("\r")},
        {"UTF-8 mark, CR only", "\xEF\xBB\xBF" + with_ends("\r")},
        {"UTF-16 little-endian, CRLF", utf16(with_ends("\r\n"), false)},
        {"UTF-16 big-endian, CRLF", utf16(with_ends("\r\n"), true)},
        {"UTF-16 little-endian, CR only", utf16(with_ends("\r"), false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init_local_settings();
        init_units();
        cmndta001.nauto_upd = 0;
        const SettingsRead info = read(c.bytes);
        EXPECT_EQ(info.result, 1);
        EXPECT_EQ(info.nkeys, 4);
        EXPECT_EQ(rguard00.nvers_f, 4120);
        EXPECT_FLOAT_EQ(loca00.dt_chk, 35.0f);
        EXPECT_FLOAT_EQ(loca00.sfty_g, 500 * 0.3048f);  // a bare 500 in the imperial system: feet
    }
}

TEST_F(SettingsFile, Utf16PathsBecomeUtf8) {
    read(utf16("LK8000_Map_Path=/home/h\xE9l\xE8ne/maps\r\n", false));
    EXPECT_EQ(rguard01.lk8000_map_path, "/home/h\xC3\xA9l\xC3\xA8ne/maps");
}

TEST_F(SettingsFile, NothingButRegularFilesIsRead) {
    // A folder, a FIFO with no writer (would block a plain open for ever) and endless devices.
    fs::create_directories(work() / "folder.ini");
    const rg_test::NotRegularFiles special = rg_test::not_regular_files(work() / "fifo.ini");
    struct Case {
        std::string path;
        int err;
        const char* why;
    };
    const char* const not_regular = "it is not a regular file (a FIFO, a device or a socket)";
    std::vector<Case> cases = {{(work() / "folder.ini").string(), EISDIR, "it is a folder, not a file"}};
    for (const std::string& p : special.all()) cases.push_back({p, EINVAL, not_regular});
#ifndef _WIN32
    cases.push_back({"/dev/urandom", EINVAL, not_regular});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        boxes_.requests.clear();
        const SettingsRead info = read_settings(c.path);
        EXPECT_EQ(info.result, 0);
        EXPECT_TRUE(info.exists);
        EXPECT_EQ(info.error, c.err);
        EXPECT_EQ(info.nkeys, 0);
        ASSERT_EQ(boxes_.requests.size(), 1u);
        EXPECT_EQ(boxes_.requests[0].icon, "error");
        EXPECT_NE(box_texts().find(" Error opening: " + std::string(c.why)), std::string::npos) << box_texts();
        EXPECT_FLOAT_EQ(loca00.dt_chk, 20.0f);  // start-up values stay
    }
    // Too large to be a settings file: refused before anything is read.
    const std::string big = put("big.ini", "");
    fs::resize_file(big, std::uintmax_t(settings_file_max_bytes) + 1);
    std::string bytes;
    EXPECT_EQ(read_regular_file(big, settings_file_max_bytes, bytes), EFBIG);
    EXPECT_TRUE(bytes.empty());
    // A missing file is no error: nothing read, no box.
    boxes_.requests.clear();
    const SettingsRead info = read_settings((work() / "none.ini").string());
    EXPECT_EQ(info.result, 1);
    EXPECT_FALSE(info.exists);
    EXPECT_TRUE(boxes_.requests.empty());
}

TEST_F(SettingsFile, FileWithoutReadPermissionGetsAnErrorBox) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits and users (chmod, setuid): none on Windows";
#else
    const std::string path = put("secret.ini", "Time_step=35\n");
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    // The reading runs as a user who may not read the file (also when the tests run as root).
    const int r = rg_test::as_unprivileged_user([&] {
        const SettingsRead info = read_settings(path);
        const int32_t res = info.result;
        if (res != 0 || info.error != EACCES || !info.exists) return 1;
        if (boxes_.requests.size() != 1 || boxes_.requests[0].icon != "error") return 2;
        if (boxes_.requests[0].text.find("Error opening: permission denied") == std::string::npos) return 3;
        return loca00.dt_chk == 20.0f ? 0 : 4;
    });
    EXPECT_EQ(r, 0);
#endif
}

TEST_F(SettingsFile, UnitWordsInAnyCaseAndUnreadableUnits) {
    // "NM" is how the writer labels nautical miles: read back whatever the unit system in force.
    read("Units=\nAirspace_info_distance=80 NM\nAirspace_Margin=20 NM\nMax_Reachable_Area_Size=30 NM\n"
         "Ground_clearance=500 FT\nTransition_Speed=50 KT\n");
    EXPECT_NEAR(as0002.as_near_lis_dist, 80 * 1852.0f, 0.5f);
    EXPECT_EQ(rguard00.maxtaskmargin, 37);  // 20 x 1852 m = 37.04 km, whole kilometres
    // 30 NM = 55560 m: n = floor(55560 / 2 / 90) + 1 = 309, raised to 312; 2n + 1.
    EXPECT_EQ(rguard00.nrcdim0, 625);
    EXPECT_NEAR(loca00.sfty_g, 152.4f, 1e-3f);
    EXPECT_NEAR(loca00.vtrans, 50 * 1.852f / 3.6f, 1e-4f);
    // A unit that cannot be read skips its line with the log line, like any unreadable value.
    init_local_settings();
    EXPECT_EQ(read("Airspace_info_distance=80 miles\nGround_clearance=500 yards\nTime_step=35\n").result, 0);
    EXPECT_FLOAT_EQ(as0002.as_near_lis_dist, 10000.0f);
    EXPECT_FLOAT_EQ(loca00.sfty_g, 150.0f);
    EXPECT_FLOAT_EQ(loca00.dt_chk, 35.0f);
    const std::string log = log_text();
    EXPECT_NE(log.find(kLogBannerWarning), std::string::npos);
    EXPECT_NE(log.find("line 1: value cannot be read, line ignored: Airspace_info_distance=80 miles"),
              std::string::npos) << log;
    EXPECT_NE(log.find("line 2: value cannot be read, line ignored: Ground_clearance=500 yards"), std::string::npos);
}

TEST_F(SettingsFile, ReachAreaIsBoundedByMemory) {
    struct Case {
        const char* value;
        int32_t nrcdim0;
        bool warned;
    };
    // n = floor(d / 2 / 90) + 1 raised to a multiple of 4, nrcdim0 = 2n + 1, n at most 4000.
    const Case cases[] = {
        {"100.62 km", 1121, false},   // 558 + 1 = 559 -> 560
        {"719.82 km", 8001, false},   // 3999 + 1 = 4000: the largest grid
        {"720 km", 8001, true},       // 4000 + 1 -> 4004: cut to 4000
        {"100000 km", 8001, true},    // 1 111 113 cells per side asked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        set_log_file_name((dir_.path() / (std::string("reach") + c.value + ".log")).string());
        read(std::string("Max_Reachable_Area_Size=") + c.value + "\n");
        EXPECT_EQ(rguard00.nrcdim0, c.nrcdim0);
        const std::string log = rg_test::read_file(dir_.path() / (std::string("reach") + c.value + ".log"));
        const std::string warning = std::string(kLogBannerWarning) + "\nMax_Reachable_Area_Size " + c.value +
                                    ": too large for memory, cut to 719 km";
        EXPECT_EQ(log.find(warning) != std::string::npos, c.warned) << log;
    }
}

TEST_F(SettingsFile, WebAddressWithoutAFileNameIsIgnored) {
    put("fields.cup", "x");
    // At start-up the built-in address is the only entry; an earlier reading left this airspace file.
    as000c.aspfile = "Airspace/france.txt";
    rguard01.aspurl = "https://air.example.net/france.txt";
    read("CupFile=fields.cup\nCupFile=https://fields.example.net/dir/\nAirspaceFile=https://air.example.net/x/\n");
    ASSERT_EQ(loca00.nbcup, 1);
    EXPECT_EQ(rguard01.cupfile(1), "fields.cup");
    EXPECT_EQ(as000c.aspfile, "Airspace/france.txt");
    EXPECT_EQ(rguard01.aspurl, "https://air.example.net/france.txt");
    const std::string boxes = box_texts();
    EXPECT_NE(boxes.find("The web address names no file and is ignored:\nhttps:"), std::string::npos) << boxes;
    EXPECT_NE(boxes.find("fields.example.net"), std::string::npos);
    EXPECT_NE(boxes.find("air.example.net"), std::string::npos);
}

TEST_F(SettingsFile, RecognisedKeysAreCounted) {
    EXPECT_EQ(read("\x89PNG\r\n\x1A\n binary junk = 1\nnot a key=2\n# Time_step=3\n").nkeys, 0);
    EXPECT_EQ(read("Key Help=\nTime_step=\nWhatever=1\n").nkeys, 2);  // known keys count even with an empty value
}

TEST_F(SettingsFile, FoldersInPlaceOfSmallFilesAreNoFiles) {
    // Each of these once aborted the program with an uncaught stream exception.
    fs::create_directories(prog() + "Rangeguard_web.cfg");
    rg_test::ScopedEnv cup("RANGEGUARD_DEFAULT_CUP_URL", nullptr);
    EXPECT_EQ(web_config_value("Default_Cup_Url"), "");
    fs::create_directories(prog() + "guide.cup__LAST_CHECK.txt");  // beside the copy, in the downloads folder
    cmndta001.nauto_upd = 5;
    EXPECT_NO_THROW(update_webfile("http://127.0.0.1:9/guide.cup", " ", ".CUP file", "guide.cup", false, true));
    std::string head;
    EXPECT_EQ(read_file_head(work().string(), 64, head), EISDIR);
}

}  // namespace
