// The form windows of the two setup programs on Windows, with the system's own controls (the platform's
// native forms, foundation/platform/native_form.hpp): a text field for each value, a check box for each
// yes/no value, a drop-down list choosing the group whose rows a scrolling panel shows, Save/Cancel
// (OK/Cancel for the map area). The same forms as the FLTK windows of Linux (setup_gui.cpp): the same
// texts (form_window_texts.hpp), checks, log lines and scripted answers.
#include "setup_programs/setup_gui.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include <stb/stb_image_write.h>

#include "foundation/numtext.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/files.hpp"
#include "foundation/platform/native_form.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "setup_programs/form_window_texts.hpp"

namespace setup {

namespace {

using native::ControlKind;
using native::FormBox;
using native::FormEvent;
using native::FormEventKind;
using native::kFormWindow;
using native::Rgb;
using native::ScrollStep;

// Background of a value that cannot be saved; refresh_field lets it win over kNoteColour.
constexpr Rgb kBadColour{255, 190, 190};
constexpr Rgb kNoteColour{255, 240, 180};   // a value the program will change
constexpr Rgb kRefusedText{128, 0, 0};
constexpr Rgb kWarnText{150, 90, 0};
constexpr Rgb kHintText{90, 90, 90};
constexpr unsigned kAnswerPaceMs = 150;   // between two scripted answers
constexpr unsigned kFirstAnswerMs = 300;

// Converts a text for display. Texts read back from the controls are not converted the other way.
std::string shown(const std::string& s) { return to_display_utf8(s); }

// What both forms share: the native form, the scripted answers and whether the form is done.
class FormBase {
public:
    native::NativeForm form;
    bool done = false;
    std::vector<Answer> answers;
    // Index of the answer to play next. It moves on before the answer is played, so a timer event
    // arriving while that answer still runs cannot play it twice.
    std::size_t next_answer = 0;

    // Adds a control and returns its number. The forms use 0 for "no such control", as in a Row
    // without a browse button.
    int control(int parent, ControlKind kind, const std::string& text, FormBox box, int font_px,
                native::ControlStyle style = {}) {
        return form.add(parent, kind, shown(text), box, font_px, style);
    }
    // The next scripted answer, on the form's timer.
    template <class Play>
    void next_on_timer(Play play) {
        // The answer may itself end the form (save or cancel), so `done` is tested again before
        // the timer is restarted.
        if (!done && next_answer < answers.size()) play(answers[next_answer++]);
        if (!done && next_answer < answers.size()) form.start_timer(kAnswerPaceMs);
    }
    // Runs the form until it is done; `enter` is called for Enter pressed in it.
    template <class Enter>
    void run(Enter enter) {
        // Starts the chain: this first timer event plays answer 0, and next_on_timer restarts the
        // timer while answers remain. Without answers no timer runs.
        if (!answers.empty()) form.start_timer(kFirstAnswerMs);
        // The handlers set `done` and leave the window alone; the form's loop asks for it here,
        // and the window is hidden once the loop has returned.
        form.run(!answers.empty(), [this]() { return done; }, enter);
        form.hide();
    }
};

// ---- Settings form -----------------------------------------------------------------------------------

struct Row {
    // Control numbers, 0 where the row has none: a file row has a browse button and no hint, other
    // rows have a hint and no button. In a colour row the hint is the swatch.
    int label = 0, widget = 0, hint = 0, browse = 0;
    int group = 0;
    // Measured from the top of the unscrolled rows, so it stays the same when the panel scrolls: 6
    // for the first row, 34 for the second.
    int y = 0;   // within the group's rows
};

// The document holds the values and the controls mirror them. A typed text, a clicked box, a
// chosen file and a scripted answer all go through value_changed, which hands the value to the
// document and then repaints colours, hints and status. `rows` runs parallel to doc->fields(), so
// one index serves both.
class SettingsForm : public FormBase, public SettingsFormGiven {
public:
    // Stays cancelled unless finish() sets another end.
    FormEnd end = FormEnd::cancelled;

