// rgprobe subcommands of the message routines: one message or question through the dialog back-end
// in use (RANGEGUARD_DIALOG_SCRIPT / RANGEGUARD_DIALOG_LOG / RANGEGUARD_DIALOGS). The log goes to the
// file named by RGPROBE_LOG when it is set, else to the program's default log.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "tools/rgprobe/probe.hpp"

namespace {

constexpr const char* kMsgUsage = "msg [-q] LEVEL TEXT   (-q: message boxes disabled; LEVEL 0..5)";
constexpr const char* kMsgTitUsage = "msgtit STATUS TITLE TEXT";

void setup() {
    loca_c.msg_tit = "Rangeguard";
    cmndta000.app_name = "Rangeguard";
    if (const char* log = std::getenv("RGPROBE_LOG"); log && *log) set_log_file_name(log);
}

bool read_level(const std::string& s, int32_t& v) {
    char* end = nullptr;
    const long x = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0') return false;
    v = int32_t(x);
    return true;
}

// Prints the status after the call (the answer of a question), then the error and warning counters.
int probe_msg(const ProbeArgs& a) {
    std::size_t i = 0;
    bool quiet = false;
    if (!a.empty() && a[0] == "-q") {
        quiet = true;
        ++i;
    }
    int32_t st = 0;
    if (a.size() != i + 2 || !read_level(a[i], st)) return probe_usage(kMsgUsage);
    setup();
    verdbg00.qdis_wrn = quiet;
    std::string text = a[i + 1];
    if (st >= 0 && st <= 2)
        error_message_rgd(st, "", text, false);
    else
        error_message_tit(st, loca_c.msg_tit, text, false);
    std::printf("%d\n%d\n%d\n", st, cmndta001.nberr, cmndta001.nbwarn);
    return 0;
}

int probe_msgtit(const ProbeArgs& a) {
    int32_t st = 0;
    if (a.size() != 3 || !read_level(a[0], st)) return probe_usage(kMsgTitUsage);
    setup();
    std::string text = a[2];
    error_message_tit(st, a[1], text, false);
    std::printf("%d\n", st);
    return 0;
}

}  // namespace

RG_PROBE("msg", kMsgUsage, probe_msg);
RG_PROBE("msgtit", kMsgTitUsage, probe_msgtit);
