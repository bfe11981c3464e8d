#include "foundation/platform/file_dialogs.hpp"

#include <cstdio>

#include "foundation/platform/dialogs.hpp"
#include "foundation/text.hpp"
#include "foundation/platform/platform_helpers.hpp"

namespace {

void no_file_box() {
    tinyfd_messageBox("Error", IsLanguageFrench() ? kNoFileChosenFr : kNoFileChosenEn, "ok", "error", 1);
}

}  // namespace

std::vector<std::string> split_filter(std::string_view filter) {
    std::vector<std::string> patterns;
    std::string_view rest = filter.substr(0, 63);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        if (comma == std::string_view::npos || comma == 0) {
            patterns.emplace_back(rest.substr(0, 31));
            break;
        }
        patterns.emplace_back(rest.substr(0, std::min<std::size_t>(comma, 31)));
        rest.remove_prefix(comma + 1);
    }
    return patterns;
}

int GetFileName(std::string& file, std::string_view title, std::string_view path, std::string_view filter,
                std::string_view desc, int multi, int& len) {
    console_free("GetFileName " + std::string(filter) + " " + std::to_string(filter.size()));
    console_free(std::string(path) + " " + std::to_string(path.size()));
    const auto chosen = tinyfd_openFileDialog(title, path, split_filter(filter), desc, multi != 0);
    if (chosen) {
        file = *chosen;
        len = int(file.size());
        return 1;
    }
    no_file_box();
    len = 0;
    return 0;
}

DialogAnswer save_file_answer(std::string_view title, std::string_view path, std::string_view filter,
                              std::string_view desc) {
    console_free("SaveFileName " + std::string(filter) + " " + std::to_string(filter.size()) + " " + std::string(path));
    DialogAnswer a = save_dialog_answer(title, path, split_filter(filter), desc);
    if (!a.given) no_file_box();
    return a;
}

int SaveFileName(std::string& file, std::string_view title, std::string_view path, std::string_view filter,
                 std::string_view desc, int& len) {
    const DialogAnswer a = save_file_answer(title, path, filter, desc);
    if (a.given) {
        file = a.text;
        len = int(file.size());
        return 1;
    }
    len = 0;
    return 0;
}

int GetFolder(std::string_view title, std::string_view deflt, int& len, std::string& folder) {
    const auto chosen = tinyfd_selectFolderDialog(title, deflt);
    if (chosen) {
        folder = *chosen;
        len = int(folder.size());
        return 0;
    }
    tinyfd_messageBox("Error", "No folder selected", "ok", "error", 1);
    len = 0;
    return 1;
}

void GetString(std::string_view title, std::string_view prompt, std::string& string, std::string_view def,
               int& len) {
    console_free(std::string(prompt));
    const auto entered = tinyfd_inputBox(title, prompt, def);
    if (entered) {
        string = *entered;
        len = int(string.size());
    } else {
        len = 0;
    }
    console_free("GetString " + std::to_string(len) + " " + string);
}

void DisplayMessage(std::string_view title, std::string_view message, int& status) {
    switch (status) {
    case 0:
        tinyfd_messageBox(title, message, "ok", "info", 1);
        break;
    case 1:
        tinyfd_messageBox(title, message, "ok", "error", 1);
        break;
    case 2:
        tinyfd_messageBox(title, message, "ok", "warning", 1);
        break;
    case 3:
        status = tinyfd_messageBox(title, message, "yesno", "question", 1);
        break;
    case 4:
        status = tinyfd_messageBox(title, message, "okcancel", "question", 1);
        break;
    case 5:
        status = tinyfd_messageBox(title, message, "yesnocancel", "question", 1);
        break;
    default:
        break;
    }
}

void substrpos(std::string_view s, std::string& sub, int p1, int p2) {
    sub.clear();
    if (p1 < 0) p1 = 0;
    if (p2 < p1 || std::size_t(p1) >= s.size()) return;
    sub.assign(s.substr(std::size_t(p1), std::size_t(p2 - p1 + 1)));
}

int substring(std::string_view s, std::string& sub, int p, int l) {
    sub.clear();
    if (p >= 0 && l > 0 && std::size_t(p) < s.size()) sub.assign(s.substr(std::size_t(p), std::size_t(l)));
    return l;
}
