#include "mapwindow/image_convert.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <vector>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace mw {

ImageFormat screenshot_format(const std::string& name) {
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos) return ImageFormat::Jpeg;
    std::string ext = name.substr(dot + 1, 6);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return ext == "PNG" ? ImageFormat::Png : ImageFormat::Jpeg;
}

bool image_has_size(const std::string& path, int width, int height) {
    int w = 0, h = 0, n = 0;
    if (!stbi_info(path.c_str(), &w, &h, &n)) return false;
    return w == width && h == height;
}

bool convert_image(const std::string& src, const std::string& out, ImageFormat fmt) {
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(src.c_str(), &w, &h, &n, 3);
    if (!data) return false;
    int ok = 0;
    const char* o = out.c_str();
    switch (fmt) {
        case ImageFormat::Png: ok = stbi_write_png(o, w, h, 3, data, w * 3); break;
        case ImageFormat::Jpeg: ok = stbi_write_jpg(o, w, h, 3, data, 92); break;
        case ImageFormat::Bmp: ok = stbi_write_bmp(o, w, h, 3, data); break;
        case ImageFormat::Tga: ok = stbi_write_tga(o, w, h, 3, data); break;
    }
    stbi_image_free(data);
    if (!ok || !image_has_size(out, w, h)) return false;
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
