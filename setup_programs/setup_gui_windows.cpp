// The form windows of the two setup programs on Windows, with the system's own controls: an EDIT for
// each value, a check box (BS_AUTOCHECKBOX) for each yes/no value, a COMBOBOX choosing the group whose
// rows a scrolling panel shows, Save/Cancel (OK/Cancel for the map area). The same forms as the FLTK
// windows of Linux (setup_gui.cpp): the same texts (form_window_texts.hpp), checks, log lines and
// scripted answers.
#include "setup_programs/setup_gui.hpp"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>

#include <stb/stb_image_write.h>

#include "foundation/numtext.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/windows_text.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "setup_programs/form_window_texts.hpp"

namespace setup {

namespace {

const COLORREF kBadColour = RGB(255, 190, 190);
const COLORREF kNoteColour = RGB(255, 240, 180);   // a value the program will change
const COLORREF kRefusedText = RGB(128, 0, 0);
const COLORREF kWarnText = RGB(150, 90, 0);
const COLORREF kHintText = RGB(90, 90, 90);
constexpr UINT kAnswerPaceMs = 150;   // between two scripted answers
constexpr UINT kFirstAnswerMs = 300;
constexpr UINT_PTR kAnswerTimer = 1;
const wchar_t kFormClass[] = L"RangeguardSetupForm";
const wchar_t kPanelClass[] = L"RangeguardSetupPanel";

std::wstring w8(const std::string& s) { return wide(to_display_utf8(s)); }

std::string text_of(HWND h) {
    const int n = GetWindowTextLengthW(h);
    std::wstring w(std::size_t(std::max(0, n)) + 1, L'\0');
    const int got = GetWindowTextW(h, w.data(), n + 1);
    w.resize(std::size_t(std::max(0, got)));
    return narrow(w);
}

// The fonts of the forms: the system's message font at the sizes FLTK's labels have.
HFONT form_font(int pixels, bool italic = false) {
    static std::map<int, HFONT> fonts;
    const int key = pixels * 2 + (italic ? 1 : 0);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second;
    NONCLIENTMETRICSW m{};
    m.cbSize = sizeof m;
    LOGFONTW lf{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0)) lf = m.lfMessageFont;
    else lstrcpyW(lf.lfFaceName, L"Arial");
    lf.lfHeight = -pixels;
    lf.lfWidth = 0;
    lf.lfItalic = italic ? TRUE : FALSE;
    lf.lfWeight = FW_NORMAL;
    HFONT f = CreateFontIndirectW(&lf);
    fonts[key] = f;
    return f;
}

// The form's window proc hands every message to the form it was made for.
class FormBase {
public:
    FormBase() = default;
    FormBase(const FormBase&) = delete;
    FormBase& operator=(const FormBase&) = delete;
    virtual ~FormBase() {
        for (auto& [c, b] : brushes) DeleteObject(b);
    }
    virtual LRESULT handle(HWND h, UINT msg, WPARAM wp, LPARAM lp) = 0;
    HWND win = nullptr;
    bool done = false;
    std::vector<Answer> answers;
    std::size_t next_answer = 0;
    std::map<HWND, COLORREF> backgrounds;   // controls with a colour of their own
    std::map<HWND, COLORREF> text_colours;
    std::map<COLORREF, HBRUSH> brushes;

    HBRUSH brush(COLORREF c) {
        auto it = brushes.find(c);
        if (it != brushes.end()) return it->second;
        return brushes[c] = CreateSolidBrush(c);
    }
    // WM_CTLCOLOR*: the control's own colours, else the system's.
    LRESULT colour(HDC dc, HWND control, bool edit) {
        auto t = text_colours.find(control);
        if (t != text_colours.end()) SetTextColor(dc, t->second);
        auto b = backgrounds.find(control);
        if (b != backgrounds.end()) {
            SetBkColor(dc, b->second);
            return reinterpret_cast<LRESULT>(brush(b->second));
        }
        const int sys = edit ? COLOR_WINDOW : COLOR_BTNFACE;
        SetBkColor(dc, GetSysColor(sys));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(sys));
    }
};

LRESULT CALLBACK form_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* f = static_cast<FormBase*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(f));
    }
    auto* f = reinterpret_cast<FormBase*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    return f ? f->handle(h, msg, wp, lp) : DefWindowProcW(h, msg, wp, lp);
}

