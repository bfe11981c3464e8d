#include "check/check_local.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <omp.h>

#include "foundation/map_hooks.hpp"
#include "check/apt.hpp"
#include "check/markers.hpp"
#include "check/start_end.hpp"
#include "check/store_ppp.hpp"
#include "check/trace.hpp"
#include "foundation/coord_text.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/paths.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "foundation/utm.hpp"
#include "airspace/topogr_as.hpp"
#include "reach/get_lz.hpp"
#include "reach/topogr.hpp"
#include "shared/airspace_records.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/flight_records.hpp"
#include "shared/landing_records.hpp"
#include "shared/plan_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/terrain_records.hpp"
#include "shared/units_records.hpp"
#include "tasks/def_wp.hpp"
#include "terrain/geogra.hpp"
#include "terrain/topogr.hpp"

using rg_check::trace;

namespace {

CheckOutcome g_outcome;

// A failure met inside the check: the message to show; the check ends with result 0.
struct CheckFault : std::exception {
    std::string what_;
    explicit CheckFault(std::string w) : what_(std::move(w)) {}
    const char* what() const noexcept override { return what_.c_str(); }
};

std::string hms(float t, std::size_t len = 20) {
    std::string s;
    to_hms(t, s, len);
    return s;
}

// Horizontal ground speed at fix n from its neighbours (fixes 1 and 2 at the first fix, the last two
// at the last one); 0 when the two fixes carry the same time.
float ground_speed(const FArray<float, 2>& p, int32_t n, int32_t ntot) {
    int32_t a = n - 1, b = n + 1;
    if (n <= 1) {
        a = 1;
        b = 2;
    } else if (n >= ntot) {
        a = ntot - 1;
        b = ntot;
    }
    if (a < 1 || b > ntot) return 0.0f;
    const float dt = p(0, b) - p(0, a);
    if (!(dt > 0.0f)) return 0.0f;
    const float vx = (p(1, b) - p(1, a)) / dt, vy = (p(2, b) - p(2, a)) / dt;
    return std::sqrt(vx * vx + vy * vy);
}

float energy_altitude(const FArray<float, 2>& p, int32_t n, int32_t ntot) {
    const float v = ground_speed(p, n, ntot);
    return p(3, n) + (v * v - loca00.vfmax * loca00.vfmax) / (2.0f * 9.80665f);
}

// One check step as the walk along the fixes prepares it.
struct Step {
    int32_t n = 0;          // checked fix
    int32_t n_mid = 0;      // last fix that takes this step's result (0: none)
    float t_mid = 0.0f;
    int32_t table = 0;      // landing-zone table order in force (index into the snapshots)
    bool record = false;    // the escape-record time condition is met
    AptInput in;
    AptResult res;
};

// The check's own arrays, freed when the check ends whatever the way.
struct Work {
    FArray<float, 2> trk_pos;
    FArray<int32_t, 1> trk_col;
    FArray<int32_t, 1> assec;
    std::vector<std::unique_ptr<AptWork>> workers;
    std::vector<std::vector<airport>> tables;
};

void label_and_add_apt(int32_t nb) {
    for (int32_t i = 1; i <= nb; ++i) {
        const airport& a = lz0000.apt(i);
        const std::string label = trimmed(a.nam) + " (" + std::to_string(nint(a.z * units.fcvalt)) + " " +
                                  trimmed(unitc.cunitalt) + ")";
        add_apt(nb, i - 1, label, trn001.x_scn_mx - a.x, a.y, a.z, a.dif, a.sel ? 1 : 0);
    }
}

void fill_trk_pos(Work& w, const FArray<float, 2>& p, int32_t n) {
    float lat = 0.0f, lon = 0.0f;
    xytolatlon(p(1, n), p(2, n), lat, lon);
    w.trk_pos(1, n) = lat;
    w.trk_pos(2, n) = lon;
    w.trk_pos(3, n) = p(3, n);
}

// A name taken into a file name: no folder separator can take the file out of its folder.
std::string file_part(std::string s) {
    for (char& c : s)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    return s;
}

int32_t thread_count() {
    if (verdbg00.qdbg_l_0 || verdbg00.qdbg_l_1) return 1;  // debug lines keep their order
    return std::clamp(rguard00.num_threads, 1, std::max(1, omp_get_max_threads()));
}

int32_t run_check(int32_t nrcmp, int32_t& ntrj_c, float* trj_c, int32_t& ndeg_c, float* deg_c, float& xw1,
                  float& xw2, float& yw1, float& yw2, Work& w) {
    const bool fr = cmndta001.qfr;
    const bool qbatch = rguard02.qbatch;
    const bool dbg0 = verdbg00.qdbg_l_0;
    auto& rm = rangeguard_mod;
    auto& ppsec = rm.ppsec;
    auto& zp = altitude.zp;

    // 1-2. Start.
    elapsed_time();
    const float t_start = elapsed_time();
    std::vector<bool> qapt_hit(15000, false);
    trace("ENTER check_local : qcalcdeg", rguard00.qcalcdeg);
    if (loca02.ntot <= 0 || !ppsec.allocated()) {
        error_message_rgd(2, fr ? "Pas de fichier ouvert" : "No file open");
        return 0;
    }
    if (!(loca00.dt_chk > 0.0f)) {
        error_message_rgd(1, fr ? "Intervalle de contr\xF4le nul ou n\xE9gatif" : "The check interval must be above 0 s");
        return 0;
    }

    // 3. Summary file.
    if (rguard00.qwrsum) summary_open();

    // 4. Re-computation.
    if (nrcmp >= 1) {
        if (rguard00.qfc_chg) {
            trace("CALL GEOGRA");
            geogra();
            rguard00.qfc_chg = false;
            xw1 = trn001.x_scn_mx - trn001.xmin_r;
            xw2 = trn001.x_scn_mx - trn001.xmax_r;
            yw1 = trn001.ymin_r;
            yw2 = trn001.ymax_r;
            trace("WRK RCT", xw1, xw2, yw1, yw2);
        }
        get_lz(true);
    }
    const int32_t ntot = loca02.ntot;
    const int32_t nb_lnd = std::clamp(lz0000.nb_lnd, 0, maxlnd);

    // 5. Names.
    CheckOutcome o;
    extract_name(loca_c.infile, o.flight);
    o.flight_base = o.flight;
    {
        std::size_t cut = std::string::npos;
        for (const char* ext : {".ftr", ".FTR", ".igc", ".IGC"}) {
            const std::size_t p = o.flight.rfind(ext);
            if (p != std::string::npos && (cut == std::string::npos || p > cut)) cut = p;
        }
        if (cut != std::string::npos) o.flight_base = o.flight.substr(0, cut);
    }

    trace("SUMMARY FILE", rguard00.qwrsum ? "on" : "off", o.flight, loca00.ngra, loca00.dt_chk);

    std::ofstream dbgf;
    if (dbg0 && !trimmed(rguard01.dbgfile).empty()) dbgf.open(trimmed(rguard01.dbgfile), std::ios::binary | std::ios::trunc);

    // 6. Sizes.
    loca02.nvar = 4;
    rm.ppsec_dg.deallocate();
    rm.deg_nam.deallocate();
    rm.deg_pos.deallocate();
    rm.deg_len.deallocate();
    rm.deg_prm.deallocate();
    rm.deg_typ.deallocate();
    const float dt_wri = float(std::max(loca00.ngra, 1)) * loca00.dt_chk;
    const float span = ppsec(0, ntot) - ppsec(0, 1);
    const int32_t ndegmax = nb_lnd + std::max(0, trunc_int(1.2f * span / dt_wri));
    const float fsort = float(ndegmax) * float(nb_lnd) * (trn001.zmax + trn001.zmoy);
    rguard00.qsort = rguard00.qopt_sort && fsort >= 1e9f;
    const float d_srt = std::max(trn001.xmax - trn001.xmin, trn001.ymax - trn001.ymin) / 6.0f;
    if (as0003.qcheckas && !trimmed(as000c.aspfile).empty()) load_airspace();
    const bool qcheckas = as0003.qcheckas;

    // 7. Arrays.
    auto fail_alloc = [&](const char* name) {
        log_message_f(std::string("Allocate ") + name + " failed");
        throw std::bad_alloc();
    };
    const int32_t nrec = std::max(ndegmax, 1);
    if (!rm.deg_nam.allocate({1, nrec})) fail_alloc("deg_nam");
    if (!rm.deg_pos.allocate({1, 3}, {1, ldegmax}, {1, nrec})) fail_alloc("deg_pos");
    if (!rm.deg_len.allocate({1, nrec})) fail_alloc("deg_len");
    if (!rm.deg_prm.allocate({1, 3}, {1, nrec})) fail_alloc("deg_prm");
    if (!rm.deg_typ.allocate({1, nrec})) fail_alloc("deg_typ");
    const int32_t nthreads = thread_count();
    const int32_t store_cap = int32_t(std::min<int64_t>(int64_t(ndegmax) * nb_lnd / 4, int64_t(nb_lnd) * ldegmax));
    for (int32_t k = 0; k < nthreads; ++k) {
        w.workers.push_back(std::make_unique<AptWork>());
        if (const char* bad = w.workers.back()->allocate(nb_lnd, store_cap)) fail_alloc(bad);
    }
    if (!w.trk_pos.allocate({1, 3}, {1, ntot})) fail_alloc("trk_pos");
    if (!w.trk_col.allocate({1, ntot})) fail_alloc("trk_col");
    w.trk_col.fill(1);
    if (!w.assec.allocate({1, std::max(loca00.nb_trj, ntot)})) fail_alloc("assec");
    w.assec.fill(kAsNoZone);

    // 8. Check values and the track with escape paths.
    for (int32_t n = 1; n <= ntot; ++n)
        if (ppsec(4, n) != 999.0f) ppsec(4, n) = 0.0f;
    if (!rm.ppsec_dg.allocate({0, loca02.nvar}, {1, std::max(5 * ntot / 2, 1)})) fail_alloc("ppsec_dg");
    if (qcheckas && airspace_mod.as_dt.allocated()) airspace_mod.as_dt.fill(0.0f);

    // 9. Phases.
    int32_t n_rel = 1, n_circ = ntot, n_fin = 0;
    start_end(ppsec, zp, n_rel, n_circ, n_fin);
    n_rel = std::clamp(n_rel, 1, ntot);
    n_circ = std::clamp(n_circ, 1, ntot);
    if (dbg0) trace("N_REL, N_CIRC", n_rel, n_circ);

    // 10. Before the release.
    int32_t n_dg = 0;
    for (int32_t n = 1; n <= n_rel - 1; ++n) {
        ppsec(4, n) = 998.0f;
        rg_check::append_dg_fix(n_dg, n, ppsec, rm.ppsec_dg);
        fill_trk_pos(w, ppsec, n);
        w.trk_col(n) = 1;
    }

    // 11. Too short (a circuit entry before the release counts as too short).
    const float d_fly = ppsec(0, n_circ) - ppsec(0, n_rel);
    if (n_circ < n_rel || std::fabs(d_fly) < 2.0f * dt_wri) {
        const std::string d = left_adjust(hms(std::max(d_fly, 0.0f), 12));
        const std::string msg = fr ? "Dur\xE9" "e de vol (" + d + ") trop courte" : "Flight duration (" + d + ") too short";
        error_message_rgd(2, msg);
        log_message_f(msg);
        loca02.ntot = 0;
        return 0;
    }

    // 12. Start values.
    float t_chk = ppsec(0, n_rel) - 0.01f * loca00.dt_chk;
    int32_t n_chk_0 = n_rel, n_mid_0 = n_rel;
    float t_mid_0 = ppsec(0, n_rel), t_wri = ppsec(0, n_rel);
    ndeg_c = 0;
    loca00.dt_noloc = 0.0f;
    loca00.dt_fly = 0.0f;
    float dh_integral = 0.0f, dh_noloc_max = 0.0f, dt_flat = 0.0f, dhg_min = 10000.0f;
    bool qloc_old = false;

    // 13. The fields to the map window.
    if (!qbatch) label_and_add_apt(nb_lnd);

    // 14. Final-glide exemption.
    const bool fin_on = rguard00.qdir_fin && rd_fpl_0.nb_wp >= 1 && n_fin >= 1;
    float z_fin = 0.0f, x_fin = 0.0f, y_fin = 0.0f;
    if (rd_fpl_0.nb_wp >= 1) {
        const int32_t k = std::min(rd_fpl_0.nb_wp - 1, maxtp);
        x_fin = rd_fpl_1.tpx(k);
        y_fin = rd_fpl_1.tpy(k);
        if (rguard00.qdir_fin && rd_fpl_0.nb_wp >= 3) z_fin = z_ground_p(x_fin, y_fin, zp);
    }

    // 15. Progress.
    if (!qbatch) prg_bar(-1);
    const float xcomp = (ppsec(0, n_circ) - ppsec(0, n_rel)) / loca00.dt_chk;
    const int32_t ncomp = std::max(1, nint(0.05f * xcomp));

    // The walk along the fixes: low-height time, and the check steps with what the field evaluation
    // needs. The landing-zone table is sorted here, in step order, and each order kept.
    w.tables.emplace_back(lz0000.apt.data(), lz0000.apt.data() + nb_lnd);
    float xc00 = -1e6f, yc00 = -1e6f;
    int32_t ns00 = 0;
    std::vector<Step> steps;
    for (int32_t n = n_rel; n <= n_circ; ++n) {
        fill_trk_pos(w, ppsec, n);
        if (loca00.sfty_f > 0.0f) {
            float x = ppsec(1, n), y = ppsec(2, n);
            float z = rguard00.qtez ? energy_altitude(ppsec, n, ntot) : ppsec(3, n);
            float dhg = 0.0f;
            int32_t nslope = 0;
            slope(x, y, z, loca00.sfty_f, zp, dhg, nslope);
            // Outside the terrain there is no height above the ground to test.
            if (dhg != z_outside && dhg < loca00.sfty_f) {
                bool exempt = false;
                if (fin_on) {
                    if (n >= n_fin) {
                        exempt = true;
                    } else {
                        const float dt = ppsec(0, n_fin) - ppsec(0, n);
                        const float ddx = ppsec(1, n) - x_fin, ddy = ppsec(2, n) - y_fin;
                        const float dd = std::sqrt(ddx * ddx + ddy * ddy);
                        const float dz = ppsec(3, n) - z_fin;
                        if (dt < 180.0f || dd < 6000.0f) exempt = dz <= 0.0f || dd / dz < loca00.fcalc;
                    }
                }
                if (!exempt && n > 1 && n < ntot) {
                    dhg_min = std::min(dhg_min, dhg);
                    dt_flat += (ppsec(0, n + 1) - ppsec(0, n - 1)) / 2.0f;
                }
            }
        }
        if (!(ppsec(0, n) >= t_chk)) continue;

        Step s;
        s.n = n;
        t_chk = ppsec(0, n) + loca00.dt_chk;
        s.t_mid = (ppsec(0, n) + t_chk) / 2.0f;
        s.n_mid = 0;
        for (int32_t k = n; k <= ntot - 1; ++k)
            if (ppsec(0, k + 1) > s.t_mid) {
                s.n_mid = k;
                break;
            }
        const float x = ppsec(1, n), y = ppsec(2, n);
        float z = ppsec(3, n);
        if (qcheckas) {
            int32_t k_typ = kAsNoZone;
            if (!check_as_wn(x, y, z, false, rguard00.qnav, k_typ)) {
                w.assec(n) = k_typ;
                trace("AS : ", ppsec(0, n), n, k_typ);
            }
        }
        if (rguard00.qtez) z = energy_altitude(ppsec, n, ntot);
        if (rguard00.qsort && std::max(std::fabs(x - xc00), std::fabs(y - yc00)) > d_srt) {
            xc00 = x;
            yc00 = y;
            sort_lz(xc00, yc00);
            if (!qbatch) label_and_add_apt(nb_lnd);
            ++ns00;
            trace("SORT ", ns00);
            w.tables.emplace_back(lz0000.apt.data(), lz0000.apt.data() + nb_lnd);
        }
        s.table = int32_t(w.tables.size()) - 1;
        float xx01 = x, yy01 = y, zz01 = z, dhg = 0.0f;
        int32_t nslope = 0;
        slope(xx01, yy01, zz01, loca00.sfty_g, zp, dhg, nslope);
        if (dhg <= 0.0f) {
            xx01 = x;
            yy01 = y;
            zz01 = z;
            nslope = 0;
        }
        s.in = AptInput{x, y, z, xx01, yy01, zz01, nslope, nullptr, nb_lnd, ppsec(0, n), false};
        if (ppsec(0, n) >= t_wri + dt_wri) {
            t_wri = ppsec(0, n);
            s.record = true;
            s.in.want_route = true;
        }
        steps.push_back(std::move(s));
    }
    for (Step& s : steps) s.in.table = w.tables[size_t(s.table)].data();

    // The steps, a block at a time: the field evaluations (in parallel when threads are allowed; each
    // depends only on its own step), then the results in step order.
    const int32_t nsteps = int32_t(steps.size());
    // Interactive runs report progress between blocks; batch runs take the steps in one block.
    const int32_t block = qbatch ? std::max(nsteps, 1) : std::max(ncomp, 1);
    int32_t n_tim = 0, n_deg = 0, n_dt_last = n_rel - 1;
    std::vector<int32_t> caps_before;
    for (auto& wk : w.workers) caps_before.push_back(wk->pppst_d.ubound(2) + wk->pppst_c.ubound(2));
    bool fault = false;
    std::string fault_what;
    for (int32_t b0 = 0; b0 < nsteps; b0 += block) {
        const int32_t b1 = std::min(nsteps, b0 + block);
#pragma omp parallel for num_threads(nthreads) schedule(dynamic, 4) if (nthreads > 1)
        for (int32_t k = b0; k < b1; ++k) {
            try {
                apt(steps[size_t(k)].in, *w.workers[size_t(omp_get_thread_num())], zp, steps[size_t(k)].res);
            } catch (const std::exception& e) {
#pragma omp critical(check_fault)
                {
                    fault = true;
                    fault_what = e.what();
                }
            }
        }
        if (fault) {
            if (fault_what == std::bad_alloc().what()) throw std::bad_alloc();
            throw CheckFault(fault_what);
        }

        for (int32_t k = b0; k < b1; ++k) {
            Step& s = steps[size_t(k)];
            const AptResult& r = s.res;
            const int32_t n = s.n;
            // 1. Progress.
            if (n_tim % ncomp == 0) {
                const int32_t nprg = trunc_int(100.0 * n_tim / std::max(xcomp, 1e-6f));
                if (dbg0) trace("", hms(ppsec(0, n)), n_tim, elapsed_time() - t_start, nprg);
                if (!qbatch) prg_bar(nprg);
            }
            ++n_tim;
            // 8. The step's result on its fixes.
            const bool qloc = r.nb_ok >= 1;
            if (!qloc) {
                loca00.dt_noloc += s.t_mid - t_mid_0;
                dh_integral += r.dhmismin * (s.t_mid - t_mid_0);
                dh_noloc_max = std::max(dh_noloc_max, r.dhmismin);
                for (int32_t j = n_mid_0 + 1; j <= s.n_mid; ++j) {
                    w.trk_col(j) = 2;
                    if (ppsec(4, j) == 0.0f) ppsec(4, j) = std::min(r.dhmismin, 900.0f);
                }
            } else {
                for (int32_t j = n_mid_0 + 1; j <= s.n_mid; ++j) {
                    w.trk_col(j) = 1;
                    if (ppsec(4, j) == 0.0f) ppsec(4, j) = -r.dhg_ok;
                }
            }
            // The debug file: the step's fix and its reached fields.
            if (dbgf.is_open()) {
                float lat = 0.0f, lon = 0.0f;
                xytolatlon(s.in.x, s.in.y, lat, lon);
                std::string clat, clon;
                dms(lat, 1, clat);
                dms(lon, 2, clon);
                dbgf << "\n"
                     << trimmed(hms(ppsec(0, n))) << " " << trimmed(clat) << " " << trimmed(clon) << " "
                     << fmt_i(nint(ppsec(3, n)), 4) << " " << fmt_i(r.nb_ok, 3) << r.reached << "\n"
                     << r.field_lines;
            }
            // 9. Summary events.
            if (rguard00.qwrsum) {
                const bool first = k == 0;
                if (qloc && (!qloc_old || first)) summary_event(true, ppsec(0, n), s.in.xx01, s.in.yy01, s.in.zz01);
                else if (!qloc && qloc_old) summary_event(false, ppsec(0, n), s.in.xx01, s.in.yy01, s.in.zz01);
            }
            // 10-11. The track with escape paths, and the escape record.
            for (int32_t j = n_chk_0 + 1; j <= n - 1; ++j) rg_check::append_dg_fix(n_dg, j, ppsec, rm.ppsec_dg);
            bool made = false;
            if (s.record && r.target >= 1) {
                if (n_deg >= ndegmax) {
                    trace("n_deg maximum reached", ndegmax);
                } else {
                    made = true;
                    ++n_deg;
                    const airport& a = s.in.table[r.target - 1];
                    const int32_t nb_rch = r.nb_ok >= 1 ? r.nb_ok : r.nb_lo >= 1 ? -1 : 0;
                    RoutePoints ppp = r.route;
                    finish_deg(n_deg, r.nndd, nb_rch, ppp, rm.deg_pos, rm.deg_typ, rm.deg_len);
                    rm.deg_nam(n_deg) = a.nam;
                    rm.deg_prm(1, n_deg) = r.target;
                    rm.deg_prm(2, n_deg) = r.target_crb ? 1 : 0;
                    rm.deg_prm(3, n_deg) = nint(100.0f * ppsec(0, n));
                    if (dbg0) {
                        const std::string t = hms(ppsec(0, n), 12);
                        write_deg(rm.deg_len(n_deg), ppp,
                                  "Tracks/" + file_part(o.flight_base) + "-" + t.substr(0, 2) + t.substr(3, 2) +
                                      t.substr(6, 2) + "-" + file_part(trimmed(a.nam)) + ".csv");
                    }
                    int32_t code = nb_rch;
                    if (nb_rch >= 1) {
                        const size_t hit = size_t(std::min(r.target, 14999));
                        if (qapt_hit[hit]) code = -49;
                        qapt_hit[hit] = true;
                    }
                    copy_deg(n, n_dg, code, r.nndd, r.route, ppsec, rm.ppsec_dg);
                    if (!qbatch && deg_c) copy_deg_c(n, n_deg, ndeg_c, nb_rch, r.nndd, r.route, ppsec, deg_c);
                }
            }
            if (!made) rg_check::append_dg_fix(n_dg, n, ppsec, rm.ppsec_dg);
            // 12.
            n_chk_0 = n;
            n_dt_last = n;
            n_mid_0 = s.n_mid;
            t_mid_0 = s.t_mid;
            qloc_old = qloc;
        }
    }
    trace("end track loop");
    for (size_t k = 0; k < w.workers.size(); ++k) {
        const int32_t cap = w.workers[k]->pppst_d.ubound(2) + w.workers[k]->pppst_c.ubound(2);
        if (cap != caps_before[k])
            log_message_f("Path stores grown to " + std::to_string(w.workers[k]->pppst_d.ubound(2)) + " and " +
                          std::to_string(w.workers[k]->pppst_c.ubound(2)) + " points");
    }

    // After the loop: the fixes after the last step.
    for (int32_t n = n_dt_last + 1; n <= ntot; ++n) {
        ppsec(4, n) = 995.0f;
        fill_trk_pos(w, ppsec, n);
        w.trk_col(n) = 1;
        rg_check::append_dg_fix(n_dg, n, ppsec, rm.ppsec_dg);
    }
    loca02.ntot_dg = n_dg;
    trace("", dt_flat, " en dessous de ", loca00.sfty_f, " mini=", dhg_min);

    // Airspace times.
    float as_dt_tot = 0.0f;
    if (qcheckas) {
        if (airspace_mod.as_dt.allocated())
            for (int32_t k = 0; k < as0001.nb_zon && k <= airspace_mod.as_dt.ubound(1); ++k)
                if (airspace_mod.as_dt(k) > 0.0f) as_dt_tot += airspace_mod.as_dt(k);
        if (rguard00.qwrsum) summary_airspace(as_dt_tot);
    }

    // Landing areas for the GeoJSON file.
    if (rguard00.qgeojson) {
        for (int32_t i = 1; i <= nb_lnd; ++i) {
            if (n_deg >= ndegmax) {
                trace("n_deg maximum reached", ndegmax);
                continue;
            }
            ++n_deg;
            RoutePoints ppp{};
            const airport& a = lz0000.apt(i);
            ppp(1, 1) = a.x;
            ppp(2, 1) = a.y;
            ppp(3, 1) = a.z;
            finish_deg(n_deg, 1, -99, ppp, rm.deg_pos, rm.deg_typ, rm.deg_len);
            rm.deg_nam(n_deg) = a.nam;
        }
    }

    o.dt_noloc = loca00.dt_noloc;
    o.dt_fly = loca00.dt_fly = ppsec(0, n_circ) - ppsec(0, n_rel);
    o.dh_mean = loca00.dt_noloc > 0.0f ? dh_integral / loca00.dt_noloc : 0.0f;
    o.dh_noloc_max = dh_noloc_max;
    o.dt_flat = dt_flat;
    o.dhg_min = dhg_min;
    o.as_dt_tot = as_dt_tot;
    o.steps = nsteps;
    for (const Step& s : steps) o.step_fixes.push_back(s.n);
    o.n_deg = n_deg;
    o.n_rel = n_rel;
    o.n_circ = n_circ;
    o.n_fin = n_fin;

    if (rguard00.qgeojson)
        write_geojson(geojson_name(), o.flight, w.trk_pos, w.trk_col, n_deg, rm.deg_len, rm.deg_typ, rm.deg_pos,
                      rm.deg_nam);
    if (dbg0) write_track_profile(o);
    trace("LDMAX, LDEGMAX", ldegmax, ldegmax);
    trace("N_DEG, NDEGMAX", n_deg, ndegmax);
    if (!qbatch) {
        if (trj_c) copy_c(ppsec, w.assec, ntrj_c, trj_c);
        if (trj_c)
            for (int32_t r = 0; r < ntrj_c; ++r) trj_c[size_t(r) * 7 + 1] = trn001.x_scn_mx - trj_c[size_t(r) * 7 + 1];
        if (nrcmp == 0) def_wp_n();
    }
    trace("NTRJ_C, NDEG_C", ntrj_c, ndeg_c);

    // Reports.
    if (qbatch) write_batch_line(o);
    const std::string msg = end_of_check_message(o);
    console_free(msg);
    if (!qbatch) {
        std::string folder, name;
        extract_path_name(trn00c.trnfile, folder, name);
        add_c_msg(msg, loca_c.infile, folder);
    }
    const std::size_t sep = msg.find(" : ");
    log_message_f(slash_safe(sep == std::string::npos ? msg : msg.substr(sep + 3)));
    if (rguard00.qwrsum) summary_close(msg);
    g_outcome = o;
    trace("CHECK_LOCAL ", elapsed_time() - t_start);
    return 1;
}

}  // namespace

int32_t check_local(int32_t nrcmp, int32_t& ntrj_c, float* trj_c, int32_t& ndeg_c, float* deg_c, float& xw1,
                    float& xw2, float& yw1, float& yw2) {
    Work w;
    try {
        const int32_t res = run_check(nrcmp, ntrj_c, trj_c, ndeg_c, deg_c, xw1, xw2, yw1, yw2, w);
        if (res == 0 && rguard00.qwrsum) summary_close(std::string());
        return res;
    } catch (const std::bad_alloc&) {
        error_message_rgd(1, cmndta001.qfr ? "Probl\xE8me d'allocation m\xE9moire" : "Memory allocation problem");
    } catch (const std::exception& e) {
        error_message_rgd(1, std::string(cmndta001.qfr ? "Erreur interne du contr\xF4le : " : "Internal fault in the check: ") +
                                 e.what());
    }
    if (rguard00.qwrsum) summary_close(std::string());
    return 0;
}

const CheckOutcome& last_check_outcome() { return g_outcome; }
