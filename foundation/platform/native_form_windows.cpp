// The native form windows on Windows (native_form.hpp): a window class of the forms and one of their
// scrolling panels, the system's controls inside, and the form's colours, fonts, timer and loop.
#include "foundation/platform/native_form.hpp"

#include <windows.h>

#include <algorithm>
#include <map>
#include <vector>

#include "foundation/platform/windows_text.hpp"

namespace native {

namespace {

// Each NativeForm owns one Impl, which every window of the form shares. Creating the form or a
// panel passes the Impl pointer to form_proc, which stores it in the window and from then on hands
// the window's messages to Impl::handle. That method turns notifications into FormEvents for the
// caller's handler and answers the colour requests of the controls. open() has to come first,
// since add() needs a parent window and run() returns at once without a form. run() then pumps the
// messages of the calling thread until the caller's condition holds or the window is gone.
constexpr UINT_PTR kTimerId = 1;
const wchar_t kFormClass[] = L"RangeguardSetupForm";
const wchar_t kPanelClass[] = L"RangeguardSetupPanel";

COLORREF colorref(Rgb c) { return RGB(c.r, c.g, c.b); }

// The fonts of the forms: the system's message font at the sizes FLTK's labels have, made once a
// size for the life of the program.
HFONT form_font(int pixels, bool italic) {
    // Shared by all forms and never freed here, so a form's destructor must not delete the fonts
    // its controls used.
    static std::map<int, HFONT> fonts;
    // Size and slant share one integer: 13 pixels upright gives 26, 13 italic 27 and 14 upright
    // 28, so no two fonts collide.
    const int key = pixels * 2 + (italic ? 1 : 0);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second;
    NONCLIENTMETRICSW m{};
    m.cbSize = sizeof m;
    LOGFONTW lf{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0)) lf = m.lfMessageFont;
    else lstrcpyW(lf.lfFaceName, L"Arial");
    // A negative height asks for the size of the characters themselves; a positive one would mean
    // the line cell, including its internal leading, and give smaller letters.
    lf.lfHeight = -pixels;
    lf.lfWidth = 0;
    lf.lfItalic = italic ? TRUE : FALSE;
    lf.lfWeight = FW_NORMAL;
    HFONT f = CreateFontIndirectW(&lf);
    fonts[key] = f;
    return f;
}

// Declared ahead because register_classes needs its address, while its body needs the complete
// Impl.
LRESULT CALLBACK form_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

// Registers both window classes once per process. A class that already exists counts as success,
// and after a failure `ready` stays false, so the next open() tries again.
bool register_classes() {
    static bool ready = false;
    if (ready) return true;
    const HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = form_proc;
    wc.hInstance = inst;
    wc.hIcon = LoadIconW(inst, MAKEINTRESOURCEW(999));
    // Without an icon of that number in the program, one of the system's own is taken (null
    // instance).
    if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    // The same system colour that Impl::colour falls back to for static texts, so labels blend
    // into the form behind them.
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kFormClass;
    const bool a = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    wc.lpszClassName = kPanelClass;
    wc.hIcon = nullptr;
    const bool b = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    ready = a && b;
    return ready;
}

// Keys and clicks.
bool is_input(UINT m) {
    return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
           m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN || m == WM_NCLBUTTONDBLCLK;
}

// Paints what is pending, so that a read-back finds the window drawn.
void settle(HWND h) {
    // Five rounds with a 20 ms pause each, so at least 100 ms in all: messages that arrive as a
    // result of one round's painting are served in the next.
    for (int k = 0; k < 5; ++k) {
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        MSG m;
        // The null window takes the messages of all the thread's windows, not just those of h.
        // Keys and clicks met here are discarded, not kept for later.
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (is_input(m.message)) continue;
            // Dropping it does not lose the timer: SetTimer's timer repeats until it is killed,
            // and only Impl::handle or stop_timer kills it, so it comes again after the picture is
            // taken.
            if (m.message == WM_TIMER) continue;   // the next answer waits
            DispatchMessageW(&m);
        }
        Sleep(20);
    }
}

ScrollStep step_of(WORD code) {
    switch (code) {
    case SB_LINEUP: return ScrollStep::line_up;
    case SB_LINEDOWN: return ScrollStep::line_down;
    case SB_PAGEUP: return ScrollStep::page_up;
    case SB_PAGEDOWN: return ScrollStep::page_down;
    // Both the drag in progress and its release give a position, so the panel can follow the thumb
    // while it moves.
    case SB_THUMBTRACK: case SB_THUMBPOSITION: return ScrollStep::to;
    case SB_TOP: return ScrollStep::top;
    case SB_BOTTOM: return ScrollStep::bottom;
    // Includes the end-of-scroll notice, which moves nothing; it still reaches the handler, as a
    // `scrolled` event with step none.
    default: return ScrollStep::none;
    }
}

}  // namespace

