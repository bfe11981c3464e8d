// The loaded terrain, its working window and elevation grid, and the BMP byte-order switch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shared/farray.hpp"
#include "shared/projection_records.hpp"

// The loaded terrain and its window. Landscape frame, m, unless said.
struct trn001_t {
    float x_scn_mx = 0.0f;   // extent of the whole terrain along x
    float y_scn_mx = 0.0f;   // ... along y
    float xmin = 0.0f;       // box of the flight (and task)
    float xmax = 0.0f;
    float ymin = 0.0f;
    float ymax = 0.0f;
    float zmin = 0.0f;       // lowest, highest and mean altitude of the flight
    float zmax = 0.0f;
    float zmoy = 0.0f;
    float xmin_r = 0.0f;     // working window held in zp
    float xmax_r = 0.0f;
    float ymin_r = 0.0f;
    float ymax_r = 0.0f;
    float distmax = 0.0f;    // largest glide distance (debug line only)
    float rew = 0.0f;        // cell size of the terrain file along x
    float rns = 0.0f;        // ... along y
    float dxy = 0.0f;        // the smaller of rew and rns
    float latmin = 0.0f;     // box and cell size of a DEM or ASCII grid, degrees
    float latmax = 0.0f;
    float lonmin = 0.0f;
    float lonmax = 0.0f;
    float dlatlon = 0.0f;
    int32_t ni_scn = 0;      // cells of the whole terrain along x, y
    int32_t nj_scn = 0;
    int32_t ni_00 = 0;       // cells of the working window along x, y (extents of zp)
    int32_t nj_00 = 0;
    int32_t i_00 = 0;        // offset of the working window in terrain cells
    int32_t j_00 = 0;
    int32_t ni_trn = 0;      // columns and rows of the terrain file
    int32_t nj_trn = 0;
};
inline trn001_t trn001;

// The frame flip between the landscape frame (x growing westward) and the map frame, whose x is
// x_scn_mx minus the landscape x (y is the same in both). The flip is its own inverse: it gives the
// map x of a landscape x and the landscape x of a map x.
inline float frame_flip_x(float x) { return trn001.x_scn_mx - x; }

// Rectangles of interest over the working window.
struct trn002_t {
    float altmax = 0.0f;                      // highest terrain in the window, m
    float dx_rect = 0.0f;                     // size of one rectangle, m
    float dy_rect = 0.0f;
    OffsetArray2<bool, 1, 50, 1, 50> qrect;   // rectangle (i, j) lies within glide of some fix
    int32_t nx_rect = 0;                      // rectangles in use along x, y
    int32_t ny_rect = 0;
    bool qshow_unreach = false;               // "Show_unreachable"
};
inline trn002_t trn002;

// The terrain file in use.
struct trn00c_t {
    std::string trnfile;  // text(256) ("TrnFile", or chosen by the loader)
};
inline trn00c_t trn00c;

// An elevation grid held in common: the map window's record and the landscape of the load that made
// it hold the one grid, not two copies. It reads and writes as the FArray it holds (a write reaches
// every holder: once a load has shared it, nothing writes it); allocating or deallocating starts a
// fresh grid (a landscape that holds the old one keeps it as it was), and share() gives the grid to a
// landscape.
class SharedGrid {
public:
    using Array = FArray<float, 2>;
    SharedGrid() : g_(std::make_shared<Array>()) {}
    // The grid g (an empty one for nullptr).
    explicit SharedGrid(std::shared_ptr<Array> g) : g_(g ? std::move(g) : std::make_shared<Array>()) {}

    bool allocate(FRange r1, FRange r2) {
        g_ = std::make_shared<Array>();
        return g_->allocate(r1, r2);
    }
    bool allocate_for_overwrite(FRange r1, FRange r2) {
        g_ = std::make_shared<Array>();
        return g_->allocate_for_overwrite(r1, r2);
    }
    void deallocate() { g_ = std::make_shared<Array>(); }
    bool allocated() const { return g_->allocated(); }
    int lbound(int dim = 1) const { return g_->lbound(dim); }
    int ubound(int dim = 1) const { return g_->ubound(dim); }
    int extent(int dim = 1) const { return g_->extent(dim); }
    std::size_t size() const { return g_->size(); }
    void fill(float x) { g_->fill(x); }
    float* data() { return g_->data(); }
    const float* data() const { return g_->data(); }
    float& operator()(int i, int j) { return (*g_)(i, j); }
    const float& operator()(int i, int j) const { return (*g_)(i, j); }
    operator Array&() { return *g_; }
    operator const Array&() const { return *g_; }
    std::shared_ptr<const Array> share() const { return g_; }

private:
    std::shared_ptr<Array> g_;  // never null
};

