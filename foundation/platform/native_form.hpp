// Form windows made of the system's own controls (on Windows: STATIC, EDIT, BUTTON, COMBOBOX and a
// scrolling panel), for the setup programs' forms. The controls are named by number; what the user
// does with them reaches the form's handler as a FormEvent. Texts are UTF-8. Built on Windows only
// (native_form_windows.cpp): on Linux the setup programs' forms are FLTK's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace native {

// 0 names no control; the form window itself is kFormWindow.
constexpr int kFormWindow = -1;

enum class ControlKind {
    text,              // a static text, left-aligned
    text_right,        // a static text, right-aligned, centred vertically (a field's name)
    swatch,            // an empty static box showing its background colour
    edit,              // a one-line text field
    read_only_edit,
    check_box,
    button,
    default_button,    // the button Enter presses
    choice,            // a drop-down list
    panel,             // a bordered panel with a vertical scroll bar, holding controls of its own
};

struct ControlStyle {
    bool centred = false;    // a text centred vertically in its box
    bool ellipsis = false;   // a text too long for its box ends with "..."
};

struct FormBox {
    int x = 0, y = 0, w = 0, h = 0;
};

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// A window's picture: width x height pixels, 3 bytes each (red, green, blue), the top row first.
struct WindowPicture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

// A panel's scroll bar moved: by a line or a page either way, to its top or bottom, or to a position.
enum class ScrollStep { none, line_up, line_down, page_up, page_down, top, bottom, to };

enum class FormEventKind {
    pressed,     // a button pressed or a check box clicked
    edited,      // the user changed a text field's text (never the form's own set_text)
    chosen,      // another item of a drop-down list chosen
    scrolled,    // a panel's scroll bar
    wheel,       // the mouse wheel over the form: `amount` in notches (up > 0), fractions kept as 120ths
    timer,       // the form's timer (start_timer) fired, once
    close,       // the close box
};

struct FormEvent {
    FormEventKind kind = FormEventKind::pressed;
    int control = 0;             // the control (pressed, edited, chosen, scrolled)
    ScrollStep step = ScrollStep::none;
    int position = 0;            // ScrollStep::to
    int wheel_120ths = 0;        // wheel: the wheel's turn in 120ths of a notch (up > 0)
};

// One form window. The handler returns whether it took the event (else the system's default acts).
class NativeForm {
public:
    using Handler = std::function<bool(const FormEvent&)>;

    NativeForm();
    ~NativeForm();   // destroys the window and what it drew with
    NativeForm(const NativeForm&) = delete;
    NativeForm& operator=(const NativeForm&) = delete;

    // Makes the (hidden) form window, whose client area is width x height, neither resizable nor
    // maximisable; false when the system refuses (error()).
    bool open(const std::string& title, int width, int height, Handler handler);
    unsigned long error() const;

    // A control in the form (parent kFormWindow) or in a panel, its text in the system's message font
    // at font_px pixels. A panel is hidden until shown.
    int add(int parent, ControlKind kind, const std::string& text, FormBox box, int font_px, ControlStyle style = {});
    void set_font(int control, int font_px, bool italic);
    void set_text_limit(int control, int characters);

    void set_text(int control, const std::string& text);   // sends no `edited`
    std::string text(int control) const;
    void set_checked(int control, bool on);
    bool checked(int control) const;
    void add_item(int choice, const std::string& text);
    int chosen_item(int choice) const;   // -1: none
    void choose_item(int choice, int item);
    void show(int control, bool shown);
    void enable(int control, bool enabled);

    // The control's own colours (nullopt: the system's); the control is redrawn.
    void set_background(int control, std::optional<Rgb> colour);
    void set_text_colour(int control, std::optional<Rgb> colour);
    static Rgb system_text_colour();

    // A panel whose rows are `height` high, `page` of them shown; scrolling moves its controls by
    // `by` pixels (up < 0) and puts the bar at `position`.
    void set_scroll_range(int panel, int height, int page);
    void scroll(int panel, int by, int position);

    void start_timer(unsigned milliseconds);
    void stop_timer();

    // Shows the form and serves events until done() holds or the window is gone. With `scripted`,
    // the user's keys and clicks in the form are dropped (scripted answers alone act); else Enter
    // calls on_enter, Escape does nothing and Tab moves between the controls. A quit message ends
    // the run and is posted again for the caller's loop.
    void run(bool scripted, const std::function<bool()>& done, const std::function<void()>& on_enter);
    void hide();

    // The form's client area as drawn (nullopt: not shown).
    std::optional<WindowPicture> picture();
    void* native_window() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The client area of a native window (a form's native_window()) as drawn, once what is pending is
// painted; nullopt when the window is not shown.
std::optional<WindowPicture> window_picture(void* window);

}  // namespace native
