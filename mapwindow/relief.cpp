/*
 * Keeps the picture under the map up to date: either a map image read from disk (image1) or a
 * relief image computed from the terrain (image2). The chosen one goes to texture slot 1 through
 * registerTexture, which uploads it at once when a GL context is current or else leaves the slot
 * waiting. A map image that cannot be read or does not fit the terrain leads to shading, through
 * load_relief and copy_image_data. The same path, with GenMap set, also writes a generated map
 * file. The splash image in slot 2 and the screenshot are handled apart from this.
 */
#include "mapwindow/relief.hpp"
#include "foundation/platform/path_separators.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <span>

#include <GL/gl.h>

#include "foundation/messages.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/text.hpp"
#include "mapwindow/background.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/drawing.hpp"
#include "mapwindow/frame.hpp"
#include "mapwindow/image_convert.hpp"
#include "mapwindow/lifecycle.hpp"
#include "mapwindow/menu_marks.hpp"
#include "mapwindow/setters.hpp"
#include "shared/constants.hpp"
#include "shared/settings_records.hpp"
#include "terrain/relshade.hpp"

namespace mw {

namespace {

// The text with a path shown as it is in a message box (its slashes do not break lines).
std::string msg_path(const std::string& p) { return slash_safe(p); }

void warn_box(const std::string& text) { tinyfd_messageBox("Rangeguard", text, "ok", "warning", 1); }

void warn_message(const std::string& text) {
    const int32_t level = s_warning;
    error_message_rgd_c(text.c_str(), &level);
}

// "%s \nImage not loaded" with the file name as it is (console, box) or with its slashes kept as
// slashes by the message routine (safe).
std::string not_loaded_text(const MapWindow& w, const std::string& file, bool safe = false) {
    return (safe ? msg_path(file) : file) +
           (w.settings.LangFR ? " \nChargement de l'image impossible" : " \nImage not loaded");
}

// The Display menu's background marks: the map image's or the relief's.
void mark_background(const MapWindow& w, bool map_image, bool relief) {
    // Wind shading (mode 2) has no mark of its own here: callers then pass false twice, which
    // clears both entries.
    menu_check(w, kCondorMap, map_image);
    menu_check(w, kReliefShading, relief);
}

// The relief image made anew (background mode, shading, water); false when its pixels cannot be had.
bool make_relief(const MapWindow& w, kit::Image& image, const kit::Image& image0, int32_t ni, int32_t nj) {
    try {
        // Three bytes a pixel, white to begin with: 1000 x 800 gives 2,400,000 bytes. The factors
        // are widened before the product, which could pass the range of int32_t.
        image.rgb.assign(std::size_t(ni) * std::size_t(nj) * 3, uint8_t(255));
    } catch (const std::bad_alloc&) {
        // Emptied as a whole, so that an old width and height do not stand beside missing pixels.
        image = kit::Image{};
        console_free("copy_image_data: no memory for a relief image of " + std::to_string(ni) + " x " +
                     std::to_string(nj));
        return false;
    }
    image.width = ni;
    image.height = nj;
    // The water step works on the shaded pixels, so the shading has to come first.
    relshade(ni, nj, 3, std::span<uint8_t>(image.rgb));
    // The water step gets one width and height for both buffers, so the landscape map must match
    // the relief image exactly. Otherwise the map is still made, without water from it.
    if (w.background.GenMap && w.settings.Water) {
        if (image0.width == ni && image0.height == nj && image_ok(image0))
            water(ni, nj, 3, std::span<uint8_t>(image.rgb), 3, std::span<const uint8_t>(image0.rgb));
        else
            console_free("Water : no landscape map of " + std::to_string(ni) + " x " + std::to_string(nj) +
                         " pixels; the generated map has no water from it");
    }
    return true;
}

// The landscape map whose water a map-image run carries over: the map handed over with the terrain,
// else the map of the settings. Only read when a water colour was given and none is loaded.
void load_water_source(MapWindow& w) {
    Background& bg = w.background;
    // Nothing is read outside a map-image run, without a water colour, or when image1 already
    // holds a landscape map.
    if (!bg.GenMap || !w.settings.Water || image_ok(bg.image1)) return;
    // The first name that is not empty is taken: the store's, then mapfile, then mapf_00. When the
    // named file fails to load, the next name is not tried.
    std::string src = w.store.MapFile.empty() ? trimmed(rguard01.mapfile) : w.store.MapFile;
    if (src.empty()) src = trimmed(rguard01.mapf_00);
    if (src.empty()) {
        console_free("Water : no landscape map named");
        return;
    }
    if (!kit::load_image(src, bg.image1)) {
        console_free("Water : " + src + " not loaded");
        // Emptied so that make_relief finds no landscape map and goes on without its water.
        bg.image1 = kit::Image{};
    } else {
        console_free("Water : landscape map " + src + " " + std::to_string(bg.image1.width) + "x" +
                     std::to_string(bg.image1.height));
    }
}

// The generated map: the relief image as the Targa, then converted into the map file asked for.
bool write_generated_map(const MapWindow& w) {
    const kit::Image& relief = w.background.image2;
    const std::string out = trimmed(rguard01.new_mapfile);
    if (out.empty()) {
        console_free("No map file to generate");
        return false;
    }
    if (!image_ok(relief)) {
        console_free("No relief image: " + out + " not written");
        return false;
    }
    if (!kit::save_image(kMapTmp, relief)) {
        console_free(std::string(kMapTmp) + " not written");
        return false;
    }
    // Success needs both the converter's own yes and a written file of the relief image's size.
    const bool ok = call_nconvert_map(out) && image_has_size(out, relief.width, relief.height);
    std::error_code ec;
    if (!ok) std::filesystem::remove(kMapTmp, ec);  // no temporary left behind a failure
    console_free((ok ? "Map written: " : "Map not written: ") + out + " " + std::to_string(relief.width) + "x" +
                 std::to_string(relief.height));
    return ok;
}

// Reads the window's current frame into img (drawn afresh into the back buffer, as the pixels on
// the screen would not be readable everywhere).
bool read_window_pixels(const MapWindow& w, kit::Image& img) {
    if (!kit::has_current() || !w.layout.ThisWin) return false;
    // The read needs a current GL context. One round of events may set it; if that does not help,
    // the read is given up.
    if (!gl_ready()) kit::current().pump_events_busy();  // leaves the window's context current
    if (!gl_ready()) return false;
    const int iw = w.layout.windowInfo.width, ih = w.layout.windowInfo.height;
    if (iw <= 0 || ih <= 0) return false;
    // Drawn right before the read, so that the back buffer holds the present frame and not what an
    // earlier swap left there.
    drawWindowOne(w);
    img.width = iw;
    img.height = ih;
    img.rgb.assign(std::size_t(iw) * std::size_t(ih) * 3, 0);
    // Takes out an error recorded earlier, which the check after the read would otherwise count as
    // its own.
    glGetError();
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // Rows are packed without padding, as the buffer is sized. The default alignment of 4 would
    // stretch a row of 5 pixels from 15 bytes to 16 and write past the end. The surrounding push
    // and pop give the former setting back.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, iw, ih, GL_RGB, GL_UNSIGNED_BYTE, img.rgb.data());
    glPopClientAttrib();
    if (glGetError() != GL_NO_ERROR) {
        img = kit::Image{};
        return false;
    }
    return true;
}

// The background after a map image that cannot serve: relief (mode 1) or wind shading (mode 2),
// stored, shown in the menu and made; the failure counted.
void fall_back_to_shading(MapWindow& w, int mode) {
    Background& bg = w.background;
    bg.ReliefShading = mode;
    set_relsha(bg.ReliefShading);
    mark_background(w, false, bg.ReliefShading == 1);
    // load_relief runs with Computing at 1. The former value is put back instead of 0, since the
    // caller may already have had it set.
    const int was_computing = w.run.Computing;
    w.run.Computing = 1;
    load_relief(w);
    w.run.Computing = was_computing;
    // load_map reads this count to choose the mode of the next fallback, and change_map to refuse
    // the map image.
    ++bg.load_map_error;
}

void load_splash_file(MapWindow& w, bool box) {
    Background& bg = w.background;
    // Set before the load, so that load_splash_once does not try a missing file again.
    bg.splash_tried = true;
    const std::string file = splash_file(w.layout.AppPath, w.settings.LangFR != 0);
    console_free("Splash screen : " + file);
    bg.splash_image = kit::Image{};
    // The slot still points at the image just emptied, so it is cleared with it.
    if (w.cache.tex[2].img == &bg.splash_image) w.cache.tex[2] = {};
    if (!kit::load_image(file, bg.splash_image) || !image_ok(bg.splash_image)) {
        bg.splash_image = kit::Image{};
        bg.SplImg = 0;
        const std::string text = not_loaded_text(w, file);
        console_free(text);
        if (box) warn_box(text);
        return;
    }
    bg.SplImg = 1;
    registerTexture(w, bg.splash_image, 2);
}

}  // namespace

// The slot keeps the address of the image, not a copy: the image has to stay in place while the
// slot points to it. That holds for image1, image2 and splash_image, which live in the background
// record.
bool registerTexture(MapWindow& w, const kit::Image& image, int textureId) {
    if (textureId < 1 || textureId > 2 || !image_ok(image)) return false;
    TexState& t = w.cache.tex[std::size_t(textureId)];
    t.img = &image;
    // Marked as not uploaded first, so that the return without a GL context leaves the slot
    // waiting for a later frame.
    t.uploaded = false;
    if (textureId == 1) {
        Background& bg = w.background;
        // Told apart by address: 1 for image1, 2 for image2, 3 for an image held elsewhere.
        bg.bg_source = &image == &bg.image1 ? 1 : &image == &bg.image2 ? 2 : 3;
        invalidate_map_panel(w);   // the kept map panel shows the old background
    }
    if (!gl_ready()) return false;
    t.uploaded = upload_texture(image, textureId);
    return t.uploaded;
}

int background_texture(const MapWindow& w) { return w.background.bg_source; }

std::string splash_file(const std::string& app_path, bool french) {
    return program_data_file(app_path, french ? "Splash_FR.bmp" : "Splash_EN.bmp");
}

void load_splash(MapWindow& w) { load_splash_file(w, true); }

void load_splash_once(MapWindow& w) {
    // Before the first splash frame: a failure goes to the console only.
    if (!w.background.splash_tried) load_splash_file(w, false);
}

// Gets the size and place of the working window, then either reuses the pixels held or makes new
// ones. The fields ending in _0 describe the pixels held, their namesakes what is wanted now.
bool copy_image_data(MapWindow& w, kit::Image& image, const kit::Image& image0) {
    Background& bg = w.background;
    int32_t ni = 0, nj = 0;
    float xo = 0, yo = 0, xd = 0, yd = 0;
    relshade_param(ni, nj, xo, yo, xd, yd);
    bg.X_Ori = xo;
    bg.Y_Ori = yo;
    bg.X_Dim = xd;
    bg.Y_Dim = yd;
    console_free("copy_image_data " + std::to_string(ni) + " " + std::to_string(nj) + " " +
                 std::to_string(bg.ReliefShading) + " " + std::to_string(bg.ReliefShading_0));
    if (ni <= 0 || nj <= 0) {
        console_free("copy_image_data: no terrain window, no relief image");
        return false;
    }
    // Size, origin and extent must be unchanged for a reuse. The floats are compared exactly: a
    // tiny difference merely costs a new image.
    if (image.width == ni && image.height == nj && image_ok(image) && xo == bg.X_Ori_0 && yo == bg.Y_Ori_0 &&
        xd == bg.X_Dim_0 && yd == bg.Y_Dim_0) {
        // Same window but another mode: the shading is written over the existing pixels. With the
        // mode unchanged too, the image goes straight to the texture.
        if (bg.ReliefShading != bg.ReliefShading_0) {
            w.input.ndeg_sel = 0;
            relshade(ni, nj, 3, std::span<uint8_t>(image.rgb));
            bg.ReliefShading_0 = bg.ReliefShading;
        }
        registerTexture(w, image, 1);
        return true;
    }
    // The old image goes first, so that its memory is released before the new one is allocated.
    image = kit::Image{};
    if (!make_relief(w, image, image0, ni, nj)) return false;
    // Noted after success alone; a failed attempt must not pass for the picture of this window.
    bg.X_Ori_0 = xo;
    bg.Y_Ori_0 = yo;
    bg.X_Dim_0 = xd;
    bg.Y_Dim_0 = yd;
    bg.ReliefShading_0 = bg.ReliefShading;
    registerTexture(w, image, 1);
    return true;
}

// Serves a waiting map-image run as well. GenMap has to stay set until copy_image_data is done,
// since the water step asks for it, and is cleared after one attempt whether or not the file was
// written.
void load_relief(MapWindow& w) {
    Background& bg = w.background;
    console_free("load_relief " + std::to_string(bg.GenMap));
    load_water_source(w);
    const bool made = copy_image_data(w, bg.image2, bg.image1);
    if (bg.GenMap) {
        bg.map_written = made && write_generated_map(w);
        bg.GenMap = 0;
    }
    bg.ShadingDone = made ? 1 : 0;
}

bool make_map_image(MapWindow& w) {
    // Cleared first, so that the result returned cannot come from an earlier run.
    w.background.map_written = false;
    w.background.GenMap = 1;
    load_relief(w);
    return w.background.map_written;
}

void set_genmap(MapWindow& w) { w.background.GenMap = 1; }

// The file is read into a local image, which moves into image1 once its size equals the terrain's
// scn_wid x scn_hei. An unreadable file and one of another size both end in shading and return 0,
// so the caller has no fallback to arrange.
int load_map(MapWindow& w, const std::string& ThisMap) {
    Background& bg = w.background;
    console_free("load_map " + ThisMap);
    bg.image1 = kit::Image{};
    // A slot already uploaded is left alone, as the texture has its own copy of the pixels.
    if (w.cache.tex[1].img == &bg.image1 && !w.cache.tex[1].uploaded) {  // an upload still waiting for its image
        w.cache.tex[1] = {};
        bg.bg_source = 0;
    }
    kit::Image img;
    const bool loaded = !ThisMap.empty() && kit::load_image(ThisMap, img);
    if (loaded && img.width == w.store.scn_wid && img.height == w.store.scn_hei) {
        bg.image1 = std::move(img);
        if (gl_ready()) {
            GLint max_size = 0;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
            console_free("GL_MAX_TEXTURE_SIZE " + std::to_string(max_size));
        }
        registerTexture(w, bg.image1, 1);
        // change_map passes CurMapFile itself as ThisMap, so the name must not be altered before
        // this point.
        w.store.CurMapFile = cut(ThisMap, 255);
        return 1;
    }
    if (loaded) {
        char buf[1200];
        std::snprintf(buf, sizeof buf,
                      w.settings.LangFR ? "La taille de la carte %s \n(%dx%d)\nne correspond pas au fichier %s\n(%dx%d)"
                                        : "%s : map size \n(%dx%d)\ndoesn't match terrain file : %s \n(%dx%d)",
                      msg_path(ThisMap).c_str(), img.width, img.height, msg_path(w.store.TrnFile).c_str(),
                      int(w.store.scn_wid), int(w.store.scn_hei));
        warn_message(buf);
        // A map that does not fit the terrain would lie wrongly under the flight: relief shading instead.
        fall_back_to_shading(w, 1);
        return 0;
    }
    const std::string text = not_loaded_text(w, ThisMap);
    console_free(text);
    warn_box(text);
    // With the count at 0, the first failure gives relief shading (1); from a count of 1 on it is
    // wind shading (2).
    fall_back_to_shading(w, bg.load_map_error == 0 ? 1 : 2);
    warn_message(not_loaded_text(w, ThisMap, true));
    return 0;
}

void get_Condor_map(MapWindow& w) {
    if (w.store.DEM) return;
    const std::string start = with_trailing_separator(w.store.TrnPath);
    auto pick = tinyfd_openFileDialog(
        w.settings.LangFR ? "Rangeguard : Changer la carte courante" : "Rangeguard: Change current map", start,
        {"*.bmp"}, "", false);
    if (!pick || pick->empty()) return;
    w.store.CurMapFile = cut(*pick, 255);
    // A new choice starts the count afresh: should it fail, load_map falls back to relief shading
    // and not to wind shading.
    w.background.load_map_error = 0;
    // After a 0 nothing is left to do here: load_map has already stored the shading mode and set
    // the menu marks.
    if (load_map(w, w.store.CurMapFile)) {
        redisplay(w);
        w.background.ReliefShading = 0;
        w.background.ShadingDone = 0;
        set_relsha(0);
        mark_background(w, true, false);
    }
}

// Expects the new mode in ReliefShading. Mode 0 loads the current map image again; the other modes
// make the relief image.
void change_map(MapWindow& w) {
    Background& bg = w.background;
    set_relsha(bg.ReliefShading);
    if (bg.ReliefShading == 0) {
        // After a failed load the map image is not tried again until the count is back at 0, as
        // get_Condor_map sets it.
        if (bg.load_map_error != 0) return;
        mark_background(w, true, false);
        if (!w.store.CurMapFile.empty()) load_map(w, w.store.CurMapFile);
        redisplay(w);
        return;
    }
    mark_background(w, false, bg.ReliefShading == 1);
    bg.ShadingDone = 0;
    const int was_computing = w.run.Computing;
    w.run.Computing = 1;
    load_relief(w);
    w.run.Computing = was_computing;
    redisplay(w);
}

// Goes through a temporary file: the frame's pixels are saved as kShotTmp, and call_nconvert turns
// that into the file chosen. A cancelled dialog returns 0, just like a failure.
int make_screenshot(MapWindow& w) {
    Background& bg = w.background;
    auto name = tinyfd_saveFileDialog(w.settings.LangFR ? "Rangeguard : Capture d'ecran" : "Rangeguard : Screenshot",
                                      "", {"*.jpg", "*.png"}, "JPEG or PNG images");
    if (!name || name->empty()) return 0;
    bg.SCRSHTfile = *name;
    bg.ScreenShot = kit::Image{};
    redisplay(w);
    redisplay(w);
    if (!read_window_pixels(w, bg.ScreenShot)) return 0;
    if (!kit::save_image(kShotTmp, bg.ScreenShot)) return 0;
    if (!call_nconvert(bg.SCRSHTfile)) {
        std::error_code ec;
        std::filesystem::remove(kShotTmp, ec);
        return 0;
    }
    // The converter's yes is not enough for a 1: the written file must also have the frame's pixel
    // size.
    const bool ok = image_has_size(bg.SCRSHTfile, bg.ScreenShot.width, bg.ScreenShot.height);
    console_free((ok ? "Screenshot " : "Screenshot not written ") + bg.SCRSHTfile);
    return ok ? 1 : 0;
}

}  // namespace mw
