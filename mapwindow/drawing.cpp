/*
 * Draws strokes and text with fixed-function OpenGL and keeps finished drawing for later frames in
 * two ways. Strokes are batched into few primitives and recorded in a display list, while a whole
 * panel is copied from the back buffer into a texture. Both are found again by a key over what
 * they depend on, and both are dropped when the GL context changes. A caller first sets a frame,
 * in world units or pixels, then draws; a panel image must be taken after the panel is drawn and
 * before the buffers are swapped.
 */
#include "mapwindow/drawing.hpp"

#include <algorithm>

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glext.h>  // GL_CLAMP_TO_EDGE (OpenGL 1.2) where gl.h stops at 1.1 (Windows)

#include "mapwindow/kit/gl_frame.hpp"

namespace mw {

// ---- strokes --------------------------------------------------------------------------------------

void draw_strokes(const std::vector<Stroke>& strokes) {
    for (const Stroke& s : strokes) {
        if (s.v.empty()) continue;
        if (s.smooth) {
            glEnable(GL_LINE_SMOOTH);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        if (s.stipple) {
            glEnable(GL_LINE_STIPPLE);
            glLineStipple(1, s.stipple);
        }
        // OpenGL rejects a width of 0 or less and would go on with the previous stroke's width, so
        // such a stroke gets 1. Width, stipple and the enables must be set before glBegin, since
        // only vertex data such as colours may change inside the pair.
        glLineWidth(s.width > 0 ? s.width : 1.0f);
        const GLenum mode = s.prim == Prim::LineLoop    ? GL_LINE_LOOP
                            : s.prim == Prim::Polygon   ? GL_POLYGON
                            : s.prim == Prim::Lines     ? GL_LINES
                            : s.prim == Prim::Triangles ? GL_TRIANGLES
                                                        : GL_LINE_STRIP;
        glBegin(mode);
        for (const Vertex& v : s.v) {
            glColor4f(v.color.r, v.color.g, v.color.b, v.color.a);
            glVertex2f(v.x, v.y);
        }
        glEnd();
        if (s.stipple) glDisable(GL_LINE_STIPPLE);
        if (s.smooth) {
            glDisable(GL_LINE_SMOOTH);
            glDisable(GL_BLEND);
        }
    }
    glLineWidth(1.0f);
}

std::vector<Stroke> batch_strokes(const std::vector<Stroke>& strokes) {
    std::vector<Stroke> out;
    auto as_batch = [](const Stroke& s) {
        Stroke b;
        b.width = s.width;
        b.stipple = s.stipple;
        b.smooth = s.smooth;
        const std::size_t n = s.v.size();
        switch (s.prim) {
            case Prim::Lines:
            case Prim::Triangles:
                b.prim = s.prim;
                b.v = s.v;
                // An incomplete last segment or triangle is cut off, because points of the next
                // joined stroke would otherwise complete it: 5 line points keep 4, and 7 triangle
                // points keep 6.
                if (s.prim == Prim::Lines) b.v.resize(n / 2 * 2);
                else b.v.resize(n / 3 * 3);
                break;
            case Prim::LineStrip:
            case Prim::LineLoop:
                b.prim = Prim::Lines;
                // Inner points are written twice, once as an end and once as a start, so a strip
                // of 4 points gives 3 segments with 6 vertices. The bound i + 1 < n also holds for
                // n = 0, where n - 1 would wrap around.
                for (std::size_t i = 0; i + 1 < n; ++i) {
                    b.v.push_back(s.v[i]);
                    b.v.push_back(s.v[i + 1]);
                }
                // The closing segment of a loop needs at least three points; with two it would
                // only lie on the first segment again.
                if (s.prim == Prim::LineLoop && n > 2) {
                    b.v.push_back(s.v[n - 1]);
                    b.v.push_back(s.v[0]);
                }
                break;
            case Prim::Polygon:   // as a fan from its first point
                b.prim = Prim::Triangles;
                // Five points give the triangles 0-1-2, 0-2-3 and 0-3-4. The fan fills the outline
                // correctly only when it is convex, which GL_POLYGON demands as well.
                for (std::size_t i = 1; i + 1 < n; ++i) {
                    b.v.push_back(s.v[0]);
                    b.v.push_back(s.v[i]);
                    b.v.push_back(s.v[i + 1]);
                }
                break;
        }
        return b;
    };
    for (const Stroke& s : strokes) {
        if (s.v.empty()) continue;
        // A dashed line keeps its own primitive: its pattern runs along the whole line.
        if (s.stipple && s.prim != Prim::Lines) {
            out.push_back(s);
            continue;
        }
        Stroke b = as_batch(s);
        // A single point, or a polygon of two, leaves nothing to draw and must not separate two
        // strokes that could be joined.
        if (b.v.empty()) continue;
        // Only the last batch is a candidate, since joining with an earlier one would change which
        // stroke is painted over which. Dashed separate segments may be joined because OpenGL
        // restarts the pattern at each segment of GL_LINES.
        if (!out.empty()) {
            Stroke& last = out.back();
            if (last.prim == b.prim && last.width == b.width && last.stipple == b.stipple && last.smooth == b.smooth &&
                (b.prim == Prim::Lines || b.prim == Prim::Triangles) && !(b.stipple && b.prim != Prim::Lines)) {
                last.v.insert(last.v.end(), b.v.begin(), b.v.end());
                continue;
            }
        }
        out.push_back(std::move(b));
    }
    return out;
}

void reset_gl_state() {
    glLineWidth(1.0f);
    glDisable(GL_LINE_STIPPLE);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

// ---- frames ---------------------------------------------------------------------------------------

void set2DMatrix(const MapWindow& w, Frame f) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    switch (f) {
        case Frame::Map: gluOrtho2D(w.view.xwMmin, w.view.xwMmax, w.view.ywMmin, w.view.ywMmax); break;
        case Frame::Barogram: gluOrtho2D(w.view.xwBmin, w.view.xwBmax, w.view.ywBmin, w.view.ywBmax); break;
        case Frame::Profile: gluOrtho2D(w.view.xwDmin, w.view.xwDmax, w.view.ywDmin, w.view.ywDmax); break;
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void set2DIdentity(const MapWindow& w, PixelFrame f) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Sizes are raised to at least 1 because a projection with equal bounds would divide by zero,
    // for instance while the window has no height.
    const int ww = std::max(1, w.layout.windowInfo.width), wh = std::max(1, w.layout.windowInfo.height);
    switch (f) {
        case PixelFrame::Map: gluOrtho2D(0, std::max(1, w.layout.MapWid), 0, std::max(1, w.layout.MapTop)); break;
        case PixelFrame::Barogram: gluOrtho2D(0, ww, 0, std::max(1, w.layout.baroheight)); break;
        case PixelFrame::Window: gluOrtho2D(0, ww, 0, wh); break;
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Unlike the set2D functions, which overwrite the current matrices, this saves them, so each call
// needs its pop_ortho. OpenGL guarantees only two entries on the projection stack, so these frames
// should not be nested.
void push_ortho(double left, double right, double bottom, double top) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(left, right, bottom, top, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void pop_ortho() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void push_map_pixels(const MapWindow& w) { push_ortho(0, std::max(1, w.layout.MapWid), 0, std::max(1, w.layout.MapTop)); }

std::array<float, 2> map_to_pixel(const MapWindow& w, float x, float y) {
    const View& v = w.view;
    // Written as a negation so that a NaN resolution is caught along with 0 and negative ones.
    // With xwMmin 1000 and resol 50, x = 3500 lies at pixel 50.
    if (!(v.resol > 0)) return {-1000.0f, -1000.0f};
    return {(x - v.xwMmin) / v.resol, (y - v.ywMmin) / v.resol};
}

bool pixel_in_panel(const MapWindow& w, float px, float py) {
    return px >= 0 && py >= 0 && px <= float(w.layout.MapWid) && py <= float(w.layout.MapTop);
}

// ---- text -----------------------------------------------------------------------------------------

namespace {
bool text_face_ok(int face) { return face > 0 && kit::has_current(); }
}  // namespace

kit::TextBox text_size(int face, int size, std::string_view text) {
    if (!text_face_ok(face)) return {80, 10};
    kit::Kit& k = kit::current();
    // The size stays set in the kit after measuring, and text_at, which sets none, draws with
    // whichever size was set last.
    k.set_font_size(size);
    return k.text_box(face, text);
}

void put_text(int face, int size, float x, float y, std::string_view text, const Rgba& c) {
    if (!text_face_ok(face) || text.empty()) return;
    kit::Kit& k = kit::current();
    k.set_font_size(size);
    // The colour must come before glRasterPos2f, which stores the current colour with the
    // position; a later change would not reach the text.
    glColor4f(c.r, c.g, c.b, c.a);
    glRasterPos2f(x, y);
    k.draw_text(face, text);
}

void text_at(int face, float x, float y, const std::string& s) {
    if (!kit::has_current() || !face) return;
    const float rx = std::max(x, 0.0f), ry = std::max(y, 0.0f);
    glRasterPos2f(rx, ry);
    // OpenGL drops bitmaps whose raster position was set outside the view, so the position is set
    // at the clamped point and then moved by an empty bitmap, which is not clipped. For x = -5 it
    // is set at 0 and moved by -5. The move counts in window pixels, hence the need for a pixel
    // frame.
    if (rx != x || ry != y) glBitmap(0, 0, 0, 0, x - rx, y - ry, nullptr);
    kit::current().draw_text(face, s);
}

// ---- kept between frames --------------------------------------------------------------------------

void draw_cached(ListCache& c, uint64_t key, const std::function<std::vector<Stroke>()>& build) {
    void* ctx = kit::current_gl_context();
    // The old list number means nothing in the new context, so it is forgotten here and not
    // deleted.
    if (c.ctx != ctx) c = ListCache{0, 0, false, ctx};
    if (c.id == 0) c.id = glGenLists(1);
    if (c.id == 0) {   // no list to be had: draw directly
        draw_strokes(batch_strokes(build()));
        return;
    }
    if (!c.valid || c.key != key) {
        // GL_COMPILE only records, so the glCallList below draws in the first frame as well as in
        // later ones. The builder runs while recording is on, so GL drawing calls it made would
        // end up in the list too.
        glNewList(c.id, GL_COMPILE);
        draw_strokes(batch_strokes(build()));
        glEndList();
        c.key = key;
        c.valid = true;
    }
    glCallList(c.id);
}

namespace {

bool npot_textures() {
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Judged by the first character of the version: "2.1" passes, "1.5" does not, and the panels
    // are then drawn anew each time.
    return v && v[0] >= '2' && v[0] <= '9';
}

void put_panel_back(const PanelCache& c) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, c.w, 0, c.h);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, c.tex);
    // GL_REPLACE shows the texels as they were copied; the default GL_MODULATE, set again
    // afterwards, would tint them with the current colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(0, 0);
    glTexCoord2f(1, 0); glVertex2f(float(c.w), 0);
    glTexCoord2f(1, 1); glVertex2f(float(c.w), float(c.h));
    glTexCoord2f(0, 1); glVertex2f(0, float(c.h));
    glEnd();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void keep_panel(PanelCache& c, const GLint vp[4], uint64_t key) {
    // Clears an error left by earlier calls, so that the check at the end does not blame this copy
    // for it.
    glGetError();
    // Texture names 1 and 2 are the background's and the splash image's, bound by number.
    for (int tries = 0; c.tex < 3 && tries < 4; ++tries) glGenTextures(1, &c.tex);
    // Names handed out stay reserved, so 1 and 2 can use up at most two tries and the third gives
    // 3 or more.
    if (c.tex < 3) c.tex = 0;
    if (c.tex == 0) return;
    glBindTexture(GL_TEXTURE_2D, c.tex);
    glReadBuffer(GL_BACK);
    // New storage is needed only for another size or after a failed copy; otherwise the pixels are
    // replaced in place.
    if (c.w != vp[2] || c.h != vp[3] || !c.valid) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, vp[0], vp[1], vp[2], vp[3], 0);
    } else {
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, vp[0], vp[1], vp[2], vp[3]);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    c.w = vp[2];
    c.h = vp[3];
    c.key = key;
    c.valid = glGetError() == GL_NO_ERROR;
}

// The slot's image when the context is the one it was made in, textures of any size can be had and
// the viewport is not empty; its viewport in vp.
PanelCache* panel_slot(const MapWindow& w, int slot, GLint vp[4]) {
    if (slot < 0 || slot >= int(w.cache.panels.size())) return nullptr;
    void* ctx = kit::current_gl_context();
    if (!ctx || !npot_textures()) return nullptr;
    PanelCache& c = w.cache.panels[std::size_t(slot)];
    if (c.ctx != ctx) c = PanelCache{ctx, 0, 0, false, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    if (vp[2] <= 0 || vp[3] <= 0) return nullptr;
    return &c;
}

}  // namespace

bool put_back_panel(const MapWindow& w, int slot, uint64_t key) {
    GLint vp[4] = {0, 0, 0, 0};
    PanelCache* c = panel_slot(w, slot, vp);
    // The generation is mixed into the key on both sides: an image kept under key 12 at generation
    // 0 is stored as 12, and at generation 1 the same key asks for 13 and misses.
    if (!c || !c->valid || c->key != (key ^ w.cache.panel_generation) || c->w != vp[2] || c->h != vp[3]) return false;
    put_panel_back(*c);
    reset_gl_state();
    return true;
}

void keep_panel_image(const MapWindow& w, int slot, uint64_t key) {
    GLint vp[4] = {0, 0, 0, 0};
    PanelCache* c = panel_slot(w, slot, vp);
    if (c) keep_panel(*c, vp, key ^ w.cache.panel_generation);
}

void invalidate_map_panel(const MapWindow& w) { ++w.cache.panel_generation; }

}  // namespace mw
