// Paths and files: splitting, the program folder and "%INST%\", Windows-form paths in a Wine prefix,
// names from outside input, deleting files and the writable-folder check.
#include "foundation/paths.hpp"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/logfile.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/platform_helpers.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using rg_test::ScopedCwd;
using rg_test::ScopedEnv;
using rg_test::TempDir;
using rg_test::lines_of;

namespace {

// Takes the expected folder from GetExePath, so that get_inst_path is compared with a second route
// to the same answer. The check is an EXPECT because an ASSERT may not stand in a function that
// returns a value. parent_path() drops the last separator, hence the added "/".
std::string program_folder() {
    std::string exe;
    EXPECT_GT(GetExePath(exe, 4096), 0);
    return fs::path(exe).parent_path().string() + "/";
}

// A Wine prefix with a drive C: holding the simulator's folders in their own spelling of case.
struct FakeWine {
    // The order of these members matters: prefix and drive_c are built from dir, so dir must be
    // declared first. It is also destroyed last, when the variable naming the prefix has gone out
    // of scope.
    TempDir dir;
    ScopedEnv prefix{"WINEPREFIX", (dir / "wine")};
    fs::path drive_c = dir / "wine" / "drive_c";
    FakeWine() {
        fs::create_directories(drive_c / "Condor2" / "Landscapes" / "Slovenia3");
        fs::create_directories(drive_c / "users" / "pilot" / "Documents" / "Condor" / "FlightTracks");
        rg_test::write_file(drive_c / "Condor2" / "Landscapes" / "Slovenia3" / "Slovenia3.trn", "trn");
        rg_test::write_file(drive_c / "users" / "pilot" / "Documents" / "Condor" / "FlightTracks" / "Zürich 1.ftr",
                            "ftr");
    }
    // A fresh FakeWine has no dosdevices folder, so a test can check the lookup without links
    // first and call this afterwards. The c: link is relative and is resolved from dosdevices,
    // which makes it lead to the sibling drive_c.
    void link_drives() {
        fs::create_directories(dir / "wine" / "dosdevices");
        fs::create_directory_symlink("../drive_c", dir / "wine" / "dosdevices" / "c:");
        fs::create_directory_symlink("/", dir / "wine" / "dosdevices" / "z:");
    }
};

}  // namespace

TEST(Paths, SplittingPaths) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    // The name is what follows the last '/', blanks at the end are dropped, and a bare name gets
    // the folder "./". Empty or blank input gives two empty strings, not "./".
    const Case cases[] = {
        {"/flights/task.igc", "/flights/", "task.igc"},  {"task.igc", "./", "task.igc"},
        {"/flights/", "/flights/", ""},                  {"..", "../", ""},
        {"", "", ""},                                    {"  ", "", ""},
        {"../x.ini", "../", "x.ini"},                    {"/task.igc  ", "/", "task.igc"},
        {"C:\\Flights\\task.igc", "./", "C:\\Flights\\task.igc"},  // backslashes alone: one name
    };
    for (const Case& c : cases) {
        // The outputs start with a marker text, so a routine that returned early without setting
        // them would be caught, above all in the empty and blank cases.
        std::string p1 = "stale", n1 = "stale", n2 = "stale";
        extract_path_name(c.path, p1, n1);
        EXPECT_EQ(p1, c.folder) << c.path;
        EXPECT_EQ(n1, c.name) << c.path;
        extract_name(c.path, n2);
        // The two routines differ for "..": extract_path_name takes it as a folder, giving "../"
        // and no name, while extract_name hands it back as the name. The table holds the first
        // result, so the second is checked after the loop.
        if (std::string(c.path) != "..") {
            EXPECT_EQ(n2, c.name) << c.path;
        }
    }
    EXPECT_EQ([] { std::string n; extract_name("..", n); return n; }(), "..");

    struct Up {
        const char* path;
        const char* parent;
    };
    // A '/' at the end does not count as a level: "/a/b/" and "/a/b" both give "/a". At the top
    // "/a" stays "/a" and does not become "/", and a bare name has an empty parent.
    const Up ups[] = {{"/a/b/", "/a"}, {"/a/b", "/a"}, {"a/b/c", "a/b"}, {"/a", "/a"}, {"a", ""}, {"", ""}};
    for (const Up& u : ups) {
        std::string n1 = "stale";
        updir(u.path, n1);
        EXPECT_EQ(n1, u.parent) << u.path;
    }
}

