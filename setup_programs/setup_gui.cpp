/*
 * Shows two FLTK windows, one editing the fields of a SettingsDoc and one the limits and terrain
 * options of a MapArea, and returns how each was ended. An entry function builds a form on its
 * stack, fills in what the caller gave, calls build to create the widgets, then run_window, which
 * handles events until finish sets done. In the settings form an edit goes into the document at
 * once; in the map form the widgets hold the values, which are read afresh on each refresh and on
 * OK. Scripted answers are played by a timer into the same widgets and callbacks a user would
 * reach. FLTK callbacks carry a bare pointer to the form, so a form must stay at one address from
 * build until its window is gone.
 */
#include "setup_programs/setup_gui.hpp"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Tabs.H>
#include <FL/fl_draw.H>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <memory>

#include "foundation/numtext.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "setup_programs/form_window_texts.hpp"

namespace setup {

namespace {

// Background of an input whose value is refused; it takes precedence over the note colour below.
const Fl_Color kBadColour = fl_rgb_color(255, 190, 190);
const Fl_Color kNoteColour = fl_rgb_color(255, 240, 180);  // a value the program will change
constexpr double kAnswerPace = 0.15;  // seconds between two scripted answers

// Window titles and labels are UTF-8 for FLTK.
std::string u8(const std::string& s) { return to_display_utf8(s); }

// The settings window: Enter anywhere presses Save (the rows sit in a scroll inside tabs, which
// keep the key from reaching the button as a shortcut).
class SettingsWindow : public Fl_Double_Window {
public:
    using Fl_Double_Window::Fl_Double_Window;
    // Not owned: the button is a child of this window. While it is null, Enter gets the ordinary
    // FLTK treatment.
    Fl_Button* enter_button = nullptr;
    int handle(int e) override {
        // FLTK offers a key first as FL_KEYBOARD and, if nobody takes it, again as FL_SHORTCUT.
        // Testing both here, before the base class, catches Enter whichever widget has the focus.
        if ((e == FL_KEYBOARD || e == FL_SHORTCUT) && enter_button &&
            (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
            // Returning 1 after this marks the key as used, so the same press is not offered again
            // and cannot save twice.
            enter_button->do_callback();
            return 1;
        }
        return Fl_Double_Window::handle(e);
    }
};

// ---- Settings form -----------------------------------------------------------------------------------

struct SettingsForm : SettingsFormGiven {
    // Empty for an interactive run; run_window starts the timer and blocks real input only when
    // there is at least one answer.
    std::vector<Answer> answers;
    std::size_t next_answer = 0;
    // Starts as cancelled, so a window that goes away without finish being called is reported as
    // cancelled.
    FormEnd end = FormEnd::cancelled;
    bool done = false;

    // Owns the window and, through FLTK's parent and child rule, the widgets below, which are
    // therefore plain pointers that must not be deleted separately.
    std::unique_ptr<SettingsWindow> win;
    Fl_Tabs* tabs = nullptr;
    Fl_Box* status = nullptr;
    Fl_Button* save_button = nullptr;
    Fl_Button* cancel_button = nullptr;
    std::vector<Fl_Widget*> widget;      // per field: its input or check button
    std::vector<Fl_Group*> tab_of;       // per field: its tab
    std::vector<Fl_Box*> hint;           // per field: its hint box
    std::vector<Fl_Widget*> browse;      // per field: its file chooser button (file names)
    std::string status_text;
    std::string last_logged;  // the status line last written to the log

    // Recolours one field and rebuilds its tooltip from the document's present verdict. A problem
    // wins over a note, and a note over the plain background, so a note is not even asked for when
    // the value is refused.
    void refresh_field(int i) {
        const Field& f = doc->fields()[i];
        const std::string why = doc->problem(f, fr);
        const std::string will = why.empty() ? doc->note(f, fr) : std::string();
        Fl_Widget* w = widget[i];
        // The last choice depends on the form because a check button is drawn on the window's grey
        // while a text input has its own lighter background.
        const Fl_Color bg = !why.empty()   ? kBadColour
                            : !will.empty() ? kNoteColour
                            : (f.form == Form::logical ? FL_BACKGROUND_COLOR : FL_BACKGROUND2_COLOR);
        w->color(bg);
        // A refusal hides the field's standing note; a coming change is shown with the standing
        // note on the line below it.
        const std::string tip = !why.empty() ? why : !will.empty() ? will + (f.note.empty() ? "" : "\n" + f.note) : f.note;
        w->copy_tooltip(tip.empty() ? nullptr : u8(tip).c_str());
        if (f.form == Form::colour && hint[i]) {
            // Stays negative for an empty value, which leaves the swatch in the background colour.
            // Otherwise the bytes are split as red, green, blue: 0xFF8000 gives 255, 128 and 0.
            int32_t c = -1;
            std::string v = f.value;
            if (!v.empty()) c = txt2rgb(v);
            hint[i]->color(c < 0 ? FL_BACKGROUND_COLOR : fl_rgb_color((c >> 16) & 255, (c >> 8) & 255, c & 255));
            hint[i]->redraw();
        }
        w->redraw();
    }

