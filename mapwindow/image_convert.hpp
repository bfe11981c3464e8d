// Conversion of the window's Targa images into the formats the user asked for, in the program
// (no external converter, no command line): screenshots to PNG or JPEG, generated maps to BMP.
#pragma once

#include <string>

namespace mw {

enum class ImageFormat { Png, Jpeg, Bmp, Tga };

// Format of a screenshot from its name: "png" in any case after the last dot gives PNG, anything
// else (other endings, no dot) JPEG.
ImageFormat screenshot_format(const std::string& name);

// Temporary Targa files, in the current folder.
inline const char* const kShotTmp = "TMP_TMP_TMP.TGA";
inline const char* const kMapTmp = "TMP_MAP.TGA";

// Reads src (any format stb reads), writes it to out in the format, reads out back; only when out
// holds an image of src's size is src removed and true returned. An existing out is replaced.
bool convert_image(const std::string& src, const std::string& out, ImageFormat fmt);

// The screenshot's Targa into the named file (PNG or JPEG by the name).
bool call_nconvert(const std::string& out_name);
// The generated map's Targa into the map image (BMP).
bool call_nconvert_map(const std::string& new_mapfile);

// True when the file reads back as an image of width x height pixels.
bool image_has_size(const std::string& path, int width, int height);

}  // namespace mw
