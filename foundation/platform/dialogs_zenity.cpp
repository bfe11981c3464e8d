// The zenity back-end of the dialogs: zenity is started with an argument vector (never a shell), its
// texts without markup. When zenity cannot be started, the dialog goes to the terminal back-end.
#include <cstdio>
#include <filesystem>

#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/platform_helpers.hpp"
#include "foundation/platform/process.hpp"

namespace fs = std::filesystem;

namespace {

// Zenity ends what it prints with a newline, which is no part of the answer and would spoil the
// comparison with the button labels.
std::string strip_newline(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

class ZenityBackend {
public:
    static DialogAnswer show(const DialogRequest& req) {
        const bool fr = IsLanguageFrench() == 1;
        // Zenity's own default is its OK button, so a default of No among three buttons is
        // obtained by exchanging the places of Yes and No. The reading of the result below has to
        // undo this exchange.
        const bool no_first = req.kind == DialogKind::message && req.box_type == "yesnocancel" && req.default_button == 2;
        std::vector<std::string> argv{"zenity"};
        switch (req.kind) {
        case DialogKind::message: {
            const std::string& t = req.box_type;
            if (t == "ok") {
                // An icon other than error or warning, "question" included, is shown as
                // information.
                argv.push_back(req.icon == "error" ? "--error" : req.icon == "warning" ? "--warning" : "--info");
            } else {
                argv.push_back("--question");
                if (t == "okcancel") {
                    argv.push_back("--ok-label=OK");
                    argv.push_back(fr ? "--cancel-label=Annuler" : "--cancel-label=Cancel");
                } else if (t == "yesno") {
                    argv.push_back(fr ? "--ok-label=Oui" : "--ok-label=Yes");
                    argv.push_back(fr ? "--cancel-label=Non" : "--cancel-label=No");
                } else if (no_first) {
                    // No as the default: it takes zenity's OK place (Return), Yes the extra button.
                    argv.push_back(fr ? "--ok-label=Non" : "--ok-label=No");
                    argv.push_back(fr ? "--cancel-label=Annuler" : "--cancel-label=Cancel");
                    argv.push_back(fr ? "--extra-button=Oui" : "--extra-button=Yes");
                } else {
                    argv.push_back(fr ? "--ok-label=Oui" : "--ok-label=Yes");
                    argv.push_back(fr ? "--cancel-label=Annuler" : "--cancel-label=Cancel");
                    argv.push_back(fr ? "--extra-button=Non" : "--extra-button=No");
                }
                // Return presses the caller's default button: Cancel (or No) when it is 0.
                if (req.default_button == 0) argv.push_back("--default-cancel");
            }
            // Option and value travel in one argument, so a title or text that begins with '-' is
            // not taken for an option.
            argv.push_back("--title=" + req.title);
            argv.push_back("--text=" + req.text);
            argv.push_back("--no-markup");
            break;
        }
        case DialogKind::input:
            argv.push_back("--entry");
            argv.push_back("--title=" + req.title);
            argv.push_back("--text=" + req.text);
            argv.push_back("--entry-text=" + req.default_input);
            break;
        case DialogKind::open:
        case DialogKind::save:
        case DialogKind::folder: {
            argv.push_back("--file-selection");
            argv.push_back("--title=" + req.title);
            if (req.kind == DialogKind::save) {
                argv.push_back("--save");
                argv.push_back("--confirm-overwrite");
            }
            if (req.kind == DialogKind::folder) argv.push_back("--directory");
            if (req.kind == DialogKind::open && req.multiple) {
                argv.push_back("--multiple");
                // The same separator as the other back-ends use, so callers split a multiple
                // choice in one way.
                argv.push_back("--separator=|");
            }
            if (!req.default_path.empty()) {
                std::error_code ec;
                std::string def = req.default_path;
                // With the slash, zenity opens inside the folder; without it, "/data" would be
                // shown as an entry of its parent. The test above guarantees that def is not
                // empty, which back() needs.
                if (fs::is_directory(def, ec) && def.back() != '/') def += '/';
                argv.push_back("--filename=" + def);
            }
            if (!req.patterns.empty()) {
                std::string pats;
                // GTK's filters distinguish case, so each pattern is rewritten to match both.
                // Zenity expects a name, a '|', then the patterns separated by spaces, hence the
                // space before each one.
                for (const auto& p : req.patterns) pats += " " + case_insensitive_pattern(p);
                argv.push_back("--file-filter=" + dialog_filter_label(req) + " |" + pats);
                argv.push_back(std::string("--file-filter=") + (fr ? "Tous les fichiers" : "All files") + " | *");
            }
            break;
        }
        }

        ProcessRequest pr;
        pr.argv = argv;
        // Zenity prints the typed text, the chosen paths and the extra button's label on its
        // standard output, so this stream must be captured.
        pr.out = ProcessRequest::Stream::capture;
        pr.err = ProcessRequest::Stream::discard;  // GTK's warnings
        pr.env = {{"NO_AT_BRIDGE", "1"}};
        const ProcessResult r = run_process(pr);
        if (!r.started) {
            // Said at each dialog: the back-end keeps nothing from one dialog to the next.
            std::fprintf(stderr, "rangeguard: zenity cannot be started (%s); the dialog uses the terminal\n",
                         r.error.c_str());
            // The terminal's answer is returned as it is, and the reading of zenity's result below
            // is skipped.
            return terminal_dialog_show(req);
        }
        DialogAnswer a;
        const std::string out = strip_newline(r.out);
        // Cancel and the extra button both exit with 1, and only the extra button prints its
        // label. In French with Yes as the default, Non gives 1 and "Non", hence answer 2, while
        // Annuler prints nothing, hence 0. With the places exchanged, exit 0 means No and a
        // printed "Oui" means Yes. The labels compared must therefore stay identical to those
        // passed above.
        if (req.kind == DialogKind::message) {
            if (req.box_type == "ok")
                a.button = 1;
            else if (r.exit_status == 0)
                a.button = no_first ? 2 : 1;
            else if (req.box_type == "yesnocancel" && r.exit_status == 1 && out == (fr ? "Non" : "No"))
                a.button = 2;
            else if (no_first && r.exit_status == 1 && out == (fr ? "Oui" : "Yes"))
                a.button = 1;
            else
                a.button = 0;
            return a;
        }
        // A cancelled dialog and a failed zenity both end here, as no answer given. With status 0
        // even an empty entry counts as given.
        if (r.exit_status != 0) return a;
        a.given = true;
        a.text = out;
        return a;
    }
};

}  // namespace

DialogAnswer zenity_dialog_show(const DialogRequest& req) { return ZenityBackend::show(req); }
