// rgprobe subcommands of the platform layer: dialogs, registry, language, key names, processes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/file_dialogs.hpp"
#include "foundation/platform/key_names.hpp"
#include "foundation/platform/platform_helpers.hpp"
#include "foundation/platform/process.hpp"
#include "tools/rgprobe/probe.hpp"

namespace {

constexpr const char* kDialogUsage =
    "dialog open TITLE DEFAULT FILTER [MULTI] | save TITLE DEFAULT FILTER | folder TITLE DEFAULT | "
    "box STATUS TITLE TEXT | question TYPE DEFAULT TITLE TEXT | input TITLE PROMPT DEFAULT | backend";

// Prints the routine's result, then the returned text (and its length) on lines of their own.
int probe_dialog(const ProbeArgs& a) {
    if (a.empty()) return probe_usage(kDialogUsage);
    const std::string& what = a[0];
    if (what == "backend" && a.size() == 1) {
        std::printf("%s\n", dialog_backend_name().c_str());
        return 0;
    }
    if (what == "open" && (a.size() == 4 || a.size() == 5)) {
        std::string file;
        int len = -1;
        const int multi = a.size() == 5 ? std::atoi(a[4].c_str()) : 0;
        const int r = GetFileName(file, a[1], a[2], a[3], "", multi, len);
        std::printf("%d\n%s\n%d\n", r, file.c_str(), len);
        return 0;
    }
    if (what == "save" && a.size() == 4) {
        std::string file;
        int len = -1;
        const int r = SaveFileName(file, a[1], a[2], a[3], "", len);
        std::printf("%d\n%s\n%d\n", r, file.c_str(), len);
        return 0;
    }
    if (what == "folder" && a.size() == 3) {
        std::string folder;
        int len = -1;
        const int r = GetFolder(a[1], a[2], len, folder);
        std::printf("%d\n%s\n%d\n", r, folder.c_str(), len);
        return 0;
    }
    if (what == "box" && a.size() == 4) {
        int status = std::atoi(a[1].c_str());
        DisplayMessage(a[2], a[3], status);
        std::printf("%d\n", status);
        return 0;
    }
    if (what == "question" && a.size() == 5) {  // a box of TYPE (yesno, ...) with its default button
        std::printf("%d\n", tinyfd_messageBox(a[3], a[4], a[1], "question", std::atoi(a[2].c_str())));
        return 0;
    }
    if (what == "input" && a.size() == 4) {
        std::string text;
        int len = -1;
        GetString(a[1], a[2], text, a[3], len);
        std::printf("%d\n%s\n", len, text.c_str());
        return 0;
    }
    return probe_usage(kDialogUsage);
}

// rgprobe reg KEY VALUE [root]: the status, the value and its length.
int probe_reg(const ProbeArgs& a) {
    if (a.size() != 2 && !(a.size() == 3 && a[2] == "root")) return probe_usage("reg KEY VALUE [root]");
    std::string value;
    int len = a.size() == 3 ? -1 : 0;
    const int r = RdUsrReg(a[0], a[1], value, len);
    std::printf("%d\n%s\n%d\n", r, value.c_str(), len);
    return 0;
}

int probe_lang(const ProbeArgs& a) {
    if (!a.empty()) return probe_usage("lang");
    std::printf("%d\n", IsLanguageFrench());
    return 0;
}

int probe_keyname(const ProbeArgs& a) {
    if (a.size() != 1) return probe_usage("keyname CODE");
    std::string s;
    const int n = get_key_name(std::atoi(a[0].c_str()), s);
    std::printf("%s\n%d\n", s.c_str(), n);
    return 0;
}

int probe_exepath(const ProbeArgs& a) {
    if (!a.empty()) return probe_usage("exepath");
    std::string p;
    const int n = GetExePath(p, 512);
    std::printf("%s\n%d\n", p.c_str(), n);
    return 0;
}

// rgprobe run [TIMEOUT_S] -- PROGRAM ARGS...: started, exit status, timed out, then the output.
int probe_run(const ProbeArgs& a) {
    ProcessRequest req;
    std::size_t i = 0;
    if (i < a.size() && a[i] != "--") req.timeout_s = std::atof(a[i++].c_str());
    if (i >= a.size() || a[i] != "--" || i + 1 >= a.size()) return probe_usage("run [TIMEOUT_S] -- PROGRAM [ARGS...]");
    req.argv.assign(a.begin() + long(i) + 1, a.end());
    req.out = ProcessRequest::Stream::capture;
    const ProcessResult r = run_process(req);
    std::printf("%d\n%d\n%d\n%s", r.started ? 1 : 0, r.exit_status, r.timed_out ? 1 : 0, r.out.c_str());
    return 0;
}

// rgprobe hideconsole: the process count on our terminal; the steps go to the log.
int probe_hideconsole(const ProbeArgs& a) {
    if (!a.empty()) return probe_usage("hideconsole");
    HideConsole();
    std::printf("%d\n", console_process_count());
    return 0;
}

}  // namespace

RG_PROBE("hideconsole", "hideconsole", probe_hideconsole);
RG_PROBE("dialog", kDialogUsage, probe_dialog);
RG_PROBE("reg", "reg KEY VALUE [root]", probe_reg);
RG_PROBE("lang", "lang", probe_lang);
RG_PROBE("keyname", "keyname CODE", probe_keyname);
RG_PROBE("exepath", "exepath", probe_exepath);
RG_PROBE("run", "run [TIMEOUT_S] -- PROGRAM [ARGS...]", probe_run);