    int group_box = 0;   // the drop-down list choosing the group
    int status = 0;
    int save_button = 0;
    int cancel_button = 0;
    // Groups without fields get no list item, so item and group numbers can differ: with fields in
    // groups 0 and 2 only, item 1 is group 2.
    std::vector<int> group_of_item;            // list item -> group
    std::map<int, int> panels;                 // group -> its scrolling panel
    std::map<int, int> panel_height;           // group -> height of its rows
    std::map<int, int> panel_scroll;           // group -> scroll position
    // -1 until the first show_group, so that call is not taken for a repeat.
    int shown_group = -1;
    std::vector<Row> rows;                     // per field
    // The status before conversion for display; it is what gets logged and what settings_save is
    // given.
    std::string status_text;
    std::string last_logged;

    static constexpr int W = 800, H = 600;
    // 600 - 150 = 450 pixels: the panel ends at 512, just above the status line at 520.
    static constexpr int kPanelTop = 62, kPanelHeight = H - 150;

    void put_text(int i, const std::string& v) { form.set_text(rows[std::size_t(i)].widget, shown(v)); }
    std::string widget_text(int i) const { return form.text(rows[std::size_t(i)].widget); }
    bool checked(int i) const { return form.checked(rows[std::size_t(i)].widget); }

    // Repaints one row from the document's value, not from its control, so the document must have
    // the new value first.
    void refresh_field(int i) {
        const Field& f = doc->fields()[std::size_t(i)];
        const std::string why = doc->problem(f, fr);
        // A note is asked for only when the value has no problem, so a field has one reason for
        // its colour at most.
        const std::string will = why.empty() ? doc->note(f, fr) : std::string();
        const int w = rows[std::size_t(i)].widget;
        if (f.form == Form::colour && rows[std::size_t(i)].hint) {
            std::string v = f.value;
            // -1 stands for no colour and leaves the swatch unpainted. Otherwise the number is
            // split into its bytes: 0xFF8000 gives red 255, green 128, blue 0.
            const int32_t c = v.empty() ? -1 : txt2rgb(v);
            std::optional<Rgb> swatch;
            if (c >= 0)
                swatch = Rgb{std::uint8_t((c >> 16) & 255), std::uint8_t((c >> 8) & 255), std::uint8_t(c & 255)};
            form.set_background(rows[std::size_t(i)].hint, swatch);
        }
        // With neither a problem nor a note the empty optional takes an earlier colour away again.
        form.set_background(w, !why.empty() ? std::optional<Rgb>(kBadColour)
                               : !will.empty() ? std::optional<Rgb>(kNoteColour) : std::nullopt);
    }

    void show_status(const std::string& text, bool refused) {
        status_text = text;
        form.set_text_colour(status, refused ? kRefusedText : native::NativeForm::system_text_colour());
        form.set_text(status, shown(text));
    }
    // value_changed comes here at each edit; comparing with the last logged text keeps a lasting
    // status from filling the log. An empty status is skipped without being remembered, so the
    // same text before and after it is logged once.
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
        // A colour row's hint is a swatch, which set_text must not fill, and a file row has none.
        if (rows[std::size_t(j)].hint && g.form != Form::colour && g.form != Form::file)
            form.set_text(rows[std::size_t(j)].hint, shown(settings_hint(*doc, j, fr)));
    }

