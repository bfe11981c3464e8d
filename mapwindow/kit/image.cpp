#include "mapwindow/kit/image.hpp"
#include "foundation/platform/path_separators.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "foundation/atomic_write.hpp"
#include "foundation/file_read.hpp"

namespace kit {

namespace {

// stb's writer hands the encoded bytes over piece by piece: they are gathered, then written whole.
extern "C" void gather(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), std::size_t(size));
}

std::string lower_ending(const std::string& path) {
    const std::size_t dot = path_extension_dot(path);
    if (dot == std::string::npos) return {};
    std::string e = path.substr(dot);
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return e;
}
}  // namespace

bool Image::pixel(int x, int y, uint8_t out[3]) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    std::memcpy(out, &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3], 3);
    return true;
}

bool load_image(const std::string& path, Image& img) {
    // Only a regular file is read, through the program's file layer: a FIFO named as a map image
    // would hold the window.
    int err = 0;
    std::string why;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(fopen_input(path, FileUse::map_image, err, why), &std::fclose);
    if (!f) return false;
    int w = 0, h = 0, n = 0;
    // A header that announces an image no landscape has is refused before any pixel is allocated.
    if (!stbi_info_from_file(f.get(), &w, &h, &n) || w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide ||
        int64_t(w) * int64_t(h) > kMaxImagePixels)
        return false;
    unsigned char* data = stbi_load_from_file(f.get(), &w, &h, &n, 3);
    if (!data) return false;
    img.width = w;
    img.height = h;
    img.rgb.resize(std::size_t(w) * std::size_t(h) * 3);
    std::size_t row = std::size_t(w) * 3;
    for (int y = 0; y < h; ++y)  // stb gives the top row first
        std::memcpy(&img.rgb[std::size_t(h - 1 - y) * row], data + std::size_t(y) * row, row);
    stbi_image_free(data);
    return true;
}

bool save_image(const std::string& path, const Image& img) {
    if (img.width <= 0 || img.height <= 0 || img.rgb.size() < std::size_t(img.width) * std::size_t(img.height) * 3)
        return false;
    std::size_t row = std::size_t(img.width) * 3;
    std::vector<uint8_t> top(img.rgb.size());
    for (int y = 0; y < img.height; ++y)
        std::memcpy(&top[std::size_t(y) * row], &img.rgb[std::size_t(img.height - 1 - y) * row], row);
    return write_image_bytes_as(path, lower_ending(path), img.width, img.height, top.data());
}

bool write_image_bytes_as(const std::string& path, const std::string& e, int width, int height,
                          const uint8_t* top_first) {
    std::string bytes;
    int ok = 0;
    if (e == ".png")
        ok = stbi_write_png_to_func(gather, &bytes, width, height, 3, top_first, width * 3);
    else if (e == ".jpg" || e == ".jpeg")
        ok = stbi_write_jpg_to_func(gather, &bytes, width, height, 3, top_first, 92);
    else if (e == ".bmp")
        ok = stbi_write_bmp_to_func(gather, &bytes, width, height, 3, top_first);
    else
        ok = stbi_write_tga_to_func(gather, &bytes, width, height, 3, top_first);
    // Written whole through the program's writer: never through a link, never over a file the run reads.
    std::string why;
    return ok != 0 && write_file_atomic(path, bytes, why, LinkPolicy::replace, WriteAs{FileUse::map_image, {}}) == 0;
}

}  // namespace kit
