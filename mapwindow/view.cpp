/*
 * Turns the flight's track into the coordinate windows of the panels. getminmax finds the extents
 * of time, position and height and has to run first; set_ortho then derives the map, barogram and
 * profile windows and their units per pixel. scale_box_pixels reads the scale bar that set_ortho
 * chose.
 */
#include "mapwindow/view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>


namespace mw {

// Rounds to the nearest second and wraps at a day: 90061.6 becomes 90062, then 3662, shown as
// 01:01:02. Negative times show as 00:00:00.
std::string s2hms(float t) {
    long s = std::lround(t);
    if (s < 0) s = 0;
    s %= 86400;  // a flight across midnight UTC: the next day's times as the logger wrote them
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
    return buf;
}

void getminmax(MapWindow& w, int /*ignoreXY*/) {
    View& v = w.view;
    const DisplayStore& s = w.store;
    // The limits start inverted, so that the first row replaces both. Without rows x, y and time
    // stay so, and set_ortho knows that case by a maximum below its minimum.
    v.tmin = 1e10f;
    v.tmax = -1e10f;
    v.xmin = v.ymin = v.zmin = 1e10f;
    v.xmax = v.ymax = v.zmax = -1e10f;
    if (s.ntrj < 1) {
        v.ct1.clear();
        v.ct2.clear();
        v.tgrad_s = 1800;
        v.tgrad_0 = 0;
        v.tgrad_n = 0;
        v.zmin = -1000;
        return;
    }
    int n = std::min(s.ntrj, kTrjRows);
    float t0 = s.pptrj[0][0], t1 = s.pptrj[std::size_t(n - 1)][0];
    v.ct1 = s2hms(t0);
    v.ct2 = s2hms(t1);
    float span = t1 - t0;
    v.tgrad_s = span < 10800.0f ? 1800.0f : 3600.0f;
    // The first grid line is the next multiple of the step after the start. A flight of 9000 s
    // from 10:17:00 (37020) has a step of 1800, so the first line falls on 21 x 1800 = 37800, or
    // 10:30, and tgrad_n is 5 + 2 = 7.
    v.tgrad_0 = v.tgrad_s * (std::floor(t0 / v.tgrad_s) + 1.0f);
    v.tgrad_n = int(std::floor(span / v.tgrad_s)) + 2;
    for (int i = 0; i < n; ++i) {
        const TrjRow& r = s.pptrj[std::size_t(i)];
        v.tmin = std::min(v.tmin, r[0]);
        v.tmax = std::max(v.tmax, r[0]);
        v.xmin = std::min(v.xmin, r[1]);
        v.xmax = std::max(v.xmax, r[1]);
        v.ymin = std::min(v.ymin, r[2]);
        v.ymax = std::max(v.ymax, r[2]);
        for (int k = 3; k <= 5; ++k) {
            v.zmin = std::min(v.zmin, r[std::size_t(k)]);
            v.zmax = std::max(v.zmax, r[std::size_t(k)]);
        }
    }
    v.zmin = std::min(v.zmin, -1000.0f);
}

void set_ortho(MapWindow& w) {
    View& v = w.view;
    const Layout& L = w.layout;
    const Profile& prof = w.profile;
    v.selboxtop = L.DisplayMap == 3 ? L.WinTop - L.baroheight : L.WinTop;
    float bx0 = v.xmin, bx1 = v.xmax, by0 = v.ymin, by1 = v.ymax;
    if (bx1 < bx0 || by1 < by0) {  // no track rows: a 10 km square
        bx0 = by0 = 0.0f;
        bx1 = by1 = 10000.0f;
    }
    float dx = bx1 - bx0, dy = by1 - by0;
    // A width under 1 m gives r = 1, which suits the squares framed below and avoids a division by
    // zero.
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
    int mw_ = std::max(1, L.MapWid), mt = std::max(1, L.MapTop);
    float p = float(mt) / float(mw_);
    // The tighter axis gets a margin of 5% on both sides and the other is widened to the panel's
    // shape, so that a metre is equally long on both. A flight of 10000 x 5000 m in a square panel
    // has p = 1 and r = 0.5: x spans 11000, h is 3000 and y spans 11000 too.
    if (p > r) {
        v.xmap_min = bx0 - 0.05f * dx;
        v.xmap_max = bx1 + 0.05f * dx;
        float h = (1.1f * p * dx - dy) / 2;
        v.ymap_min = by0 - h;
        v.ymap_max = by1 + h;
    } else {
        float h = (1.1f * dy / p - dx) / 2;
        v.xmap_min = bx0 - h;
        v.xmap_max = bx1 + h;
        v.ymap_min = by0 - 0.05f * dy;
        v.ymap_max = by1 + 0.05f * dy;
    }
    v.xmap_cen = (v.xmap_min + v.xmap_max) / 2;
    v.ymap_cen = (v.ymap_min + v.ymap_max) / 2;
    float z = v.zoomf > 0 ? v.zoomf : 1.0f;
    v.xwMmin = v.xmap_cen + v.xoffset - (v.xmap_max - v.xmap_min) / 2 / z;
    v.xwMmax = v.xmap_cen + v.xoffset + (v.xmap_max - v.xmap_min) / 2 / z;
    v.ywMmin = v.ymap_cen + v.yoffset - (v.ymap_max - v.ymap_min) / 2 / z;
    v.ywMmax = v.ymap_cen + v.yoffset + (v.ymap_max - v.ymap_min) / 2 / z;
    v.resol = (v.xwMmax - v.xwMmin) / float(mw_);
    v.PlaneSize = 12.0f * v.resol;

    // The bar aims at about 8.7% of the visible width, rounded to 1, 2, 5 or 10 times a power of
    // ten. With 1000 pixels of 100 m, m is 8666, d is 3 and a is 8.666, so KmSca becomes 10000 and
    // NMSca 5000.
    double m = double(mw_) * double(v.resol) * 0.08666;
    if (m > 0) {
        double lg = std::log10(m);
        double d = std::floor(lg);
        double a = std::pow(10.0, lg - d);
        double k = 10, nm = 5;
        if (a < 1.414) { k = 1; nm = 0.5; }
        else if (a < 3.2) { k = 2; nm = 1; }
        else if (a < 7) { k = 5; nm = 2; }
        v.KmSca = float(k * std::pow(10.0, d));
        v.NMSca = float(nm * std::pow(10.0, d));
        // A bar shorter than 2 km grows to 2 km while that stays within a quarter of the visible
        // width; a closer view (a short flight, a deep zoom) keeps its shorter bar.
        if (v.KmSca < 2000 && 4.0 * 2000.0 <= double(mw_) * double(v.resol)) {
            v.KmSca = 2000;
            v.NMSca = 1000;
        }
    }

    int ww = std::max(1, L.windowInfo.width);
    float t0 = v.tmin, t1 = v.tmax;
    if (!(t1 >= t0)) { t0 = 0; t1 = 0; }
    if (t1 - t0 < 1.0f) { t0 -= 30.0f; t1 += 30.0f; }  // a single fix still gets a time axis
    // q is the time that xbaromin pixels cover, which leaves that margin on both sides of the
    // curve.
    float q = float(L.xbaromin) / float(std::max(1, ww - 2 * L.xbaromin)) * (t1 - t0);
    v.xwBmin = t0 - q;
    v.xwBmax = t1 + q;
    float z0 = v.zmin, z1 = v.zmax;
    if (!(z1 > z0)) z1 = z0 + 1.0f;
    float R = z1 - z0, s = 0.1f * R;
    int bh = std::max(L.baroheight, L.labelheight + 1);
    // Extends the axis downwards so that the label strip lies below the curves. With bh 200 and
    // labelheight 40 the extra is 0.25 x 1.3 R = 0.325 R, exactly a fifth of the full 1.625 R. The
    // minimum of bh keeps the divisor at 1 or more.
    v.ywBmin = z0 - s - (float(bh) / float(bh - L.labelheight) - 1.0f) * 1.3f * R;
    v.ywBmax = z1 + 2 * s;
    v.resBx = (v.xwBmax - v.xwBmin) / float(ww);
    v.resBy = (v.ywBmax - v.ywBmin) / float(std::max(1, L.DisplayMap == 3 ? L.baroheight : L.WinTop));

    float qd = float(L.xbaromin) / float(std::max(1, kProfileWidth - 2 * L.xbaromin)) * (prof.ddmax - prof.ddmin);
    v.xwDmin = prof.ddmin - qd;
    v.xwDmax = prof.ddmax + qd;
    float sd = 0.2f * (prof.zdmax - prof.zdmin);
    v.ywDmin = prof.zdmin - sd;
    v.ywDmax = prof.zdmax + sd;
    v.resDx = (v.xwDmax - v.xwDmin) / float(kProfileWidth);
    v.resDy = (v.ywDmax - v.ywDmin) / float(std::max(1, L.baroheight));
}

std::array<float, 4> scale_box_pixels(const MapWindow& w) {
    const View& v = w.view;
    if (v.KmSca <= 0 || v.resol <= 0) return {0, 0, 0, 0};
    const float x1 = float(w.layout.MapWid);
    // The box is 40 pixels wider than the bar: 10000 m at 100 m per pixel in a panel of 1000
    // pixels gives x from 860 to 1000.
    return {x1 - v.KmSca / v.resol - 40.0f, 0.0f, x1, 40.0f};
}

}  // namespace mw
