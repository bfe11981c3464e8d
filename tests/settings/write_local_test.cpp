// The settings writer: the template copy, the written forms, the backup, the failures, and the round
// trip of every written value through the reader in the three unit systems.
#include "settings/write_local.hpp"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "foundation/units.hpp"
#include "settings/read_local.hpp"
#include "settings/settings_paths.hpp"
#include "fixtures/settings_snapshot.hpp"
#include "settings_fixture.hpp"
#include "shared/shared_state.hpp"

namespace fs = std::filesystem;

namespace {

#ifndef _WIN32
// POSIX has no call that just reads the mask, so it is set to 0 and put back at once. The mask
// belongs to the whole process: left at 0, files created afterwards would come out with wider
// modes, and the mode checks below would compare against the wrong value.
mode_t current_umask() {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}
#endif

// Tests share the global settings structures, which they set directly before a save. A bare file
// name such as "out.ini" ends up in the program folder here, while a path with a folder is used as
// given.
class WriteLocal : public SettingsTest {
protected:
    // Replaces the template that wr_local_ini() copies from. Tests that don't call it save through
    // whatever template the fixture has put in the program folder.
    void set_template(const std::string& text) { rg_test::write_file(prog() + "Rangeguard_default.ini", text); }
    // Gives the text the writer would put after "key=" for the settings now in memory, with no
    // file involved. A key the writer does not know fails the test but does not stop it, so the
    // checks after it still run.
    std::string value(const char* key, bool exchange = false) {
        std::string v;
        EXPECT_TRUE(written_value(key, exchange, v)) << key;
        return v;
    }
};

// Each template line shows one rule. A '*' line is dropped, trailing blanks go, and a line whose
// key is not recognised is copied. Spaces around a known key are accepted, but a tab before '=', a
// ':' in its place or a different case ("time_step") makes the key unknown, so the old text stays.
TEST_F(WriteLocal, CopiesTheTemplateLineByLine) {
    set_template(
        "* a note that never reaches the file\n"
        "# comment   \n"
        "\n"
        "   \n"
        "no equals sign here   \n"
        "Unknown_Key=keep me   \n"
        "  Time_step   =  999\n"
        "Working_L/D\t=3\n"
        "Safety_height:500\n"
        "time_step=1\n"
        "Version_Number=1\n"
        "Time_step=2\n");
    // Neither the start-up value (20) nor any number in the template, so "12.5" in the output can
    // come only from memory.
    loca00.dt_chk = 12.5f;
    rguard00.nvers = 4120;
    ASSERT_FALSE(wr_local_ini("out.ini"));
    // A repeated key is rewritten at both places, not just the first. Line ends become CRLF
    // although the template has bare LF.
    EXPECT_EQ(rg_test::read_file(prog() + "out.ini"),
              "# comment\r\n"
              "\r\n"
              "\r\n"
              "no equals sign here\r\n"
              "Unknown_Key=keep me\r\n"
              "Time_step=12.5\r\n"
              "Working_L/D\t=3\r\n"
              "Safety_height:500\r\n"
              "time_step=1\r\n"
              "Version_Number=4120\r\n"
              "Time_step=12.5\r\n");
    EXPECT_FALSE(fs::exists(prog() + "out.ini.bak"));  // nothing to back up
}

TEST_F(WriteLocal, LongTemplateLineIsCutAndEmptyTemplateGivesEmptyFile) {
    // 300 characters go in and 256 come out. The limit applies to copied template lines; long
    // values written for known keys have their own test further down.
    set_template(std::string(300, 'x') + "\n");
    ASSERT_FALSE(wr_local_ini("a.ini"));
    EXPECT_EQ(rg_test::read_file(prog() + "a.ini"), std::string(256, 'x') + "\r\n");
    set_template("");
    ASSERT_FALSE(wr_local_ini("b.ini"));
    // No template lines means zero bytes, not a lone line end.
    EXPECT_EQ(rg_test::read_file(prog() + "b.ini"), "");
}

TEST_F(WriteLocal, BackupAndTargetFolder) {
    // An absolute path, so neither the target nor its backups may land in the program folder. Both
    // older files are in place beforehand, which forces the second backup name to be used.
    const std::string target = (work() / "sub" / "my.ini").string();
    put("sub/my.ini", "old\n");
    put("sub/my.ini.bak", "older\n");
    set_template("Time_step=1\n");
    ASSERT_FALSE(wr_local_ini(target));
    // 20 is the start-up value of dt_chk; the 1 in the template merely marks where the key stands.
    EXPECT_EQ(rg_test::read_file(target), "Time_step=20\r\n");
    EXPECT_EQ(rg_test::read_file(target + ".bak"), "older\n");  // an existing backup is kept
    EXPECT_EQ(rg_test::read_file(target + ".bak_2"), "old\n");   // and the new one takes the next name
    // A leftover ".tmp" beside the target would mean that the save did not tidy up its working
    // file.
    EXPECT_FALSE(fs::exists(target + ".tmp"));
    EXPECT_NE(log_text().find("new_file : " + target), std::string::npos);
    EXPECT_NE(log_text().find("bak_file : " + target + ".bak_2"), std::string::npos);
}

TEST_F(WriteLocal, MissingTemplateLeavesTheTargetWhole) {
    fs::remove(prog() + "Rangeguard_default.ini");
    put("keep.ini", "Time_step=30\n");
    const std::string target = (work() / "keep.ini").string();
    // wr_local_ini() returns true on failure and false on success, the reverse of what many
    // callers would expect. Hence ASSERT_FALSE guards the saves that should work throughout these
    // tests.
    EXPECT_TRUE(wr_local_ini(target));
    EXPECT_EQ(rg_test::read_file(target), "Time_step=30\n");
    // The error count goes up by one for each failed save and is not reset in between: 1 here, 2
    // after the folder case below.
    EXPECT_EQ(cmndta001.nberr, 1);
    EXPECT_NE(log_text().find("Rangeguard_default.ini Error opening"), std::string::npos) << log_text();
    // A folder in place of the template (once an uncaught stream exception): the same failure.
    fs::create_directory(prog() + "Rangeguard_default.ini");
    EXPECT_TRUE(wr_local_ini(target));
    EXPECT_EQ(rg_test::read_file(target), "Time_step=30\n");
    EXPECT_EQ(cmndta001.nberr, 2);
    EXPECT_NE(box_texts().find("Rangeguard_default.ini Error opening: it is a folder, not a file"), std::string::npos) << box_texts();
}

TEST_F(WriteLocal, ReadOnlyTargetIsNotReplaced) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits and users (chmod, setuid): none on Windows";
#else
    // The save runs as a user who may not write the file (also when the tests run as root).
    ASSERT_EQ(::chmod(work().c_str(), 0777), 0);
    // Created before the switch of user and then set to 0444. The folder itself is open to
    // everyone, so the refusal must come from the file's own mode and not from a folder in which
    // nothing can be created.
    const std::string target = put("ro.ini", "Time_step=30\n");
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    // The lambda reports by number instead of with EXPECT: 0 means all is well, and any other
    // value names the check that failed. Keep the numbers distinct, or a failure can no longer be
    // traced to its line.
    const int r = rg_test::as_unprivileged_user([&] {
        if (!wr_local_ini(target)) return 1;  // refused
        if (rg_test::read_file(target) != "Time_step=30\n") return 2;
        // Exactly one message box is wanted, so a failure that is reported twice is caught as well
        // as one that is not reported.
        if (boxes_.requests.size() != 1 || boxes_.requests[0].text.find(target + " Error writing: permission denied") == std::string::npos)
            return 3;
        // The backup is the user's file, in the user's normal mode: the next save is not blocked by it.
        struct stat bs {};
        // With a mask of 022 the wanted mode is 0666 & ~022 = 0644. A backup that took over the
        // target's 0444 would fail here.
        if (::stat((target + ".bak").c_str(), &bs) != 0 || (bs.st_mode & 0777) != (0666 & ~current_umask())) return 4;
        if (rg_test::read_file(target + ".bak") != "Time_step=30\n") return 5;
        return 0;
    });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(rg_test::read_file(target), "Time_step=30\n");
#endif
}