    // Rebuilds the status line from the whole document, not just the field last edited. It
    // replaces any message value_changed put there, so callers that want their own message must
    // set it afterwards.
    void refresh_status() {
        const StatusLine line = settings_status(*doc, said, fr);
        status_text = line.text;
        status->copy_label(u8(status_text).c_str());
        status->labelcolor(line.refused ? FL_DARK_RED : FL_FOREGROUND_COLOR);
        // Inputs report each keystroke, so only a text that differs from the last one logged is
        // written; otherwise typing in a refused field would repeat the same line.
        if (log && !status_text.empty() && status_text != last_logged) {
            log->line("status: " + status_text);
            last_logged = status_text;
        }
        status->redraw();
    }

    std::string hint_text(int j) const { return settings_hint(*doc, j, fr); }

    // Runs for a user's edit, a chosen file and a scripted answer alike. The value goes into the
    // document first, then colours, hints and status are derived from it, so the order matters:
    // refreshing before doc->change would show the verdict on the old value.
    void value_changed(int i) {
        Field& f = doc->fields()[i];
        std::string v;
        if (f.form == Form::logical) {
            v = check_box_value(f, static_cast<Fl_Check_Button*>(widget[i])->value() != 0);
        } else {
            v = trimmed(left_adjust(static_cast<Fl_Input*>(widget[i])->value()));
        }
        const SettingsDoc::Told change = doc->change(i, v, fr);
        const std::vector<std::string>& told = change.units;
        refresh_field(i);
        // Colour fields use the hint box as a swatch and file fields have a button in its place,
        // so neither gets hint text.
        if (hint[i] && f.form != Form::colour && f.form != Form::file) hint[i]->copy_label(u8(hint_text(i)).c_str());
        // A change of units can rewrite other fields in the document, so their widgets have to be
        // brought back into step.
        if (f.key == "Units") {
            // The numbers given their unit show it, and the unit hints follow the unit system.
            for (std::size_t j = 0; j < widget.size(); ++j) {
                const Field& g = doc->fields()[j];
                // Check buttons are left out because the cast to Fl_Input would be wrong for them,
                // and fixed fields because they are not edited. The comparison leaves inputs that
                // already show the right text untouched, cursor included.
                if (g.form != Form::logical && g.form != Form::fixed && g.value != static_cast<Fl_Input*>(widget[j])->value()) {
                    // Setting value() from code does not fire the widget's callback, so this loop
                    // does not re-enter value_changed.
                    static_cast<Fl_Input*>(widget[j])->value(u8(g.value).c_str());
                    refresh_field(static_cast<int>(j));
                }
                if (hint[j] && g.form != Form::colour && g.form != Form::file) hint[j]->copy_label(u8(hint_text(static_cast<int>(j))).c_str());
            }
        }
        refresh_status();
        // What the reader would say of the value and of the values it bears on, as every front end
        // says it; the status line shows the first, unless the value cannot be saved.
        for (const std::string& t : change.notes) {
            log->line("note: " + t);
            // A note is expected to start with a field's label followed by an equals sign. For a
            // note "A=5 ..." the label looked up is "A"; without the sign the whole note is looked
            // up. A negative result means no such field, and field i was already refreshed above.
            if (const int k = doc->find_label(t.substr(0, t.find('='))); k >= 0 && k != i) refresh_field(k);
        }
        // invalid() covers the whole document, so a refused value in any field keeps its message
        // on the status line and the notes go to the log only.
        if (!change.notes.empty() && doc->invalid(fr).empty()) {
            status_text = first_and_more(change.notes, fr);
            status->copy_label(u8(status_text).c_str());
            if (log && status_text != last_logged) {
                log->line("status: " + status_text);
                last_logged = status_text;
            }
            status->redraw();
        }
        // Unit messages come last and so replace both the general status and a note on the line.
        for (const std::string& t : told) {
            log->line("units: " + t);
            status_text = t;
        }
        if (!told.empty()) {
            status->copy_label(u8(first_and_more(told, fr)).c_str());
            status->redraw();
        }
    }