    // The single path for a new value. The order matters: the document takes the value, the row is
    // repainted from it, then the general status is set, and the messages about this change may
    // replace that status last.
    void value_changed(int i) {
        Field& f = doc->fields()[std::size_t(i)];
        // Text is taken without the blanks around it, so "  12 " is handed on as "12"; a check box
        // gives the text check_box_value makes of its state.
        const std::string v = f.form == Form::logical ? check_box_value(f, checked(i))
                                                      : trimmed(left_adjust(widget_text(i)));
        // The value is not checked beforehand: a refused one goes to the document too, stays in
        // its field, and is coloured by refresh_field.
        const SettingsDoc::Told change = doc->change(i, v, fr);
        refresh_field(i);
        set_hint(i);
        if (f.key == "Units") {
            // The numbers given their unit show it, and the unit hints follow the unit system.
            for (std::size_t j = 0; j < rows.size(); ++j) {
                const Field& g = doc->fields()[j];
                // Only fields whose text differs from the document's value are rewritten. Check
                // boxes and fixed fields are left out, but their hints are still refreshed below.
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
            // A note begins with the name of the field it concerns, up to the '='. When that is
            // another field than the one edited, its colour has to follow as well.
            if (const int k = doc->find_label(t.substr(0, t.find('='))); k >= 0 && k != i) refresh_field(k);
        }
        // Notes give way to a refusal: while some value is invalid, the status set by
        // refresh_status stays.
        if (!change.notes.empty() && doc->invalid(fr).empty()) {
            show_status(first_and_more(change.notes, fr), false);
            log_status();
        }
        for (const std::string& t : change.units) log->line("units: " + t);
        // Unlike the notes, the unit messages replace the status even when a value is invalid.
        if (!change.units.empty()) show_status(first_and_more(change.units, fr), false);
        // The lines were logged just above, so log_status is not called; status_text keeps the
        // last of them, which may differ from the text on screen.
        if (!change.units.empty()) status_text = change.units.back();
    }

    // The patterns depend on the field's key; for another key the list stays empty. A cancelled
    // dialog leaves the field as it was, and a chosen name is checked like a typed one.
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

    // Shows one panel, hides the others and sets the list to match, since on_save and the scripted
    // answers also change the group without the list being touched.
    void show_group(int g) {
        if (g == shown_group) return;
        for (auto& [k, p] : panels) form.show(p, k == g);
        shown_group = g;
        for (std::size_t item = 0; item < group_of_item.size(); ++item)
            if (group_of_item[item] == g) form.choose_item(group_box, int(item));
    }

    // Moves to `pos`, held between 0 and the part that does not fit. With 20 rows the height is 6
    // + 20 * 28 + 6 = 572, so the furthest position is 572 - 450 = 122. Callers may therefore pass
    // positions out of range.
    void scroll_to(int g, int pos) {
        const int most = std::max(0, panel_height[g] - kPanelHeight);
        pos = std::clamp(pos, 0, most);
        // Old minus new: going from 0 to 28 gives -28, as the rows move up when the view moves
        // down.
        const int by = panel_scroll[g] - pos;
        if (by == 0) return;
        panel_scroll[g] = pos;
        form.scroll(panels[g], by, pos);
    }

    // Scrolls field i's row into view.
    void show_row(int i) {
        const Row& r = rows[std::size_t(i)];
        const int top = r.y, pos = panel_scroll[r.group];
        // A row is 24 high and must end 10 pixels above the panel's lower edge. At position 0 a
        // row at 510 ends at 534, past 440, so the view goes to 510 - 225 = 285, or as far as
        // scroll_to allows.
        if (top < pos || top + 24 > pos + kPanelHeight - 10)
            scroll_to(r.group, top - kPanelHeight / 2);
    }

    void on_save() {
        // The first bad field's group is brought up and the status renewed before settings_save
        // runs, because that call is given status_text.
        if (const std::vector<int> bad = doc->invalid(fr); !bad.empty()) {
            show_group(rows[std::size_t(bad[0])].group);
            refresh_status();
        }
        // No value means the form stays open, for instance to correct a field.
        if (const std::optional<FormEnd> e = settings_save(*doc, status_text, fr, *log, *save)) finish(*e);
    }

    // Reached from the Cancel button and from the window's close event; settings_close may return
    // no value, and the form then stays open. A scripted cancel goes straight to finish() instead.
    void on_close() {
        if (const std::optional<FormEnd> e = settings_close(*doc, fr, *log)) finish(*e);
    }

    void finish(FormEnd e) {
        end = e;
        done = true;
    }

    int field_of(int c) const {
        for (std::size_t k = 0; k < rows.size(); ++k)
            if (rows[k].widget == c) return int(k);
        return -1;
    }
    // `c` must be a real control's number: 0 would match the first row that has no browse button.
    int browse_of(int c) const {
        for (std::size_t k = 0; k < rows.size(); ++k)
            if (rows[k].browse == c) return int(k);
        return -1;
    }
    int group_of_panel(int c) const {
        for (const auto& [g, p] : panels)
            if (p == c) return g;
        return -1;
    }

    // Sends an event to the method for it; the result tells the form whether the event was dealt
    // with here.
    bool handle(const FormEvent& e) {
        switch (e.kind) {
        case FormEventKind::pressed:
            if (e.control == save_button) on_save();
            else if (e.control == cancel_button) on_close();
            else if (const int i = field_of(e.control); i >= 0) {
                // A press counts as a change for a check box only; text fields report theirs as
                // `edited`.
                if (doc->fields()[std::size_t(i)].form == Form::logical) value_changed(i);
            } else if (const int b = browse_of(e.control); b >= 0) {
                choose_file(b);
            }
            return true;
        case FormEventKind::edited:
            if (const int i = field_of(e.control); i >= 0) {
                const Field& f = doc->fields()[std::size_t(i)];
                if (f.form != Form::logical && f.form != Form::fixed) value_changed(i);
            }
            return true;
        case FormEventKind::chosen:
            if (e.control == group_box) {
                const int item = form.chosen_item(group_box);
                // The item number is checked against the list before use, so a list with nothing
                // chosen changes nothing.
                if (item >= 0 && std::size_t(item) < group_of_item.size()) show_group(group_of_item[std::size_t(item)]);
            }
            return true;
        case FormEventKind::scrolled: {
            const int g = group_of_panel(e.control);
            if (g < 0) return false;
            int pos = panel_scroll[g];
            // A line is one row (28); a page is 450 - 28 = 422, which keeps one row of the
            // previous view visible. The position may leave the range here, since scroll_to clamps
            // it: `bottom` simply passes the full height.
            switch (e.step) {
            case ScrollStep::line_up: pos -= 28; break;
            case ScrollStep::line_down: pos += 28; break;
            case ScrollStep::page_up: pos -= kPanelHeight - 28; break;
            case ScrollStep::page_down: pos += kPanelHeight - 28; break;
            case ScrollStep::to: pos = e.position; break;
            case ScrollStep::top: pos = 0; break;
            case ScrollStep::bottom: pos = panel_height[g]; break;
            case ScrollStep::none: break;
            }
            scroll_to(g, pos);
            return true;
        }
        case FormEventKind::wheel:
            // A count of 120 moves 84 pixels, three rows, and a positive count moves up.
            // Multiplying before dividing keeps smaller counts: 40 gives 28, where dividing first
            // would give 0.
            if (shown_group >= 0) scroll_to(shown_group, panel_scroll[shown_group] - e.wheel_120ths * 28 * 3 / 120);
            return true;
        case FormEventKind::timer:
            next_on_timer([this](const Answer& a) { play(a); });
            return true;
        case FormEventKind::close:
            on_close();
            return true;
        }
        return false;
    }

    // Makes the window, then a list item and a panel for each group that has fields, then the
    // lower controls. The colours and the status come last because they need the controls to
    // exist. False when the window cannot be opened.
    bool build(const std::string& path) {
        if (!form.open(shown(settings_title(fr)), W, H, [this](const FormEvent& e) { return handle(e); })) return false;
        control(kFormWindow, ControlKind::text, settings_file_text(path, fr), {10, 6, W - 20, 20}, 12, {false, true});
        group_box = control(kFormWindow, ControlKind::choice, "", {10, 30, 300, 300}, 13);
        const auto& fields = doc->fields();
        // Sized before the loop, as put_text looks up its control by field index.
        rows.assign(fields.size(), Row{});
        for (int g = 0; g <= g_count; ++g) {
            std::vector<int> members;
            for (std::size_t i = 0; i < fields.size(); ++i)
                if (fields[i].group == g) members.push_back(int(i));
            if (members.empty()) continue;
            form.add_item(group_box, shown(group_title(Group(g), fr)));
            group_of_item.push_back(g);
            const int panel = control(kFormWindow, ControlKind::panel, "", {10, kPanelTop, W - 20, kPanelHeight}, 0);
            panels[g] = panel;
            int y = 6;
            for (int i : members) {
                const Field& f = fields[std::size_t(i)];
                Row& r = rows[std::size_t(i)];
                r.group = g;
                r.y = y;
                // (A blank after the name: an italic name's last letter leans out of its box.)
                r.label = control(panel, ControlKind::text_right, f.label() + " ", {4, y, 250, 24}, 13);
                // A value shown though the file lacks its key has its name in italics, which sets
                // it apart from what the file says.
                if (!f.in_file() && !f.value.empty()) form.set_font(r.label, 13, true);
                if (f.form == Form::logical) {
                    r.widget = control(panel, ControlKind::check_box, "", {262, y, 28, 24}, 13);
                    form.set_checked(r.widget, is_true(f.value));
                } else {
                    const ControlKind kind = f.form == Form::fixed ? ControlKind::read_only_edit : ControlKind::edit;
                    r.widget = control(panel, kind, "", {262, y, 260, 24}, 13);
                    // Keeps a typed value within kLineMax.
                    form.set_text_limit(r.widget, int(kLineMax));
                    put_text(i, f.value);
                }
                if (f.form == Form::file) {
                    r.browse = control(panel, ControlKind::button, "...", {530, y, 36, 24}, 13);
                } else if (f.form == Form::colour) {
                    r.hint = control(panel, ControlKind::swatch, "", {530, y, 40, 24}, 11);
                } else {
                    // The width is 780 - 530 - 24 = 226, which leaves 24 pixels free at the
                    // panel's right edge.
                    r.hint = control(panel, ControlKind::text, settings_hint(*doc, i, fr),
                                     {530, y, W - 20 - 530 - 24, 24}, 11, {true, true});
                    form.set_text_colour(r.hint, kHintText);
                }
                y += 28;
            }
            // `y` is already past the last row; 6 more match the margin at the top. Ten rows give
            // 292, less than the 450 visible, so such a panel does not scroll.
            panel_height[g] = y + 6;
            panel_scroll[g] = 0;
            form.set_scroll_range(panel, panel_height[g], kPanelHeight);
        }
        status = control(kFormWindow, ControlKind::text, "", {10, H - 80, W - 20, 26}, 12, {true, true});
        save_button = control(kFormWindow, ControlKind::default_button, fr ? "Enregistrer" : "Save",
                              {W - 250, H - 44, 115, 30}, 13);
        cancel_button = control(kFormWindow, ControlKind::button, fr ? "Annuler" : "Cancel",
                                {W - 125, H - 44, 115, 30}, 13);
        for (std::size_t i = 0; i < fields.size(); ++i) refresh_field(int(i));
        refresh_status();
        // Opens on the group of the first field flagged while loading, so a bad value is seen at
        // once; otherwise on the first group of the list. With no fields at all -1 is passed,
        // which show_group ignores.
        const std::vector<int> flagged = doc->flagged_at_load();
        show_group(flagged.empty() ? (group_of_item.empty() ? -1 : group_of_item[0])
                                   : rows[std::size_t(flagged[0])].group);
        return true;
    }

    // One scripted answer, played into the controls as the user would.
    void play(const Answer& a) {
        // play_settings_answer gets the form as functions: set a field, read a field, save,
        // cancel, take a picture. The group and row are brought into view before the value is set,
        // so a picture taken next shows them.
        play_settings_answer(
            a, *doc, *log,
            {[this](int i, const std::string& value) {
                 show_group(rows[std::size_t(i)].group);
                 show_row(i);
                 if (doc->fields()[std::size_t(i)].form == Form::logical)
                     form.set_checked(rows[std::size_t(i)].widget, is_true(value));
                 else
                     put_text(i, value);
                 // Called outright, so that the answer is checked and logged as a user's edit
                 // would be.
                 value_changed(i);
             },
             [this](int i) -> std::string {
                 if (doc->fields()[std::size_t(i)].form == Form::logical) return checked(i) ? "1" : "0";
                 return widget_text(i);
             }},
            {[this]() { on_save(); }, [this]() { finish(FormEnd::cancelled); },
             [this](const std::string& file) { return save_window_png(form.native_window(), file); }});
    }
};

// ---- Map-area form -----------------------------------------------------------------------------------

class MapForm : public FormBase, public MapFormGiven {
public:
    FormEnd end = FormEnd::cancelled;