bool register_classes() {
    static bool ready = false;
    if (ready) return true;
    const HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = form_proc;
    wc.hInstance = inst;
    wc.hIcon = LoadIconW(inst, MAKEINTRESOURCEW(999));
    if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kFormClass;
    const bool a = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    wc.lpszClassName = kPanelClass;
    wc.hIcon = nullptr;
    const bool b = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    ready = a && b;
    return ready;
}

HWND make_control(HWND parent, const wchar_t* cls, const std::string& text, DWORD style, int x, int y, int w, int h,
                  int font_px) {
    HWND c = CreateWindowExW(0, cls, w8(text).c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(form_font(font_px)), FALSE);
    return c;
}

// A top-level form window whose client area is width x height.
HWND make_form(FormBase* form, const std::string& title, int width, int height, DWORD style) {
    register_classes();
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    return CreateWindowExW(0, kFormClass, w8(title).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), form);
}

// Keys and clicks: a scripted run takes none (the answers alone act); Enter presses the form's
// default button; Escape does not close a form.
bool is_input(UINT m) {
    return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
           m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN || m == WM_NCLBUTTONDBLCLK;
}

bool is_ours(HWND form, HWND h) { return h == form || IsChild(form, h); }

// Runs the form until it is done; `enter` is called for Enter pressed in it.
template <class Enter>
void run_form(FormBase& form, Enter enter) {
    ShowWindow(form.win, SW_SHOW);
    UpdateWindow(form.win);
    SetForegroundWindow(form.win);
    if (!form.answers.empty()) SetTimer(form.win, kAnswerTimer, kFirstAnswerMs, nullptr);
    MSG m;
    while (!form.done && IsWindow(form.win)) {
        MsgWaitForMultipleObjectsEx(0, nullptr, 250, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        while (!form.done && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                PostQuitMessage(int(m.wParam));
                form.done = true;
                break;
            }
            if (is_ours(form.win, m.hwnd) && is_input(m.message)) {
                if (!form.answers.empty()) continue;
                if (m.message == WM_KEYDOWN && m.wParam == VK_RETURN) {
                    enter();
                    continue;
                }
                if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) continue;
                if (m.message == WM_KEYDOWN && m.wParam == VK_TAB) {
                    // Tab moves between the controls, as in a dialog.
                    const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
                    if (HWND next = GetNextDlgTabItem(form.win, GetFocus(), back ? TRUE : FALSE)) SetFocus(next);
                    continue;
                }
            }
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
    KillTimer(form.win, kAnswerTimer);
    if (IsWindow(form.win)) ShowWindow(form.win, SW_HIDE);
}

// Paints what is pending, so that a read-back finds the window drawn.
void settle(HWND h) {
    for (int k = 0; k < 5; ++k) {
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (is_input(m.message)) continue;
            if (m.message == WM_TIMER) continue;   // the next answer waits
            DispatchMessageW(&m);
        }
        Sleep(20);
    }
}

// ---- Settings form -----------------------------------------------------------------------------------

struct Row {
    HWND label = nullptr, widget = nullptr, hint = nullptr, browse = nullptr;
    int group = 0;
    int y = 0;   // within the group's rows
};

class SettingsForm : public FormBase, public SettingsFormGiven {
public:
    FormEnd end = FormEnd::cancelled;

    HWND group_box = nullptr;   // the COMBOBOX choosing the group
    HWND status = nullptr;
    HWND save_button = nullptr;
    HWND cancel_button = nullptr;
    std::vector<int> group_of_item;            // combo item -> group
    std::map<int, HWND> panels;                // group -> its scrolling panel
    std::map<int, int> panel_height;           // group -> height of its rows
    std::map<int, int> panel_scroll;           // group -> scroll position
    int shown_group = -1;
    std::vector<Row> rows;                     // per field
    std::string status_text;
    std::string last_logged;
    bool setting = false;                      // a value put in by the form itself: no EN_CHANGE

    static constexpr int W = 800, H = 600;
    static constexpr int kPanelTop = 62, kPanelHeight = H - 150;

