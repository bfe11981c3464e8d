// The dialog layer: scripted answers and their log, the back-ends that never wait, the console
// back-end driven through a pipe, and the program's dialog routines on top of it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/file_dialogs.hpp"
#include "support/test_support.hpp"

using rg_test::ScopedEnv;
using rg_test::TempDir;
using rg_test::lines_of;

namespace {

// A scripted session: the script and the log in a fresh folder, no other back-end can be chosen.
struct ScriptSession {
    // Declared before script and log, whose values are paths inside it. Members are initialised in
    // this order, whatever the order in the constructor's list.
    TempDir dir;
    ScopedEnv script;
    ScopedEnv log;
    ScopedEnv forced{"RANGEGUARD_DIALOGS", nullptr};
    // Fixes the language to English, so that the texts in the log do not depend on the machine. A
    // test that wants another language sets LC_ALL again after making the session.
    ScopedEnv lang{"LC_ALL", "C"};
    explicit ScriptSession(const std::string& text)
        : script("RANGEGUARD_DIALOG_SCRIPT", (dir / "script.txt").c_str()),
          log("RANGEGUARD_DIALOG_LOG", (dir / "dialogs.log").c_str()) {
        // The file has to be written before the first dialog needs it. The reset then makes that
        // dialog start at the first line, whatever an earlier session had used up.
        rg_test::write_file(dir / "script.txt", text);
        reset_dialog_script();
    }
    // Runs while the variables and the folder still exist, since members are destroyed after the
    // destructor's body. The next test then starts with no script half read.
    ~ScriptSession() { reset_dialog_script(); }
    std::vector<std::string> log_lines() const { return lines_of(rg_test::read_file(dir / "dialogs.log")); }
};

// Runs rgprobe with the given arguments; output (standard output and error) in *out.
int probe(const std::vector<std::string>& args, std::string* out) {
    // The program's own path goes first, as argv[0]. A separate process is needed wherever a
    // dialog may end the program, which would otherwise take the test run with it.
    std::vector<std::string> argv{rg_test::rgprobe_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return rg_test::run_program(argv, out);
}

}  // namespace

TEST(DialogScript, AnswersEachKindInOrderAndLogsEveryDialog) {
    // Comment lines and empty lines are passed over, and a carriage return at the end of a line is
    // dropped. After "input" just one blank separates the word from the text, so the second blank
    // belongs to the answer and the one at the end is kept too.
    ScriptSession s(
        "# answers of one run\n"
        "open /flights/a.igc\r\n"
        "save /reports/r.csv\n"
        "\n"
        "folder /maps\n"
        "button 2\n"
        "input  two  blanks kept \n"
        "cancel\n"
        "button 0\n");
    EXPECT_EQ(dialog_backend_name(), "script");
    EXPECT_EQ(tinyfd_openFileDialog("Open", "/flights", {"*.ftr", "*.igc"}, "", false), "/flights/a.igc");
    EXPECT_EQ(tinyfd_saveFileDialog("Save report", "/reports/x.csv", {"*.csv"}, ""), "/reports/r.csv");
    // A box with the single button "ok" takes no line of the script.
    EXPECT_EQ(tinyfd_messageBox("Rangeguard", "Done", "ok", "info", 1), 1);
    EXPECT_EQ(tinyfd_selectFolderDialog("Folder", "/"), "/maps");
    EXPECT_EQ(tinyfd_messageBox("Rangeguard", "Stop?", "yesnocancel", "question", 1), 2);
    EXPECT_EQ(tinyfd_inputBox("Name", "Your name", "x"), std::string(" two  blanks kept "));
    // A cancelled dialog gives nullopt, which a caller can tell from an empty answer. With no
    // start folder and no patterns the log leaves that field empty.
    EXPECT_EQ(tinyfd_openFileDialog("Open", "", {}, "", true), std::nullopt);
    // Button 0 is the cancel answer of this box. As the last line of the script it also shows that
    // every earlier dialog took exactly its own line.
    EXPECT_EQ(tinyfd_messageBox("Rangeguard", "Sure?", "okcancel", "question", 1), 0);

    const std::vector<std::string> want{
        "DIALOG open | Open | /flights [*.ftr *.igc] | -> open /flights/a.igc",
        "DIALOG save | Save report | /reports/x.csv [*.csv] | -> save /reports/r.csv",
        "DIALOG message ok info | Rangeguard | Done | -> button 1",
        "DIALOG folder | Folder | / | -> folder /maps",
        "DIALOG message yesnocancel question | Rangeguard | Stop? | -> button 2",
        "DIALOG input | Name | Your name | -> input  two  blanks kept ",
        "DIALOG open multiple | Open |  | -> cancel",
        "DIALOG message okcancel question | Rangeguard | Sure? | -> button 0",
    };
    EXPECT_EQ(s.log_lines(), want);
}

TEST(DialogScript, MultipleSelectionReturnsFullPathsJoinedByBar) {
    ScriptSession s("open /f/a.igc|/g/b c.ftr|/h/C.IGC\n");
    std::string file = "unchanged";
    int len = -1;
    // The 1 after the empty description allows several files. The answer then comes back as one
    // string in which '|' separates full paths, so files from different folders can be chosen
    // together.
    EXPECT_EQ(GetFileName(file, "Rangeguard : Open flight track(s)", "", "*.ftr,*.igc", "", 1, len), 1);
    EXPECT_EQ(file, "/f/a.igc|/g/b c.ftr|/h/C.IGC");
    EXPECT_EQ(len, int(file.size()));
}

TEST(DialogScript, LogShowsLatin1TextsAsUtf8AndLineBreaksEscaped) {
    ScriptSession s("button 1\n");
    // E8 and B0 are "è" and "°" in Latin-1 and are not valid UTF-8 on their own, which is how such
    // a text can be told apart. The log converts them and writes the line break as a backslash and
    // an n, so that one dialog stays on one line.
    EXPECT_EQ(tinyfd_messageBox("Param\xE8tres", "Line one\nLine \xB0 two", "yesno", "question", 1), 1);
    ASSERT_EQ(s.log_lines().size(), 1u);
    EXPECT_EQ(s.log_lines()[0], "DIALOG message yesno question | Paramètres | Line one\\nLine ° two | -> button 1");
}

TEST(DialogScript, UnknownBoxTypeIsAnOkBox) {
    ScriptSession s("");
    // All three odd values are replaced at once: the type becomes ok, the icon info, and the
    // answer is 1 although the default given was 7. The empty script suffices because an ok box
    // reads no line.
    EXPECT_EQ(tinyfd_messageBox("T", "x", "retrycancel", "bogus", 7), 1);
    EXPECT_EQ(s.log_lines()[0], "DIALOG message ok info | T | x | -> button 1");
}

// A dialog the script does not answer ends the program with status 70 and says which dialog it was.
TEST(DialogScript, OutOfStepScriptEndsTheRunNamingTheDialog) {
    struct Case {
        const char* script;
        std::vector<std::string> args;
        const char* said;
    };
    // The cases cover an exhausted script, an answer of the wrong kind, several files for a dialog
    // that takes one, and a button the box does not have. A yesno box knows only 0 and 1, so
    // "button 2" is refused.
    const Case cases[] = {
        {"", {"dialog", "save", "Rangeguard : save report", "/tmp/r.csv", "*.csv"},
         "no answer left the save dialog \"Rangeguard : save report\""},
        {"save /x.igc\n", {"dialog", "open", "Open flight", "", "*.igc"},
         "line 1 \"save /x.igc\" does not answer the open dialog \"Open flight\""},
        {"open /a.igc|/b.igc\n", {"dialog", "open", "Open flight", "", "*.igc"},
         "line 1 gives several files, the dialog takes one the open dialog \"Open flight\""},
        {"button 2\n", {"dialog", "box", "3", "Question", "Recalibrate?"},
         "line 1 \"button 2\" is no button of a yesno box in the message yesno question dialog \"Question\""},
        {"input abc\n", {"dialog", "folder", "Pick folder", "/"},
         "line 1 \"input abc\" does not answer the folder dialog \"Pick folder\""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        rg_test::write_file(dir / "script.txt", c.script);
        ScopedEnv script("RANGEGUARD_DIALOG_SCRIPT", (dir / "script.txt"));
        ScopedEnv log("RANGEGUARD_DIALOG_LOG", (dir / "dialogs.log"));
        std::string out;
        // The status is that of the child, which ends itself at the dialog. The same fault must
        // reach both its output and the log, so that either one is enough to find the dialog.
        EXPECT_EQ(probe(c.args, &out), 70) << c.script;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        EXPECT_NE(rg_test::read_file(dir / "dialogs.log").find("-> SCRIPT ERROR: "), std::string::npos);
    }
}

TEST(DialogScript, MissingScriptFileIsNamed) {
    TempDir dir;
    // A script that is named but absent still selects the scripted answers. The run ends with an
    // error and does not turn to another back-end that could wait for a user.
    ScopedEnv script("RANGEGUARD_DIALOG_SCRIPT", (dir / "absent.txt"));
    std::string out;
    EXPECT_EQ(probe({"dialog", "input", "Name", "Your name", ""}, &out), 70);
    EXPECT_NE(out.find("cannot read the script file the input dialog \"Name\""), std::string::npos) << out;
}

TEST(DialogRoutines, CancelledOpenShowsTheErrorBoxInTheInterfaceLanguage) {
    for (const auto& [lang, text] : {std::pair{"en_GB.UTF-8", kNoFileChosenEn},
                                     std::pair{"fr_CA.UTF-8", kNoFileChosenFr}}) {
        ScriptSession s("cancel\ncancel\n");
        // Made after the session, which has set LC_ALL to C itself; in the other order both rounds
        // would be in English. The language is recognised with its country and encoding attached,
        // as in "fr_CA.UTF-8".
        ScopedEnv l("LC_ALL", lang);
        std::string file = "keep me";
        int len = 99;
        // A cancel returns 0, sets the length to 0 and leaves the file name alone. A caller must
        // therefore test the result and not the text, which may be an older choice.
        EXPECT_EQ(GetFileName(file, "Open", "/tmp", "*.ftr,*.igc", "Flights", 0, len), 0);
        EXPECT_EQ(file, "keep me");
        EXPECT_EQ(len, 0);
        EXPECT_EQ(SaveFileName(file, "Save", "/tmp/x.igc", "*.igc", "", len), 0);
        const auto log = s.log_lines();
        // Two script lines make four log lines: each cancelled dialog is followed by an error box,
        // which is logged but takes no line. Entries 1 and 3 are those boxes, and opening and
        // saving show the same text.
        ASSERT_EQ(log.size(), 4u);
        EXPECT_EQ(log[1], std::string("DIALOG message ok error | Error | ") + std::string(text) + " | -> button 1");
        EXPECT_EQ(log[3], log[1]);
    }
}

TEST(DialogRoutines, FolderAndInputRoutinesKeepTheirResults) {
    ScriptSession s("folder /data/maps\ncancel\ninput Ann\ncancel\n");
    std::string folder;
    int len = -1;
    // GetFolder returns 0 for a chosen folder and 1 for a cancel, the reverse of GetFileName,
    // which returns 1 for a choice.
    EXPECT_EQ(GetFolder("Maps", "/data", len, folder), 0);
    EXPECT_EQ(folder, "/data/maps");
    EXPECT_EQ(len, 10);
    EXPECT_EQ(GetFolder("Maps", "/data", len, folder), 1);
    EXPECT_EQ(len, 0);
    // After the cancel the folder keeps the earlier answer while the length drops to 0.
    EXPECT_EQ(folder, "/data/maps");
    std::string text = "old";
    GetString("Pilot", "Name?", text, "def", len);
    EXPECT_EQ(text, "Ann");
    EXPECT_EQ(len, 3);
    // On a cancel the text stays "Ann": neither the default "def" nor an empty string replaces it.
    // Only the length of 0 tells the caller that nothing was entered.
    GetString("Pilot", "Name?", text, "def", len);
    EXPECT_EQ(text, "Ann");
    EXPECT_EQ(len, 0);
    // Entry 2 comes after the two folder dialogs, so it is the box shown for the cancelled one.
    EXPECT_EQ(s.log_lines()[2], "DIALOG message ok error | Error | No folder selected | -> button 1");
}

TEST(DialogRoutines, DisplayMessageMapsStatusToBoxAndAnswer) {
    struct Case {
        int status;
        const char* type;
        const char* icon;
        int answer;  // what the box answers
        int after;   // status afterwards
    };
    // status is both question and answer. From 0 to 2 it picks the icon of an ok box and is left
    // as it was; from 3 to 5 it picks the buttons and is replaced by the one pressed. A 3 answered
    // with button 1 thus ends as 1, and a 5 answered with button 2 as 2.
    const Case cases[] = {
        {0, "ok", "info", 1, 0},           {1, "ok", "error", 1, 1},         {2, "ok", "warning", 1, 2},
        {3, "yesno", "question", 0, 0},    {3, "yesno", "question", 1, 1},   {4, "okcancel", "question", 0, 0},
        {5, "yesnocancel", "question", 2, 2}, {5, "yesnocancel", "question", 0, 0},
    };
    for (const auto& c : cases) {
        RecordingDialogBackend rec;
        // The recorder hands back this prepared answer and keeps the request, so both the box
        // asked for and the use made of its answer can be checked.
        rec.answers.push_back(DialogAnswer{true, "", c.answer});
        ScopedDialogBackend use(&rec);
        int status = c.status;
        DisplayMessage("Rangeguard", "text", status);
        ASSERT_EQ(rec.requests.size(), 1u);
        EXPECT_EQ(rec.requests[0].box_type, c.type);
        EXPECT_EQ(rec.requests[0].icon, c.icon);
        EXPECT_EQ(rec.requests[0].default_button, 1);
        EXPECT_EQ(status, c.after) << c.status;
    }
    RecordingDialogBackend rec;
    ScopedDialogBackend use(&rec);
    // A status outside the table opens no box and is not changed, so the recorder needs no answer
    // here.
    int status = 7;
    DisplayMessage("Rangeguard", "nothing", status);
    EXPECT_TRUE(rec.requests.empty());
    EXPECT_EQ(status, 7);
}

TEST(DialogRoutines, FilterIsCutIntoPatterns) {
    struct Case {
        std::string filter;
        std::vector<std::string> patterns;
    };
    // A comma ends a pattern unless it is the first character of the piece. In "*.a,,*.b" the
    // first comma ends "*.a", and the rest, ",*.b", starts with a comma and stays whole. A comma
    // at the end adds no empty pattern, and a piece is cut to 31 characters, so 40 times 'x'
    // leaves 31.
    const Case cases[] = {
        {"*.ftr,*.igc", {"*.ftr", "*.igc"}},
        {"*.csv", {"*.csv"}},
        {"", {}},
        {"*.ftr,", {"*.ftr"}},
        {",*.igc", {",*.igc"}},
        {"*.a,,*.b", {"*.a", ",*.b"}},
        {std::string(40, 'x') + ",*.b", {std::string(31, 'x'), "*.b"}},
        {"*.a," + std::string(70, 'y'), {"*.a", std::string(31, 'y')}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_filter(c.filter), c.patterns) << c.filter;
}

TEST(DialogRoutines, FilterPatternsReachTheDialog) {
    RecordingDialogBackend rec;
    rec.answers.push_back(DialogAnswer{true, "/x/B.IGC", 0});
    ScopedDialogBackend use(&rec);
    std::string file;
    int len = 0;
    // Follows the comma-separated filter through GetFileName to the request a back-end receives,
    // where it must arrive as separate patterns. The 0 asks for a single file, which shows as
    // multiple being false.
    EXPECT_EQ(GetFileName(file, "Open", "/x", "*.ftr,*.igc", "desc", 0, len), 1);
    ASSERT_EQ(rec.requests.size(), 1u);
    EXPECT_EQ(rec.requests[0].kind, DialogKind::open);
    EXPECT_EQ(rec.requests[0].patterns, (std::vector<std::string>{"*.ftr", "*.igc"}));
    EXPECT_FALSE(rec.requests[0].multiple);
    EXPECT_EQ(file, "/x/B.IGC");
}

TEST(DialogPatterns, LettersMatchEitherCase) {
    // Each letter becomes a pair of its small and capital form, so "*.igc" also finds "A.IGC"
    // where file names tell case apart. Digits, '*', '.' and '_' have no case and pass unchanged,
    // as the 7 in "*.7z" shows.
    EXPECT_EQ(case_insensitive_pattern("*.igc"), "*.[iI][gG][cC]");
    EXPECT_EQ(case_insensitive_pattern("Rg_*.INI"), "[rR][gG]_*.[iI][nN][iI]");
    EXPECT_EQ(case_insensitive_pattern("*.7z"), "*.7[zZ]");
}

// With no display and no terminal every dialog answers at once: cancel, no, and 1 for an ok box.
TEST(DialogNone, NeverWaits) {
    ScopedEnv script("RANGEGUARD_DIALOG_SCRIPT", nullptr);
    ScopedEnv forced("RANGEGUARD_DIALOGS", nullptr);
    // Script, choice and both kinds of display are taken away, so the child has nothing left to
    // ask. This is the automatic route to the none back-end; the end of the test asks for it by
    // name.
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    std::string out;
    ASSERT_EQ(probe({"dialog", "backend"}, &out), 0);  // standard input is /dev/null
    EXPECT_EQ(out, "none\n");

    TempDir dir;
    // Set only after the backend question, so that the log holds just the dialogs counted below.
    ScopedEnv log("RANGEGUARD_DIALOG_LOG", (dir / "d.log"));
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(probe({"dialog", "box", "5", "Q", "Stop?"}, &out), 0);
    // The answer is the last line of the output, after the message that no one could be asked. Box
    // 5 is yes, no and cancel, and its 0 is the cancel.
    EXPECT_EQ(lines_of(out).back(), "0");
    ASSERT_EQ(probe({"dialog", "box", "1", "E", "Bad"}, &out), 0);
    EXPECT_EQ(lines_of(out).back(), "1");
    ASSERT_EQ(probe({"dialog", "open", "Open", "/tmp", "*.igc", "1"}, &out), 0);
    EXPECT_NE(out.find("no display and no terminal for the open multiple dialog \"Open: /tmp [*.igc]\"; answered cancel"),
              std::string::npos) << out;
    ASSERT_EQ(probe({"dialog", "input", "Name", "Who?", "x"}, &out), 0);
    // Four programs were started since t0, so the limit is generous. It is there to catch a dialog
    // that waits for a user, not to measure speed.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    const auto log_lines = lines_of(rg_test::read_file(dir / "d.log"));
    // Four calls give five entries, because the cancelled open dialog adds its own error box. That
    // box is entry 3 and moves the input dialog to entry 4.
    ASSERT_EQ(log_lines.size(), 5u);
    EXPECT_EQ(log_lines[0], "DIALOG message yesnocancel question | Q | Stop? | -> button 0");
    EXPECT_EQ(log_lines[3], "DIALOG message ok error | Error | " + std::string(kNoFileChosenEn) + " | -> button 1");
    EXPECT_EQ(log_lines[4], "DIALOG input | Name | Who? | -> cancel");

    ScopedEnv none("RANGEGUARD_DIALOGS", "none");
    EXPECT_EQ(dialog_backend_name(), "none");
    EXPECT_EQ(tinyfd_selectFolderDialog("F", "/"), std::nullopt);
    EXPECT_EQ(tinyfd_messageBox("T", "ok?", "okcancel", "question", 1), 0);
}

TEST(DialogChoice, ScriptWinsAndHandChoiceIsHonoured) {
    TempDir dir;
    ScopedEnv forced("RANGEGUARD_DIALOGS", "console");
    {
        // Overrides the choice of console while both variables are set. The file does not exist
        // and need not: asking for the name of the back-end does not read the script.
        ScopedEnv script("RANGEGUARD_DIALOG_SCRIPT", (dir / "s.txt"));
        EXPECT_EQ(dialog_backend_name(), "script");
    }
    ScopedEnv script("RANGEGUARD_DIALOG_SCRIPT", nullptr);
    EXPECT_EQ(dialog_backend_name(), "console");
    ScopedEnv z("RANGEGUARD_DIALOGS", "zenity");
    EXPECT_EQ(dialog_backend_name(), "zenity");
    RecordingDialogBackend rec;
    // A back-end installed in code comes before the environment, which still asks for zenity at
    // this point.
    ScopedDialogBackend use(&rec);
    EXPECT_EQ(dialog_backend_name(), "recording");
}

// Standard input replaced by a pipe holding the user's lines (and standard error by a file) for a scope.
class ConsoleInput {
public:
    // The whole input is written before anyone reads it, so it must fit in the pipe's buffer or
    // the write would wait for ever. The writing end is then closed; without that a reader would
    // wait for more and never see the end of input.
    explicit ConsoleInput(const std::string& typed) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        EXPECT_EQ(::write(fds[1], typed.data(), typed.size()), ssize_t(typed.size()));
        ::close(fds[1]);
        // A copy of the real standard input is kept, since replacing descriptor 0 closes it.
        saved_in_ = ::dup(0);
        ::dup2(fds[0], 0);
        ::close(fds[0]);
        // Anything already buffered goes to the real standard error first, so that the file
        // receives only what is written from here on.
        std::fflush(stderr);
        saved_err_ = ::dup(2);
        const int f = ::open((dir_ / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(f, 2);
        ::close(f);
    }
    ~ConsoleInput() { restore(); }
    std::string prompts() {
        // The streams are put back before the file is read, because that step also flushes the
        // last prompts into it. After this call the dialogs no longer read the typed lines.
        restore();
        return rg_test::read_file(dir_ / "stderr.txt");
    }

private:
    void restore() {
        // Makes a second call do nothing, since both prompts() and the destructor come here. The
        // copies are closed the first time, and their numbers may belong to other files by then.
        if (saved_in_ < 0) return;
        // Must come before descriptor 2 is switched back; otherwise text still in the buffer would
        // go to the real standard error and be missing from the file.
        std::fflush(stderr);
        ::dup2(saved_in_, 0);
        ::close(saved_in_);
        ::dup2(saved_err_, 2);
        ::close(saved_err_);
        saved_in_ = -1;
    }
    TempDir dir_;
    int saved_in_ = -1;
    int saved_err_ = -1;
};

TEST(DialogConsole, ReadsOneLinePerDialog) {
    ScopedEnv script("RANGEGUARD_DIALOG_SCRIPT", nullptr);
    ScopedEnv forced("RANGEGUARD_DIALOGS", "console");
    ScopedEnv lang("LC_ALL", "C");
    TempDir dir;
    ScopedEnv log("RANGEGUARD_DIALOG_LOG", (dir / "d.log"));
    ConsoleInput in(
        "maybe\n"                       // not an answer: asked again
        "n\n"                           // yes/no/cancel: no -> 2
        "\n"                            // yes/no: Enter takes the default button (yes)
        "/abs/a.igc | rel/b.ftr\n"      // several files; a relative name is taken in the start folder
        "\n"                            // save dialog: an empty line cancels
        "\n"                            // the error box after the cancel: Enter
        "Ann Smith\n"                   // input
        "c\n");                         // ok/cancel: cancel; then end of input
    // Uses two typed lines: "maybe" is no answer and the question is put again, then "n" gives 2.
    // Every later call depends on this count, because the lines are handed out strictly in order.
    EXPECT_EQ(tinyfd_messageBox("Q", "Stop?", "yesnocancel", "question", 1), 2);
    EXPECT_EQ(tinyfd_messageBox("Q", "Sure?", "yesno", "question", 1), 1);
    // The blanks around '|' are dropped. The absolute path is kept, while "rel/b.ftr" is put
    // behind the start folder "/flights/".
    EXPECT_EQ(tinyfd_openFileDialog("Open", "/flights/", {"*.igc"}, "", true), "/abs/a.igc|/flights/rel/b.ftr");
    std::string file = "x";
    int len = 5;
    // Takes two lines as well: the empty one cancels the save dialog, and the error box that
    // follows waits for Enter and takes the next. Without that second line the box would swallow
    // "Ann Smith".
    EXPECT_EQ(SaveFileName(file, "Save", "/tmp/r.csv", "*.csv", "", len), 0);
    EXPECT_EQ(tinyfd_inputBox("Pilot", "Name?", "def"), "Ann Smith");
    EXPECT_EQ(tinyfd_messageBox("Q", "Go?", "okcancel", "question", 1), 0);
    // End of input: cancel and no, without waiting.
    EXPECT_EQ(tinyfd_messageBox("Q", "Again?", "yesno", "question", 1), 0);
    // At the end of input the default "def" is not used: the dialog counts as cancelled.
    EXPECT_EQ(tinyfd_inputBox("Pilot", "Name?", "def"), std::nullopt);
    const std::string prompts = in.prompts();
    // The repeated prompt shows how "maybe" was handled: only the line with the choices is printed
    // again, not the title and the question.
    EXPECT_NE(prompts.find("== Q ==\nStop?\nYes / No / Cancel [y/n/c]: Yes / No / Cancel [y/n/c]: "), std::string::npos)
        << prompts;
    EXPECT_NE(prompts.find("[ERROR] " + std::string(kNoFileChosenEn) + "\n[Enter] "), std::string::npos) << prompts;
    EXPECT_NE(rg_test::read_file(dir / "d.log").find("DIALOG open multiple | Open | /flights/ [*.igc] | -> open /abs/a.igc|/flights/rel/b.ftr"),
              std::string::npos);
}

TEST(DialogConsole, ChosenWhenThereIsATerminalButNoDisplay) {
    ScopedEnv script("RANGEGUARD_DIALOG_SCRIPT", nullptr);
    ScopedEnv forced("RANGEGUARD_DIALOGS", nullptr);
    ScopedEnv display("DISPLAY", nullptr);
    int master = -1, slave = -1;
    // A pseudo-terminal makes standard input a real terminal even when the tests run without one,
    // for instance under a build server.
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const int saved = ::dup(0);
    ::dup2(slave, 0);
    // The name is kept and compared only after standard input has been restored, so that a failure
    // cannot leave the following tests on the closed terminal.
    const std::string name = dialog_backend_name();
    ::dup2(saved, 0);
    ::close(saved);
    ::close(slave);
    ::close(master);
    EXPECT_EQ(name, "console");
}

// A fake zenity first on PATH for a scope, zenity chosen as the back-end: it writes its arguments to
// args.txt, one a line and "----" after each call, then runs `answer` (shell lines).
struct FakeZenity {
    // Comes first because the values of path and args are paths inside it.
    TempDir dir;
    ScopedEnv path;
    ScopedEnv script{"RANGEGUARD_DIALOG_SCRIPT", nullptr};
    ScopedEnv forced{"RANGEGUARD_DIALOGS", "zenity"};
    ScopedEnv lang{"LC_ALL", "C"};
    ScopedEnv args;
    // Holds whether the script could be made executable. The constructor cannot use ASSERT, so
    // each test checks this itself before it relies on the fake.
    bool made = false;
    // The new PATH is put together before the variable is replaced, so getenv still sees the old
    // one. The old folders stay at the end because the script needs the system's commands.
    explicit FakeZenity(const std::string& answer)
        : path("PATH", (dir.path().string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")).c_str()),
          args("ZENITY_ARGS", (dir / "args.txt").c_str()) {
        rg_test::write_file(dir / "zenity",
                            "#!/bin/sh\n"
                            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$ZENITY_ARGS\"\n"
                            "echo ---- >> \"$ZENITY_ARGS\"\n" +
                                answer);
        made = ::chmod((dir / "zenity").c_str(), 0755) == 0;
    }
    std::string calls() const { return rg_test::read_file(dir / "args.txt"); }
};

// zenity is started with an argument vector: a fake zenity on PATH records what it was given.
TEST(DialogZenity, TextsReachZenityLiterallyAndAnswersAreMapped) {
    // What the fake prints and the status it ends with come from two variables, so one script can
    // play every kind of answer.
    FakeZenity fake("printf '%s\\n' \"$ZENITY_OUT\"\nexit \"$ZENITY_STATUS\"\n");
    ASSERT_TRUE(fake.made);
    const TempDir& dir = fake.dir;
    {
        ScopedEnv out("ZENITY_OUT", "No");
        ScopedEnv status("ZENITY_STATUS", "1");
        // Status 1 alone would read as a cancel. The printed label "No" marks the extra button and
        // makes the answer 2. The text is full of characters a shell or a markup reader would act
        // on, to show that it arrives unchanged.
        EXPECT_EQ(tinyfd_messageBox("T \"q\"", "a $(touch PWNED); b `x` <b>&amp;</b> 100%s", "yesnocancel", "question", 1), 2);
    }
    {
        ScopedEnv out("ZENITY_OUT", "");
        ScopedEnv status("ZENITY_STATUS", "0");
        EXPECT_EQ(tinyfd_messageBox("T", "x", "yesno", "question", 1), 1);
    }
    {
        ScopedEnv out("ZENITY_OUT", "/a/x y.igc|/b/z.IGC");
        ScopedEnv status("ZENITY_STATUS", "0");
        EXPECT_EQ(tinyfd_openFileDialog("Open", dir.path().string(), {"*.igc"}, "", true), "/a/x y.igc|/b/z.IGC");
    }
    {
        ScopedEnv out("ZENITY_OUT", "");
        ScopedEnv status("ZENITY_STATUS", "1");
        // A status of 1 with no output is a plain cancel, which gives nullopt and not an empty
        // file name.
        EXPECT_EQ(tinyfd_saveFileDialog("Save", "/r/x.csv", {"*.csv"}, ""), std::nullopt);
    }
    // Had a shell read the text, its touch command would have made this file in the current
    // folder.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "PWNED"));
    const auto calls = rg_test::read_file(dir / "args.txt");
    // The recorded arguments are compared in order, one to a line. --no-markup is what makes
    // zenity show "<b>" and "&amp;" as written.
    EXPECT_NE(calls.find("--question\n--ok-label=Yes\n--cancel-label=Cancel\n--extra-button=No\n--title=T \"q\"\n"
                         "--text=a $(touch PWNED); b `x` <b>&amp;</b> 100%s\n--no-markup\n----\n"),
              std::string::npos)
        << calls;
    // The start folder gets a '/' at its end, so that zenity opens the folder itself and does not
    // take its last part for a file name. The filter shows the plain pattern and matches with the
    // form that accepts both cases.
    EXPECT_NE(calls.find("--file-selection\n--title=Open\n--multiple\n--separator=|\n--filename=" + dir.path().string() +
                         "/\n--file-filter=*.igc | *.[iI][gG][cC]\n"),
              std::string::npos)
        << calls;
    EXPECT_NE(calls.find("--save\n--confirm-overwrite\n--filename=/r/x.csv\n"), std::string::npos) << calls;
}

TEST(DialogZenity, MissingZenityFallsBackToTheTerminalBackEnd) {
    TempDir dir;
    ScopedEnv p("PATH", dir.path());  // no zenity there
    ScopedEnv script("RANGEGUARD_DIALOG_SCRIPT", nullptr);
    ScopedEnv forced("RANGEGUARD_DIALOGS", "zenity");
    // The pipe is empty and closed, so the second back-end has no terminal to ask and answers no.
    // The object also collects the message that zenity could not be started.
    ConsoleInput in("");  // not a terminal: the none back-end answers
    EXPECT_EQ(tinyfd_messageBox("T", "x", "yesno", "question", 1), 0);
    EXPECT_NE(in.prompts().find("zenity cannot be started"), std::string::npos);
}

// A display that does not answer is no fatal error: the dialog goes to the terminal back-end.
TEST(DialogChoice, DeadDisplayFallsBackWithoutDying) {
    ScopedEnv script("RANGEGUARD_DIALOG_SCRIPT", nullptr);
    ScopedEnv display("DISPLAY", ":9999");
    // The first round asks for fltk by name, the second leaves the choice open. Both must end with
    // the answer no, but only a choice made by hand is explained in the output.
    for (const char* forced : {"fltk", ""}) {
        ScopedEnv f("RANGEGUARD_DIALOGS", forced);
        std::string out;
        ASSERT_EQ(probe({"dialog", "box", "3", "Question", "Download the terrain?"}, &out), 0) << out;
        EXPECT_EQ(lines_of(out).back(), "0");
        EXPECT_NE(out.find("no display and no terminal for the message yesno question dialog"), std::string::npos) << out;
        if (*forced) {
            EXPECT_NE(out.find("RANGEGUARD_DIALOGS=fltk but no X display answers"), std::string::npos) << out;
        }
    }
}

// The system's own dialogs are those of a Windows desktop: on Linux there are none, and asking for
// them by name falls back to the terminal's (here none: no terminal), saying why.
TEST(DialogChoice, WindowsDialogsAskedForWithoutADesktopFallBack) {
    EXPECT_FALSE(desktop_dialogs_available());
    ScopedEnv script("RANGEGUARD_DIALOG_SCRIPT", nullptr);
    ScopedEnv forced("RANGEGUARD_DIALOGS", "windows");
    std::string out;
    // Status 0 shows that a back-end that cannot be used does not end the program: the question is
    // still answered, with 0 for no.
    ASSERT_EQ(probe({"dialog", "box", "3", "Question", "Download the terrain?"}, &out), 0) << out;
    EXPECT_EQ(lines_of(out).back(), "0");
    EXPECT_NE(out.find("RANGEGUARD_DIALOGS=windows but there is no desktop"), std::string::npos) << out;
}

TEST(DialogFilterLabel, WordsFirstAndNoToolkitSyntax) {
    struct Case {
        std::vector<std::string> patterns;
        const char* description;
        const char* label;
    } const cases[] = {
        {{"*.trn", "*.dem", "*.asc"}, "", "*.trn *.dem *.asc"},
        {{"*.trn", "*.dem", "*.asc"}, "Terrain files", "Terrain files: .trn .dem .asc"},
        // Parentheses, '&', '|' and '/' would be read as syntax by FLTK's chooser, zenity or a menu.
        {{"*.ftr", "*.igc"}, "IGC & FTR (Condor)", "IGC FTR Condor: .ftr .igc"},
        {{"*.igc"}, "IGC files (*.igc)", "IGC files: .igc"},
        {{"*"}, "Any file", "Any file"},
        {{}, "Nothing", "Nothing"},
    };
    // Without a description the patterns themselves are the label. With one, the words come first
    // and the endings follow a colon. A pattern inside the description is dropped, so "IGC files
    // (*.igc)" becomes "IGC files: .igc" and names it once. The pattern "*" and an empty list add
    // nothing.
    for (const Case& c : cases) {
        DialogRequest r;
        r.kind = DialogKind::open;
        r.patterns = c.patterns;
        r.description = c.description;
        EXPECT_EQ(dialog_filter_label(r), c.label) << c.description;
    }
    DialogRequest r;
    r.patterns = {"*.trn", "*.asc"};
    r.description = "Terrain files";
    // Entries are separated by line feeds, and in each a tab stands between label and pattern. The
    // first entry joins all patterns in braces so that every wanted type shows at once; the others
    // offer one type each.
    EXPECT_EQ(fltk_chooser_filter(r),
              "Terrain files: .trn .asc\t{*.[tT][rR][nN],*.[aA][sS][cC]}\n*.trn\t*.[tT][rR][nN]\n*.asc\t*.[aA][sS][cC]");
}

// ---- The caller's default button ----------------------------------------------------------------------
//
// A question whose default is No ("Discard the changes?", "Download it all the same?") answered with the
// Return key gives No, in every back-end; a default Yes gives Yes, so that the answer comes from the
// default and not from the back-end.

TEST(DialogDefault, ScriptReturnLineAnswersTheDefaultButton) {
    // The word "return" names no button, so the three equal lines can give 0, 1 and 2 only by way
    // of the default each call passes.
    ScriptSession s("return\nreturn\nreturn\n");
    EXPECT_EQ(tinyfd_messageBox("Q", "Discard the changes?", "yesno", "question", 0), 0);
    EXPECT_EQ(tinyfd_messageBox("Q", "Save?", "yesno", "question", 1), 1);
    EXPECT_EQ(tinyfd_messageBox("Q", "Replace it?", "yesnocancel", "question", 2), 2);
    EXPECT_EQ(s.log_lines(), (std::vector<std::string>{
                                 "DIALOG message yesno question | Q | Discard the changes? | -> button 0",
                                 "DIALOG message yesno question | Q | Save? | -> button 1",
                                 "DIALOG message yesnocancel question | Q | Replace it? | -> button 2"}));
}

TEST(DialogDefault, ConsoleEmptyLineAnswersTheDefaultButton) {
    ScopedEnv script("RANGEGUARD_DIALOG_SCRIPT", nullptr);
    ScopedEnv forced("RANGEGUARD_DIALOGS", "console");
    ScopedEnv lang("LC_ALL", "C");
    // Two empty lines, one for each question. The answers differ although the input is the same,
    // which leaves the default as the only cause.
    ConsoleInput in("\n\n");
    EXPECT_EQ(tinyfd_messageBox("Q", "Discard the changes?", "yesno", "question", 0), 0);
    EXPECT_EQ(tinyfd_messageBox("Q", "Save?", "yesno", "question", 1), 1);
}

// Nobody can press Return: a question is answered no whatever its default.
TEST(DialogDefault, NoneAnswersNo) {
    ScopedEnv script("RANGEGUARD_DIALOG_SCRIPT", nullptr);
    ScopedEnv forced("RANGEGUARD_DIALOGS", "none");
    EXPECT_EQ(tinyfd_messageBox("Q", "Discard the changes?", "yesno", "question", 0), 0);
    // This is the telling case: the default is Yes and the answer is still 0. The call before it
    // would give 0 either way.
    EXPECT_EQ(tinyfd_messageBox("Q", "Save?", "yesno", "question", 1), 0);
}

// A fake zenity that does what the real one does with the Return key: it presses the OK button, or the
// Cancel button when it was given --default-cancel.
TEST(DialogDefault, ZenityIsToldTheDefaultButton) {
    // The loop looks for the flag among the arguments: status 1 stands for the Cancel button, 0
    // for the OK button. Nothing is printed, so the extra button is never the one pressed.
    FakeZenity fake("for a in \"$@\"; do [ \"$a\" = --default-cancel ] && exit 1; done\nexit 0\n");
    ASSERT_TRUE(fake.made);
    EXPECT_EQ(tinyfd_messageBox("Q", "Discard the changes?", "yesno", "question", 0), 0);
    EXPECT_EQ(tinyfd_messageBox("Q", "Save?", "yesno", "question", 1), 1);
    // Return can reach only OK or Cancel, so a default of No has to take the OK place. The labels
    // are exchanged, Yes becomes the extra button, and status 0 must then be read as 2 and not as
    // 1.
    EXPECT_EQ(tinyfd_messageBox("Q", "Keep it?", "yesnocancel", "question", 2), 2);
    EXPECT_EQ(tinyfd_messageBox("Q", "Go on?", "okcancel", "question", 0), 0);
    const auto calls = fake.calls();
    EXPECT_NE(calls.find("--text=Discard the changes?\n--no-markup\n----\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("--ok-label=No\n--cancel-label=Cancel\n--extra-button=Yes\n"), std::string::npos) << calls;
}

// The FLTK box puts the default button where fl_choice takes Return, and maps the answer back.
TEST(DialogDefault, FltkLayoutPutsTheDefaultWhereReturnPresses) {
    struct Case {
        bool three;
        int deflt;
        int on_return;  // the answer of the button at index 1
        int on_escape;  // the answer of index 0 (Escape, the close box)
    };
    // The default always lies at index 1. With three buttons and Cancel as the default, Cancel
    // moves there, and Escape at index 0 then answers 2, which is No. In the other cases Escape
    // keeps the answer 0.
    const Case cases[] = {
        {false, 1, 1, 0}, {false, 0, 0, 0}, {true, 1, 1, 0}, {true, 2, 2, 0}, {true, 0, 0, 2},
    };
    for (const Case& c : cases) {
        // Names the case in any failure below; without it the checks in the loop would not say
        // which layout was wrong.
        SCOPED_TRACE(std::to_string(c.three) + " " + std::to_string(c.deflt));
        const FltkChoice l = fltk_choice_layout(c.three, c.deflt);
        EXPECT_TRUE(l.shown[1]);
        EXPECT_EQ(l.answer[1], c.on_return);
        EXPECT_EQ(l.answer[0], c.on_escape);
        // Every answer of the box has one button, and no button is shown twice.
        std::vector<int> answers;
        // Hidden buttons are skipped, since a box with two answers leaves one of the three places
        // unused and its value means nothing.
        for (int i = 0; i < 3; ++i)
            if (l.shown[i]) answers.push_back(l.answer[i]);
        // The order of the buttons changes with the default, so the answers are sorted and
        // compared as a set. A missing or doubled answer would still show.
        std::sort(answers.begin(), answers.end());
        EXPECT_EQ(answers, c.three ? std::vector<int>({0, 1, 2}) : std::vector<int>({0, 1}));
    }
}

// ---- A box's text kept within the screen ---------------------------------------------------------------

TEST(BoxText, EveryLineFitsAndNothingIsLostWhateverTheText) {
    // Widths counted here: 7 pixels a character, a UTF-8 character (2 bytes here) counted once.
    const auto width = [](std::string_view s) {
        double w = 0;
        // Bytes of the form 10xxxxxx only continue a UTF-8 character and are not counted. The "é"
        // has two bytes, the second of them of that form, and so measures 7 and not 14.
        for (unsigned char c : s)
            if ((c & 0xC0) != 0x80) w += 7;
        return w;
    };
    const auto kept = [](const std::string& s) {  // what a break may drop or add: blanks, line feeds
        std::string k;
        for (char c : s)
            if (c != ' ' && c != '\n') k += c;
        return k;
    };
    // In the first fixed example below, "/home/pilot/.local/" has 19 characters and measures 133,
    // which fits. With "state/" it would have 25 and measure 175, so the break comes after that
    // '/'.
    const double max = 140;  // 20 characters
    // A fixed seed, so that a text that fails once fails again in the next run and can be studied.
    std::mt19937 rng(17);
    const std::vector<std::string> pieces = {"a", "field", "élevé", "/home/pilot/.local/share/rangeguard/Maps/alps.trn",
                                             "https://example.org/clubA/fields.cup", "\n", "x", "cannot"};
    for (int round = 0; round < 500; ++round) {
        std::string text;
        const int n = int(rng() % 12);
        // About one piece in three gets no blank after it, so pieces run together into words
        // longer than a line. Those can be kept within the width only by a break inside the word.
        // With n at 0 the empty text is tried too.
        for (int i = 0; i < n; ++i) text += pieces[rng() % pieces.size()] + (rng() % 3 ? " " : "");
        const std::string out = wrap_box_text(text, max, width);
        SCOPED_TRACE(text);
        // Leaving out blanks and line feeds on both sides allows breaks to be added but catches
        // any other character that is lost, doubled or moved.
        EXPECT_EQ(kept(out), kept(text));
        std::size_t given_breaks = std::count(text.begin(), text.end(), '\n');
        // Breaks may be added but not taken away, so the paragraphs of the given text survive.
        EXPECT_GE(std::size_t(std::count(out.begin(), out.end(), '\n')), given_breaks);
        for (const std::string& line : lines_of(out)) EXPECT_LE(width(line), max) << line;
        // A text that fits on one line must come back exactly as given, with its double or final
        // blanks. Exactly 20 characters measure 140 and still fit.
        if (width(text) <= max && given_breaks == 0) {
            EXPECT_EQ(out, text);
        }
    }
    // A path is broken after a '/', a sentence at a blank.
    EXPECT_EQ(wrap_box_text("see /home/pilot/.local/state/rangeguard/Setup_Logfile.txt", max, width),
              "see\n/home/pilot/.local/\nstate/rangeguard/\nSetup_Logfile.txt");
    // "the settings file" has 17 characters and measures 119. With " cannot" it would have 24 and
    // measure 168, so the line ends before that word and the blank at the break disappears.
    EXPECT_EQ(wrap_box_text("the settings file cannot be made", max, width), "the settings file\ncannot be made");
}
