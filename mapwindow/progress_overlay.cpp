#include "mapwindow/progress_overlay.hpp"

#include <algorithm>
#include <cstdio>

namespace mw {

std::string stage_text(int code, bool french) {
    switch (code) {
        case -1: return french ? "Calcul en cours :" : "Computing: ";
        case -2: return french ? "Calcul de la topographie" : "Topography computing";
        case -3: return french ? "Lecture des fichiers" : "Reading files";
        case -4: return french ? "Ombrage" : "Relief shading";
        case -5: return french ? "T\xE9l\xE9" "chargement en cours, veuillez patienter" : "Downloading, please wait";
        case -6: return french ? "Pr\xE9-calcul de l'Espace A\xE9rien" : "Pre-computing Airspace";
        default: return {};
    }
}

std::string overlay_line(OverlayTexts& t, int progress, bool french, const std::string& rch_msg, int& bar) {
    bar = 0;
    if (progress >= 0) {
        char buf[32];
        std::snprintf(buf, sizeof buf, " %3d%%", progress);
        t.percent = buf;
        bar = std::min(progress, 100);
    } else if (progress >= -6) {
        t.stage = stage_text(progress, french);
        t.percent.clear();
    } else if (progress == -100) {
        t.stage = rch_msg;
        t.percent.clear();
        bar = 100;
    }
    return t.stage + " " + t.percent;
}

OverlayBar overlay_bar(int w, int percent) {
    const int x1 = w / 4;
    return {x1, x1 + w * std::clamp(percent, 0, 100) / 200};
}

}  // namespace mw