    void put_text(int i, const std::string& v) {
        setting = true;
        SetWindowTextW(rows[std::size_t(i)].widget, w8(v).c_str());
        setting = false;
    }
    std::string widget_text(int i) const { return text_of(rows[std::size_t(i)].widget); }
    bool checked(int i) const {
        return SendMessageW(rows[std::size_t(i)].widget, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }

    void refresh_field(int i) {
        const Field& f = doc->fields()[std::size_t(i)];
        const std::string why = doc->problem(f, fr);
        const std::string will = why.empty() ? doc->note(f, fr) : std::string();
        HWND w = rows[std::size_t(i)].widget;
        if (!why.empty()) backgrounds[w] = kBadColour;
        else if (!will.empty()) backgrounds[w] = kNoteColour;
        else backgrounds.erase(w);
        if (f.form == Form::colour && rows[std::size_t(i)].hint) {
            std::string v = f.value;
            const int32_t c = v.empty() ? -1 : txt2rgb(v);
            HWND sw = rows[std::size_t(i)].hint;
            if (c < 0) backgrounds.erase(sw);
            else backgrounds[sw] = RGB((c >> 16) & 255, (c >> 8) & 255, c & 255);
            InvalidateRect(sw, nullptr, TRUE);
        }
        InvalidateRect(w, nullptr, TRUE);
    }

    void show_status(const std::string& text, bool refused) {
        status_text = text;
        text_colours[status] = refused ? kRefusedText : GetSysColor(COLOR_WINDOWTEXT);
        SetWindowTextW(status, w8(text).c_str());
        InvalidateRect(status, nullptr, TRUE);
    }
    void log_status() {
        if (log && !status_text.empty() && status_text != last_logged) {
            log->line("status: " + status_text);
            last_logged = status_text;
        }
    }

    void refresh_status() {
        const StatusLine line = settings_status(*doc, said, fr);
        show_status(line.text, line.refused);
        log_status();
    }

    void set_hint(int j) {
        const Field& g = doc->fields()[std::size_t(j)];
        if (rows[std::size_t(j)].hint && g.form != Form::colour && g.form != Form::file)
            SetWindowTextW(rows[std::size_t(j)].hint, w8(settings_hint(*doc, j, fr)).c_str());
    }

    void value_changed(int i) {
        Field& f = doc->fields()[std::size_t(i)];
        const std::string v = f.form == Form::logical ? check_box_value(f, checked(i))
                                                      : trimmed(left_adjust(widget_text(i)));
        const SettingsDoc::Told change = doc->change(i, v, fr);
        refresh_field(i);
        set_hint(i);
        if (f.key == "Units") {
            // The numbers given their unit show it, and the unit hints follow the unit system.
            for (std::size_t j = 0; j < rows.size(); ++j) {
                const Field& g = doc->fields()[j];
                if (g.form != Form::logical && g.form != Form::fixed && g.value != widget_text(int(j))) {
                    put_text(int(j), g.value);
                    refresh_field(int(j));
                }
                set_hint(int(j));
            }
        }
        refresh_status();
        for (const std::string& t : change.notes) {
            log->line("note: " + t);
            if (const int k = doc->find_label(t.substr(0, t.find('='))); k >= 0 && k != i) refresh_field(k);
        }
        if (!change.notes.empty() && doc->invalid(fr).empty()) {
            show_status(first_and_more(change.notes, fr), false);
            log_status();
        }
        for (const std::string& t : change.units) log->line("units: " + t);
        if (!change.units.empty()) show_status(first_and_more(change.units, fr), false);
        if (!change.units.empty()) status_text = change.units.back();
    }

    void choose_file(int i) {
        const Field& f = doc->fields()[std::size_t(i)];
        std::vector<std::string> patterns;
        if (f.key == "CupFile") patterns = {"*.cup"};
        else if (f.key == "TrnFile") patterns = {"*.trn", "*.dem", "*.asc"};
        else if (f.key == "MapFile") patterns = {"*.bmp"};
        else if (f.key == "AirspaceFile") patterns = {"*.txt", "*.air"};
        std::optional<std::string> name = tinyfd_openFileDialog(f.label(), f.value, patterns, f.key, false);
        if (!name) return;
        put_text(i, *name);
        value_changed(i);
    }

    void show_group(int g) {
        if (g == shown_group) return;
        for (auto& [k, p] : panels) ShowWindow(p, k == g ? SW_SHOW : SW_HIDE);
        shown_group = g;
        for (std::size_t item = 0; item < group_of_item.size(); ++item)
            if (group_of_item[item] == g) SendMessageW(group_box, CB_SETCURSEL, item, 0);
    }

    void scroll_to(int g, int pos) {
        HWND p = panels[g];
        const int most = std::max(0, panel_height[g] - kPanelHeight);
        pos = std::clamp(pos, 0, most);
        const int by = panel_scroll[g] - pos;
        if (by == 0) return;
        panel_scroll[g] = pos;
        ScrollWindowEx(p, 0, by, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
        SetScrollPos(p, SB_VERT, pos, TRUE);
    }

    // Scrolls field i's row into view.
    void show_row(int i) {
        const Row& r = rows[std::size_t(i)];
        const int top = r.y, pos = panel_scroll[r.group];
        if (top < pos || top + 24 > pos + kPanelHeight - 10)
            scroll_to(r.group, top - kPanelHeight / 2);
    }

    void on_save() {
        if (const std::vector<int> bad = doc->invalid(fr); !bad.empty()) {
            show_group(rows[std::size_t(bad[0])].group);
            refresh_status();
        }
        if (const std::optional<FormEnd> e = settings_save(*doc, status_text, fr, *log, *save)) finish(*e);
    }

    void on_close() {
        if (const std::optional<FormEnd> e = settings_close(*doc, fr, *log)) finish(*e);
    }

    void finish(FormEnd e) {
        end = e;
        done = true;
    }

    int field_of(HWND h) const {
        for (std::size_t k = 0; k < rows.size(); ++k)
            if (rows[k].widget == h) return int(k);
        return -1;
    }
    int browse_of(HWND h) const {
        for (std::size_t k = 0; k < rows.size(); ++k)
            if (rows[k].browse == h) return int(k);
        return -1;
    }

    // Controls of the panels report to the panel; their messages are handled as the form's.
    LRESULT handle(HWND h, UINT msg, WPARAM wp, LPARAM lp) override {
        switch (msg) {
        case WM_COMMAND: {
            const HWND c = reinterpret_cast<HWND>(lp);
            const int code = HIWORD(wp);
            if (c == save_button && code == BN_CLICKED) on_save();
            else if (c == cancel_button && code == BN_CLICKED) on_close();
            else if (c == group_box && code == CBN_SELCHANGE) {
                const LRESULT item = SendMessageW(group_box, CB_GETCURSEL, 0, 0);
                if (item >= 0 && std::size_t(item) < group_of_item.size()) show_group(group_of_item[std::size_t(item)]);
            } else if (const int i = field_of(c); i >= 0) {
                const Field& f = doc->fields()[std::size_t(i)];
                if ((f.form == Form::logical && code == BN_CLICKED) ||
                    (f.form != Form::logical && f.form != Form::fixed && code == EN_CHANGE && !setting))
                    value_changed(i);
            } else if (const int b = browse_of(c); b >= 0 && code == BN_CLICKED) {
                choose_file(b);
            }
            return 0;
        }
        case WM_CTLCOLOREDIT:
            return colour(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp), true);
        case WM_CTLCOLORSTATIC: case WM_CTLCOLORBTN:
            return colour(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp), false);
        case WM_VSCROLL: {
            int g = -1;
            for (auto& [k, p] : panels)
                if (p == h) g = k;
            if (g < 0) break;
            int pos = panel_scroll[g];
            switch (LOWORD(wp)) {
            case SB_LINEUP: pos -= 28; break;
            case SB_LINEDOWN: pos += 28; break;
            case SB_PAGEUP: pos -= kPanelHeight - 28; break;
            case SB_PAGEDOWN: pos += kPanelHeight - 28; break;
            case SB_THUMBTRACK: case SB_THUMBPOSITION: pos = HIWORD(wp); break;
            case SB_TOP: pos = 0; break;
            case SB_BOTTOM: pos = panel_height[g]; break;
            default: break;
            }
            scroll_to(g, pos);
            return 0;
        }
        case WM_MOUSEWHEEL:
            if (shown_group >= 0) scroll_to(shown_group, panel_scroll[shown_group] - GET_WHEEL_DELTA_WPARAM(wp) * 28 * 3 / WHEEL_DELTA);
            return 0;
        case WM_TIMER:
            if (wp == kAnswerTimer && h == win) {
                KillTimer(win, kAnswerTimer);
                if (!done && next_answer < answers.size()) play(answers[next_answer++]);
                if (!done && next_answer < answers.size()) SetTimer(win, kAnswerTimer, kAnswerPaceMs, nullptr);
                return 0;
            }
            break;
        case WM_CLOSE:
            if (h == win) {
                on_close();
                return 0;
            }
            break;
        default:
            break;
        }
        return DefWindowProcW(h, msg, wp, lp);
    }

