/*
 * Reads and writes the landscape's airport records and moves them to and from the program's
 * 1-based waypoint arrays. Both readers go through for_each_record, which loads the file whole,
 * cuts it into 72-byte records, decodes each and hands it to the reader's lambda; a false from the
 * lambda ends the pass. read_apt filters and converts the values for use as waypoints, while
 * read_apt_raw keeps them nearly as stored, in the form write_apt takes. The smallest array limits
 * how many entries are read.
 */
#include "tasks/read_apt.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/atomic_write.hpp"
#include "foundation/file_read.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "shared/constants.hpp"
#include "shared/text_field.hpp"

namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Gives a failure a positive status even when the C library left errno at 0, since 0 in ios means
// success.
int32_t errno_status() { return errno > 0 ? errno : 1; }

// One record as stored.
struct AptRecord {
    int32_t name_len = 0;
    std::string name;  // the significant bytes
    // Set by decode for a length outside 0..35; for_each_record reports it and still hands the
    // record on.
    bool name_len_bad = false;
    float lat = 0.0f, lon = 0.0f, elev = 0.0f;
    int32_t rwd = 0, rwl = 0, rww = 0, surface = 0;
    float frq = 0.0f;
    int8_t fl[3] = {0, 0, 0};
};

// Builds the value byte by byte, so neither the host's byte order nor the alignment of p matters:
// bytes A0 86 01 00 give 160 + 134 * 256 + 1 * 65536 = 100000. The casts come before the shifts
// because a byte of 128 or more, shifted by 24 as a signed int, would reach the sign bit.
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t le_int(const unsigned char* p) {
    const uint32_t u = le32(p);
    int32_t v;
    std::memcpy(&v, &u, 4);
    return v;
}
// memcpy takes the same four bytes as a float without breaking the aliasing rules; it relies on a
// 32-bit float.
float le_float(const unsigned char* p) {
    const uint32_t u = le32(p);
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}
void put32(unsigned char* p, uint32_t u) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(u >> (8 * i));
}
void put_int(unsigned char* p, int32_t v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    put32(p, u);
}
void put_float(unsigned char* p, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    put32(p, u);
}

// b must hold a full record, since the offsets are fixed and no length is checked here. Byte 71 is
// not looked at.
AptRecord decode(const unsigned char* b) {
    AptRecord r;
    r.name_len = static_cast<int8_t>(b[0]);
    const char* nm = reinterpret_cast<const char*>(b + 1);
    if (r.name_len >= 0 && r.name_len <= apt_name_max) {
        r.name.assign(nm, std::size_t(r.name_len));
    } else {
        // No such length in the format: the name is what the field holds up to its first NUL.
        r.name_len_bad = true;
        // Bounded to 35 bytes because a field without a NUL would otherwise run on into the
        // latitude at offset 36.
        r.name.assign(nm, strnlen(nm, std::size_t(apt_name_max)));
    }
    r.lat = le_float(b + 36);
    r.lon = le_float(b + 40);
    r.elev = le_float(b + 44);
    r.rwd = le_int(b + 48);
    r.rwl = le_int(b + 52);
    r.rww = le_int(b + 56);
    r.surface = le_int(b + 60);
    r.frq = le_float(b + 64);
    for (int i = 0; i < 3; ++i) r.fl[i] = static_cast<int8_t>(b[68 + i]);
    return r;
}

// A real for the log: f2b under "(F16.6)", or its name when it is not finite.
std::string real_text(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    std::string b;
    int32_t lb = 0;
    f2b(v, b, "(F16.6)", lb);
    return b;
}

std::string int_text(int32_t v) {
    std::string b;
    int32_t lb = 0;
    i2b(v, b, lb);
    return b;
}

// 512 MiB, about 7.45 million records.
constexpr std::size_t kMaxAptBytes = std::size_t{512} << 20;  // far beyond any real airport file

// Highest index usable from 1. An array that is not allocated, or that starts above 1, counts as
// 0, so the reader takes no entry instead of writing outside it.
template <class A>
int32_t room(const A& a) {
    return a.allocated() && a.lbound() <= 1 ? std::max(0, a.ubound()) : 0;
}