    // The open dialog for a file-name field; the chosen name goes into the field as if typed.
    void choose_file(int i) {
        const Field& f = doc->fields()[i];
        std::vector<std::string> patterns;
        if (f.key == "CupFile") patterns = {"*.cup"};
        else if (f.key == "TrnFile") patterns = {"*.trn", "*.dem", "*.asc"};
        else if (f.key == "MapFile") patterns = {"*.bmp"};
        else if (f.key == "AirspaceFile") patterns = {"*.txt", "*.air"};
        std::optional<std::string> name =
            tinyfd_openFileDialog(f.label(), f.value, patterns, f.key, false);
        if (!name) return;
        static_cast<Fl_Input*>(widget[i])->value(u8(*name).c_str());
        // Needed because value() alone does not notify anyone: without it the name would show in
        // the input but never reach the document.
        widget[i]->do_callback();
    }

    // With refused values present, the tab of the first one is brought forward and the status line
    // rebuilt, so the text handed to settings_save is current. settings_save is called either way
    // and decides: an empty result keeps the window open.
    void on_save() {
        if (const std::vector<int> bad = doc->invalid(fr); !bad.empty()) {
            tabs->value(tab_of[bad[0]]);
            refresh_status();
        }
        if (const std::optional<FormEnd> e = settings_save(*doc, status_text, fr, *log, *save)) finish(*e);
    }

    // Shared by the Cancel button and the window's close box. settings_close may return nothing,
    // in which case the window stays open.
    void on_close() {
        if (const std::optional<FormEnd> e = settings_close(*doc, fr, *log)) finish(*e);
    }

    // The one way the form ends itself. It only records the result and hides the window; the
    // widgets live on until the form is destroyed, so it may be called from inside a widget's own
    // callback.
    void finish(FormEnd e) {
        end = e;
        done = true;
        win->hide();
    }

