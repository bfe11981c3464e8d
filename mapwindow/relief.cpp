#include "mapwindow/relief.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <new>
#include <span>

#include <GL/gl.h>
#include <GL/glu.h>

#include "foundation/messages.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/text.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/image_convert.hpp"
#include "mapwindow/kit/kit.hpp"
#include "mapwindow/map_layers.hpp"
#include "mapwindow/menus.hpp"
#include "mapwindow/setters.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/window_state.hpp"
#include "shared/constants.hpp"
#include "shared/settings_records.hpp"
#include "terrain/relshade.hpp"

namespace mw {

namespace {

// What each texture name was last given, so that an upload asked for before the GL context existed
// is made at the first frame that draws the texture.
struct TexState {
    const kit::Image* img = nullptr;
    bool uploaded = false;
};
std::array<TexState, 3> g_tex;
int g_bg_source = 0;  // texture 1: 0 nothing, 1 map image, 2 relief image, 3 another image
bool g_map_written = false;

bool gl_ready() { return glGetString(GL_VERSION) != nullptr; }

void redisplay() {
    if (kit::has_current() && ThisWin) kit::current().post_redisplay(ThisWin);
}

void set_display_check(int entry, bool on) {
    if (kit::has_current() && submenu2) kit::current().set_check(submenu2, entry, on);
}

bool image_ok(const kit::Image& img) {
    return img.width > 0 && img.height > 0 &&
           img.rgb.size() >= std::size_t(img.width) * std::size_t(img.height) * 3;
}

void report_gl_errors(const char* where) {
    for (int n = 0; n < 8; ++n) {
        GLenum e = glGetError();
        if (e == GL_NO_ERROR) return;
        console_free(std::string("OpenGL error ") + std::to_string(int(e)) + " in " + where);
    }
}

bool upload(const kit::Image& img, int id) {
    glGetError();  // errors of earlier drawing are not ours
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, GLuint(id));
    if (max_size > 0 && (img.width > max_size || img.height > max_size)) {
        // Larger than the driver takes: a scaled copy is uploaded, the image keeps its own size.
        const int w = std::min(img.width, int(max_size)), h = std::min(img.height, int(max_size));
        std::vector<uint8_t> small(std::size_t(w) * std::size_t(h) * 3);
        gluScaleImage(GL_RGB, img.width, img.height, GL_UNSIGNED_BYTE, img.rgb.data(), w, h, GL_UNSIGNED_BYTE,
                      small.data());
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, small.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, img.width, img.height, 0, GL_RGB, GL_UNSIGNED_BYTE, img.rgb.data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopClientAttrib();
    GLenum e = glGetError();
    if (e != GL_NO_ERROR) {
        console_free("OpenGL error " + std::to_string(int(e)) + " in registerTexture " + std::to_string(id));
        report_gl_errors("registerTexture");
        return false;
    }
    return true;
}

// The text with a path shown as it is in a message box (its slashes do not break lines).
std::string msg_path(const std::string& p) { return slash_safe(p); }

void warn_box(const std::string& text) { tinyfd_messageBox("Rangeguard", text, "ok", "warning", 1); }

void warn_message(const std::string& text) {
    const int32_t level = s_warning;
    error_message_rgd_c(text.c_str(), &level);
}

// "%s \nImage not loaded" with the file name as it is (console, box) or with its slashes kept as
// slashes by the message routine (safe).
std::string not_loaded_text(const std::string& file, bool safe = false) {
    return (safe ? msg_path(file) : file) + (LangFR ? " \nChargement de l'image impossible" : " \nImage not loaded");
}

// The relief image made anew (background mode, shading, water); false when its pixels cannot be had.
bool make_relief(kit::Image& image, const kit::Image& image0, int32_t ni, int32_t nj) {
    try {
        image.rgb.assign(std::size_t(ni) * std::size_t(nj) * 3, uint8_t(255));
    } catch (const std::bad_alloc&) {
        image = kit::Image{};
        console_free("copy_image_data: no memory for a relief image of " + std::to_string(ni) + " x " +
                     std::to_string(nj));
        return false;
    }
    image.width = ni;
    image.height = nj;
    relshade(ni, nj, 3, std::span<uint8_t>(image.rgb));
    if (GenMap && Water) {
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
void load_water_source() {
    if (!GenMap || !Water || image_ok(image1)) return;
    std::string src = MapFile.empty() ? trimmed(rguard01.mapfile) : MapFile;
    if (src.empty()) src = trimmed(rguard01.mapf_00);
    if (src.empty()) {
        console_free("Water : no landscape map named");
        return;
    }
    if (!kit::load_image(src, image1)) {
        console_free("Water : " + src + " not loaded");
        image1 = kit::Image{};
    } else {
        console_free("Water : landscape map " + src + " " + std::to_string(image1.width) + "x" +
                     std::to_string(image1.height));
    }
}

// The generated map: the relief image as the Targa, then converted into the map file asked for.
bool write_generated_map() {
    const std::string out = trimmed(rguard01.new_mapfile);
    if (out.empty()) {
        console_free("No map file to generate");
        return false;
    }
    if (!image_ok(image2)) {
        console_free("No relief image: " + out + " not written");
        return false;
    }
    if (!kit::save_image(kMapTmp, image2)) {
        console_free(std::string(kMapTmp) + " not written");
        return false;
    }
    const bool ok = call_nconvert_map(out) && image_has_size(out, image2.width, image2.height);
    std::error_code ec;
    if (!ok) std::filesystem::remove(kMapTmp, ec);  // no temporary left behind a failure
    console_free((ok ? "Map written: " : "Map not written: ") + out + " " + std::to_string(image2.width) + "x" +
                 std::to_string(image2.height));
    return ok;
}

// Reads the window's current frame into img (drawn afresh into the back buffer, as the pixels on
// the screen would not be readable everywhere).
bool read_window_pixels(kit::Image& img) {
    if (!kit::has_current() || !ThisWin) return false;
    if (!gl_ready()) kit::current().pump_events_busy();  // leaves the window's context current
    if (!gl_ready()) return false;
    const int w = windowInfo.width, h = windowInfo.height;
    if (w <= 0 || h <= 0) return false;
    drawWindowOne();
    img.width = w;
    img.height = h;
    img.rgb.assign(std::size_t(w) * std::size_t(h) * 3, 0);
    glGetError();
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, img.rgb.data());
    glPopClientAttrib();
    if (glGetError() != GL_NO_ERROR) {
        img = kit::Image{};
        return false;
    }
    return true;
}

void ensure_uploaded(int id) {
    TexState& t = g_tex[std::size_t(id)];
    if (t.img && !t.uploaded && gl_ready() && image_ok(*t.img)) t.uploaded = upload(*t.img, id);
}

}  // namespace

bool registerTexture(const kit::Image& image, int textureId) {
    if (textureId < 1 || textureId > 2 || !image_ok(image)) return false;
    TexState& t = g_tex[std::size_t(textureId)];
    t.img = &image;
    t.uploaded = false;
    if (textureId == 1) {
        g_bg_source = &image == &image1 ? 1 : &image == &image2 ? 2 : 3;
        invalidate_map_panel();   // the kept map panel shows the old background
    }
    if (!gl_ready()) return false;
    t.uploaded = upload(image, textureId);
    return t.uploaded;
}

int background_texture() { return g_bg_source; }

std::string splash_file(const std::string& app_path, bool french) {
    return program_data_file(app_path, french ? "Splash_FR.bmp" : "Splash_EN.bmp");
}

namespace {
bool g_splash_tried = false;

void load_splash_file(bool box) {
    g_splash_tried = true;
    const std::string file = splash_file(AppPath, LangFR != 0);
    console_free("Splash screen : " + file);
    splash_image = kit::Image{};
    if (g_tex[2].img == &splash_image) g_tex[2] = {};
    if (!kit::load_image(file, splash_image) || !image_ok(splash_image)) {
        splash_image = kit::Image{};
        SplImg = 0;
        const std::string text = not_loaded_text(file);
        console_free(text);
        if (box) warn_box(text);
        return;
    }
    SplImg = 1;
    registerTexture(splash_image, 2);
}
}  // namespace

void load_splash() { load_splash_file(true); }

void load_splash_once() {
    // A paint is no place for a modal box: a failure here goes to the console only.
    if (!g_splash_tried) load_splash_file(false);
}

void reset_images() {
    image1 = image2 = splash_image = ScreenShot = kit::Image{};
    g_tex = {};
    g_bg_source = 0;
    g_map_written = false;
    g_splash_tried = false;
}

void take_background_options(const OptionSlots& f) {
    ReliefShading = f[9] >= 0 && f[9] <= 2 ? f[9] : 1;
    DefaultMap = ReliefShading != 0 ? 1 : 0;
    Water = f[12] ? 1 : 0;
}

bool background_quad(float ex, float ey, float ew, float eh, float vx1, float vx2, float vy1, float vy2,
                     BackgroundQuad& q) {
    if (!(ew > 0.0f) || !(eh > 0.0f)) return false;
    q.x1 = std::max(ex, std::min(vx1, vx2));
    q.x2 = std::min(ex + ew, std::max(vx1, vx2));
    q.y1 = std::max(ey, std::min(vy1, vy2));
    q.y2 = std::min(ey + eh, std::max(vy1, vy2));
    if (!(q.x2 > q.x1) || !(q.y2 > q.y1)) return false;
    q.s1 = (q.x1 - ex) / ew;
    q.s2 = (q.x2 - ex) / ew;
    q.t1 = (q.y1 - ey) / eh;
    q.t2 = (q.y2 - ey) / eh;
    return true;
}

void draw_terrain_image() {
    float ex = 0, ey = 0, ew = 0, eh = 0;
    if (g_bg_source == 2) {
        if (!ShadingDone) return;
        ex = X_Ori_0;
        ey = Y_Ori_0;
        ew = X_Dim_0;
        eh = Y_Dim_0;
    } else if (g_bg_source == 1) {
        ew = mapx;
        eh = mapy;
    } else {
        return;
    }
    BackgroundQuad q;
    if (!background_quad(ex, ey, ew, eh, xwMmin, xwMmax, ywMmin, ywMmax, q)) return;
    ensure_uploaded(1);
    if (!g_tex[1].uploaded) return;
    glDisable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBegin(GL_QUADS);
    glTexCoord2f(q.s1, q.t1);
    glVertex2f(q.x1, q.y1);
    glTexCoord2f(q.s2, q.t1);
    glVertex2f(q.x2, q.y1);
    glTexCoord2f(q.s2, q.t2);
    glVertex2f(q.x2, q.y2);
    glTexCoord2f(q.s1, q.t2);
    glVertex2f(q.x1, q.y2);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

// Texture 2 made ready for the splash frame (a load asked for before the GL context existed).
bool splash_texture_ready() {
    ensure_uploaded(2);
    return g_tex[2].uploaded;
}

bool copy_image_data(kit::Image& image, const kit::Image& image0) {
    int32_t ni = 0, nj = 0;
    float xo = 0, yo = 0, xd = 0, yd = 0;
    relshade_param(ni, nj, xo, yo, xd, yd);
    X_Ori = xo;
    Y_Ori = yo;
    X_Dim = xd;
    Y_Dim = yd;
    console_free("copy_image_data " + std::to_string(ni) + " " + std::to_string(nj) + " " + std::to_string(ReliefShading) +
                 " " + std::to_string(ReliefShading_0));
    if (ni <= 0 || nj <= 0) {
        console_free("copy_image_data: no terrain window, no relief image");
        return false;
    }
    if (image.width == ni && image.height == nj && image_ok(image) && xo == X_Ori_0 && yo == Y_Ori_0 &&
        xd == X_Dim_0 && yd == Y_Dim_0) {
        if (ReliefShading != ReliefShading_0) {
            ndeg_sel = 0;
            relshade(ni, nj, 3, std::span<uint8_t>(image.rgb));
            ReliefShading_0 = ReliefShading;
        }
        registerTexture(image, 1);
        return true;
    }
    image = kit::Image{};
    if (!make_relief(image, image0, ni, nj)) return false;
    X_Ori_0 = xo;
    Y_Ori_0 = yo;
    X_Dim_0 = xd;
    Y_Dim_0 = yd;
    ReliefShading_0 = ReliefShading;
    registerTexture(image, 1);
    return true;
}

void load_relief() {
    console_free("load_relief " + std::to_string(GenMap));
    load_water_source();
    const bool made = copy_image_data(image2, image1);
    if (GenMap) {
        g_map_written = made && write_generated_map();
        GenMap = 0;
    }
    ShadingDone = made ? 1 : 0;
}

bool make_map_image() {
    g_map_written = false;
    GenMap = 1;
    load_relief();
    return g_map_written;
}

void set_genmap() { GenMap = 1; }

namespace {
// The background after a map image that cannot serve: relief (mode 1) or wind shading (mode 2), stored,
// shown in the menu and made; the failure counted.
void fall_back_to_shading(int mode) {
    ReliefShading = mode;
    set_relsha(ReliefShading);
    set_display_check(kReliefShading, ReliefShading == 1);
    set_display_check(kCondorMap, false);
    const int was_computing = Computing;
    Computing = 1;
    load_relief();
    Computing = was_computing;
    ++load_map_error;
}
}  // namespace

int load_map(const std::string& ThisMap) {
    console_free("load_map " + ThisMap);
    image1 = kit::Image{};
    if (g_tex[1].img == &image1 && !g_tex[1].uploaded) {  // an upload still waiting for its image
        g_tex[1] = {};
        g_bg_source = 0;
    }
    kit::Image img;
    const bool loaded = !ThisMap.empty() && kit::load_image(ThisMap, img);
    if (loaded && img.width == scn_wid && img.height == scn_hei) {
        image1 = std::move(img);
        if (gl_ready()) {
            GLint max_size = 0;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
            console_free("GL_MAX_TEXTURE_SIZE " + std::to_string(max_size));
        }
        registerTexture(image1, 1);
        CurMapFile = cut(ThisMap, 255);
        return 1;
    }
    if (loaded) {
        char buf[1200];
        std::snprintf(buf, sizeof buf,
                      LangFR ? "La taille de la carte %s \n(%dx%d)\nne correspond pas au fichier %s\n(%dx%d)"
                             : "%s : map size \n(%dx%d)\ndoesn't match terrain file : %s \n(%dx%d)",
                      msg_path(ThisMap).c_str(), img.width, img.height, msg_path(TrnFile).c_str(), int(scn_wid),
                      int(scn_hei));
        warn_message(buf);
        // A map that does not fit the terrain would lie wrongly under the flight: relief shading instead.
        fall_back_to_shading(1);
        return 0;
    }
    const std::string text = not_loaded_text(ThisMap);
    console_free(text);
    warn_box(text);
    fall_back_to_shading(load_map_error == 0 ? 1 : 2);
    warn_message(not_loaded_text(ThisMap, true));
    return 0;
}

void get_Condor_map() {
    if (DEM) return;
    std::string start = TrnPath;
    if (!start.empty() && start.back() != '/') start += '/';
    auto pick = tinyfd_openFileDialog(LangFR ? "Rangeguard : Changer la carte courante" : "Rangeguard: Change current map",
                                      start, {"*.bmp"}, "", false);
    if (!pick || pick->empty()) return;
    CurMapFile = cut(*pick, 255);
    load_map_error = 0;
    if (load_map(CurMapFile)) {
        redisplay();
        ReliefShading = 0;
        ShadingDone = 0;
        set_relsha(0);
        set_display_check(kCondorMap, true);
        set_display_check(kReliefShading, false);
    }
}

void change_map() {
    set_relsha(ReliefShading);
    if (ReliefShading == 0) {
        if (load_map_error != 0) return;
        set_display_check(kCondorMap, true);
        set_display_check(kReliefShading, false);
        if (!CurMapFile.empty()) load_map(CurMapFile);
        redisplay();
        return;
    }
    set_display_check(kReliefShading, ReliefShading == 1);
    set_display_check(kCondorMap, false);
    ShadingDone = 0;
    const int was_computing = Computing;
    Computing = 1;
    load_relief();
    Computing = was_computing;
    redisplay();
}

int make_screenshot() {
    auto name = tinyfd_saveFileDialog(LangFR ? "Rangeguard : Capture d'ecran" : "Rangeguard : Screenshot", "",
                                      {"*.jpg", "*.png"}, "JPEG or PNG images");
    if (!name || name->empty()) return 0;
    SCRSHTfile = *name;
    ScreenShot = kit::Image{};
    redisplay();
    redisplay();
    if (!read_window_pixels(ScreenShot)) return 0;
    if (!kit::save_image(kShotTmp, ScreenShot)) return 0;
    if (!call_nconvert(SCRSHTfile)) {
        std::error_code ec;
        std::filesystem::remove(kShotTmp, ec);
        return 0;
    }
    const bool ok = image_has_size(SCRSHTfile, ScreenShot.width, ScreenShot.height);
    console_free((ok ? "Screenshot " : "Screenshot not written ") + SCRSHTfile);
    return ok ? 1 : 0;
}

}  // namespace mw
