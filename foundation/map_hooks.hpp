// The one door from the computing side to the map window. The computing side calls the free
// functions below; they forward to the installed MapHooks implementation: the map window's own
// when it runs, NullMapHooks for batch and terrain runs (the default), RecordingMapHooks in tests.
// Texts cross as std::string_view without trailing blanks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shared/farray.hpp"

// Task-point arrays handed over by update_wp_n.
using WpPosArray = OffsetArray2<float, 1, 3, 0, 30>;           // map x, y, altitude of each task point
using WpSecCount = OffsetArray<int, 0, 30>;                    // outline point count of each task point
using WpSecArray = OffsetArray3<float, 1, 2, 0, 74, 0, 30>;   // outline points (map x, y)
using WpAltLimits = OffsetArray2<float, 0, 1, 0, 30>;          // lower and upper altitude limit

class Beeper;

class MapHooks {
public:
    // beeper: what rings the notices' beeps (nullptr: the real one, made where it rings).
    explicit MapHooks(Beeper* beeper = nullptr) : beeper_(beeper) {}
    virtual ~MapHooks() = default;
    // True when a map window shows the notices; false for the null hooks of batch and terrain runs.
    virtual bool has_window() const { return false; }
    // On-screen notice when message boxes are disabled: level 0 info, 1 error, 2 warning. The window's
    // hooks show it and ring its beep (ring_notice); the null hooks show nothing and ring the beep alone;
    // the recording hooks only record the call.
    virtual void screen_message(int level, int nb_lin, std::string_view msg, std::string_view msg1,
                                std::string_view msg2);
    // Error and warning counters after every central message.
    virtual void upd_err_count(int ne, int nw);
    // Progress: percentage 0..100 or a negative stage code (-1 check start, -2 terrain, -4 relief).
    // Returns 1 to go on; 0 when the user asked to stop.
    virtual int prg_bar(int nprg);
    // Task for display: nwp points; with nwp < 1 only the count is stored.
    virtual void update_wp_n(int nwp, const WpPosArray& pp, const WpSecCount& nns, const WpSecArray& pps,
                             const WpAltLimits& ma);
    virtual void update_wp_nam(int i, std::string_view name);
    // Landing field na (from 0) of nba, map frame position.
    virtual void add_apt(int nba, int na, std::string_view label, float x, float y, float z, int d, int s);
    virtual void add_c_msg(std::string_view msg, std::string_view flight, std::string_view folder);
    // Zone names: without a map window the names are kept here (entries 0 .. 2000), so that the
    // computing store gets them back with get_as_name.
    virtual void add_as_name(int nn, std::string_view lnam, std::string_view snam);
    virtual std::string get_as_name(int nz);
    virtual void trig_as(int nz, int code);
    // The terrain of the loaded flight: map image (empty: none), terrain file, columns, rows, extent (m).
    virtual void UpdMap(std::string_view map, std::string_view trn, int ni, int nj, float xmx, float ymx);
    // A terrain is being generated from a download: its map image is to be made with the next relief
    // image (the window writes it to new_mapfile). Without a map window nothing is made.
    virtual void set_genmap();

protected:
    // The beep of a notice of `level`: 880 Hz 500 ms for an error (1), 440 Hz 250 ms for a warning (2),
    // none for any other level; through the beeper given at construction.
    void ring_notice(int level);

private:
    Beeper* beeper_;
    std::vector<std::string> as_long_names_;
};

// The implementation in use; never null.
MapHooks& map_hooks();
// Installs an implementation (nullptr puts the null one back); returns the previous one.
MapHooks* set_map_hooks(MapHooks* hooks);

using NullMapHooks = MapHooks;

// Records every call, one text line each ("name arg|arg|..."), and keeps the task handed over.
class RecordingMapHooks : public MapHooks {
public:
    using MapHooks::MapHooks;
    std::vector<std::string> calls;
    int prg_answer = 1;
    int wp_count = 0;
    WpPosArray wp_pp{};
    WpSecCount wp_nns{};
    WpSecArray wp_pps{};
    WpAltLimits wp_ma{};
    std::vector<std::string> wp_names = std::vector<std::string>(30);

    // Stands in for the map window.
    bool has_window() const override { return true; }

    void screen_message(int level, int nb_lin, std::string_view msg, std::string_view msg1,
                        std::string_view msg2) override;
    void upd_err_count(int ne, int nw) override;
    int prg_bar(int nprg) override;
    void update_wp_n(int nwp, const WpPosArray& pp, const WpSecCount& nns, const WpSecArray& pps,
                     const WpAltLimits& ma) override;
    void update_wp_nam(int i, std::string_view name) override;
    void add_apt(int nba, int na, std::string_view label, float x, float y, float z, int d, int s) override;
    void add_c_msg(std::string_view msg, std::string_view flight, std::string_view folder) override;
    void add_as_name(int nn, std::string_view lnam, std::string_view snam) override;
    void trig_as(int nz, int code) override;
    void UpdMap(std::string_view map, std::string_view trn, int ni, int nj, float xmx, float ymx) override;
    void set_genmap() override;
    // Number of recorded calls whose line starts with name followed by a blank or the end.
    int count(std::string_view name) const;
};

// Installs a hooks object for the lifetime of a scope (tests).
class ScopedMapHooks {
public:
    explicit ScopedMapHooks(MapHooks* h) : prev_(set_map_hooks(h)) {}
    ~ScopedMapHooks() { set_map_hooks(prev_); }
    ScopedMapHooks(const ScopedMapHooks&) = delete;
    ScopedMapHooks& operator=(const ScopedMapHooks&) = delete;
private:
    MapHooks* prev_;
};

// Free functions with the hook names, as the computing side calls them.
void screen_message(int level, int nb_lin, std::string_view msg, std::string_view msg1 = {},
                    std::string_view msg2 = {});
void upd_err_count(int ne, int nw);
int prg_bar(int nprg);
void update_wp_n(int nwp, const WpPosArray& pp, const WpSecCount& nns, const WpSecArray& pps,
                 const WpAltLimits& ma);
void update_wp_nam(int i, std::string_view name);
void add_apt(int nba, int na, std::string_view label, float x, float y, float z, int d, int s);
void add_c_msg(std::string_view msg, std::string_view flight, std::string_view folder);
void add_as_name(int nn, std::string_view lnam, std::string_view snam);
std::string get_as_name(int nz);
void trig_as(int nz, int code);
void UpdMap(std::string_view map, std::string_view trn, int ni, int nj, float xmx, float ymx);
void set_genmap();
