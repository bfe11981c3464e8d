#include "app/batch_trailer.hpp"

#include <cstdio>

#include "airspace/airspace.hpp"
#include "app/load_services.hpp"
#include "app/open_file.hpp"
#include "check/check_local.hpp"
#include "check/check_reports.hpp"
#include "foundation/file_account.hpp"
#include "foundation/file_read.hpp"
#include "foundation/log_loss.hpp"
#include "foundation/logfile.hpp"
#include "foundation/map_hooks.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/file_dialogs.hpp"
#include "foundation/platform/system.hpp"
#include "foundation/text.hpp"
#include "foundation/threads.hpp"
#include "reach/get_lz.hpp"
#include "reach/reachable.hpp"
#include "settings/settings_paths.hpp"
#include "settings/update_webfile.hpp"
#include "shared/shared_state.hpp"
#include "shared/text_field.hpp"
#include "terrain/geogra.hpp"

namespace {

// The mark of an output not written, in what a flight's answer lacks.
std::string not_written_mark(bool fr) { return fr ? "non écrit : " : "not written: "; }
// Whether what a flight's answer lacks was said on standard error when it was met, with its file and
// reason: an output not written ("File not written: ..."). Its trailer line is not said again.
bool said_when_met(const std::string& lacking) { return lacking.rfind(not_written_mark(cmndta001.qfr), 0) == 0; }


// What the run's answer lacks, by one rule: each thing an input could not give (the settings' lines
// and web copies, and what each flight's load met: its landing-field files and landing-area list, its
// airspace file) and each thing a checked flight's answer lacks is one line of the report's trailer
// ("Warning :") and one on standard error, and the run's status is then that of an answer that is not
// whole. What concerns an input as a whole is told once in the run, named by its file, however many
// flights met it; what concerns a flight alone (what of an input lies near it, what its answer lacks)
// is told with the flight's name, for each flight.
class AnswerGaps {
public:
    struct Gap {
        int flight = 0;    // the flight's number in the run (0: the run's inputs)
        std::string name;  // the input's file, or the flight's
        std::string text;
    };
    // A shortfall of an input; `flight`, `flight_name` the flight whose load met it (0, "": the run's).
    void add(const Shortfall& s, int flight = 0, const std::string& flight_name = {}) {
        if (s.of == ShortfallOf::flight && flight > 0) {
            add_lacking(flight, flight_name, s.file + (cmndta001.qfr ? " : " : ": ") + s.what);
            return;
        }
        for (const Gap& g : gaps_)
            if (g.flight == 0 && g.name == s.file && g.text == s.what) return;
        gaps_.push_back({0, s.file, s.what});
    }
    // What the answer of checked flight number `flight` lacks.
    void add_lacking(int flight, const std::string& flight_name, const std::string& text) {
        gaps_.push_back({flight, flight_name, text});
    }
    bool any() const { return !gaps_.empty(); }
    const std::vector<Gap>& gaps() const { return gaps_; }

private:
    std::vector<Gap> gaps_;  // in the order met
};

}  // namespace

std::vector<std::string> flight_warnings(const CheckOutcome& o) {
    const bool fr = cmndta001.qfr;
    std::vector<std::string> w;
    for (const std::string& f : o.not_written) w.push_back(not_written_mark(fr) + f);
    return w;
}

