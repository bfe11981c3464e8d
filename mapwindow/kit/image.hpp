// Images in memory and on disk (stb): BMP/TGA/PNG/JPEG reading with the image's own size kept,
// TGA/PNG/JPEG/BMP writing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// 3 bytes per pixel (RGB), bottom row first (the order of glReadPixels and glTexImage2D).
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Pixel at column x, row y counted from the bottom; false outside.
    bool pixel(int x, int y, uint8_t out[3]) const;
};

// The largest image read: sides up to 32768 pixels, 2^28 pixels in all (768 MB of RGB).
inline constexpr int kMaxImageSide = 32768;
inline constexpr int64_t kMaxImagePixels = int64_t(1) << 28;

// Reads an image file (BMP, TGA, PNG, JPEG); false when it cannot be read or is larger than the
// limits above.
bool load_image(const std::string& path, Image& img);
// Writes the image; the format follows the name's ending: ".png", ".jpg"/".jpeg" (quality 92),
// ".bmp", anything else Targa. False on failure.
bool save_image(const std::string& path, const Image& img);
// Writes an image of width x height RGB pixels, top row first, in the format of the extension `ext`
// (".png", ".jpg", ".bmp", else TGA), whole through the program's writer. False when not written.
bool write_image_bytes_as(const std::string& path, const std::string& ext, int width, int height,
                          const uint8_t* top_first);

}  // namespace kit