    // The order is lat_min, lat_max, lon_min, lon_max; build, read_widgets and kMapLimitNames
    // share this index, so they must change together.
    int lim[4] = {0, 0, 0, 0};
    int generate = 0, terrain = 0, browse = 0, del = 0, status = 0;
    int ok_button = 0, cancel_button = 0;
    std::string status_text;
    std::string last_logged;

    static constexpr int W = 560, H = 390;

    bool on(int b) const { return form.checked(b); }
    void put(int c, const std::string& v) { form.set_text(c, shown(v)); }
    std::string text_of(int c) const { return form.text(c); }

    // Reads the controls into `a` and returns why they are refused, or "". The proposal in *area
    // is passed along but not replaced, so an unfinished edit does not reach it.
    std::string read_widgets(MapArea& a) const {
        const std::string limits[4] = {text_of(lim[0]), text_of(lim[1]), text_of(lim[2]), text_of(lim[3])};
        return read_map_widgets(*area, limits, on(generate), text_of(terrain), on(del), fr, a);
    }

    // Works everything out anew from the controls after any change: status, colours and which
    // fields are enabled. It can be called at any time once build has made the controls.
    void refresh() {
        MapArea a;
        status_text = read_widgets(a);
        const bool bad = !status_text.empty();
        // The warning compares the area with the flight's box, so it is asked for only when `a`
        // was read without a problem.
        if (!bad) status_text = map_area_warning(a, flight, fr);
        for (int in : lim) {
            double x = 0;
            // Each limit is judged by itself and the number dropped; only the reason counts. This
            // marks the unreadable fields while the status gives one text for the whole form.
            const bool fits = read_degrees(text_of(in), x, fr).empty();
            form.set_background(in, fits ? std::nullopt : std::optional<Rgb>(kBadColour));
        }
        form.enable(terrain, on(generate));
        form.enable(browse, on(generate));
        form.set_text_colour(status, bad ? kRefusedText : kWarnText);
        form.set_text(status, shown(status_text));
        if (!status_text.empty() && status_text != last_logged) {
            log->line("status: " + status_text);
            last_logged = status_text;
        }
    }