    void build(const std::string& path) {
        win = make_form(this, settings_title(fr), W, H, WS_OVERLAPPEDWINDOW & ~(WS_MAXIMIZEBOX | WS_THICKFRAME));
        make_control(win, L"STATIC", settings_file_text(path, fr), SS_LEFT | SS_ENDELLIPSIS | SS_NOPREFIX, 10, 6, W - 20, 20, 12);
        group_box = make_control(win, L"COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 10, 30, 300, 300, 13);
        const auto& fields = doc->fields();
        rows.assign(fields.size(), Row{});
        for (int g = 0; g <= g_count; ++g) {
            std::vector<int> members;
            for (std::size_t i = 0; i < fields.size(); ++i)
                if (fields[i].group == g) members.push_back(int(i));
            if (members.empty()) continue;
            SendMessageW(group_box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w8(group_title(Group(g), fr)).c_str()));
            group_of_item.push_back(g);
            HWND panel = CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, L"", WS_CHILD | WS_VSCROLL | WS_BORDER, 10,
                                         kPanelTop, W - 20, kPanelHeight, win, nullptr, GetModuleHandleW(nullptr),
                                         static_cast<FormBase*>(this));
            panels[g] = panel;
            int y = 6;
            for (int i : members) {
                const Field& f = fields[std::size_t(i)];
                Row& r = rows[std::size_t(i)];
                r.group = g;
                r.y = y;
                // (A blank after the name: an italic name's last letter leans out of its box.)
                r.label = make_control(panel, L"STATIC", f.label() + " ", SS_RIGHT | SS_NOPREFIX | SS_CENTERIMAGE, 4, y, 250, 24, 13);
                if (!f.in_file() && !f.value.empty())
                    SendMessageW(r.label, WM_SETFONT, reinterpret_cast<WPARAM>(form_font(13, true)), FALSE);
                if (f.form == Form::logical) {
                    r.widget = make_control(panel, L"BUTTON", "", BS_AUTOCHECKBOX | WS_TABSTOP, 262, y, 28, 24, 13);
                    SendMessageW(r.widget, BM_SETCHECK, is_true(f.value) ? BST_CHECKED : BST_UNCHECKED, 0);
                } else {
                    const DWORD ro = f.form == Form::fixed ? ES_READONLY : 0;
                    r.widget = make_control(panel, L"EDIT", "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP | ro, 262, y, 260, 24, 13);
                    SendMessageW(r.widget, EM_SETLIMITTEXT, kLineMax, 0);
                    put_text(i, f.value);
                }
                if (f.form == Form::file) {
                    r.browse = make_control(panel, L"BUTTON", "...", BS_PUSHBUTTON | WS_TABSTOP, 530, y, 36, 24, 13);
                } else if (f.form == Form::colour) {
                    r.hint = make_control(panel, L"STATIC", "", SS_LEFT, 530, y, 40, 24, 11);
                } else {
                    r.hint = make_control(panel, L"STATIC", settings_hint(*doc, i, fr), SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE | SS_ENDELLIPSIS,
                                          530, y, W - 20 - 530 - 24, 24, 11);
                    text_colours[r.hint] = kHintText;
                }
                y += 28;
            }
            panel_height[g] = y + 6;
            panel_scroll[g] = 0;
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            si.nMin = 0;
            si.nMax = panel_height[g] - 1;
            si.nPage = UINT(kPanelHeight);
            si.nPos = 0;
            SetScrollInfo(panel, SB_VERT, &si, TRUE);
        }
        status = make_control(win, L"STATIC", "", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS | SS_CENTERIMAGE, 10, H - 80, W - 20, 26, 12);
        save_button = make_control(win, L"BUTTON", fr ? "Enregistrer" : "Save", BS_DEFPUSHBUTTON | WS_TABSTOP, W - 250, H - 44, 115, 30, 13);
        cancel_button = make_control(win, L"BUTTON", fr ? "Annuler" : "Cancel", BS_PUSHBUTTON | WS_TABSTOP, W - 125, H - 44, 115, 30, 13);
        for (std::size_t i = 0; i < fields.size(); ++i) refresh_field(int(i));
        refresh_status();
        const std::vector<int> flagged = doc->flagged_at_load();
        show_group(flagged.empty() ? (group_of_item.empty() ? -1 : group_of_item[0]) : rows[std::size_t(flagged[0])].group);
    }

