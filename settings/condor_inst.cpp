#include "settings/condor_inst.hpp"
#include "foundation/platform/path_separators.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/platform_helpers.hpp"
#include "foundation/text.hpp"
#include "settings/settings_paths.hpp"
#include "shared/shared_state.hpp"
#include "settings/settings_file.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders\\";

bool read_reg(const std::string& subkey, const std::string& name, std::string& value) {
    std::string out;
    int len = 0;
    if (RdUsrReg(subkey, name, out, len) != 0) return false;
    value = trimmed(out);
    return true;
}

// The generation named by the first "Condor version:" line among the first six lines of a log file;
// 0 when there is none.
int32_t log_generation(const std::string& logfile) {
    // Six lines are read from the head of the log (a log of the simulator grows without end).
    std::string head;
    if (read_file_head(logfile, 64 * 1024, head, FileUse::simulator_log) != 0) return 0;
    const std::vector<std::string> lines = text_lines(std::move(head), 132);
    for (std::size_t i = 0; i < 6 && i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.compare(0, 15, "Condor version:") != 0) continue;
        int32_t ver = 0;
        if (!read_int(line.substr(15), ver)) return 0;
        return ver / 1000;
    }
    return 0;
}

// The user's Documents folder in Windows form, a leading %VARIABLE% expanded; false when unknown.
bool documents_folder(std::string& docs) {
    std::string value;
    if (!read_reg(kShellFolders, "Personal", value)) return false;
    const std::size_t pct = value.find('%');
    if (pct == std::string::npos) {
        docs = value;
        return true;
    }
    const std::size_t bs = value.find('\\');
    std::string var = value.substr(pct + 1, bs == std::string::npos ? std::string::npos : bs - pct - 1);
    if (!var.empty() && var.back() == '%') var.pop_back();
    std::string var_value;
    if (MyGetEnv(var, var_value, 512) <= 0) {
        var_value.clear();
        // Wine's own profile folder when the environment does not give it.
        const char* user = std::getenv("USER");
        if (var == "USERPROFILE" && user && *user) var_value = std::string("C:\\users\\") + user;
    }
    if (var_value.empty()) {
        int32_t st = s_error;
        std::string msg = "Error getting environment variable/" + var;
        error_message_tit(st, "get_condor_user_path", msg, cmndta001.qline);
        return false;
    }
    docs = trimmed(var_value) + (bs == std::string::npos ? std::string() : value.substr(bs));
    return true;
}

}  // namespace

int32_t get_condor_inst_dir(int32_t nc, std::string& path, bool silent) {
    const int32_t n = nc < 0 ? -nc : nc;
    if (n != 2 && n != 3) {
        path.clear();
        return 0;
    }
    if (nc < 0) {
        const std::string& recorded = n == 2 ? inst00.instpath2 : inst00.instpath3;
        if (!trimmed(recorded).empty()) {
            path = recorded;
            return n;
        }
    }
    std::string dir;
    if (!read_reg(n == 2 ? "SOFTWARE\\Condor2\\" : "SOFTWARE\\Condor3\\", "InstallDir", dir)) {
        path.clear();
        if (!silent) console_free("*** Condor" + std::to_string(n) + " installation not detected on this computer ***");
        return 0;
    }
    path = linux_path(dir);
    const int32_t gen = log_generation(linux_path(dir + "\\Logs\\Logfile.txt"));
    console_free("Condor" + std::to_string(n) + " " + path + " generation " + std::to_string(gen));
    return gen;
}

int32_t get_condor_user_path(const std::string&, bool, bool qpilot, bool, std::string& condoruserpath) {
    const bool c3 = !condoruserpath.empty() && condoruserpath[0] == '3';
    const std::string cndr_doc = c3 ? "Condor3" : "Condor";
    const std::string cndr_reg = c3 ? "Condor3" : "Condor2";
    std::string docs;
    if (!documents_folder(docs)) return 0;
    std::string folder;
    if (qpilot) {
        std::string pilot;
        if (read_reg("SOFTWARE\\" + cndr_reg + "\\", "LastPlayer", pilot) && pilot.size() > 40) pilot.resize(40);
        if (!pilot.empty() && !safe_file_name(pilot)) {
            // A pilot name is one folder below Pilots: one that would lead elsewhere is not used.
            console_free("get_condor_user_path: pilot name refused: " + pilot);
            pilot.clear();
        }
        if (!pilot.empty()) {
            folder = linux_path(docs + "\\" + cndr_doc + "\\Pilots\\" + pilot);
        } else {
            folder = linux_path(docs);
        }
    } else {
        folder = with_trailing_separator(linux_path(docs + "\\" + cndr_doc + "\\"));
    }
    if (folder.size() > 256) folder.resize(256);
    condoruserpath = folder;
    console_free("get_condor_user_path " + folder);
    return 1;
}

int32_t get_condor_2_path(const std::string& msgpltfldr, bool qconfirm, bool qpilot, std::string& condoruserpath) {
    return get_condor_user_path(msgpltfldr, qconfirm, qpilot, true, condoruserpath);
}

int32_t check_condor_install(const std::string& msgpltfldr) {
    std::error_code ec;
    inst00.qc2 = get_condor_inst_dir(2, inst00.instpath2, false) == 2 &&
                 fs::exists(linux_path(join_path(inst00.instpath2, "Condor.exe")), ec);
    inst00.qc3 = get_condor_inst_dir(3, inst00.instpath3, false) == 3 &&
                 fs::exists(linux_path(join_path(inst00.instpath3, "Condor.exe")), ec);
    int32_t result = 0;
    if (inst00.qc2) {
        log_message_f("\"Condor 2 install path: " + inst00.instpath2 + "\"");
        inst00.pilpath2.clear();
        get_condor_2_path(msgpltfldr, false, true, inst00.pilpath2);
        inst00.rootpath2.clear();
        get_condor_2_path(msgpltfldr, false, false, inst00.rootpath2);
        result = 2;
    }
    if (inst00.qc3) {
        log_message_f("\"Condor 3 install path: " + inst00.instpath3 + "\"");
        // "3" selects the generation; it is no folder and is not kept when none is found.
        inst00.pilpath3 = "3";
        if (get_condor_2_path(msgpltfldr, false, true, inst00.pilpath3) == 0) inst00.pilpath3.clear();
        inst00.rootpath3 = "3";
        if (get_condor_2_path(msgpltfldr, false, false, inst00.rootpath3) == 0) inst00.rootpath3.clear();
        result = 3;
    }
    if (inst00.qc3) {
        inst00.condor_version = inst00.qc2 ? 0 : 3;
        inst00.cndrinstpath = inst00.instpath3;
        inst00.cndrrootpath = inst00.rootpath3;
        inst00.cndrpilpath = inst00.pilpath3;
    } else if (inst00.qc2) {
        inst00.condor_version = 2;
        inst00.cndrinstpath = inst00.instpath2;
        inst00.cndrrootpath = inst00.rootpath2;
        inst00.cndrpilpath = inst00.pilpath2;
    }
    return result;
}