struct NativeForm::Impl {
    HWND win = nullptr;
    DWORD error = 0;
    Handler handler;
    // Controls are only ever appended, so a number given out by add() keeps meaning the same
    // control.
    std::vector<HWND> controls;   // control k + 1 is controls[k]
    std::map<HWND, COLORREF> backgrounds;   // controls with a colour of their own
    std::map<HWND, COLORREF> text_colours;
    // One brush per colour, however many controls use it; the form's destructor deletes them.
    std::map<COLORREF, HBRUSH> brushes;
    bool setting = false;   // a text put in by the form itself: no `edited`

    // Null for 0 and for numbers out of range; the public methods test for it and then do nothing
    // or return an empty result.
    HWND hwnd(int control) const {
        if (control == kFormWindow) return win;
        if (control < 1 || std::size_t(control) > controls.size()) return nullptr;
        return controls[std::size_t(control) - 1];
    }
    // The reverse of hwnd(): 0 for a window that is not in the list, such as a control still being
    // created inside add().
    int id_of(HWND h) const {
        if (h == win) return kFormWindow;
        for (std::size_t k = 0; k < controls.size(); ++k)
            if (controls[k] == h) return int(k) + 1;
        return 0;
    }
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
        // The system owns this brush, so it stays out of `brushes`, whose entries are deleted with
        // the form.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(sys));
    }
    // False when there is no handler, which leaves the message to the system's default.
    bool deliver(const FormEvent& e) { return handler && handler(e); }

    // The messages of the form and of its panels (whose controls report to them).
    LRESULT handle(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
        switch (msg) {
        case WM_COMMAND: {
            const int c = id_of(reinterpret_cast<HWND>(lp));
            const int code = HIWORD(wp);
            // Zero is a notification from no known control (a menu or accelerator has no window in
            // lp); the form itself is negative.
            if (c <= 0) return 0;
            FormEvent e;
            e.control = c;
            // The high word of wp tells what happened. An EN_CHANGE caused by set_text fails the
            // test of `setting` and ends in the last branch, unreported.
            if (code == BN_CLICKED) e.kind = FormEventKind::pressed;
            else if (code == EN_CHANGE && !setting) e.kind = FormEventKind::edited;
            else if (code == CBN_SELCHANGE) e.kind = FormEventKind::chosen;
            else return 0;
            deliver(e);
            return 0;
        }
        case WM_CTLCOLOREDIT:
            return colour(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp), true);
        // Read-only edits ask with WM_CTLCOLORSTATIC too, so without a colour of their own they
        // get the grey of the form, not the white of an editable field.
        case WM_CTLCOLORSTATIC: case WM_CTLCOLORBTN:
            return colour(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp), false);
        case WM_VSCROLL: {
            // The bar belongs to the panel, so h is the panel's window. Nothing is moved here: the
            // handler is expected to call scroll(), which shifts the controls and sets the bar.
            const int c = id_of(h);
            if (c <= 0) break;
            FormEvent e;
            e.kind = FormEventKind::scrolled;
            e.control = c;
            e.step = step_of(LOWORD(wp));
            // Holds a position only for ScrollStep::to; just 16 bits of it fit in the message.
            e.position = HIWORD(wp);
            if (deliver(e)) return 0;
            break;
        }
        case WM_MOUSEWHEEL: {
            FormEvent e;
            e.kind = FormEventKind::wheel;
            // Signed: one notch away from the user is 120, half a notch towards the user is -60.
            e.wheel_120ths = GET_WHEEL_DELTA_WPARAM(wp);
            if (deliver(e)) return 0;
            break;
        }
        case WM_TIMER:
            if (wp == kTimerId && h == win) {
                // Killed before the event goes out. This makes the timer fire once and lets the
                // handler call start_timer again; killing it afterwards would cancel the new one.
                KillTimer(win, kTimerId);
                FormEvent e;
                e.kind = FormEventKind::timer;
                deliver(e);
                return 0;
            }
            break;
        case WM_CLOSE:
            if (h == win) {
                FormEvent e;
                e.kind = FormEventKind::close;
                // If the handler declines, the default procedure destroys the window, and run()
                // then ends on its IsWindow test.
                if (deliver(e)) return 0;
            }
            break;
        default:
            break;
        }
        return DefWindowProcW(h, msg, wp, lp);
    }
};

