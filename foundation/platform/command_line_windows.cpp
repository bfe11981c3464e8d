#include "foundation/platform/command_line.hpp"

#include <utility>

#include <windows.h>
#include <shellapi.h>

#include "foundation/platform/windows_text.hpp"

ProgramArguments program_arguments(int argc, char** argv) {
    std::vector<std::string> texts;
    int n = 0;
    LPWSTR* wide_args = CommandLineToArgvW(GetCommandLineW(), &n);
    // The same count as the C runtime's: the same command line split by the same rules.
    if (wide_args && n == argc) {
        for (int k = 0; k < n; ++k) texts.push_back(narrow(wide_args[k]));
    } else {
        for (int k = 0; k < argc; ++k) texts.emplace_back(argv[k] ? argv[k] : "");
    }
    if (wide_args) LocalFree(wide_args);
    return arguments_of(std::move(texts));
}
