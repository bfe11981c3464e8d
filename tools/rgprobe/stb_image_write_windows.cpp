// stb's image writer compiled into the probe built for Windows (Linux links Debian's libstb). File
// names are UTF-8, as everywhere in the program: the writer opens them through their UTF-16 form.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8
#include <stb/stb_image_write.h>
