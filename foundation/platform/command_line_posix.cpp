/*
 * Copies argv into owned strings for arguments_of(), with a null entry taken as empty text.
 */
#include "foundation/platform/command_line.hpp"

#include <utility>

ProgramArguments program_arguments(int argc, char** argv) {
    std::vector<std::string> texts;
    for (int k = 0; k < argc; ++k) texts.emplace_back(argv[k] ? argv[k] : "");
    return arguments_of(std::move(texts));
}