    // One scripted answer, played into the controls as the user would.
    void play(const Answer& a) {
        play_settings_answer(
            a, *doc, *log,
            {[this](int i, const std::string& value) {
                 show_group(rows[std::size_t(i)].group);
                 show_row(i);
                 if (doc->fields()[std::size_t(i)].form == Form::logical)
                     SendMessageW(rows[std::size_t(i)].widget, BM_SETCHECK, is_true(value) ? BST_CHECKED : BST_UNCHECKED,
                                  0);
                 else
                     put_text(i, value);
                 value_changed(i);
             },
             [this](int i) -> std::string {
                 if (doc->fields()[std::size_t(i)].form == Form::logical) return checked(i) ? "1" : "0";
                 return widget_text(i);
             }},
            {[this]() { on_save(); }, [this]() { finish(FormEnd::cancelled); },
             [this](const std::string& file) { return save_window_png(win, file); }});
    }
};

// ---- Map-area form -----------------------------------------------------------------------------------

class MapForm : public FormBase, public MapFormGiven {
public:
    FormEnd end = FormEnd::cancelled;

    HWND lim[4] = {nullptr, nullptr, nullptr, nullptr};
    HWND generate = nullptr, terrain = nullptr, browse = nullptr, del = nullptr, status = nullptr;
    HWND ok_button = nullptr, cancel_button = nullptr;
    std::string status_text;
    std::string last_logged;
    bool setting = false;

