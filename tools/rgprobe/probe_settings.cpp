// Settings probes: read a settings file and print written values, numbered names, the simulator's
// installation, one web update.
#include <cstdio>
#include <string>

#include "foundation/paths.hpp"
#include "foundation/units.hpp"
#include "settings/condor_inst.hpp"
#include "settings/get_new_vers.hpp"
#include "settings/read_local.hpp"
#include "settings/update_webfile.hpp"
#include "settings/write_local.hpp"
#include "shared/shared_state.hpp"
#include "tools/rgprobe/probe.hpp"

namespace {

void start() {
    get_inst_path(cmndta000.app_path);
    cmndta000.app_name = "Rangeguard";
    loca_c.msg_tit = "Rangeguard";
    init_local_settings();
    init_units();
    rguard00.nvers = program_version;
}

// settings FILE [KEY...]: the result of the reading, then "key=value" as the writer would write it.
int settings(const ProbeArgs& a) {
    if (a.empty()) return probe_usage("settings FILE [KEY...]");
    start();
    const int32_t r = rd_local_ini(a[0]);
    std::printf("result=%d\n", r);
    std::vector<std::string_view> keys;
    for (std::size_t i = 1; i < a.size(); ++i) keys.push_back(a[i]);
    if (keys.empty()) keys = settings_written_keys();
    for (std::string_view k : keys) {
        std::string v;
        if (k == "CupFile") {
            for (int i = 1; i <= loca00.nbcup; ++i)
                std::printf("CupFile=%s|%s\n", rguard01.cupfile(i).c_str(), rguard01.cupurl(i).c_str());
        } else if (written_value(k, false, v)) {
            std::printf("%.*s=%s\n", static_cast<int>(k.size()), k.data(), v.c_str());
        } else {
            std::printf("%.*s: unknown key\n", static_cast<int>(k.size()), k.data());
        }
    }
    return 0;
}
RG_PROBE("settings", "settings FILE [KEY...]   (web updates follow the file's Auto_Update_Data)", settings);

int new_vers(const ProbeArgs& a) {
    if (a.size() != 1) return probe_usage("new-vers NAME");
    std::string name = a[0];
    const int32_t r = get_new_vers(name);
    std::printf("%d\n%s\n", r, name.c_str());
    return 0;
}
RG_PROBE("new-vers", "new-vers NAME", new_vers);

int condor_install(const ProbeArgs&) {
    start();
    const int32_t r = check_condor_install(" ");
    std::printf("result=%d\ncondor_version=%d\nqc2=%d\nqc3=%d\n", r, inst00.condor_version, inst00.qc2, inst00.qc3);
    std::printf("instpath2=%s\ninstpath3=%s\n", inst00.instpath2.c_str(), inst00.instpath3.c_str());
    std::printf("rootpath2=%s\nrootpath3=%s\n", inst00.rootpath2.c_str(), inst00.rootpath3.c_str());
    std::printf("pilpath2=%s\npilpath3=%s\n", inst00.pilpath2.c_str(), inst00.pilpath3.c_str());
    return 0;
}
RG_PROBE("condor-install", "condor-install   (registry of $WINEPREFIX)", condor_install);

// webfile URL LOCAL [FOLDER]: one check, no interval, no question.
int webfile(const ProbeArgs& a) {
    if (a.size() < 2 || a.size() > 3) return probe_usage("webfile URL LOCAL [FOLDER]");
    start();
    cmndta001.nauto_upd = -1;
    update_webfile(a[0], a.size() == 3 ? a[2] : " ", "File", a[1], false);
    std::printf("errors=%d\nwarnings=%d\n", cmndta001.nberr, cmndta001.nbwarn);
    return 0;
}
RG_PROBE("webfile", "webfile URL LOCAL [FOLDER]", webfile);

}  // namespace
