#include "app/rg_batch.hpp"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "foundation/map_hooks.hpp"
#include "app/load_services.hpp"
#include "app/open_file.hpp"
#include "check/check_reports.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/file_dialogs.hpp"
#include "foundation/text.hpp"
#include "shared/shared_state.hpp"

namespace {

std::FILE* g_report = nullptr;

// The map-window hooks of a batch run: no window, but the flight's terrain is logged and its
// airspace read for the check.
class BatchMapHooks : public MapHooks {
public:
    // Read once per flight, whoever asks first (the load road or the check). A file that gives no zone
    // leaves the checking switch as it is, so that every report line keeps the header's columns: the
    // check then finds no zone.
    void load_airspace() override {
        if (loaded_) return;
        loaded_ = true;
        if (!read_flight_airspace())
            log_message_f(cmndta001.qfr ? "Aucune zone d'espace aérien lue : vol contrôlé sans espace aérien"
                                        : "No airspace zone read: the flight is checked without airspace");
    }
    void new_flight() { loaded_ = false; }
    void UpdMap(std::string_view map, std::string_view trn, int ni, int nj, float, float) override {
        log_message_f("\"Terrain " + std::string(trn) + " (" + std::to_string(ni) + " x " + std::to_string(nj) +
                      " cells)" + (map.empty() ? std::string() : ", map image " + std::string(map)) + "\"");
    }

private:
    bool loaded_ = false;
};

void write_line(std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::fputs(line.c_str(), g_report);
    std::fputc('\n', g_report);
}

// Load and check one flight; a flight that is not checked is named in the log.
void one_flight(BatchMapHooks& hooks, int counter, const std::string& name) {
    hooks.new_flight();
    const std::string stars(45, '*');
    console_line(stars);
    console_line(std::to_string(counter) + " " + name);
    console_line(stars);
    loca_c.infile = name;
    rguard00.gotfile = 1.0f;
    FlightDisplay scratch;
    const int unanswered = unanswered_dialog_count();
    const int32_t r = open_file(scratch);
    if (r != 1 && unanswered_dialog_count() != unanswered)
        error_message_rgd(s_error, cmndta001.qfr ? slash_safe(name) + "/Une question du chargement est restée sans réponse :/ce vol est ignoré"
                                                 : slash_safe(name) + "/A question of the load had no answer:/this flight is skipped");
    if (r != 1)
        log_message_f("\"" + std::string(cmndta001.qfr ? "Vol " : "Flight ") + std::to_string(counter) +
                      (cmndta001.qfr ? " non contrôlé : " : " not checked: ") + name + "\"");
}

}  // namespace

std::FILE* batch_report_file() { return g_report; }

std::string report_name(int year, int month, int day, int hour, int minute, int second) {
    char b[64];
    std::snprintf(b, sizeof b, "RangeguardReport_%04d_%02d_%02d_%02d_%02d_%02d.csv", year, month, day, hour, minute,
                  second);
    return b;
}

std::string report_header() {
    const bool fr = cmndta001.qfr;
    std::string h = fr ? "CN;Fichier;Date;% h. loc.;temps (s) h.l.;temps h.l.;temps de vol;dHmanq. moy;dHmanq. max;"
                         "Planeur;F;DH Arr.;DH Sol"
                       : "CN,File,Date,% out of gl. range,time (s) out,time out,flight time,dHmiss. ave,dHmiss. max,"
                         "Glider,L/D,DH Arr.,DH Gnd";
    if (loca00.sfty_f > 0.0f) {
        const std::string nu = std::to_string(nint(loca00.sfty_f * units.fcvalt)) + trimmed(unitc.cunitalt);
        const std::string u = trimmed(unitc.cunitalt);
        if (fr)
            h += "; % < " + nu + " AGL; temps (s) < " + nu + " AGL; temps < " + nu + " AGL;min AGL(" + u + ")";
        else
            h += ", % < " + nu + " AGL, time (s) < " + nu + " AGL, time < " + nu + " AGL,min AGL(" + u + ")";
    }
    if (as0003.qcheckas)
        h += fr ? "; % en E.A. ; temps (s) en E.A.; temps en E.A." : ", % in A.S. , time (s) in A.S., time in A.S.";
    while (!h.empty() && h.back() == ' ') h.pop_back();
    return h;
}

std::vector<std::string> split_selection(const std::string& list) {
    std::vector<std::string> out;
    std::string rest = list;
    for (;;) {
        const std::size_t bar = rest.find('|');
        std::string piece = bar == std::string::npos ? rest : rest.substr(0, bar);
        rest = bar == std::string::npos ? std::string() : rest.substr(bar + 1);
        remove_trail_0(piece);
        piece = trimmed(piece);
        if (piece.empty()) break;
        out.push_back(piece);
        if (bar == std::string::npos) break;
    }
    return out;
}

bool rg_batch(const std::vector<std::string>& files) {
    const bool fr = cmndta001.qfr;
    const std::time_t now = std::time(nullptr);
    std::tm lt{};
    localtime_r(&now, &lt);
    std::string proposed =
        report_name(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
    const std::string title = fr ? "Rangeguard : enregistrer le rapport" : "Rangeguard : save report";

    // A batch never waits on a question nobody can answer: such a dialog counts as cancelled.
    set_script_shortfall_cancels(true);
    std::string report;
    for (;;) {
        std::string file;
        int len = 0;
        if (SaveFileName(file, title, proposed, "*.csv", "", len) != 1) return false;
        remove_trail_0(file);
        report = trimmed(file);
        if (report.empty()) return false;
        g_report = std::fopen(report.c_str(), "wb");
        if (g_report) break;
        std::string msg = fr ? "Le fichier " + slash_safe(report) + " ne peut pas être ouvert"
                             : "File " + slash_safe(report) + ": error opening";
        int32_t st = s_error;
        error_message_tit(st, "Rangeguard", msg, false);
        proposed = report;
    }
    set_batch_report(g_report);
    log_message_f("\"" + std::string(fr ? "Rapport : " : "Report: ") + report + "\"");
    write_line(report_header());
    std::fflush(g_report);

    BatchMapHooks hooks;
    ScopedMapHooks scope(&hooks);
    int counter = 0;
    if (!files.empty()) {
        for (const std::string& f : files) one_flight(hooks, ++counter, f);
    } else {
        std::string list;
        int len = 0;
        const std::string open_title =
            fr ? "Rangeguard : Ouvrir un ou plusieurs enregistrement(s) de vol" : "Rangeguard : Open flight track(s)";
        if (GetFileName(list, open_title, "", "*.ftr,*.igc", "", 1, len) == 1) {
            for (const std::string& f : split_selection(list)) one_flight(hooks, ++counter, f);
        } else {
            log_message_f(fr ? "Aucun vol choisi" : "No flight chosen");
        }
    }

    // Trailer.
    std::fputc('\n', g_report);
    auto trailer = [](std::string line) {
        if (line.size() > 256) line.resize(256);
        write_line(line);
    };
    const std::string sep = fr ? ";" : ",";
    trailer("Terrain file :" + sep + trimmed(trn00c.trnfile));
    for (int i = 1; i <= std::min(loca00.nbcup, maxcup); ++i) {
        const std::string url = trimmed(rguard01.cupurl(i));
        trailer("CUP file :" + sep + (url.empty() ? trimmed(rguard01.cupfile(i)) : url));
    }
    set_batch_report(nullptr);
    std::fclose(g_report);
    g_report = nullptr;
    set_script_shortfall_cancels(false);
    return true;
}
