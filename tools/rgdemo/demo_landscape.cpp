#include "tools/rgdemo/demo_landscape.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "foundation/platform/files.hpp"
#include "foundation/utm.hpp"
#include "terrain/read_trn.hpp"
#include "tools/generators/apt_writer.hpp"
#include "tools/generators/ftr_writer.hpp"
#include "tools/generators/terrain_fixtures.hpp"

namespace fs = std::filesystem;

namespace rg_demo {

namespace {

// The features are placed in a design frame (km); the terrain extends 23 km beyond it on every
// side, so that a flight's box with the margin the terrain search asks for lies inside it.
constexpr float kOffset = 23.0f;

float gauss(float d, float w) { return std::exp(-(d * d) / (w * w)); }

float smoothstep(float a, float b, float v) {
    const float t = std::clamp((v - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Design km of a landscape position, and back.
float dk(float m) { return m / 1000.0f - kOffset; }
float lm(float km) { return (km + kOffset) * 1000.0f; }

Place place(const char* name, float xkm, float ykm) { return {name, lm(xkm), lm(ykm)}; }

// Builds a flight second by second from straight legs, circles and ground holds.
class FlightBuilder {
public:
    FlightBuilder(float xkm, float ykm) : x_(lm(xkm)), y_(lm(ykm)) {
        z_ = terrain_z(x_, y_) + 1.0f;
        push();
    }
    // Standing on the ground.
    void hold(int secs) {
        for (int i = 0; i < secs; ++i) advance(x_, y_, z_);
    }
    // A straight leg to a point at a ground speed (m/s), the altitude changing evenly; z < 0 means on
    // the ground (a take-off or landing roll).
    void leg(float xkm, float ykm, float z, float speed) {
        const float tx = lm(xkm), ty = lm(ykm);
        const float dist = std::hypot(tx - x_, ty - y_);
        const int n = std::max(1, int(std::lround(dist / speed)));
        const float x0 = x_, y0 = y_, z0 = z_;
        for (int i = 1; i <= n; ++i) {
            const float f = float(i) / float(n);
            const float xx = x0 + (tx - x0) * f, yy = y0 + (ty - y0) * f;
            advance(xx, yy, z < 0.0f ? terrain_z(xx, yy) + 1.0f : z0 + (z - z0) * f);
        }
    }
    // Circling (radius 150 m, 38 s a turn) until the altitude z is reached at `rate` m/s.
    void circle(float z, float rate) {
        const float r = 150.0f, omega = 2.0f * 3.14159265f / 38.0f;
        const float cx = x_ + r, cy = y_;
        float a = 3.14159265f;
        const int n = std::max(1, int(std::lround(std::fabs(z - z_) / rate)));
        const float z0 = z_;
        for (int i = 1; i <= n; ++i) {
            a += omega;
            advance(cx + r * std::cos(a), cy + r * std::sin(a), z0 + (z - z0) * float(i) / float(n));
        }
    }
    std::vector<Fix> fixes() const { return f_; }

private:
    void advance(float x, float y, float z) {
        x_ = x;
        y_ = y;
        z_ = z;
        ++t_;
        push();
    }
    void push() { f_.push_back({t_, x_, y_, z_}); }
    float x_, y_, z_ = 0.0f;
    int t_ = 0;
    std::vector<Fix> f_;
};

void write_text(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

void latlon(float x, float y, float& lat, float& lon) {
    if (xytolatlon(projection_in_force(), x, y, lat, lon) != 1) throw std::runtime_error("no projection for the demo landscape");
}

// 4530.123N / 00912.345E style text of the CUP format.
std::string cup_coord(float deg, bool is_lat) {
    const char hemi = is_lat ? (deg >= 0 ? 'N' : 'S') : (deg >= 0 ? 'E' : 'W');
    double a = std::fabs(double(deg));
    int d = int(a);
    double m = (a - d) * 60.0;
    if (std::lround(m * 1000.0) >= 60000) {
        ++d;
        m = 0.0;
    }
    char b[32];
    std::snprintf(b, sizeof b, is_lat ? "%02d%06.3f%c" : "%03d%06.3f%c", d, m, hemi);
    return b;
}

// DDMMmmmN / DDDMMmmmE of an IGC B record.
std::string igc_coord(float deg, bool is_lat) {
    const char hemi = is_lat ? (deg >= 0 ? 'N' : 'S') : (deg >= 0 ? 'E' : 'W');
    const long thousandths = std::lround(std::fabs(double(deg)) * 60000.0);
    char b[32];
    std::snprintf(b, sizeof b, is_lat ? "%02ld%05ld%c" : "%03ld%05ld%c", thousandths / 60000, thousandths % 60000,
                  hemi);
    return b;
}

// OpenAir DP text: DD:MM:SS N DDD:MM:SS E.
std::string openair_point(float lat, float lon) {
    auto dms = [](float v, int width) {
        const long s = std::lround(std::fabs(double(v)) * 3600.0);
        char b[32];
        std::snprintf(b, sizeof b, "%0*ld:%02ld:%02ld", width, s / 3600, (s / 60) % 60, s % 60);
        return std::string(b);
    };
    return "DP " + dms(lat, 2) + (lat >= 0 ? " N " : " S ") + dms(lon, 3) + (lon >= 0 ? " E" : " W");
}

void write_map_bmp(const fs::path& p) {
    const int n = kCells;  // one pixel per terrain cell: the size the map window asks of a landscape map
    const float extent = kCells * kCell;
    const int row_bytes = n * 3;
    const uint32_t data = uint32_t(row_bytes) * n;
    std::string b;
    auto u16 = [&](uint16_t v) { b.push_back(char(v & 0xFF)); b.push_back(char(v >> 8)); };
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(char((v >> (8 * i)) & 0xFF)); };
    b += "BM";
    u32(54 + data);
    u32(0);
    u32(54);
    u32(40);
    u32(uint32_t(n));
    u32(uint32_t(n));
    u16(1);
    u16(24);
    u32(0);
    u32(data);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int r = 0; r < n; ++r) {          // bottom row first
        for (int c = 0; c < n; ++c) {      // west to east
            const float x = extent * (1.0f - (float(c) + 0.5f) / float(n));
            const float y = extent * (float(r) + 0.5f) / float(n);
            const float z = terrain_z(x, y);
            const float lo = std::clamp((z - 300.0f) / 700.0f, 0.0f, 1.0f);
            const float hi = std::clamp((z - 1000.0f) / 800.0f, 0.0f, 1.0f);
            float red = 80 + lo * 110, green = 140 + lo * 30, blue = 60 + lo * 60;
            red += hi * (215 - red);
            green += hi * (215 - green);
            blue += hi * (215 - blue);
            b.push_back(char(std::lround(blue)));
            b.push_back(char(std::lround(green)));
            b.push_back(char(std::lround(red)));
        }
    }
    write_text(p, b);
}

}  // namespace

float terrain_z(float x, float y) {
    const float X = dk(x), Y = dk(y);
    // An eastern valley at 300 m, rising to a western valley at 500 m behind the ridge.
    float z = 300.0f + 200.0f * smoothstep(40.0f, 52.0f, X);
    // The ridge, north-south along X = 46 km, about 1800 m high.
    z += 1400.0f * gauss(X - 46.0f, 2.2f) * (1.0f + 0.06f * std::sin(Y / 7.0f));
    // Hills.
    z += 700.0f * gauss(std::hypot(X - 12.0f, Y - 18.0f), 4.0f);
    z += 600.0f * gauss(std::hypot(X - 14.0f, Y - 74.0f), 3.5f);
    z += 900.0f * gauss(std::hypot(X - 75.0f, Y - 22.0f), 5.0f);
    z += 800.0f * gauss(std::hypot(X - 78.0f, Y - 72.0f), 4.5f);
    // Gentle undulation, flattened around the airfield.
    z += 25.0f * std::sin(X / 2.7f) * std::cos(Y / 3.3f) * (1.0f - gauss(std::hypot(X - 30.0f, Y - 46.0f), 3.0f));
    return std::max(z, 0.0f);
}

std::vector<Place> airports() { return {place("Demo Airfield", 30.0f, 46.0f), place("North Strip", 26.0f, 76.0f)}; }

std::vector<Place> outlanding_fields() {
    return {place("Field East", 18.0f, 40.0f), place("Field South", 29.0f, 28.0f), place("Field North", 33.0f, 62.0f)};
}

std::vector<Fix> flight_in_range() {
    FlightBuilder b(30.0f, 46.0f);
    b.hold(90);
    b.leg(30.0f, 46.8f, -1.0f, 20.0f);     // take-off roll
    b.leg(27.0f, 50.0f, 1000.0f, 30.0f);   // tow
    b.circle(1700.0f, 2.0f);               // first thermal
    b.leg(24.0f, 42.0f, 1450.0f, 28.0f);
    b.circle(1750.0f, 1.5f);
    b.leg(34.0f, 40.0f, 1450.0f, 28.0f);
    b.leg(35.0f, 50.0f, 1250.0f, 28.0f);
    b.circle(1600.0f, 1.5f);
    b.leg(28.0f, 52.0f, 1400.0f, 28.0f);
    b.leg(30.5f, 45.0f, 1100.0f, 28.0f);
    b.circle(600.0f, 2.0f);                // down over the airfield
    b.leg(30.0f, 43.5f, 420.0f, 25.0f);    // circuit
    b.leg(30.0f, 46.0f, -1.0f, 22.0f);     // final and touch-down
    b.leg(30.0f, 46.5f, -1.0f, 10.0f);     // roll-out
    b.hold(60);
    return b.fixes();
}

std::vector<Fix> flight_behind_ridge() {
    FlightBuilder b(30.0f, 46.0f);
    b.hold(90);
    b.leg(30.0f, 46.8f, -1.0f, 20.0f);
    b.leg(33.0f, 47.0f, 1000.0f, 25.0f);
    b.circle(2500.0f, 2.5f);
    b.leg(46.0f, 47.0f, 2150.0f, 30.0f);   // over the ridge, still within range of home
    b.leg(58.0f, 47.0f, 1000.0f, 30.0f);   // sinking in the lee: no field within reach
    b.circle(2800.0f, 2.5f);               // a climb behind the ridge brings it back
    b.leg(46.0f, 47.0f, 2450.0f, 30.0f);   // through the airspace zone on the way home
    b.leg(31.0f, 46.0f, 1300.0f, 30.0f);
    b.circle(600.0f, 2.0f);
    b.leg(30.0f, 43.5f, 420.0f, 25.0f);
    b.leg(30.0f, 46.0f, -1.0f, 22.0f);
    b.leg(30.0f, 46.5f, -1.0f, 10.0f);
    b.hold(60);
    return b.fixes();
}

std::vector<Fix> flight_circling(int secs, float radius_m) {
    FlightBuilder b(30.0f, 46.0f);
    b.hold(60);
    b.leg(30.0f, 46.8f, -1.0f, 20.0f);
    b.leg(31.0f, 49.0f, 1000.0f, 25.0f);
    b.circle(1500.0f, 2.5f);
    const float r = radius_m / 1000.0f;
    const int landing = 600;  // seconds kept for the way down and the landing
    const float step = 30.0f / radius_m;  // 30 m/s on the circle, one leg a second
    float a = 0.0f;
    while (int(b.fixes().size()) < secs - landing) {
        a += step;
        b.leg(30.0f + r * std::cos(a), 46.0f + r * std::sin(a), 1500.0f + 100.0f * std::sin(5.0f * a), 30.0f);
    }
    b.leg(30.5f, 45.0f, 1100.0f, 28.0f);
    b.circle(600.0f, 2.0f);
    b.leg(30.0f, 43.5f, 420.0f, 25.0f);
    b.leg(30.0f, 46.0f, -1.0f, 22.0f);
    b.leg(30.0f, 46.5f, -1.0f, 10.0f);
    b.hold(30);
    return b.fixes();
}

DemoFiles write_demo(const fs::path& out_in) {
    fs::create_directories(out_in);
    const fs::path out = fs::absolute(out_in).lexically_normal();
    DemoFiles files;
    files.wine_prefix = out / "wine";
    const fs::path install = files.wine_prefix / "drive_c" / "Condor2";
    files.landscape_dir = install / "Landscapes" / kLandscape;
    fs::create_directories(files.landscape_dir);
    fs::create_directories(install / "Logs");
    fs::create_directories(out / "flights");

    // The Condor 2 installation as the Wine registry and the install folder tell it.
    write_text(files.wine_prefix / "user.reg",
               "WINE REGISTRY Version 2\n\n[Software\\\\Condor2] 1700000000\n\"InstallDir\"=\"C:\\\\Condor2\"\n\n");
    write_text(install / "Logs" / "Logfile.txt", "Condor version: 2300\r\n");
    write_text(install / "Condor.exe", "MZ");

    // Terrain.
    const fs::path trn = files.landscape_dir / (std::string(kLandscape) + ".trn");
    rg_fixture::TrnGrid g;
    g.lng = kCells;
    g.larg = kCells;
    g.rew = kCell;
    g.rns = kCell;
    g.orig_e = kSouthEastE;
    g.orig_n = kSouthEastN;
    g.zone = 32;
    g.zlat = 'N';
    g.z = [](int32_t i, int32_t j) {
        return int16_t(std::lround(terrain_z((float(i) - 0.5f) * kCell, (float(j) - 0.5f) * kCell)));
    };
    rg_fixture::write_trn(trn, g);
    write_map_bmp(files.landscape_dir / (std::string(kLandscape) + ".bmp"));

    bool projected = false;
    {
        // The projection's trace lines are not the demo's.
        const StandardOutputSilenced quiet;
        float xm = 0.0f, ym = 0.0f;
        projected = utm_init(trn.string(), xm, ym) == 1;
    }
    if (!projected) throw std::runtime_error("no projection for " + trn.string());

    // Airports.
    std::vector<rg_test::AptFixtureRecord> recs;
    for (const Place& p : airports()) {
        float lat = 0, lon = 0;
        latlon(p.x, p.y, lat, lon);
        recs.push_back(rg_test::AptFixtureRecord::airport(p.name, lat, lon, std::round(terrain_z(p.x, p.y)), 0.0,
                                                          900, 2));
    }
    rg_test::write_apt_fixture(files.landscape_dir / (std::string(kLandscape) + ".apt"), recs);

    // Outlanding fields.
    files.cup = out / "fields.cup";
    std::string cup = "name,code,country,lat,lon,elev,style,rwdir,rwlen,rwwidth,freq,desc\n";
    {
        // The home airfield is in the CUP file too, as guides list it: a logger's flight, which does not
        // use the landscape's airport file, has it as well.
        const Place p = airports()[0];
        float lat = 0, lon = 0;
        latlon(p.x, p.y, lat, lon);
        char elev[32];
        std::snprintf(elev, sizeof elev, "%.1fm", double(std::round(terrain_z(p.x, p.y))));
        cup += "\"" + p.name + "\",HOME,DE," + cup_coord(lat, true) + "," + cup_coord(lon, false) + "," + elev +
               ",4,180,900m,,123.500,\"gliding airfield\"\n";
    }
    for (const Place& p : outlanding_fields()) {
        float lat = 0, lon = 0;
        latlon(p.x, p.y, lat, lon);
        char elev[32];
        std::snprintf(elev, sizeof elev, "%.1fm", double(std::round(terrain_z(p.x, p.y))));
        cup += "\"" + p.name + "\",FLD,DE," + cup_coord(lat, true) + "," + cup_coord(lon, false) + "," + elev +
               ",3,180,400m,,,\"demo field\"\n";
    }
    write_text(files.cup, cup);

    // One airspace zone astride the way home from behind the ridge.
    files.airspace = out / "airspace.txt";
    std::string air = "* Rangeguard demo airspace\nAC D\nAN DEMO TMA\nAL FL65\nAH FL95\n";
    const float box[5][2] = {{51.0f, 43.0f}, {57.0f, 43.0f}, {57.0f, 51.0f}, {51.0f, 51.0f}, {51.0f, 43.0f}};
    for (const auto& c : box) {
        float lat = 0, lon = 0;
        latlon(lm(c[0]), lm(c[1]), lat, lon);
        air += openair_point(lat, lon) + "\n";
    }
    write_text(files.airspace, air);

    // Settings: offline, the fields and airspace above, airspace checked, a fixed working glide ratio.
    files.settings = out / "Rangeguard.ini";
    write_text(files.settings,
               "Version_Number=4120\nUnits=Metric\nTime_step=20\nWorking_L/D=20\nAuto L/D=0\n"
               "Auto_Update_Data=0\nWrite_Summary=1\nDisable_Warnings=0\nCalibrate_Alt=0\n"
               "CupFile=" + files.cup.string() + "\nTrnFile=\nMapFile=\n"
               "AirspaceFile=" + files.airspace.string() + "\nCheck Airspace=1\nShow Airspace=1\n"
               "Active Airspace Classes=ALL\n");

    // The Condor track: the local flight, with a plan on the landscape and calm air.
    const std::vector<Fix> f1 = flight_in_range();
    rg_test::FtrTrack t;
    t.version = 2050;
    t.task_date = 46188.0;  // 15 June 2026
    t.landscape = kLandscape;
    t.first_name = "Demo";
    t.second_name = "Pilot";
    t.registration = "D-RGDM";
    t.comp_id = "RG";
    t.glider_class = "Club";
    t.glider_name = "ASK21";
    const Place home = airports()[0], north = airports()[1];
    const float zh = terrain_z(home.x, home.y), zn = terrain_z(north.x, north.y);
    t.turnpoints = {
        {home.name, home.x, home.y, zh, 1, 0, 0, 3000, 90, 1500, 0, 5000, 0},
        {north.name, north.x, north.y, zn, 1, 0, 0, 3000, 90, 1500, 0, 5000, 0},
        {home.name, home.x, home.y, zh, 1, 0, 0, 3000, 360, 1500, 0, 5000, 0},
    };
    rg_test::FtrWeatherZone calm;
    calm.wind_speed = 0;
    calm.wind_dir = 0;
    t.weather_zones = {calm};
    for (const Fix& f : f1) t.fixes.push_back({12.0 + f.t / 3600.0, f.x, f.y, f.z, 0.0f});
    const float hours = float(f1.back().t) / 3600.0f;
    t.trailer = rg_test::ftr_trailer(1, 12.0f, hours, 12.0f, hours, 1, 0.0f, 0.0f, 0.0f, 0);
    files.track = out / "flights" / "local_flight.ftr";
    rg_test::write_ftr(files.track, t);

    // The IGC file of a logger (not the simulator): the flight behind the ridge, one fix every 4 s.
    const std::vector<Fix> f2 = flight_behind_ridge();
    std::string igc = "AXRGDEMO01\r\nHFDTE150626\r\nHFPLTPILOT:Demo Pilot\r\nHFGTYGLIDERTYPE:LS4\r\n"
                      "HFGIDGLIDERID:D-RGDL\r\nHFCIDCOMPETITIONID:RL\r\nHFDTM100GPSDATUM:WGS-1984\r\n";
    for (const Fix& f : f2) {
        if (f.t % 4 != 0) continue;
        const int secs = 11 * 3600 + f.t;
        float lat = 0, lon = 0;
        latlon(f.x, f.y, lat, lon);
        char rec[64];
        const int alt = int(std::lround(f.z));
        std::snprintf(rec, sizeof rec, "B%02d%02d%02d%s%sA%05d%05d\r\n", secs / 3600, (secs / 60) % 60, secs % 60,
                      igc_coord(lat, true).c_str(), igc_coord(lon, false).c_str(), alt, alt);
        igc += rec;
    }
    files.igc = out / "flights" / "behind_the_ridge.igc";
    write_text(files.igc, igc);
    return files;
}

}  // namespace rg_demo