    // Creates the widgets for the fields as they stand in the document. In FLTK a new group
    // becomes the current parent until its end() is called, so the order of constructions and
    // end() calls below decides which widget sits inside which.
    void build(const std::string& path) {
        const int W = 800, H = 600;
        win = std::make_unique<SettingsWindow>(W, H);
        win->copy_label(u8(settings_title(fr)).c_str());
        auto* file_box = new Fl_Box(10, 4, W - 20, 22);
        file_box->copy_label(u8(settings_file_text(path, fr)).c_str());
        file_box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
        file_box->labelsize(12);

        // The tabs span y 30 to 520 of the 600 high window and the pages start at 55, leaving 25
        // pixels for the tab labels. The status line and the buttons use the strip below.
        tabs = new Fl_Tabs(10, 30, W - 20, H - 110);
        const int ty = 55, th = H - 135;
        const auto& fields = doc->fields();
        // Sized before the loop because rows are stored by field index, while they are created
        // group by group.
        widget.assign(fields.size(), nullptr);
        tab_of.assign(fields.size(), nullptr);
        hint.assign(fields.size(), nullptr);
        browse.assign(fields.size(), nullptr);
        // The upper bound is inclusive. A field's group must lie in 0 to g_count, otherwise it
        // gets no widget and the refresh_field loop at the end would use a null pointer.
        for (int g = 0; g <= g_count; ++g) {
            std::vector<int> members;
            for (std::size_t i = 0; i < fields.size(); ++i)
                if (fields[i].group == g) members.push_back(static_cast<int>(i));
            // A group without fields gets no tab.
            if (members.empty()) continue;
            auto* tab = new Fl_Group(10, ty, W - 20, th);
            tab->copy_label(u8(group_title(static_cast<Group>(g), fr)).c_str());
            tab->labelsize(13);
            auto* scroll = new Fl_Scroll(12, ty + 4, W - 24, th - 8);
            scroll->type(Fl_Scroll::VERTICAL);
            int y = ty + 10;
            for (int i : members) {
                const Field& f = fields[i];
                auto* label = new Fl_Box(16, y, 250, 24);
                label->copy_label(u8(f.label()).c_str());
                label->align(FL_ALIGN_RIGHT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
                label->labelsize(13);
                if (!f.note.empty()) label->copy_tooltip(u8(f.note).c_str());
                // This tooltip replaces the note just set on the label; the note can still be read
                // on the input, where refresh_field puts it.
                if (!f.in_file() && !f.value.empty()) {
                    // A key the file lacks: the value shown is the program's own.
                    label->labelfont(FL_HELVETICA_ITALIC);
                    label->copy_tooltip(u8(fr ? "Pas dans le fichier : la valeur que le programme utilise"
                                              : "Not in the file: the value the program uses")
                                            .c_str());
                }
                Fl_Widget* w = nullptr;
                if (f.form == Form::logical) {
                    auto* cb = new Fl_Check_Button(274, y, 28, 24);
                    cb->value(is_true(f.value) ? 1 : 0);
                    w = cb;
                } else if (f.form == Form::fixed) {
                    auto* out = new Fl_Output(274, y, 260, 24);
                    out->value(f.value.c_str());
                    w = out;
                } else {
                    auto* in = new Fl_Input(274, y, 260, 24);
                    in->value(u8(f.value).c_str());
                    in->textsize(13);
                    // Reports each edit as it is made. With FLTK's default the callback would wait
                    // for Enter or loss of focus, and colours and status would lag behind the
                    // typing.
                    in->when(FL_WHEN_CHANGED);
                    w = in;
                }
                // The width comes to 216, ending at x 758, which leaves room for the scroll bar
                // inside the scroll's right edge at 788.
                auto* h = new Fl_Box(542, y, W - 24 - 542 - 18, 24);
                if (f.form == Form::file) {
                    // A file chooser beside the name.
                    h->size(0, 24);
                    auto* b = new Fl_Button(542, y, 36, 24, "...");
                    b->copy_tooltip(u8(fr ? "Choisir le fichier" : "Choose the file").c_str());
                    // An FLTK callback is a plain function, so the lambda captures nothing: the
                    // form arrives as the data pointer and the field is found by looking up the
                    // button in browse.
                    b->callback(
                        [](Fl_Widget* bw, void* d) {
                            auto* self = static_cast<SettingsForm*>(d);
                            for (std::size_t k = 0; k < self->browse.size(); ++k)
                                if (self->browse[k] == bw) self->choose_file(static_cast<int>(k));
                        },
                        this);
                    browse[i] = b;
                } else if (f.form == Form::colour) {
                    h->box(FL_FLAT_BOX);
                    h->size(40, 24);
                } else {
                    h->copy_label(u8(hint_text(i)).c_str());
                    h->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
                    h->labelsize(11);
                    h->labelcolor(fl_rgb_color(90, 90, 90));
                }
                hint[i] = h;
                // Set after the initial value, and found by pointer in the widget vector in the
                // same way as the file buttons.
                w->callback(
                    [](Fl_Widget* wd, void* d) {
                        auto* self = static_cast<SettingsForm*>(d);
                        for (std::size_t k = 0; k < self->widget.size(); ++k)
                            if (self->widget[k] == wd) self->value_changed(static_cast<int>(k));
                    },
                    this);
                widget[i] = w;
                tab_of[i] = tab;
                // Rows are 24 high with a gap of 4.
                y += 28;
            }
            scroll->end();
            tab->end();
            // When the window grows, the extra space goes to the list of rows.
            tab->resizable(scroll);
        }
        tabs->end();

        status = new Fl_Box(10, H - 76, W - 20, 24);
        status->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
        status->labelsize(12);
        save_button = new Fl_Return_Button(W - 250, H - 44, 115, 30, fr ? "Enregistrer" : "Save");
        save_button->callback([](Fl_Widget*, void* d) { static_cast<SettingsForm*>(d)->on_save(); }, this);
        win->enter_button = save_button;
        cancel_button = new Fl_Button(W - 125, H - 44, 115, 30, fr ? "Annuler" : "Cancel");
        cancel_button->callback([](Fl_Widget*, void* d) { static_cast<SettingsForm*>(d)->on_close(); }, this);
        win->end();
        win->resizable(tabs);
        win->callback(
            [](Fl_Widget*, void* d) {
                if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;  // Escape does not close
                static_cast<SettingsForm*>(d)->on_close();
            },
            this);
        // Must follow the loop and the creation of the status box, since these calls use the
        // stored widgets and the status line.
        for (std::size_t i = 0; i < fields.size(); ++i) refresh_field(static_cast<int>(i));
        refresh_status();
        // Opens the window on the tab of the first field flagged at load, or on the first tab when
        // there is none.
        std::vector<int> flagged = doc->flagged_at_load();
        if (!flagged.empty()) tabs->value(tab_of[flagged[0]]);
    }

    // Scrolls the widget's row into view.
    static void show_row(Fl_Widget* w) {
        auto* sc = dynamic_cast<Fl_Scroll*>(w->parent());
        if (!sc) return;
        const int top = w->y() - sc->y() + sc->yposition();  // row position within the scrolled rows
        int bottom = 0;  // height of all the rows
        for (int k = 0; k < sc->children(); ++k) {
            Fl_Widget* c = sc->child(k);
            // The scroll bars are children of the scroll as well and would falsify the height of
            // the rows.
            if (c == &sc->scrollbar || c == &sc->hscrollbar) continue;
            bottom = std::max(bottom, c->y() + c->h() - sc->y() + sc->yposition());
        }
        // Scrolls only if the row is not fully in view, aiming to put it mid-height but not past
        // the end. With 25 rows and a scroll 457 high, row 21 has top 566 and bottom is 702: the
        // aim is 566 - 228 = 338, the limit 702 - 457 + 10 = 255, so it scrolls to 255.
        if (top < sc->yposition() || top + w->h() > sc->yposition() + sc->h() - 10)
            sc->scroll_to(0, std::clamp(top - sc->h() / 2, 0, std::max(0, bottom - sc->h() + 10)));
    }

    // One scripted answer, played into the widgets as the user would.
    void play(const Answer& a) {
        play_settings_answer(
            a, *doc, *log,
            {[this](int i, const std::string& value) {
                 // The tab is brought forward first, so the row is on show for a picture taken
                 // afterwards.
                 tabs->value(tab_of[i]);
                 Fl_Widget* w = widget[i];
                 show_row(w);
                 if (doc->fields()[i].form == Form::logical)
                     static_cast<Fl_Check_Button*>(w)->value(is_true(value) ? 1 : 0);
                 else static_cast<Fl_Input*>(w)->value(u8(value).c_str());
                 // Sends the value through value_changed, as setting it from code fires no
                 // callback.
                 w->do_callback();
             },
             [this](int i) -> std::string {
                 if (doc->fields()[i].form == Form::logical)
                     return static_cast<Fl_Check_Button*>(widget[i])->value() ? "1" : "0";
                 return static_cast<Fl_Input*>(widget[i])->value();
             }},
            {[this]() { save_button->do_callback(); }, [this]() { finish(FormEnd::cancelled); },
             [this](const std::string& file) {
                 // Draws pending changes, so the picture shows the answers played so far.
                 Fl::flush();
                 return save_window_png(win.get(), file);
             }});
    }

    // Timer callback that plays one answer and books the next. The index moves on before play
    // runs, and the next timeout is set only after play returns, so answers cannot overlap even if
    // play handles events meanwhile.
    static void step(void* d) {
        auto* self = static_cast<SettingsForm*>(d);
        // Once the answers run out no more timeouts are set; a form they did not end stays open.
        if (self->done || self->next_answer >= self->answers.size()) return;
        self->play(self->answers[self->next_answer++]);
        if (!self->done && self->next_answer < self->answers.size()) Fl::repeat_timeout(kAnswerPace, step, d);
    }
};

// ---- Map-area form -----------------------------------------------------------------------------------

struct MapForm : MapFormGiven {
    std::vector<Answer> answers;
    std::size_t next_answer = 0;
    FormEnd end = FormEnd::cancelled;
    bool done = false;