// Elevation grid of the working window: zp(1:ni_00, 1:nj_00), m, one value per 90 m cell.
struct altitude_t {
    SharedGrid zp;
    FArray<float, 2> zp_mx5;  // highest ground around each cell of zp (alt_voisinage), window-sized
};
inline altitude_t altitude;

// Byte order of the machine, set by the BMP header reader.
struct bmp_mod_t {
    bool big_endian = false;
};
inline bmp_mod_t bmp_mod;

// The working window's place in the terrain and the terrain file's cell sizes: what the terrain
// queries need beside the elevations.
struct GridFrame {
    int32_t i_00 = 0;  // offset of the working window in terrain cells
    int32_t j_00 = 0;
    int32_t ni_00 = 0;  // cells of the working window along x, y
    int32_t nj_00 = 0;
    float rew = 0.0f;  // cell size of the terrain file along x
    float rns = 0.0f;  // ... along y
    float dxy = 0.0f;  // the smaller of rew and rns
};

// The elevation grid of a working window with its frame, as the terrain queries read it: a view of
// elevations held elsewhere (a Landscape's, or the records' for the map window), cheap to copy.
// zp(i, j) is the elevation of window cell (i, j).
struct TerrainGrid {
    const FArray<float, 2>* z = nullptr;
    GridFrame frame;
    float operator()(int32_t i, int32_t j) const { return (*z)(i, j); }
    bool allocated() const { return z != nullptr && z->allocated(); }
};

// The box of the flight over the terrain (landscape frame, m) and its lowest, highest and mean
// altitude (m).
struct FlightBox {
    float xmin = 0.0f;
    float xmax = 0.0f;
    float ymin = 0.0f;
    float ymax = 0.0f;
    float zmin = 0.0f;
    float zmax = 0.0f;
    float zmoy = 0.0f;
};

// The working rectangle held in the grid (landscape frame, m) and its rectangles of interest:
// nx_rect x ny_rect rectangles of dx_rect x dy_rect m from (xmin_r, ymin_r), qrect(i, j) set for
// those within glide of some fix.
struct WorkingWindow {
    float xmin_r = 0.0f;
    float xmax_r = 0.0f;
    float ymin_r = 0.0f;
    float ymax_r = 0.0f;
    float dx_rect = 0.0f;
    float dy_rect = 0.0f;
    int32_t nx_rect = 0;
    int32_t ny_rect = 0;
    OffsetArray2<bool, 1, 50, 1, 50> qrect;
};

// The landscape a flight is checked over, as a value: made by the terrain load and handed to the
// check and to the landing-field gathering (which read no terrain record); the records above are
// filled from the same load for the map window, sharing its grid.
struct Landscape {
    Projection projection;  // the frame of the terrain file
    std::string trnfile;    // the terrain file
    float x_scn_mx = 0.0f;  // extent of the whole terrain along x, m
    float y_scn_mx = 0.0f;  // ... along y
    FlightBox box;          // the flight's box
    WorkingWindow window;   // the working rectangle and its rectangles of interest
    GridFrame frame;        // the working window in terrain cells
    std::shared_ptr<const FArray<float, 2>> zp;  // its elevations, zp(1:ni_00, 1:nj_00) (null: none)
    TerrainGrid grid() const { return TerrainGrid{zp.get(), frame}; }
    // The map x of a landscape x and the landscape x of a map x (frame_flip_x over this terrain).
    float flip_x(float x) const { return x_scn_mx - x; }
};

// The frame of the working window the records hold (the map window's), and its grid.
inline GridFrame grid_frame_in_force() {
    return GridFrame{trn001.i_00, trn001.j_00, trn001.ni_00, trn001.nj_00, trn001.rew, trn001.rns, trn001.dxy};
}
inline TerrainGrid grid_in_force() {
    return TerrainGrid{&static_cast<const FArray<float, 2>&>(altitude.zp), grid_frame_in_force()};
}