    // Proposes a name only when the field is blank, so a name already typed survives unticking and
    // ticking the box again.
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

    // Reads the controls again instead of relying on the last refresh. map_ok gets both `a` and
    // *area because the save function given by map_setup_main writes *area. It is also told
    // whether answers are being played; when it returns no value the form stays open.
    void on_ok() {
        MapArea a;
        const std::string why = read_widgets(a);
        if (const std::optional<FormEnd> e = map_ok(why, a, flight, !answers.empty(), fr, *area, *log, *save))
            finish(*e);
    }

    // For the button and the window's close event. A scripted cancel calls finish() directly,
    // without this log line.
    void cancel() {
        log->line("cancelled");
        finish(FormEnd::cancelled);
    }

    void finish(FormEnd e) {
        end = e;
        done = true;
    }

    bool handle(const FormEvent& e) {
        switch (e.kind) {
        case FormEventKind::pressed:
            if (e.control == ok_button) on_ok();
            else if (e.control == cancel_button) cancel();
            else if (e.control == generate) on_generate();
            else if (e.control == browse) on_browse();
            else if (e.control == del) refresh();
            return true;
        case FormEventKind::edited:
            // Edits of other controls need no refresh.
            if (e.control == terrain || e.control == lim[0] || e.control == lim[1] || e.control == lim[2] ||
                e.control == lim[3])
                refresh();
            return true;
        case FormEventKind::chosen:
            return true;
        case FormEventKind::timer:
            next_on_timer([this](const Answer& a) { play(a); });
            return true;
        case FormEventKind::close:
            cancel();
            return true;
        case FormEventKind::scrolled: case FormEventKind::wheel:
            return false;
        }
        return false;
    }