TEST(Paths, ProgramFolderAndLocateFile) {
    std::string inst;
    get_inst_path(inst);
    // Stops the test here if the folder is empty, because back() on an empty string is undefined.
    ASSERT_FALSE(inst.empty());
    EXPECT_EQ(inst, program_folder());
    EXPECT_EQ(inst.back(), '/');

    TempDir cwd_dir;
    // Declared after cwd_dir, so its scope ends before the temporary folder is destroyed.
    ScopedCwd cwd(cwd_dir.path());
    // here.ini is made in the current folder alone. The same name can then show both outcomes:
    // found there with qcur true, sent to the program folder with qcur false.
    rg_test::write_file(cwd_dir / "here.ini", "x");
    struct Case {
        const char* in;
        bool qcur;
        std::string out;
        // In these cases 0 means a path put in the program folder, 1 a path left as given
        // (absolute, or found in the current folder), 3 one that begins with "../", and 7 the
        // lower-case prefix, which is not replaced. Backslashes are turned round even in that last
        // case.
        int32_t result;
    };
    const Case cases[] = {
        {"%INST%\\Maps\\x.bmp", false, inst + "Maps/x.bmp", 0},
        {"%INST%/Maps/x.bmp", true, inst + "Maps/x.bmp", 0},
        {"../x.ini", false, "../x.ini", 3},
        {"..\\x.ini", false, "../x.ini", 3},
        {"/etc/x.ini", true, "/etc/x.ini", 1},
        {"here.ini", true, "here.ini", 1},
        {"here.ini", false, inst + "here.ini", 0},  // the settings file: always in the program folder
        {"absent.ini", true, inst + "absent.ini", 0},
        {"", true, inst, 0},
        {"%inst%\\x.bmp", false, "%inst%/x.bmp", 7},  // the prefix is case-sensitive
    };
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        // locate_file rewrites its argument in place, so each case works on its own copy of the
        // input.
        std::string f = c.in;
        EXPECT_EQ(locate_file(f, c.qcur), c.result) << c.in;
        EXPECT_EQ(f, c.out) << c.in;
    }
    const std::string console = testing::internal::GetCapturedStdout();
    // The output of the whole loop is searched, so this shows that the program folder was printed
    // at the end of some line, not which case printed it.
    EXPECT_NE(console.find(" " + inst + "\n"), std::string::npos);
}