namespace {

LRESULT CALLBACK form_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // The creation parameter is available here, so this is where the window gets its Impl.
    // Messages that come earlier find a null pointer and take the default path below.
    if (msg == WM_NCCREATE) {
        auto* f = static_cast<NativeForm::Impl*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(f));
    }
    auto* f = reinterpret_cast<NativeForm::Impl*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    return f ? f->handle(h, msg, wp, lp) : DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

NativeForm::NativeForm() : impl_(std::make_unique<Impl>()) {}

NativeForm::~NativeForm() {
    // The form that handled the events is being destroyed: what the window says while it goes
    // reaches no handler.
    impl_->handler = nullptr;
    // The window may already be gone after an unhandled close. DestroyWindow sends its messages
    // before it returns, while the Impl still exists; the brushes follow once no window can draw
    // with them.
    if (impl_->win && IsWindow(impl_->win)) DestroyWindow(impl_->win);
    for (auto& [c, b] : impl_->brushes) DeleteObject(b);
}

bool NativeForm::open(const std::string& title, int width, int height, Handler handler) {
    impl_->handler = std::move(handler);
    // The result is not tested: without the class CreateWindowExW fails, and its error code is the
    // one kept.
    register_classes();
    const DWORD style = WS_OVERLAPPEDWINDOW & ~(WS_MAXIMIZEBOX | WS_THICKFRAME);
    RECT r{0, 0, width, height};
    // Grows the wanted client area by the frame and title bar. r.left and r.top become negative,
    // hence the differences below for the outer size.
    AdjustWindowRectEx(&r, style, FALSE, 0);
    impl_->win = CreateWindowExW(0, kFormClass, wide(title).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                                 r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr),
                                 impl_.get());
    if (!impl_->win) impl_->error = GetLastError();
    return impl_->win != nullptr;
}

unsigned long NativeForm::error() const { return impl_->error; }

int NativeForm::add(int parent, ControlKind kind, const std::string& text, FormBox box, int font_px,
                    ControlStyle style) {
    // A number that names no window makes add() return 0, the value that names no control.
    const HWND owner = impl_->hwnd(parent);
    if (!owner) return 0;
    const wchar_t* cls = L"STATIC";
    DWORD bits = WS_CHILD | WS_VISIBLE;
    DWORD ex = 0;
    void* param = nullptr;
    switch (kind) {
    case ControlKind::text: bits |= SS_LEFT | SS_NOPREFIX; break;
    case ControlKind::text_right: bits |= SS_RIGHT | SS_NOPREFIX | SS_CENTERIMAGE; break;
    case ControlKind::swatch: bits |= SS_LEFT; break;
    case ControlKind::edit: cls = L"EDIT"; bits |= WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP; break;
    case ControlKind::read_only_edit:
        cls = L"EDIT";
        bits |= WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP | ES_READONLY;
        break;
    case ControlKind::check_box: cls = L"BUTTON"; bits |= BS_AUTOCHECKBOX | WS_TABSTOP; break;
    case ControlKind::button: cls = L"BUTTON"; bits |= BS_PUSHBUTTON | WS_TABSTOP; break;
    // The style gives the button its look; the Enter key itself is caught in run(), which calls
    // on_enter.
    case ControlKind::default_button: cls = L"BUTTON"; bits |= BS_DEFPUSHBUTTON | WS_TABSTOP; break;
    case ControlKind::choice: cls = L"COMBOBOX"; bits |= CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP; break;
    case ControlKind::panel:
        cls = kPanelClass;
        // Assigned, not or-ed: this drops WS_VISIBLE, so the panel stays hidden until show().
        bits = WS_CHILD | WS_VSCROLL | WS_BORDER;
        // Lets the Tab search in run() go into the panel and find the controls there.
        ex = WS_EX_CONTROLPARENT;
        // The panel shares the form's Impl, so notifications from the controls inside it arrive at
        // the same handle().
        param = impl_.get();
        break;
    }
    if (style.centred) bits |= SS_CENTERIMAGE;
    if (style.ellipsis) bits |= SS_ENDELLIPSIS;
    HWND c = CreateWindowExW(ex, cls, wide(text).c_str(), bits, box.x, box.y, box.w, box.h, owner, nullptr,
                             GetModuleHandleW(nullptr), param);
    if (!c) return 0;
    if (kind != ControlKind::panel)
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(form_font(font_px, false)), FALSE);
    impl_->controls.push_back(c);
    // The size after the append is the new number: the first control is 1, found at controls[0].
    return int(impl_->controls.size());
}

