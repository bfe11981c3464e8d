// The program's arguments as UTF-8 texts, as every path and text is inside the program. On POSIX
// systems they are argv as given. On Windows the C runtime's argv holds them in the ANSI code page, in
// which a name outside that page is lost (its letters become '?'): they are taken from the command
// line in UTF-16 instead (GetCommandLineW, split by CommandLineToArgvW), and from argv only when that
// fails.
#pragma once

#include <string>
#include <vector>

struct ProgramArguments {
    std::vector<std::string> texts;
    std::vector<char*> pointers;  // into texts, with a null pointer last: what main's argv was

    ProgramArguments() = default;
    ProgramArguments(const ProgramArguments&) = delete;
    ProgramArguments& operator=(const ProgramArguments&) = delete;
    ProgramArguments(ProgramArguments&&) = default;
    ProgramArguments& operator=(ProgramArguments&&) = default;

    int argc() const { return static_cast<int>(texts.size()); }
    char** argv() { return pointers.data(); }
};

// The arguments of main (argc, argv) as UTF-8 texts.
ProgramArguments program_arguments(int argc, char** argv);
// The arguments made of these texts (the pointers to them made once they are in place).
ProgramArguments arguments_of(std::vector<std::string> texts);