TEST(Paths, InstPrefixRoundTrips) {
    reset_shared_state();
    std::string inst;
    get_inst_path(inst);
    // to_inst_form measures a path against this shared field, so it has to be set before the first
    // conversion. The value ends in '/', as get_inst_path gives it.
    cmndta000.app_path = inst;
    const std::string inside = inst + "Maps/Slovenia3.trn";
    const std::string stored = to_inst_form(inside);
    EXPECT_EQ(stored, "%INST%\\Maps\\Slovenia3.trn");
    // A copy is needed because locate_file overwrites it. The stored form has backslashes, and the
    // way back must restore both the folder and the '/' separators.
    std::string back = stored;
    testing::internal::CaptureStdout();
    EXPECT_EQ(locate_file(back, false), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(back, inside);
    // Outside the program folder, or with no program folder, a path is written as it is.
    EXPECT_EQ(to_inst_form("/data/Maps/x.trn"), "/data/Maps/x.trn");
    // The program folder without its final '/' does not count as lying inside itself, so it is
    // returned unchanged and not as a bare "%INST%".
    EXPECT_EQ(to_inst_form(inst.substr(0, inst.size() - 1)), inst.substr(0, inst.size() - 1));
    // With an empty program folder the very path that was shortened above must come back whole.
    cmndta000.app_path.clear();
    EXPECT_EQ(to_inst_form(inside), inside);
    // The shared state outlives the test, so the folder set here is cleared for the tests that
    // follow in the same process.
    reset_shared_state();
}

TEST(Paths, WindowsPathsLandInTheWinePrefix) {
    FakeWine w;
    const std::string c = w.drive_c.string();
    struct Case {
        const char* in;
        std::string out;
    };
    // No dosdevices folder exists yet, so C: has to be found through drive_c. D: has no folder at
    // all and still gets a path, with its letter in lower case. In the Latin-1 case the byte FC
    // must match the two-byte "ü" on disk, while the small "z" matches the capital one.
    const Case cases[] = {
        {"C:\\Condor2\\Landscapes\\Slovenia3\\Slovenia3.trn", c + "/Condor2/Landscapes/Slovenia3/Slovenia3.trn"},
        {"c:\\condor2\\LANDSCAPES\\slovenia3\\SLOVENIA3.TRN", c + "/Condor2/Landscapes/Slovenia3/Slovenia3.trn"},
        {"C:\\Condor2\\", c + "/Condor2/"},
        {"C:\\condor2", c + "/Condor2"},
        {"C:/Condor2/Landscapes", c + "/Condor2/Landscapes"},
        // A name missing from the disk is kept as written from that component on.
        {"C:\\condor2\\NoSuch\\landscapes\\x.trn", c + "/Condor2/NoSuch/landscapes/x.trn"},
        // A Latin-1 name (a settings file written on Windows) finds its UTF-8 spelling on disk.
        {"C:\\Users\\Pilot\\Documents\\Condor\\FlightTracks\\z\xFCrich 1.FTR",
         c + "/users/pilot/Documents/Condor/FlightTracks/Zürich 1.ftr"},
        {"D:\\Data\\x.cup", (w.dir / "wine" / "dosdevices" / "d:").string() + "/Data/x.cup"},
    };
    for (const Case& k : cases) EXPECT_EQ(linux_path(k.in), k.out) << k.in;

    // With Wine's drive links the C: link is followed, and Z: is the Linux root.
    w.link_drives();
    // The expected path runs through drive_c and not through "dosdevices/c:", so the result is the
    // same with and without the link.
    EXPECT_EQ(linux_path("C:\\CONDOR2\\landscapes\\Slovenia3\\slovenia3.trn"),
              c + "/Condor2/Landscapes/Slovenia3/Slovenia3.trn");
    const std::string tmp = w.dir.path().string();
    // The whole temporary path is given under Z:, with only the last name in the wrong case. The
    // result must start at the Linux root and end in "Condor2".
    std::string win = "Z:" + tmp + "/wine/drive_c/condor2";
    std::replace(win.begin(), win.end(), '/', '\\');
    EXPECT_EQ(linux_path(win), c + "/Condor2");

    // Linux paths only get the case lookup; an existing path is never touched.
    EXPECT_EQ(linux_path(c + "/condor2/landscapes"), c + "/Condor2/Landscapes");
    // An exact path comes back byte for byte, which makes it harmless to pass a path through
    // linux_path a second time.
    EXPECT_EQ(linux_path(c + "/Condor2"), c + "/Condor2");
    // A drive letter with its colon is enough, even with nothing after it, and so is a backslash
    // anywhere in the text. A plain name or a path with '/' is neither.
    EXPECT_TRUE(is_windows_path("C:\\x"));
    EXPECT_TRUE(is_windows_path("a\\b"));
    EXPECT_TRUE(is_windows_path("c:"));
    EXPECT_FALSE(is_windows_path("/home/x"));
    EXPECT_FALSE(is_windows_path("x.ini"));
}

TEST(Paths, CaseLookupOfRelativeNamesAndAmbiguousNames) {
    TempDir d;
    ScopedCwd cwd(d.path());
    fs::create_directories(d / "Maps" / "Sub");
    rg_test::write_file(d / "Maps" / "Sub" / "File.TXT", "x");
    // A relative name gives a relative result: the lookup starts in the current folder and adds no
    // folder in front. A leading "./" and a '/' at the end are kept when they were given.
    EXPECT_EQ(find_path_nocase("maps/sub/file.txt"), "Maps/Sub/File.TXT");
    EXPECT_EQ(find_path_nocase("./MAPS/sub/"), "./Maps/Sub/");
    // Two spellings on disk, neither exact: the first in byte order is taken, every time.
    rg_test::write_file(d / "Maps" / "ab.cup", "1");
    // Capital letters come before small ones in byte order (41 against 61 in hexadecimal), so
    // "Ab.cup" finds "AB.cup". An exact spelling wins over that order, as the lookup of "ab.cup"
    // shows. Both files can exist only on a file system that tells case apart.
    rg_test::write_file(d / "Maps" / "AB.cup", "2");
    EXPECT_EQ(find_path_nocase("Maps/Ab.cup"), "Maps/AB.cup");
    EXPECT_EQ(find_path_nocase("Maps/ab.cup"), "Maps/ab.cup");
    EXPECT_EQ(find_path_nocase(""), "");
}

TEST(Paths, NamesFromOutsideInput) {
    struct Case {
        // A std::string and not a char pointer, so that the case with a zero byte keeps its length
        // of 3. As a C string it would end after "a" and be accepted.
        std::string name;
        bool safe;
    };
    // Two dots in a row are refused wherever they stand, even in "x..y", while single dots between
    // letters pass. A lone ".", an empty name and a name of blanks are refused too.
    const Case cases[] = {
        {"Slovenia3", true},      {"AA3 Alps-East", true},  {"Zürich 1.ftr", true}, {"name.with.dots.cup", true},
        {"", false},              {"   ", false},           {"..", false},          {".", false},
        {"../Landscapes", false}, {"a/b", false},           {"/etc", false},        {"a\\b", false},
        {"..\\x", false},         {"x..y", false},          {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases) EXPECT_EQ(safe_file_name(c.name), c.safe) << c.name;

    TempDir d;
    ScopedEnv forced{"RANGEGUARD_DIALOGS", nullptr};
    ScopedEnv script{"RANGEGUARD_DIALOG_SCRIPT", (d / "script.txt")};
    ScopedEnv log{"RANGEGUARD_DIALOG_LOG", (d / "dialogs.log")};
    // An empty script is enough: the refusal opens a box with the single button "ok", which uses
    // no line of the script.
    rg_test::write_file(d / "script.txt", "");
    // Called once the variables and the script file are in place, so that no script state from an
    // earlier test is carried into this one.
    reset_dialog_script();
    reset_shared_state();
    loca_c.msg_tit = "Rangeguard";
    // The program's log is sent to the temporary folder as well, and its name is cleared at the
    // end of the test before that folder is destroyed.
    set_log_file_name((d / "test.log").string());
    testing::internal::CaptureStdout();
    EXPECT_TRUE(check_file_name("Slovenia3"));
    EXPECT_FALSE(check_file_name("../../etc/passwd"));
    testing::internal::GetCapturedStdout();
    // Only the refused name counts as an error; the accepted one before it leaves the counter
    // alone.
    EXPECT_EQ(cmndta001.nberr, 1);
    // Comparing the whole log also proves that the accepted name opened no dialog. The "\\n"
    // stands for a backslash and an n, the way the log writes a line break.
    EXPECT_EQ(lines_of(rg_test::read_file(d / "dialogs.log")),
              (std::vector<std::string>{"DIALOG message ok error | Rangeguard | Name refused: \"../../etc/passwd\"\\n"
                                        "A name read from a file may not hold a folder separator or \"..\" | -> "
                                        "button 1"}));
    set_log_file_name("");
    reset_dialog_script();
    reset_shared_state();
}

TEST(Paths, DeleteFile) {
    TempDir d;
    testing::internal::CaptureStdout();
    // A missing file is reported as -1, which keeps it apart from 0 for a deleted file and from
    // the positive codes of a failed deletion.
    EXPECT_EQ(delete_file((d / "absent.txt").string()), -1);
    EXPECT_FALSE(fs::exists(d / "absent.txt"));

    rg_test::write_file(d / "old.txt", "x");
    // Blanks after the name are dropped before the file is looked up; otherwise this call would
    // give -1 and leave old.txt in place.
    EXPECT_EQ(delete_file((d / "old.txt").string() + "   "), 0);
    EXPECT_FALSE(fs::exists(d / "old.txt"));

    fs::create_directory(d / "folder");
    // Even an empty folder is refused with a positive code and stays on disk, so the routine
    // cannot be used to remove folders.
    EXPECT_GT(delete_file((d / "folder").string()), 0);
    EXPECT_TRUE(fs::is_directory(d / "folder"));
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find(" INEXISTING"), std::string::npos);
    EXPECT_NE(console.find(" DELETE 0"), std::string::npos);
}

// A file the user may not write stays. Root may write any file, so when the tests run as root (as
// they do in CI), the call runs in a child that is the user "nobody" (uid and gid 65534), for whom the
// file's mode holds as it does for a pilot; its folder is open to that user, so only the file's own
// mode keeps it.
TEST(Paths, DeleteFileLeavesAReadOnlyFile) {
    TempDir d;
    rg_test::write_file(d / "ro.txt", "x");
    ::chmod((d / "ro.txt").c_str(), 0444);
    testing::internal::CaptureStdout();
    int32_t status = 0;
    // An ordinary user can make the call directly. Root needs the detour through a child, because
    // giving up root in the test process itself could not be undone for the tests that follow.
    if (::geteuid() != 0) {
        status = delete_file((d / "ro.txt").string());
    } else {
        ::chmod(d.path().c_str(), 0777);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The groups go first and the user last, since a process that has already given up
            // root may no longer change its groups. The child leaves through _exit, so it does not
            // run the exit handlers or flush the output buffers it copied from the parent.
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(250);
            // The result travels back as the exit status, which holds only 8 bits. Codes from 1 to
            // 249 pass as they are; anything else, a successful deletion included, becomes 251,
            // and 250 is kept for the failed change of user.
            const int32_t r = delete_file((d / "ro.txt").string());
            ::_exit(r > 0 && r < 250 ? r : 251);
        }
        int w = 0;
        // The parent waits for this very child, so no process is left behind and the file is in
        // its final state when its existence is checked.
        ASSERT_EQ(::waitpid(pid, &w, 0), pid);
        ASSERT_TRUE(WIFEXITED(w));
        ASSERT_NE(WEXITSTATUS(w), 250) << "the child could not become the user nobody";
        // 251 is turned into 0, which can never equal EACCES, so a deletion that went through in
        // the child fails the test.
        status = WEXITSTATUS(w) == 251 ? 0 : WEXITSTATUS(w);
    }
    testing::internal::GetCapturedStdout();
    // On Linux, removing a name needs write permission on the folder, not on the file, so a bare
    // unlink would succeed here. EACCES therefore shows that delete_file respects the file's own
    // mode.
    EXPECT_EQ(status, EACCES);
    EXPECT_TRUE(fs::exists(d / "ro.txt"));
}

