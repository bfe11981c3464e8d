// One seam to the operating system: only foundation/platform/ (and the window's kit, mapwindow/kit/,
// whose native forms are the setup programs' form windows on Windows) includes a header of the system
// itself (POSIX, Linux, Windows, the X window system). Every other folder calls the system through foundation/platform/, whose POSIX and Windows
// implementations are chosen when the program is built. Library headers (FLTK, OpenGL, FreeType, GoogleTest) and the
// C++ standard library's are not the system's.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

const fs::path kTop = RG_SOURCE_DIR;

// Whether the header named between the angle brackets of an include is one of the system's own.
bool is_system_header(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* folder : {"sys/", "linux/", "netinet/", "arpa/", "x11/", "asm/", "bits/"})
        if (name.rfind(folder, 0) == 0) return true;
    static const std::set<std::string> kNames = {
        // POSIX and glibc
        "unistd.h", "fcntl.h", "dirent.h", "pthread.h", "signal.h", "dlfcn.h", "pwd.h", "grp.h", "poll.h",
        "spawn.h", "sched.h", "termios.h", "pty.h", "time.h", "malloc.h", "syslog.h", "semaphore.h", "utime.h",
        // Windows
        "windows.h", "winhttp.h", "winreg.h", "winbase.h", "windef.h", "winnt.h", "shlobj.h", "shellapi.h",
        "knownfolders.h", "io.h", "direct.h", "process.h", "synchapi.h", "winsock2.h", "ws2tcpip.h"};
    return kNames.count(name) > 0;
}

// The headers a source text includes between angle brackets (the names between them), in order.
std::vector<std::string> angle_includes(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t k = line.find_first_not_of(" \t");
        if (k == std::string::npos || line[k] != '#') continue;
        k = line.find_first_not_of(" \t", k + 1);
        if (k == std::string::npos || line.compare(k, 7, "include") != 0) continue;
        const std::size_t open = line.find('<', k + 7), close = line.find('>', k + 7);
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        out.push_back(line.substr(open + 1, close - open - 1));
    }
    return out;
}

// The system headers a source text includes.
std::vector<std::string> system_includes(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& name : angle_includes(text))
        if (is_system_header(name)) out.push_back(name);
    return out;
}

bool in_seam(const std::string& rel) {
    return rel.rfind("foundation/platform/", 0) == 0 || rel.rfind("mapwindow/kit/", 0) == 0;
}

// The files still calling the system directly while their calls move behind foundation/platform/.
// The list only shrinks: a file that no longer includes a system header must leave it.
const std::set<std::string> kYetToMove = {
#include "system_headers_yet_to_move.inc"
};

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(SystemHeaders, TheIncludesOfTheSystemAreRecognised) {
    const std::string text =
        "#include <sys/stat.h>\n"
        "  #  include <unistd.h>  // a comment\n"
        "#include <Windows.h>\n"
        "#include <X11/Xlib.h>\n"
        "#include <linux/futex.h>\n"
        "#include <string>\n"
        "#include <cstdio>\n"
        "#include <FL/Fl.H>\n"
        "#include <GL/gl.h>\n"
        "#include <gtest/gtest.h>\n"
        "#include \"foundation/platform/system.hpp\"\n"
        "// #include <fcntl.h> is no include of this text\n"
        "std::string s = \"#include <poll.h>\";\n";
    EXPECT_EQ(system_includes(text),
              (std::vector<std::string>{"sys/stat.h", "unistd.h", "Windows.h", "X11/Xlib.h", "linux/futex.h"}));
}

// The C++ sources of the tree (their paths from the top, with '/'), for `visit(rel, text)`. The build
// trees, git's folder and the demo's are not walked into: a Windows tree holds Wine prefixes, whose
// drive Z: is the whole disk under Wine.
template <class Visit>
void for_each_source(Visit visit) {
    for (auto it = fs::recursive_directory_iterator(kTop); it != fs::recursive_directory_iterator(); ++it) {
        const fs::directory_entry& e = *it;
        const std::string rel = fs::relative(e.path(), kTop).generic_string();
        if (rel.rfind("build", 0) == 0 || rel.rfind(".git", 0) == 0 || rel.rfind("demo/", 0) == 0 || rel == "demo") {
            it.disable_recursion_pending();
            continue;
        }
        if (!e.is_regular_file()) continue;
        const auto ext = e.path().extension();
        if (ext != ".cpp" && ext != ".hpp" && ext != ".h") continue;
        visit(rel, read_all(e.path()));
    }
}

// The standard library's waits built on std::atomic's wait (<latch>, <barrier>, <semaphore>) among the
// headers a source text includes: MinGW's (GCC 12) checks the value, then sleeps on a condition
// variable that the notify signals without its mutex, so a wake between the two is lost and the waiter
// sleeps for ever under Windows. The thread team waits through the platform's word_sleep/word_wake,
// the tests through rg_test::Latch.
std::vector<std::string> lossy_wait_includes(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& name : angle_includes(text))
        if (name == "latch" || name == "barrier" || name == "semaphore") out.push_back("<" + name + ">");
    return out;
}

TEST(SystemHeaders, NoSourceWaitsThroughTheStandardLibrarysWaitsThatLoseTheirWakeOnWindows) {
    EXPECT_EQ(lossy_wait_includes("#include <latch>\n  #  include <barrier> // x\n#include <semaphore>\n"
                                  "#include <semaphore.h>\n#include <mutex>\n// #include <latch>\n"),
              (std::vector<std::string>{"<latch>", "<barrier>", "<semaphore>"}));
    std::vector<std::string> faults;
    std::size_t seen = 0;
    for_each_source([&](const std::string& rel, const std::string& text) {
        ++seen;
        for (const std::string& h : lossy_wait_includes(text)) faults.push_back(rel + " includes " + h);
    });
    EXPECT_GT(seen, 300u) << "the scan found too few source files to judge";
    EXPECT_TRUE(faults.empty()) << [&] {
        std::string s = "waits that may sleep for ever under Windows (use rg_test::Latch or the platform's word wait):\n";
        for (const auto& f : faults) s += "  " + f + "\n";
        return s;
    }();
}

TEST(SystemHeaders, OnlyThePlatformFolderIncludesTheSystemsHeaders) {
    std::vector<std::string> faults, moved;
    std::size_t seen = 0, in_platform = 0;
    for_each_source([&](const std::string& rel, const std::string& text) {
        ++seen;
        const std::vector<std::string> incs = system_includes(text);
        if (in_seam(rel)) {
            in_platform += incs.size();
            return;
        }
        if (kYetToMove.count(rel)) {
            if (incs.empty()) moved.push_back(rel);
            return;
        }
        for (const std::string& h : incs) faults.push_back(rel + " includes <" + h + ">");
    });
    EXPECT_GT(seen, 300u) << "the scan found too few source files to judge";
    EXPECT_GT(in_platform, 10u) << "foundation/platform/ should include the system's headers";
    EXPECT_TRUE(faults.empty()) << [&] {
        std::string s = "system headers outside foundation/platform/ (call the system through it):\n";
        for (const auto& f : faults) s += "  " + f + "\n";
        return s;
    }();
    EXPECT_TRUE(moved.empty()) << [&] {
        std::string s = "files that no longer include a system header: take them off the list yet to move:\n";
        for (const auto& f : moved) s += "  " + f + "\n";
        return s;
    }();
}

}  // namespace
