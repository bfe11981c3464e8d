/*
 * Reads settings files into lines of text and turns errno values into sentences for the user.
 * Every read goes through read_regular, which converts an exception or a failure into an errno and
 * an empty buffer. read_settings_text adds the size bound and the splitting, and
 * read_settings_lines adds the cut of long lines. Callers pass the returned number to
 * file_error_reason or to one of the two message builders, which read the language flag in
 * cmndta001 at each call.
 */
#include "settings/settings_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "foundation/file_read.hpp"
#include "foundation/messages.hpp"
#include "settings/read_local.hpp"
#include "shared/shared_state.hpp"

namespace {

// The foundation's reader, with the settings side's contract: nothing kept after a failure, no
// exception, and a bound beyond what a buffer can hold taken as no bound.
int read_regular(const std::string& path, std::uintmax_t limit, bool whole, std::string& bytes, FileUse use) {
    // Where size_t is narrower than uintmax_t, a plain cast would wrap: with 32 bits, a limit of
    // 2^32 + 1 would become 1 byte. The min turns it into SIZE_MAX instead.
    const std::size_t max_bytes = std::size_t(std::min<std::uintmax_t>(limit, SIZE_MAX));
    std::string why;
    int err = 0;
    try {
        err = whole ? read_regular_file(path, bytes, max_bytes, why, use)
                    : read_regular_file_head(path, bytes, max_bytes, why, use);
    } catch (...) {
        // An exception of whatever type is reported as ENOMEM, so callers have errno values alone
        // to handle.
        err = ENOMEM;
    }
    // The reader may have filled part of the buffer before it failed.
    if (err != 0) bytes.clear();
    return err;
}

}  // namespace

int read_regular_file(const std::string& path, std::uintmax_t max_bytes, std::string& bytes, FileUse use) {
    return read_regular(path, max_bytes, true, bytes, use);
}

int read_file_head(const std::string& path, std::size_t max_bytes, std::string& bytes, FileUse use) {
    return read_regular(path, max_bytes, false, bytes, use);
}

std::vector<std::string> text_lines(std::string bytes, std::size_t max_line) {
    std::vector<std::string> lines;
    for (SettingsTextLine& l : split_settings_text(bytes).lines) {
        // max_line counts bytes, not characters: "é" in UTF-8 takes two. A line of exactly
        // max_line bytes stays whole.
        if (l.text.size() > max_line) l.text.resize(max_line);
        lines.push_back(std::move(l.text));
    }
    return lines;
}

int read_settings_text(const std::string& path, SettingsText& text, FileUse use) {
    // Emptied before the read, so that the early return below leaves no lines of an earlier file.
    text = SettingsText{};
    std::string bytes;
    const int err = read_regular_file(path, settings_file_max_bytes, bytes, use);
    if (err != 0) return err;
    // Splitting allocates too, outside the handler in read_regular, so it needs its own to keep
    // exceptions from the caller.
    try {
        text = split_settings_text(bytes);
    } catch (...) {
        text = SettingsText{};
        return ENOMEM;
    }
    return 0;
}

int read_settings_lines(const std::string& path, std::size_t max_line, std::vector<std::string>& lines, FileUse use) {
    lines.clear();
    SettingsText text;
    const int err = read_settings_text(path, text, use);
    if (err != 0) return err;
    for (SettingsTextLine& l : text.lines) {
        if (l.text.size() > max_line) l.text.resize(max_line);
        // text is local to this call, so its strings can be moved out instead of copied.
        lines.push_back(std::move(l.text));
    }
    return 0;
}

std::string file_error_reason(int err) {
    const bool fr = cmndta001.qfr;
    switch (err) {
    case ENOENT: return fr ? "le fichier ou son dossier n'existe pas" : "the file or its folder does not exist";
    case EISDIR: return fr ? "c'est un dossier, pas un fichier" : "it is a folder, not a file";
    case EINVAL:
        return fr ? "ce n'est pas un fichier ordinaire (tube, périphérique ou socket)"
                  : "it is not a regular file (a FIFO, a device or a socket)";
    case EFBIG: {
        // Derived from the constant so the message follows it: (16 << 20) >> 20 gives 16.
        const std::string mb = std::to_string(settings_file_max_bytes >> 20);
        return fr ? "il dépasse " + mb + " Mo : ce n'est pas un fichier de réglages"
                  : "it is larger than " + mb + " MB: it is no settings file";
    }
    case EACCES:
    case EPERM: return fr ? "accès refusé" : "permission denied";
    case ENOSPC: return fr ? "le disque est plein" : "the disk is full";
    case EROFS: return fr ? "le dossier est en lecture seule" : "the folder is read-only";
    case ENOTDIR: return fr ? "une partie du chemin n'est pas un dossier" : "a part of the path is not a folder";
    case ENAMETOOLONG: return fr ? "le nom est trop long" : "the name is too long";
    case ENOMEM: return fr ? "mémoire insuffisante" : "not enough memory";
    // The system's own text for E2BIG speaks of an argument list. Here the code stands for a line
    // longer than settings_line_max.
    case E2BIG: {
        const std::string n = std::to_string(settings_line_max);
        return fr ? "une valeur est trop longue pour être relue (ligne de plus de " + n + " octets)"
                  : "a value is too long to be read back (a line of more than " + n + " bytes)";
    }
    default: break;
    }
    // Codes without a phrase above, such as EIO, take the C library's text, which does not follow
    // qfr.
    return std::strerror(err);
}

std::string settings_open_error_text(const std::string& path, int err) {
    return slash_safe(path) + (cmndta001.qfr ? " Ouverture impossible : " : " Error opening: ") + file_error_reason(err);
}

std::string settings_write_error_text(const std::string& path, int err) {
    return slash_safe(path) + (cmndta001.qfr ? " Ecriture impossible : " : " Error writing: ") + file_error_reason(err);
}