    std::unique_ptr<Fl_Double_Window> win;
    // Order is lat_min, lat_max, lon_min, lon_max. The same index is used for the starting values,
    // the labels, kMapLimitNames and the texts given to read_map_widgets, so all of them must keep
    // this order.
    Fl_Input* lim[4] = {nullptr, nullptr, nullptr, nullptr};
    Fl_Check_Button* generate = nullptr;
    Fl_Input* terrain = nullptr;
    Fl_Button* browse = nullptr;
    Fl_Check_Button* del = nullptr;
    Fl_Box* status = nullptr;
    Fl_Button* ok_button = nullptr;
    std::string status_text;
    std::string last_logged;  // the status line last written to the log

    // The area the widgets hold; "" or why it cannot be taken.
    std::string read_widgets(MapArea& a) const {
        const std::string limits[4] = {lim[0]->value(), lim[1]->value(), lim[2]->value(), lim[3]->value()};
        return read_map_widgets(*area, limits, generate->value() != 0, terrain->value(), del->value() != 0, fr, a);
    }

    // Re-reads all the widgets after any change. A reason for refusal takes the status line; only
    // a readable area is checked for a warning.
    void refresh() {
        MapArea a;
        status_text = read_widgets(a);
        // Has to be recorded before the warning overwrites status_text, because the label colour
        // below tells a refusal (dark red) from a warning (brown).
        const bool bad = !status_text.empty();
        if (!bad) status_text = map_area_warning(a, flight, fr);
        for (Fl_Input* in : lim) {
            double x = 0;
            // Each limit is coloured by its own text alone, so a problem read_degrees does not
            // report appears in the status line only.
            in->color(read_degrees(in->value(), x, fr).empty() ? FL_BACKGROUND2_COLOR : kBadColour);
            in->redraw();
        }
        // Unticking the box greys out the name and its button but keeps the name, so ticking it
        // again brings it back.
        if (generate->value()) {
            terrain->activate();
            browse->activate();
        } else {
            terrain->deactivate();
            browse->deactivate();
        }
        status->copy_label(u8(status_text).c_str());
        status->labelcolor(bad ? FL_DARK_RED : fl_rgb_color(150, 90, 0));
        status->redraw();
        if (!status_text.empty() && status_text != last_logged) {
            log->line("status: " + status_text);
            last_logged = status_text;
        }
    }