// Reads the records of fnam one by one and hands each to take(record); take returns false
// to stop. Logs what the format cannot hold (bad name length, incomplete last record) when qlog.
// ios: 0 at the end of the file, else the positive status of the failed open or read.
template <class Take>
void for_each_record(std::string_view fnam, bool qlog, int32_t& ios, Take take) {
    const std::string path = trimmed(fnam);
    // A regular file of a real airport file's size at most: never a FIFO or a device.
    std::string data, why;
    const int rs = read_regular_file(path, data, kMaxAptBytes, why, FileUse::airports);
    // A status that comes with some data is not a failed open: the records that arrived are still
    // delivered, and the status goes to ios when they run out.
    if (rs != 0 && data.empty()) {
        ios = rs;
        if (qlog) log_message_f(slash_safe(path) + " cannot be opened: " + why);
        else console_free(path + " cannot be opened: " + why);
        return;
    }
    ios = 0;
    unsigned char buf[apt_record_size];
    std::size_t at = 0;
    for (int32_t k = 1;; ++k) {
        // at never passes data.size(), so the subtraction cannot wrap. A file of 150 bytes gives
        // two records, then n = 6 and the message about an incomplete one; 144 bytes end with n =
        // 0 and no message.
        const std::size_t n = std::min(sizeof buf, data.size() - at);
        std::memcpy(buf, data.data() + at, n);
        at += n;
        if (n < sizeof buf) {
            if (rs != 0) {
                ios = rs;
            } else if (n > 0) {
                const std::string msg = slash_safe(path) + ": incomplete last record of " + std::to_string(n) +
                                        " bytes ignored (the file length is not a multiple of 72)";
                if (qlog) log_message_f(msg);
                else console_free(msg);
            }
            return;
        }
        AptRecord r = decode(buf);
        if (r.name_len_bad) {
            const std::string msg = slash_safe(path) + ": record " + std::to_string(k) + ": invalid name length " +
                                    std::to_string(r.name_len) + " - name taken up to its first NUL: " + slash_safe(r.name);
            if (qlog) log_message_f(msg);
            else console_free(msg);
        }
        // Stopping here leaves ios at 0.
        if (!take(r)) return;
    }
}

}  // namespace

// The two ranges do not overlap, so the value alone tells which form was stored: 270 gives 270.0,
// 127050 gives (127050 - 100000) * 0.01 = 270.5, and 400 gives -999.
float apt_runway_direction(int32_t raw) {
    if (raw >= 0 && raw <= apt_rwd_plain_max) return static_cast<float>(raw);
    if (raw >= apt_rwd_code_min && raw <= apt_rwd_code_max)
        return static_cast<float>(static_cast<double>(raw - apt_rwd_code_min) * 0.01);
    return -999.0f;
}

void read_apt(std::string_view fnam, int32_t maxapt, WpTextArray& wp_name, WpRealArray& lat, WpRealArray& lon,
              WpIntArray& elev, WpIntArray& sty, WpRealArray& rwd, WpRealArray& rwl, WpRealArray& frq,
              int32_t& nb_apt, int32_t& ios) {
    nb_apt = 0;
    int32_t cap = maxapt;
    for (int32_t r : {room(wp_name), room(lat), room(lon), room(elev), room(sty), room(rwd), room(rwl), room(frq)})
        cap = std::min(cap, r);

    for_each_record(fnam, true, ios, [&](const AptRecord& r) {
        console_free(r.name + " " + std::to_string(r.lat) + " " + std::to_string(r.lon) + " " +
                     std::to_string(r.elev));
        // The finite test is needed because a NaN compares false with everything and would pass
        // the range test. The extra 0.01 degree lets through values rounded slightly past the
        // pole.
        if (!std::isfinite(r.lat) || std::fabs(r.lat) > 90.01f) {
            log_message_f(slash_safe(r.name) + ": invalid latitude: " + real_text(r.lat) + " - SKIPPED");
            return true;
        }
        if (!std::isfinite(r.lon) || std::fabs(r.lon) > 180.01f) {
            log_message_f(slash_safe(r.name) + ": invalid longitude: " + real_text(r.lon) + " - SKIPPED");
            return true;
        }
        // Tested after the position checks and before the count goes up, so skipped records use no
        // entry and nb_apt stays a valid index.
        if (nb_apt >= cap) {
            log_message_f("Max number of waypoints reached " + int_text(cap));
            return false;
        }
        float dir = apt_runway_direction(r.rwd);
        // Only the direction is dropped; the airport stays in the list with -999.
        if (dir < -998.0f) log_message_f(slash_safe(r.name) + ": invalid runway direction: " + int_text(r.rwd) + " - ignored");
        else dir = static_cast<float>(nint(dir));
        ++nb_apt;
        set_text(wp_name(nb_apt), utf8_name(r.name), std::size_t(namlen));
        lat(nb_apt) = r.lat;
        lon(nb_apt) = r.lon;
        elev(nb_apt) = nint(r.elev);
        sty(nb_apt) = r.surface == 1 ? 5 : 2;
        rwd(nb_apt) = dir;
        rwl(nb_apt) = static_cast<float>(r.rwl);
        frq(nb_apt) = r.frq;
        return true;
    });
}

