#include "foundation/platform/command_line.hpp"

#include <utility>

// The pointers are made once the texts are all in place (moving the vector keeps them where they are).
ProgramArguments arguments_of(std::vector<std::string> texts) {
    ProgramArguments a;
    a.texts = std::move(texts);
    a.pointers.reserve(a.texts.size() + 1);
    for (std::string& t : a.texts) a.pointers.push_back(t.data());
    a.pointers.push_back(nullptr);
    return a;
}
