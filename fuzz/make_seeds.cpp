// fuzz_make_seeds DIR: writes small seed inputs into DIR/<target>/, made by the tests' own
// generators (the binary formats) and from short texts of each format. The real sample files of
// tests/data are not copied: fuzz/run.sh hands their folders to the harnesses as further corpora.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fixtures/apt_writer.hpp"
#include "fixtures/ftr_writer.hpp"
#include "fixtures/terrain_fixtures.hpp"

namespace fs = std::filesystem;

namespace {

// Output folder; main sets it before any generator runs.
fs::path root;

// Creates the target's folder when needed and replaces a file of the same name, so the tool can be
// run again on the same folder.
void put(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(root / target);
    std::ofstream(root / target / name, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, and so an empty seed, without an error.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copies the value's four bytes as they lie in memory, in the byte order of the host.
std::string le32(int32_t v) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

// Builds one small flight whose contents depend on the version: 2050 has one weather zone and no
// events, 3039 has two zones and no events, 3040 has two zones and two events.
rg_test::FtrTrack track(int32_t version) {
    rg_test::FtrTrack t;
    t.version = version;
    rg_test::FtrTurnpoint a, b;
    a.name = "Start";
    a.x = 1000;
    a.y = 2000;
    b.name = "Finish";
    b.x = 9000;
    b.y = 7000;
    b.sector_type = 0;
    t.turnpoints = {a, b, a};
    t.penalty_zones.resize(1);
    t.disabled_airspaces = {3, 7};
    t.weather_zones.resize(version >= 3000 ? 2 : 1);
    t.weather_zones[0].point_count = 3;
    // Four fixes with times in hours, one second (1/3600) apart, and x running 1000, 1030, 1060,
    // 1090.
    for (int k = 0; k < 4; ++k) t.fixes.push_back({13.0 + k / 3600.0, 1000.0f + k * 30, 2000.0f, 900.0f, 0});
    if (version >= 3040) t.events = {{5, 1.5f, 2.5f}, {6, 0, 0}};
    t.trailer = rg_test::ftr_trailer(7, 13.0f, 1.0f, 13.1f, 0.9f, 1, 50000, 30, 0, 0, 8);
    return t;
}

void ftr_seeds() {
    // The versions lie on both sides of the limits 3000 and 3040 tested in track.
    for (int32_t v : {2050, 3039, 3040}) put("ftr", "gen_" + std::to_string(v) + ".ftr", rg_test::ftr_bytes(track(v)));
}

void apt_seeds() {
    using rg_test::AptFixtureRecord;
    put("apt", "two.apt",
        rg_test::apt_bytes({AptFixtureRecord::airport("Field One", 45.5f, 6.2f, 350, 123.4, 800, 1),
                            AptFixtureRecord::airport("Grass", 45.6f, 6.3f, 410, 20, 600, 0, 0)},
                           10));
}

// The writers here take a full path instead of going through put, so main creates the trn, dem and
// asc folders beforehand.
void terrain_seeds() {
    rg_fixture::TrnGrid t;
    t.lng = 16;
    t.larg = 8;
    t.z = [](int32_t i, int32_t j) { return int16_t(100 * i + j); };
    rg_fixture::write_trn(root / "trn" / "small.trn", t);
    // The second file differs from the first only in this count, 40 against the 16 * 8 = 128 cells
    // of the grid.
    t.cells_written = 40;
    rg_fixture::write_trn(root / "trn" / "short.trn", t);

    rg_fixture::DemGrid d;
    d.lng = 12;
    d.larg = 10;
    d.dlatlon = 1.0 / 10.0;
    // Keeps the box in step with the columns: 12 columns of 0.1 degree span 1.2 degrees.
    d.lonmax = d.lonmin + 1.2;
    d.z = [](int32_t c, int32_t r) { return int16_t(c * r); };
    rg_fixture::write_dem(root / "dem" / "small.DEM", d);

    rg_fixture::AscGrid a;
    a.ncols = 6;
    a.nrows = 5;
    a.z = [](int32_t c, int32_t r) { return std::to_string(c * 10 - r); };
    rg_fixture::write_asc(root / "asc" / "small.asc", a);
    // The second grid keeps the same cells but has CRLF line ends and no nodata line.
    a.line_end = "\r\n";
    a.nodata_line = false;
    rg_fixture::write_asc(root / "asc" / "crlf.asc", a);
}

void bmp_seeds() {
    // 3 x 2 pixels at 24 bits (rows padded to 12 bytes) and 2 x 2 at 32 bits.
    std::string h24 = rg_fixture::bmp_header(3, 2, 1, 24);
    std::string px24;
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) px24 += std::string{char(10 * c), char(20 * r), char(0x7f)};
        // Three pixels take 9 bytes, and BMP rows are padded to a multiple of 4, so 3 zero bytes
        // follow.
        px24 += std::string(3, '\0');
    }
    // The generator writes the first 30 bytes; the rest of the 54-byte header is zero.
    h24.resize(54, '\0');
    const int32_t size24 = int32_t(54 + px24.size());
    // Bytes 2 to 5 of a BMP header hold the file size: 54 + 2 * 12 = 78 here. It is patched in
    // after the resize, once the pixel data is known.
    std::memcpy(h24.data() + 2, &size24, 4);
    put("bmp", "rgb24.bmp", h24 + px24);
    std::string h32 = rg_fixture::bmp_header(2, 2, 1, 32);
    h32.resize(54, '\0');
    // Four pixels of 4 bytes make 16, and rows of 8 bytes need no padding, so the file is 70 bytes
    // long.
    const int32_t size32 = 54 + 16;
    std::memcpy(h32.data() + 2, &size32, 4);
    // The literal ends at its first zero byte when made into a string, so the pixel bytes start at
    // 1; a zero among them would shorten the data.
    put("bmp", "rgb32.bmp", h32 + std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10"));
    // A negative height marks rows stored from the top down. Only the header is written, with no
    // pixel data behind it.
    put("bmp", "topdown.bmp", rg_fixture::bmp_header(1200, -800, 1, 24));
}

void text_seeds(const fs::path& source) {
    put("polar", "ls8.txt",
        "LS8\n# Glider = mass, a, b, c, d, Vb, Vmin, Vzmin\n"
        "LS8 = 325, -0.00021, 0.0305, -1.66, 0, 0, 70, 80\n"
        "ASW28 = 400, -0.0002, 0.02, -1.2, -0.0001, 180, 65, 80\n");
    put("settings", "default.ini", slurp(source / "app" / "Rangeguard_default.ini"));
    put("settings", "units.ini",
        "#comment\r\nUnits=1\r\nWind_Speed=20 kt\r\nWind_Dir=270\r\nCUPFile=fields.cup\r\nAuto_Update_Data=0\r\n");
    // The 32 values take 32 * 4 = 128 bytes, and that length stands both before and after them.
    // The values run from 42 (1 * 37 + 5) to 1189.
    std::string key = le32(128);
    for (int32_t i = 1; i <= 32; ++i) key += le32(i * 37 + 5);
    put("otk", "key.dat", key + le32(128));
    // Four zones, each drawn in another way: a polygon, a circle, arcs and an airway. Coordinates
    // come with and without a blank before the hemisphere letter, and the altitudes mix feet,
    // metres, flight levels and words.
    put("airspace", "zones.txt",
        "* Test zones\r\nAC R\r\nAN Restricted One\r\nAL SFC\r\nAH FL65\r\nSP 0,1,255,0,0\r\nSB -1,-1,-1\r\n"
        "DP 45:00:00 N 006:00:00 E\r\nDP 45:10:00 N 006:00:00 E\r\nDP 45:10:00 N 006:15:30 E\r\n"
        "AC CTR\r\nAN Circle\r\nAL 1500ft AGL\r\nAH 4500 ft MSL\r\nV X=45:30:00 N 006:30:00 E\r\nDC 5\r\n"
        "AC C\r\nAN Arcs\r\nAL 2000m\r\nAH UNL\r\nV D=-\r\nV X=45:20:00N 006:20:00E\r\n"
        "DA 10,270,290\r\nDB 45:20:00N 006:10:00E,45:25:00N 006:20:00E\r\n"
        "AC GP\r\nAN Airway\r\nAY AWY\r\nV W=5\r\nDY 45:00:00N 007:00:00E\r\nDY 45:30:00N 007:30:00E\r\n");
    // The second point leaves its last columns empty, and the task section refers to both points
    // by name.
    put("cup", "tiny.cup",
        "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\n"
        "\"Field\",F1,FR,4530.000N,00612.000E,350m,2,120,800m,123.500,\"grass {B}\"\n"
        "\"Hill\",H,FR,4531.500N,00613.250E,1200ft,1,,,,\n"
        "-----Related Tasks-----\n"
        "\"Task\",\"Field\",\"Hill\",\"Field\"\n"
        "Options,NoStart=12:00:00,TaskTime=01:30:00\n"
        "ObsZone=0,Style=2,R1=500m,A1=180\n");
    put("igc", "tiny.igc",
        "AXXX001\r\nHFDTE150624\r\nHFGIDGLIDERID:F-CABC\r\nI023638ENL3941MOP\r\n"
        "C150624120000150624000102\r\nC4530000N00612000EStart\r\nC4531000N00613000ETP\r\n"
        "B1200004530000N00612000EA0050000600000100\r\nB1200054530100N00612100EA0051000610000800\r\n"
        "LCONFPL[Version]\r\nLCONFPLCondorVersion=3.0.0\r\nLCONFPL[Task]\r\nLCONFPLLandscape=AA3\r\n"
        "LCONFPLCount=2\r\nLCONFPLTPName0=Start\r\nLCONFPLTPPosX0=1000\r\nLCONFPLTPName1=Finish\r\n");
    put("sil", "silhouette.txt", slurp(source / "mapwindow" / "silhouette.txt"));
    // Mixes comma and blank as separators, with CRLF line ends; the next seed leaves out the
    // leading number.
    put("sil", "crlf.txt", "0.5\r\n[fuselage]\r\n0,10\r\n1,0\r\n0,-10\r\n[wing]\r\n1 0\r\n9 0\r\n[tailplane]\r\n0 -10\r\n");
    put("sil", "noscale.txt", "[fuselage]\n0 1\n");
    // Covers a leading blank, trailing blanks before a CRLF, an empty line and a line of 36
    // characters.
    put("lalist", "list.txt", "Les Eyzies\nTwin   \r\n Les Eyzies\n\n123456789012345678901234567890123456\nLast\n");
    put("lalist", "empty.txt", "");
    put("fpl", "tiny.fpl",
        "[Version]\nCondorVersion=3.0.0\n[Task]\nLandscape=AA3\nCount=2\nTPName0=A\nTPPosX0=1000\nTPPosY0=2000\n"
        "TPRadius0=3000\nTPName1=B\nTPSectorType1=1\nTPAngle1=90\n[Weather]\nWZCount=1\nWZName0=Base\n"
        "[GameOptions]\nStartTime=13\nAATTime=2.5\n[Description]\nA line\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_make_seeds OUT_DIR SOURCE_DIR\n");
        return 2;
    }
    root = argv[1];
    // Only the binary formats are listed, as some of their writers do not use put; the folders for
    // the text seeds are made by put itself.
    for (const char* t : {"ftr", "apt", "trn", "dem", "asc", "bmp"}) fs::create_directories(root / t);
    ftr_seeds();
    apt_seeds();
    terrain_seeds();
    bmp_seeds();
    text_seeds(argv[2]);
    return 0;
}