    bool build(const MapArea& box) {
        if (!form.open(shown(map_title(fr)), W, H, [this](const FormEvent& e) { return handle(e); })) return false;
        control(kFormWindow, ControlKind::text, map_intro(box, fr), {15, 10, W - 30, 44}, 13);
        const double values[4] = {area->lat_min, area->lat_max, area->lon_min, area->lon_max};
        for (int k = 0; k < 4; ++k) {
            // Two columns and two rows: k = 3 gives x = 420 and y = 70 + 34 = 104. Latitudes fill
            // the first row, longitudes the second.
            const int x = k % 2 == 0 ? 150 : 420, y = 70 + (k / 2) * 34;
            control(kFormWindow, ControlKind::text_right, map_limit_label(k, fr), {x - 140, y, 136, 26}, 13);
            lim[k] = control(kFormWindow, ControlKind::edit, "", {x, y, 110, 26}, 13);
            put(lim[k], map_number(values[k]));
        }
        generate = control(kFormWindow, ControlKind::check_box, map_generate_label(fr), {20, 150, W - 40, 26}, 13);
        // There is no separate flag for generating: a terrain name in the area means yes, an empty
        // one means no.
        form.set_checked(generate, !area->terrain.empty());
        control(kFormWindow, ControlKind::text, map_terrain_label(fr), {40, 180, W - 130, 18}, 13);
        terrain = control(kFormWindow, ControlKind::edit, "", {40, 200, W - 130, 26}, 13);
        put(terrain, area->terrain);
        browse = control(kFormWindow, ControlKind::button, "...", {W - 80, 200, 60, 26}, 13);
        del = control(kFormWindow, ControlKind::check_box, map_delete_label(fr), {20, 240, W - 40, 26}, 13);
        form.set_checked(del, area->delete_grid);
        status = control(kFormWindow, ControlKind::text, "", {15, 285, W - 30, 40}, 12);
        ok_button = control(kFormWindow, ControlKind::default_button, "OK", {W - 250, H - 46, 115, 30}, 13);
        cancel_button = control(kFormWindow, ControlKind::button, fr ? "Annuler" : "Cancel",
                                {W - 125, H - 46, 115, 30}, 13);
        // Last, as it reads the limits and writes to the status control made above.
        refresh();
        return true;
    }

