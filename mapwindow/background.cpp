/*
 * Draws the bottom layer of the map as one textured quad and moves the window's images into OpenGL
 * texture names. Both draw_terrain_image and splash_texture_ready go through ensure_uploaded
 * first, which uploads a waiting image and records the result in the window's cache, so later
 * frames reuse the texture. For the map, background_quad cuts the image's rectangle to the view
 * before anything is uploaded or drawn.
 */
#include "mapwindow/background.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glext.h>  // GL_CLAMP_TO_EDGE (OpenGL 1.2) where gl.h stops at 1.1 (Windows)

#include "foundation/text.hpp"

namespace mw {

namespace {

void report_gl_errors(const char* where) {
    // glGetError hands out one recorded error per call; the limit of 8 ends the loop even if the
    // driver goes on reporting.
    for (int n = 0; n < 8; ++n) {
        GLenum e = glGetError();
        if (e == GL_NO_ERROR) return;
        console_free(std::string("OpenGL error ") + std::to_string(int(e)) + " in " + where);
    }
}

// The upload of texture id made now when it waited for the GL context.
void ensure_uploaded(const MapWindow& w, int id) {
    TexState& t = w.cache.tex[std::size_t(id)];
    // A failed upload leaves the flag false, so the next frame that wants the texture tries again.
    if (t.img && !t.uploaded && gl_ready() && image_ok(*t.img)) t.uploaded = upload_texture(*t.img, id);
}

}  // namespace

bool image_ok(const kit::Image& img) {
    // The positive test comes first because a negative size would turn huge as size_t. The casts
    // precede the product, which could overflow int: 30000 x 30000 x 3 is 2.7 billion.
    return img.width > 0 && img.height > 0 &&
           img.rgb.size() >= std::size_t(img.width) * std::size_t(img.height) * 3;
}

bool gl_ready() { return glGetString(GL_VERSION) != nullptr; }

bool upload_texture(const kit::Image& img, int id) {
    glGetError();  // errors of earlier drawing are not ours
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // Rows are packed without padding: a row 5 pixels wide takes 15 bytes, where the default
    // alignment of 4 would step 16 and skew the image.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, GLuint(id));
    // Each side is limited on its own, so 10000 x 3000 under a limit of 8192 becomes 8192 x 3000.
    // The changed proportions don't show, since texture coordinates are fractions of the image.
    if (max_size > 0 && (img.width > max_size || img.height > max_size)) {
        // Larger than the driver takes: a scaled copy is uploaded, the image keeps its own size.
        const int sw = std::min(img.width, int(max_size)), sh = std::min(img.height, int(max_size));
        std::vector<uint8_t> small(std::size_t(sw) * std::size_t(sh) * 3);
        gluScaleImage(GL_RGB, img.width, img.height, GL_UNSIGNED_BYTE, img.rgb.data(), sw, sh, GL_UNSIGNED_BYTE,
                      small.data());
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, sw, sh, 0, GL_RGB, GL_UNSIGNED_BYTE, small.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, img.width, img.height, 0, GL_RGB, GL_UNSIGNED_BYTE, img.rgb.data());
    }
    // The default minifying filter expects mipmaps; none are supplied, so without this the texture
    // would be incomplete.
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

bool background_quad(float ex, float ey, float ew, float eh, float vx1, float vx2, float vy1, float vy2,
                     BackgroundQuad& q) {
    // Written as negated comparisons so that NaN is refused as well as zero and negative sizes.
    if (!(ew > 0.0f) || !(eh > 0.0f)) return false;
    // The view's limits may come in either order. With an image from 0 to 1000 and a view from 200
    // to 1400, x runs from 200 to 1000 and s from 0.2 to 1.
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

void draw_terrain_image(const MapWindow& w) {
    float ex = 0, ey = 0, ew = 0, eh = 0;
    if (w.background.bg_source == 2) {
        if (!w.background.ShadingDone) return;
        ex = w.background.X_Ori_0;
        ey = w.background.Y_Ori_0;
        ew = w.background.X_Dim_0;
        eh = w.background.Y_Dim_0;
    } else if (w.background.bg_source == 1) {
        ew = w.store.mapx;
        eh = w.store.mapy;
    } else {
        return;
    }
    BackgroundQuad q;
    if (!background_quad(ex, ey, ew, eh, w.view.xwMmin, w.view.xwMmax, w.view.ywMmin, w.view.ywMmax, q)) return;
    ensure_uploaded(w, 1);
    if (!w.cache.tex[1].uploaded) return;
    glDisable(GL_BLEND);
    // GL_MODULATE multiplies texels by the current colour, so white keeps the image's own colours.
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

bool splash_texture_ready(const MapWindow& w) {
    ensure_uploaded(w, 2);
    return w.cache.tex[2].uploaded;
}

}  // namespace mw