    static constexpr int W = 560, H = 390;

    static bool on(HWND b) { return SendMessageW(b, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void put(HWND h, const std::string& v) {
        setting = true;
        SetWindowTextW(h, w8(v).c_str());
        setting = false;
    }

    std::string read_widgets(MapArea& a) const {
        const std::string limits[4] = {text_of(lim[0]), text_of(lim[1]), text_of(lim[2]), text_of(lim[3])};
        return read_map_widgets(*area, limits, on(generate), text_of(terrain), on(del), fr, a);
    }

    void refresh() {
        MapArea a;
        status_text = read_widgets(a);
        const bool bad = !status_text.empty();
        if (!bad) status_text = map_area_warning(a, flight, fr);
        for (HWND in : lim) {
            double x = 0;
            if (read_degrees(text_of(in), x, fr).empty()) backgrounds.erase(in);
            else backgrounds[in] = kBadColour;
            InvalidateRect(in, nullptr, TRUE);
        }
        EnableWindow(terrain, on(generate));
        EnableWindow(browse, on(generate));
        text_colours[status] = bad ? kRefusedText : kWarnText;
        SetWindowTextW(status, w8(status_text).c_str());
        InvalidateRect(status, nullptr, TRUE);
        if (!status_text.empty() && status_text != last_logged) {
            log->line("status: " + status_text);
            last_logged = status_text;
        }
    }

    void on_generate() {
        if (on(generate) && trimmed(text_of(terrain)).empty()) put(terrain, default_terrain_name(folder));
        refresh();
    }

    void on_browse() {
        std::optional<std::string> f =
            tinyfd_saveFileDialog(fr ? "Fichier de terrain à générer" : "Terrain file to generate", text_of(terrain),
                                  {"*.trn"}, fr ? "Terrain Condor" : "Condor terrain");
        if (f) put(terrain, *f);
        refresh();
    }

    void on_ok() {
        MapArea a;
        const std::string why = read_widgets(a);
        if (const std::optional<FormEnd> e = map_ok(why, a, flight, !answers.empty(), fr, *area, *log, *save)) finish(*e);
    }

    void cancel() {
        log->line("cancelled");
        finish(FormEnd::cancelled);
    }

    void finish(FormEnd e) {
        end = e;
        done = true;
    }

    LRESULT handle(HWND h, UINT msg, WPARAM wp, LPARAM lp) override {
        switch (msg) {
        case WM_COMMAND: {
            const HWND c = reinterpret_cast<HWND>(lp);
            const int code = HIWORD(wp);
            if (c == ok_button && code == BN_CLICKED) on_ok();
            else if (c == cancel_button && code == BN_CLICKED) cancel();
            else if (c == generate && code == BN_CLICKED) on_generate();
            else if (c == browse && code == BN_CLICKED) on_browse();
            else if (c == del && code == BN_CLICKED) refresh();
            else if (code == EN_CHANGE && !setting && (c == terrain || c == lim[0] || c == lim[1] || c == lim[2] || c == lim[3]))
                refresh();
            return 0;
        }
        case WM_CTLCOLOREDIT:
            return colour(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp), true);
        case WM_CTLCOLORSTATIC: case WM_CTLCOLORBTN:
            return colour(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp), false);
        case WM_TIMER:
            if (wp == kAnswerTimer) {
                KillTimer(win, kAnswerTimer);
                if (!done && next_answer < answers.size()) play(answers[next_answer++]);
                if (!done && next_answer < answers.size()) SetTimer(win, kAnswerTimer, kAnswerPaceMs, nullptr);
                return 0;
            }
            break;
        case WM_CLOSE:
            cancel();
            return 0;
        default:
            break;
        }
        return DefWindowProcW(h, msg, wp, lp);
    }