TEST(Paths, WritableFolderCheck) {
    TempDir d;
    ScopedEnv forced{"RANGEGUARD_DIALOGS", nullptr};
    ScopedEnv script{"RANGEGUARD_DIALOG_SCRIPT", (d / "script.txt")};
    ScopedEnv log{"RANGEGUARD_DIALOG_LOG", (d / "dialogs.log")};
    rg_test::write_file(d / "script.txt", "");
    reset_dialog_script();
    reset_shared_state();

    testing::internal::CaptureStdout();
    // The folder is accepted with or without its final '/'. The two checks after these calls make
    // sure that the trial file is gone again and that success opens no dialog.
    EXPECT_EQ(check_writable_folder(d.path().string(), "Rangeguard"), 1);
    EXPECT_EQ(check_writable_folder(d.path().string() + "/", "Rangeguard"), 1);
    EXPECT_FALSE(fs::exists(d / "tmp_TMP_tmp_TMP_tmp_TMP_tmp_TMP_tmp.txt"));
    EXPECT_FALSE(fs::exists(d / "dialogs.log"));

    const std::string missing = (d / "no such folder").string();
    EXPECT_EQ(check_writable_folder(missing, "Rangeguard"), 0);
    // Switches the message to French. The second call repeats the first with nothing else changed,
    // so the log holds the same message once in each language.
    cmndta001.qfr = true;
    EXPECT_EQ(check_writable_folder(missing, "Rangeguard"), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(lines_of(rg_test::read_file(d / "dialogs.log")),
              (std::vector<std::string>{
                  "DIALOG message ok error | Rangeguard | The " + missing +
                      " folder is not writable\\nChange the access rights of the folder\\nOr install in another "
                      "location | -> button 1",
                  "DIALOG message ok error | Rangeguard | Le dossier " + missing +
                      " n'est pas accessible en écriture\\nModifiez les droit d'accès du dossier\\nOu installez "
                      "Dorvik à un autre emplacement | -> button 1"}));
    reset_dialog_script();
    reset_shared_state();
}

TEST(Paths, ProbeConvertsWindowsPathsAndChecksNames) {
    FakeWine w;
    std::string out;
    // The child inherits WINEPREFIX from this process, so the separate program resolves C: in the
    // fake prefix. The '/' at the end survives the conversion.
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "path", "linux", "c:\\condor2\\landscapes\\"}, &out), 0);
    EXPECT_EQ(out, w.drive_c.string() + "/Condor2/Landscapes/\n");
    // A refused name is no failure of the command: the status is 0 and the verdict is the printed
    // "0". Status 2 is what an unknown subcommand gives.
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "path", "safe", "..\\x"}, &out), 0);
    EXPECT_EQ(out, "0\n");
    EXPECT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "path", "nothing"}, &out), 2);
}

