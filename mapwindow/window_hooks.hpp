// The map window's side of the map hooks: the computing side fills the window's display store
// through them while the window runs, and its long work calls the progress hook. One hooks object
// serves one window; the window's start installs it for its run.
#pragma once

#include "foundation/map_hooks.hpp"
#include "mapwindow/window_state.hpp"

namespace mw {

class WindowMapHooks : public MapHooks {
public:
    // beeper: what rings the notices' beeps (nullptr: the real one).
    explicit WindowMapHooks(MapWindow& w, Beeper* beeper = nullptr) : MapHooks(beeper), w_(w) {}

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
    std::string get_as_name(int nz) override;
    void trig_as(int nz, int code) override;
    // The terrain of the loaded flight: map image and terrain names, columns, rows, extent (m).
    void UpdMap(std::string_view map, std::string_view trn, int ni, int nj, float xmx, float ymx) override;
    // The map image of a terrain generated from a download is made with the next relief image.
    void set_genmap() override;

private:
    MapWindow& w_;
};

// The progress value and the overlay's texts that follow from it.
void set_progress(MapWindow& w, int nprg);
// The airspace file read into the store unless it holds it already (what the read found kept in the
// store's as_info, its zones also in the store's records, as0001 and airspace_mod); a read that keeps
// no zone
// switches airspace display and checking off, with the Display menu's mark.
void load_airspace(MapWindow& w);

}  // namespace mw
