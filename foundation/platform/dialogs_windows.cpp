// The dialogs of Windows: message boxes and questions by MessageBoxW; the open, save and folder
// choosers by the system's file dialog (IFileOpenDialog, IFileSaveDialog, folders with
// FOS_PICKFOLDERS); the input box as a small dialog of our own made in memory. Each is modal to the
// program's active window, whose paints go on meanwhile. Chosen only on an interactive desktop (the
// window station visible), so a program run as a service never waits on a box nobody sees.
#include <windows.h>

#include <shobjidl.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/platform_helpers.hpp"
#include "foundation/platform/windows_text.hpp"

namespace fs = std::filesystem;

namespace {

// Whether the program runs on a desktop the user sees.
bool interactive_desktop() {
    // The handle belongs to the process and is borrowed, so it is not closed. When there is no
    // station or its flags cannot be read, the answer is no and the Windows dialogs are not
    // offered.
    HWINSTA station = GetProcessWindowStation();
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    if (!station || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed)) return false;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

// A message's line breaks as Windows shows them.
std::wstring box_text(const std::string& s) {
    // Each '\n' gets a '\r' before it while the text is still narrow, then the whole is widened
    // once: "a\nb" becomes "a\r\nb".
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return wide(out);
}

// The file dialog's filter: the patterns together under the dialog's label, then each on its own
// (Windows matches them without regard to case).
struct Filters {
    // The items hold bare pointers into the names and specs, so the three vectors live and die
    // together, and neither string vector may change once items is filled.
    std::vector<std::wstring> names, specs;
    std::vector<COMDLG_FILTERSPEC> items;
};
// For "*.csv" and "*.txt" this gives three entries: the label with "*.csv;*.txt", then "*.csv",
// then "*.txt". A single pattern gives the label's entry alone, since a second one would repeat
// it, and no pattern leaves the filters empty.
void make_filters(const DialogRequest& req, Filters& f) {
    if (req.patterns.empty()) return;
    std::wstring all;
    for (const auto& p : req.patterns) {
        if (!all.empty()) all += L';';
        all += wide(p);
    }
    f.names.push_back(wide(dialog_filter_label(req)));
    f.specs.push_back(all);
    if (req.patterns.size() > 1)
        for (const auto& p : req.patterns) {
            f.names.push_back(wide(p));
            f.specs.push_back(wide(p));
        }
    // A separate pass, after the last push_back: a vector that grows moves its strings, which
    // would leave pointers taken earlier dangling.
    for (std::size_t i = 0; i < f.names.size(); ++i) f.items.push_back(COMDLG_FILTERSPEC{f.names[i].c_str(), f.specs[i].c_str()});
}

// Gives an empty string when the item is null or has no file system path, which the chooser takes
// as no answer. The shell allocates the path and the caller must free it with CoTaskMemFree. The
// item itself stays the caller's to release.
std::string item_path(IShellItem* item) {
    std::string out;
    PWSTR path = nullptr;
    if (item && SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
        out = narrow(path);
        CoTaskMemFree(path);
    }
    return out;
}

// The input box: a prompt, a field with the default text, OK and Cancel, made as a dialog template in
// memory (no resource file).
struct InputState {
    // Carries the texts in and the answer out: text starts as the default input and is overwritten
    // when OK is pressed.
    std::wstring title, prompt, text;
};

INT_PTR CALLBACK input_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    constexpr int kPrompt = 100, kField = 101;
    switch (msg) {
    case WM_INITDIALOG: {
        auto* st = reinterpret_cast<InputState*>(lp);
        // The pointer comes only with this message, so it is kept in the dialog's user slot, where
        // the OK branch finds it again.
        SetWindowLongPtrW(dlg, DWLP_USER, lp);
        SetWindowTextW(dlg, st->title.c_str());
        SetDlgItemTextW(dlg, kPrompt, st->prompt.c_str());
        SetDlgItemTextW(dlg, kField, st->text.c_str());
        // Selects the whole default text, so that typing replaces it.
        SendDlgItemMessageW(dlg, kField, EM_SETSEL, 0, -1);
        SetFocus(GetDlgItem(dlg, kField));
        // FALSE tells Windows that the focus has been set here. TRUE would let it choose the
        // control itself.
        return FALSE;
    }
    case WM_COMMAND:
        // Escape and the title bar's close box also arrive as IDCANCEL, so these two identifiers
        // cover each way out of the dialog.
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
            if (LOWORD(wp) == IDOK) {
                auto* st = reinterpret_cast<InputState*>(GetWindowLongPtrW(dlg, DWLP_USER));
                const int n = GetWindowTextLengthW(GetDlgItem(dlg, kField));
                // One place more than the length, because GetDlgItemTextW counts the ending null
                // in its limit. For "abc", n is 3, the buffer takes 4 characters and is then cut
                // back to 3.
                std::wstring buf(std::size_t(n) + 1, L'\0');
                GetDlgItemTextW(dlg, kField, buf.data(), n + 1);
                buf.resize(std::size_t(n));
                st->text = buf;
            }
            // The button's identifier becomes the return value of DialogBoxIndirectParamW, by
            // which input() tells OK from Cancel.
            EndDialog(dlg, LOWORD(wp));
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

// A dialog template in memory: the header, then each control, aligned on DWORDs.
class Template {
public:
    void word(WORD w) { data_.push_back(w); }
    // Written as UTF-16 with its ending null. An empty string is thus a single zero word, which
    // still has to be there because the template's fields are read in sequence.
    void text(const std::wstring& s) {
        for (wchar_t c : s) data_.push_back(WORD(c));
        data_.push_back(0);
    }
    // The data is counted in 16-bit words, so an odd count is off a DWORD boundary and one zero
    // word corrects it. In input() the first control starts at word 22 and takes 13, ending at 35;
    // the second then starts at 36.
    void align() {
        if (data_.size() % 2) data_.push_back(0);
    }
    void dword(DWORD d) {
        word(LOWORD(d));
        word(HIWORD(d));
    }
    // The order of the fields is fixed by Windows: style, extended style, position and size,
    // identifier, class, label, and the size of the creation data (none here). The 0xFFFF says
    // that the next word is the number of a predefined class, not the start of a class name.
    void control(DWORD style, short x, short y, short cx, short cy, WORD id, WORD cls, const std::wstring& label) {
        align();
        dword(style | WS_CHILD | WS_VISIBLE);
        dword(0);
        word(WORD(x));
        word(WORD(y));
        word(WORD(cx));
        word(WORD(cy));
        word(id);
        word(0xFFFF);
        word(cls);
        text(label);
        word(0);
    }
    std::vector<WORD>& data() { return data_; }

private:
    std::vector<WORD> data_;
};

class WindowsBackend : public DialogBackend {
public:
    const char* name() const override { return "windows"; }

    // Whatever is neither a message nor an input goes to the chooser, which tells open, save and
    // folder apart itself.
    DialogAnswer show(const DialogRequest& req) override {
        if (req.kind == DialogKind::message) return box(req);
        if (req.kind == DialogKind::input) return input(req);
        return chooser(req);
    }

private:
    static DialogAnswer box(const DialogRequest& req) {
        DialogAnswer a;
        UINT type = MB_OK;
        // MB_DEFBUTTONn counts positions from the left, whereas the caller's default is an answer:
        // 1 accepts, 0 refuses or cancels, 2 is No among three buttons. With Yes, No and Cancel, a
        // default of 0 is therefore the third button and 2 the second.
        UINT def = MB_DEFBUTTON1;
        if (req.box_type == "okcancel") {
            type = MB_OKCANCEL;
            def = req.default_button == 0 ? MB_DEFBUTTON2 : MB_DEFBUTTON1;
        } else if (req.box_type == "yesno") {
            type = MB_YESNO;
            def = req.default_button == 0 ? MB_DEFBUTTON2 : MB_DEFBUTTON1;
        } else if (req.box_type == "yesnocancel") {
            type = MB_YESNOCANCEL;
            def = req.default_button == 2 ? MB_DEFBUTTON2 : req.default_button == 0 ? MB_DEFBUTTON3 : MB_DEFBUTTON1;
        }
        const UINT icon = req.icon == "error"     ? MB_ICONERROR
                          : req.icon == "warning" ? MB_ICONWARNING
                          : req.icon == "question" ? MB_ICONQUESTION
                                                   : MB_ICONINFORMATION;
        const std::wstring text = box_text(req.text), title = wide(req.title);
        // An active window of null just leaves the box without an owner. A box that cannot be
        // shown returns 0, which ends as answer 0 below, except for the "ok" type, whose answer is
        // 1 in any case.
        const int r = MessageBoxW(GetActiveWindow(), text.c_str(), title.c_str(), type | def | icon | MB_SETFOREGROUND);
        if (req.box_type == "ok") a.button = 1;
        else if (r == IDOK || r == IDYES) a.button = 1;
        else if (r == IDNO) a.button = req.box_type == "yesnocancel" ? 2 : 0;
        else a.button = 0;
        return a;
    }

    static DialogAnswer input(const DialogRequest& req) {
        DialogAnswer a;
        constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082;
        Template t;
        t.dword(DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
        t.dword(0);
        // Must equal the number of control() calls below, as Windows reads that many items after
        // the header.
        t.word(4);   // controls
        t.word(0);
        t.word(0);
        t.word(260);
        t.word(86);
        t.word(0);   // no menu
        t.word(0);   // the dialog class
        t.text(L""); // the title, set at WM_INITDIALOG
        // The size and the name of the font are read because DS_SETFONT is in the style. The
        // positions and sizes are in dialog units, which scale with this font, not in pixels.
        t.word(9);
        t.text(L"Segoe UI");
        // The identifiers 100 and 101 must stay those of kPrompt and kField in input_proc, which
        // fills and reads the controls by them.
        t.control(SS_LEFT, 7, 7, 246, 34, 100, kStatic, L"");
        t.control(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 44, 246, 14, 101, kEdit, L"");
        t.control(BS_DEFPUSHBUTTON | WS_TABSTOP, 146, 65, 50, 14, IDOK, kButton, L"OK");
        t.control(BS_PUSHBUTTON | WS_TABSTOP, 203, 65, 50, 14, IDCANCEL, kButton,
                  IsLanguageFrench() == 1 ? L"Annuler" : L"Cancel");
        // A local is enough: the call below returns only once the dialog is closed, so the state
        // outlives each use by input_proc.
        InputState st{wide(req.title), box_text(req.text), wide(req.default_input)};
        const INT_PTR r = DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                                                  reinterpret_cast<LPCDLGTEMPLATEW>(t.data().data()), GetActiveWindow(),
                                                  &input_proc, reinterpret_cast<LPARAM>(&st));
        // An empty field confirmed by OK is still an answer, given with an empty text. Cancel
        // leaves given unset.
        if (r == IDOK) {
            a.given = true;
            a.text = narrow(st.text);
        } else if (r == -1) {
            std::fprintf(stderr, "rangeguard: the input box cannot be shown (error %lu)\n", GetLastError());
        }
        return a;
    }

    static DialogAnswer chooser(const DialogRequest& req) {
        DialogAnswer a;
        // Each success, even when COM was already initialised on this thread, must be matched by
        // one CoUninitialize. A failure, such as a thread already in the other threading model,
        // must not be, hence the tests of init on both ways out.
        const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        IFileDialog* dlg = nullptr;
        const bool save = req.kind == DialogKind::save;
        HRESULT hr = CoCreateInstance(save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                      save ? IID_IFileSaveDialog : IID_IFileOpenDialog, reinterpret_cast<void**>(&dlg));
        if (FAILED(hr) || !dlg) {
            std::fprintf(stderr, "rangeguard: file dialog failed: the system's file dialog cannot be made (0x%08lx)\n",
                         static_cast<unsigned long>(hr));
            if (SUCCEEDED(init)) CoUninitialize();
            return a;
        }
        FILEOPENDIALOGOPTIONS opts = 0;
        dlg->GetOptions(&opts);
        // Added to the dialog's own default options. The first flag limits the choice to items
        // that have a path, as item_path needs; the second keeps the program's current directory,
        // on which its relative paths depend.
        opts |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
        if (req.kind == DialogKind::folder) opts |= FOS_PICKFOLDERS;
        if (req.kind == DialogKind::open) opts |= FOS_FILEMUSTEXIST | (req.multiple ? FILEOPENDIALOGOPTIONS(FOS_ALLOWMULTISELECT) : FILEOPENDIALOGOPTIONS(0));
        if (save) opts |= FOS_OVERWRITEPROMPT;
        dlg->SetOptions(opts);
        dlg->SetTitle(wide(req.title).c_str());
        // Declared here so that the strings the items point to last until the dialog has closed.
        Filters filters;
        if (req.kind != DialogKind::folder) make_filters(req, filters);
        if (!filters.items.empty()) dlg->SetFileTypes(UINT(filters.items.size()), filters.items.data());
        // A typed name without an ending gets the first pattern's ("*.csv": ".csv").
        if (save && !req.patterns.empty()) {
            const std::string& p = req.patterns.front();
            // "*.tar.gz" gives "tar.gz", while "*.c*" and "data.csv" give no default, having a
            // wildcard in the ending or no leading "*.".
            if (p.rfind("*.", 0) == 0 && p.find_first_of("*?", 2) == std::string::npos)
                dlg->SetDefaultExtension(wide(p.substr(2)).c_str());
        }
        if (!req.default_path.empty()) {
            std::error_code ec;
            const fs::path p(wide(req.default_path));
            fs::path dir = p;
            std::wstring file;
            // A path that is no existing directory is split: "out/a.csv" opens in "out" with
            // "a.csv" as the proposed name. A bare "a.csv" has no parent, so the dialog keeps its
            // own starting folder.
            if (!fs::is_directory(p, ec)) {
                dir = p.parent_path();
                file = p.filename().wstring();
            }
            IShellItem* folder = nullptr;
            if (!dir.empty() &&
                SUCCEEDED(SHCreateItemFromParsingName(fs::absolute(dir, ec).wstring().c_str(), nullptr, IID_IShellItem,
                                                      reinterpret_cast<void**>(&folder))) &&
                folder) {
                dlg->SetFolder(folder);
                // The dialog holds its own reference by now, so ours is given back.
                folder->Release();
            }
            if (!file.empty() && req.kind != DialogKind::folder) dlg->SetFileName(file.c_str());
        }
        hr = dlg->Show(GetActiveWindow());
        if (SUCCEEDED(hr)) {
            std::string joined;
            // The cast holds because only the save kind creates the other interface. The paths are
            // joined by '|', a character Windows does not allow in file names, so the list can be
            // split again without doubt.
            if (req.kind == DialogKind::open && req.multiple) {
                IShellItemArray* items = nullptr;
                if (SUCCEEDED(static_cast<IFileOpenDialog*>(dlg)->GetResults(&items)) && items) {
                    DWORD n = 0;
                    items->GetCount(&n);
                    for (DWORD i = 0; i < n; ++i) {
                        IShellItem* item = nullptr;
                        if (FAILED(items->GetItemAt(i, &item)) || !item) continue;
                        const std::string path = item_path(item);
                        item->Release();
                        if (path.empty()) continue;
                        if (!joined.empty()) joined += '|';
                        joined += path;
                    }
                    items->Release();
                }
            } else {
                IShellItem* item = nullptr;
                if (SUCCEEDED(dlg->GetResult(&item)) && item) {
                    joined = item_path(item);
                    item->Release();
                }
            }
            if (!joined.empty()) {
                a.given = true;
                a.text = joined;
            }
        } else if (hr != HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
            std::fprintf(stderr, "rangeguard: file dialog failed (0x%08lx)\n", static_cast<unsigned long>(hr));
        }
        // The dialog must be released before COM is closed for this thread.
        dlg->Release();
        if (SUCCEEDED(init)) CoUninitialize();
        return a;
    }
};

}  // namespace

bool desktop_dialogs_available() { return interactive_desktop(); }

DialogAnswer desktop_dialog_show(const DialogRequest& req) {
    // The back-end has no state, so a new one for each dialog costs nothing.
    WindowsBackend backend;
    return backend.show(req);
}