namespace {

// ---- Where the program's own files live ------------------------------------------------------------


}  // namespace

TEST(ProgramFolders, PortableCopyKeepsItsFilesBesideItAndItsLogsHere) {
    TempDir dir;
    reset_shared_state();
    // A folder the user unpacked (not a prefix's bin/), with a share/rangeguard/ beside it all the same.
    fs::create_directories(dir / "app" / "programs");
    fs::create_directories(dir / "app" / "share" / "rangeguard");
    // The other routines read the program folder from this field, and it ends in '/' because file
    // names are appended to it directly.
    cmndta000.app_path = (dir / "app" / "programs").string() + "/";
    EXPECT_EQ(program_copy_kind(), CopyKind::portable);
    EXPECT_TRUE(program_folder_writable());
    // An empty state folder stands for the current one, so state_file gives the bare name with
    // nothing in front.
    EXPECT_EQ(state_folder(), "");
    EXPECT_EQ(state_file("Rangeguard.log"), "Rangeguard.log");
    EXPECT_EQ(downloads_folder(), cmndta000.app_path);
    // Data files: beside the program first, then share/rangeguard/ beside the program folder, else beside the program.
    rg_test::write_file(dir / "app" / "share" / "rangeguard" / "AltCol.txt", "shared\n");
    // The shared file is made first and the one beside the program only afterwards. The same
    // question then gets two answers in turn, which proves the order of the search.
    EXPECT_EQ(program_data_file("AltCol.txt"), (dir / "app" / "share" / "rangeguard" / "AltCol.txt").string());
    rg_test::write_file(dir / "app" / "programs" / "AltCol.txt", "beside\n");
    EXPECT_EQ(program_data_file("AltCol.txt"), cmndta000.app_path + "AltCol.txt");
    // A name found nowhere still gives a path, beside the program, so a caller cannot take the
    // result as proof that the file exists.
    EXPECT_EQ(program_data_file("none.txt"), cmndta000.app_path + "none.txt");
    // The folder is reported although this copy is portable: the lookup depends on
    // share/rangeguard/ being there and not on the kind of copy.
    EXPECT_EQ(installed_data_folder(), (dir / "app" / "share" / "rangeguard").string() + "/");
    reset_shared_state();
}