    // Offers a default name only when the box is ticked and the name is blank. A name given before
    // the tick is kept, and one given after it replaces the default.
    void on_generate() {
        if (generate->value() && trimmed(terrain->value()).empty())
            terrain->value(u8(default_terrain_name(folder)).c_str());
        refresh();
    }

    void on_browse() {
        std::optional<std::string> f =
            tinyfd_saveFileDialog(fr ? "Fichier de terrain à générer" : "Terrain file to generate", terrain->value(),
                                  {"*.trn"}, fr ? "Terrain Condor" : "Condor terrain");
        // A cancelled dialog leaves the name as it was. The refresh that follows is needed because
        // value() fires no callback.
        if (f) terrain->value(f->c_str());
        refresh();
    }

    // Reads the widgets afresh and leaves the decision to map_ok, which is also told whether the
    // run is scripted. An empty result keeps the window open.
    void on_ok() {
        MapArea a;
        const std::string why = read_widgets(a);
        if (const std::optional<FormEnd> e = map_ok(why, a, flight, !answers.empty(), fr, *area, *log, *save)) finish(*e);
    }

    void finish(FormEnd e) {
        end = e;
        done = true;
        win->hide();
    }

    // The box argument serves only the introduction text; the starting values come from the
    // caller's area.
    void build(const MapArea& box) {
        const int W = 560, H = 390;
        win = std::make_unique<Fl_Double_Window>(W, H);
        win->copy_label(u8(map_title(fr)).c_str());
        auto* intro = new Fl_Box(15, 10, W - 30, 44);
        intro->copy_label(u8(map_intro(box, fr)).c_str());
        intro->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_TOP | FL_ALIGN_WRAP);
        intro->labelsize(13);
        const double values[4] = {area->lat_min, area->lat_max, area->lon_min, area->lon_max};
        for (int k = 0; k < 4; ++k) {
            // Two columns and two rows: k = 0 to 3 land at (150, 70), (420, 70), (150, 104) and
            // (420, 104), so latitudes are on top and longitudes below.
            const int x = k % 2 == 0 ? 150 : 420, y = 70 + (k / 2) * 34;
            lim[k] = new Fl_Input(x, y, 110, 26);
            lim[k]->copy_label(u8(map_limit_label(k, fr)).c_str());
            lim[k]->value(map_number(values[k]).c_str());
            lim[k]->when(FL_WHEN_CHANGED);
            lim[k]->callback([](Fl_Widget*, void* d) { static_cast<MapForm*>(d)->refresh(); }, this);
            lim[k]->labelsize(13);
        }
        generate = new Fl_Check_Button(20, 150, W - 40, 26);
        generate->copy_label(u8(map_generate_label(fr)).c_str());
        // A terrain name already in the area means generation was asked for, so the box starts
        // ticked.
        generate->value(area->terrain.empty() ? 0 : 1);
        generate->callback([](Fl_Widget*, void* d) { static_cast<MapForm*>(d)->on_generate(); }, this);
        terrain = new Fl_Input(40, 200, W - 130, 26);
        terrain->copy_label(u8(map_terrain_label(fr)).c_str());
        terrain->align(FL_ALIGN_TOP_LEFT);
        terrain->labelsize(13);
        terrain->value(u8(area->terrain).c_str());
        terrain->when(FL_WHEN_CHANGED);
        terrain->callback([](Fl_Widget*, void* d) { static_cast<MapForm*>(d)->refresh(); }, this);
        browse = new Fl_Button(W - 80, 200, 60, 26, "...");
        browse->callback([](Fl_Widget*, void* d) { static_cast<MapForm*>(d)->on_browse(); }, this);
        del = new Fl_Check_Button(20, 240, W - 40, 26);
        del->copy_label(u8(map_delete_label(fr)).c_str());
        del->value(area->delete_grid ? 1 : 0);
        del->callback([](Fl_Widget*, void* d) { static_cast<MapForm*>(d)->refresh(); }, this);
        status = new Fl_Box(15, 285, W - 30, 40);
        status->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
        status->labelsize(12);
        // Fl_Return_Button takes Enter as its own shortcut, which is enough here as the inputs sit
        // directly in the window.
        ok_button = new Fl_Return_Button(W - 250, H - 46, 115, 30, "OK");
        ok_button->callback([](Fl_Widget*, void* d) { static_cast<MapForm*>(d)->on_ok(); }, this);
        auto* cancel = new Fl_Button(W - 125, H - 46, 115, 30, fr ? "Annuler" : "Cancel");
        cancel->callback(
            [](Fl_Widget*, void* d) {
                auto* self = static_cast<MapForm*>(d);
                self->log->line("cancelled");
                self->finish(FormEnd::cancelled);
            },
            this);
        win->end();
        win->callback(
            [](Fl_Widget*, void* d) {
                if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
                auto* self = static_cast<MapForm*>(d);
                self->log->line("cancelled");
                self->finish(FormEnd::cancelled);
            },
            this);
        // Sets the starting colours, status line and greyed state, since none of the callbacks ran
        // while the values were filled in.
        refresh();
    }

