#include "mapwindow/view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "mapwindow/display_store.hpp"
#include "mapwindow/map_window.hpp"

namespace mw {

std::string s2hms(float t) {
    long s = std::lround(t);
    if (s < 0) s = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
    return buf;
}

void getminmax(int /*ignoreXY*/) {
    tmin = 1e10f;
    tmax = -1e10f;
    xmin = ymin = zmin = 1e10f;
    xmax = ymax = zmax = -1e10f;
    if (ntrj < 1) {
        ct1.clear();
        ct2.clear();
        tgrad_s = 1800;
        tgrad_0 = 0;
        tgrad_n = 0;
        zmin = -1000;
        return;
    }
    int n = std::min(ntrj, kTrjRows);
    float t0 = pptrj[0][0], t1 = pptrj[std::size_t(n - 1)][0];
    ct1 = s2hms(t0);
    ct2 = s2hms(t1);
    float span = t1 - t0;
    tgrad_s = span < 10800.0f ? 1800.0f : 3600.0f;
    tgrad_0 = tgrad_s * (std::floor(t0 / tgrad_s) + 1.0f);
    tgrad_n = int(std::floor(span / tgrad_s)) + 2;
    for (int i = 0; i < n; ++i) {
        const TrjRow& r = pptrj[std::size_t(i)];
        tmin = std::min(tmin, r[0]);
        tmax = std::max(tmax, r[0]);
        xmin = std::min(xmin, r[1]);
        xmax = std::max(xmax, r[1]);
        ymin = std::min(ymin, r[2]);
        ymax = std::max(ymax, r[2]);
        for (int k = 3; k <= 5; ++k) {
            zmin = std::min(zmin, r[std::size_t(k)]);
            zmax = std::max(zmax, r[std::size_t(k)]);
        }
    }
    zmin = std::min(zmin, -1000.0f);
}

void set_ortho() {
    selboxtop = DisplayMap == 3 ? WinTop - baroheight : WinTop;
    float bx0 = xmin, bx1 = xmax, by0 = ymin, by1 = ymax;
    if (bx1 < bx0 || by1 < by0) {  // no track rows: a 10 km square
        bx0 = by0 = 0.0f;
        bx1 = by1 = 10000.0f;
    }
    float dx = bx1 - bx0, dy = by1 - by0;
    float r = int(dx) == 0 ? 1.0f : dy / dx;
    // A flight without extent on an axis would give a window of no width: it is framed as a square
    // of its other extent, or of 1 km around a single point.
    if (dx < 1.0f && dy < 1.0f) {
        float cx = (bx0 + bx1) / 2, cy = (by0 + by1) / 2;
        bx0 = cx - 500.0f; bx1 = cx + 500.0f; by0 = cy - 500.0f; by1 = cy + 500.0f;
        dx = dy = 1000.0f;
    } else if (dx < 1.0f) {
        float cx = (bx0 + bx1) / 2;
        bx0 = cx - dy / 2; bx1 = cx + dy / 2;
        dx = dy;
    }
    int mw_ = std::max(1, MapWid), mt = std::max(1, MapTop);
    float p = float(mt) / float(mw_);
    if (p > r) {
        xmap_min = bx0 - 0.05f * dx;
        xmap_max = bx1 + 0.05f * dx;
        float h = (1.1f * p * dx - dy) / 2;
        ymap_min = by0 - h;
        ymap_max = by1 + h;
    } else {
        float h = (1.1f * dy / p - dx) / 2;
        xmap_min = bx0 - h;
        xmap_max = bx1 + h;
        ymap_min = by0 - 0.05f * dy;
        ymap_max = by1 + 0.05f * dy;
    }
    xmap_cen = (xmap_min + xmap_max) / 2;
    ymap_cen = (ymap_min + ymap_max) / 2;
    float z = zoomf > 0 ? zoomf : 1.0f;
    xwMmin = xmap_cen + xoffset - (xmap_max - xmap_min) / 2 / z;
    xwMmax = xmap_cen + xoffset + (xmap_max - xmap_min) / 2 / z;
    ywMmin = ymap_cen + yoffset - (ymap_max - ymap_min) / 2 / z;
    ywMmax = ymap_cen + yoffset + (ymap_max - ymap_min) / 2 / z;
    resol = (xwMmax - xwMmin) / float(mw_);
    PlaneSize = 12.0f * resol;

    double m = double(mw_) * double(resol) * 0.08666;
    if (m > 0) {
        double lg = std::log10(m);
        double d = std::floor(lg);
        double a = std::pow(10.0, lg - d);
        double k = 10, nm = 5;
        if (a < 1.414) { k = 1; nm = 0.5; }
        else if (a < 3.2) { k = 2; nm = 1; }
        else if (a < 7) { k = 5; nm = 2; }
        KmSca = float(k * std::pow(10.0, d));
        NMSca = float(nm * std::pow(10.0, d));
        if (KmSca < 2000) {
            KmSca = 2000;
            NMSca = 1000;
        }
    }

    int ww = std::max(1, windowInfo.width);
    float t0 = tmin, t1 = tmax;
    if (!(t1 >= t0)) { t0 = 0; t1 = 0; }
    if (t1 - t0 < 1.0f) { t0 -= 30.0f; t1 += 30.0f; }  // a single fix still gets a time axis
    float q = float(xbaromin) / float(std::max(1, ww - 2 * xbaromin)) * (t1 - t0);
    xwBmin = t0 - q;
    xwBmax = t1 + q;
    float z0 = zmin, z1 = zmax;
    if (!(z1 > z0)) z1 = z0 + 1.0f;
    float R = z1 - z0, s = 0.1f * R;
    int bh = std::max(baroheight, labelheight + 1);
    ywBmin = z0 - s - (float(bh) / float(bh - labelheight) - 1.0f) * 1.3f * R;
    ywBmax = z1 + 2 * s;
    resBx = (xwBmax - xwBmin) / float(ww);
    resBy = (ywBmax - ywBmin) / float(std::max(1, DisplayMap == 3 ? baroheight : WinTop));

    float qd = float(xbaromin) / float(std::max(1, kProfileWidth - 2 * xbaromin)) * (ddmax - ddmin);
    xwDmin = ddmin - qd;
    xwDmax = ddmax + qd;
    float sd = 0.2f * (zdmax - zdmin);
    ywDmin = zdmin - sd;
    ywDmax = zdmax + sd;
    resDx = (xwDmax - xwDmin) / float(kProfileWidth);
    resDy = (ywDmax - ywDmin) / float(std::max(1, baroheight));
}

}  // namespace mw