void NativeForm::set_font(int control, int font_px, bool italic) {
    if (HWND c = impl_->hwnd(control))
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(form_font(font_px, italic)), FALSE);
}

void NativeForm::set_text_limit(int control, int characters) {
    // Limits what the user can type; a text put in by set_text is not cut.
    if (HWND c = impl_->hwnd(control)) SendMessageW(c, EM_SETLIMITTEXT, WPARAM(characters), 0);
}

void NativeForm::set_text(int control, const std::string& text) {
    HWND c = impl_->hwnd(control);
    if (!c) return;
    // The edit control sends its EN_CHANGE while SetWindowTextW is still running, so a flag held
    // around the call is enough to silence it.
    impl_->setting = true;
    SetWindowTextW(c, wide(text).c_str());
    impl_->setting = false;
}

std::string NativeForm::text(int control) const {
    HWND h = impl_->hwnd(control);
    if (!h) return {};
    const int n = GetWindowTextLengthW(h);
    // One place more than the length for the terminating null, so an empty text still has a valid
    // buffer. The length may be an overestimate, so the string is cut afterwards to what was
    // really copied.
    std::wstring w(std::size_t(std::max(0, n)) + 1, L'\0');
    const int got = GetWindowTextW(h, w.data(), n + 1);
    w.resize(std::size_t(std::max(0, got)));
    return narrow(w);
}