TEST_F(WriteLocal, ReadOnlyBackupOfAnOlderRunIsKeptAndBlocksNoSave) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits and users (chmod, setuid): none on Windows";
#else
    // An older version copied a read-only target's mode to its backup; that backup is kept as it is
    // (no backup already there is replaced) and must not block every later save.
    ASSERT_EQ(::chmod(work().c_str(), 0777), 0);
    // The template's 1 differs from the 20 in memory, so the last check can tell a real save from
    // a plain copy of the template.
    set_template("Time_step=1\n");
    const std::string target = (work() / "s.ini").string();
    // The files are made inside the lambda so that they belong to the unprivileged user: chmod
    // works only for a file's owner or root, and the save must run with that same user's rights.
    const int r = rg_test::as_unprivileged_user([&] {
        rg_test::write_file(target, "Time_step=30\n");
        rg_test::write_file(target + ".bak", "stale\n");
        if (::chmod((target + ".bak").c_str(), 0444) != 0) return 1;
        if (wr_local_ini(target)) return 2;
        if (rg_test::read_file(target + ".bak") != "stale\n") return 3;
        // The stale backup keeps its name, so the settings being replaced must be found under the
        // next free one. The return codes are labels and need not rise in order.
        if (rg_test::read_file(target + ".bak_2") != "Time_step=30\n") return 6;
        struct stat bs {};
        // As in the read-only target test, the new backup has to carry the ordinary mode for new
        // files and not the 0444 of the backup beside it.
        if (::stat((target + ".bak_2").c_str(), &bs) != 0 || (bs.st_mode & 0777) != (0666 & ~current_umask())) return 4;
        return rg_test::read_file(target) == "Time_step=20\r\n" ? 0 : 5;
    });
    EXPECT_EQ(r, 0);
#endif
}

