// Test-side writer of the simulator's airport files (.apt): 72-byte little-endian records, written
// field by field from the record layout, with room for values the format does not allow (a bad
// name length, non-finite positions, raw runway-direction integers, a cut last record).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace rg_test {

struct AptFixtureRecord {
    int8_t name_len = 0;           // byte 0, written as given
    std::string name_bytes;        // bytes 1..35, NUL-filled (longer texts cut at 35)
    float lat = 0.0f;              // degrees north
    float lon = 0.0f;              // degrees east
    float elev = 0.0f;             // m
    int32_t rwdir = 0;             // raw: degrees or 100000 + hundredths
    int32_t rwlen = 0;             // m
    int32_t rwwidth = 0;           // m
    int32_t surface = 0;           // 1 hard, else grass
    float freq = 0.0f;
    uint8_t flags[3] = {0, 0, 0};  // bytes 68..70; byte 71 is 0

    // A well-formed airport: the name length is the name's, the direction written as a code.
    static AptFixtureRecord airport(const std::string& name, float lat, float lon, float elev, double rwdir_deg,
                                    int32_t rwlen, int32_t surface, float freq = 123.5f);
};

// The bytes of the records, followed by `tail` extra bytes of an incomplete record.
std::string apt_bytes(const std::vector<AptFixtureRecord>& recs, std::size_t tail = 0);
void write_apt_fixture(const std::filesystem::path& p, const std::vector<AptFixtureRecord>& recs,
                       std::size_t tail = 0);

}  // namespace rg_test