void NativeForm::set_checked(int control, bool on) {
    if (HWND c = impl_->hwnd(control)) SendMessageW(c, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool NativeForm::checked(int control) const {
    HWND c = impl_->hwnd(control);
    return c && SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void NativeForm::add_item(int choice, const std::string& text) {
    if (HWND c = impl_->hwnd(choice)) SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(text).c_str()));
}

int NativeForm::chosen_item(int choice) const {
    HWND c = impl_->hwnd(choice);
    if (!c) return -1;
    const LRESULT item = SendMessageW(c, CB_GETCURSEL, 0, 0);
    return item < 0 ? -1 : int(item);
}

void NativeForm::choose_item(int choice, int item) {
    // Setting the selection from the program sends no CBN_SELCHANGE, so the handler gets no
    // `chosen`; item -1 clears the selection.
    if (HWND c = impl_->hwnd(choice)) SendMessageW(c, CB_SETCURSEL, WPARAM(item), 0);
}

void NativeForm::show(int control, bool shown) {
    if (HWND c = impl_->hwnd(control)) ShowWindow(c, shown ? SW_SHOW : SW_HIDE);
}

void NativeForm::enable(int control, bool enabled) {
    if (HWND c = impl_->hwnd(control)) EnableWindow(c, enabled ? TRUE : FALSE);
}

void NativeForm::set_background(int control, std::optional<Rgb> colour) {
    HWND c = impl_->hwnd(control);
    if (!c) return;
    if (colour) impl_->backgrounds[c] = colorref(*colour);
    else impl_->backgrounds.erase(c);
    // The redraw makes the control ask for its colours again, and Impl::colour then finds the new
    // entry, or none.
    InvalidateRect(c, nullptr, TRUE);
}

void NativeForm::set_text_colour(int control, std::optional<Rgb> colour) {
    HWND c = impl_->hwnd(control);
    if (!c) return;
    if (colour) impl_->text_colours[c] = colorref(*colour);
    else impl_->text_colours.erase(c);
    InvalidateRect(c, nullptr, TRUE);
}

Rgb NativeForm::system_text_colour() {
    const COLORREF c = GetSysColor(COLOR_WINDOWTEXT);
    return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

void NativeForm::set_scroll_range(int panel, int height, int page) {
    HWND p = impl_->hwnd(panel);
    if (!p) return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The range is inclusive and the bar stops at nMax - nPage + 1. With height 600 and page 200,
    // nMax is 599 and the last position is 400, which is height - page.
    si.nMax = height - 1;
    si.nPage = UINT(page);
    si.nPos = 0;
    SetScrollInfo(p, SB_VERT, &si, TRUE);
}

void NativeForm::scroll(int panel, int by, int position) {
    HWND p = impl_->hwnd(panel);
    if (!p) return;
    // Moves the child windows along with the content and has the uncovered strip erased and
    // repainted. To go from position 0 to 30, `by` is -30.
    ScrollWindowEx(p, 0, by, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    SetScrollPos(p, SB_VERT, position, TRUE);
}

void NativeForm::start_timer(unsigned milliseconds) {
    if (impl_->win) SetTimer(impl_->win, kTimerId, milliseconds, nullptr);
}

void NativeForm::stop_timer() {
    if (impl_->win) KillTimer(impl_->win, kTimerId);
}

void NativeForm::run(bool scripted, const std::function<bool()>& done, const std::function<void()>& on_enter) {
    const HWND form = impl_->win;
    if (!form) return;
    ShowWindow(form, SW_SHOW);
    UpdateWindow(form);
    SetForegroundWindow(form);
    MSG m;
    while (!done() && IsWindow(form)) {
        // Wakes for any message, or after 250 ms without one, so that done() is asked again even
        // when nothing happens. MWMO_INPUTAVAILABLE also counts messages already seen in the queue
        // but not removed; without it the wait could sleep over them.
        MsgWaitForMultipleObjectsEx(0, nullptr, 250, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        // done() is asked before each message, so a handler that finishes the form leaves the rest
        // of the queue for the caller.
        while (!done() && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                PostQuitMessage(int(m.wParam));
                return;
            }
            // Only input to this form and its controls is filtered; messages for the thread's
            // other windows are dispatched as usual.
            if ((m.hwnd == form || IsChild(form, m.hwnd)) && is_input(m.message)) {
                // Timer messages are not input, so the `timer` events still arrive in a scripted
                // run.
                if (scripted) continue;
                if (m.message == WM_KEYDOWN && m.wParam == VK_RETURN) {
                    // Whichever control has the focus, Enter comes here. The key is not translated
                    // or dispatched, so the focused control does not see the press.
                    on_enter();
                    continue;
                }
                if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) continue;
                if (m.message == WM_KEYDOWN && m.wParam == VK_TAB) {
                    // Tab moves between the controls, as in a dialog.
                    const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
                    if (HWND next = GetNextDlgTabItem(form, GetFocus(), back ? TRUE : FALSE)) SetFocus(next);
                    continue;
                }
            }
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
}

void NativeForm::hide() {
    // A hidden form must not go on getting `timer` events.
    stop_timer();
    if (impl_->win && IsWindow(impl_->win)) ShowWindow(impl_->win, SW_HIDE);
}

std::optional<WindowPicture> NativeForm::picture() { return window_picture(impl_->win); }

void* NativeForm::native_window() const { return impl_->win; }

std::optional<WindowPicture> window_picture(void* window) {
    const HWND h = static_cast<HWND>(window);
    if (!h || !IsWindow(h) || !IsWindowVisible(h)) return std::nullopt;
    // The copy below reads what is on display, so pending painting has to be finished first.
    settle(h);
    RECT r{};
    GetClientRect(h, &r);
    const int W = int(r.right), H = int(r.bottom);
    if (W <= 0 || H <= 0) return std::nullopt;
    HDC wdc = GetDC(h);
    HDC mem = CreateCompatibleDC(wdc);
    HBITMAP bmp = CreateCompatibleBitmap(wdc, W, H);
    HGDIOBJ old = SelectObject(mem, bmp);
    bool ok = BitBlt(mem, 0, 0, W, H, wdc, 0, 0, SRCCOPY) != 0;
    // GetDIBits requires that the bitmap is not selected into a device context, so it is taken out
    // before the read.
    SelectObject(mem, old);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = W;
    bi.bmiHeader.biHeight = -H;   // top row first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    // At 32 bits a pixel the rows need no padding, so the buffer is exactly W x H x 4 bytes.
    std::vector<unsigned char> bgra(std::size_t(W) * std::size_t(H) * 4);
    // It returns the number of rows copied; fewer than H counts as a failure.
    ok = ok && GetDIBits(mem, bmp, 0, UINT(H), bgra.data(), &bi, DIB_RGB_COLORS) == H;
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(h, wdc);
    // Tested only after the bitmap and both contexts are released, so a failed copy leaks nothing.
    if (!ok) return std::nullopt;
    WindowPicture p;
    p.width = W;
    p.height = H;
    p.rgb.resize(std::size_t(W) * std::size_t(H) * 3);
    for (std::size_t k = 0; k < std::size_t(W) * std::size_t(H); ++k) {
        // Windows stores blue, green, red and an unused byte, so the order is reversed and the
        // fourth dropped: pixel 2 goes from bytes 10, 9, 8 to bytes 6, 7, 8.
        p.rgb[k * 3] = bgra[k * 4 + 2];
        p.rgb[k * 3 + 1] = bgra[k * 4 + 1];
        p.rgb[k * 3 + 2] = bgra[k * 4];
    }
    return p;
}

}  // namespace native
