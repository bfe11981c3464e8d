// The registry read from a Wine prefix of our own: key and value names without regard to case,
// escaped and expandable values, missing keys and values.
#include <string>

#include <gtest/gtest.h>

#include "foundation/platform/platform_helpers.hpp"
#include "foundation/platform/registry.hpp"
#include "support/test_support.hpp"

using rg_test::ScopedEnv;
using rg_test::TempDir;

namespace {

// user.reg as Wine writes it.
const char* kUserReg =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
    "\n"
    "#arch=win64\n"
    "\n"
    "[Environment] 1700000000\n"
    "#time=1da0000000000\n"
    "\"RGTESTVAR\"=\"D:\\\\Vols\"\n"
    "\"TEMP\"=str(2):\"%USERPROFILE%\\\\AppData\\\\Local\\\\Temp\"\n"
    "\n"
    "[Software\\\\Classes\\\\.igc] 1700000000\n"
    "@=\"IGC file\"\n"
    "\n"
    "[Software\\\\Condor3] 1234567890\n"
    "#time=1d9f0a0b0c0d0e0\n"
    "\"InstallDir\"=\"C:\\\\Condor3\"\n"
    "\"LastPlayer\"=\"Ren\\xe9 M\\x00fcller\"\n"
    "\"Quote\"=\"say \\\"hi\\\"\"\n"
    "\"Count\"=dword:0000000a\n"
    "\n"
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\User Shell Folders] 1234567890\r\n"
    "\"Personal\"=str(2):\"%USERPROFILE%\\\\Documents\"\r\n"
    "\"My Music\"=hex(2):25,00,55,00,53,00,45,00,52,00,50,00,52,00,4f,00,46,00,49,00,4c,00,\\\r\n"
    "  45,00,25,00,5c,00,4d,00,75,00,73,00,69,00,63,00,00,00\r\n"
    "\"Unknown\"=str(2):\"%NOSUCHVAR_RG%\\\\x\"\r\n"
    "\"Env\"=str(2):\"%RGTESTVAR%\\\\Logs\"\r\n"
    "\"Lower\"=str(2):\"%temp%\"\r\n"
    "\n"
    "[Software\\\\Condor2] 1234567890\n"
    "\"InstallDir\"=\"C:\\\\Condor2\"\n";

// A throwaway Wine prefix for one test: a fresh folder holding user.reg, with WINEPREFIX pointing
// at it. Members are destroyed in reverse order, so the two environment guards go before the
// folder does; keep dir first.
struct Prefix {
    TempDir dir;
    ScopedEnv prefix{"WINEPREFIX", nullptr};
    ScopedEnv user{"USER", "ann"};
    explicit Prefix(const std::string& user_reg = kUserReg) {
        rg_test::write_file(dir / "user.reg", user_reg);
        ::setenv("WINEPREFIX", dir.path().c_str(), 1);
    }
};

struct Read {
    int status;
    std::string value;
    int len;
};

// The value starts as "junk", so an empty one after a failed read proves that RdUsrReg cleared it.
// len goes in as well as out: a negative one selects the classes tree, and a successful read
// replaces it with the size in bytes including the NUL.
Read read(std::string_view key, std::string_view name, int len = 0) {
    Read r{0, "junk", len};
    r.status = RdUsrReg(key, name, r.value, r.len);
    return r;
}

}  // namespace

TEST(Registry, ReadsValuesWhateverTheCaseOfKeysAndNames) {
    Prefix p;
    // The same key with a trailing backslash, with none, with a doubled separator, and with a
    // leading one.
    for (const char* key : {"SOFTWARE\\Condor3\\", "Software\\Condor3", "software\\\\condor3", "\\SOFTWARE\\CONDOR3"}) {
        const Read r = read(key, "InstallDir");
        EXPECT_EQ(r.status, 0) << key;
        EXPECT_EQ(r.value, "C:\\Condor3");
        EXPECT_EQ(r.len, 11);  // bytes with the terminating NUL
    }
    EXPECT_EQ(read("SOFTWARE\\Condor3\\", "installdir").value, "C:\\Condor3");
    // Both keys hold an InstallDir, so this fails if the lookup takes the first value of that name
    // without regard to its key.
    EXPECT_EQ(read("SOFTWARE\\Condor2\\", "InstallDir").value, "C:\\Condor2");
}

TEST(Registry, UnescapesTextsAndGivesUtf8) {
    Prefix p;
    // The file spells the two accented letters as \xe9 and \x00fc, so escapes of two and of four
    // digits must both be read.
    EXPECT_EQ(read("SOFTWARE\\Condor3\\", "LastPlayer").value, "René Müller");
    EXPECT_EQ(read("SOFTWARE\\Condor3\\", "LastPlayer").len, 14);  // 13 bytes of UTF-8 and the NUL
    EXPECT_EQ(read("SOFTWARE\\Condor3\\", "Quote").value, "say \"hi\"");
}