TEST(ProgramFolders, APrefixBinWithItsShareFolderIsAnInstalledCopyWhoeverMayWriteIt) {
    // Each layout: the program's folder below the temporary folder, the folders made beside it, a file
    // made in their place, and whether the copy is installed (written here, not by the rule's code).
    struct Case {
        const char* program;
        std::vector<const char*> folders;
        const char* file;
        bool installed;
    };
    // A copy counts as installed when its own folder is named bin and a real folder
    // share/rangeguard stands next to it. Each false case breaks one part of that rule;
    // "x/bin/sub" has a bin above it, but that is not the program's own folder.
    const std::vector<Case> cases = {
        {"local/bin", {"local/bin", "local/share/rangeguard"}, nullptr, true},   // ~/.local, /usr as root
        {"local/bin/", {"local/bin", "local/share/rangeguard"}, nullptr, true},  // with its trailing '/'
        {"local/bin", {"local/bin", "local/share"}, nullptr, false},             // share/ without rangeguard/
        {"local/bin", {"local/bin", "local/share"}, "local/share/rangeguard", false},  // a file, not a folder
        {"local/bin", {"local/bin"}, nullptr, false},                            // a bin/ folder alone
        {"unpacked", {"unpacked", "share/rangeguard"}, nullptr, false},          // not named bin
        {"build/app", {"build/app", "build/share/rangeguard"}, nullptr, false},  // a build tree
        {"x/bin/sub", {"x/bin/sub", "x/share/rangeguard"}, nullptr, false},      // below a bin/
    };
    for (const Case& c : cases) {
        // A new folder for each layout, so that a share/rangeguard left by one case cannot decide
        // the next.
        TempDir dir;
        for (const char* f : c.folders) fs::create_directories(dir / f);
        // Written after the folders, because the parent of the file must already be there.
        if (c.file) rg_test::write_file(dir / c.file, "x\n");
        const std::string program = (dir / c.program).string();
        EXPECT_EQ(copy_kind(program) == CopyKind::installed, c.installed) << c.program;
    }
    EXPECT_EQ(copy_kind(""), CopyKind::portable);

    // Such a copy, writable by this process, keeps nothing beside the program nor in the current folder.
    TempDir dir;
    reset_shared_state();
    fs::create_directories(dir / "prefix" / "bin");
    fs::create_directories(dir / "prefix" / "share" / "rangeguard");
    cmndta000.app_path = (dir / "prefix" / "bin").string() + "/";
    // This has to hold for the checks below to mean anything: the folder is writable, so files go
    // to the user's folders because of the kind of copy and not for want of permission.
    ASSERT_TRUE(program_folder_writable());
    // With both variables unset the paths fall back to .local/state and .local/share below HOME,
    // which is turned to the temporary folder so that the real home folder is not used.
    ScopedEnv s("XDG_STATE_HOME", nullptr);
    ScopedEnv d("XDG_DATA_HOME", nullptr);
    ScopedEnv h("HOME", (dir / "home"));
    EXPECT_EQ(program_copy_kind(), CopyKind::installed);
    EXPECT_EQ(state_file("Rangeguard.log"), (dir / "home" / ".local" / "state" / "rangeguard" / "Rangeguard.log").string());
    EXPECT_EQ(downloads_folder(), (dir / "home" / ".local" / "share" / "rangeguard").string() + "/");
    reset_shared_state();
}