    // The widget of an answer's name (kMapLimitNames, "terrain"); null for another.
    Fl_Input* input_named(const std::string& name) {
        for (int k = 0; k < 4; ++k)
            if (name == kMapLimitNames[k]) return lim[k];
        return name == "terrain" ? terrain : nullptr;
    }
    Fl_Check_Button* box_named(const std::string& name) {
        return name == "generate" ? generate : name == "delete" ? del : nullptr;
    }

    // Counterpart of the settings form's play, with widgets found by name. An unknown name yields
    // false when writing and no value when reading, so play_map_answer can tell it from an empty
    // text.
    void play(const Answer& a) {
        play_map_answer(
            a, *log,
            {[this](const std::string& name, const std::string& value) {
                 if (Fl_Input* in = input_named(name)) {
                     in->value(in == terrain ? u8(value).c_str() : value.c_str());
                     in->do_callback();
                 } else if (Fl_Check_Button* box = box_named(name)) {
                     box->value(is_true(value) ? 1 : 0);
                     // For the generate box this runs on_generate, so a scripted tick can fill in
                     // the default terrain name just as a click does.
                     box->do_callback();
                 } else {
                     return false;
                 }
                 return true;
             },
             [this](const std::string& name) -> std::optional<std::string> {
                 if (Fl_Input* in = input_named(name)) return std::string(in->value());
                 if (Fl_Check_Button* box = box_named(name)) return std::string(box->value() ? "1" : "0");
                 return std::nullopt;
             }},
            {[this]() { ok_button->do_callback(); }, [this]() { finish(FormEnd::cancelled); },
             [this](const std::string& file) {
                 Fl::flush();
                 return save_window_png(win.get(), file);
             }});
    }

