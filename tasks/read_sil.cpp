/*
 * Loads a silhouette drawing from a text file into the caller's arrays: a scale factor on the
 * first line, then x y points under fuselage, wing and tailplane headers. Once the points are in,
 * the ends of the wing and tailplane outlines are matched to fuselage points, and the coordinates
 * are then multiplied by the scale. A file that can't be read, or has no scale, leaves the three
 * counts and the join indices at 0. Array elements beyond a count keep what the caller had there.
 */
#include "tasks/read_sil.hpp"

#include <cmath>
#include <sstream>

#include "foundation/file_read.hpp"
#include "foundation/paths.hpp"
#include "foundation/text.hpp"

namespace {
// The whole word must be a finite number: "1.5m" stops at position 3 of 4 and fails, and "nan"
// fails too. v may have been overwritten even when the result is false.
bool read_number(std::istringstream& is, float& v) {
    std::string w;
    if (!(is >> w)) return false;
    try {
        std::size_t pos = 0;
        v = std::stof(w, &pos);
        return pos == w.size() && std::isfinite(v);
    } catch (...) {
        return false;
    }
}
}  // namespace

void read_sil_file(const std::string& path, SilArray& xfu, SilArray& yfu, SilArray& xwi, SilArray& ywi,
                   SilArray& xta, SilArray& yta, int32_t& nfu, int32_t& nwi, int32_t& nta,
                   std::array<int32_t, 4>& njo) {
    nfu = nwi = nta = 0;
    njo.fill(0);
    std::string why, bytes;
    if (read_regular_file(path, bytes, kMaxTextFileBytes, why, FileUse::program_data) != 0) return;
    std::istringstream f(std::move(bytes));
    std::string line;
    if (!std::getline(f, line)) return;
    // A byte-order mark would stick to the scale's digits and make std::stof throw.
    if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    float scale = 0;
    {
        std::string first = line;
        for (char& c : first)
            if (c == ',') c = ' ';
        std::istringstream is(first);
        if (!read_number(is, scale)) {
            console_free("silhouette: no scale factor on the first line of " + path);
            return;
        }
    }
    console_free("silhouette scale " + std::to_string(scale));
    int part = 0;  // 1 fuselage, 2 wing, 3 tailplane
    int skipped = 0;
    while (std::getline(f, line)) {
        // The cut comes before the trim, so the headers below compare equal despite trailing
        // blanks or the carriage return that getline leaves.
        if (line.size() > 80) line.resize(80);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (line == "[fuselage]") { part = 1; continue; }
        if (line == "[wing]") { part = 2; continue; }
        if (line == "[tailplane]") { part = 3; continue; }
        if (part == 0) continue;
        for (char& c : line)
            if (c == ',') c = ' ';
        std::istringstream is(line);
        float x = 0, y = 0;
        if (!read_number(is, x) || !read_number(is, y)) {
            // Blank lines, and those holding only commas, are passed over without being counted.
            if (line.find_first_not_of(" \t") != std::string::npos) ++skipped;
            continue;
        }
        SilArray& xs = part == 1 ? xfu : part == 2 ? xwi : xta;
        SilArray& ys = part == 1 ? yfu : part == 2 ? ywi : yta;
        int32_t& n = part == 1 ? nfu : part == 2 ? nwi : nta;
        if (n >= int32_t(xs.size())) {
            ++skipped;
            continue;
        }
        xs[std::size_t(n)] = x;
        ys[std::size_t(n)] = y;
        ++n;
    }
    if (skipped) console_free("silhouette: " + std::to_string(skipped) + " line(s) skipped in " + path);
    // Tolerance is 0.05 % of the y distance between the first and last fuselage points: 0 and 200
    // give 0.1.
    float eps = nfu > 0 ? std::fabs(yfu[std::size_t(nfu - 1)] - yfu[0]) * 0.0005f : 0.0f;
    auto on = [&](float px, float py, int j) {
        return std::fabs(px - xfu[std::size_t(j)]) <= eps && std::fabs(py - yfu[std::size_t(j)]) <= eps;
    };
    // The last matching fuselage point wins. An index of 0 means either the first point or no
    // match.
    for (int j = 0; j < nfu; ++j) {
        if (nwi > 0 && on(xwi[0], ywi[0], j)) njo[0] = j;
        if (nwi > 0 && on(xwi[std::size_t(nwi - 1)], ywi[std::size_t(nwi - 1)], j)) njo[1] = j;
        if (nta > 0 && on(xta[0], yta[0], j)) njo[2] = j;
        if (nta > 0 && on(xta[std::size_t(nta - 1)], yta[std::size_t(nta - 1)], j)) njo[3] = j;
    }
    for (int j = 0; j < nfu; ++j) { xfu[std::size_t(j)] *= scale; yfu[std::size_t(j)] *= scale; }
    for (int j = 0; j < nwi; ++j) { xwi[std::size_t(j)] *= scale; ywi[std::size_t(j)] *= scale; }
    for (int j = 0; j < nta; ++j) { xta[std::size_t(j)] *= scale; yta[std::size_t(j)] *= scale; }
    console_free("SIL " + std::to_string(nfu) + " " + std::to_string(nwi) + " " + std::to_string(nta) + " " +
                 std::to_string(njo[0]) + " " + std::to_string(njo[1]) + " " + std::to_string(njo[2]) + " " +
                 std::to_string(njo[3]));
}

void read_sil(SilArray& xfu, SilArray& yfu, SilArray& xwi, SilArray& ywi, SilArray& xta, SilArray& yta,
              int32_t& nfu, int32_t& nwi, int32_t& nta, std::array<int32_t, 4>& njo) {
    std::string name = "silhouette.txt";
    locate_file(name, true);
    read_sil_file(name, xfu, yfu, xwi, ywi, xta, yta, nfu, nwi, nta, njo);
}

