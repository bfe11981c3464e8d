// What the file calls of both systems share, written over their own calls (files_posix.cpp,
// files_windows.cpp).
#include "foundation/platform/files.hpp"

#include <cerrno>
#include <cstddef>

bool write_all_descriptor(int fd, const void* buf, std::size_t n) {
    const char* p = static_cast<const char*>(buf);
    std::size_t done = 0;
    while (done < n) {
        const long long k = write_descriptor(fd, p + done, n - done);
        if (k < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (k == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(k);
    }
    return true;
}