TEST(Registry, ExpandsVariablesOfExpandableValues) {
    Prefix p;
    const char* shell = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders\\";
    // This section's lines end in CR LF; a carriage return left on the line would break the match.
    EXPECT_EQ(read(shell, "Personal").value, "C:\\users\\ann\\Documents");
    // The bytes run over two lines of the file, joined by the backslash that ends the first.
    EXPECT_EQ(read(shell, "My Music").value, "C:\\users\\ann\\Music");  // hex(2): UTF-16LE bytes
    EXPECT_EQ(read(shell, "Unknown").value, "%NOSUCHVAR_RG%\\x");       // unknown: left as written
    EXPECT_EQ(read(shell, "Env").value, "D:\\Vols\\Logs");               // from the prefix's [Environment]
    // Two expansions in a row: %temp% finds TEMP in [Environment] despite its case, and that value
    // itself begins with %USERPROFILE%.
    EXPECT_EQ(read(shell, "Lower").value, "C:\\users\\ann\\AppData\\Local\\Temp");
    std::string raw;
    // With false as the last argument the variables stay as written.
    EXPECT_EQ(read_wine_reg_value(p.dir.path().string() + "/user.reg", shell, "Personal", raw, false), 0);
    EXPECT_EQ(raw, "%USERPROFILE%\\Documents");
}

TEST(Registry, MissingKeyOrValueFailsWithABlankValue) {
    Prefix p;
    struct Case {
        const char* key;
        const char* name;
        int status;
    };
    // Count exists but is a dword, not a text, hence a status of its own instead of kRegNotFound.
    const Case cases[] = {
        {"SOFTWARE\\Condor4\\", "InstallDir", kRegNotFound},
        {"SOFTWARE\\Condor3\\", "NoSuchValue", kRegNotFound},
        {"SOFTWARE\\Condor3\\", "Count", kRegInvalidData},
        {"SOFTWARE", "InstallDir", kRegNotFound},  // a parent key does not hold its children's values
    };
    for (const auto& c : cases) {
        const Read r = read(c.key, c.name, 0);
        EXPECT_EQ(r.status, c.status) << c.key << " " << c.name;
        EXPECT_EQ(r.value, "");
        EXPECT_EQ(r.len, 0);  // unchanged
    }
}

TEST(Registry, NoPrefixOrNoFileMeansNothingIsInstalled) {
    TempDir home;
    ScopedEnv prefix("WINEPREFIX", nullptr);
    ScopedEnv h("HOME", home.path());
    EXPECT_EQ(wine_prefix(), home.path().string() + "/.wine");
    // The folder does not exist yet. The same read succeeds once the file is written, so a miss
    // must not be remembered.
    EXPECT_EQ(read("SOFTWARE\\Condor3\\", "InstallDir").status, kRegNotFound);
    std::filesystem::create_directories(home / ".wine");
    rg_test::write_file(home / ".wine" / "user.reg", kUserReg);
    EXPECT_EQ(read("SOFTWARE\\Condor3\\", "InstallDir").value, "C:\\Condor3");
}

TEST(Registry, ClassesRootIsReadWhenTheLengthIsNegative) {
    Prefix p;
    // An empty name asks for the key's default value, the "@" line, and -1 has .igc looked up
    // under Software\Classes.
    Read r = read(".igc", "", -1);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.value, "IGC file");
    EXPECT_EQ(r.len, 9);
    EXPECT_EQ(read(".igc", "", 0).status, kRegNotFound);  // not a key of the user's own tree
}

TEST(Registry, AValueTooLongForTheBufferFails) {
    // V has 300 characters and must fail; W has 254, which with the NUL gives 255 and fits. W
    // comes after V in the same key, so an overlong value must not stop the reading of the next.
    const std::string reg = std::string("WINE REGISTRY Version 2\n\n[Software\\\\Long] 1\n\"V\"=\"") +
                            std::string(300, 'a') + "\"\n\"W\"=\"" + std::string(254, 'b') + "\"\n";
    Prefix p(reg);
    EXPECT_EQ(read("Software\\Long", "V").status, kRegMoreData);
    const Read w = read("Software\\Long", "W");
    EXPECT_EQ(w.status, 0);
    EXPECT_EQ(w.len, 255);
}

TEST(Registry, MemoryRegistryStandsInForTheRealOne) {
    MemoryRegistry mem;
    mem.set(RegistryHive::current_user, "SOFTWARE\\Condor2\\", "LastPlayer", "Bob");
    std::string value;
    int len = 0;
    EXPECT_EQ(RdUsrReg(mem, "software\\condor2", "lastplayer", value, len), 0);
    EXPECT_EQ(value, "Bob");
    EXPECT_EQ(len, 4);
    // A miss blanks the value but leaves len alone, so the 4 below is still that of "Bob" and its
    // NUL.
    EXPECT_EQ(RdUsrReg(mem, "software\\condor3", "lastplayer", value, len), kRegNotFound);
    EXPECT_EQ(value, "");
    EXPECT_EQ(len, 4);
}