    // The control of an answer's name: a text field (kMapLimitNames, "terrain") or a check box
    // ("generate", "delete"); 0 for another.
    int input_named(const std::string& name) const {
        for (int k = 0; k < 4; ++k)
            if (name == kMapLimitNames[k]) return lim[k];
        return name == "terrain" ? terrain : 0;
    }
    int box_named(const std::string& name) const {
        return name == "generate" ? generate : name == "delete" ? del : 0;
    }

    void play(const Answer& a) {
        play_map_answer(
            a, *log,
            {[this](const std::string& name, const std::string& value) {
                 // The lookups return 0 for a name they do not know, so a text field is tried
                 // first, then a check box, and false reports an unknown name.
                 if (const int in = input_named(name)) {
                     put(in, value);
                     refresh();
                 } else if (const int box = box_named(name)) {
                     form.set_checked(box, is_true(value));
                     // Same path as a click, so a scripted "generate=1" also gets a terrain name
                     // proposed when the field is blank.
                     if (box == generate) on_generate();
                     else refresh();
                 } else {
                     return false;
                 }
                 return true;
             },
             [this](const std::string& name) -> std::optional<std::string> {
                 if (const int in = input_named(name)) return text_of(in);
                 if (const int box = box_named(name)) return std::string(on(box) ? "1" : "0");
                 return std::nullopt;
             }},
            {[this]() { on_ok(); }, [this]() { finish(FormEnd::cancelled); },
             [this](const std::string& file) { return save_window_png(form.native_window(), file); }});
    }
};

}  // namespace

// The picture is encoded in memory first and the file opened afterwards, so a failed capture or
// encoding leaves an existing file untouched.
bool save_window_png(void* window, const std::string& file) {
    const std::optional<native::WindowPicture> p = native::window_picture(window);
    if (!p) return false;
    std::string bytes;
    // The library takes a plain function pointer, so the lambda captures nothing and reaches the
    // string through `ctx`. It appends, as the data may come in several pieces.
    auto sink = [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), std::size_t(size));
    };
    // Three bytes a pixel and rows without padding: a picture 800 wide has 2400 bytes a row.
    if (!stbi_write_png_to_func(sink, &bytes, p->width, p->height, 3, p->rgb.data(), p->width * 3)) return false;
    const int fd = open_descriptor(file, OpenFlags{FileAccess::write, FileCreate::truncate});
    if (fd < 0) return false;
    const bool written = write_all_descriptor(fd, bytes.data(), bytes.size());
    // The close comes first in the expression, so the descriptor is closed even when the write
    // failed; either failure gives false.
    return close_descriptor_checked(fd) && written;
}