void read_apt_raw(std::string_view fnam, int32_t maxapt, WpTextArray& wp_name, WpRealArray& lat, WpRealArray& lon,
                  WpRealArray& elev, WpIntArray& sty, WpRealArray& rwd, WpIntArray& rwl, WpIntArray& rww,
                  WpRealArray& frq, WpByteArray& fl1, WpByteArray& fl2, WpByteArray& fl3, int32_t& nb_apt,
                  int32_t& ios) {
    nb_apt = 0;
    int32_t cap = maxapt;
    for (int32_t r : {room(wp_name), room(lat), room(lon), room(elev), room(sty), room(rwd), room(rwl), room(rww),
                      room(frq), room(fl1), room(fl2), room(fl3)})
        cap = std::min(cap, r);

    // With qlog false the messages go to the console and not to the log. No record is skipped, so
    // entry i is record i of the file, up to the capacity.
    for_each_record(fnam, false, ios, [&](const AptRecord& r) {
        if (nb_apt >= cap) {
            console_free("Max number of waypoints reached " + std::to_string(cap));
            return false;
        }
        ++nb_apt;
        set_text(wp_name(nb_apt), r.name, std::size_t(namlen));
        lat(nb_apt) = r.lat;
        lon(nb_apt) = r.lon;
        elev(nb_apt) = r.elev;
        sty(nb_apt) = r.surface;
        rwd(nb_apt) = apt_runway_direction(r.rwd);
        rwl(nb_apt) = r.rwl;
        rww(nb_apt) = r.rww;
        frq(nb_apt) = r.frq;
        fl1(nb_apt) = r.fl[0];
        fl2(nb_apt) = r.fl[1];
        fl3(nb_apt) = r.fl[2];
        return true;
    });
}

void write_apt(std::string_view fnam, const WpTextArray& wp_name, const WpRealArray& lat, const WpRealArray& lon,
               const WpRealArray& elev, const WpIntArray& sty, const WpRealArray& rwd, const WpIntArray& rwl,
               const WpIntArray& rww, const WpRealArray& frq, const WpByteArray& fl1, const WpByteArray& fl2,
               const WpByteArray& fl3, int32_t nb_apt, int32_t& ios) {
    const std::string path = trimmed(fnam);
    int err = 0;
    std::string why;
    FilePtr f(fopen_output(path, StreamStart::fresh, WriteAs{FileUse::airports, {}}, err, why), &std::fclose);
    if (!f) {
        // errno_status reads errno, which may have changed since the open failed, so the saved
        // code is put back first.
        errno = err;
        ios = errno_status();
        console_free(path + " cannot be opened: " + why);
        return;
    }
    ios = 0;
    for (int32_t i = 1; i <= nb_apt; ++i) {
        // Cleared for each record, so the bytes after a short name and byte 71 are 0 and nothing
        // of the previous name stays.
        unsigned char b[apt_record_size] = {};
        const std::string_view name = trim_trailing_blanks(wp_name(i));
        const std::size_t nl = std::min<std::size_t>(name.size(), apt_name_max);
        b[0] = static_cast<unsigned char>(nl);
        std::memcpy(b + 1, name.data(), nl);
        put_float(b + 36, lat(i));
        put_float(b + 40, lon(i));
        put_float(b + 44, elev(i));
        // A direction outside 0..365 degrees (-999: none) is written as a value that is neither
        // degrees nor a code, so it reads back as no direction.
        const float dir = rwd(i);
        const bool has_dir = dir >= 0.0f && dir <= static_cast<float>(apt_rwd_plain_max);
        // 270.5 is stored as 100000 + 27050 = 127050; the upper limit 365 gives 136500, the
        // highest code the reader accepts. A plain 270 read by read_apt_raw is thus written as
        // 127000, the same direction.
        put_int(b + 48, has_dir ? apt_rwd_code_min + nint(100.0f * dir) : apt_rwd_no_direction);
        put_int(b + 52, rwl(i));
        put_int(b + 56, rww(i));
        put_int(b + 60, sty(i));
        put_float(b + 64, frq(i));
        b[68] = static_cast<unsigned char>(fl1(i));
        b[69] = static_cast<unsigned char>(fl2(i));
        b[70] = static_cast<unsigned char>(fl3(i));
        console_free(std::to_string(nl) + " " + std::string(name.substr(0, nl)));
        // Cleared so that a short write that sets no errno gives status 1 and not the code of an
        // earlier call.
        errno = 0;
        if (std::fwrite(b, 1, sizeof b, f.get()) != sizeof b) {
            ios = errno_status();
            return;
        }
    }
    // Records may still sit in the stream's buffer, and the result of the fclose run by FilePtr is
    // lost, so a late write error has to be caught here.
    if (std::fflush(f.get()) != 0) ios = errno_status();
}
