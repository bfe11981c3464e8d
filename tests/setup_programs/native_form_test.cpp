// The platform's native forms on Windows (foundation/platform/native_form.hpp), which the setup
// programs' form windows are made of: the texts read back as written, the form's own texts reach no
// handler, every control answers by its number, the timer fires once, and a shown form's picture
// holds its controls' colours where the form put them (counted here pixel by pixel).
#ifdef _WIN32

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/native_form.hpp"

namespace {

using native::ControlKind;
using native::FormEvent;
using native::FormEventKind;
using native::kFormWindow;
using native::NativeForm;

struct Recorded {
    std::vector<FormEvent> events;
    NativeForm::Handler handler() {
        return [this](const FormEvent& e) {
            events.push_back(e);
            return true;
        };
    }
    int count(FormEventKind k) const {
        int n = 0;
        for (const FormEvent& e : events) n += e.kind == k;
        return n;
    }
};

TEST(NativeForm, TextsReadBackAsWrittenAndTheFormsOwnReachNoHandler) {
    Recorded rec;
    NativeForm form;
    ASSERT_TRUE(form.open("Réglages ✓", 300, 200, rec.handler())) << form.error();
    const int edit = form.add(kFormWindow, ControlKind::edit, "", {10, 10, 200, 24}, 13);
    const int label = form.add(kFormWindow, ControlKind::text, "Pente", {10, 40, 200, 24}, 13);
    ASSERT_GT(edit, 0);
    ASSERT_GT(label, 0);
    EXPECT_NE(edit, label);
    // Each text: ASCII, accented French, a character beyond the 16-bit plane, empty.
    const std::vector<std::string> texts = {"LS4", "Vérifié à l'été", "\xF0\x9F\x9B\xA9 avion", ""};
    for (const std::string& t : texts) {
        form.set_text(edit, t);
        EXPECT_EQ(form.text(edit), t);
        form.set_text(label, t);
        EXPECT_EQ(form.text(label), t);
    }
    EXPECT_EQ(rec.count(FormEventKind::edited), 0) << "set_text is the form's own: no `edited`";
    // A number that names no control, and a parent that is none, give nothing.
    EXPECT_EQ(form.text(edit + label + 10), "");
    EXPECT_EQ(form.add(edit + label + 10, ControlKind::text, "x", {0, 0, 10, 10}, 13), 0);
}

TEST(NativeForm, CheckBoxesAndListsAnswerByTheirNumber) {
    Recorded rec;
    NativeForm form;
    ASSERT_TRUE(form.open("Form", 300, 200, rec.handler())) << form.error();
    const int a = form.add(kFormWindow, ControlKind::check_box, "a", {10, 10, 100, 24}, 13);
    const int b = form.add(kFormWindow, ControlKind::check_box, "b", {10, 40, 100, 24}, 13);
    const int list = form.add(kFormWindow, ControlKind::choice, "", {10, 70, 150, 200}, 13);
    // Every pattern of the two boxes reads back, neither box touching the other.
    for (int bits = 0; bits < 4; ++bits) {
        form.set_checked(a, (bits & 1) != 0);
        form.set_checked(b, (bits & 2) != 0);
        EXPECT_EQ(form.checked(a), (bits & 1) != 0) << bits;
        EXPECT_EQ(form.checked(b), (bits & 2) != 0) << bits;
    }
    EXPECT_EQ(form.chosen_item(list), -1);
    for (const char* item : {"Contrôle", "Champs", "Atteinte"}) form.add_item(list, item);
    for (int item : {2, 0, 1}) {
        form.choose_item(list, item);
        EXPECT_EQ(form.chosen_item(list), item);
    }
    EXPECT_EQ(rec.count(FormEventKind::chosen), 0) << "choose_item is the form's own";
}

TEST(NativeForm, ThePictureHoldsTheColoursWhereTheFormPutThem) {
    Recorded rec;
    NativeForm form;
    EXPECT_FALSE(form.picture()) << "no window yet";
    constexpr int W = 240, H = 160;
    ASSERT_TRUE(form.open("Form", W, H, rec.handler())) << form.error();
    EXPECT_FALSE(form.picture()) << "not shown yet";
    struct Swatch {
        native::FormBox box;
        native::Rgb colour;
    };
    const std::vector<Swatch> swatches = {{{10, 10, 40, 24}, {255, 0, 0}},
                                          {{60, 10, 17, 31}, {0, 0, 255}},
                                          {{100, 80, 55, 9}, {0, 160, 0}}};
    for (const Swatch& s : swatches) {
        const int c = form.add(kFormWindow, ControlKind::swatch, "", s.box, 11);
        form.set_background(c, s.colour);
    }
    // A swatch given a colour and then the system's again shows none of it.
    const int cleared = form.add(kFormWindow, ControlKind::swatch, "", {10, 120, 30, 30}, 11);
    form.set_background(cleared, native::Rgb{255, 255, 0});
    form.set_background(cleared, std::nullopt);
    form.run(false, [] { return true; }, [] {});
    const std::optional<native::WindowPicture> p = form.picture();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->width, W);
    ASSERT_EQ(p->height, H);
    ASSERT_EQ(p->rgb.size(), std::size_t(W) * H * 3);
    auto at = [&](int x, int y) {
        const std::size_t k = (std::size_t(y) * W + std::size_t(x)) * 3;
        return native::Rgb{p->rgb[k], p->rgb[k + 1], p->rgb[k + 2]};
    };
    for (const Swatch& s : swatches) {
        int inside = 0, outside = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (!(at(x, y) == s.colour)) continue;
                const bool in = x >= s.box.x && x < s.box.x + s.box.w && y >= s.box.y && y < s.box.y + s.box.h;
                ++(in ? inside : outside);
            }
        EXPECT_EQ(inside, s.box.w * s.box.h) << "every pixel of the swatch at " << s.box.x << "," << s.box.y;
        EXPECT_EQ(outside, 0);
    }
    int yellow = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) yellow += at(x, y) == native::Rgb{255, 255, 0};
    EXPECT_EQ(yellow, 0);
    form.hide();
    EXPECT_FALSE(form.picture()) << "hidden";
}

TEST(NativeForm, TheTimerFiresOnceAndTheRunEndsWhenDone) {
    Recorded rec;
    NativeForm form;
    ASSERT_TRUE(form.open("Form", 200, 100, rec.handler())) << form.error();
    form.start_timer(20);
    int polls = 0;
    // Done once the timer has fired and some more polls went by without a second one.
    form.run(true, [&] { return rec.count(FormEventKind::timer) > 0 && ++polls > 5; }, [] {});
    EXPECT_EQ(rec.count(FormEventKind::timer), 1);
    form.hide();
}

}  // namespace

#endif  // _WIN32