FormEnd settings_form_window(SettingsDoc& doc, const std::string& path, bool fr, const std::vector<Answer>& answers,
                             const std::vector<std::string>& said, SetupLog& log, const Saver& save) {
    SettingsForm form;
    // Fills just the inherited part and must precede build, which uses these members. The form
    // keeps pointers to the caller's document, log and save function, which outlive it since it
    // ends with this call.
    static_cast<SettingsFormGiven&>(form) = {&doc, fr, &log, &save, said};
    form.answers = answers;
    if (!form.build(path)) {
        log.line("the form window could not be made (error " + std::to_string(form.form.error()) + ")");
        return FormEnd::failed;
    }
    // Enter does what the Save button does.
    form.run([&form]() { form.on_save(); });
    return form.end;
}

FormEnd map_form_window(MapArea& area, const MapArea& flight_box, const std::string& downloads_folder, bool fr,
                        const std::vector<Answer>& answers, SetupLog& log, const Saver& save) {
    MapForm form;
    // The flight's box and the downloads folder are given here too, since refresh needs the box
    // for its warning and on_generate needs the folder for its proposal.
    static_cast<MapFormGiven&>(form) = {&area, flight_box, downloads_folder, fr, &log, &save};
    form.answers = answers;
    if (!form.build(flight_box)) {
        log.line("the form window could not be made (error " + std::to_string(form.form.error()) + ")");
        return FormEnd::failed;
    }
    // Enter counts as OK. `end` is still cancelled if nothing called finish().
    form.run([&form]() { form.on_ok(); });
    return form.end;
}

}  // namespace setup
