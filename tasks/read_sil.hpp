// The glider silhouette file (silhouette.txt): scale line, then [fuselage], [wing] and [tailplane]
// blocks of "x y" points.
#pragma once

#include <array>
#include <cstdint>
#include <string>

using SilArray = std::array<float, 10>;

// Reads silhouette.txt (the current folder first, then the program folder) into the outline
// arrays; counts 0 when there is no file. Junctions: the fuselage point (from 0) on which the wing's
// first and last and the tailplane's first and last points lie. Points beyond the tenth of a part
// and lines that are not two numbers are skipped; a first line without a number leaves the outline
// empty.
void read_sil(SilArray& xfu, SilArray& yfu, SilArray& xwi, SilArray& ywi, SilArray& xta, SilArray& yta,
              int32_t& nfu, int32_t& nwi, int32_t& nta, std::array<int32_t, 4>& njo);
// The same for a given file (tests).
void read_sil_file(const std::string& path, SilArray& xfu, SilArray& yfu, SilArray& xwi, SilArray& ywi,
                   SilArray& xta, SilArray& yta, int32_t& nfu, int32_t& nwi, int32_t& nta,
                   std::array<int32_t, 4>& njo);