    void build(const MapArea& box) {
        win = make_form(this, map_title(fr), W, H, WS_OVERLAPPEDWINDOW & ~(WS_MAXIMIZEBOX | WS_THICKFRAME));
        make_control(win, L"STATIC", map_intro(box, fr), SS_LEFT | SS_NOPREFIX, 15, 10, W - 30, 44, 13);
        const double values[4] = {area->lat_min, area->lat_max, area->lon_min, area->lon_max};
        for (int k = 0; k < 4; ++k) {
            const int x = k % 2 == 0 ? 150 : 420, y = 70 + (k / 2) * 34;
            make_control(win, L"STATIC", map_limit_label(k, fr), SS_RIGHT | SS_NOPREFIX | SS_CENTERIMAGE, x - 140, y, 136, 26, 13);
            lim[k] = make_control(win, L"EDIT", "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, x, y, 110, 26, 13);
            put(lim[k], map_number(values[k]));
        }
        generate = make_control(win, L"BUTTON", map_generate_label(fr), BS_AUTOCHECKBOX | WS_TABSTOP, 20, 150, W - 40, 26, 13);
        SendMessageW(generate, BM_SETCHECK, area->terrain.empty() ? BST_UNCHECKED : BST_CHECKED, 0);
        make_control(win, L"STATIC", map_terrain_label(fr), SS_LEFT | SS_NOPREFIX, 40, 180, W - 130, 18, 13);
        terrain = make_control(win, L"EDIT", "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 40, 200, W - 130, 26, 13);
        put(terrain, area->terrain);
        browse = make_control(win, L"BUTTON", "...", BS_PUSHBUTTON | WS_TABSTOP, W - 80, 200, 60, 26, 13);
        del = make_control(win, L"BUTTON", map_delete_label(fr), BS_AUTOCHECKBOX | WS_TABSTOP, 20, 240, W - 40, 26, 13);
        SendMessageW(del, BM_SETCHECK, area->delete_grid ? BST_CHECKED : BST_UNCHECKED, 0);
        status = make_control(win, L"STATIC", "", SS_LEFT | SS_NOPREFIX, 15, 285, W - 30, 40, 12);
        ok_button = make_control(win, L"BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, W - 250, H - 46, 115, 30, 13);
        cancel_button = make_control(win, L"BUTTON", fr ? "Annuler" : "Cancel", BS_PUSHBUTTON | WS_TABSTOP, W - 125, H - 46, 115, 30, 13);
        refresh();
    }

    // The control of an answer's name: an edit field (kMapLimitNames, "terrain") or a check box
    // ("generate", "delete"); null for another.
    HWND input_named(const std::string& name) const {
        for (int k = 0; k < 4; ++k)
            if (name == kMapLimitNames[k]) return lim[k];
        return name == "terrain" ? terrain : nullptr;
    }
    HWND box_named(const std::string& name) const {
        return name == "generate" ? generate : name == "delete" ? del : nullptr;
    }

    void play(const Answer& a) {
        play_map_answer(
            a, *log,
            {[this](const std::string& name, const std::string& value) {
                 if (HWND in = input_named(name)) {
                     put(in, value);
                     refresh();
                 } else if (HWND box = box_named(name)) {
                     SendMessageW(box, BM_SETCHECK, is_true(value) ? BST_CHECKED : BST_UNCHECKED, 0);
                     if (box == generate) on_generate();
                     else refresh();
                 } else {
                     return false;
                 }
                 return true;
             },
             [this](const std::string& name) -> std::optional<std::string> {
                 if (HWND in = input_named(name)) return text_of(in);
                 if (HWND box = box_named(name)) return std::string(on(box) ? "1" : "0");
                 return std::nullopt;
             }},
            {[this]() { on_ok(); }, [this]() { finish(FormEnd::cancelled); },
             [this](const std::string& file) { return save_window_png(win, file); }});
    }
};

}  // namespace

bool save_window_png(void* window, const std::string& file) {
    const HWND h = static_cast<HWND>(window);
    if (!h || !IsWindow(h) || !IsWindowVisible(h)) return false;
    settle(h);
    RECT r{};
    GetClientRect(h, &r);
    const int W = int(r.right), H = int(r.bottom);
    if (W <= 0 || H <= 0) return false;
    HDC wdc = GetDC(h);
    HDC mem = CreateCompatibleDC(wdc);
    HBITMAP bmp = CreateCompatibleBitmap(wdc, W, H);
    HGDIOBJ old = SelectObject(mem, bmp);
    bool ok = BitBlt(mem, 0, 0, W, H, wdc, 0, 0, SRCCOPY) != 0;
    SelectObject(mem, old);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = W;
    bi.bmiHeader.biHeight = -H;   // top row first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<unsigned char> bgra(std::size_t(W) * std::size_t(H) * 4);
    ok = ok && GetDIBits(mem, bmp, 0, UINT(H), bgra.data(), &bi, DIB_RGB_COLORS) == H;
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(h, wdc);
    if (!ok) return false;
    std::vector<unsigned char> rgb(std::size_t(W) * std::size_t(H) * 3);
    for (std::size_t p = 0; p < std::size_t(W) * std::size_t(H); ++p) {
        rgb[p * 3] = bgra[p * 4 + 2];
        rgb[p * 3 + 1] = bgra[p * 4 + 1];
        rgb[p * 3 + 2] = bgra[p * 4];
    }
    std::string bytes;
    auto sink = [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), std::size_t(size));
    };
    if (!stbi_write_png_to_func(sink, &bytes, W, H, 3, rgb.data(), W * 3)) return false;
    HANDLE f = CreateFileW(wide(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    ok = WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(f);
    return ok;
}

FormEnd settings_form_window(SettingsDoc& doc, const std::string& path, bool fr, const std::vector<Answer>& answers,
                             const std::vector<std::string>& said, SetupLog& log, const Saver& save) {
    SettingsForm form;
    static_cast<SettingsFormGiven&>(form) = {&doc, fr, &log, &save, said};
    form.answers = answers;
    form.build(path);
    if (!form.win) {
        log.line("the form window could not be made (error " + std::to_string(GetLastError()) + ")");
        return FormEnd::failed;
    }
    run_form(form, [&form]() { form.on_save(); });
    DestroyWindow(form.win);
    return form.end;
}

FormEnd map_form_window(MapArea& area, const MapArea& flight_box, const std::string& downloads_folder, bool fr,
                        const std::vector<Answer>& answers, SetupLog& log, const Saver& save) {
    MapForm form;
    static_cast<MapFormGiven&>(form) = {&area, flight_box, downloads_folder, fr, &log, &save};
    form.answers = answers;
    form.build(flight_box);
    if (!form.win) {
        log.line("the form window could not be made (error " + std::to_string(GetLastError()) + ")");
        return FormEnd::failed;
    }
    run_form(form, [&form]() { form.on_ok(); });
    DestroyWindow(form.win);
    return form.end;
}

}  // namespace setup
