// What a run keeps of an airspace file between flights: its text, read again only when the file
// changed, and a read made ahead on another thread.
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "airspace/airspace.hpp"
#include "foundation/file_read.hpp"
#include "foundation/platform/system.hpp"

namespace {

// Where a path leads now: its device, inode, size and modification time (nothing when it cannot be
// looked at).
std::optional<std::tuple<unsigned long long, unsigned long long, long long, long long, long long>> identity_of(
    const std::string& path) {
    const std::optional<FileInfo> st = file_info(path);
    if (!st) return std::nullopt;
    return std::make_tuple((unsigned long long)st->id.device, (unsigned long long)st->id.number, (long long)st->size,
                           (long long)st->mtime_s, (long long)st->mtime_subns);
}

}  // namespace

const AirspaceTextKeep::Text* AirspaceTextKeep::text(const std::string& path, int& status, std::string& why) {
    status = 0;
    why.clear();
    const auto before = identity_of(path);
    Identity id;
    if (before) std::tie(id.dev, id.ino, id.size, id.mtime_s, id.mtime_ns) = *before;
    if (ahead_.valid()) {
        Ahead a;
        try {
            a = ahead_.get();
        } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): nothing read ahead: read now
        }
        const Identity read_as{a.dev, a.ino, a.size, a.mtime_s, a.mtime_ns};
        if (!a.path.empty() && a.path == path && before && read_as == id) {
            // The read ahead is this read.
            valid_ = true;
            problems_shown_ = false;
            failed_ = false;
            decoded_.reset();
            text_ = std::move(a.text);
            path_ = path;
            id_ = id;
            ++reads_;
            return &text_;
        }
    }
    if (valid_ && before && path == path_ && id == id_) return &text_;
    const bool failed_before = failed_ && path == path_;
    valid_ = false;
    problems_shown_ = false;
    text_ = Text{};
    decoded_.reset();
    LineStream lines;
    if ((status = lines.open(path, FileUse::airspace)) != 0) {
        why = lines.why();
        // The same failure of the same file was shown at the read before.
        problems_shown_ = failed_before && why == failed_why_;
        failed_ = true;
        failed_why_ = why;
        path_ = path;
        return nullptr;
    }
    failed_ = false;
    ++reads_;
    std::string_view line;
    while (lines.next(line)) text_.lines.emplace_back(line);
    text_.read_status = lines.status();
    text_.read_why = lines.why();
    lines.close();
    // Kept only when the file did not change while it was read.
    const auto after = identity_of(path);
    valid_ = before && after && *before == *after && text_.read_status == 0;
    path_ = path;
    id_ = id;
    return &text_;
}

AirspaceTextKeep::Ahead AirspaceTextKeep::read_ahead(const std::string& path) {
    Ahead a;
    const auto before = identity_of(path);
    LineStream lines;
    if (!before || lines.open(path, FileUse::airspace) != 0) return a;
    std::string_view line;
    while (lines.next(line)) a.text.lines.emplace_back(line);
    const int status = lines.status();
    lines.close();
    const auto after = identity_of(path);
    if (status != 0 || !after || *before != *after) return Ahead{};
    std::tie(a.dev, a.ino, a.size, a.mtime_s, a.mtime_ns) = *before;
    a.path = path;
    return a;
}
