/*
 * Converts an image by decoding it into memory, writing it in the wanted format and reading the
 * header of the result back. The source is deleted only after that check, so a failed conversion
 * leaves it in place for another attempt.
 */
#include "mapwindow/image_convert.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include <stb/stb_image.h>

#include "foundation/file_read.hpp"
#include "mapwindow/kit/image.hpp"

namespace mw {

ImageFormat screenshot_format(const std::string& name) {
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos) return ImageFormat::Jpeg;
    // A dot at the very end gives an empty ending and so JPEG. Six characters are enough to tell
    // "png" from longer endings such as "pngx".
    std::string ext = name.substr(dot + 1, 6);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return ext == "PNG" ? ImageFormat::Png : ImageFormat::Jpeg;
}

// An image file opened through the program's file layer.
std::unique_ptr<std::FILE, int (*)(std::FILE*)> open_image(const std::string& path) {
    int err = 0;
    std::string why;
    return {fopen_input(path, FileUse::map_image, err, why), &std::fclose};
}

bool image_has_size(const std::string& path, int width, int height) {
    int w = 0, h = 0, n = 0;
    const auto f = open_image(path);
    if (!f || !stbi_info_from_file(f.get(), &w, &h, &n)) return false;
    return w == width && h == height;
}

bool convert_image(const std::string& src, const std::string& out, ImageFormat fmt) {
    int w = 0, h = 0, n = 0;
    unsigned char* data = nullptr;
    // Three channels are forced, so grey or transparent sources also arrive as RGB. The file is
    // closed when this statement ends, before the source is removed.
    if (const auto f = open_image(src)) data = stbi_load_from_file(f.get(), &w, &h, &n, 3);
    if (!data) return false;
    const char* ext = fmt == ImageFormat::Png ? ".png" : fmt == ImageFormat::Jpeg ? ".jpg" : fmt == ImageFormat::Bmp ? ".bmp" : ".tga";
    // The format is the one asked for, whatever the name's extension.
    const bool ok = kit::write_image_bytes_as(out, ext, w, h, data);
    stbi_image_free(data);
    if (!ok || !image_has_size(out, w, h)) return false;
    // With an error code the removal does not throw, and a temporary that cannot be deleted still
    // counts as success.
    std::error_code ec;
    std::filesystem::remove(src, ec);   // the temporary is not needed once the image is there
    return true;
}

bool call_nconvert(const std::string& out_name) {
    return convert_image(kShotTmp, out_name, screenshot_format(out_name));
}

bool call_nconvert_map(const std::string& new_mapfile) {
    return convert_image(kMapTmp, new_mapfile, ImageFormat::Bmp);
}

}  // namespace mw
