// The kit's parts that need no display: event script, event delivery, menu model, text decoding and
// measures, image files.
#include <filesystem>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include "mapwindow/kit/event_script.hpp"
#include "mapwindow/kit/font.hpp"
#include "mapwindow/kit/image.hpp"
#include "mapwindow/kit/recording_kit.hpp"
#include "support/test_support.hpp"

namespace {

// These tests check the window toolkit's helpers by comparing their results with hand-worked
// values. Script text is parsed into events, and those events go through a RecordingKit to plain
// callbacks whose calls are logged. The text tests go from finding a font file, to loading it as a
// face, to measuring and drawing with it. The image test writes a computed picture and reads it
// back. Tests that need installed fonts skip when none is found, and those that change the font
// environment do so in a scope, because the variables are shared by the whole process.
TEST(EventScript, ParsesEveryVerbAndReportsBadLines) {
    std::vector<std::string> errors;
    auto ev = kit::parse_event_script(
        "# a comment\n\nmenu 302\nkey l\nsyskey F5\nwheel +1\nclick 0 400 300\ndrag 0 400 300 500 300\r\n"
        "close\nscreenshot /tmp/a b.png\nwait-idle\nsleep 20\nmove 3 4\nwait-file phase 1\n"
        "menu\nkey ab\nsyskey F13\nwheel 2\nclick 0 x 3\njump 1\nwait-file\n",
        errors);
    // The twelve good lines run from "menu 302" to "wait-file phase 1". The comment and the blank
    // line before them give neither an event nor an error.
    ASSERT_EQ(ev.size(), 12u);
    EXPECT_EQ(ev[0].verb, "menu");
    EXPECT_EQ(ev[0].args, std::vector<int>{302});
    EXPECT_EQ(ev[1].text, "l");
    EXPECT_EQ(ev[2].text, "F5");
    // An explicit plus sign is accepted and dropped: "+1" becomes 1.
    EXPECT_EQ(ev[3].args, std::vector<int>{1});
    EXPECT_EQ(ev[4].args, (std::vector<int>{0, 400, 300}));
    // This script line ends in a carriage return as well as a newline, and its last number must
    // still parse.
    EXPECT_EQ(ev[5].args, (std::vector<int>{0, 400, 300, 500, 300}));
    EXPECT_EQ(ev[6].verb, "close");
    // The path is the whole rest of the line, so a space inside it does not split it.
    EXPECT_EQ(ev[7].text, "/tmp/a b.png");
    EXPECT_EQ(ev[10].args, (std::vector<int>{3, 4}));
    EXPECT_EQ(ev[11].text, "phase 1");
    ASSERT_EQ(errors.size(), 7u);
    // Reported numbers count from 1 and include comments and blanks: the bare "menu" is the 15th
    // line of the script and the bare "wait-file" the 21st.
    EXPECT_EQ(errors[0].rfind("line 15:", 0), 0u) << errors[0];
    EXPECT_EQ(errors[6].rfind("line 21:", 0), 0u) << errors[6];
}

TEST(EventScript, DeliversThroughTheCallbacks) {
    kit::RecordingKit k;
    int win = k.create_window("w", 0, 0, 800, 600);
    // All callbacks append to one log, so the comparison at the end also checks the order of calls
    // across different callbacks.
    std::vector<std::string> got;
    k.cb.keyboard = [&](int, unsigned char c, int s, int, int) { got.push_back("key " + std::string(1, char(c)) + std::to_string(s)); };
    k.cb.syskeyboard = [&](int, int c, int s, int, int) { got.push_back("sys " + std::to_string(c) + "/" + std::to_string(s)); };
    k.cb.mouseclick = [&](int, int s, int b, int x, int y) {
        // State 2 is a wheel turn. Its direction is not among the arguments, so the callback reads
        // it from the mouse state while the call is running.
        got.push_back("click " + std::to_string(s) + " " + std::to_string(b) + " " + std::to_string(x) + " " +
                      std::to_string(y) + (s == 2 ? " w" + std::to_string(k.mouse_state().wheel) : ""));
    };
    k.cb.mousedrag = [&](int, int b, int x, int y) { got.push_back("drag " + std::to_string(b) + " " + std::to_string(x) + " " + std::to_string(y)); };
    k.cb.window = [&](int, int flag) { got.push_back("window " + std::to_string(flag)); };
    int menu = k.create_menu([&](int, int m, int e) { got.push_back("menu " + std::to_string(m) + " " + std::to_string(e)); });
    k.add_entry(menu, "Map", 302, 1);
    k.attach_menubar(menu, win);
    std::vector<std::string> errors;
    for (const auto& e : kit::parse_event_script("key l\nsyskey F5\nclick 2 10 20\nwheel -1\ndrag 0 0 0 10 20\nclose\nmenu 302\n", errors))
        EXPECT_TRUE(kit::deliver_event(k, win, e));
    // One script line can cause several calls. A key or click gives state 1 or 0 first and then
    // its counterpart. The drag from 0,0 to 10,20 in button 0 becomes a press, a move to the
    // midpoint 5,10, a move to the end and a release there. Closing arrives as window flag 0.
    EXPECT_EQ(got, (std::vector<std::string>{
                       "key l1", "key l2", "sys 5/1", "sys 5/2", "click 0 2 10 20", "click 1 2 10 20",
                       "click 2 0 10 20 w-1",  // the wheel at the last mouse position
                       "click 0 0 0 0", "drag 0 5 10", "drag 0 10 20", "click 1 0 10 20", "window 0", "menu 1 302"}));
}

TEST(MenuModel, CheckMarksAreTheKitsAndReachSubMenus) {
    kit::RecordingKit k;
    int sub = k.create_menu(nullptr);
    k.add_entry(sub, "Relief", 401, 0);
    int bar = k.create_menu(nullptr);
    k.add_entry(bar, "Map", 301, 1);
    k.add_separator(bar);
    k.add_entry(bar, "Open", 1, -1);
    k.add_submenu(bar, "Background", sub);
    EXPECT_EQ(k.get_check(bar, 301), 1);
    EXPECT_EQ(k.get_check(bar, 401), 0);
    // An entry added with -1 has no check mark at all, which differs from 0, unchecked. An id that
    // is not in the menu, such as 77 below, answers -1 too.
    EXPECT_EQ(k.get_check(bar, 1), -1);
    EXPECT_EQ(k.get_check(bar, 77), -1);
    // The mark is set through the bar but read back from the sub-menu, so both must look at the
    // same entry.
    k.set_check(bar, 401, true);
    EXPECT_EQ(k.get_check(sub, 401), 1);
    ASSERT_NE(k.menu(bar), nullptr);
    EXPECT_EQ(k.menu(bar)->entries[1].id, 999);  // separators carry the id 999
    k.destroy_menu(bar);
    EXPECT_EQ(k.menu(bar), nullptr);
    k.pick_menu_entry(1, bar, 301);  // a destroyed menu picks nothing, no crash
}

TEST(Text, Utf8AndLatin1GiveTheSameCodePoints) {
    // The literals are split after \xB0 because a hex escape takes in every hex digit that
    // follows, and would swallow the "30".
    EXPECT_EQ(kit::decode_text("45\xC2\xB0" "30'N"), kit::decode_text("45\xB0" "30'N"));
    // The pair C3 A8 is one code point: the low five bits of C3 shifted left by six give 0xC0,
    // plus 0x28 from A8 gives 0xE8.
    EXPECT_EQ(kit::decode_text("Param\xC3\xA8tres"), (std::vector<char32_t>{'P', 'a', 'r', 'a', 'm', 0xE8, 't', 'r', 'e', 's'}));
    // E9 would open a three-byte UTF-8 sequence, but "t" cannot continue it, so the byte stands
    // for itself as Latin-1.
    EXPECT_EQ(kit::decode_text("\xE9t\xE9"), (std::vector<char32_t>{0xE9, 't', 0xE9}));
    EXPECT_EQ(kit::decode_text("\xC3"), (std::vector<char32_t>{0xC3}));          // cut sequence
    EXPECT_EQ(kit::decode_text("\xC0\x80"), (std::vector<char32_t>{0xC0, 0x80}));  // overlong
}

TEST(Text, FacesAreFoundAndMeasured) {
    std::string regular = kit::find_font_file("arial.ttf");
    if (regular.empty()) GTEST_SKIP() << "no Liberation or DejaVu font installed";
    EXPECT_NE(regular.find("Liberation"), std::string::npos) << regular;
    kit::FontFace f;
    ASSERT_TRUE(f.load(regular));
    // Height: the em size in pixels at 96 dpi; 12 points are 16 pixels.
    EXPECT_EQ(kit::FontFace::text_height(12), 12 * 96 / 72);
    // 16 * 96 / 72 is 21.33, and the fraction is dropped.
    EXPECT_EQ(kit::FontFace::text_height(16), 21);
    // Width: the sum of the advances; a longer text is wider, the same text twice twice as wide (±2).
    int w1 = f.text_width("UTC: 00:00:00", 12);
    EXPECT_GT(w1, 60);
    EXPECT_LT(w1, 120);
    int w2 = f.text_width("UTC: 00:00:00UTC: 00:00:00", 12);
    EXPECT_NEAR(w2, 2 * w1, 2);
    EXPECT_EQ(f.text_width("45\xB0", 12), f.text_width("45\xC2\xB0", 12));
    float red[4] = {1, 0, 0, 1};
    kit::Pixmap pm = f.render("Rangeguard", 16, red);
    ASSERT_GT(pm.width, 0);
    int inked = 0;
    // Starting at 3 in steps of 4 visits the alpha bytes only, counting pixels that are more than
    // half opaque.
    for (std::size_t i = 3; i < pm.rgba.size(); i += 4) inked += pm.rgba[i] > 128;
    EXPECT_GT(inked, 50);
    // The first pixel must carry the ink's full red, 1.0 stored as 255, whatever its alpha is.
    EXPECT_EQ(pm.rgba[0], 255);
}

TEST(Text, FacesAreLookedUpThroughFontconfig) {
    // A configuration whose only font folder holds a DejaVu face under a name no fixed path knows:
    // fontconfig finds it there.
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(dejavu)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    rg_test::TempDir dir;
    std::filesystem::create_directories(dir / "fonts");
    std::filesystem::copy_file(dejavu, dir / "fonts" / "Elsewhere.ttf");
    rg_test::write_file(dir / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>" + (dir / "fonts").string() +
                                                "</dir>\n<cachedir>" + (dir / "cache").string() +
                                                "</cachedir>\n</fontconfig>\n");
    // The lookup is by family name, since the file's own name says nothing about the face.
    EXPECT_EQ(kit::fontconfig_font_file("DejaVu Sans", (dir / "fonts.conf").string()), (dir / "fonts" / "Elsewhere.ttf").string());
    {
        // The program's face names go through it: with that configuration in force, Arial is that face.
        rg_test::ScopedEnv conf("FONTCONFIG_FILE", (dir / "fonts.conf"));
        rg_test::ScopedEnv own("RANGEGUARD_FONT_DIR", nullptr);
        // Fontconfig keeps the configuration it has loaded, so a changed FONTCONFIG_FILE takes
        // effect only after this call.
        FcInitReinitialize();
        EXPECT_EQ(kit::find_font_file("arial.ttf"), (dir / "fonts" / "Elsewhere.ttf").string());
    }
    // This must come after the scope has restored the variables; otherwise the temporary folder's
    // configuration would stay in force for later tests.
    FcInitReinitialize();
    // With the system's configuration, Arial stands for a scalable face that exists.
    const std::string arial = kit::fontconfig_font_file("Arial");
    if (arial.empty()) GTEST_SKIP() << "no scalable font known to fontconfig";
    EXPECT_TRUE(std::filesystem::is_regular_file(arial)) << arial;
}

TEST(Text, MissingFaceIsNoCrash) {
    rg_test::TempDir empty;
    kit::FontFace f;
    EXPECT_FALSE(f.load(""));
    EXPECT_FALSE(f.load((empty / "nothing.ttf").string()));
    // A face whose loads failed can still be used: it measures 0 and draws an empty pixmap.
    EXPECT_EQ(f.text_width("abc", 12), 0);
    float c[4] = {0, 0, 0, 1};
    EXPECT_EQ(f.render("abc", 12, c).width, 0);
    EXPECT_EQ(kit::find_font_file("../etc/passwd"), "");
    rg_test::ScopedEnv dir("RANGEGUARD_FONT_DIR", empty.path());
    rg_test::write_file(empty / "mine.ttf", "not a font");
    // Finding a file does not look at its content. This one is found by name and is refused only
    // when it is loaded.
    EXPECT_EQ(kit::find_font_file("mine.ttf"), (empty / "mine.ttf").string());
    EXPECT_FALSE(f.load(kit::find_font_file("mine.ttf")));
}

// Every kit's faces: numbered from 1 in the order they loaded, a face that does not load takes no
// number, measures and pixmaps those of the face itself at the size given, nothing for a number
// that names no face.
TEST(Text, ShelfNumbersTheFacesThatLoad) {
    const std::string regular = kit::find_font_file("arial.ttf"), bold = kit::find_font_file("arialbd.ttf");
    if (regular.empty() || bold.empty()) GTEST_SKIP() << "no Liberation or DejaVu font installed";
    rg_test::TempDir empty;
    rg_test::write_file(empty / "broken.ttf", "not a font");
    kit::FontShelf shelf;
    EXPECT_EQ(shelf.load("arial.ttf"), 1);
    {
        rg_test::ScopedEnv dir("RANGEGUARD_FONT_DIR", empty.path());
        // This file is found but is no font, while the next one does not exist. Both give 0, and
        // the bold face loaded afterwards still gets 2.
        EXPECT_EQ(shelf.load("broken.ttf"), 0);
        EXPECT_EQ(shelf.load("nothing.ttf"), 0);
    }
    EXPECT_EQ(shelf.load("arialbd.ttf"), 2);
    kit::FontFace r, b;
    ASSERT_TRUE(r.load(regular));
    ASSERT_TRUE(b.load(bold));
    const float ink[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    for (int points : {8, 12, 16}) {
        for (const char* text : {"UTC: 00:00:00", "Wavy AVA 45\xB0"}) {
            EXPECT_EQ(shelf.text_width(1, text, points), r.text_width(text, points)) << text << " " << points;
            EXPECT_EQ(shelf.text_width(2, text, points), b.text_width(text, points)) << text << " " << points;
            EXPECT_EQ(shelf.render(2, text, points, ink).rgba, b.render(text, points, ink).rgba) << text << " " << points;
        }
    }
    // Guards the comparisons above: if both faces measured alike, a shelf that ignored the number
    // could pass the width checks.
    EXPECT_NE(shelf.text_width(1, "Wavy", 16), shelf.text_width(2, "Wavy", 16));
    // 0 is what a failed load returns, -1 is negative, and 3 is one past the last face loaded.
    for (int face : {0, -1, 3}) {
        EXPECT_FALSE(shelf.has(face));
        EXPECT_EQ(shelf.text_width(face, "abc", 12), 0);
        EXPECT_TRUE(shelf.render(face, "abc", 12, ink).rgba.empty());
    }
    // The kit's measures go through its shelf: the em height, the face's width.
    kit::RecordingKit k;
    const int face = k.load_font("arialbd.ttf");
    // Each kit counts its own faces, so bold is 1 here although it is 2 on the separate shelf.
    ASSERT_EQ(face, 1);
    k.set_font_size(12);
    EXPECT_EQ(k.text_box(face, "Rangeguard").width, b.text_width("Rangeguard", 12));
    EXPECT_EQ(k.text_box(face, "Rangeguard").height, 16);
    EXPECT_EQ(k.text_box(2, "Rangeguard").width, 0);
    k.fonts_missing = true;
    EXPECT_EQ(k.load_font("arial.ttf"), 0);
}

TEST(Images, RoundTripInEveryFormat) {
    rg_test::TempDir dir;
    kit::Image img;
    // A row is 257 * 3 = 771 bytes, and BMP pads rows to a multiple of 4, here 772, so a mistake
    // in the padding would shift the rows.
    img.width = 257;  // odd width: 3-byte rows without padding
    img.height = 131;
    img.rgb.resize(std::size_t(img.width) * img.height * 3);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            auto* p = &img.rgb[(std::size_t(y) * img.width + x) * 3];
            // Both ramps wrap at 256: column 256 stores 0, and row 130 stores 260 - 256 = 4.
            p[0] = uint8_t(x);
            p[1] = uint8_t(y * 2);
            p[2] = y < 10 ? 255 : 0;  // a band at the bottom rows
        }
    for (std::string name : {"a.png", "a.bmp", "a.tga", "a.JPG"}) {
        SCOPED_TRACE(name);
        std::string path = (dir / name).string();
        ASSERT_TRUE(kit::save_image(path, img));
        kit::Image back;
        ASSERT_TRUE(kit::load_image(path, back));
        ASSERT_EQ(back.width, 257);
        ASSERT_EQ(back.height, 131);
        // JPEG is lossy, so its channels may differ by up to 12; the other formats must match
        // exactly. The capital extension also checks that case does not matter.
        int tol = name == "a.JPG" ? 12 : 0;
        // Two points lie in the blue band and two outside it, so an image read back upside down
        // would fail.
        for (auto [x, y] : {std::pair{0, 0}, {256, 130}, {100, 5}, {40, 60}}) {
            uint8_t a[3], b[3];
            ASSERT_TRUE(img.pixel(x, y, a));
            ASSERT_TRUE(back.pixel(x, y, b));
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(int(a[c]), int(b[c]), tol) << x << "," << y;
        }
    }
    std::string bmp = rg_test::read_file(dir / "a.bmp");
    // Reading back alone would not show which format was written; the signature does.
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    kit::Image none;
    EXPECT_FALSE(kit::load_image((dir / "missing.bmp").string(), none));
    // The image is still empty after the failed load, and an empty image is refused.
    EXPECT_FALSE(kit::save_image((dir / "empty.png").string(), none));
}

}  // namespace
