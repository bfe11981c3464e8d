// The GL calls every kit on a display makes alike: the current context, a text's pixmap drawn at the
// raster position, and the frame in the back buffer written to an image file.
#pragma once

#include <string>
#include <string_view>

#include "mapwindow/kit/font.hpp"

namespace kit {

// The GL context current on this thread (an identity, for what is kept per context); nullptr
// when none is (GLX on Linux, WGL on Windows).
void* current_gl_context();

// Blended in, its baseline at the current raster position, which it leaves where it was.
void draw_pixmap(const Pixmap& pm);
// A text of the shelf's face drawn so, in the current colour: every display kit's draw_text.
void draw_text_at_raster(FontShelf& fonts, int face, std::string_view text, int points);
// The back buffer's width x height pixels written to `path` (under another name first, so whoever
// waits for the file finds it whole); told on the console as "Screenshot PATH WxH" or
// "Screenshot failed PATH WxH".
bool save_back_buffer(const std::string& path, int width, int height);

}  // namespace kit