TEST_F(WriteLocal, FullDiskLeavesTheFileAndTheOldBackupWhole) {
#ifdef _WIN32
    GTEST_SKIP() << "a file-size limit (setrlimit RLIMIT_FSIZE) in a child process (fork): none on Windows";
#else
    // A file-size limit makes every write beyond 1 KB fail, as a full disk does.
    const std::string old(20000, '#');
    // 20001 bytes, far above the 1024 allowed below, so even copying the old file to a backup
    // cannot be completed.
    const std::string target = put("full.ini", old + "\n");
    put("full.ini.bak", "the last good copy\n");
    // Entries in the folder before the save. The same count at the end shows that no partial
    // backup or temporary file was left behind, whatever its name might be.
    const std::size_t before = std::distance(fs::directory_iterator(work()), fs::directory_iterator());
    // The limit is set in a child process because it applies to the whole process, and lowering
    // the hard limit can't be undone without privileges. In the test process it would break the
    // tests that follow.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both 1024 bytes. Going over would normally kill the process with
        // SIGXFSZ; with that signal ignored, write() fails with an error instead, which the writer
        // can handle. The child then leaves through _exit, so it does not run the exit handlers it
        // inherited from the test program.
        struct rlimit rl {1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        ::_exit(wr_local_ini(target) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Tells a normal exit from death by a signal. Without it a crashed child could not be told
    // apart reliably, as WEXITSTATUS has a meaning only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);  // the save failed and said so
    EXPECT_EQ(rg_test::read_file(target + ".bak"), "the last good copy\n");
    // The old settings must still be complete: a writer that emptied the target before it knew the
    // new text would fit on the disk would fail here.
    EXPECT_EQ(rg_test::read_file(target), old + "\n");
    EXPECT_EQ(std::size_t(std::distance(fs::directory_iterator(work()), fs::directory_iterator())), before);
#endif
}

TEST_F(WriteLocal, LinkAndModeOfTheTargetAreKept) {
    set_template("Time_step=1\n");
    RG_REQUIRE_SYMBOLIC_LINKS();
    // The real file lies in a folder of its own, so anything the save leaves beside it can be
    // counted at the end.
    const std::string real = put("real/settings.ini", "Time_step=30\n");
#ifndef _WIN32
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
#endif
    const fs::path link = work() / "link.ini";
    rg_test::make_symlink(real, link);
    // The save is given the link's path. Renaming a new file onto that path would replace the link
    // with a plain file and leave the real settings old; the next two checks rule out both.
    ASSERT_FALSE(wr_local_ini(link.string()));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(rg_test::read_file(real), "Time_step=20\r\n");
#ifndef _WIN32  // POSIX permission bits
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // 0600 is narrower than the mode new files usually get, so a replacement file made with
    // default permissions would show up here as, for example, 0644.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
    // The backup takes its name from the link and not from the file behind it, so it lies in
    // work() and real/ holds nothing but settings.ini.
    EXPECT_EQ(rg_test::read_file(link.string() + ".bak"), "Time_step=30\n");
    // Only the file and its backup: no temporary is left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(work() / "real"), fs::directory_iterator()), 1);
}

// A link planted in the backup's place (a settings file shared in a club folder) never sends the old
// settings into the file it points to: the link is kept and the backup takes the next name.
TEST_F(WriteLocal, PlantedLinkInTheBackupsPlaceIsNeverWrittenThrough) {
    RG_REQUIRE_SYMBOLIC_LINKS();
    set_template("Time_step=1\n");
    const std::string target = put("club.ini", "Time_step=30\n");
    const std::string victim = put("home/.bashrc", "alias ll='ls -l'\n");
    // The link has the very name the first backup would take. Opening that path for writing would
    // follow the link and overwrite the victim.
    rg_test::make_symlink(victim, target + ".bak");
    ASSERT_FALSE(wr_local_ini(target));
    EXPECT_EQ(rg_test::read_file(victim), "alias ll='ls -l'\n");
    // is_symlink looks at the entry itself without following it, so this proves that the link was
    // neither removed nor replaced.
    EXPECT_TRUE(fs::is_symlink(target + ".bak"));
    EXPECT_EQ(rg_test::read_file(target + ".bak_2"), "Time_step=30\n");
    EXPECT_EQ(rg_test::read_file(target), "Time_step=20\r\n");
}

TEST_F(WriteLocal, LongValuesAreWrittenWholeAndReadBack) {
    // Both keys stand in the template with no value, because the writer fills in lines the
    // template already has.
    set_template("CupFile=\nTrnFile=\n");
    // Paths of 230 to 300 bytes (a "CupFile=" line of 241 to 248 bytes once lost its ".cup").
    for (std::size_t len = 230; len <= 300; ++len) {
        SCOPED_TRACE(len);
        // The loop below stops at len - 4 to leave room for ".cup". It puts a '/' at each index
        // divisible by 50, so folder names stay at 49 characters while the whole path grows. No
        // such file has to exist for the test.
        std::string path = "/data";
        while (path.size() + 4 < len) path += path.size() % 50 == 0 ? '/' : 'a';
        path += ".cup";
        ASSERT_EQ(path.size(), len);
        // Settings are reset before each save and again before the read. Without the second reset
        // the values checked could simply be those still in memory, and the test would pass with a
        // broken file.
        init_local_settings();
        // nbcup is the number of entries in use, and cupfile counts from 1.
        loca00.nbcup = 1;
        rguard01.cupfile(1) = path;
        rguard01.trnf_00 = path.substr(0, len - 4) + ".trn";
        ASSERT_FALSE(wr_local_ini("long.ini"));
        init_local_settings();
        // init_local_settings() turns automatic updating back on, so it is switched off after each
        // reset to keep the tests off the network.
        cmndta001.nauto_upd = 0;
        rd_local_ini(prog() + "long.ini");
        ASSERT_EQ(loca00.nbcup, 1);
        EXPECT_EQ(rguard01.cupfile(1), path);
        EXPECT_EQ(rguard01.trnf_00, path.substr(0, len - 4) + ".trn");
    }
    // A bare name of 241 to 248 bytes in the program folder, written as "%INST%\" and the name.
    for (std::size_t len = 241; len <= 248; ++len) {
        SCOPED_TRACE(len);
        // "CupFile=%INST%\" takes 15 characters, so names of 241 to 248 give lines of 256 to 263.
        // These reach and pass the 256 at which copied template lines are cut, and the value must
        // still come through whole.
        const std::string name = std::string(len - 4, 'f') + ".cup";
        init_local_settings();
        loca00.nbcup = 1;
        rguard01.cupfile(1) = prog() + name;
        ASSERT_FALSE(wr_local_ini("long.ini"));
        // The line end is part of the text searched for, so a name that lost its last characters
        // does not match.
        EXPECT_NE(rg_test::read_file(prog() + "long.ini").find("CupFile=%INST%\\" + name + "\r\n"), std::string::npos);
        init_local_settings();
        cmndta001.nauto_upd = 0;
        rd_local_ini(prog() + "long.ini");
        ASSERT_EQ(loca00.nbcup, 1);
        // The reader turns "%INST%\" back into the program folder, so memory holds the full path
        // again.
        EXPECT_EQ(rguard01.cupfile(1), prog() + name);
    }
    // A value no reader could take back is refused with a message; the file stays as it was.
    const std::string before = rg_test::read_file(prog() + "long.ini");
    rguard01.trnf_00 = "/" + std::string(5000, 'x') + ".trn";
    EXPECT_TRUE(wr_local_ini("long.ini"));
    // The refusal leaves no trace in the target: the last good save of the loop above is still
    // there, byte for byte.
    EXPECT_EQ(rg_test::read_file(prog() + "long.ini"), before);
    EXPECT_NE(box_texts().find("long.ini Error writing: a value is too long to be read back"), std::string::npos) << box_texts();
}

TEST_F(WriteLocal, BareNamesGoToTheSettingsFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits and users (chmod, setuid) and the XDG settings folder: none on Windows";
#else
    // The program folder cannot be written by this user (an installed program): the settings go to
    // $XDG_CONFIG_HOME/rangeguard/, the template still comes from the program folder.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
    // Read and enter, but no create: the template can still be read from here while a new settings
    // file cannot be made.
    ASSERT_EQ(::chmod(prog().c_str(), 0555), 0);
    const fs::path config = dir_.path() / "config";
    rg_test::ScopedEnv xdg("XDG_CONFIG_HOME", config);
    // Codes 1 to 3 cover the folder chosen, the save and where the file landed; code 4 covers the
    // fallback when the variable is not an absolute path. Nothing in this test creates
    // config/rangeguard/, so the save has to make it.
    const int r = rg_test::as_unprivileged_user([&] {
        if (settings_folder() != config.string() + "/rangeguard/") return 1;
        if (wr_local_ini("Rangeguard.ini")) return 2;
        if (!fs::exists(config / "rangeguard" / "Rangeguard.ini") || fs::exists(prog() + "Rangeguard.ini")) return 3;
        // A relative XDG_CONFIG_HOME is ignored: ~/.config is taken.
        rg_test::ScopedEnv rel("XDG_CONFIG_HOME", "relative/dir");
        // HOME is pointed into the test's own folder, so the expected ~/.config path does not
        // depend on who runs the test.
        rg_test::ScopedEnv home("HOME", (dir_.path() / "home"));
        return settings_folder() == (dir_.path() / "home" / ".config" / "rangeguard").string() + "/" ? 0 : 4;
    });
    EXPECT_EQ(r, 0);
    // The check that follows needs a program folder that can be written again; with 0555 left in
    // place it would get the XDG folder when not run as root.
    ASSERT_EQ(::chmod(prog().c_str(), 0755), 0);
    // A program folder this user may write keeps the settings beside the program (a portable install).
    EXPECT_EQ(settings_folder(), prog());
    // ... unless it is a prefix's bin/ with share/rangeguard/ beside it (~/.local, or /usr run as root).
    const fs::path bin = dir_.path() / "prefix" / "bin";
    // Writable for this user, so write access alone would choose it. The share/rangeguard/ folder
    // made next is what marks it as an installed program.
    fs::create_directories(bin);
    fs::create_directories(dir_.path() / "prefix" / "share" / "rangeguard");
    // The program folder moves to prefix/bin below, which holds no template. The save must find it
    // in ../share/rangeguard/ instead.
    if (fs::exists(prog() + "Rangeguard_default.ini"))
        fs::copy_file(prog() + "Rangeguard_default.ini", dir_.path() / "prefix" / "share" / "rangeguard" / "Rangeguard_default.ini");
    // The program folder is kept with a slash at its end, since file names are appended to it
    // directly.
    cmndta000.app_path = bin.string() + "/";
    EXPECT_EQ(settings_folder(), config.string() + "/rangeguard/");
    EXPECT_FALSE(wr_local_ini("Rangeguard.ini"));
    EXPECT_TRUE(fs::exists(config / "rangeguard" / "Rangeguard.ini"));
    EXPECT_FALSE(fs::exists(bin / "Rangeguard.ini"));
#endif
}

TEST_F(WriteLocal, UnwritableFolderFailsAndReports) {
    // Missing folders on a path the user gave are not created; the save fails and is counted as
    // one error.
    EXPECT_TRUE(wr_local_ini((work() / "no" / "such" / "folder" / "x.ini").string()));
    EXPECT_EQ(cmndta001.nberr, 1);
}

TEST_F(WriteLocal, CupLinesAndProgramFolderPaths) {
    // Two CupFile lines, apart from each other, for three entries. All entries go out at the first
    // of them and the second one disappears, which keeps the list together and free of repeats.
    set_template("# cups\nCupFile=x\nTime_step=1\nCupFile=y\nTrnFile=\nMapFile=\n");
    loca00.nbcup = 3;
    rguard01.cupfile(1) = prog() + "Maps/a.cup";
    rguard01.cupfile(2) = "fields.cup";
    // Entry 2 has both a file name and an address. The address is what gets written, so the local
    // name does not appear in the file.
    rguard01.cupurl(2) = "https://h/x/fields.cup";
    rguard01.cupfile(3) = "/elsewhere/c.cup";
    rguard01.trnf_00 = prog() + "Maps/alps.trn";
    rguard01.mapf_00 = "/data/alps.bmp";
    // The terrain and map in use differ from the ones set as defaults (trnf_00, mapf_00). An
    // ordinary save must write the defaults, so what was opened for one session does not become
    // permanent.
    trn00c.trnfile = "/in/use.trn";
    rguard01.mapfile = "/in/use.bmp";
    ASSERT_FALSE(wr_local_ini("s.ini"));
    EXPECT_EQ(rg_test::read_file(prog() + "s.ini"),
              "# cups\r\n"
              "CupFile=%INST%\\Maps\\a.cup\r\n"
              "CupFile=https://h/x/fields.cup\r\n"
              "CupFile=/elsewhere/c.cup\r\n"
              "Time_step=20\r\n"
              "TrnFile=%INST%\\Maps\\alps.trn\r\n"
              "MapFile=/data/alps.bmp\r\n");
    // The setup program's exchange file carries the terrain and map in use.
    ASSERT_FALSE(wr_local_ini("Rangeguard_TMP_ABCDEFGHIJ0123456789.ini"));
    const std::string ex = rg_test::read_file(prog() + "Rangeguard_TMP_ABCDEFGHIJ0123456789.ini");
    EXPECT_NE(ex.find("TrnFile=/in/use.trn\r\n"), std::string::npos);
    EXPECT_NE(ex.find("MapFile=/in/use.bmp\r\n"), std::string::npos);
    // No entry: one blank CupFile line, kept for the user to fill in.
    loca00.nbcup = 0;
    ASSERT_FALSE(wr_local_ini("n.ini"));
    const std::string none = rg_test::read_file(prog() + "n.ini");
    EXPECT_NE(none.find("\r\nCupFile=\r\n"), std::string::npos);
    // First and last occurrence are at the same place, so there is exactly one CupFile line
    // although the template has two.
    EXPECT_EQ(none.find("CupFile"), none.rfind("CupFile"));
}

TEST_F(WriteLocal, WrittenForms) {
    rguard00.nvers = 4120;
    EXPECT_EQ(value("Version_Number"), "4120");
    EXPECT_EQ(value("Safety_height"), "300m");
    EXPECT_EQ(value("Time_step"), "20");
    // The fraction appears only when it is needed: 20 is written without a decimal point, 12.5
    // with one.
    loca00.dt_chk = 12.5f;
    EXPECT_EQ(value("Time_step"), "12.5");
    EXPECT_EQ(value("Max_Reachable_Area_Size"), "100.62 km");
    EXPECT_EQ(value("Wind_Speed"), "0 kph");
    EXPECT_EQ(value("Wind_Dir"), "0");
    EXPECT_EQ(value("Transition_Speed"), "90 kph");
    EXPECT_EQ(value("Active Airspace Classes"), "ALL");
    // Index 2 and 3 stand for classes C and D. All 14 flags are set in each loop, so no selection
    // is left over from the step before.
    for (int i = 0; i <= 13; ++i) as0001.qseltyp(i) = i == 2 || i == 3;
    EXPECT_EQ(value("Active Airspace Classes"), "C,D");
    for (int i = 0; i <= 13; ++i) as0001.qseltyp(i) = i == 12;  // CTR alone: read back as written
    EXPECT_EQ(value("Active Airspace Classes"), "CTR,");
    for (int i = 0; i <= 13; ++i) as0001.qseltyp(i) = false;  // a list of none: read back as written
    EXPECT_EQ(value("Active Airspace Classes"), ",");
    EXPECT_EQ(value("Window Position"), "AUTO");
    EXPECT_EQ(value("Window Size"), "1024x768");
    // -1 in both sizes stands for a full window and is written as a word, not as "-1x-1".
    rguard02.wsize_x = rguard02.wsize_y = -1;
    EXPECT_EQ(value("Window Size"), "FULL");
    EXPECT_EQ(value("Border_color"), "#FF33FF");
    EXPECT_EQ(value("Key Zoom In"), "\"5\"");
    rguard00.keyhelp = 10000 - 75;  // Ctrl with scan code 75
    EXPECT_EQ(value("Key Help"), "CTRL+SCN75");
    // A positive code is a character. 32 is the space, written by its number rather than between
    // quotes like the "5" above.
    rguard00.keyhelp = 32;
    EXPECT_EQ(value("Key Help"), "ASC32");
    EXPECT_EQ(value("L/D_Sfty_Fact"), "50");
    EXPECT_EQ(value("LA_select"), "1,1,1,1,1");
    // LA_select serves two purposes: five switches, or the name of a list file. A file name takes
    // precedence over the switches, and its leading blanks are dropped.
    rguard01.listfile = "  fields.txt";
    EXPECT_EQ(value("LA_select"), "fields.txt");
    EXPECT_EQ(value("Show Airspace"), "0");
    // Two flags share one value: 0 with neither set, 2 with both.
    as0003.qshowas = as0003.qshowas_act = true;
    EXPECT_EQ(value("Show Airspace"), "2");
    EXPECT_EQ(value("Units"), "Metric");
    EXPECT_EQ(value("Profile_max_alt"), "AUTO");
    rguard00.eprf_max = eprf_agl;
    rguard00.eprf_height = 500;
    EXPECT_EQ(value("Profile_max_alt"), "500m AGL");
    EXPECT_EQ(value("Condor user folder"), "");
    rguard00.qdocreg = true;
    EXPECT_EQ(value("Condor user folder"), "AUTO");
    // As with the CupFile entries, an address is written in place of a local file name.
    rguard01.aspurl = "https://h/a.txt";
    EXPECT_EQ(value("AirspaceFile"), "https://h/a.txt");
    rguard00.kbdautorst = 150;
    EXPECT_EQ(value("KbdHook_Auto_Restart"), "3");
    // The moving-map mode's settings, which nothing here sets: written as none.
    for (const char* k : {"Cunimb_exclude", "Cunimb_favourites", "Map_Suffixes", "COM port"}) EXPECT_EQ(value(k), "") << k;
    EXPECT_EQ(value("Forward Address"), " ");
    for (const char* k : {"Port", "Forward Port", "Maximum_retries"}) EXPECT_EQ(value(k), "0") << k;
    rguard00.nrelsha = 2;
    EXPECT_EQ(value("Default_Map"), "2");
    // Values too wide for their usual field are written whole, so that they read back.
    loca00.ngra = 12345;
    EXPECT_EQ(value("Paths_frequency"), "12345");
    // Written out in full digits; an exponent form or a fixed field width would show here.
    rdigc001.enl_thr = 1.0e9f;
    EXPECT_EQ(value("ENL_Threshold"), "1000000000");

    // A value the display unit cannot give back whole is written in the unit it is held in: 300 m is
    // no whole number of feet (984 ft would read back as 299.92 m), 90 km/h none of knots to a tenth.
    set_units("Units", "Imperial");
    EXPECT_EQ(value("Safety_height"), "300m");
    // The same stored size as the 100.62 km above: 100.62 / 1.852 = 54.33.
    EXPECT_EQ(value("Max_Reachable_Area_Size"), "54.33 NM");
    EXPECT_EQ(value("Units"), "Imperial");
    EXPECT_EQ(value("Transition_Speed"), "90 km/h");
    // Heights are held in metres, so this is 304.8. The foot form is whole and reads back exactly,
    // so it is preferred here to the metre form.
    loca00.sfty_h = 1000 * 0.3048f;  // typed in feet
    EXPECT_EQ(value("Safety_height"), "1000ft");
    // Speeds are held in metres per second: 50 kt is 92.6 km/h, or about 25.72 m/s.
    loca00.vtrans = 50 * 1.852f / 3.6f;
    EXPECT_EQ(value("Transition_Speed"), "50 kt");
    // With no whole form at all, the decimals it needs.
    set_units("Units", "Metric");
    rdigc001.enl_thr = 0.5f;
    EXPECT_EQ(value("ENL_Threshold"), "0.5");
    loca00.sfty_h = 30.5f;
    EXPECT_EQ(value("Safety_height"), "30.5m");
    // Held as a fraction and written as a percentage, so 0.735 needs one decimal: 73.5.
    loca00.fcoeff = 0.735f;
    EXPECT_EQ(value("L/D_Sfty_Fact"), "73.5");
}

TEST_F(WriteLocal, WriterKnows125Keys) {
    // The fixed count makes adding or removing a key a deliberate step. It covers more than the
    // reader's keys, as some are written without being read; the loop below checks the other
    // direction.
    EXPECT_EQ(settings_written_keys().size(), 125u);
    // Every key the reader knows is written.
    const auto written = settings_written_keys();
    for (std::string_view k : settings_read_keys())
        EXPECT_NE(std::find(written.begin(), written.end(), k), written.end()) << k;
}

// Settings different from the start-up values, in every kind of form.
void set_sample_settings() {
    loca00.dt_chk = 12.5f;
    loca00.ngra = 3;
    loca00.sfty_g = 210.0f;
    loca00.sfty_h = 420.0f;
    loca00.sfty_f = 95.0f;
    rd_fpl_4.finishminalt = 1234.0f;
    // Both copies are set to the same value; compared() checks fcalc_igc after the round trip.
    loca00.fcalc_igc = loca00.fcalc = 31.5f;
    loca00.fcoeff = 0.73f;
    rguard00.qautowg = false;
    loca00.vtrans = 27.5f;
    set_wind(42.0f, 215.0f);
    rguard00.qopt_sort = false;
    rguard00.qdir_fin = true;
    rguard00.qrecal = true;
    rguard00.qforce_gps_a = true;
    rdigc001.enl_thr = 350.0f;
    rd_fpl_4.tp_septhr = 900.0f;
    rguard00.qwrsum = false;
    rguard00.qautocalc = false;
    verdbg00.qdis_wrn = true;
    // Flags 1 and 3 off out of 0 to 4 gives "1,0,1,0,1", a pattern that exposes both a shift by
    // one and a list that is all on.
    lz0000.quse(1) = false;
    lz0000.quse(3) = false;
    rguard01.condor_2_path = "C:\\Condor2";
    rguard01.lk8000_map_path = "/maps/lk8000";
    rguard01.condor_user_path = "/home/a/Condor";
    rguard00.qdocreg = false;
    rguard00.nrcdim0 = 809;
    // The sizes match powers of two: 4 is 2 to the power 2 and 8 is 2 to the power 3. compared()
    // looks at min_gri and max_gri alone, so change an exponent and its size together.
    rguard00.k_gri = 2;
    rguard00.min_gri = 4;
    rguard00.k_mxgri = 3;
    rguard00.max_gri = 8;
    rguard00.qrefgri = true;
    rguard00.max_pass = 4;
    rguard00.int_thr = 333.0f;
    rguard00.num_threads = 6;
    rguard00.qdecentr = true;
    rguard00.ndisreach = 2;
    rguard00.qdisreach_0 = false;
    rguard00.displaymap = 2;
    rguard00.qshodeg = true;
    trn002.qshow_unreach = true;
    rguard00.qdrawgrid = false;
    rguard00.qtez = true;
    loca00.arralt = 800.0f;
    loca00.m_arralt = 2;
    rguard00.planescale = 1.25f;
    rguard00.qshowwallclock = true;
    rguard00.windscale = 0.875f;
    rguard00.colwnd1 = 0x12AB3C;
    rguard00.widtsk = 2.5f;
    rguard00.coltsk = 0x00FF00;
    rguard00.colwxz = 0x102030;
    rguard00.colrng = 0xABCDEF;
    relsh001.relsh_smin = 12.25f;
    relsh001.relsh_smax = 55.5f;
    relsh001.relsh_cntr = 3.75f;
    relsh001.relsh_swnd = 42.0f;
    rguard02.wsize_x = 1280;
    rguard02.wsize_y = 900;
    rguard02.wpos_x = 15;
    rguard02.wpos_y = 40;
    rguard00.nrelsha = 2;
    // The airspace switches below need a file beside them to take effect when the settings are
    // read back.
    as000c.aspfile = "/data/airspace.txt";
    as0003.qcheckas = true;
    as0003.qshowas = true;
    as0003.qshowas_act = true;
    as0003.as_maxmeg = 128;
    as0003.qcoarsedist = true;
    as0002.as_near_fact = 2.5f;
    as0002.as_near_lis_dist = 20000.0f;
    rguard00.maxtaskmargin = 80;
    cmndta001.nauto_upd = 0;
    rguard00.qupdconf = false;
    // 10065 is Ctrl (10000) with character 65, and -59 is scan code 59 with no modifier. The next
    // one uses character 34, the double quote, which is also the mark put around written
    // characters.
    rguard00.keyzoomin = 10065;
    rguard00.keyhelp = -59;
    rguard00.keymap = 20000 + 34;
    rguard00.keyshoprf = 80013;
}

// Every written key that the reader reads, compared after the round trip.
struct Compared {
    const char* what;
    // Reads the global when it is called, not when the list is built. The same list therefore
    // gives the values before the save and again after the reload. Switches come out as 0 or 1.
    std::function<double()> get;
    // Largest difference allowed, in the unit the value is held in. 0 asks for equality.
    double tol;
};
std::vector<Compared> compared(double alt_tol, double speed_tol_ms) {
    // Groups are packed into one number so that a single entry covers them. The sample switches
    // give 1 + 4 + 16 = 21, and the window size gives 1280 * 10000 + 900 = 12800900. File names
    // and the two airspace distances are not in this list; the round trip test checks them itself.
    return {
        {"dt_chk", [] { return loca00.dt_chk; }, 0.05},
        {"ngra", [] { return loca00.ngra; }, 0},
        {"sfty_g", [] { return loca00.sfty_g; }, alt_tol},
        {"sfty_h", [] { return loca00.sfty_h; }, alt_tol},
        {"sfty_f", [] { return loca00.sfty_f; }, alt_tol},
        {"finishminalt", [] { return rd_fpl_4.finishminalt; }, alt_tol},
        {"fcalc_igc", [] { return loca00.fcalc_igc; }, 0.05},
        {"fcoeff", [] { return loca00.fcoeff; }, 0.005},
        {"qautowg", [] { return rguard00.qautowg; }, 0},
        {"vtrans", [] { return loca00.vtrans; }, speed_tol_ms},
        {"wnd_x", [] { return loca00.wnd_x; }, 0.1},
        {"wnd_y", [] { return loca00.wnd_y; }, 0.1},
        {"qwind", [] { return rguard00.qwind; }, 0},
        {"qopt_sort", [] { return rguard00.qopt_sort; }, 0},
        {"qdir_fin", [] { return rguard00.qdir_fin; }, 0},
        {"qrecal", [] { return rguard00.qrecal; }, 0},
        {"qforce_gps_a", [] { return rguard00.qforce_gps_a; }, 0},
        {"enl_thr", [] { return rdigc001.enl_thr; }, 0},
        {"tp_septhr", [] { return rd_fpl_4.tp_septhr; }, 0},
        {"qwrsum", [] { return rguard00.qwrsum; }, 0},
        {"qautocalc", [] { return rguard00.qautocalc; }, 0},
        {"qdis_wrn", [] { return verdbg00.qdis_wrn; }, 0},
        {"quse", [] { return lz0000.quse(0) + 2 * lz0000.quse(1) + 4 * lz0000.quse(2) + 8 * lz0000.quse(3) + 16 * lz0000.quse(4); }, 0},
        {"nrcdim0", [] { return rguard00.nrcdim0; }, 0},
        {"min_gri", [] { return rguard00.min_gri; }, 0},
        {"max_gri", [] { return rguard00.max_gri; }, 0},
        {"qrefgri", [] { return rguard00.qrefgri; }, 0},
        {"max_pass", [] { return rguard00.max_pass; }, 0},
        {"int_thr", [] { return rguard00.int_thr; }, alt_tol},
        {"num_threads", [] { return rguard00.num_threads; }, 0},
        {"qdecentr", [] { return rguard00.qdecentr; }, 0},
        {"ndisreach", [] { return rguard00.ndisreach; }, 0},
        {"qdisreach_0", [] { return rguard00.qdisreach_0; }, 0},
        {"nunit", [] { return units.nunit; }, 0},
        {"displaymap", [] { return rguard00.displaymap; }, 0},
        {"qshodeg", [] { return rguard00.qshodeg; }, 0},
        {"qshow_unreach", [] { return trn002.qshow_unreach; }, 0},
        {"qdrawgrid", [] { return rguard00.qdrawgrid; }, 0},
        {"qtez", [] { return rguard00.qtez; }, 0},
        {"arralt", [] { return loca00.arralt; }, alt_tol},
        {"m_arralt", [] { return loca00.m_arralt; }, 0},
        {"planescale", [] { return rguard00.planescale; }, 0},
        {"qshowwallclock", [] { return rguard00.qshowwallclock; }, 0},
        {"windscale", [] { return rguard00.windscale; }, 0},
        {"colwnd1", [] { return rguard00.colwnd1; }, 0},
        {"widtsk", [] { return rguard00.widtsk; }, 0},
        {"coltsk", [] { return rguard00.coltsk; }, 0},
        {"colwxz", [] { return rguard00.colwxz; }, 0},
        {"colrng", [] { return rguard00.colrng; }, 0},
        {"relsh_smin", [] { return relsh001.relsh_smin; }, 0},
        {"relsh_smax", [] { return relsh001.relsh_smax; }, 0},
        {"relsh_cntr", [] { return relsh001.relsh_cntr; }, 0},
        {"relsh_swnd", [] { return relsh001.relsh_swnd; }, 0},
        {"wsize", [] { return rguard02.wsize_x * 10000.0 + rguard02.wsize_y; }, 0},
        {"wpos", [] { return rguard02.wpos_x * 10000.0 + rguard02.wpos_y; }, 0},
        {"nrelsha", [] { return rguard00.nrelsha; }, 0},
        {"qcheckas", [] { return as0003.qcheckas; }, 0},
        {"qshowas", [] { return as0003.qshowas; }, 0},
        {"qshowas_act", [] { return as0003.qshowas_act; }, 0},
        {"as_maxmeg", [] { return as0003.as_maxmeg; }, 0},
        {"qcoarsedist", [] { return as0003.qcoarsedist; }, 0},
        {"as_near_fact", [] { return as0002.as_near_fact; }, 0},
        {"nauto_upd", [] { return cmndta001.nauto_upd; }, 0},
        {"qupdconf", [] { return rguard00.qupdconf; }, 0},
        {"keyzoomin", [] { return rguard00.keyzoomin; }, 0},
        {"keyhelp", [] { return rguard00.keyhelp; }, 0},
        {"keymap", [] { return rguard00.keymap; }, 0},
        {"keyshoprf", [] { return rguard00.keyshoprf; }, 0},
    };
}

TEST_F(WriteLocal, RoundTripInEveryUnitSystem) {
    // The shipped template, with every key the reader knows.
    struct System {
        const char* units;
        double alt_tol;   // one foot or one metre
        double dist_tol;  // one nautical mile or one kilometre
    } systems[] = {{"Metric", 0.5, 500}, {"Imperial", 0.31, 926}, {"Australian", 0.31, 500}};
    for (const System& s : systems) {
        SCOPED_TRACE(s.units);
        // Settings and units are both put back for each system, so nothing read in the previous
        // pass can carry over.
        init_local_settings();
        init_units();
        set_units("Units", s.units);
        set_sample_settings();
        rguard00.nvers = 4120;
        std::vector<double> before;
        // 0.03 m/s is a little more than 0.1 km/h, enough for a speed rounded to a tenth.
        const auto cmp = compared(s.alt_tol, 0.03);
        for (const Compared& c : cmp) before.push_back(c.get());
        // Kept apart from the list because distances have their own tolerance, dist_tol.
        const float dist_before = as0002.as_near_lis_dist;
        const int margin_before = rguard00.maxtaskmargin;
        // Copies, since the reset before the read clears the originals.
        const std::string aspfile = as000c.aspfile;
        const std::string lk = rguard01.lk8000_map_path, user = rguard01.condor_user_path;

        ASSERT_FALSE(wr_local_ini("round.ini"));
        const std::string first = rg_test::read_file(prog() + "round.ini");

        init_local_settings();
        // The unit system goes back to its start-up state too, so it has to come from the Units
        // line in the file. The "nunit" entry checks that it does.
        init_units();
        cmndta001.nauto_upd = 0;
        // The reader answers 1 when it has read the file, unlike the writer, where true means
        // failure.
        EXPECT_EQ(rd_local_ini(prog() + "round.ini"), 1);
        for (std::size_t i = 0; i < cmp.size(); ++i)
            EXPECT_NEAR(cmp[i].get(), before[i], cmp[i].tol) << cmp[i].what;
        EXPECT_NEAR(as0002.as_near_lis_dist, dist_before, s.dist_tol);
        EXPECT_NEAR(rguard00.maxtaskmargin, margin_before, 1);
        EXPECT_EQ(as000c.aspfile, aspfile);
        EXPECT_EQ(rguard01.lk8000_map_path, lk);
        EXPECT_EQ(rguard01.condor_user_path, user);
        // The version found in the file is held in nvers_f, apart from the program's own nvers.
        EXPECT_EQ(rguard00.nvers_f, 4120);
        // The sample settings leave the classes alone, so they are written as "ALL" and must come
        // back with all 14 flags on.
        for (int i = 0; i <= 13; ++i) EXPECT_TRUE(as0001.qseltyp(i));

        // Written again, the file is the same: the written forms are stable.
        rguard00.nvers = 4120;
        ASSERT_FALSE(wr_local_ini("round.ini"));
        // A value that was rounded a little further at each save would pass the tolerances above
        // but change the text here.
        EXPECT_EQ(rg_test::read_file(prog() + "round.ini"), first);
    }
}

}  // namespace

namespace {

std::vector<std::string> template_lines() {
    // Read from the source tree, so the tests below check the template that is shipped and not a
    // copy that a test may have replaced.
    const std::string text = rg_test::read_file(fs::path(RG_SOURCE_DIR) / "app" / "Rangeguard_default.ini");
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        // On a last line without a line end, nl is npos and the length becomes huge; substr then
        // stops at the end of the text, so that line is still taken.
        lines.push_back(text.substr(start, nl - start));
        // Has to come before the next step: npos + 1 wraps round to 0, and the loop would start
        // again from the top for ever.
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

TEST(Template, CarriesEveryKeyOnceWithUnitsFirst) {
    std::vector<std::string> keys;
    for (const std::string& line : template_lines()) {
        if (line.empty() || line[0] == '#' || line[0] == '*') continue;
        // The key is all that comes before '=', blanks included. A line with no '=' counts whole
        // as a key and makes the total below come out wrong.
        keys.push_back(line.substr(0, line.find('=')));
    }
    for (std::string_view k : settings_read_keys())
        EXPECT_EQ(std::count(keys.begin(), keys.end(), std::string(k)), 1) << k;
    // Together with the check that each reader key occurs once, equal totals mean that the
    // template holds no key the reader does not know.
    EXPECT_EQ(keys.size(), settings_read_keys().size());
    // Gives the key's place among the keys, with notes and comments not counted. A missing key
    // gives the position after the last one; the counts above have already reported it.
    const auto pos = [&](const char* k) { return std::find(keys.begin(), keys.end(), k) - keys.begin(); };
    // These keys take heights, speeds or distances. A number without a unit word is taken in the
    // unit system in force, so Units has to stand before them in the file.
    for (const char* k : {"Ground_clearance", "Safety_height", "Min_AGL_height", "Finish_Min_Alt", "Transition_Speed",
                          "Wind_Speed", "Max_Reachable_Area_Size", "Interpolation_threshold",
                          "Max_Arrival_Height_Shown", "Airspace_info_distance", "Airspace_Margin"})
        EXPECT_LT(pos("Units"), pos(k)) << k;
}

TEST_F(WriteLocal, TemplateHoldsTheStartUpValues) {
    // Written from the start-up values, the settings file is the template without its notes.
    rguard00.qdocreg = true;  // the template says AUTO
    cmndta001.nauto_upd = 1;  // the fixture keeps the web off
    rguard00.nvers = 4120;
    ASSERT_FALSE(wr_local_ini("start.ini"));
    // Built from the shipped template without trimming or cutting. Any trailing blank, or a line
    // of more than 256 characters outside the notes, would therefore make this test fail, as would
    // a start-up value changed in one place only.
    std::string expected;
    for (const std::string& line : template_lines())
        if (line.empty() || line[0] != '*') expected += line + "\r\n";
    EXPECT_EQ(rg_test::read_file(prog() + "start.ini"), expected);
}

// ---- Every value the program holds is what it reads back -----------------------------------------------

// Values of every key the reader knows, as a pilot writes them: decimals where the key takes them,
// unit words, the words and forms each key takes. Each differs from the start-up value.
std::vector<std::pair<std::string, std::vector<std::string>>> key_samples() {
    // Every text here must be accepted by the reader without a note, in all three unit systems.
    // Numbers with no unit word mean something different in each system, which is intended. Mixed
    // forms such as "ctr,", "1e-3" and "-90" check that what is held survives, not how it was
    // typed.
    std::vector<std::pair<std::string, std::vector<std::string>>> v = {
        {"Time_step", {"12.25", "599.9", "1.05"}},
        {"Paths_frequency", {"3"}},
        {"Ground_clearance", {"10.5m", "999.9m", "500ft", "152.43"}},
        {"Safety_height", {"30.5", "0", "1000", "984ft", "300.1"}},
        {"Min_AGL_height", {"95.25", "0.3"}},
        {"Finish_Min_Alt", {"1234.5", "2500ft"}},
        {"Working_L/D", {"31.25", "2.05", "99.99"}},
        {"L/D_Sfty_Fact", {"73.5", "10", "66.67"}},
        {"Auto L/D", {"0"}},
        {"Transition_Speed", {"91.3 km/h", "50 kt", "100.05", "0"}},
        {"Wind_Speed", {"42.7", "12 kt", "99.9"}},
        {"Wind_Dir", {"33.3", "359.99", "-90"}},
        {"Optimise", {"0"}},
        {"Ignore_Final_Glide", {"1"}},
        {"Calibrate_Alt", {"1"}},
        {"Use_GPS_Alt", {"1"}},
        {"ENL_Threshold", {"0.5", "350.25", "1e-3"}},
        {"TP_separation", {"900.5", "0.25"}},
        {"Write_Summary", {"0"}},
        {"Auto_Recompute", {"0"}},
        {"Disable_Warnings", {"1"}},
        {"CupFile", {"/data/a.cup", "/data/my fields.cup"}},
        {"LA_select", {"1,0,1,0,1", "/data/list.txt"}},
        {"TrnFile", {"/data/t.trn"}},
        {"MapFile", {"/data/m.bmp"}},
        {"Condor 2 path", {"C:\\Condor2"}},
        {"LK8000_Map_Path", {"/maps/lk"}},
        {"Condor user folder", {"/home/a/Condor"}},
        {"Max_Reachable_Area_Size", {"150.3 km", "300 km", "80 nm", "5000 m"}},
        {"Grid_size", {"2", "0"}},
        {"Max_Grid_size", {"2"}},
        {"Local_Grid_refining", {"1"}},
        {"Max_passes", {"4"}},
        {"Interpolation_threshold", {"333.3", "12.5ft"}},
        {"Number_of_threads", {"6"}},
        {"Automatic_Decentering", {"1"}},
        {"Display_Reachable", {"2"}},
        {"Show_Reachable_Init", {"0"}},
        {"Units", {"Imperial", "Australian"}},
        {"Display_map", {"2"}},
        {"Show_paths", {"1"}},
        {"Show_unreachable", {"1"}},
        {"Lat_Lon_Grid", {"0"}},
        {"Total_Energy", {"1"}},
        {"Max_Arrival_Height_Shown", {"812.5", "3000ft"}},
        {"Show_Arrival_Height", {"2"}},
        {"Plane_scale", {"1.2345"}},
        {"Show_Wall_Clock", {"1"}},
        {"Wind_arrow_scale", {"0.875", "0.0625"}},
        {"Wind_arrow_color", {"#12AB3C"}},
        {"Task_line_width", {"2.55"}},
        {"Task_line_color", {"green"}},
        {"Weather_zone_color", {"#102030"}},
        {"Border_color", {"#ABCDEF"}},
        {"Relief_Shading_Slope_1", {"12.345"}},
        {"Relief_Shading_Slope_2", {"55.5"}},
        {"Relief_Shading_Contrast", {"3.75"}},
        {"Wind_Shading_Sun_Angle", {"42.125"}},
        {"Window Size", {"1280x900", "FULL"}},
        {"Window Position", {"-20,5"}},
        {"Default_Map", {"2"}},
        {"AirspaceFile", {"/data/air.txt"}},
        {"Check Airspace", {"1"}},
        {"Show Airspace", {"2", "1"}},
        {"Airspace_mem_size", {"128"}},
        {"Simplify_Distant_Airspace", {"1"}},
        {"Airspace_proximity_factor", {"2.55", "1.333"}},
        {"Airspace_info_distance", {"20500", "12.3 km", "7 nm"}},
        {"Active Airspace Classes", {"C,D", "ctr,", ","}},
        {"Airspace_Margin", {"80 km", "43 nm", "30500"}},
        {"Auto_Update_Data", {"3"}},
        {"Confirm_Update", {"0"}},
    };
    // The key bindings share three forms: a character with Shift, a bare scan code, and a
    // character code with two modifiers. Taking them from the reader's list means that a new
    // binding is covered without an entry above.
    for (std::string_view k : settings_read_keys())
        if (k.substr(0, 4) == "Key ") v.push_back({std::string(k), {"SHFT+\"Q\"", "SCN59", "LONG+CTRL+ASC13"}});
    return v;
}

// The wind is held as its two components; Save setup writes a speed and a direction that give back
// the very same components, for winds of many speeds and directions (a generated table: speeds in
// each unit, directions with up to three decimals), in the three unit systems.
TEST_F(WriteLocal, EveryWindComesBackAsTheSameComponents) {
    const char* const speed_units[] = {"kt", "km/h", "kph", ""};  // "": the unit system's
    std::size_t winds = 0, exact = 0;
    std::uint32_t seed = 12345u;
    // A small generator with a fixed starting value, so a failing wind comes up again on the next
    // run. Unsigned arithmetic wraps at 32 bits by definition, and the lowest 8 bits are dropped
    // because they vary least in a generator of this kind.
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (const char* system : {"", "Units=Imperial\n", "Units=Australian\n"}) {
        for (int i = 0; i < 120; ++i) {
            // Speeds start at 1, since a calm has no direction to bring back. The decimals are
            // appended as plain numbers, so 5 gives ".5" and not ".05".
            const std::string speed = std::to_string(1 + next(60)) + (next(2) ? "." + std::to_string(next(100)) : "");
            const std::string dir = std::to_string(next(360)) + "." + std::to_string(next(1000));
            const std::string file = std::string(system) + "Wind_Speed=" + speed + " " + speed_units[next(4)] +
                                     "\nWind_Dir=" + dir + "\n";
            SCOPED_TRACE(file);
            init_local_settings();
            init_units();
            cmndta001.nauto_upd = 0;
            // An empty list of notes means that the reader accepted both lines. Otherwise the
            // comparison would be made on a wind that was never set.
            ASSERT_TRUE(read_settings(put("wind.ini", file)).notes.empty());
            const float x = loca00.wnd_x, y = loca00.wnd_y;
            // With both components at zero the comparison below would pass without proving
            // anything.
            ASSERT_TRUE(x != 0.0f || y != 0.0f);
            ASSERT_FALSE(wr_local_ini((work() / "wind_saved.ini").string()));
            init_local_settings();
            init_units();
            cmndta001.nauto_upd = 0;
            ASSERT_TRUE(read_settings((work() / "wind_saved.ini").string()).notes.empty());
            ++winds;
            exact += loca00.wnd_x == x && loca00.wnd_y == y;
            // Exact equality of floats is intended: a component that drifted by its last bit would
            // drift again at the next save.
            EXPECT_EQ(loca00.wnd_x, x);
            EXPECT_EQ(loca00.wnd_y, y);
        }
    }
    // Three unit systems with 120 winds each. The total guards against a loop that ends early and
    // still looks successful.
    EXPECT_EQ(winds, 360u);
    EXPECT_EQ(exact, winds);
}

// A value that the program holds, from any file it reads, is written by Save setup so that the next
// start uses the very same value: every key the reader knows, in the three unit systems. (The
// writer writes the program's own version as "Version_Number".)
TEST_F(WriteLocal, EveryValueHeldIsReadBackTheSame) {
    const auto samples = key_samples();
    // A key newly added to the reader fails here until key_samples() has an entry for it.
    for (std::string_view k : settings_read_keys()) {
        if (k == "Version_Number") continue;
        EXPECT_NE(std::find_if(samples.begin(), samples.end(), [&](const auto& s) { return s.first == k; }), samples.end())
            << k << " has no sample";
    }
    // A few keys need others beside them to act: the airspace switches a file, the wind a speed.
    auto context = [](const std::string& key) -> std::string {
        // These lines go into the file before the key under test. For a wind, the missing half is
        // supplied so that the two components can be formed.
        if (key == "Check Airspace" || key == "Show Airspace") return "AirspaceFile=/data/air.txt\n";
        if (key == "Wind_Dir") return "Wind_Speed=20\n";
        if (key == "Wind_Speed") return "Wind_Dir=215.35\n";
        if (key == "Max_Grid_size") return "Grid_size=1\n";
        return {};
    };
    rguard00.nvers = 4120;
    for (const char* system : {"", "Units=Imperial\n", "Units=Australian\n"}) {
        for (const auto& [key, values] : samples) {
            for (const std::string& value : values) {
                const std::string file = std::string(system) + context(key) + key + "=" + value + "\n";
                SCOPED_TRACE(file);
                // As at a start: the settings file made from the template, then the pilot's values.
                init_local_settings();
                init_units();
                // Read first and not reset afterwards, so the sample is laid over the template's
                // values as it would be in a running program.
                ASSERT_TRUE(read_settings(prog() + "Rangeguard_default.ini").notes.empty());
                cmndta001.nauto_upd = 0;
                const std::string start = rg_test::settings_in_use();
                const SettingsRead first = read_settings(put("held.ini", file));
                ASSERT_TRUE(first.notes.empty()) << first.notes.front().text;
                const std::string held = rg_test::settings_in_use();
                // Guards against a sample equal to the value already in place, for which the round
                // trip would prove nothing.
                EXPECT_TRUE(held != start) << "the sample changes no setting";

                ASSERT_FALSE(wr_local_ini((work() / "saved.ini").string()));
                // From here on the template's values and the sample are both gone from memory. The
                // saved file alone has to bring back every setting, not just the one under test.
                init_local_settings();
                init_units();
                cmndta001.nauto_upd = 0;
                const SettingsRead again = read_settings((work() / "saved.ini").string());
                // front() on an empty list would be undefined, but the streamed message is
                // evaluated only when the check fails, and then there is at least one note.
                EXPECT_TRUE(again.notes.empty()) << again.notes.front().text;
                const std::string back = rg_test::settings_in_use();
                if (back != held) {
                    std::string line, differ;
                    // Finds the line written for this key, so the report shows the text that did
                    // not read back.
                    for (const std::string& l : rg_test::lines_of(rg_test::read_file(work() / "saved.ini")))
                        if (l.rfind(key + "=", 0) == 0) line = l;
                    const auto h = rg_test::lines_of(held), b = rg_test::lines_of(back);
                    // Goes up to the shorter of the two lists, so a setting present on one side
                    // only cannot run past the end.
                    for (std::size_t i = 0; i < h.size() && i < b.size(); ++i)
                        if (h[i] != b[i]) differ += "  held " + h[i] + ", read back " + b[i] + "\n";
                    // Records the failure without leaving the loops, so one run lists all the
                    // values that don't survive.
                    ADD_FAILURE() << "written: " << line << "\n" << differ;
                }
            }
        }
    }
}

}  // namespace