TEST(ProgramFolders, InstalledCopyUsesTheUsersStateAndDataFolders) {
    TempDir dir;
    reset_shared_state();
    const fs::path bin = dir / "usr" / "bin", home = dir / "home";
    // Only bin is made, with no share/rangeguard beside it, so the layout alone would make this a
    // portable copy. It is the read-only mode set below that sends its files to the user's
    // folders.
    fs::create_directories(bin);
    // These folders are opened to everyone because the checks run as an unprivileged user, who
    // must be able to pass through them and create folders in them.
    for (const fs::path& p : {dir.path(), home, dir / "state", dir / "data"}) {
        fs::create_directories(p);
        ::chmod(p.c_str(), 0777);
    }
    ::chmod((dir / "usr").c_str(), 0755);
    ::chmod(bin.c_str(), 0555);
    cmndta000.app_path = bin.string() + "/";
    {
        ScopedEnv s("XDG_STATE_HOME", (dir / "state"));
        ScopedEnv d("XDG_DATA_HOME", (dir / "data"));
        // The function returns a number and not a test failure: 0 when everything held, otherwise
        // the number of the first check that did not. The last step also shows that the state
        // folder was created along the way.
        EXPECT_EQ(rg_test::as_unprivileged_user([&] {
                      if (program_folder_writable()) return 1;
                      if (state_folder() != (dir / "state" / "rangeguard").string() + "/") return 2;
                      if (state_file("ASP.txt") != (dir / "state" / "rangeguard" / "ASP.txt").string()) return 3;
                      if (downloads_folder() != (dir / "data" / "rangeguard").string() + "/") return 4;
                      return fs::is_directory(dir / "state" / "rangeguard") ? 0 : 5;
                  }),
                  0);
    }
    // Without the variables (or with a relative one): below the home folder.
    ScopedEnv s("XDG_STATE_HOME", "relative/state");
    ScopedEnv d("XDG_DATA_HOME", nullptr);
    ScopedEnv h("HOME", home);
    EXPECT_EQ(rg_test::as_unprivileged_user([&] {
                  if (state_folder() != (home / ".local" / "state" / "rangeguard").string() + "/") return 1;
                  if (downloads_folder() != (home / ".local" / "share" / "rangeguard").string() + "/") return 2;
                  return 0;
              }),
              0);
    ::chmod(bin.c_str(), 0755);
    reset_shared_state();
}
