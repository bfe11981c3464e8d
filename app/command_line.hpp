// The command line: Rangeguard [options] [file ...].
#pragma once

#include <string>
#include <vector>

// The exit status of a run whose command line, or the settings file it names, cannot be used: nothing
// is checked.
inline constexpr int kUsageStatus = 2;

// The settings the command line gives. The settings file is read after the command line; these hold
// for the run over the values the file carries (Check Airspace, Default_Map, Optimise).
struct CommandLineSettings {
    bool check_airspace = false;    // -AS
    bool relief_shading = false;    // -RS
    bool no_field_sorting = false;  // -noopt
};

struct CommandLine {
    std::string ini_file;             // the settings file named after -I (empty: the default)
    bool ini_given = false;           // -I was given (with a name: ini_file)
    std::vector<int> file_positions;  // positions of the file arguments, in command-line order
    std::vector<std::string> files;   // the file arguments themselves
    CommandLineSettings given;        // the settings given as options
    bool end_program = false;         // -help, or a usage error: the usage was printed
    int exit_status = 0;              // non-zero: the program could not start (kUsageStatus)
    std::string error;                // the usage error, on one line ("" for -help)
};

// Reads the arguments 1..argc-1: sets the switches of the options in the shared records, the settings
// file name and the file arguments. -help (or --help) prints the usage on standard output and sets
// end_program. A usage error sets end_program, exit_status (kUsageStatus) and error, and prints the
// error and the usage on standard error: an argument beginning with "-" that is no option
// (" : unrecognized option"), a glide ratio after -f that is not a number above 5 with nothing after
// it ("-f:20,5" is refused), -I without a name after it (the end of the line, or an option), a water
// colour after -map: that is not six hexadecimal digits. Every argument after "--" is a file argument.
// The log is not touched, so that the start-up reads the command line before it starts the log.
CommandLine read_command_line(int argc, const char* const* argv);

// Sets again, after the settings file was read, the settings the command line gave: an option typed
// for this run outranks the file. -AS holds only when the settings name an airspace file (without one
// there is nothing to check). Each option that replaced a value of the file is said in the log.
void apply_command_line_settings(const CommandLineSettings& given);

// The usage, one line per entry: every option the program takes (standard output).
void print_usage();
// The usage text, one line per entry, each with its line feed.
std::string usage_text();

// -help, --help and --version, answered before anything else of the start-up runs (no trace line
// before the answer, no log started): the first of them among the arguments, unless an unknown
// option comes first, prints the usage or the line "Rangeguard " and the version, sets status (0)
// and returns true. Otherwise false, and the start-up reads the command line as usual.
bool answered_before_start(int argc, const char* const* argv, int& status);
