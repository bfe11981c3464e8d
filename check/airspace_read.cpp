/*
 * Keeps as_read as the record of the last airspace read: both noting functions overwrite it whole,
 * and airspace_unreadable later weighs it against the current settings.
 */
#include "check/airspace_read.hpp"

#include "airspace/airspace.hpp"
#include "foundation/text.hpp"
#include "shared/airspace_records.hpp"
#include "shared/app_records.hpp"

namespace {

std::string named_file() { return trimmed(as000c.aspfile); }

// Why the last read gave no zone: what stopped the file's opening, else that no zone is in it.
std::string unread_reason() {
    const AsReadInfo& info = last_airspace_read();
    if (info.open_error != 0) return info.open_why;
    return cmndta001.qfr ? "aucune zone (aucune ligne \"AC\")" : "no zone in it (no \"AC\" line)";
}

}  // namespace

int32_t read_airspace_noted(AsPens& sp, AsBrushes& sb, int32_t& nbzon, AsZones& zon, AsPoints& pp, int32_t maxzon,
                            int32_t maxpts) {
    const std::string named = named_file();
    const int32_t ok = read_airspace(0, sp, sb, nbzon, zon, pp, maxzon, maxpts);
    // Reset on success too, so an earlier failure and its reason don't outlive a good read.
    as_read = as_read_t{};
    as_read.file = named;
    // All three conditions are needed: a result other than 1 with 12 zones in the file leaves
    // failed false, as does an empty name.
    if (ok != 1 && last_airspace_read().zones_in_file == 0 && !named.empty()) {
        as_read.failed = true;
        as_read.reason = unread_reason();
    }
    return ok;
}

void note_airspace_unread(const std::string& reason) {
    as_read = as_read_t{};
    as_read.file = named_file();
    as_read.failed = true;
    as_read.reason = reason;
}

bool airspace_unreadable() {
    const std::string named = named_file();
    // Comparing names drops a stale failure once the settings name another file.
    return as0003.qcheckas && !named.empty() && as_read.failed && as_read.file == named;
}