    // Same timer scheme as in the settings form: one answer per call, and the next booked only
    // after this one has finished.
    static void step(void* d) {
        auto* self = static_cast<MapForm*>(d);
        if (self->done || self->next_answer >= self->answers.size()) return;
        self->play(self->answers[self->next_answer++]);
        if (!self->done && self->next_answer < self->answers.size()) Fl::repeat_timeout(kAnswerPace, step, d);
    }
};

// A scripted run takes no input from the keyboard or the mouse: the answers alone act, and keys or
// clicks meant for other windows on the display cannot save or close the form.
int scripted_dispatch(int event, Fl_Window* w) {
    switch (event) {
        case FL_KEYBOARD:
        case FL_KEYUP:
        case FL_SHORTCUT:
        case FL_PUSH:
        case FL_RELEASE:
        case FL_DRAG:
        case FL_MOUSEWHEEL:
            // Reporting the event as handled drops it. The answers are unaffected, as they come
            // from a timeout and call the widgets directly.
            return 1;
        default:
            // Fl::handle_ does the normal delivery without consulting the dispatch function;
            // Fl::handle would call this function again without end.
            return Fl::handle_(event, w);
    }
}

// Works for any form that has answers, done, win and a static step taking the form's address. It
// returns when the form is done or its window is no longer shown.
template <class Form>
void run_window(Form& form) {
    // Installed before the window is shown, so no stray key or click gets in ahead of the first
    // answer.
    if (!form.answers.empty()) Fl::event_dispatch(scripted_dispatch);
    form.win->show();
    // The first answer waits 0.3 seconds for the window to come up; later ones follow at
    // kAnswerPace.
    if (!form.answers.empty()) Fl::add_timeout(0.3, Form::step, &form);
    while (!form.done && form.win->shown()) Fl::wait();
    // The form is a local variable of the caller, so a timeout left pending would fire with a
    // dangling pointer. The dispatch function is global to FLTK and is put back for the same kind
    // of reason: later windows need their input.
    Fl::remove_timeout(Form::step, &form);
    Fl::event_dispatch(nullptr);
    form.win->hide();
    // Carries out the hiding now, since the caller may not run the event loop again.
    Fl::flush();
}

}  // namespace

// The pointer must be that of an Fl_Window. Returns false for a null or hidden window, a failed
// read or a failed write.
bool save_window_png(void* fl_window, const std::string& file) {
    auto* w = static_cast<Fl_Window*>(fl_window);
    if (!w || !w->shown()) return false;
    // Let the window finish painting before it is read back.
    for (int k = 0; k < 5; ++k) Fl::wait(0.02);
    Fl::flush();
    // fl_read_image reads from the current window, so this one has to be selected first.
    w->make_current();
    const int W = w->w(), H = w->h();
    // With no buffer given, FLTK allocates one with new[], which is why it is released with
    // delete[] below. Zero alpha means three bytes per pixel, so a window 800 wide has rows of
    // 2400 bytes, the stride passed to the PNG writer.
    uchar* pixels = fl_read_image(nullptr, 0, 0, W, H);
    if (!pixels) return false;
    const int ok = stbi_write_png(file.c_str(), W, H, 3, pixels, W * 3);
    delete[] pixels;
    return ok != 0;
}

// Blocks until the window is finished. The form keeps pointers to doc, log and save, which is
// sound because the caller's objects outlive this call.
FormEnd settings_form_window(SettingsDoc& doc, const std::string& path, bool fr, const std::vector<Answer>& answers,
                             const std::vector<std::string>& said, SetupLog& log, const Saver& save) {
    SettingsForm form;
    // Assigns just the base part, by position, so the values must follow the member order of
    // SettingsFormGiven. It has to come before build, which already uses the document, language
    // and log.
    static_cast<SettingsFormGiven&>(form) = {&doc, fr, &log, &save, said};
    form.answers = answers;
    form.build(path);
    run_window(form);
    return form.end;
}

// Same sequence as settings_form_window. The flight box is used twice: kept in the form for the
// warnings and the OK check, and passed to build for the introduction.
FormEnd map_form_window(MapArea& area, const MapArea& flight_box, const std::string& downloads_folder, bool fr,
                        const std::vector<Answer>& answers, SetupLog& log, const Saver& save) {
    MapForm form;
    static_cast<MapFormGiven&>(form) = {&area, flight_box, downloads_folder, fr, &log, &save};
    form.answers = answers;
    form.build(flight_box);
    run_window(form);
    return form.end;
}

}  // namespace setup
