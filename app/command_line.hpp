// The command line: Rangeguard [options] [file ...].
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    std::string ini_file;             // the settings file named after -I (empty: the default)
    std::vector<int> file_positions;  // positions of the file arguments, in command-line order
    std::vector<std::string> files;   // the file arguments themselves
    bool end_program = false;         // -help or an unrecognised option: the usage was printed
    int exit_status = 0;              // non-zero: the program could not start (an unrecognised option)
};

// Reads the arguments 1..argc-1: sets the switches of the options in the shared records, the settings
// file name and the file arguments. -help (or --help), or an argument beginning with "-" that is no
// option, prints the usage (after " : unrecognized option" for the latter) and sets end_program.
CommandLine read_command_line(int argc, const char* const* argv);

// The usage, one console line per entry: every option the program takes.
void print_usage();

// -help, --help and --version, answered before anything else of the start-up runs (no trace line
// before the answer, no log started): the first of them among the arguments, unless an unknown
// option comes first, prints the usage or the line "Rangeguard " and the version, sets status (0)
// and returns true. Otherwise false, and the start-up reads the command line as usual.
bool answered_before_start(int argc, const char* const* argv, int& status);
