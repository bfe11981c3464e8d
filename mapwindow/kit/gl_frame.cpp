/*
 * Draws text pixmaps into the current GL context and saves its back buffer as an image. Each
 * drawing or reading function needs a context current on the calling thread, and a frame has to be
 * saved before the buffers are swapped, since the back buffer's content is undefined afterwards.
 */
#include "mapwindow/kit/gl_frame.hpp"
#include "foundation/platform/path_separators.hpp"

#include <filesystem>
#include <system_error>

#include <GL/gl.h>
#ifndef _WIN32
#include <GL/glx.h>
#endif

#include "foundation/text.hpp"
#include "mapwindow/kit/image.hpp"

namespace kit {

void* current_gl_context() {
#ifdef _WIN32
    return reinterpret_cast<void*>(wglGetCurrentContext());
#else
    return reinterpret_cast<void*>(glXGetCurrentContext());
#endif
}

void draw_pixmap(const Pixmap& pm) {
    if (pm.width <= 0 || pm.height <= 0) return;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // Texturing and depth testing also apply to glDrawPixels, so either could tint or hide the
    // text.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    // An empty bitmap shifts the raster position by whole pixels without drawing; unlike
    // glRasterPos, it applies no matrices and cannot make the position invalid.
    glBitmap(0, 0, 0, 0, 0, float(-pm.descent), nullptr);
    glDrawPixels(pm.width, pm.height, GL_RGBA, GL_UNSIGNED_BYTE, pm.rgba.data());
    glBitmap(0, 0, 0, 0, 0, float(pm.descent), nullptr);
    glPopClientAttrib();
    glPopAttrib();
}

void draw_text_at_raster(FontShelf& fonts, int face, std::string_view text, int points) {
    if (!fonts.has(face) || text.empty()) return;
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    draw_pixmap(fonts.render(face, text, points, colour));
}

bool save_back_buffer(const std::string& path, int width, int height) {
    Image img;
    img.width = width;
    img.height = height;
    img.rgb.resize(std::size_t(img.width) * std::size_t(img.height) * 3);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // RGB rows are packed tightly: at width 5 a row has 15 bytes, and the default alignment of 4
    // would pad it to 16 and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, img.width, img.height, GL_RGB, GL_UNSIGNED_BYTE, img.rgb.data());
    glPopClientAttrib();
    // The name with ".part" before its ending, in the folder and spelling the caller gave.
    const std::size_t folder_end = path_folder_length(path);
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot <= folder_end) dot = path.size();
    // The ending stays last because save_image picks the format by it: "shot.png" becomes
    // "shot.part.png", and "shot" becomes "shot.part".
    const std::string part = path.substr(0, dot) + ".part" + path.substr(dot);
    std::error_code ec;
    bool ok = save_image(part, img);
    if (ok) {
        std::filesystem::rename(part, path, ec);
        ok = !ec;
    }
    // A failed save or rename leaves no partial file behind; ok is already settled, so reusing ec
    // does not change the result.
    if (!ok) std::filesystem::remove(part, ec);
    console_free(std::string(ok ? "Screenshot " : "Screenshot failed ") + path + " " + std::to_string(img.width) +
                 "x" + std::to_string(img.height));
    return ok;
}

}  // namespace kit
