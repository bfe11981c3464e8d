// The FLTK back-end of the dialogs. Nothing here touches FLTK before a dialog is shown (or the caller
// asks whether the display is usable), so runs without a display never open one.
#include <filesystem>

#include <FL/Fl.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/platform_helpers.hpp"

namespace fs = std::filesystem;

namespace {

class FltkBackend {
public:
    static DialogAnswer show(const DialogRequest& req) {
        fltk_display_usable();
        if (req.kind == DialogKind::message) return box(req);
        if (req.kind == DialogKind::input) return input(req);
        return chooser(req);
    }

private:
    // Broken into lines that keep the box within a 1024-pixel screen, measured in the box's font.
    static std::string fitting_text(const std::string& text) {
        fl_font(fl_message_font_, fl_message_size_ > 0 ? fl_message_size_ : FL_NORMAL_SIZE);
        return wrap_box_text(text, kBoxTextWidth, [](std::string_view s) { return fl_width(s.data(), int(s.size())); });
    }

    static DialogAnswer box(const DialogRequest& req) {
        DialogAnswer a;
        const bool fr = IsLanguageFrench() == 1;
        const char* yes = fr ? "Oui" : "Yes";
        const char* no = fr ? "Non" : "No";
        const char* cancel = fr ? "Annuler" : "Cancel";
        const char* ok = "OK";
        fl_message_title(req.title.c_str());
        const std::string wrapped = fitting_text(req.text);
        const char* text = wrapped.c_str();
        // fl_choice: its second button (1) is the default, taken by Return; Escape or the close box
        // give 0, whichever buttons are shown. The buttons are laid out so that the caller's default
        // button is that second one, and the answer is mapped back.
        if (req.box_type == "ok") {
            if (req.icon == "error" || req.icon == "warning")
                fl_alert("%s", text);
            else
                fl_message("%s", text);
            a.button = 1;
            return a;
        }
        const bool three = req.box_type == "yesnocancel";
        const char* accept = req.box_type == "okcancel" ? ok : yes;   // answer 1
        const char* refuse = req.box_type == "okcancel" ? cancel : no;  // answer 0 (2 in yes/no/cancel)
        const FltkChoice c = fltk_choice_layout(three, req.default_button);
        const char* label[3] = {nullptr, nullptr, nullptr};
        for (int i = 0; i < 3; ++i) {
            if (!c.shown[i]) continue;
            const int ans = c.answer[i];
            label[i] = ans == 1 ? accept : ans == 2 ? no : three ? cancel : refuse;
        }
        const int pressed = fl_choice("%s", label[0], label[1], label[2], text);
        a.button = pressed >= 0 && pressed <= 2 ? c.answer[pressed] : 0;
        return a;
    }

    static DialogAnswer input(const DialogRequest& req) {
        DialogAnswer a;
        fl_message_title(req.title.c_str());
        const char* r = fl_input("%s", req.default_input.c_str(), fitting_text(req.text).c_str());
        if (r) {
            a.given = true;
            a.text = r;
        }
        return a;
    }

    static DialogAnswer chooser(const DialogRequest& req) {
        DialogAnswer a;
        Fl_Native_File_Chooser fc;
        switch (req.kind) {
        case DialogKind::open:
            fc.type(req.multiple ? Fl_Native_File_Chooser::BROWSE_MULTI_FILE : Fl_Native_File_Chooser::BROWSE_FILE);
            break;
        case DialogKind::save:
            fc.type(Fl_Native_File_Chooser::BROWSE_SAVE_FILE);
            fc.options(Fl_Native_File_Chooser::SAVEAS_CONFIRM | Fl_Native_File_Chooser::NEW_FOLDER);
            break;
        default:
            fc.type(Fl_Native_File_Chooser::BROWSE_DIRECTORY);
            fc.options(Fl_Native_File_Chooser::NEW_FOLDER);
            break;
        }
        fc.title(req.title.c_str());
        const std::string filter = fltk_chooser_filter(req);
        if (!filter.empty()) fc.filter(filter.c_str());
        std::string dir, file;
        if (!req.default_path.empty()) {
            std::error_code ec;
            const fs::path p(req.default_path);
            if (fs::is_directory(p, ec)) {
                dir = p.string();
            } else {
                dir = p.parent_path().string();
                file = p.filename().string();
            }
        }
        if (!dir.empty()) fc.directory(dir.c_str());
        if (!file.empty() && req.kind != DialogKind::folder) fc.preset_file(file.c_str());
        const int r = fc.show();
        if (r == -1) {
            std::fprintf(stderr, "rangeguard: file dialog failed: %s\n", fc.errmsg() ? fc.errmsg() : "?");
            return a;
        }
        if (r != 0) return a;
        std::string joined;
        const int n = req.kind == DialogKind::open && req.multiple ? fc.count() : 1;
        for (int i = 0; i < n; ++i) {
            const char* f = fc.filename(i);
            if (!f || !*f) continue;
            if (!joined.empty()) joined += '|';
            joined += f;
        }
        if (joined.empty()) return a;
        a.given = true;
        a.text = joined;
        return a;
    }
};

}  // namespace

bool fltk_display_usable() {
    if (fl_display) return true;
    Display* d = XOpenDisplay(nullptr);
    if (d) fl_open_display(d);  // FLTK takes this connection instead of opening (or dying on) its own
    return d != nullptr;
}

bool fltk_display_open() { return fl_display != nullptr; }

void fltk_bell() {
    if (fl_display) fl_beep(FL_BEEP_DEFAULT);
}

DialogAnswer fltk_dialog_show(const DialogRequest& req) { return FltkBackend::show(req); }
