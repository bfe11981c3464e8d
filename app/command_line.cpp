/*
 * Turns the program's arguments into switches in the shared records and a CommandLine value, in
 * steps that the start-up must keep in order. A first scan answers a request for help or version
 * without touching the shared records. The full reading then sets switches as it meets each
 * option, and gathers the settings file name and the file arguments. Because the settings file is
 * read later and can overwrite some of those switches, a last step sets them again from the
 * options remembered in the result. One usage table serves the printed help, the text shown with
 * an error and the first scan's test for known options.
 */
#include "app/command_line.hpp"

#include <cmath>
#include <cstdio>

#include "foundation/logfile.hpp"
#include "foundation/numtext.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "settings/read_local.hpp"
#include "shared/shared_state.hpp"
#include "terrain/geogra.hpp"

namespace {

// The usage, one line per option the program takes. The option words of a line are what
// is_option_word matches (a word ending in ':' is followed by its value).
struct UsageLine {
    const char* words;  // the option words the line stands for, blank-separated ("" for none)
    const char* text;
};
// A new option needs an entry here and a branch in read_command_line. Without the entry,
// answered_before_start stops at the option and misses a -help after it; without the branch, the
// option is refused as unrecognized.
const UsageLine kUsage[] = {
    {"", "Rangeguard  [-help|--help][--version][-d|-D][-EN|-FR][-AS][-f:GR][-chk][-geojson][-B][-I file]"},
    {"", "            [-trn][-map:RRGGBB][-RS][-IC][-list][-noopt][-s][--]  file ..."},
    {"-help", "-help       print this"},
    {"-d", "-d          debug mode"},
    {"-D", "-D          debug mode (even more verbose)"},
    {"-EN", "-EN         force English"},
    {"-FR", "-FR         force French"},
    {"-AS", "-AS         check airspace"},
    {"-f", "-f:GR       sets working Glide Ratio (aka L/D) to GR (glider type will be ignored)"},
    {"-chk", "-chk        verify altitudes in .cup file(s) and exit"},
    {"-geojson", "-geojson    generate .geojson file with tracks"},
    {"-B", "-B          batch run: checks each flight file given (none: picked in a dialog), one CSV report"},
    {"", "            line each; exit status 0 all checked, 1 a flight not checked or its answer incomplete,"},
    {"", "            or an input gave less than asked (named in the report), 2 command line or settings"},
    {"", "            unusable, 3 the memory ran out (the flights left named in the report), 4 no report"},
    {"", "            written, 70 a line of the dialog script of another kind than its dialog (a dialog it has"},
    {"", "            no line for is cancelled; for the report's name: 4), 128+N ended by signal N"},
    {"-I", "-I file     the settings file to read (instead of Rangeguard.ini)"},
    {"-trn", "-trn        make a terrain (.trn) from an elevation grid, then its map image, and exit"},
    {"-map:", "-map:RRGGBB make the map image of the terrain; pixels of colour RRGGBB are water (000000 none)"},
    {"-RS", "-RS         relief shading instead of the landscape's map image"},
    {"-IC", "-IC         a Condor IGC file is handled like any other IGC file"},
    {"-list", "-list       write the list of the airspace zones kept (<airspace file>_LIST.txt)"},
    {"-noopt", "-noopt      do not re-sort the landing fields by distance during the check"},
    {"-s", "-s          accepted, no effect"},
    {"--help", "--help      the same as -help"},
    {"--version", "--version   print the version and exit"},
    {"--", "--          end of the options: every argument after it is a file, even one beginning with -"},
    {"", "file        flight recording file to start with (.igc or .ftr)"},
};

// True when arg is an option of the usage: a word of its list, or one that carries a value ("-f",
// "-map:") followed by it.
bool is_option_word(const std::string& arg) {
    for (const UsageLine& l : kUsage) {
        const std::string w = l.words;
        // Continuation lines carry no option word; left in, they would make an empty argument pass
        // for an option.
        if (w.empty()) continue;
        // The two options with a value match on their beginning alone, so "-f:abc" counts as an
        // option here; its value is judged later, in read_command_line.
        if (arg == w || ((w == "-f" || w == "-map:") && arg.compare(0, w.size(), w) == 0)) return true;
    }
    return false;
}

// The value 0 to 15 of a hexadecimal digit in either case ('c' gives 12), or -1 for any other
// character.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "-map:" followed by RRGGBB: the water colour of the map image (nothing: no water colour). False,
// and no colour set, when the text is not six hexadecimal digits.
bool water_colour(const std::string& text) {
    // Filled locally and copied to the shared record after all six digits have passed, so a
    // refused text leaves the earlier colour as it was. An empty text keeps 0 0 0.
    int rgb[3] = {0, 0, 0};
    if (!text.empty()) {
        if (text.size() != 6) return false;
        for (std::size_t i = 0; i < 6; ++i) {
            const int d = hex_digit(text[i]);
            if (d < 0) return false;
            // Two digits go to each component, as i / 2 runs 0 0 1 1 2 2: "1A2B3C" gives 26, 43
            // and 60, the first from 1 * 16 + 10.
            rgb[i / 2] = rgb[i / 2] * 16 + d;
        }
    }
    rguard02.iw_r = rgb[0];
    rguard02.iw_g = rgb[1];
    rguard02.iw_b = rgb[2];
    console_free("RGB : " + std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " + std::to_string(rgb[2]));
    return true;
}

// A usage error: the error and the usage on standard error; the program ends with kUsageStatus.
void usage_error(CommandLine& cl, const std::string& error) {
    // This only records the error and prints it; the caller must return cl at once, or the reading
    // would go on past the error.
    cl.error = error;
    cl.end_program = true;
    cl.exit_status = kUsageStatus;
    // Standard output is flushed first so that lines already printed there come before the error
    // when both streams go to the same place.
    std::fflush(stdout);
    const std::string text = to_terminal_text(error) + "\n" + usage_text();
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

std::string usage_text() {
    std::string t;
    for (const UsageLine& l : kUsage) t += std::string(l.text) + "\n";
    return t;
}

void print_usage() {
    for (const UsageLine& l : kUsage) console_line(l.text);
}

bool answered_before_start(int argc, const char* const* argv, int& status) {
    // Arguments are judged from left to right, file names being passed over: "-d a.igc -help" is
    // answered, "-x -help" is not, since -x is no option.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = trimmed(argv[i] ? argv[i] : "");
        if (arg == "-help" || arg == "--help") {
            print_usage();
            status = 0;
            return true;
        }
        if (arg == "--version") {
            std::string v;
            int32_t lv = 0;
            numver_to_char(program_version, v, lv);
            console_line("Rangeguard " + left_adjust(v));
            status = 0;
            return true;
        }
        // After "--" nothing is an option; an unknown option ends the reading here (the start-up
        // reports it).
        if (arg == "--" || (!arg.empty() && arg[0] == '-' && !is_option_word(arg))) return false;
    }
    return false;
}

CommandLine read_command_line(int argc, const char* const* argv) {
    CommandLine cl;
    int nlang = 0;
    // Position of the name announced by -I; 0 matches no argument, as the loop starts at 1.
    int ini_pos = 0;
    bool options_ended = false;  // after "--" every argument is a file
    for (int i = 1; i < argc; ++i) {
        // Every argument whole, however long (a path is used as the user gave it).
        const std::string raw = argv[i] ? argv[i] : "";
        const std::string arg = trimmed(raw);

        // Tested before the options, so a second "--", or a "-help" after the first, is kept as a
        // file name.
        if (options_ended) {
            cl.file_positions.push_back(i);
            cl.files.push_back(raw);
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == "-help" || arg == "--help") {
            print_usage();
            cl.end_program = true;
            return cl;
        } else if (arg == "-EN" || arg == "-FR") {
            // The first language option holds: "-FR -EN" leaves the program in French and prints
            // that -EN is ignored.
            if (nlang == 0) cmndta001.qfr = arg == "-FR";
            else console_free("Language already set " + arg + " option ignored");
            ++nlang;
        } else if (arg.compare(0, 2, "-f") == 0) {
            // The ratio is the text from the fourth character on: a number above 5 with nothing
            // after it ("-f:20,5" is no ratio of 20: the decimal point is '.').
            float gr = 0.0f;
            // Any argument beginning with "-f" comes here, so another option with that beginning
            // must be tested earlier. The character after "-f" is skipped unchecked; "-f" and
            // "-f:" give an empty value, which is refused.
            const std::string value = arg.size() > 3 ? arg.substr(3) : std::string();
            const std::string rest = text_after_number(value);
            // Written as the negation of all that must hold, so that a NaN is refused too. The
            // bound is strict: 5 is refused, 5.1 is taken.
            if (!(!value.empty() && list_read(value, gr) == LR_OK && rest.empty() && std::isfinite(gr) && gr > 5.0f)) {
                usage_error(cl, arg + " : the working glide ratio must be a number above 5 (-f:GR)" +
                                    (starts_decimal_comma(rest) ? ": the decimal point is written '.'" : ""));
                return cl;
            }
            loca00.fcalc = gr;
            rguard00.qset_f = true;
            set_command_line_glide_ratio(gr);
        } else if (arg == "-RS") {
            rguard00.nrelsha = 1;
            // Noted in cl.given besides the shared record, since the settings file read afterwards
            // may replace the record's value; -noopt and -AS do the same.
            cl.given.relief_shading = true;
        } else if (arg == "-IC") {
            rguard00.qign_cndr = true;
        } else if (arg == "-s") {
            // accepted; the check decides the re-sorting by itself
        } else if (arg == "-noopt") {
            rguard00.qopt_sort = false;
            cl.given.no_field_sorting = true;
        } else if (arg == "-d") {
            verdbg00.qdbg_l_0 = true;
            rd_ftr_2.qdbg = true;
        } else if (arg == "-B") {
            rguard02.qbatch = true;
        } else if (arg == "-I") {
            // The next argument names the settings file; nothing, or an option, is no name.
            cl.ini_given = true;
            // The name is looked at here but not consumed. Since it cannot begin with "-", the
            // next turn of the loop passes the option branches and takes it at ini_pos. With
            // several -I, the last name holds.
            const std::string next = i + 1 < argc && argv[i + 1] ? trimmed(argv[i + 1]) : std::string();
            if (next.empty() || next[0] == '-') {
                usage_error(cl, "-I : the name of a settings file must follow it (-I file)");
                return cl;
            }
            ini_pos = i + 1;
        } else if (arg == "-D") {
            verdbg00.qdbg_l_0 = true;
            verdbg00.qdbg_l_1 = true;
            rd_ftr_2.qdbg = true;
        } else if (arg == "-chk") {
            rguard00.qcheck_cup = true;
        } else if (arg == "-AS") {
            as0003.qcheckas = true;
            cl.given.check_airspace = true;
        } else if (arg == "-list") {
            as0003.qexpas = true;
        } else if (arg.compare(0, 5, "-map:") == 0) {
            rguard02.qgenmap = true;
            if (!water_colour(arg.substr(5))) {
                usage_error(cl, arg + " : the water colour must be six hexadecimal digits (-map:RRGGBB)");
                return cl;
            }
        } else if (arg == "-trn") {
            rguard02.qgentrn = true;
        } else if (arg == "-geojson") {
            rguard00.qgeojson = true;
        } else if (!arg.empty() && arg[0] == '-') {
            // Must stay after the known options: whatever still begins with "-" at this point is
            // unknown.
            usage_error(cl, arg + " : unrecognized option");
            return cl;
        } else if (i == ini_pos) {
            // Tested before the file branch, or the settings file would also be listed as a flight
            // file.
            cl.ini_file = trimmed(raw);
        } else {
            // Both lists grow together, so entry k of one belongs to entry k of the other.
            cl.file_positions.push_back(i);
            cl.files.push_back(raw);
        }
    }
    return cl;
}

void apply_command_line_settings(const CommandLineSettings& given) {
    const bool fr = cmndta001.qfr;
    // Must be called before the record is changed: the callers compare the file's value with the
    // option's and log only when they differ.
    auto outranked = [fr](const std::string& option, const std::string& key) {
        log_message_f(fr ? option + " (ligne de commande) l'emporte sur " + key + " du fichier de réglages"
                         : option + " (command line) holds over " + key + " of the settings file");
    };
    if (given.check_airspace) {
        // Without an airspace file the switch keeps the value it has after the settings were read;
        // the log says why -AS brings no check.
        if (trimmed(as000c.aspfile).empty()) {
            log_message_f(fr ? "-AS : aucun fichier d'espace aérien dans les réglages, l'espace aérien n'est pas contrôlé"
                             : "-AS: no airspace file in the settings, airspace is not checked");
        } else {
            if (!as0003.qcheckas) outranked("-AS", "Check Airspace");
            as0003.qcheckas = true;
        }
    }
    if (given.relief_shading) {
        if (rguard00.nrelsha != 1) outranked("-RS", "Default_Map");
        rguard00.nrelsha = 1;
    }
    if (given.no_field_sorting) {
        // When the settings file already turned the sorting off, nothing was replaced and nothing
        // is logged.
        if (rguard00.qopt_sort) outranked("-noopt", "Optimise");
        rguard00.qopt_sort = false;
    }
}