// The terrain the last flight checked was checked over ("" when none was) and the outlanding-field
// files, then each flight that was not checked, with its reason.
TrailerTold write_trailer(ReportFile& report, const std::deque<BatchFlight>& results, const KeptTexts& texts,
                          const TrailerInputs& in) {
    const bool fr = cmndta001.qfr;
    report.write_line("");
    const std::string sep = fr ? ";" : ",";
    const CheckSettings settings = check_settings_in_force();  // the language of the trailer's names
    auto trailer = [&](std::string line) {
        if (line.size() > 256) line.resize(utf8_cut_length(line, 256));
        report.write_line(line);
    };
    trailer((fr ? "Fichier de terrain :" : "Terrain file :") + sep + in.last_terrain);
    // A CUP file that cannot be read (nor the copy of an address) was not used: its Warning line below
    // names it, never a "CUP file :" line.
    for (int i = 1; i <= std::min(loca00.nbcup, maxcup); ++i) {
        const std::string url = trimmed(rguard01.cupurl(i));
        LineStream probe;
        if (probe.open_unnoted(trimmed(rguard01.cupfile(i))) != 0) continue;
        trailer((fr ? "Fichier CUP :" : "CUP file :") + sep + (url.empty() ? trimmed(rguard01.cupfile(i)) : url));
    }
    if (!in.report_moved.empty())
        report.write_line((fr ? "Avertissement :" : "Warning :") + sep + report_name_field(in.kept_file, settings) + sep +
                          report_name_field(in.report_moved, settings));
    // Then what the settings in use could not give, and flight by flight what its load met that an
    // input could not give, each one not checked, and what is missing from the answer of each one
    // checked (AnswerGaps), and what a checked flight's reader must know of its answer (whole).
    std::vector<TrailerLine> lines;
    AnswerGaps gaps;
    std::size_t told = 0;
    auto gaps_to_lines = [&] {
        for (; told < gaps.gaps().size(); ++told) {
            const AnswerGaps::Gap& g = gaps.gaps()[told];
            lines.push_back({false, g.flight, g.name, g.text, false, g.flight > 0 && said_when_met(g.text)});
        }
    };
    for (const Shortfall& w : *in.settings_whole) lines.push_back({false, 0, w.file, w.what, true, true});
    for (const Shortfall& w : *in.settings_said) gaps.add(w);
    gaps_to_lines();
    for (TrailerLine& l : lines) l.said = true;
    for (const Shortfall& w : *in.run_lost) gaps.add(w);
    gaps_to_lines();
    int not_checked = 0, warned = 0, counter = 0;
    for (const BatchFlight& r : results) {
        ++counter;
        for (std::size_t k = 0; k < r.shortfall_count; ++k) gaps.add(r.shortfall(k, texts), counter, r.name);
        // Every warning said while the flight was loaded and checked (on standard error then) is in
        // the trailer too, after the flight's other lines, unless a line of the flight or of the run
        // says it already.
        auto heard_lines = [&] {
            for (const std::uint32_t heard : r.heard()) {
                const std::string& w = texts.text(heard);
                bool told = w == r.reason;
                for (const TrailerLine& l : lines)
                    told = told || ((l.flight == counter || l.flight == 0) && line_tells(l.text, w));
                if (!told) lines.push_back({false, counter, r.name, w, true, true});
            }
        };
        if (r.status != LoadStatus::checked) {
            ++not_checked;
            gaps_to_lines();
            // A reason said on standard error while the flight was loaded is not said there again.
            lines.push_back({true, counter, r.name, r.reason, false, r.reason_said});
            heard_lines();
            continue;
        }
        if (r.partial()) ++warned;
        for (const std::uint32_t w : r.lacking()) gaps.add_lacking(counter, r.name, texts.text(w));
        gaps_to_lines();
        // A flight whose fixes ran back in time or had fixes left out was checked over what its file
        // holds: it is told in the same way, but its answer is whole.
        for (const std::uint32_t w : r.warnings()) lines.push_back({false, counter, r.name, texts.text(w), true});
        heard_lines();
    }
    // The log that lost texts (told on standard error when it happened): a run's output not whole.
    const LogLoss log_lost = log_loss();
    if (!log_lost.name.empty())
        lines.push_back({false, 0, log_lost.name,
                         (fr ? "le journal n'est pas complet : " : "the log is not whole: ") + log_lost.why, false, true});
    for (const TrailerLine& l : lines)
        report.write_line((l.not_checked ? (fr ? "Non contrôlé :" : "Not checked :") : (fr ? "Avertissement :" : "Warning :")) +
                          sep + report_name_field(l.name, settings) + sep + report_name_field(l.text, settings));
    return {std::move(lines), not_checked, warned, gaps.any()};
}

void say_trailer(const std::vector<TrailerLine>& lines) {
    for (const TrailerLine& l : lines) {
        if (l.whole || l.said) continue;
        const std::string name = to_terminal_text(l.name), text = to_terminal_text(l.text);
        if (l.flight == 0)
            std::fprintf(stderr, "Rangeguard: warning: %s: %s\n", name.c_str(), text.c_str());
        else if (l.not_checked)
            std::fprintf(stderr, "Rangeguard: flight %d not checked: %s: %s\n", l.flight, name.c_str(), text.c_str());
        else
            std::fprintf(stderr, "Rangeguard: flight %d: warning: %s: %s\n", l.flight, name.c_str(), text.c_str());
    }
}
